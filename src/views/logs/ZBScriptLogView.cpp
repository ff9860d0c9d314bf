/*
 * Turns a control and its message into one script log line. AddMessage chooses the label for the
 * control and hands the finished line to the shared page. Whether the label is a path comes from a
 * cached flag, read at construction and again when the queue reports its key.
 */
#include "views/logs/ZBScriptLogView.h"

#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

#include <memory>

namespace {

constexpr const char* kControlPathKey = "log.control.path";

} // namespace

ZBSyntaxHighlightingScriptLog::ZBSyntaxHighlightingScriptLog()
    : v::RuleHighlighting("Script", {},
                          {{R"re(\b(CONTROL|SCRIPT)\b)re", v::logcolour::kDirection},
                           {R"re(\b(RUNTIME|SYNTAX|MEMORY|FILE|UNKNOWN)\b)re", v::logcolour::kConnect},
                           {R"re(\b(ERROR|WARNING)\b)re", v::logcolour::kKind},
                           {R"re(\b(ROOT)\b)re", v::logcolour::kField},
                           {R"re((\(|\)|\[|\]|MARKER))re", v::logcolour::kDimmed}}) {}

ZBScriptLogView::ZBScriptLogView(const ZBControlEnvironment* environment)
    : ZBAppLogView("scriptLog", std::make_unique<ZBSyntaxHighlightingScriptLog>()),
      mEnvironment(environment) {
    ReadControlPath();
    if (v::NotificationQueue* queue = environment != nullptr ? environment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBScriptLogView::OnConfigNotification);
}

ZBScriptLogView::~ZBScriptLogView() = default;

void ZBScriptLogView::ReadControlPath() {
    v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr;
    // Without a store the flag keeps its present value, be it the initial false or one given to
    // SetControlPath.
    if (config != nullptr)
        mControlPath = config->GetBool(kControlPathKey, false);
}

void ZBScriptLogView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification != nullptr && notification->GetKey() == kControlPathKey)
        ReadControlPath();
}

void ZBScriptLogView::AddMessage(const ZBControl* control, const std::string& text) {
    // Append tests the flag as well; leaving early saves building a name for a line that would be
    // dropped.
    if (!IsActive())
        return;
    std::string name;
    // A null control is labelled like the root. A child named fader1 with the text "x" gives
    // "CONTROL(fader1) x" while paths are off.
    if (control == nullptr || control->GetParent() == nullptr)
        name = "ROOT";
    else if (mControlPath)
        name = control->GetNamePath("/");
    else
        name = control->GetPropertyString("name", "");
    Append("CONTROL(" + name + ") " + text);
}
