#pragma once

#include <cstdint>
#include <string>

/// Where a part of a message takes its data: its own constant, a value of the control, the
/// control's position in its parent, or a property of the control.
class ZBMessagePartSource {
public:
    enum Type : int32_t {
        CONSTANT = 0,
        VALUE = 1,
        INDEX = 2,
        PROPERTY = 3,
    };

    /// "CONSTANT" .. "PROPERTY"; any other code gives "CONSTANT".
    static std::string ToString(int32_t source);
    /// The code of a name in any ASCII letter case; an unknown text gives CONSTANT.
    static Type FromString(const std::string& text);
};
