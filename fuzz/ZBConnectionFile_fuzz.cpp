// Connection files: any text is read as each of the four kinds of connection file. A text either
// replaces the list whole or leaves it as it was, the lists keep their lengths, and what the set
// writes reads back to the same file (once the reader's trimming has been applied).

#include "FuzzSupport.h"
#include "ZBConnections.h"
#include "ZBNullConnectionsHost.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

bool Parses(const std::function<void()>& parse) {
    try {
        parse();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Check(ZBConnections& set, const std::string& text, void (ZBConnections::*parse)(const std::string&),
           std::string (ZBConnections::*format)() const) {
    const std::string before = (set.*format)();
    if (!Parses([&] { (set.*parse)(text); })) {
        // A refused file changes nothing.
        if ((set.*format)() != before)
            std::abort();
        return;
    }
    if (set.GetOSCConnections().size() != ZBConnections::kOSCCount ||
        set.GetMIDIConnections().size() != ZBConnections::kMIDICount ||
        set.GetBridgeConnections().size() != ZBConnections::kBridgeCount ||
        set.GetGamePadConnections().size() != ZBConnections::kGamePadCount)
        std::abort();
    // Values holding "${" are expanded again when read back, so only other files must round-trip.
    const std::string first = (set.*format)();
    if (first.find("${") != std::string::npos)
        return;
    if (!Parses([&] { (set.*parse)(first); }))
        std::abort();
    const std::string second = (set.*format)();
    if (!Parses([&] { (set.*parse)(second); }))
        std::abort();
    if ((set.*format)() != second)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzQuietLogs();
    static ZBConnections set(std::make_unique<ZBNullConnectionsHost>());
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(set, text, &ZBConnections::ParseOSCConnections, &ZBConnections::FormatOSCConnections);
    Check(set, text, &ZBConnections::ParseMIDIConnections, &ZBConnections::FormatMIDIConnections);
    Check(set, text, &ZBConnections::ParseBridgeConnections, &ZBConnections::FormatBridgeConnections);
    Check(set, text, &ZBConnections::ParseGamePadConnections, &ZBConnections::FormatGamePadConnections);
    return 0;
}
