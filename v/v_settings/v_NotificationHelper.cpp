/*
 * Routes notifications from an owned queue to virtual methods: each handler registered here calls
 * a private Handle member, which forwards to the virtual one, so overrides in derived classes are
 * reached.
 */
#include "v_settings/v_NotificationHelper.h"

namespace v {

NotificationHelper::NotificationHelper() : mQueue(new NotificationQueue()) {
    using H = NotificationHelper;
    // Each handler holds this object as a bare pointer and accepts its own notification type and
    // types derived from it.
    mQueue->AddHandler(NotificationHandler<H, AboutNotification>(this, &H::HandleAbout));
    mQueue->AddHandler(NotificationHandler<H, PreferencesNotification>(this, &H::HandlePreferences));
    mQueue->AddHandler(NotificationHandler<H, NewNotification>(this, &H::HandleNew));
    mQueue->AddHandler(NotificationHandler<H, UndoNotification>(this, &H::HandleUndo));
    mQueue->AddHandler(NotificationHandler<H, RedoNotification>(this, &H::HandleRedo));
    mQueue->AddHandler(NotificationHandler<H, SelectNotification>(this, &H::HandleSelect));
    mQueue->AddHandler(NotificationHandler<H, SelectAllNotification>(this, &H::HandleSelectAll));
    mQueue->AddHandler(NotificationHandler<H, DeleteNotification>(this, &H::HandleDelete));
    mQueue->AddHandler(NotificationHandler<H, HelpNotification>(this, &H::HandleHelp));
    mQueue->AddHandler(NotificationHandler<H, FileNotification>(this, &H::HandleFile));
    mQueue->AddHandler(NotificationHandler<H, ClipboardNotification>(this, &H::HandleClipboard));
    mQueue->AddHandler(NotificationHandler<H, ConfigNotification>(this, &H::HandleConfig));
    mQueue->AddHandler(NotificationHandler<H, QuitNotification>(this, &H::HandleQuit));
    mQueue->AddHandler(NotificationHandler<H, ContactNotification>(this, &H::HandleContact));
}

NotificationHelper::~NotificationHelper() {
    // The registered handlers point at this object, so the queue goes with it. A queue also given
    // to Config must be removed there first, as Config keeps only the pointer.
    delete mQueue;
}

} // namespace v
