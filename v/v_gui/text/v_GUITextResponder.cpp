#include "v_gui/text/v_GUITextResponder.h"

namespace v {

bool GUITextUndoInsertText::Undo() {
    mResponder->Deselect();
    mResponder->SetSelectionRange(mOffset, mLength);
    mResponder->DeleteBackward();
    return true;
}

bool GUITextUndoInsertText::Redo() {
    mResponder->Deselect();
    mResponder->SetCursorOffset(mOffset, false);
    mResponder->InsertText(mText);
    return true;
}

bool GUITextUndoDeleteBackward::Undo() {
    mResponder->Deselect();
    mResponder->SetCursorOffset(mOffset, false);
    mResponder->InsertText(mText);
    if (mSelectionLength != 0)
        mResponder->SetSelectionRange(mOffset, mSelectionLength);
    return true;
}

bool GUITextUndoDeleteBackward::Redo() {
    mResponder->Deselect();
    if (mSelectionLength != 0)
        mResponder->SetSelectionRange(mOffset, mSelectionLength);
    else
        mResponder->SetCursorOffset(mOffset + 1, false);
    mResponder->DeleteBackward();
    return true;
}

} // namespace v
