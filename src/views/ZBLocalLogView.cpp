/*
 * Keeps a bounded list of time-stamped lines and a process-wide pointer to the open view, passed
 * on to the sink class.
 */
#include "views/ZBLocalLogView.h"

#include "v/v_Redraw.h"

namespace {

ZBLocalLogView* gOpenView = nullptr;

} // namespace

// A view that is no longer the open one leaves its successor's registration alone.
ZBLocalLogView::~ZBLocalLogView() {
    if (gOpenView == this)
        SetOpen(nullptr);
}

void ZBLocalLogView::AddLine(const std::string& text) {
    if (!mActive)
        return;
    mLines.push_back(Line{Poco::Timestamp(), text});
    v::RequestRedraw();
    while (mLines.size() > mMaxLines)
        mLines.pop_front();
}

void ZBLocalLogView::SetMaxLines(size_t count) {
    mMaxLines = count;
    while (mLines.size() > mMaxLines)
        mLines.pop_front();
}

ZBLocalLogView* ZBLocalLogView::GetOpen() {
    return gOpenView;
}

void ZBLocalLogView::SetOpen(ZBLocalLogView* view) {
    gOpenView = view;
    ZBLocalLogSink::SetOpen(view);
}
