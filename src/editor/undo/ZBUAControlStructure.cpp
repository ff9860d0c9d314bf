/*
 * Builds and runs the undo steps that insert, delete, resize and move controls. Each step records
 * its index, frame or positions when it is constructed, and Redo and Undo work from those records
 * rather than from differences. The Create functions only build a step or a group of steps and run
 * none. Insert's undo and delete's redo share RemoveFrom, which uses a recorded place only while
 * that slot still holds the same control.
 */
#include "editor/undo/ZBUAControlStructure.h"

#include "v_base/v_UndoableAction.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace {

void SetPosition(ZBControl& control, const ZBControl::Point& position) {
    const v::Rectangle<float> frame = control.GetFrame();
    control.SetFrame(v::Rectangle<float>(position.x, position.y, frame.w, frame.h));
}

// Takes the control out of the parent. Steps run in order find their control at the place they
// left it, and take it from there without a search of its siblings; anywhere else it is looked for.
void RemoveFrom(ZBControl& parent, const ZBControl& control, size_t place) {
    // With children A, B, C and deletes recorded at 0 and 1, taking out A shifts B to 0. Slot 1
    // then holds C, so the pointer test fails and B is removed by search, not C by its place.
    const ZBControl::ChildList& children = parent.GetChildren();
    if (place < children.size() && children[place].get() == &control)
        parent.RemoveChildAt(place);
    else
        parent.RemoveChild(&control);
}

template <typename Make>
v::UndoableAction::Ptr OneOrGroup(const ZBControl::ControlList& controls, const char* what, Make make) {
    // Must come before front(), which is undefined on an empty list.
    if (controls.empty())
        throw Poco::InvalidArgumentException(what, "empty control list");
    if (controls.size() == 1)
        return make(controls.front());
    v::UndoableActionGroup::Ptr group(new v::UndoableActionGroup());
    for (const auto& control : controls)
        group->Add(make(control));
    return group;
}

} // namespace

// --- Insert

ZBUAControlInsert::ZBUAControlInsert(const ZBControl::Ptr& control, const ZBControl::Ptr& parent,
                                     size_t index)
    : ZBUARoot(control), mParent(parent), mIndex(index) {}

v::UndoableAction::Ptr ZBUAControlInsert::Create(const ZBControl::ControlList& controls,
                                                 const ZBControl::Ptr& parent, size_t index) {
    return OneOrGroup(controls, "ZBUAControlInsert::Create", [&](const ZBControl::Ptr& control) {
        return v::UndoableAction::Ptr(new ZBUAControlInsert(control, parent, index));
    });
}

v::UndoableAction::Ptr ZBUAControlInsert::Create(const ZBControl::ControlList& controls,
                                                 const ZBControl::Ptr& parent, int index) {
    // Without the clamp, -1 would become a huge size_t and put the control at the end instead of
    // the front.
    return Create(controls, parent, static_cast<size_t>(std::max(index, 0)));
}

bool ZBUAControlInsert::Redo() {
    mParent->InsertChild(mTarget, mIndex);
    return true;
}

bool ZBUAControlInsert::Undo() {
    // The insert put the control at its index, or at the end of a shorter list.
    const size_t count = mParent->GetChildren().size();
    // Index 5 in a parent that now has 3 children gives place 2, the last. With no children, place
    // 0 is out of range for RemoveFrom, which then removes by pointer.
    RemoveFrom(*mParent, *mTarget, count > 0 ? std::min(mIndex, count - 1) : 0);
    return true;
}

// --- Delete

ZBUAControlDelete::ZBUAControlDelete(const ZBControl::Ptr& control, const ZBControl::Ptr& parent)
    : ZBUAControlDelete(control, parent, parent->IndexOfChild(control.get())) {}

ZBUAControlDelete::ZBUAControlDelete(const ZBControl::Ptr& control, const ZBControl::Ptr& parent, int index)
    : ZBUARoot(control), mParent(parent), mIndex(index) {
    if (KeepsOutline())
        mOutline.Take(*control);
}

v::UndoableAction::Ptr ZBUAControlDelete::Create(const ZBControl::ControlList& controls,
                                                 const ZBControl::Ptr& parent) {
    return OneOrGroup(controls, "ZBUAControlDelete::Create", [&](const ZBControl::Ptr& control) {
        return v::UndoableAction::Ptr(new ZBUAControlDelete(control, parent));
    });
}

bool ZBUAControlDelete::Redo() {
    if (mIndex < 0)
        return true;
    // Taken again on each redo, before the removal, so undo gives back an outline edited since the
    // step was built.
    if (KeepsOutline())
        mOutline.Take(*mTarget);
    RemoveFrom(*mParent, *mTarget, static_cast<size_t>(mIndex));
    return true;
}

bool ZBUAControlDelete::Undo() {
    if (mIndex < 0)
        return true;
    mParent->InsertChild(mTarget, static_cast<size_t>(mIndex));
    // Has to follow the insertion, which would overwrite the outline. If the pager refused the
    // control, the parent test fails and its outline is left alone.
    if (KeepsOutline() && mTarget->GetParent() == mParent.get())
        mOutline.PutBack(*mTarget);
    return true;
}

// --- Frame and position

ZBUAControlFrame::ZBUAControlFrame(const ZBControl::Ptr& control, const v::Rectangle<float>& frame)
    : ZBUARoot(control), mOldFrame(control->GetFrame()), mNewFrame(frame) {}

bool ZBUAControlFrame::Redo() {
    mTarget->SetFrame(mNewFrame);
    return true;
}

bool ZBUAControlFrame::Undo() {
    mTarget->SetFrame(mOldFrame);
    return true;
}

ZBUAControlPositionOffset::ZBUAControlPositionOffset(const ZBControl::Ptr& control,
                                                     const ZBControl::Point& offset)
    : ZBUARoot(control) {
    // A frame at (10, 20) with offset (5, -2) stores (10, 20) and (15, 18). Undo writes the stored
    // origin instead of subtracting the offset, so no rounding error builds up.
    const v::Rectangle<float> frame = control->GetFrame();
    mOldPosition = {frame.x, frame.y};
    mNewPosition = {frame.x + offset.x, frame.y + offset.y};
}

bool ZBUAControlPositionOffset::Redo() {
    SetPosition(*mTarget, mNewPosition);
    return true;
}

bool ZBUAControlPositionOffset::Undo() {
    SetPosition(*mTarget, mOldPosition);
    return true;
}
