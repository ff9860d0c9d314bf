// Connection files: any text is read as each of the four kinds of connection file. A connection
// whose values do not read keeps its settings and is reported, the lists keep their lengths, and
// what the set writes reads back without a problem to the same file (once the reader's trimming
// has been applied).

#include "FuzzSupport.h"
#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Parser = std::vector<ZBConnections::FileProblem> (ZBConnections::*)(const std::string&);

// Whether the text reads without a problem; an exception is a fault.
bool Parses(ZBConnections& set, Parser parse, const std::string& text) {
    const auto problems = (set.*parse)(text);
    for (const auto& problem : problems) {
        if (problem.key.empty() || problem.line < 0)
            std::abort();
    }
    return problems.empty();
}

void Check(ZBConnections& set, const std::string& text, Parser parse,
           std::string (ZBConnections::*format)() const) {
    Parses(set, parse, text);
    if (set.GetOSCConnections().size() != ZBConnections::kOSCCount ||
        set.GetMIDIConnections().size() != ZBConnections::kMIDICount ||
        set.GetBridgeConnections().size() != ZBConnections::kBridgeCount ||
        set.GetGamePadConnections().size() != ZBConnections::kGamePadCount)
        std::abort();
    // Values holding "${" are expanded again when read back, so only other files must round-trip.
    const std::string first = (set.*format)();
    if (first.find("${") != std::string::npos)
        return;
    if (!Parses(set, parse, first))
        std::abort();
    const std::string second = (set.*format)();
    if (!Parses(set, parse, second))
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
