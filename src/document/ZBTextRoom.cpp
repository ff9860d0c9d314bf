/*
 * Keeps a budget of bytes and elements that text changes draw on before the document must be
 * counted again. The budget is stamped with the history's move count and the controls' latest
 * revision, and each successful spend renews both stamps. Beside it runs a chain of checked
 * changes, which becomes the bound of the next pushed step and is spent again when that step is
 * undone or redone.
 */
#include "document/ZBTextRoom.h"

#include "model/ZBControl.h"

void ZBTextRoom::Set(std::size_t bytes, std::size_t elements) {
    mKnown = true;
    mMoves = mHistory.GetMoves();
    mRevision = ZBControl::GetLatestRevision();
    mBytes = bytes;
    mElements = elements;
    mSpentBytes = 0;
    mSpentElements = 0;
}

bool ZBTextRoom::HoldsSince(std::uint64_t since) const {
    return mKnown && mMoves == mHistory.GetMoves() && mRevision == since;
}

bool ZBTextRoom::Spend(const ZBDocumentLimits::Growth& grown, std::uint64_t since) {
    // The chain grows before the room is looked at, so a change the room refuses still adds to its
    // step's bound.
    if (mChained && since == mChainEnd)
        mPending += grown;
    else
        mChained = false;
    mChainEnd = ZBControl::GetLatestRevision();
    if (!HoldsSince(since))
        return false;
    return SpendNow(grown);
}

bool ZBTextRoom::SpendNow(const ZBDocumentLimits::Growth& grown) {
    // The spent counts never pass the room, so these unsigned subtractions cannot wrap: with 100
    // bytes and 70 spent, 30 more fit and 31 are refused with nothing spent.
    if (grown.bytes > mBytes - mSpentBytes || grown.elements > mElements - mSpentElements)
        return false;
    mSpentBytes += grown.bytes;
    mSpentElements += grown.elements;
    mMoves = mHistory.GetMoves();
    mRevision = ZBControl::GetLatestRevision();
    return true;
}

void ZBTextRoom::StartChain() {
    mChained = true;
    mChainEnd = ZBControl::GetLatestRevision();
    mPending = ZBDocumentLimits::Growth();
}

void ZBTextRoom::Pushed(const v::UndoableAction& step, std::size_t index) {
    // The step holds the changes since the last step or move; bounded when each was checked and
    // nothing changed after the last check.
    StepBound bound{&step, mChained && mChainEnd == ZBControl::GetLatestRevision(), mPending};
    // Drops the bounds of undone steps this one replaces, or pads unseen places with unbounded
    // entries.
    mSteps.resize(index);
    mSteps.push_back(bound);
    mMovingBounded = false;
    StartChain();
}

void ZBTextRoom::Moving(const v::UndoableAction& step, std::size_t index) {
    mMovingBounded = index < mSteps.size() && mSteps[index].step == &step && mSteps[index].bounded;
    mMovingGrowth = mMovingBounded ? mSteps[index].growth : ZBDocumentLimits::Growth();
    // Asked before the move, which itself raises the move count and would make the room look
    // lapsed.
    mMovingHeld = HoldsSince(ZBControl::GetLatestRevision());
}

void ZBTextRoom::Moved() {
    // The move made only the step's changes, whose bound holds either way.
    if (!(mMovingBounded && mMovingHeld && SpendNow(mMovingGrowth)))
        mKnown = false;
    mMovingBounded = false;
    StartChain();
}

void ZBTextRoom::Cleared() {
    mSteps.clear();
    mMovingBounded = false;
    mKnown = false;
    StartChain();
}
