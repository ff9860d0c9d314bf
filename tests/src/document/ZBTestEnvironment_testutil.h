#pragma once

// The application's environment as its owner hands it down, built per fixture and never installed:
// a settings store that announces each change on the environment's own queue (Dispatch delivers
// what is waiting), the program's version the test sets (0.0.0.1 until then), and the active
// document and the mode the test gives it. Handed to a document, a view, or a TestEnvironment as
// its settings.

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "v_base/v_Version.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

class ZBTestEnvironment : public ZBDocumentEnvironment {
public:
    explicit ZBTestEnvironment(ZBDocument* activeDocument = nullptr, bool editorShown = true)
        : document(activeDocument), editor(editorShown) {
        mConfig.AddNotificationQueue(&mQueue);
    }
    ~ZBTestEnvironment() override { mConfig.RemoveNotificationQueue(&mQueue); }
    ZBTestEnvironment(const ZBTestEnvironment&) = delete;
    ZBTestEnvironment& operator=(const ZBTestEnvironment&) = delete;

    bool IsEditorShown() const override { return editor; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBDocument* GetActiveDocument() const override { return document; }
    v::Config* GetConfig() const override { return &mConfig; }
    v::NotificationQueue* GetNotificationQueue() const override { return &mQueue; }
    v::Version GetAppVersion() const override { return mVersion; }

    // A new empty document made in this environment, which becomes the active one.
    ZBDocument::Ptr MakeDocument() {
        ZBDocument::Ptr made(new ZBDocument(*this));
        document = made.get();
        return made;
    }

    v::Config& Config() { return mConfig; }
    void SetVersion(const v::Version& version) { mVersion = version; }
    v::NotificationQueue& Queue() { return mQueue; }
    void Dispatch() { mQueue.Dispatch(); }

    ZBDocument* document;
    bool editor;

private:
    mutable v::Config mConfig;
    mutable v::NotificationQueue mQueue;
    v::Version mVersion;
};
