#pragma once

#include "v_events/v_Event.h"
#include "v_settings/v_NotificationHelper.h"

#include <Poco/Logger.h>

#include <atomic>
#include <string>

class ZBFileImportNotification;

/// Owner of the global notification queue, which the main loop dispatches outside the application
/// lock. Performs the requests that must run there: native file dialogs, the system clipboard and the
/// final quit.
class NotificationHelperImpl : public v::NotificationHelper {
public:
    /// Answers to file requests go to the given queue; without one, to the application's own queue.
    /// A save request that names a file without a folder opens its dialog in the documents folder.
    explicit NotificationHelperImpl(v::NotificationQueue* applicationQueue = nullptr,
                                    std::string documentsFolder = std::string());
    ~NotificationHelperImpl() override;

    /// Set by a quit notification of kind 1, cleared by any other kind; read by the main loop.
    bool IsQuitRequested() const { return mQuit.load(); }

    /// Open (action 0) and save (actions 2, 3) requests of a ZBFileNotification show the native
    /// dialog and post the answer to the application's queue; other notifications are ignored.
    void OnFileNotification(v::FileNotification* notification) override;
    /// Puts a non-empty text on the system clipboard.
    void OnClipboardNotification(v::ClipboardNotification* notification) override;
    void OnConfigNotification(v::ConfigNotification* notification) override;
    void OnQuitNotification(v::QuitNotification* notification) override;
    /// Accepted and ignored.
    void OnFileImportNotification(ZBFileImportNotification* notification);

private:
    void PostAnswer(v::Notification* answer);

    v::NotificationQueue* mApplicationQueue;
    std::string mDocumentsFolder;
    std::atomic<bool> mQuit{false};
    Poco::Logger& mLogger;
    v::Subscription mImportSubscription;
};
