/*
 * Joins a log view to its highlighter and shows it as the single, filling child. The destructor
 * unhooks the highlighter in its body, while both members are still alive.
 */
#include "v_gui/text/v_GUITrafficLogView.h"

#include "v_gui/text/v_SyntaxHighlighting.h"
#include "v_gui/v_GUILayout.h"

namespace v {

GUITrafficLogView::GUITrafficLogView(const char* name, SyntaxHighlighting* highlighter)
    : mLogView(new GUILogView()), mHighlighter(highlighter) {
    SetName(name);
    GUILayout* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
    mLogView->SetHighlighter(mHighlighter.get());
    AddView(mLogView.get());
}

GUITrafficLogView::~GUITrafficLogView() {
    mLogView->SetHighlighter(nullptr);
}

void GUITrafficLogView::NotifyActiveChanged(bool active) {
    ActiveChanged.Notify(this, active);
}

// Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits are
// ignored.
void GUITrafficLogView::SetBit(std::uint32_t& bits, int bit, bool on) {
    if (bit < 0 || bit > 31)
        return;
    if (on)
        bits |= 1u << bit;
    else
        bits &= ~(1u << bit);
}

} // namespace v
