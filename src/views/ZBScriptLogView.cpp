/*
 * Turns script messages into prefixed lines in a bounded queue. The open page is held in a
 * file-level pointer, and SetOpen hands each change on to the sink base, so both refer to the same
 * page.
 */
#include "views/ZBScriptLogView.h"

#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"
#include "v/v_Config.h"
#include "v/v_Redraw.h"

namespace {

ZBScriptLogView* gOpenView = nullptr;

} // namespace

ZBScriptLogView::ZBScriptLogView() {
    if (v::Config* config = ZBControlEnvironment::Get().GetConfig())
        mControlPath = config->GetBool("log.control.path", false);
}

ZBScriptLogView::~ZBScriptLogView() {
    // A page that is destroyed after another one was registered leaves that other one in place.
    if (gOpenView == this)
        SetOpen(nullptr);
}

void ZBScriptLogView::AddMessage(const ZBControl* control, const std::string& text) {
    if (!mActive)
        return;
    std::string name;
    if (control == nullptr || control->GetParent() == nullptr)
        name = "ROOT";
    else if (mControlPath)
        name = control->GetNamePath("/");
    else
        name = control->GetPropertyString("name", "");
    mLines.push_back("CONTROL(" + name + ") " + text);
    v::RequestRedraw();
    // The new line is already in the queue, so a limit of 0 drops it at once.
    while (mLines.size() > mMaxLines)
        mLines.pop_front();
}

void ZBScriptLogView::SetMaxLines(size_t count) {
    mMaxLines = count;
    while (mLines.size() > mMaxLines)
        mLines.pop_front();
}

ZBScriptLogView* ZBScriptLogView::GetOpen() {
    return gOpenView;
}

void ZBScriptLogView::SetOpen(ZBScriptLogView* view) {
    gOpenView = view;
    ZBScriptLogSink::SetOpen(view);
}
