#pragma once

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"

// An application state for the documents and controls of a test, handed to them (a document
// takes it at construction and its root carries it; a tree of bare controls takes it on its root
// through SetEnvironment): the mode, the loading and editor-network flags, the active document and
// the connection set; the settings store, the queue and the version are those of another
// environment when one is given (a ZBTestEnvironment), else none. Not installed anywhere.
class TestEnvironment : public ZBDocumentEnvironment {
public:
    explicit TestEnvironment(ZBDocument* document = nullptr, bool editor = false,
                             const ZBControlEnvironment* settings = nullptr)
        : mSettings(settings), mDocument(document), mEditor(editor) {}

    bool IsEditorShown() const override { return mEditor; }
    bool IsLoading() const override { return mLoading; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBDocument* GetActiveDocument() const override { return mDocument; }
    ZBConnections* GetConnections() const override { return mConnections; }
    v::Config* GetConfig() const override { return mSettings != nullptr ? mSettings->GetConfig() : nullptr; }
    v::NotificationQueue* GetNotificationQueue() const override {
        return mSettings != nullptr ? mSettings->GetNotificationQueue() : nullptr;
    }
    v::Version GetAppVersion() const override {
        return mSettings != nullptr ? mSettings->GetAppVersion() : v::Version();
    }

    void SetActiveDocument(ZBDocument* document) { mDocument = document; }
    void SetEditorShown(bool editor) { mEditor = editor; }
    void SetLoading(bool loading) { mLoading = loading; }
    void SetConnections(ZBConnections* connections) { mConnections = connections; }

    // A new empty document made in this environment, which becomes the active one.
    ZBDocument::Ptr MakeDocument() {
        ZBDocument::Ptr document(new ZBDocument(*this));
        mDocument = document.get();
        return document;
    }

protected:
    const ZBControlEnvironment* mSettings;

private:
    ZBDocument* mDocument;
    bool mEditor;
    bool mLoading = false;
    ZBConnections* mConnections = nullptr;
};

// A child as a pointer that allows changes.
inline ZBControl::Ptr Child(const ZBControl::Ptr& parent, size_t index) {
    return parent->GetChildren().at(index);
}
