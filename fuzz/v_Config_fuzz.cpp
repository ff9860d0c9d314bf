// Settings text: merged into a store that holds one key of every type (some
// also under legacy names). No text may add a key, change a key's type or
// crash the parser; whatever was merged survives a save and a load unchanged, and
// the saved file, once read, saves the same again. The files lie in memory
// (/dev/shm where there is one), so that saving costs no disk writes.

#include "FuzzSupport.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"

#include <Poco/String.h>

#include <Poco/File.h>
#include <Poco/Path.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void FillDefaults(v::Config& config) {
    config.SetNotificationsEnabled(false);
    config.SetBool("general.debug", false);
    config.SetInt("editor.grid.step", 10);
    config.SetUInt("mcp.port", 13579);
    config.SetDouble("general.ui.scale", 1.0);
    config.SetString("general.name", "default");
    config.SetString("general.path", "");
}

const v::Config::LegacyMap& Legacy() {
    static const v::Config::LegacyMap legacy{{"editor.grid.step", "grid"}, {"general.name", "name"}};
    return legacy;
}

std::string Saved(v::Config& config, const std::string& path) {
    FuzzCheck(config.Save(path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        v::GetLogger("v.Config").setLevel(Poco::Message::PRIO_FATAL);
        const std::string folder = Poco::File("/dev/shm").isDirectory() ? "/dev/shm/" : Poco::Path::temp();
        return folder + "v_Config_fuzz." + std::to_string(::getpid()) + ".cfg";
    }();

    v::Config config;
    FillDefaults(config);
    config.LoadFromString(std::string(reinterpret_cast<const char*>(data), size), Legacy());

    // Every key keeps its type: the typed reads of its own type never throw.
    const bool debug = config.GetBool("general.debug", false);
    const Poco::Int32 step = config.GetValue<Poco::Int32>("editor.grid.step", 0);
    const Poco::UInt32 port = config.GetValue<Poco::UInt32>("mcp.port", 0);
    const double scale = config.GetValue<double>("general.ui.scale", 0.0);
    const std::string name = config.GetValue<std::string>("general.name", "");
    FuzzCheck(!config.HasKey("grid") && !config.HasKey("name"));

    // What was merged survives the settings file (texts as the file format
    // keeps them: without blanks at either end).
    Saved(config, path);
    v::Config loaded;
    FillDefaults(loaded);
    loaded.Load(path);
    FuzzCheck(loaded.GetBool("general.debug", !debug) == debug &&
              loaded.GetInt("editor.grid.step", 0) == step && loaded.GetUInt("mcp.port", 0) == port);
    const double scaleBack = loaded.GetDouble("general.ui.scale", 0.0);
    FuzzCheck(scaleBack == scale || (std::isnan(scale) && std::isnan(scaleBack)));
    FuzzCheck(name != Poco::trim(name) || loaded.GetString("general.name", "") == name);

    // Once trimmed, the file reads back into the same file.
    const std::string second = Saved(loaded, path);
    v::Config again;
    FillDefaults(again);
    again.Load(path);
    FuzzCheck(Saved(again, path) == second);
    ::unlink(path.c_str());
    return 0;
}
