/*
 * Builds a page around a single log view and gates what reaches it: text passes through Append
 * only while the active flag is set, and GetLines cuts the view's whole text back into lines. The
 * flag changes in SetActive alone, so listeners hear each real change, including the last one made
 * by the destructor.
 */
#include "views/logs/ZBAppLogView.h"

#include "v_gui/text/v_SyntaxHighlighting.h"
#include "v_gui/v_GUILayout.h"

#include <Poco/Timestamp.h>

ZBAppLogView::ZBAppLogView(const char* name, std::unique_ptr<v::SyntaxHighlighting> highlighter)
    : mHighlighter(std::move(highlighter)) {
    SetName(name);
    auto* column = new v::GUILayoutVertical();
    column->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(column);
    auto& logView = Add<v::GUILogView>();
    logView.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    logView.SetHighlighter(mHighlighter.get());
    mLogView = &logView;
}

ZBAppLogView::~ZBAppLogView() {
    SetActive(false);
    // The log view may outlive the page in someone else's hands: it must not keep the highlighter.
    mLogView->SetHighlighter(nullptr);
}

void ZBAppLogView::SetActive(bool active) {
    if (active == mActive)
        return;
    mActive = active;
    ActiveChanged.Notify(this, active);
}

void ZBAppLogView::Append(const std::string& text) {
    if (mActive)
        mLogView->AddLine(v::GUILogView::ForeignText(text), Poco::Timestamp());
}

std::vector<std::string> ZBAppLogView::GetLines() const {
    std::vector<std::string> lines;
    const std::string text = mLogView->GetText();
    const std::size_t count = mLogView->GetLineCount();
    std::size_t start = 0;
    // The count is needed besides the text: an empty log gives no lines, while splitting its empty
    // text would give one. For "a\nb" with a count of 2, start goes 0, 2, 4.
    while (lines.size() < count && start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
