/*
 * Passes each operation to the stack, then tells the keeper, and fires the event last, so that
 * listeners find both the stack and the keeper up to date.
 */
#include "document/ZBUndoManager.h"

#include "v_settings/v_Log.h"

ZBUndoManager::ZBUndoManager() : mLogger(v::GetLogger("zb.ZBUndoManager")) {}

void ZBUndoManager::Push(const v::UndoableAction::Ptr& action) {
    mStack.Push(action);
    // A disabled stack keeps nothing: the keeper hears of steps the history holds.
    if (mKeeper != nullptr && !action.isNull() && mStack.GetUndoAction() == action)
        mKeeper->Pushed(*action, static_cast<std::size_t>(mStack.GetIndex()));
    Notify(this, ZBUndoAction::PUSH);
}

void ZBUndoManager::Undo() {
    // Fetched before the stack moves, and held so that the step outlives the call.
    const v::UndoableAction::Ptr step = mStack.GetUndoAction();
    if (mKeeper != nullptr && !step.isNull())
        mKeeper->Moving(*step, static_cast<std::size_t>(mStack.GetIndex()));
    mStack.Undo();
    // Counted before Moved, because the keeper stamps its room with this number there.
    ++mMoves;
    if (mKeeper != nullptr && !step.isNull())
        mKeeper->Moved();
    Notify(this, ZBUndoAction::UNDO);
}

void ZBUndoManager::Redo() {
    const v::UndoableAction::Ptr step = mStack.GetRedoAction();
    // The step to redo lies one place above the newest applied one: at index 1, Undo names place 1
    // and Redo place 2.
    if (mKeeper != nullptr && !step.isNull())
        mKeeper->Moving(*step, static_cast<std::size_t>(mStack.GetIndex() + 1));
    mStack.Redo();
    ++mMoves;
    if (mKeeper != nullptr && !step.isNull())
        mKeeper->Moved();
    Notify(this, ZBUndoAction::REDO);
}

void ZBUndoManager::Clear() {
    mStack.Clear();
    ++mMoves;
    if (mKeeper != nullptr)
        mKeeper->Cleared();
    Notify(this, ZBUndoAction::CLEAR);
}
