#pragma once

// Undoable steps and ordered groups of them. An action is applied once by its Redo when it is
// built, then handed to an undo history that calls Undo and Redo in turn. Main thread only.

#include "v_base/v_RefCounted.h"

#include <cstddef>
#include <list>

namespace v {

/// One undoable step. Redo applies the change, Undo takes it back; each says whether it succeeded.
class UndoableAction : public RefCounted {
public:
    using Ptr = RefPtr<UndoableAction>;

    UndoableAction() = default;
    ~UndoableAction() override = default;

    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
};

/// An ordered list of actions run as one: Redo first to last, Undo last to first. The walk stops at
/// the first action that fails and the group reports false; an empty group succeeds. An empty
/// reference in the list raises Poco::NullPointerException when the walk reaches it.
class UndoableActionGroup : public UndoableAction {
public:
    using Ptr = RefPtr<UndoableActionGroup>;

    UndoableActionGroup() = default;
    ~UndoableActionGroup() override;

    /// Appends a reference to the action.
    void Add(const UndoableAction::Ptr& action);
    size_t GetCount() const { return mActions.size(); }
    const std::list<UndoableAction::Ptr>& GetActions() const { return mActions; }

    bool Undo() override;
    bool Redo() override;

private:
    std::list<UndoableAction::Ptr> mActions;
};

} // namespace v
