#pragma once

// The application's environment as a view is handed it, built per fixture and never installed: a
// settings store that announces each change on the environment's own queue (Dispatch delivers what
// is waiting), and the active document and the mode the test gives it.

#include "document/ZBDocumentEnvironment.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

class ZBTestEnvironment : public ZBDocumentEnvironment {
public:
    explicit ZBTestEnvironment(ZBDocument* activeDocument = nullptr, bool editorShown = true)
        : document(activeDocument), editor(editorShown) {
        mConfig.AddNotificationQueue(&mQueue);
    }
    ~ZBTestEnvironment() override { mConfig.RemoveNotificationQueue(&mQueue); }

    bool IsEditorShown() const override { return editor; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBDocument* GetActiveDocument() const override { return document; }
    v::Config* GetConfig() const override { return &mConfig; }
    v::NotificationQueue* GetNotificationQueue() const override { return &mQueue; }

    v::Config& Config() { return mConfig; }
    v::NotificationQueue& Queue() { return mQueue; }
    void Dispatch() { mQueue.Dispatch(); }

    ZBDocument* document;
    bool editor;

private:
    mutable v::Config mConfig;
    mutable v::NotificationQueue mQueue;
};
