#pragma once

#include "v_settings/v_NotificationQueue.h"

namespace v {

/// Owns a notification queue and turns the fourteen standard notifications posted to it into virtual
/// methods; every method does nothing here, derived classes override what they handle.
class NotificationHelper {
public:
    NotificationHelper();
    NotificationHelper(const NotificationHelper&) = delete;
    NotificationHelper& operator=(const NotificationHelper&) = delete;
    /// Destroys the queue; undelivered notifications are released.
    virtual ~NotificationHelper();

    virtual void OnAboutNotification(AboutNotification* /*notification*/) {}
    virtual void OnPreferencesNotification(PreferencesNotification* /*notification*/) {}
    virtual void OnNewNotification(NewNotification* /*notification*/) {}
    virtual void OnUndoNotification(UndoNotification* /*notification*/) {}
    virtual void OnRedoNotification(RedoNotification* /*notification*/) {}
    virtual void OnSelectNotification(SelectNotification* /*notification*/) {}
    virtual void OnSelectAllNotification(SelectAllNotification* /*notification*/) {}
    virtual void OnDeleteNotification(DeleteNotification* /*notification*/) {}
    virtual void OnHelpNotification(HelpNotification* /*notification*/) {}
    virtual void OnFileNotification(FileNotification* /*notification*/) {}
    virtual void OnClipboardNotification(ClipboardNotification* /*notification*/) {}
    virtual void OnConfigNotification(ConfigNotification* /*notification*/) {}
    virtual void OnQuitNotification(QuitNotification* /*notification*/) {}
    virtual void OnContactNotification(ContactNotification* /*notification*/) {}

    /// The queue this object owns and listens on.
    NotificationQueue* GetNotificationQueue() const { return mQueue; }

private:
    /// Members bound into the registered handlers; each forwards to its virtual method.
    void HandleAbout(AboutNotification* n) { OnAboutNotification(n); }
    void HandlePreferences(PreferencesNotification* n) { OnPreferencesNotification(n); }
    void HandleNew(NewNotification* n) { OnNewNotification(n); }
    void HandleUndo(UndoNotification* n) { OnUndoNotification(n); }
    void HandleRedo(RedoNotification* n) { OnRedoNotification(n); }
    void HandleSelect(SelectNotification* n) { OnSelectNotification(n); }
    void HandleSelectAll(SelectAllNotification* n) { OnSelectAllNotification(n); }
    void HandleDelete(DeleteNotification* n) { OnDeleteNotification(n); }
    void HandleHelp(HelpNotification* n) { OnHelpNotification(n); }
    void HandleFile(FileNotification* n) { OnFileNotification(n); }
    void HandleClipboard(ClipboardNotification* n) { OnClipboardNotification(n); }
    void HandleConfig(ConfigNotification* n) { OnConfigNotification(n); }
    void HandleQuit(QuitNotification* n) { OnQuitNotification(n); }
    void HandleContact(ContactNotification* n) { OnContactNotification(n); }

    NotificationQueue* mQueue;
};

} // namespace v
