#pragma once

// The log view: the pages of the application's log. While it exists its local and script pages are
// the open pages that the router and the scripts write to. Main thread only.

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
