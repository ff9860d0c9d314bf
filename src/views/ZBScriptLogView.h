#pragma once

#include "model/ZBScriptLogSink.h"

#include <cstddef>
#include <deque>
#include <string>

class ZBControl;

/// The SCRIPT page of the application's log view: script errors and print output, one line per
/// message in the form "CONTROL(name) text". Only the line store lives here; the page's text view,
/// highlighting and time stamps belong to the log view.
class ZBScriptLogView : public ZBScriptLogSink {
public:
    /// Inactive; the control-path flag follows the setting "log.control.path".
    ZBScriptLogView();
    ZBScriptLogView(const ZBScriptLogView&) = delete;
    ZBScriptLogView& operator=(const ZBScriptLogView&) = delete;
    ~ZBScriptLogView() override;

    /// While active, appends "CONTROL(%s) %s": "ROOT" for a control without parent, else its name
    /// path with "/" before each name when the control-path flag is on, else its name.
    void AddMessage(const ZBControl* control, const std::string& text) override;

    void SetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }
    void SetControlPath(bool on) { mControlPath = on; }
    /// The oldest lines beyond the limit are dropped.
    void SetMaxLines(size_t count);
    const std::deque<std::string>& GetLines() const { return mLines; }
    void Clear() { mLines.clear(); }

    /// The script page of the application's log view while that view is open, else null. The log
    /// view registers its page when it opens and withdraws it when it closes; the open page is the
    /// scripts' log sink.
    static ZBScriptLogView* GetOpen();
    static void SetOpen(ZBScriptLogView* view);

private:
    bool mActive = false;
    bool mControlPath = false;
    size_t mMaxLines = 1000;
    std::deque<std::string> mLines;
};
