#pragma once

#include "document/ZBDocumentEnvironment.h"

class Zub;

/// The application's answers to the layers below it: its mode, its loading flag, the editor
/// network link, its active document, its settings store and notification queue, its version and
/// the connection set. The application's editor host is one (ZBEditorAppHost), which the
/// application hands to the documents it makes.
class ZBAppEnvironment : public ZBDocumentEnvironment {
public:
    explicit ZBAppEnvironment(Zub& app) : mApp(app) {}

    bool IsEditorShown() const override;
    bool IsLoading() const override;
    bool IsEditorNetworkClient() const override;
    ZBDocument* GetActiveDocument() const override;
    v::Config* GetConfig() const override;
    v::NotificationQueue* GetNotificationQueue() const override;
    v::Version GetAppVersion() const override;
    /// The process's connection set.
    ZBConnections* GetConnections() const override;

private:
    Zub& mApp;
};
