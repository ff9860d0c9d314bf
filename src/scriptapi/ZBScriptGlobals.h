#pragma once

#include <cstdint>
#include <string>

struct lua_State;

/// The plain global functions of scripts: the application version, the local date and time, the
/// battery level, the motion sensors, two byte-packing functions and vibrate; together with the
/// sending functions (ZBScriptSend) and the json table (ZBScriptJSON), registered with them.
class ZBScriptGlobals {
public:
    /// Sets every global of the three groups.
    static void Register(lua_State* L);

    /// The signed 32-bit integer and the single-precision float whose bytes, least significant
    /// first, are the four numbers (each rounded half away from zero, low 8 bits).
    static int32_t BytesToInt(double a, double b, double c, double d);
    static float BytesToFloat(double a, double b, double c, double d);
    /// The battery level 0..1 from the system's power status (read from the power-supply folder):
    /// 1 without a battery, when the status cannot be read or the charge is unknown.
    static float GetBatteryLevel(const std::string& folder = "/sys/class/power_supply");
};
