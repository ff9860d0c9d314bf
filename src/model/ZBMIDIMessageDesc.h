#pragma once

#include "model/ZBConnectedMessageDesc.h"
#include "model/ZBMessagePartSource.h"
#include "v_base/v_RefCounted.h"
#include "v_midi/v_MIDIMessage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ZBControl;

/// One value slot of a MIDI description (channel, data1 or data2): where its number comes from
/// and the range a value in 0..1 is mapped to.
struct ZBMIDIMessageValue {
    ZBMessagePartSource::Type type = ZBMessagePartSource::CONSTANT;
    std::string key;
    uint32_t scaleMin = 0;
    uint32_t scaleMax = 0;

    bool operator==(const ZBMIDIMessageValue& other) const {
        return type == other.type && key == other.key && scaleMin == other.scaleMin &&
               scaleMax == other.scaleMax;
    }
    bool operator!=(const ZBMIDIMessageValue& other) const { return !(*this == other); }
};

/// A MIDI message of a control: what is sent when one of its values changes, how arriving MIDI
/// is applied to it, and on which connections.
class ZBMIDIMessageDesc : public v::RefCounted, public ZBConnectedMessageDesc {
public:
    enum Slot { CHANNEL = 0, DATA1 = 1, DATA2 = 2 };

    /// Defaults, a template of that status on channel 0, and the slot ranges channel 0..15,
    /// data1 0..127 (0..16383 for PITCHBEND), data2 0..127.
    explicit ZBMIDIMessageDesc(int32_t status);
    /// A new, independent description: every field but the duplicate state, the tree position and
    /// the owner, which start empty.
    ZBMIDIMessageDesc(const ZBMIDIMessageDesc& other);
    /// Copies the same fields as the copy constructor; this description keeps its own duplicate
    /// state, tree position and owner.
    ZBMIDIMessageDesc& operator=(const ZBMIDIMessageDesc& other);
    ~ZBMIDIMessageDesc() override = default;

    /// Flags, connections, triggers, the template (by MIDI equality) and the slots.
    bool operator==(const ZBMIDIMessageDesc& other) const;
    bool operator!=(const ZBMIDIMessageDesc& other) const { return !(*this == other); }

    /// The display text: the kind's name and the shown numbers or keys, each followed by a space
    /// ("NOTE_ON 1 60 x "). The control, when given, evaluates the slots.
    std::string ToString(const ZBControl* control = nullptr) const;

    /// The slot that carries the value of a kind: 2 for the note and controller kinds, 1 for
    /// PROGRAMCHANGE, CHANNELPRESSURE, PITCHBEND and SONGSELECT, 0 otherwise.
    static int GetValueSlot(int32_t status);

    /// The template: the kind and the numbers of the CONSTANT slots.
    const v::MIDIMessage& GetMessage() const { return mMessage; }
    v::MIDIMessage& GetMessage() { return mMessage; }
    void SetMessage(const v::MIDIMessage& message) { mMessage = message; }
    /// The last message sent while noDuplicates was on; empty after preflight.
    const v::MIDIMessage& GetLastSent() const { return mLastSent; }
    void SetLastSent(const v::MIDIMessage& lastSent) { mLastSent = lastSent; }
    /// The slots, indexed by Slot.
    const std::array<ZBMIDIMessageValue, 3>& GetValues() const { return mValues; }
    std::array<ZBMIDIMessageValue, 3>& GetValues() { return mValues; }
    void SetValues(const std::array<ZBMIDIMessageValue, 3>& values) { mValues = values; }
    /// The key path under which the description sits in the MIDI key tree; empty when not there.
    const std::vector<int32_t>& GetInsertPath() const { return mInsertPath; }
    std::vector<int32_t>& GetInsertPath() { return mInsertPath; }
    void SetInsertPath(const std::vector<int32_t>& insertPath) { mInsertPath = insertPath; }
    /// The control a script last reached the description through (not counted).
    ZBControl* GetOwner() const { return mOwner; }
    void SetOwner(ZBControl* owner) { mOwner = owner; }

private:
    v::MIDIMessage mMessage;
    v::MIDIMessage mLastSent;
    std::array<ZBMIDIMessageValue, 3> mValues;
    std::vector<int32_t> mInsertPath;
    ZBControl* mOwner = nullptr;
};
