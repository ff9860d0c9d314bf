/*
 * Runs the undo steps that edit one named value of a control: its text slots, its two lock flags
 * and its default pull. Constructors read the old state through Existing, which demands that the
 * value is there, while Redo and Undo go through Value, which creates it if needed. Each step
 * changes the value first and calls FollowTemplate last, so that a grid rebuilds its cells from
 * the finished state.
 */
#include "editor/undo/ZBUAControlValues.h"

#include <algorithm>
#include <utility>

namespace {

// Uses at() so that building a step for an unknown name throws instead of adding an entry to the
// control's map.
const ZBControlValue& Existing(const ZBControl::Ptr& control, const std::string& name) {
    return control->GetValueMap().at(name);
}

} // namespace

ZBUAControlValueRoot::ZBUAControlValueRoot(const ZBControl::Ptr& control, std::string name)
    : ZBUARoot(control), mName(std::move(name)) {}

ZBControlValue& ZBUAControlValueRoot::Value() {
    ZBControl::ValueMap& values = mTarget->GetValueMap();
    auto it = values.find(mName);
    // The new value carries nothing of the lost one. A slot undo then overwrites it whole with its
    // saved copy, whereas a flag or pull step sets just its own field on it.
    if (it == values.end())
        it = values.emplace(mName, ZBControlValue(ValueType::FLOAT)).first;
    return it->second;
}

void ZBUAControlValueRoot::FollowTemplate() {
    ZBControl* grid = mTarget->GetParent();
    // The empty test guards front(). A step on any cell but the first leaves the grid as it is.
    if (grid != nullptr && grid->GetType() == ZBControlType::GRID && !grid->GetChildren().empty() &&
        grid->GetChildren().front() == mTarget)
        grid->UpdateGrid();
}

// --- Slots

ZBUAControlValueSlotEdit::ZBUAControlValueSlotEdit(const ZBControl::Ptr& control, const std::string& name,
                                                   int32_t slot, std::string newText)
    : ZBUAControlValueRoot(control, name), mSlot(slot), mOldText(Existing(control, name).ToString(slot, -1)),
      mNewText(std::move(newText)), mBefore(Existing(control, name)) {}

bool ZBUAControlValueSlotEdit::Redo() {
    ZBControlValue& value = Value();
    // Must be copied before Set changes the value. Taking it on each redo keeps changes made to
    // the value after an undo; mOldText, in contrast, stays as the constructor read it.
    mBefore = value;
    value.Set<std::string>(mNewText, mSlot, -1);
    FollowTemplate();
    return true;
}

bool ZBUAControlValueSlotEdit::Undo() {
    // Assigns the whole value instead of calling Set with the old text. After CURRENT went from
    // "a" to "b", setting "a" again would leave "b" in LAST.
    Value() = mBefore;
    FollowTemplate();
    return true;
}

ZBUAControlValueCurrentEdit::ZBUAControlValueCurrentEdit(const ZBControl::Ptr& control,
                                                         const std::string& name, const std::string& text)
    : ZBUAControlValueSlotEdit(control, name, ValueField::CURRENT, text) {}

ZBUAControlValueDefaultEdit::ZBUAControlValueDefaultEdit(const ZBControl::Ptr& control,
                                                         const std::string& name, const std::string& text)
    : ZBUAControlValueSlotEdit(control, name, ValueField::DEFAULT, text) {}

ZBUAStep::StepKind ZBUAControlValueDefaultEdit::GetKind() const {
    // Looks the name up without Value(), so asking for the kind never creates a value; a missing
    // one counts as CONTROL.
    const ZBControl::ValueMap& values = mTarget->GetValueMap();
    const auto found = values.find(mName);
    return found != values.end() && found->second.IsLockedDefaultCurrent() ? StepKind::VALUE
                                                                           : StepKind::CONTROL;
}

// --- Flags and pull

ZBUAControlValueLockedEdit::ZBUAControlValueLockedEdit(const ZBControl::Ptr& control, const std::string& name,
                                                       bool locked)
    : ZBUAControlValueRoot(control, name), mOld(Existing(control, name).IsLocked()), mNew(locked) {}

bool ZBUAControlValueLockedEdit::Redo() {
    // Unlike a slot edit, this does not read the old state again: undo returns to the flag seen
    // when the step was built.
    Value().SetLocked(mNew);
    FollowTemplate();
    return true;
}

bool ZBUAControlValueLockedEdit::Undo() {
    Value().SetLocked(mOld);
    FollowTemplate();
    return true;
}

ZBUAControlValueLockedDefaultCurrentEdit::ZBUAControlValueLockedDefaultCurrentEdit(
    const ZBControl::Ptr& control, const std::string& name, bool locked)
    : ZBUAControlValueRoot(control, name), mOld(Existing(control, name).IsLockedDefaultCurrent()),
      mNew(locked) {}

bool ZBUAControlValueLockedDefaultCurrentEdit::Redo() {
    Value().SetLockedDefaultCurrent(mNew);
    FollowTemplate();
    return true;
}

bool ZBUAControlValueLockedDefaultCurrentEdit::Undo() {
    Value().SetLockedDefaultCurrent(mOld);
    FollowTemplate();
    return true;
}

ZBUAControlValuePullDefaultEdit::ZBUAControlValuePullDefaultEdit(const ZBControl::Ptr& control,
                                                                 const std::string& name, int32_t pull)
    : ZBUAControlValueRoot(control, name), mOld(Existing(control, name).GetDefaultPull()), mNew(pull) {}

bool ZBUAControlValuePullDefaultEdit::Redo() {
    // The clamp is applied at the write, while mNew keeps the number as given: 130 is written as
    // 100 and -5 as 0.
    Value().SetDefaultPull(std::clamp(mNew, 0, 100));
    FollowTemplate();
    return true;
}

bool ZBUAControlValuePullDefaultEdit::Undo() {
    Value().SetDefaultPull(std::clamp(mOld, 0, 100));
    FollowTemplate();
    return true;
}
