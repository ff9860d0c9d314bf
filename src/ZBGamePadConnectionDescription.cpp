/*
 * Builds a gamepad connection's display text, for example "(1) Empty" for slot 0 with no connected
 * gamepad.
 */
#include "ZBGamePadConnectionDescription.h"

#include "Zub.h"
#include "v/v_GamePad.h"

std::string ZBGamePadConnectionDescription::GetName() const {
    Zub* app = Zub::GetInstance();
    return GetName(app != nullptr ? app->GetGamePads(false) : nullptr);
}

std::string ZBGamePadConnectionDescription::GetName(const v::GamePads* manager) const {
    if (!mSlot.has_value())
        return std::string();
    std::string name = "Empty";
    if (manager != nullptr) {
        const v::GamePadState* state = manager->GetState(*mSlot);
        if (state != nullptr && state->IsConnected())
            name = state->GetName();
    }
    // Widening before adding 1 keeps the largest int32 slot from overflowing.
    return "(" + std::to_string(static_cast<int64_t>(*mSlot) + 1) + ") " + name;
}
