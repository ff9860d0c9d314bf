#pragma once

// The room a document's saved text has left below the reader's text limits, as the last count
// found it, less what the text changes let through since may have added: while it holds, a text
// change that fits in it is let through without counting the document again.
//
// The room holds for the document as it was counted, the history's moves and the controls' latest
// revision with it; a change of any control, or a move of the history, that was not spent from it
// leaves it unknown. A step of the history whose every change was spent from the room, one check
// after the other with no change between, keeps what those changes may add, made or taken back
// (each bound holds both ways: a text set from one length to another bounds the text either way);
// taking that step back or applying it again from a room that holds spends the bound again, so
// that an undo or a redo of text steps leaves the room known. A step made any other way (a count
// of the document, a change not checked) keeps no bound, and a move over it leaves the room
// unknown. Spending only ever shrinks the room: a count of the document gives it back.
//
// Kept by the document and told of its history's steps and moves; read and spent by the limits
// checks of the files layer. Main thread only.

#include "document/ZBDocumentLimits.h"
#include "document/ZBUndoManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZBTextRoom : public ZBUndoKeeper {
public:
    explicit ZBTextRoom(const ZBUndoManager& history) : mHistory(history) {}

    /// What a count found: the bytes and elements left below the limits, for the document as it
    /// is now. The changes checked before it are kept for the next step as before.
    void Set(std::size_t bytes, std::size_t elements);
    /// The room is unknown until the next count.
    void Forget() { mKnown = false; }
    /// Whether the room holds for the document as it was when the controls' latest revision was
    /// `since`, with the history as it is.
    bool HoldsSince(std::uint64_t since) const;
    /// The bytes and elements left of the room while it holds.
    ZBDocumentLimits::Growth GetLeft() const {
        return ZBDocumentLimits::Growth{mBytes - mSpentBytes, mElements - mSpentElements};
    }

    /// A text change made since the controls' latest revision was `since`, which may add this much
    /// made or taken back: noted for the step it belongs to, and spent from the room when the room
    /// held at `since` and has that much left. False when the room cannot take it (count again).
    bool Spend(const ZBDocumentLimits::Growth& grown, std::uint64_t since);
    /// A change checked by counting the document, with no bound of its own: the step it belongs to
    /// keeps none.
    void Unbounded() { mChained = false; }

    // --- ZBUndoKeeper
    void Pushed(const v::UndoableAction& step, std::size_t index) override;
    void Moving(const v::UndoableAction& step, std::size_t index) override;
    void Moved() override;
    void Cleared() override;

private:
    /// Spends the growth when the room holds now and has it left.
    bool SpendNow(const ZBDocumentLimits::Growth& grown);
    /// A new run of changes for the next step, from the history as it is now.
    void StartChain();

    const ZBUndoManager& mHistory;

    // The room and the state it holds for.
    bool mKnown = false;
    std::uint64_t mMoves = 0;
    std::uint64_t mRevision = 0;
    std::size_t mBytes = 0;
    std::size_t mElements = 0;
    std::size_t mSpentBytes = 0;
    std::size_t mSpentElements = 0;

    // The changes since the history's last step or move: while every one was spent or noted, one
    // check after the other (`mChainEnd`, the latest revision after the last one), their bound.
    bool mChained = false;
    std::uint64_t mChainEnd = 0;
    ZBDocumentLimits::Growth mPending;

    // The bound of each step of the history, by its place; a step without one, or a place whose
    // step is another one, has none.
    struct StepBound {
        const v::UndoableAction* step = nullptr;
        bool bounded = false;
        ZBDocumentLimits::Growth growth;
    };
    std::vector<StepBound> mSteps;
    // The step announced as moving: its bound, and whether the room held before the move.
    bool mMovingBounded = false;
    bool mMovingHeld = false;
    ZBDocumentLimits::Growth mMovingGrowth;
};
