/*
 * Keeps a list of actions and an index that splits it: those up to the index are applied, those
 * after it can be redone. Undo and Redo only move the index; Push cuts the list behind it.
 */
#include "v_base/v_UndoStack.h"

namespace v {

UndoStack::~UndoStack() {
    mActions.clear();
}

void UndoStack::Push(const UndoableAction::Ptr& action) {
    if (!mEnabled)
        return;
    // With four actions and the index at 1, two are kept and the last two go.
    const size_t kept = static_cast<size_t>(mIndex + 1);
    if (kept < mActions.size())
        mActions.erase(mActions.begin() + static_cast<std::ptrdiff_t>(kept), mActions.end());
    mActions.push_back(action);
    if (mLimit != 0 && mActions.size() > mLimit) {
        // With a limit of 3 and index 2, a fourth action pushes out the oldest, and index 2 then
        // names the new one.
        mActions.erase(mActions.begin());
        return;
    }
    ++mIndex;
}

void UndoStack::Undo() {
    if (!mEnabled || mIndex < 0)
        return;
    // Held across the call: the action may drop the last other reference to itself.
    UndoableAction::Ptr action = mActions[static_cast<size_t>(mIndex)];
    action->Undo();
    --mIndex;
}

void UndoStack::Redo() {
    if (!mEnabled || static_cast<size_t>(mIndex + 1) >= mActions.size())
        return;
    ++mIndex;
    UndoableAction::Ptr action = mActions[static_cast<size_t>(mIndex)];
    action->Redo();
}

void UndoStack::Clear() {
    mActions.clear();
    mIndex = -1;
}

UndoableAction::Ptr UndoStack::GetUndoAction() const {
    if (!mEnabled || mIndex < 0)
        return UndoableAction::Ptr();
    return mActions[static_cast<size_t>(mIndex)];
}

UndoableAction::Ptr UndoStack::GetRedoAction() const {
    if (!mEnabled || static_cast<size_t>(mIndex + 1) >= mActions.size())
        return UndoableAction::Ptr();
    return mActions[static_cast<size_t>(mIndex + 1)];
}

} // namespace v
