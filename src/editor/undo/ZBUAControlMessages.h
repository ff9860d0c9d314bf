#pragma once

// The actions on a control's four message lists (MIDI, OSC, local, gamepad): add, remove, edit
// and move, the same for every kind and each on its own kind's list only. Descriptions are held
// by reference, so a removed description comes back as the same object, and an edit changes the
// live description in place by assignment. Every Undo and Redo returns true. Main thread only.

#include "editor/undo/ZBUAList.h"
#include "editor/undo/ZBUARoot.h"
#include "model/ZBMessageKinds.h"

#include <cstddef>
#include <vector>

/// Base of add and remove: a description and its index in the list, put in or taken out.
template <typename Kind>
class ZBUAControlMessageListStep : public ZBUARoot {
public:
    using DescriptionPtr = v::RefPtr<typename Kind::Description>;

    ZBUAControlMessageListStep(const ZBControl::Ptr& control, const DescriptionPtr& description, size_t index)
        : ZBUARoot(control), mDescription(description), mIndex(index) {}

    const DescriptionPtr& GetDescription() const { return mDescription; }

protected:
    bool PutIn() {
        ZBUAList::InsertAt(Kind::List(*mTarget), mDescription, mIndex);
        return true;
    }
    bool TakeOut() {
        ZBUAList::RemoveAt(Kind::List(*mTarget), mIndex);
        return true;
    }

private:
    DescriptionPtr mDescription;
    size_t mIndex;
};

/// Inserts a description at an index (the commands pass the length, appending); undo removes the
/// entry at that index.
template <typename Kind>
class ZBUAControlMessageAdd : public ZBUAControlMessageListStep<Kind> {
public:
    ZBUAControlMessageAdd(const ZBControl::Ptr& control,
                          const typename ZBUAControlMessageListStep<Kind>::DescriptionPtr& description,
                          size_t index)
        : ZBUAControlMessageListStep<Kind>(control, description, index) {}

    bool Redo() override { return this->PutIn(); }
    bool Undo() override { return this->TakeOut(); }
};

/// Removes the description at an index; undo puts the same description back there. An index
/// beyond the list when the action is built raises std::out_of_range.
template <typename Kind>
class ZBUAControlMessageRemove : public ZBUAControlMessageListStep<Kind> {
public:
    ZBUAControlMessageRemove(const ZBControl::Ptr& control, size_t index)
        : ZBUAControlMessageListStep<Kind>(control, Kind::List(*ZBControl::Ptr(control)).at(index), index) {}

    bool Redo() override { return this->TakeOut(); }
    bool Undo() override { return this->PutIn(); }
};

/// Gives a live description new contents; undo gives it back the contents it had when the action
/// was built. The list keeps the same object throughout.
template <typename Kind>
class ZBUAControlMessageEdit : public ZBUARoot {
public:
    using Description = typename Kind::Description;
    using DescriptionPtr = v::RefPtr<Description>;

    ZBUAControlMessageEdit(const ZBControl::Ptr& control, const DescriptionPtr& live,
                           const Description& edited)
        : ZBUARoot(control), mDescription(live), mOld(*live), mNew(edited) {}

    bool Redo() override {
        *mDescription = mNew;
        return true;
    }
    bool Undo() override {
        *mDescription = mOld;
        return true;
    }

    const DescriptionPtr& GetDescription() const { return mDescription; }

private:
    DescriptionPtr mDescription;
    Description mOld;
    Description mNew;
};

/// Moves the description at one index to another; undo moves it back.
template <typename Kind>
class ZBUAControlMessageSwap : public ZBUARoot {
public:
    ZBUAControlMessageSwap(const ZBControl::Ptr& control, size_t from, size_t to)
        : ZBUARoot(control), mFrom(from), mTo(to) {}

    bool Redo() override {
        ZBUAList::Move(Kind::List(*mTarget), mFrom, mTo);
        return true;
    }
    bool Undo() override {
        ZBUAList::Move(Kind::List(*mTarget), mTo, mFrom);
        return true;
    }

private:
    size_t mFrom;
    size_t mTo;
};

using ZBUAControlMIDIMessageAdd = ZBUAControlMessageAdd<ZBMIDIMessageKind>;
using ZBUAControlMIDIMessageRemove = ZBUAControlMessageRemove<ZBMIDIMessageKind>;
using ZBUAControlMIDIMessageEdit = ZBUAControlMessageEdit<ZBMIDIMessageKind>;
using ZBUAControlMIDIMessageSwap = ZBUAControlMessageSwap<ZBMIDIMessageKind>;
using ZBUAControlOSCMessageAdd = ZBUAControlMessageAdd<ZBOSCMessageKind>;
using ZBUAControlOSCMessageRemove = ZBUAControlMessageRemove<ZBOSCMessageKind>;
using ZBUAControlOSCMessageEdit = ZBUAControlMessageEdit<ZBOSCMessageKind>;
using ZBUAControlOSCMessageSwap = ZBUAControlMessageSwap<ZBOSCMessageKind>;
using ZBUAControlLocalMessageAdd = ZBUAControlMessageAdd<ZBLocalMessageKind>;
using ZBUAControlLocalMessageRemove = ZBUAControlMessageRemove<ZBLocalMessageKind>;
using ZBUAControlLocalMessageEdit = ZBUAControlMessageEdit<ZBLocalMessageKind>;
using ZBUAControlLocalMessageSwap = ZBUAControlMessageSwap<ZBLocalMessageKind>;
using ZBUAControlGamePadMessageAdd = ZBUAControlMessageAdd<ZBGamePadMessageKind>;
using ZBUAControlGamePadMessageRemove = ZBUAControlMessageRemove<ZBGamePadMessageKind>;
using ZBUAControlGamePadMessageEdit = ZBUAControlMessageEdit<ZBGamePadMessageKind>;
using ZBUAControlGamePadMessageSwap = ZBUAControlMessageSwap<ZBGamePadMessageKind>;
