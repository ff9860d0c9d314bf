#pragma once

// A linear undo history: the applied actions, oldest first, with an index naming the action the
// next undo takes back. The stack never applies an action on its own (callers push actions they
// have applied), fires no events and reports no failures: the results of the actions' Undo and
// Redo are not looked at. Embedded in its owner; main thread only, no locking.

#include "v_base/v_UndoableAction.h"

#include <cstdint>
#include <vector>

namespace v {

class UndoStack {
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    /// Releases every action.
    ~UndoStack();

    /// Adds an applied action as the newest one: the redo tail is dropped first; when a limit is
    /// set and exceeded the oldest action is dropped and the index stays, naming the new action.
    /// While disabled nothing happens and no reference is taken.
    void Push(const UndoableAction::Ptr& action);
    /// Calls Undo of the action at the index, then moves the index down, whatever the action
    /// reports. Nothing while disabled or with nothing to undo.
    void Undo();
    /// Moves the index up, then calls Redo of the action there, whatever it reports. Nothing while
    /// disabled or with nothing to redo.
    void Redo();
    /// Releases every action and sets the index to -1, also while disabled.
    void Clear();

    /// The action the next undo takes back; empty while disabled or with nothing to undo.
    UndoableAction::Ptr GetUndoAction() const;
    /// The action the next redo applies; empty while disabled or with nothing to redo.
    UndoableAction::Ptr GetRedoAction() const;

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    int32_t GetIndex() const { return mIndex; }
    /// The largest number of actions kept; 0 keeps them all.
    uint64_t GetLimit() const { return mLimit; }
    void SetLimit(uint64_t limit) { mLimit = limit; }
    const std::vector<UndoableAction::Ptr>& GetActions() const { return mActions; }

private:
    bool mEnabled = true;
    int32_t mIndex = -1;
    uint64_t mLimit = 0;
    std::vector<UndoableAction::Ptr> mActions;
};

} // namespace v
