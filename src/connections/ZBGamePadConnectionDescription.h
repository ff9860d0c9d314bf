#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace v {
class GamePads;
} // namespace v

/// One gamepad connection: the gamepad slot (0..3) whose input arrives on it, or none.
struct ZBGamePadConnectionDescription {
    ZBGamePadConnectionDescription() = default;
    explicit ZBGamePadConnectionDescription(std::optional<int32_t> gamepadSlot) : slot(gamepadSlot) {}

    /// The text shown for the connection: empty without a slot, else "(" slot + 1 ") " and the
    /// name of the gamepad in that slot of the manager (the host's), or "Empty" when the slot
    /// holds none or there is no manager.
    std::string GetName(const v::GamePads* manager) const;

    bool enabled = true;
    std::optional<int32_t> slot;
};
