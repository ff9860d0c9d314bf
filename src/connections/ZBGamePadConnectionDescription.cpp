/*
 * Builds the label of a gamepad connection from its slot and the manager's current state.
 */
#include "connections/ZBGamePadConnectionDescription.h"

#include "v_gamepad/v_GamePad.h"

std::string ZBGamePadConnectionDescription::GetName(const v::GamePads* manager) const {
    if (!slot.has_value())
        return std::string();
    std::string name = "Empty";
    if (manager != nullptr) {
        const v::GamePadState* state = manager->GetState(*slot);
        if (state != nullptr && state->IsConnected())
            name = state->GetName();
    }
    // Slot 0 gives "(1) Empty"; widening before adding 1 avoids int32 overflow.
    return "(" + std::to_string(static_cast<int64_t>(*slot) + 1) + ") " + name;
}
