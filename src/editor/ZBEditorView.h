#pragma once

// The editor shell: one tab per open document, each with its document view, beside the side
// panel. The application forwards the editing commands here; they reach the document view of the
// selected tab. Main thread only.

#include "document/ZBDocument.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>

class ZBEditorDocumentView;

class ZBEditorView : public v::GUIView {
public:
    ZBEditorView();
    ~ZBEditorView() override;

    /// Adds a tab for the document.
    void OpenDocument(const ZBDocument::Ptr& document);
    /// Removes the tab at the index.
    void CloseDocumentTab(size_t index);
    /// Selects the tab at the index.
    void SelectDocumentTab(size_t index);
    /// Re-reads the names of the documents into the tab titles.
    void UpdateTabTitles();
    /// The document view of the selected tab, or null.
    ZBEditorDocumentView* GetActiveDocumentView();

    // Editing commands on the selected tab's document view; nothing without a tab.
    void Undo();
    void Redo();
    void SelectAll();
    void Delete();
    void Copy();
    void Paste();
    void Cut();
    void CopyMessages(int kind);
    void PasteMessages(int kind);
    void CutMessages(int kind);
    void DeleteMessages(int kind);
};
