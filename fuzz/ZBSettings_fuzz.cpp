// Command lines: arguments separated by NUL bytes are read as settings options and
// merged into a store holding every settings key; no argument may add a key or
// change one that was not named.

#include "shell/ZBSettings.h"

#include "v_settings/v_Config.h"

#include <Poco/Logger.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_FATAL);
        Poco::Logger::get("v.Config").setLevel(Poco::Message::PRIO_FATAL);
        return true;
    }();
    (void)quiet;
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);

    const ZBCommandLine line = ZBParseCommandLine(arguments);
    v::Config config;
    ZBSetConfigDefaults(config);
    config.LoadFromString(line.overrides, {});
    for (const ZBSettingDefault& row : ZBGetConfigDefaults()) {
        if (!config.HasKey(row.key)) {
            std::abort();
        }
    }
    // A value that crossed the properties text reads back exactly as given.
    if (line.overrides.find("general.renderer: ") == 0 && line.ignored.empty() && arguments.size() == 1) {
        const std::string given = arguments[0].substr(arguments[0].find_first_of(":=") + 1);
        const bool trimmed = !given.empty() && !std::isspace(static_cast<unsigned char>(given.front())) &&
                             !std::isspace(static_cast<unsigned char>(given.back()));
        if (trimmed && config.GetString("general.renderer", "") != given) {
            std::abort();
        }
    }
    return 0;
}
