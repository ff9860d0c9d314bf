/*
 * Converts gamepad input ids to names and back through one table, indexed one way and searched
 * linearly the other.
 */
#include "v_gamepad/v_GamePadInput.h"

#include "v_base/v_Text.h"

namespace v {

namespace {

// Order must follow the enum, since the id is the index: BUTTON_A is 10. Keep names upper case, as
// FromString folds only its argument.
const char* const kNames[GamePadInput::COUNT] = {
    "STICK_LEFT_X",       "STICK_LEFT_Y", "STICK_RIGHT_X", "STICK_RIGHT_Y", "TRIGGER_LEFT",
    "TRIGGER_RIGHT",      "BUTTON_UP",    "BUTTON_DOWN",   "BUTTON_LEFT",   "BUTTON_RIGHT",
    "BUTTON_A",           "BUTTON_B",     "BUTTON_X",      "BUTTON_Y",      "BUTTON_STICK_LEFT",
    "BUTTON_STICK_RIGHT", "BUMPER_LEFT",  "BUMPER_RIGHT",  "BUTTON_START",  "BUTTON_SELECT",
    "BUTTON_HOME",
};

} // namespace

std::string GamePadInput::ToString(int32_t input) {
    // COUNT has no table entry, so it is rejected too.
    if (input < 0 || input >= COUNT)
        return std::string();
    return kNames[input];
}

GamePadInput::Type GamePadInput::FromString(const std::string& text) {
    const std::string upper = ToUpperASCII(text);
    for (int32_t i = 0; i < COUNT; ++i) {
        if (upper == kNames[i])
            return static_cast<Type>(i);
    }
    return COUNT;
}

} // namespace v
