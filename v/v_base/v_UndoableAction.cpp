/*
 * Runs a group's actions in list order for Redo and in reverse for Undo.
 */
#include "v_base/v_UndoableAction.h"

namespace v {

UndoableActionGroup::~UndoableActionGroup() {
    mActions.clear();
}

void UndoableActionGroup::Add(const UndoableAction::Ptr& action) {
    mActions.push_back(action);
}

bool UndoableActionGroup::Undo() {
    for (auto it = mActions.rbegin(); it != mActions.rend(); ++it) {
        // Actions already undone stay undone when a later one fails; nothing rolls them back.
        if (!(*it)->Undo())
            return false;
    }
    return true;
}

bool UndoableActionGroup::Redo() {
    for (auto& action : mActions) {
        if (!action->Redo())
            return false;
    }
    return true;
}

} // namespace v
