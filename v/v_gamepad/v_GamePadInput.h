#pragma once

#include <cstdint>
#include <string>

namespace v {

/// The named inputs of a gamepad (two sticks, two triggers, the direction pad and eleven
/// buttons) and their text forms.
class GamePadInput {
public:
    enum Type : int32_t {
        STICK_LEFT_X = 0,
        STICK_LEFT_Y = 1,
        STICK_RIGHT_X = 2,
        STICK_RIGHT_Y = 3,
        TRIGGER_LEFT = 4,
        TRIGGER_RIGHT = 5,
        BUTTON_UP = 6,
        BUTTON_DOWN = 7,
        BUTTON_LEFT = 8,
        BUTTON_RIGHT = 9,
        BUTTON_A = 10,
        BUTTON_B = 11,
        BUTTON_X = 12,
        BUTTON_Y = 13,
        BUTTON_STICK_LEFT = 14,
        BUTTON_STICK_RIGHT = 15,
        BUMPER_LEFT = 16,
        BUMPER_RIGHT = 17,
        BUTTON_START = 18,
        BUTTON_SELECT = 19,
        BUTTON_HOME = 20,
        /// No input: what an unknown text reads as.
        COUNT = 21,
    };

    /// "STICK_LEFT_X" .. "BUTTON_HOME"; an id outside 0..20 gives the empty text.
    static std::string ToString(int32_t input);
    /// The id of a name in any ASCII letter case; an unknown text gives 21 (COUNT).
    static Type FromString(const std::string& text);
};

} // namespace v
