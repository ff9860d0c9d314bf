#include "document/ZBUndoManager.h"

#include "v_settings/v_Log.h"

ZBUndoManager::ZBUndoManager() : mLogger(v::GetLogger("zb.ZBUndoManager")) {}

void ZBUndoManager::Push(const v::UndoableAction::Ptr& action) {
    mStack.Push(action);
    Notify(this, ZBUndoAction::PUSH);
}

void ZBUndoManager::Undo() {
    mStack.Undo();
    ++mMoves;
    Notify(this, ZBUndoAction::UNDO);
}

void ZBUndoManager::Redo() {
    mStack.Redo();
    ++mMoves;
    Notify(this, ZBUndoAction::REDO);
}

void ZBUndoManager::Clear() {
    mStack.Clear();
    ++mMoves;
    Notify(this, ZBUndoAction::CLEAR);
}
