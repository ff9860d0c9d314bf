#pragma once

#include "model/ZBTypedVar.h"

#include <cstdint>
#include <string>

/// Selects one cell of a named value.
class ValueField {
public:
    enum Type : int32_t {
        CURRENT = 0,
        LAST = 1,
        DEFAULT = 2,
    };
};

/// The attributes of a value as scripts read and write them.
class ValueProperty {
public:
    enum Type : int32_t {
        TYPE = 0,
        LOCKED = 1,
        LOCKED_DEFAULT_CURRENT = 2,
        DEFAULT_PULL = 3,
    };
};

/// Where a value change came from; the router indexes its routing masks with it.
class ZBValueSource {
public:
    enum Type : int32_t {
        NONE = -1, // scripts, the editor, internal resets
        TOUCH = 0, // pointer behaviour
        MIDI = 1,
        OSC = 2,
        LOCAL = 3, // local messages
        GAMEPAD = 4,
    };
};

/// Payload of a control's value-changed event.
struct ZBValueEventData {
    std::string key;
    int32_t source = ZBValueSource::NONE;
};

/// A named value of a control: the current cell, the cell it held before its most recent
/// write (so that triggers can tell a rise from a fall) and the default cell that resets and the
/// per-frame pull return to; plus two lock flags and the pull strength.
class ZBControlValue {
public:
    /// Both flags clear, no pull, three cells of the type holding its default.
    explicit ZBControlValue(ValueType::Type type = ValueType::BOOLEAN);

    /// The addressed cell read with conversion; false, 0, 0.0 or "" when the conversion fails. A
    /// field code other than LAST or DEFAULT reads the current cell.
    bool GetBool(int32_t field = ValueField::CURRENT, int component = -1) const;
    int32_t GetInt(int32_t field = ValueField::CURRENT, int component = -1) const;
    float GetFloat(int32_t field = ValueField::CURRENT, int component = -1) const;
    std::string ToString(int32_t field = ValueField::CURRENT, int component = -1) const;

    /// Writes the addressed cell under the lock rules; true when that cell changed. Writing the
    /// current cell first copies it into the last cell, even when nothing then changes. With
    /// lockedDefaultCurrent a write of the current cell also writes the default cell and the
    /// reverse. A field code outside CURRENT, LAST and DEFAULT is refused, and so is a non-finite
    /// number (ZBTypedVar::IsNonFinite).
    template <typename T>
    bool Set(const T& value, int32_t field = ValueField::CURRENT, int component = -1) {
        // A NaN or an infinity is refused: the value keeps what it had, last included.
        if (GetCell(field).IsNonFinite(value, component))
            return false;
        if (!BeginWrite(field))
            return false;
        if (mLockedDefaultCurrent) {
            if (field == ValueField::CURRENT)
                mDefault.Set(value, component);
            else if (field == ValueField::DEFAULT)
                mCurrent.Set(value, component);
        }
        return Cell(field).Set(value, component);
    }

    /// Copies the same field of another value, converted to this value's type, under the same
    /// rules. COLOR and RECTANGLE values are not copied.
    bool SetFrom(const ZBControlValue& other, int32_t field = ValueField::CURRENT, int component = -1);

    /// Direction of the most recent change of the current cell: 1 rise, 2 fall, 0 none. BOOLEAN,
    /// INTEGER and FLOAT compare as numbers (two INTEGER cells as integers), STRING by its bytes;
    /// COLOR, RECTANGLE, a NaN and a text beside a number have no direction.
    int GetChange() const;

    /// One step of the per-frame pull of a FLOAT value toward its default; true when it moved.
    bool PullToDefault();
    /// Current becomes the default, then last becomes current.
    void Reset();
    /// Last becomes current, then current becomes the default, so GetChange reports the reset.
    void ResetKeepingLast();
    /// Int bounds of the current and the default cell; the last cell keeps its own.
    void SetIntRange(int32_t minimum, int32_t maximum);
    /// Current and default cell without bounds (full int32 range, largest finite float range).
    void SetUnbounded();

    ValueType::Type GetType() const { return mCurrent.GetType(); }
    bool IsLocked() const { return mLocked; }
    void SetLocked(bool locked) { mLocked = locked; }
    bool IsLockedDefaultCurrent() const { return mLockedDefaultCurrent; }
    void SetLockedDefaultCurrent(bool locked) { mLockedDefaultCurrent = locked; }
    int32_t GetDefaultPull() const { return mDefaultPull; }
    void SetDefaultPull(int32_t pull) { mDefaultPull = pull; }
    /// Whether the lock rules let a write of the field through: a locked value refuses its current
    /// cell, and with lockedDefaultCurrent its default cell too; other field codes are refused.
    bool AcceptsWrite(int32_t field) const;

    /// The addressed cell; a field code other than LAST or DEFAULT gives the current cell.
    const ZBTypedVar& GetCell(int32_t field = ValueField::CURRENT) const;
    const ZBTypedVar& GetCurrent() const { return mCurrent; }
    const ZBTypedVar& GetLast() const { return mLast; }
    const ZBTypedVar& GetDefault() const { return mDefault; }

private:
    /// The lock rule and the copy of current into last; false when the write is refused.
    bool BeginWrite(int32_t field);
    ZBTypedVar& Cell(int32_t field);

    bool mLocked = false;
    bool mLockedDefaultCurrent = false;
    int32_t mDefaultPull = 0;
    ZBTypedVar mCurrent;
    ZBTypedVar mLast;
    ZBTypedVar mDefault;
};
