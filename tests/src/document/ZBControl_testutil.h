#pragma once

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"

// Puts the document model in a chosen application state for the life of the object: the mode,
// the loading and editor-network flags, and the active document. The settings store, the queue and
// the version are those of the environment installed before it (see ScopedSettings).
class ScopedEnvironment : public ZBDocumentEnvironment {
public:
    explicit ScopedEnvironment(ZBDocument* document = nullptr, bool editor = false)
        : mDocument(document), mEditor(editor), mPrevious(&Get()) {
        Install(this);
    }
    ~ScopedEnvironment() override { Install(mPrevious); }

    bool IsEditorShown() const override { return mEditor; }
    bool IsLoading() const override { return mLoading; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBDocument* GetActiveDocument() const override { return mDocument; }
    v::Config* GetConfig() const override { return mPrevious->GetConfig(); }
    v::NotificationQueue* GetNotificationQueue() const override { return mPrevious->GetNotificationQueue(); }
    v::Version GetAppVersion() const override { return mPrevious->GetAppVersion(); }

    void SetActiveDocument(ZBDocument* document) { mDocument = document; }
    void SetEditorShown(bool editor) { mEditor = editor; }
    void SetLoading(bool loading) { mLoading = loading; }

private:
    ZBDocument* mDocument;
    bool mEditor;
    bool mLoading = false;
    const ZBControlEnvironment* mPrevious;
};

// A child as a pointer that allows changes.
inline ZBControl::Ptr Child(const ZBControl::Ptr& parent, size_t index) {
    return parent->GetChildren().at(index);
}
