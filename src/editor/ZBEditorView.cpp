#include "editor/ZBEditorView.h"

#include "editor/ZBEditorDocumentView.h"

ZBEditorView::ZBEditorView() = default;

ZBEditorView::~ZBEditorView() = default;

void ZBEditorView::OpenDocument(const ZBDocument::Ptr& /*document*/) {}

void ZBEditorView::CloseDocumentTab(size_t /*index*/) {}

void ZBEditorView::SelectDocumentTab(size_t /*index*/) {}

void ZBEditorView::UpdateTabTitles() {}

ZBEditorDocumentView* ZBEditorView::GetActiveDocumentView() {
    return nullptr;
}

void ZBEditorView::Undo() {}

void ZBEditorView::Redo() {}

void ZBEditorView::SelectAll() {}

void ZBEditorView::Delete() {}

void ZBEditorView::Copy() {}

void ZBEditorView::Paste() {}

void ZBEditorView::Cut() {}

void ZBEditorView::CopyMessages(int /*kind*/) {}

void ZBEditorView::PasteMessages(int /*kind*/) {}

void ZBEditorView::CutMessages(int /*kind*/) {}

void ZBEditorView::DeleteMessages(int /*kind*/) {}
