/*
 * Checks the global functions that scripts can call, both by their results and by which
 * environment answers them. Most tests hand a Lua expression to a script runner and compare the
 * text it returns. Tests about environments first point the runner at one, so the same expression
 * can give different answers. The motion sensor and the battery reader are also called directly
 * from C++, for inputs that the scripts here do not reach. The tests share the process-wide time
 * zone, and one of them swaps the clock and must put it back.
 */
#include "scriptapi/ZBScriptGlobals.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "scriptapi/ZBMotionSensor.h"
#include "scriptapi/ZBScriptRun_testutil.h"
#include "v_base/v_Role.h"
#include "v_base/v_Time.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/LocalDateTime.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

// One hour east of UTC without daylight saving, set before anything reads the time zone.
[[maybe_unused]] const bool kZoneSet = [] {
    // In a POSIX TZ string the offset is what is added to local time to get UTC, so "UTC-1" lies
    // east of UTC. This is why getDate()[4] is expected to be 3600 seconds.
    setenv("TZ", "UTC-1", 1);
    tzset();
    return true;
}();

// A Lua expression and the text its result must turn into.
struct Case {
    const char* expression;
    const char* expected;
};

TEST(ZBScriptGlobals, BytePackingAndSensors) {
    zbtest::ScriptRunner runner;
    // Bytes come lowest first: 0x12, 0x34, 0x56, 0x78 give 0x78563412. Each argument is rounded
    // with halves going away from zero and then cut to its low byte, so -0.5 becomes -1 and then
    // 255, while 256 becomes 0. Missing or non-numeric arguments and NaN count as 0, but the
    // string '2' counts as 2, which in second place gives 2 * 256 = 512. For floats, 0, 0, 32, 193
    // is the bit pattern 0xC1200000, which is -10.
    const Case cases[] = {
        {"bytesToInt(1, 0, 0, 0)", "1"},
        {"bytesToInt(0, 0, 0, 128)", "-2147483648"},
        {"bytesToInt(255, 255, 255, 255)", "-1"},
        {"bytesToInt(256, 0, 0, 0)", "0"},
        {"bytesToInt(1.5, 0, 0, 0)", "2"},
        {"bytesToInt(-0.5, 0, 0, 0)", "255"},
        {"bytesToInt(0x12, 0x34, 0x56, 0x78) == 0x78563412", "true"},
        {"bytesToInt(1)", "1"},
        {"bytesToInt('x', '2', {}, 0/0)", "512"},
        {"bytesToInt()", "0"},
        {"bytesToFloat(0, 0, 128, 63)", "1"},
        {"bytesToFloat(0, 0, 32, 193)", "-10"},
        {"(function() local x = bytesToFloat(0, 0, 192, 127) return x ~= x end)()", "true"},
        {"bytesToFloat(0, 0, 128, 127) == math.huge", "true"},
        {"hasAccelerometer()", "false"},
        {"hasGyroscope(1, 2)", "false"},
        {"table.concat(getAccelerometer(), ',')", "0,0,0"},
        {"table.concat(getGyroscope(), ',')", "0,0,0"},
        {"vibrate()", "nil"},
        {"#getTime()", "4"},
        {"#getDate()", "4"},
        {"getDate()[4]", "3600"},
        {"(function() local t = getTime() return t[1] >= 0 and t[1] < 24 and t[2] < 60 and t[3] < 61 and "
         "t[4] < 1000 end)()",
         "true"},
        {"(function() local d = getDate() return d[2] >= 1 and d[2] <= 12 and d[3] >= 1 and d[3] <= 31 "
         "end)()",
         "true"},
        {"type(getBatteryLevel())", "number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner.Eval(c.expression), c.expected) << c.expression;

    EXPECT_EQ(runner.Eval("getDate()[1]"), std::to_string(Poco::LocalDateTime().year()));
    ZBMotionSensor sensor;
    // Indices on both sides of the valid range must give neutral answers instead of failing.
    EXPECT_FALSE(sensor.HasSensor(-1));
    EXPECT_FALSE(sensor.HasSensor(2));
    EXPECT_EQ(sensor.GetSensorValue(7).x, 0.0);
    EXPECT_EQ(sensor.GetLastRequest(7), 0.0);
}

// An environment that owns a motion sensor, as the application's does.
class SensorEnvironment : public ZBNoApplicationEnvironment, public ZBMotionSensorOwner {
public:
    ZBMotionSensor& GetMotionSensor() const override { return *mSensor; }

private:
    const std::unique_ptr<ZBMotionSensor> mSensor = std::make_unique<ZBMotionSensor>();
};

// A clock that stands still at 5000 microseconds. The sensor reports request times in
// milliseconds, so a request made under it reads 5.0.
double FixedMicros() {
    return 5000.0;
}

TEST(ZBScriptGlobals, ScriptsReadTheSensorOfTheirOwnEnvironment) {
    {
        SensorEnvironment owner;
        ZBNoApplicationEnvironment none;
        // The sensor role is a second base class beside the environment, so the lookup starts from
        // the environment and yields null when the object does not have that role.
        const ZBMotionSensorOwner* found = v::FindRole<const ZBMotionSensorOwner>(&owner);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(&found->GetMotionSensor(), &owner.GetMotionSensor());
        EXPECT_EQ(v::FindRole<const ZBMotionSensorOwner>(&none), nullptr);
    }
    // The script's control answers to one of two environments that own a sensor, to one that owns
    // none, or to none at all; only the sensor the script asked records the request.
    enum Owner { FIRST, SECOND, NO_SENSOR, NO_ENVIRONMENT };
    // When asks is false, no sensor may record a request, and index is ignored.
    struct SensorCase {
        Owner owner;
        const char* expression;
        const char* expected;
        bool asks;
        int index;
    };
    const SensorCase cases[] = {
        {FIRST, "table.concat(getAccelerometer(), ',')", "0,0,0", true, ZBMotionSensor::ACCELEROMETER},
        {SECOND, "getGyroscope()[3]", "0", true, ZBMotionSensor::GYROSCOPE},
        {SECOND, "hasAccelerometer() or hasGyroscope()", "false", false, 0},
        {NO_SENSOR, "table.concat(getAccelerometer(), ',')", "0,0,0", false, 0},
        // A control in no environment: its scripts get no script API at all.
        {NO_ENVIRONMENT, "type(getGyroscope)", "nil", false, 0},
    };
    const v::MicrosSource previous = v::SetMicrosSource(&FixedMicros);
    for (const SensorCase& c : cases) {
        // Built anew for each case, because a sensor remembers its last request and would carry it
        // into the next case.
        zbtest::WithScriptAPI<SensorEnvironment> owners[2];
        zbtest::ScriptAPIEnvironment noSensor;
        // Indexed by Owner, so the order must match the enumerators.
        const ZBControlEnvironment* environments[] = {&owners[0], &owners[1], &noSensor, nullptr};
        zbtest::ScriptRunner runner;
        runner.SetEnvironment(environments[c.owner]);
        EXPECT_EQ(runner.Eval(c.expression), c.expected) << c.expression;
        for (int i : {FIRST, SECOND}) {
            for (int index : {ZBMotionSensor::ACCELEROMETER, ZBMotionSensor::GYROSCOPE}) {
                // Both sensors are checked at both indices: exactly one slot reads 5.0 when the
                // case asks, and the others keep the 0.0 of a sensor that was not asked.
                const bool asked = c.asks && c.owner == i && c.index == index;
                EXPECT_EQ(owners[i].GetMotionSensor().GetLastRequest(index), asked ? 5.0 : 0.0)
                    << c.expression << ": sensor " << i << ", index " << index;
            }
        }
    }
    // The clock source is global, so later tests would otherwise see the fixed time.
    v::SetMicrosSource(previous);
}

// The application's part of the API (its globals and control bindings) comes from the environment
// of the script's control: in an environment without it, or in none, a script has the vector and
// framework bindings only. Two environments at once do not share what one of them answers.
TEST(ZBScriptGlobals, AScriptGetsTheAPIOfItsOwnEnvironmentOnly) {
    const std::string expression = "tostring(getVersion ~= nil) .. ' ' .. tostring(Vec2 ~= nil)";
    zbtest::ScriptAPIEnvironment withAPI;
    ZBNoApplicationEnvironment withoutAPI;
    zbtest::ScriptRunner given;
    given.SetEnvironment(&withAPI);
    zbtest::ScriptRunner notGiven;
    notGiven.SetEnvironment(&withoutAPI);
    zbtest::ScriptRunner none;
    none.SetEnvironment(nullptr);
    EXPECT_EQ(given.Eval(expression), "true true");
    EXPECT_EQ(notGiven.Eval(expression), "false true");
    EXPECT_EQ(none.Eval(expression), "false true");
    // Asked again after the other two runners have run, to show that they took nothing away from
    // the first.
    EXPECT_EQ(given.Eval(expression), "true true");
}

TEST(ZBScriptGlobals, BatteryLevelFollowsThePowerStatus) {
    Poco::TemporaryFile root;
    root.createDirectories();
    EXPECT_EQ(ZBScriptGlobals::GetBatteryLevel(root.path()), 1.0f); // no battery
    EXPECT_EQ(ZBScriptGlobals::GetBatteryLevel(root.path() + "/missing"), 1.0f);
    Poco::File(root.path() + "/BAT0").createDirectories();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // level is read.
    std::ofstream(root.path() + "/BAT0/type") << "Battery\n";
    EXPECT_EQ(ZBScriptGlobals::GetBatteryLevel(root.path()), 1.0f); // charge unknown
    std::ofstream(root.path() + "/BAT0/capacity") << "37\n";
    EXPECT_EQ(ZBScriptGlobals::GetBatteryLevel(root.path()), 0.37f);
    // Opening the stream again truncates the file, so "0" replaces "37". An empty battery must
    // read 0.0, distinct from the 1.0 given when the charge is unknown.
    std::ofstream(root.path() + "/BAT0/capacity") << "0\n";
    EXPECT_EQ(ZBScriptGlobals::GetBatteryLevel(root.path()), 0.0f);
    root.remove(true);
}

TEST(ZBScriptGlobals, VersionOfTheApplication) {
    zbtest::ScriptRunner runner;
    EXPECT_EQ(runner.Eval("#getVersion()"), "4");
    EXPECT_EQ(runner.Eval("table.concat(getVersion(), '.')"), "0.0.0.1");
    // The version of the environment the script's control answers to.
    zbtest::WithScriptAPI<ZBTestEnvironment> settings;
    settings.SetVersion(v::Version(1, 5, 5, 270));
    runner.SetEnvironment(&settings);
    EXPECT_EQ(runner.Eval("table.concat(getVersion(), '.')"), "1.5.5.270");
    zbtest::ScriptRunner other;
    EXPECT_EQ(other.Eval("table.concat(getVersion(), '.')"), "0.0.0.1");
}

} // namespace
