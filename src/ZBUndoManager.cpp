/*
 * Tells the subscribers of an undo history that it was cleared.
 */
#include "ZBUndoManager.h"

#include "v/v_Log.h"

ZBUndoManager::ZBUndoManager() : mLogger(v::GetLogger("zb.ZBUndoManager")) {}

void ZBUndoManager::Clear() {
    poco_debug(mLogger, "Clear");
    Notify(this, ZBUndoAction::CLEAR);
}
