#pragma once

#include "document/ZBDocumentEnvironment.h"
#include "routing/ZBLocalLogSink.h"
#include "scriptapi/ZBMotionSensor.h"
#include "scriptapi/ZBPointerSource.h"
#include "surface/ZBControlRenderer.h"

#include <memory>

class Zub;

/// The application's answers to the layers below it: its mode, its loading flag, the editor
/// network link, its active document, its settings store and notification queue, its version and
/// the connection set and the faces controls draw their texts in, and the alerts the messages of
/// reading and saving its documents show in; it owns the motion sensor the scripts of those
/// documents read, and answers them the pointers of its window's play view. Its scripts get the
/// application's script API, and its scripts and routers write to the pages of the application's
/// open log view (none while it is closed). The application's editor host is one
/// (ZBEditorAppHost), which the application hands to the documents it makes.
class ZBAppEnvironment : public ZBDocumentEnvironment,
                         public ZBMotionSensorOwner,
                         public ZBPointerSourceOwner,
                         public ZBControlFontSource,
                         public ZBLocalLogSource {
public:
    explicit ZBAppEnvironment(Zub& app);
    ~ZBAppEnvironment() override;

    bool IsEditorShown() const override;
    bool IsLoading() const override;
    bool IsEditorNetworkClient() const override;
    ZBDocument* GetActiveDocument() const override;
    v::Config* GetConfig() const override;
    v::NotificationQueue* GetNotificationQueue() const override;
    v::Version GetAppVersion() const override;
    /// The application's connection set (null before start-up).
    ZBConnections* GetConnections() const override;
    ZBMotionSensor& GetMotionSensor() const override { return *mMotionSensor; }
    /// The pointer handler of the application's play view; none before the window is built and
    /// after it is gone.
    const ZBPointerSource* GetPointerSource() const override;
    /// The application's faces once it opened them (none before).
    ZBControlFonts GetControlFonts() const override;
    /// The application's warning and error alerts (Zub::ShowWarningDialog, Zub::ShowErrorDialog).
    ZBDocumentAlerts* GetDocumentAlerts() const override { return mDocumentAlerts.get(); }
    /// The open log view's SCRIPT and LOCAL pages; none while the log is closed.
    ZBScriptLogSink* GetScriptLog() const override;
    ZBLocalLogSink* GetLocalLog() const override;
    /// The globals and control bindings of the script API (ZBBindScriptAPI).
    ZBScriptAPIBinder GetScriptAPI() const override;

private:
    Zub& mApp;
    const std::unique_ptr<ZBDocumentAlerts> mDocumentAlerts;
    const std::unique_ptr<ZBMotionSensor> mMotionSensor = std::make_unique<ZBMotionSensor>();
};
