#pragma once

#include "v_base/v_UndoStack.h"
#include "v_events/v_Event.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>

/// What happened to an undo history.
class ZBUndoAction {
public:
    enum Type : int32_t {
        CLEAR = 0,
        PUSH = 1,
        UNDO = 2,
        REDO = 3,
    };
};

/// Told by a history of its steps and moves, before the history's listeners: what a reader keeps
/// of the document it can carry across a step taken back or applied again instead of reading the
/// document anew. A step is named by its place in the history and its address, which the history
/// holds while the step is in it.
class ZBUndoKeeper {
public:
    virtual ~ZBUndoKeeper() = default;
    /// The step was added as the newest one, at this place (the steps after it are gone).
    virtual void Pushed(const v::UndoableAction& step, std::size_t index) = 0;
    /// The step at this place is about to be taken back or applied again.
    virtual void Moving(const v::UndoableAction& step, std::size_t index) = 0;
    /// The step announced by Moving was taken back or applied again, and the moves counted.
    virtual void Moved() = 0;
    /// Every step is gone.
    virtual void Cleared() = 0;
};

/// The undo history of a document, shared by everything that edits it, so that every edit is one
/// step of one history. It records steps that are already applied and never limits their number.
/// The manager is itself an unqueued event: after every operation it fires the operation's kind,
/// also when the history did nothing, and listeners run inside the call. The results of the
/// steps' Undo and Redo are not looked at. Main thread only.
class ZBUndoManager : public v::Event<ZBUndoAction::Type> {
public:
    ZBUndoManager();
    ~ZBUndoManager() override = default;

    /// Adds an applied step (never calls it), then fires PUSH.
    void Push(const v::UndoableAction::Ptr& action);
    /// Takes the newest applied step back, then fires UNDO.
    void Undo();
    /// Applies the next undone step again, then fires REDO.
    void Redo();
    /// Forgets the history, then fires CLEAR.
    void Clear();

    bool CanUndo() const { return !mStack.GetUndoAction().isNull(); }
    bool CanRedo() const { return !mStack.GetRedoAction().isNull(); }
    /// The step that Undo would take back, or null.
    v::UndoableAction::Ptr GetUndoAction() const { return mStack.GetUndoAction(); }
    /// The step that Redo would apply, or null.
    v::UndoableAction::Ptr GetRedoAction() const { return mStack.GetRedoAction(); }

    /// How many times the history moved (an undo, a redo or a clear): what a reader derived from
    /// the document's content between steps holds only while this stays.
    std::uint64_t GetMoves() const { return mMoves; }

    /// The one keeper told of the steps and moves (null: none); it outlives the manager's use.
    void SetKeeper(ZBUndoKeeper* keeper) { mKeeper = keeper; }

    v::UndoStack& GetStack() { return mStack; }
    const v::UndoStack& GetStack() const { return mStack; }

private:
    v::UndoStack mStack;
    std::uint64_t mMoves = 0;
    ZBUndoKeeper* mKeeper = nullptr;
    Poco::Logger& mLogger;
};
