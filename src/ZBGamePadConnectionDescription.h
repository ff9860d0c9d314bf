#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace v {
class GamePads;
} // namespace v

/// One gamepad connection: the gamepad slot (0..3) whose input arrives on it, or none.
class ZBGamePadConnectionDescription {
public:
    ZBGamePadConnectionDescription() = default;
    explicit ZBGamePadConnectionDescription(std::optional<int32_t> slot) : mSlot(slot) {}

    /// The text shown for the connection: empty without a slot, else "(" slot + 1 ") " and the
    /// name of the gamepad in that slot of the application's gamepad manager, or "Empty" when
    /// the slot holds none or there is no manager.
    std::string GetName() const;
    /// The same with a given manager (none: "Empty").
    std::string GetName(const v::GamePads* manager) const;

    bool mEnabled = true;
    std::optional<int32_t> mSlot;
};
