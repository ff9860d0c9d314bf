#pragma once

// The actions that change the control tree and frames. Indexes are taken when an action is
// built, while every control is still in place. Every Undo and Redo returns true; an insert that
// the container refuses changes nothing. Main thread only.

#include "editor/undo/ZBUAKeptProperty.h"
#include "editor/undo/ZBUARoot.h"
#include "v_base/v_Rectangle.h"

#include <cstddef>
#include <cstdint>

/// Inserts the control into the parent at an index; undo removes it again. The control must not be
/// in another child list when Redo runs (the commands take it out with a delete first).
class ZBUAControlInsert : public ZBUARoot {
public:
    ZBUAControlInsert(const ZBControl::Ptr& control, const ZBControl::Ptr& parent, size_t index);

    /// One insert for one control; for more, a plain group of one insert per control, all at the
    /// index. An empty list raises Poco::InvalidArgumentException.
    static v::UndoableAction::Ptr Create(const ZBControl::ControlList& controls, const ZBControl::Ptr& parent,
                                         size_t index);
    static v::UndoableAction::Ptr Create(const ZBControl::ControlList& controls, const ZBControl::Ptr& parent,
                                         int index);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::STRUCTURE; }
    Placement GetPlacement() const override { return {mTarget, mParent, true}; }

    const ZBControl::Ptr& GetParent() const { return mParent; }
    size_t GetChildIndex() const { return mIndex; }

private:
    ZBControl::Ptr mParent;
    size_t mIndex;
};

/// Removes the control from the parent; undo puts it back at the index it had when the action was
/// built. A control that was not a child then makes both directions do nothing. A page put back
/// into a pager gets back the outline it had when it was taken out, which the pager's insertion
/// would clear.
class ZBUAControlDelete : public ZBUARoot {
public:
    ZBUAControlDelete(const ZBControl::Ptr& control, const ZBControl::Ptr& parent);
    /// As above, with the control's place among the parent's children already known (-1 when it is
    /// not one of them).
    ZBUAControlDelete(const ZBControl::Ptr& control, const ZBControl::Ptr& parent, int index);

    /// One delete for one control; for more, a plain group of one delete per control in list
    /// order. An empty list raises Poco::InvalidArgumentException.
    static v::UndoableAction::Ptr Create(const ZBControl::ControlList& controls,
                                         const ZBControl::Ptr& parent);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::STRUCTURE; }
    Placement GetPlacement() const override { return {mTarget, mParent, false}; }

    const ZBControl::Ptr& GetParent() const { return mParent; }
    int GetChildIndex() const { return mIndex; }

private:
    // Only a pager rewrites the outline of a child it takes in; from any other parent the outline
    // comes back untouched and is not kept.
    bool KeepsOutline() const { return mParent && mParent->GetType() == ZBControlType::PAGER; }

    ZBControl::Ptr mParent;
    int mIndex;
    ZBUAKeptProperty mOutline{"outline"};
};

/// Sets a new frame; undo sets the frame the control had when the action was built.
class ZBUAControlFrame : public ZBUARoot {
public:
    ZBUAControlFrame(const ZBControl::Ptr& control, const v::Rectangle<float>& frame);

    bool Redo() override;
    bool Undo() override;

private:
    v::Rectangle<float> mOldFrame;
    v::Rectangle<float> mNewFrame;
};

/// Moves the frame origin by an offset, keeping the width and height the control has when the
/// step runs.
class ZBUAControlPositionOffset : public ZBUARoot {
public:
    ZBUAControlPositionOffset(const ZBControl::Ptr& control, const ZBControl::Point& offset);

    bool Redo() override;
    bool Undo() override;

private:
    ZBControl::Point mOldPosition;
    ZBControl::Point mNewPosition;
};
