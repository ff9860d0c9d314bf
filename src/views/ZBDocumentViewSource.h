#pragma once

// How the document dialogs reach the editor: a function that answers the editor's active document
// view, or null when no document is open in the editor. The application hands its own to each
// dialog it makes; tests hand a view of theirs. An empty function answers null.

#include <functional>

class ZBEditorDocumentView;

using ZBDocumentViewSource = std::function<ZBEditorDocumentView*()>;
