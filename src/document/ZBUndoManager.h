#pragma once

#include "v_base/v_UndoStack.h"
#include "v_events/v_Event.h"

#include <Poco/Logger.h>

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

    v::UndoStack& GetStack() { return mStack; }
    const v::UndoStack& GetStack() const { return mStack; }

private:
    v::UndoStack mStack;
    std::uint64_t mMoves = 0;
    Poco::Logger& mLogger;
};
