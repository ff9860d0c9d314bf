#pragma once

#include "model/ValueType.h"
#include "model/ZBConnectionBits.h"
#include "model/ZBMessagePartSource.h"
#include "v/v_GamePadInput.h"
#include "v/v_RefCounted.h"

#include <string>

/// A gamepad message of a control: one gamepad input applied to a value or property of the
/// control. Input only, never sent.
class ZBGamePadMessageDesc : public v::RefCounted {
public:
    ZBGamePadMessageDesc() = default;
    ZBGamePadMessageDesc(const ZBGamePadMessageDesc& other);
    ZBGamePadMessageDesc& operator=(const ZBGamePadMessageDesc& other);
    ~ZBGamePadMessageDesc() override = default;

    /// Every field; floats compare as numbers.
    bool operator==(const ZBGamePadMessageDesc& other) const;
    bool operator!=(const ZBGamePadMessageDesc& other) const { return !(*this == other); }

    /// "input → target".
    std::string ToString() const;

    bool mEnabled = true;
    ZBConnectionBits<4> mConnections = ZBConnectionBits<4>::All();
    v::GamePadInput::Type mType = v::GamePadInput::BUTTON_A;
    ValueType::Type mConversion = ValueType::FLOAT;
    float mScaleMin = 0.0f;
    float mScaleMax = 1.0f;
    ZBMessagePartSource::Type mTargetType = ZBMessagePartSource::VALUE;
    std::string mTargetVar;
};
