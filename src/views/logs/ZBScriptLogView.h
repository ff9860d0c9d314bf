#pragma once

// The SCRIPT page of the log view: script errors and print output, one line per message in the
// form "CONTROL(name) text", coloured by ZBSyntaxHighlightingScriptLog. The control's name is
// "ROOT" for the document's root control, else its name path with "/" before each name while the
// setting "log.control.path" is on, else its name. The page follows that setting through the
// notification queue of the application's environment for its whole life. The scripts find the
// page of the application's open log view through their controls' environment
// (ZBControlEnvironment::GetScriptLog). Main thread only.

#include "model/ZBScriptLogSink.h"
#include "v_gui/text/v_SyntaxHighlighters.h"
#include "views/logs/ZBAppLogView.h"

#include <string>

namespace v {
class ConfigNotification;
} // namespace v
class ZBControl;
class ZBControlEnvironment;

/// The script log's colours: CONTROL and SCRIPT green, the error kinds yellow, ERROR and WARNING
/// pink, ROOT light blue, brackets and MARKER dimmed. Also colours the script editor's status text.
class ZBSyntaxHighlightingScriptLog : public v::RuleHighlighting {
public:
    ZBSyntaxHighlightingScriptLog();
};

class ZBScriptLogView : public ZBAppLogView, public ZBScriptLogSink {
public:
    using Ptr = v::RefPtr<ZBScriptLogView>;

    /// Inactive; reads "log.control.path" of the environment (null: none) and follows it. The
    /// caller keeps the environment for the view's life.
    explicit ZBScriptLogView(const ZBControlEnvironment* environment);
    ~ZBScriptLogView() override;

    /// While active, appends "CONTROL(%s) %s" with the control's name and the text.
    void AddMessage(const ZBControl* control, const std::string& text) override;

    void SetControlPath(bool on) { mControlPath = on; }
    bool GetControlPath() const { return mControlPath; }

    /// Re-reads "log.control.path" when that key changed; other keys are ignored.
    void OnConfigNotification(v::ConfigNotification* notification);

private:
    void ReadControlPath();

    const ZBControlEnvironment* mEnvironment;
    bool mControlPath = false;
    v::Subscriptions mSubscriptions;
};
