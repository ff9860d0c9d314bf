#include "document/ZBUndoManager.h"

#include "v_settings/v_Log.h"

ZBUndoManager::ZBUndoManager() : mLogger(v::GetLogger("zb.ZBUndoManager")) {}

void ZBUndoManager::Push(const v::UndoableAction::Ptr& action) {
    mStack.Push(action);
    Notify(this, ZBUndoAction::PUSH);
}

void ZBUndoManager::Undo() {
    mStack.Undo();
    Notify(this, ZBUndoAction::UNDO);
}

void ZBUndoManager::Redo() {
    mStack.Redo();
    Notify(this, ZBUndoAction::REDO);
}

void ZBUndoManager::Clear() {
    mStack.Clear();
    Notify(this, ZBUndoAction::CLEAR);
}
