/*
 * Walks the supply folder once, counting batteries and summing their readable charges, and boils
 * that down to a flag and a rounded mean, which GetBatteryPercent narrows to a number or nothing.
 */
#include "v_system/native/v_SystemPowerStatus_LINUX.h"

#include "v_system/v_PowerState.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <fstream>

namespace v {
namespace {

// The first line of a small attribute file, trimmed; empty when it cannot be read.
std::string ReadAttribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::string();
    return Poco::trim(line.substr(0, 64));
}

} // namespace

bool GetSystemPowerStatus(SystemPowerStatus& status, const std::string& folder) {
    // Reset first and filled only after the loop, so a folder error midway leaves both fields
    // unknown rather than half a result.
    status = SystemPowerStatus();
    int batteries = 0;
    int known = 0;
    int sum = 0;
    try {
        for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
            const std::string supply = it.path().toString();
            if (ReadAttribute(Poco::Path(supply, "type").toString()) != "Battery")
                continue;
            ++batteries;
            int capacity = 0;
            // An unreadable capacity arrives as empty text, fails to parse and leaves known below
            // batteries.
            if (Poco::NumberParser::tryParse(ReadAttribute(Poco::Path(supply, "capacity").toString()),
                                             capacity) &&
                capacity >= 0 && capacity <= 100) {
                ++known;
                sum += capacity;
            }
        }
    } catch (const Poco::Exception&) {
        return false;
    }
    if (batteries == 0) {
        status.batteryFlag = SystemPowerStatus::kNoBattery;
        return true;
    }
    status.batteryFlag = 0;
    // Adding half the divisor rounds to nearest: charges 50 and 51 give (101 + 1) / 2 = 51. With
    // batteries at least 1 here, equality also rules out dividing by zero.
    if (known == batteries)
        status.batteryLifePercent = static_cast<uint8_t>((sum + known / 2) / known);
    return true;
}

std::optional<int> GetBatteryPercent(const std::string& source) {
    SystemPowerStatus status;
    // A battery of unknown charge still returns true with flag 0, so the percentage needs its own
    // check.
    if (!GetSystemPowerStatus(status, source.empty() ? std::string("/sys/class/power_supply") : source) ||
        status.batteryFlag == SystemPowerStatus::kNoBattery ||
        status.batteryLifePercent == SystemPowerStatus::kUnknown)
        return std::nullopt;
    return static_cast<int>(status.batteryLifePercent);
}

} // namespace v
