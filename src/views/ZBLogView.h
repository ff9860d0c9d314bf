#pragma once

// The log view: the pages of the application's log. While it exists its local and script pages are
// the open pages that the router and the scripts write to. Main thread only.
//
// The views' process-wide slots, both set by this view while it lives: ZBLocalLogView::SetOpen and
// ZBScriptLogView::SetOpen (which fill the routing layer's and the model's log sinks). The views
// read settings and post commands through the model's ZBControlEnvironment.

#include "v_gui/v_GUIView.h"
#include "views/ZBLocalLogView.h"
#include "views/ZBScriptLogView.h"

class ZBLogView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBLogView>;

    /// Opens the local and script pages.
    ZBLogView();
    /// Withdraws the pages it opened.
    ~ZBLogView() override;

    /// Empties every page.
    void Clear();

    ZBLocalLogView& GetLocalLog() { return mLocalLog; }
    ZBScriptLogView& GetScriptLog() { return mScriptLog; }

private:
    ZBLocalLogView mLocalLog;
    ZBScriptLogView mScriptLog;
};
