/*
 * Builds the steps of a compound edit from a list of controls. The constructor only captures the
 * editing context, while the static builders append to whichever group they are handed, so one
 * command can call several of them and its call order becomes the order of the steps. Old state
 * that a builder reads, such as a child's index or a property's value, is read while building, so
 * build before changing the controls.
 */
#include "editor/undo/ZBUAControlGroup.h"

#include "editor/undo/ZBUAControlStructure.h"

#include <Poco/Exception.h>

#include <unordered_map>

ZBUAControlGroup::ZBUAControlGroup(const ZBControl::Ptr& container, int32_t page,
                                   const ZBControl::ControlList& selection, bool noRestoreOnRedo)
    : mContainer(container), mPage(page), mSelection(selection), mNoRestoreOnRedo(noRestoreOnRedo) {}

void ZBUAControlGroup::AddControlDeletes(v::UndoableActionGroup& group,
                                         const ZBControl::ControlList& controls,
                                         const ZBControl::Ptr& parent) {
    // Each step records its control's place: the places are read in one pass over the children,
    // not looked for once per control.
    const ZBControl::ChildList& children = parent->GetChildren();
    std::unordered_map<const ZBControl*, int> places;
    places.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        places.emplace(children[i].get(), static_cast<int>(i));
    // The indexes all refer to the list before any delete: for children A, B, C, deleting A and B
    // records 0 and 1. A control that is not a child of the parent still gets a step, with index
    // -1.
    for (const auto& control : controls) {
        const auto place = places.find(control.get());
        const int index = place != places.end() ? place->second : -1;
        group.Add(v::UndoableAction::Ptr(new ZBUAControlDelete(control, parent, index)));
    }
}

void ZBUAControlGroup::AddControlFrames(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                        const std::vector<v::Rectangle<float>>& frames) {
    // Checked before the loop, so the group is not left half filled. Surplus frames are ignored.
    if (frames.size() < controls.size())
        throw Poco::InvalidArgumentException("ZBUAControlGroup::AddControlFrames",
                                             "fewer frames than controls");
    for (size_t i = 0; i < controls.size(); ++i)
        group.Add(v::UndoableAction::Ptr(new ZBUAControlFrame(controls[i], frames[i])));
}

void ZBUAControlGroup::AddControlInserts(v::UndoableActionGroup& group,
                                         const ZBControl::ControlList& controls, const ZBControl::Ptr& parent,
                                         size_t index) {
    // With index 2 and controls A, B, C redone in that order, the parent holds C, B, A from index
    // 2 on.
    for (const auto& control : controls)
        group.Add(v::UndoableAction::Ptr(new ZBUAControlInsert(control, parent, index)));
}

void ZBUAControlGroup::AddControlPositionOffsets(v::UndoableActionGroup& group,
                                                 const ZBControl::ControlList& controls,
                                                 const ZBControl::Point& offset) {
    for (const auto& control : controls)
        group.Add(v::UndoableAction::Ptr(new ZBUAControlPositionOffset(control, offset)));
}

void ZBUAControlGroup::AddBoolProperties(v::UndoableActionGroup& group,
                                         const ZBControl::ControlList& controls, const std::string& name,
                                         bool value) {
    // Old values are read per control, so controls that differed before get their own values back
    // on undo.
    AddPropertyChange<bool>(group, controls, name, value);
}
