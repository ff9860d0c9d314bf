/*
 * Holds the settings of one gamepad mapping in a reference-counted object. The setters store what
 * they are given, without checks and without notifying anyone. Copying and comparing are written
 * out by hand in the source file, so a new field has to be added to the copy constructor, the
 * assignment and operator== alike.
 */
#pragma once

#include "model/ValueType.h"
#include "model/ZBConnectionBits.h"
#include "model/ZBMessagePartSource.h"
#include "v_base/v_RefCounted.h"
#include "v_gamepad/v_GamePadInput.h"

#include <string>

/// A gamepad message of a control: one gamepad input applied to a value or property of the
/// control. Input only, never sent.
class ZBGamePadMessageDesc : public v::RefCounted {
public:
    ZBGamePadMessageDesc() = default;
    ZBGamePadMessageDesc(const ZBGamePadMessageDesc& other);
    ZBGamePadMessageDesc& operator=(const ZBGamePadMessageDesc& other);
    // Overrides the base destructor, so deleting through a base pointer also frees the target
    // name.
    ~ZBGamePadMessageDesc() override = default;

    /// Every field; floats compare as numbers.
    bool operator==(const ZBGamePadMessageDesc& other) const;
    bool operator!=(const ZBGamePadMessageDesc& other) const { return !(*this == other); }

    /// "input → target".
    std::string ToString() const;

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    const ZBConnectionBits<4>& GetConnections() const { return mConnections; }
    // Changes made through this reference edit the stored bits in place, without a call to
    // SetConnections.
    ZBConnectionBits<4>& GetConnections() { return mConnections; }
    void SetConnections(const ZBConnectionBits<4>& connections) { mConnections = connections; }
    /// The gamepad input.
    v::GamePadInput::Type GetType() const { return mType; }
    void SetType(v::GamePadInput::Type type) { mType = type; }
    ValueType::Type GetConversion() const { return mConversion; }
    void SetConversion(ValueType::Type conversion) { mConversion = conversion; }
    float GetScaleMin() const { return mScaleMin; }
    // The two scale ends are stored independently; a minimum above the maximum is kept as given.
    void SetScaleMin(float scaleMin) { mScaleMin = scaleMin; }
    float GetScaleMax() const { return mScaleMax; }
    void SetScaleMax(float scaleMax) { mScaleMax = scaleMax; }
    /// What of the control is set, and its name.
    ZBMessagePartSource::Type GetTargetType() const { return mTargetType; }
    void SetTargetType(ZBMessagePartSource::Type targetType) { mTargetType = targetType; }
    // Refers to the member itself, so it must not outlive this object, and it shows later
    // SetTargetVar calls.
    const std::string& GetTargetVar() const { return mTargetVar; }
    void SetTargetVar(const std::string& targetVar) { mTargetVar = targetVar; }

private:
    bool mEnabled = true;
    // A new message starts with all connection bits set, so narrowing it means clearing bits.
    ZBConnectionBits<4> mConnections = ZBConnectionBits<4>::All();
    v::GamePadInput::Type mType = v::GamePadInput::BUTTON_A;
    ValueType::Type mConversion = ValueType::FLOAT;
    float mScaleMin = 0.0f;
    float mScaleMax = 1.0f;
    ZBMessagePartSource::Type mTargetType = ZBMessagePartSource::VALUE;
    // Empty until set; ToString then ends right after the arrow and its space.
    std::string mTargetVar;
};
