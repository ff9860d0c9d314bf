/*
 * Each action replays its edit through the responder's own commands in a fixed order: drop the
 * current selection, place the cursor or select the range, then insert or delete.
 */
#include "v_gui/text/v_GUITextResponder.h"

namespace v {

bool GUITextUndoInsertText::Undo() {
    GetResponder()->Deselect();
    GetResponder()->SetSelectionRange(GetOffset(), GetLength());
    GetResponder()->DeleteBackward();
    return true;
}

bool GUITextUndoInsertText::Redo() {
    GetResponder()->Deselect();
    GetResponder()->SetCursorOffset(GetOffset(), false);
    GetResponder()->InsertText(GetText());
    return true;
}

bool GUITextUndoDeleteBackward::Undo() {
    GetResponder()->Deselect();
    GetResponder()->SetCursorOffset(GetOffset(), false);
    GetResponder()->InsertText(GetText());
    if (GetLength() != 0)
        GetResponder()->SetSelectionRange(GetOffset(), GetLength());
    return true;
}

bool GUITextUndoDeleteBackward::Redo() {
    GetResponder()->Deselect();
    // Length 0 stands for one code point: with offset 4 the cursor goes to 5, so DeleteBackward
    // takes the code point at 4.
    if (GetLength() != 0)
        GetResponder()->SetSelectionRange(GetOffset(), GetLength());
    else
        GetResponder()->SetCursorOffset(GetOffset() + 1, false);
    GetResponder()->DeleteBackward();
    return true;
}

} // namespace v
