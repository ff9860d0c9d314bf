/*
 * Sets up the routed messages' page with its regular-expression colour rules and passes each line
 * on to the shared page.
 */
#include "views/logs/ZBLocalLogView.h"

#include <memory>

// The last pattern is an ordinary literal, as a raw one would leave its \x escapes unconverted.
ZBSyntaxHighlightingLocalLog::ZBSyntaxHighlightingLocalLog()
    : v::RuleHighlighting("Local", {},
                          {{R"re(\b(CONTROL)\b)re", v::logcolour::kDirection},
                           {R"re(\b(BOOLEAN|INTEGER|FLOAT|STRING)\b)re", v::logcolour::kKind},
                           {R"re(\b(CONSTANT|INDEX|VALUE|PROPERTY)\b)re", v::logcolour::kField},
                           {"(\\(|\\)|\\[|\\]|MARKER|\xE2\x86\x92)", v::logcolour::kDimmed}}) {}

ZBLocalLogView::ZBLocalLogView()
    : ZBAppLogView("localLog", std::make_unique<ZBSyntaxHighlightingLocalLog>()) {}

ZBLocalLogView::~ZBLocalLogView() = default;

void ZBLocalLogView::AddLine(const std::string& text) {
    Append(text);
}
