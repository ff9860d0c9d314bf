/*
 * Registers the view's two logs as the open ones, and on destruction withdraws each only if no
 * other has replaced it.
 */
#include "views/ZBLogView.h"

ZBLogView::ZBLogView() {
    SetName("logView");
    mScriptLog.SetActive(true);
    ZBLocalLogView::SetOpen(&mLocalLog);
    ZBScriptLogView::SetOpen(&mScriptLog);
}

ZBLogView::~ZBLogView() {
    if (ZBLocalLogView::GetOpen() == &mLocalLog)
        ZBLocalLogView::SetOpen(nullptr);
    if (ZBScriptLogView::GetOpen() == &mScriptLog)
        ZBScriptLogView::SetOpen(nullptr);
}

void ZBLogView::Clear() {
    mLocalLog.Clear();
    mScriptLog.Clear();
}
