#pragma once

// The battery part of the system's power status, read on Linux from the power-supply class of
// sysfs: every supply whose "type" is "Battery" counts, its "capacity" is its charge in percent.
// The record has the shape of the Windows power status the application was written against: a
// battery flag (128: the system has no battery, 255: unknown) and a charge percentage (255: not
// known).

#include <cstdint>
#include <string>

namespace v {

struct SystemPowerStatus {
    static constexpr uint8_t kNoBattery = 128;
    static constexpr uint8_t kUnknown = 255;

    uint8_t batteryFlag = kUnknown;
    uint8_t batteryLifePercent = kUnknown;
};

/// Fills the status from the supplies in the folder (the system's by default); false when the
/// folder cannot be read. Several batteries report the mean of their charges; a battery whose
/// capacity cannot be read leaves the percentage unknown.
bool GetSystemPowerStatus(SystemPowerStatus& status, const std::string& folder = "/sys/class/power_supply");

} // namespace v
