#pragma once

#include "document/ZBDocumentEnvironment.h"
#include "routing/ZBLocalLogSink.h"
#include "scriptapi/ZBMotionSensor.h"
#include "surface/ZBControlRenderer.h"

#include <memory>

class Zub;

/// The application's answers to the layers below it: its mode, its loading flag, the editor
/// network link, its active document, its settings store and notification queue, its version and
/// the connection set and the faces controls draw their texts in; it owns the motion sensor the
/// scripts of those documents read. Its scripts get the application's script API, and its scripts
/// and routers write to the pages of the application's open log view (none while it is closed). The
/// application's editor host is one (ZBEditorAppHost), which the application hands to the documents it makes.
class ZBAppEnvironment : public ZBDocumentEnvironment,
                         public ZBMotionSensorOwner,
                         public ZBControlFontSource,
                         public ZBLocalLogSource {
public:
    explicit ZBAppEnvironment(Zub& app) : mApp(app) {}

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
    /// The application's faces once it opened them (none before).
    ZBControlFonts GetControlFonts() const override;
    /// The open log view's SCRIPT and LOCAL pages; none while the log is closed.
    ZBScriptLogSink* GetScriptLog() const override;
    ZBLocalLogSink* GetLocalLog() const override;
    /// The globals and control bindings of the script API (ZBBindScriptAPI).
    ZBScriptAPIBinder GetScriptAPI() const override;

private:
    Zub& mApp;
    const std::unique_ptr<ZBMotionSensor> mMotionSensor = std::make_unique<ZBMotionSensor>();
};
