// Fuzzes every syntax highlighter and the HTML text conversion with arbitrary bytes: no crash, no
// hang, a highlighted line never shrinks, and a line without the placeholder byte gets none back.

#include "FuzzSupport.h"
#include "v_gui/text/v_GUITextAreaHTML.h"
#include "v_gui/text/v_SyntaxHighlighters.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::unique_ptr<v::SyntaxHighlighting>>& Highlighters() {
    static std::vector<std::unique_ptr<v::SyntaxHighlighting>> highlighters = [] {
        std::vector<std::unique_ptr<v::SyntaxHighlighting>> list;
        list.push_back(std::make_unique<v::SyntaxHighlightingGLSL>());
        list.push_back(std::make_unique<v::SyntaxHighlightingHLSL>());
        list.push_back(std::make_unique<v::SyntaxHighlightingMTLSL>());
        list.push_back(std::make_unique<v::SyntaxHighlightingSPV>());
        list.push_back(std::make_unique<v::SyntaxHighlightingLua>());
        return list;
    }();
    return highlighters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool noPlaceholder = input.find('\x1A') == std::string::npos;
    for (const auto& highlighter : Highlighters()) {
        std::string line = input;
        highlighter->Highlight(line);
        FuzzCheck(line.size() >= input.size());
        if (noPlaceholder)
            FuzzCheck(line.find('\x1A') == std::string::npos);
    }
    for (bool preformatted : {false, true}) {
        const std::string text = v::GUITextAreaHTML::Convert(input, preformatted);
        FuzzCheck(!text.empty() && text.front() == '\n');
    }
    return 0;
}
