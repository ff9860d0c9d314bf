#pragma once

#include "model/ValueType.h"
#include "model/ZBMessagePartSource.h"
#include "v_base/v_Color.h"

#include <string>

/// One part of an OSC address or one OSC argument: a constant text, or a value, property or the
/// index of the control, converted to a type and mapped to a range.
struct ZBOSCMessagePart {
    ZBMessagePartSource::Type type = ZBMessagePartSource::CONSTANT;
    /// The constant text, or the value or property name.
    std::string value;
    ValueType::Type conversion = ValueType::STRING;
    float scaleMin = 0.0f;
    float scaleMax = 1.0f;

    ZBOSCMessagePart() = default;
    ZBOSCMessagePart(ZBMessagePartSource::Type type_, const std::string& value_,
                     ValueType::Type conversion_ = ValueType::STRING, float scaleMin_ = 0.0f,
                     float scaleMax_ = 1.0f)
        : type(type_), value(value_), conversion(conversion_), scaleMin(scaleMin_), scaleMax(scaleMax_) {}

    /// Floats compare as numbers: a NaN bound makes a part unequal to every part, itself included.
    bool operator==(const ZBOSCMessagePart& other) const {
        return type == other.type && value == other.value && conversion == other.conversion &&
               scaleMin == other.scaleMin && scaleMax == other.scaleMax;
    }
    bool operator!=(const ZBOSCMessagePart& other) const { return !(*this == other); }

    /// "i" for INDEX, otherwise the value text.
    std::string GetText() const;
    /// The colour of the part in the message editor.
    v::ColorRGBA GetColor() const;
};
