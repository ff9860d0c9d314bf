#pragma once

// The actions on one named value of a control. The value is looked up by name each time a step
// runs (a name the control no longer has comes back as a new FLOAT value) and changed on the value
// object itself: no value event, script callback or message follows. The slot edits go through
// the value's setter, so its lock rules apply; the flags and the pull are written directly. A
// grid's first cell is the template of the others: after a step on one of its values, either way,
// the grid makes its cells again from it, so an undo gives every cell back what it had. Every
// Undo and Redo returns true. Building an action for a name the control does not hold raises
// std::out_of_range. Main thread only.

#include "editor/undo/ZBUARoot.h"

#include <cstdint>
#include <string>

/// Base of the value actions: the target and the value name.
class ZBUAControlValueRoot : public ZBUARoot {
public:
    ZBUAControlValueRoot(const ZBControl::Ptr& control, std::string name);

    const std::string& GetValueName() const { return mName; }

protected:
    /// The target's value of that name, created as a FLOAT value when it is gone.
    ZBControlValue& Value();
    /// Makes the cells of the grid whose template the target is again from it; nothing for any
    /// other control.
    void FollowTemplate();

    std::string mName;
};

/// Sets the CURRENT or DEFAULT slot from a text. The write may reach further than the slot (a
/// CURRENT write keeps the slot's text from before as LAST, a value that ties CURRENT and DEFAULT
/// together writes both), so undo gives the value back every slot it had before the write.
class ZBUAControlValueSlotEdit : public ZBUAControlValueRoot {
public:
    ZBUAControlValueSlotEdit(const ZBControl::Ptr& control, const std::string& name, int32_t slot,
                             std::string newText);

    bool Redo() override;
    bool Undo() override;

    const std::string& GetOldText() const { return mOldText; }
    const std::string& GetNewText() const { return mNewText; }

private:
    int32_t mSlot;
    std::string mOldText;
    std::string mNewText;
    /// The value as the latest Redo found it (as the constructor found it before the first).
    ZBControlValue mBefore;
};

class ZBUAControlValueCurrentEdit : public ZBUAControlValueSlotEdit {
public:
    ZBUAControlValueCurrentEdit(const ZBControl::Ptr& control, const std::string& name,
                                const std::string& text);

    StepKind GetKind() const override { return StepKind::VALUE; }
};

class ZBUAControlValueDefaultEdit : public ZBUAControlValueSlotEdit {
public:
    ZBUAControlValueDefaultEdit(const ZBControl::Ptr& control, const std::string& name,
                                const std::string& text);

    /// VALUE while the value ties its DEFAULT slot to CURRENT (the write changed the current value
    /// too), CONTROL otherwise: read from the value as it is when asked.
    StepKind GetKind() const override;
};

/// Sets the value's locked flag.
class ZBUAControlValueLockedEdit : public ZBUAControlValueRoot {
public:
    ZBUAControlValueLockedEdit(const ZBControl::Ptr& control, const std::string& name, bool locked);

    bool Redo() override;
    bool Undo() override;

private:
    bool mOld;
    bool mNew;
};

/// Sets the value's flag that ties the CURRENT and DEFAULT slots together.
class ZBUAControlValueLockedDefaultCurrentEdit : public ZBUAControlValueRoot {
public:
    ZBUAControlValueLockedDefaultCurrentEdit(const ZBControl::Ptr& control, const std::string& name,
                                             bool locked);

    bool Redo() override;
    bool Undo() override;

private:
    bool mOld;
    bool mNew;
};

/// Sets the value's pull toward its default, clamped to 0 .. 100.
class ZBUAControlValuePullDefaultEdit : public ZBUAControlValueRoot {
public:
    ZBUAControlValuePullDefaultEdit(const ZBControl::Ptr& control, const std::string& name, int32_t pull);

    bool Redo() override;
    bool Undo() override;

private:
    int32_t mOld;
    int32_t mNew;
};
