#pragma once

#include "document/ZBDocumentEnvironment.h"
#include "v_base/v_Version.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

// The application's settings store, notification queue and version as the layers below the
// application object reach them, for the life of the object: installs an environment that answers
// them and leaves everything else to the environment installed before it. The store announces
// each change on the queue, as the application's store does; Dispatch delivers what is waiting.
// Installed before or after a ScopedEnvironment, the two together give the layers an active document
// and settings.
class ScopedSettings : public ZBDocumentEnvironment {
public:
    ScopedSettings() : mPrevious(&Get()) {
        mConfig.AddNotificationQueue(&mQueue);
        Install(this);
    }
    ~ScopedSettings() override {
        Install(mPrevious);
        mConfig.RemoveNotificationQueue(&mQueue);
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    bool IsEditorShown() const override { return mPrevious->IsEditorShown(); }
    bool IsLoading() const override { return mPrevious->IsLoading(); }
    bool IsEditorNetworkClient() const override { return mPrevious->IsEditorNetworkClient(); }
    ZBDocument* GetActiveDocument() const override {
        const ZBDocumentEnvironment* previous = From(*mPrevious);
        return previous != nullptr ? previous->GetActiveDocument() : nullptr;
    }
    ZBRouteIndex* GetLiveRouteIndex() const override { return mPrevious->GetLiveRouteIndex(); }
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override {
        return mPrevious->ResolveRequire(name, requester);
    }
    ZBConnections* GetConnections() const override {
        const ZBDocumentEnvironment* previous = From(*mPrevious);
        return previous != nullptr ? previous->GetConnections() : nullptr;
    }
    v::Config* GetConfig() const override { return &mConfig; }
    v::NotificationQueue* GetNotificationQueue() const override { return &mQueue; }
    v::Version GetAppVersion() const override { return mVersion; }

    v::Config& Config() { return mConfig; }
    v::NotificationQueue& Queue() { return mQueue; }
    void SetVersion(const v::Version& version) { mVersion = version; }
    void Dispatch() { mQueue.Dispatch(); }

private:
    const ZBControlEnvironment* mPrevious;
    mutable v::Config mConfig;
    mutable v::NotificationQueue mQueue;
    v::Version mVersion;
};

// A settings store, a notification queue and a version to hand over (as the settings of a
// TestEnvironment), not installed: otherwise the answers of working without an application. The
// store announces each change on the queue; Dispatch delivers what is waiting.
class TestSettings : public ZBNoApplicationEnvironment {
public:
    TestSettings() { mConfig.AddNotificationQueue(&mQueue); }
    ~TestSettings() override { mConfig.RemoveNotificationQueue(&mQueue); }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    v::Config* GetConfig() const override { return &mConfig; }
    v::NotificationQueue* GetNotificationQueue() const override { return &mQueue; }
    v::Version GetAppVersion() const override { return mVersion; }

    v::Config& Config() { return mConfig; }
    v::NotificationQueue& Queue() { return mQueue; }
    void SetVersion(const v::Version& version) { mVersion = version; }
    void Dispatch() { mQueue.Dispatch(); }

private:
    mutable v::Config mConfig;
    mutable v::NotificationQueue mQueue;
    v::Version mVersion;
};
