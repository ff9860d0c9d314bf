/*
 * Installs the plain global functions of scripts and supplies the conversions behind them. The
 * version and sensor functions find the application on each call through the running script, its
 * owner control and that control's environment, so one registration works for whichever document
 * is running and nothing is cached here. Where that chain breaks, they fall back to a default: the
 * no-application version, no sensor, or zero readings. Results made of several numbers go back as
 * one new table, built by PushList. Register ends by installing the sending functions and the json
 * table.
 */
#include "scriptapi/ZBScriptGlobals.h"

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBMotionSensor.h"
#include "scriptapi/ZBScriptJSON.h"
#include "scriptapi/ZBScriptSend.h"
#include "v_base/v_Role.h"
#include "v_system/v_Platform.h"
#include "v_system/v_PowerState.h"

#include <Poco/LocalDateTime.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Pushes the numbers as a new table at keys 1, 2, 3, ...
ZBLua::Results PushList(lua_State* L, std::initializer_list<double> numbers) {
    lua_createtable(L, static_cast<int>(numbers.size()), 0);
    int index = 1;
    for (double number : numbers) {
        lua_pushnumber(L, number);
        lua_rawseti(L, -2, index++);
    }
    // One result is reported: the table itself, not its numbers.
    return ZBLua::Results{1};
}

// Argument n as a number; a missing or non-numeric one is 0.
double Argument(lua_State* L, int n) {
    return n <= lua_gettop(L) ? static_cast<double>(lua_tonumber(L, n)) : 0.0;
}

// Each number gives its low 8 bits, and the first lands in the lowest byte: (0, 0, 128, 63) builds
// 0x3F800000. Numbers outside 0..255 wrap, so -1 gives 255 and 256 gives 0.
uint32_t PackBytes(double a, double b, double c, double d) {
    uint32_t word = 0;
    int shift = 0;
    for (double byte : {a, b, c, d}) {
        word |= (ZBScriptSend::LowBits32(byte) & 0xFFu) << shift;
        shift += 8;
    }
    return word;
}

// The sensor of the running script's owner (the environment of its control's root), null when
// that owns none or no script runs.
ZBMotionSensor* RunningSensor() {
    const ZBScript* script = ZBScript::GetCurrent();
    const ZBControl* owner = script != nullptr ? script->GetOwner() : nullptr;
    // The sensor role is looked up at run time because an environment need not implement it; the
    // result is then null.
    const auto* sensors =
        owner != nullptr ? v::FindRole<const ZBMotionSensorOwner>(&owner->GetEnvironment()) : nullptr;
    return sensors != nullptr ? &sensors->GetMotionSensor() : nullptr;
}

bool HasSensor(int index) {
    const ZBMotionSensor* sensor = RunningSensor();
    return sensor != nullptr && sensor->HasSensor(index);
}

// The reading of the sensor at index, all zero without a sensor.
ZBLua::Results PushSensor(lua_State* L, int index) {
    // GetSensorValue is called without asking HasSensor first, so a script's request is timed even
    // when no sensor is available.
    ZBMotionSensor* sensor = RunningSensor();
    const ZBMotionSensor::Reading reading =
        sensor != nullptr ? sensor->GetSensorValue(index) : ZBMotionSensor::Reading();
    return PushList(L, {reading.x, reading.y, reading.z});
}

} // namespace

int32_t ZBScriptGlobals::BytesToInt(double a, double b, double c, double d) {
    // The same 32 bits are reread as signed: four times 255 gives -1.
    return static_cast<int32_t>(PackBytes(a, b, c, d));
}

float ZBScriptGlobals::BytesToFloat(double a, double b, double c, double d) {
    const uint32_t word = PackBytes(a, b, c, d);
    float value = 0.0f;
    // Copying moves the bits unchanged, where a cast would convert the value: 0x3F800000 becomes
    // 1.0, not 1065353216.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

float ZBScriptGlobals::GetBatteryLevel(const std::string& folder) {
    const std::optional<int> percent = v::GetBatteryPercent(folder);
    if (!percent)
        return 1.0f;
    // 55 percent gives 0.55; the clamp holds a reported charge above 100 at 1.
    return std::clamp(static_cast<float>(*percent) / 100.0f, 0.0f, 1.0f);
}

void ZBScriptGlobals::Register(lua_State* L) {
    using Rest = ZBLua::Rest;
    ZBLua::SetGlobalFunction(L, "getVersion", [](lua_State* S, Rest) {
        // The version the running script's document answers (a script runs inside a call).
        const ZBScript* script = ZBScript::GetCurrent();
        const ZBControl* owner = script != nullptr ? script->GetOwner() : nullptr;
        // Without an owner the shared no-application environment answers, so the script still gets
        // four numbers.
        const v::Version version = owner != nullptr ? owner->GetEnvironment().GetAppVersion()
                                                    : ZBNoApplicationEnvironment::Shared().GetAppVersion();
        return PushList(S,
                        {static_cast<double>(version.GetMajor()), static_cast<double>(version.GetMinor()),
                         static_cast<double>(version.GetPatch()), static_cast<double>(version.GetBuild())});
    });
    ZBLua::SetGlobalFunction(L, "getDate", [](lua_State* S, Rest) {
        // The clock is read anew on each call, so getDate and getTime called in a row can fall on
        // different sides of midnight. The fourth number is the offset from UTC in seconds, 3600
        // for one hour ahead.
        const Poco::LocalDateTime now;
        return PushList(S, {static_cast<double>(now.year()), static_cast<double>(now.month()),
                            static_cast<double>(now.day()), static_cast<double>(now.tzd())});
    });
    ZBLua::SetGlobalFunction(L, "getTime", [](lua_State* S, Rest) {
        const Poco::LocalDateTime now;
        return PushList(S, {static_cast<double>(now.hour()), static_cast<double>(now.minute()),
                            static_cast<double>(now.second()), static_cast<double>(now.millisecond())});
    });
    ZBLua::SetGlobalFunction(L, "getBatteryLevel", [](Rest) { return GetBatteryLevel(); });
    ZBLua::SetGlobalFunction(L, "hasAccelerometer",
                             [](Rest) { return HasSensor(ZBMotionSensor::ACCELEROMETER); });
    ZBLua::SetGlobalFunction(L, "getAccelerometer",
                             [](lua_State* S, Rest) { return PushSensor(S, ZBMotionSensor::ACCELEROMETER); });
    ZBLua::SetGlobalFunction(L, "hasGyroscope", [](Rest) { return HasSensor(ZBMotionSensor::GYROSCOPE); });
    ZBLua::SetGlobalFunction(L, "getGyroscope",
                             [](lua_State* S, Rest) { return PushSensor(S, ZBMotionSensor::GYROSCOPE); });
    ZBLua::SetGlobalFunction(L, "bytesToInt", [](lua_State* S, Rest) {
        // A double holds any 32-bit integer exactly, so nothing is lost on the way to Lua.
        return static_cast<double>(
            BytesToInt(Argument(S, 1), Argument(S, 2), Argument(S, 3), Argument(S, 4)));
    });
    ZBLua::SetGlobalFunction(L, "bytesToFloat", [](lua_State* S, Rest) {
        return static_cast<double>(
            BytesToFloat(Argument(S, 1), Argument(S, 2), Argument(S, 3), Argument(S, 4)));
    });
    ZBLua::SetGlobalFunction(L, "vibrate", [](Rest) { v::Vibrate(); });

    ZBScriptSend::Register(L);
    ZBScriptJSON::Register(L);
}
