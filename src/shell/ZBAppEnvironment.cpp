/*
 * Answers the questions of documents, scripts and control views by asking the application anew on
 * each call, so the replies follow its current state and nothing is cached. The alerts object and
 * the motion sensor are the exceptions: they are owned here and live as long as the environment.
 * Logs and pointers are reached through views that may not exist, hence the null checks on those
 * paths.
 */
#include "shell/ZBAppEnvironment.h"

#include "connections/ZBConnections.h"
#include "document/ZBDocument.h"
#include "scriptapi/ZBScriptAPI.h"
#include "shell/Zub.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBControlSurfaceView.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBLogView.h"
#include "views/logs/ZBScriptLogView.h"

namespace {

// The document loader's messages, shown in the application's own alerts.
class AppDocumentAlerts : public ZBDocumentAlerts {
public:
    explicit AppDocumentAlerts(Zub& app) : mApp(app) {}
    void ShowWarning(const std::string& text) override { mApp.ShowWarningDialog(text); }
    void ShowError(const std::string& text) override { mApp.ShowErrorDialog(text); }

private:
    // Borrowed: the application must outlive this object.
    Zub& mApp;
};

} // namespace

// Only stores the reference and calls nothing on it, so the environment can be built while the
// application is still being constructed.
ZBAppEnvironment::ZBAppEnvironment(Zub& app)
    : mApp(app), mDocumentAlerts(std::make_unique<AppDocumentAlerts>(app)) {}

ZBAppEnvironment::~ZBAppEnvironment() = default;

bool ZBAppEnvironment::IsEditorShown() const {
    return mApp.IsEditorShown();
}

bool ZBAppEnvironment::IsLoading() const {
    return mApp.IsLoading();
}

bool ZBAppEnvironment::IsEditorNetworkClient() const {
    return mApp.IsEditorNetworkClient();
}

// Hands out a bare pointer without a share in the document, so callers should not keep it beyond
// the document's life.
ZBDocument* ZBAppEnvironment::GetActiveDocument() const {
    return mApp.GetActiveDocument().get();
}

v::Config* ZBAppEnvironment::GetConfig() const {
    return &mApp.GetConfig();
}

v::NotificationQueue* ZBAppEnvironment::GetNotificationQueue() const {
    return mApp.GetNotificationQueue();
}

v::Version ZBAppEnvironment::GetAppVersion() const {
    return mApp.GetAppVersion();
}

ZBControlFonts ZBAppEnvironment::GetControlFonts() const {
    return mApp.GetControlFonts();
}

ZBConnections* ZBAppEnvironment::GetConnections() const {
    return mApp.GetConnections();
}

// The page belongs to the log view, so the pointer is good only while that view exists; ask again
// rather than store it.
ZBScriptLogSink* ZBAppEnvironment::GetScriptLog() const {
    ZBLogView* view = mApp.GetLogView();
    return view != nullptr ? view->GetScriptLog() : nullptr;
}

ZBLocalLogSink* ZBAppEnvironment::GetLocalLog() const {
    ZBLogView* view = mApp.GetLogView();
    return view != nullptr ? view->GetLocalLog() : nullptr;
}

// Gives the address of the binding function; no global is set until the caller runs it.
ZBScriptAPIBinder ZBAppEnvironment::GetScriptAPI() const {
    return &ZBBindScriptAPI;
}

const ZBPointerSource* ZBAppEnvironment::GetPointerSource() const {
    const ZBControlSurfaceView* view = mApp.GetControlSurfaceView();
    return view != nullptr ? &view->GetPointerHandler() : nullptr;
}
