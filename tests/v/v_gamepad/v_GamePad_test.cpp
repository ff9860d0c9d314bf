/*
 * Checks the gamepad manager, its slot states and the adapters against scripted joysticks, and
 * compares the events they raise as one ordered list of text lines. A test edits an array of fake
 * joysticks, the manager's update reads it through the fake source and raises plug events, and an
 * adapter's update then turns its slot's state into events of its own. The manager has to go
 * first, or the adapters would work on the state of the turn before. The mapping tests write a
 * file into the application's configuration folder before they make a manager, because it is read
 * during construction.
 */
#include "v_gamepad/native/v_GamePad_GLFW.h"
#include "v_gamepad/v_GamePad.h"

#include "v/v_display/v_Display_testutil.h"

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GamePadInput;

// One joystick as the test sets it.
struct FakeJoystick {
    bool present = false;
    bool mapped = true;
    std::string guid = "03000000de280000ff11000001000000";
    std::string name = "Test Pad";
    // What the mapped query returns. The raw axes and buttons below are separate data, so a test
    // can press a mapped button without a raw one changing.
    v::PdrGamePads::PadState pad;
    std::vector<float> axes;
    std::vector<unsigned char> buttons;
};

// Answers the manager's queries straight from an array the test keeps, so an edit there shows at
// the next query with no further call. It holds a bare pointer, so the array must outlive the
// manager that owns this source.
class GamePadFakeSource : public v::PdrGamePads::Source {
public:
    explicit GamePadFakeSource(std::array<FakeJoystick, 4>* joysticks) : mJoysticks(joysticks) {}
    bool IsPresent(int slot) override { return At(slot).present; }
    std::string GetGUID(int slot) override { return At(slot).guid; }
    std::string GetName(int slot) override { return At(slot).name; }
    bool IsGamePad(int slot) override { return At(slot).mapped; }
    bool GetGamePadState(int slot, v::PdrGamePads::PadState& state) override {
        if (!At(slot).mapped) {
            return false;
        }
        state = At(slot).pad;
        return true;
    }
    const unsigned char* GetButtons(int slot, int& count) override {
        count = static_cast<int>(At(slot).buttons.size());
        // An empty list must give null with count 0, and data() of an empty vector is not
        // guaranteed to be null. The pointer is valid until the test resizes or reassigns the
        // vector.
        return count > 0 ? At(slot).buttons.data() : nullptr;
    }
    const float* GetAxes(int slot, int& count) override {
        count = static_cast<int>(At(slot).axes.size());
        return count > 0 ? At(slot).axes.data() : nullptr;
    }
    bool UpdateMappings(const std::string& text) override {
        mappings.push_back(text);
        return true;
    }
    std::vector<std::string> mappings;

private:
    FakeJoystick& At(int slot) { return (*mJoysticks)[static_cast<size_t>(slot)]; }
    std::array<FakeJoystick, 4>* mJoysticks;
};

// Every event of a manager and of adapters, in order, as text.
struct GamePadRecorder {
    void Watch(v::GamePads& pads) {
        pads.ConnectedEvent.AddHandler(v::EventHandler<GamePadRecorder, v::GamePadSlot::Type>(
            this, &GamePadRecorder::OnManagerConnected));
        pads.DisconnectedEvent.AddHandler(v::EventHandler<GamePadRecorder, v::GamePadSlot::Type>(
            this, &GamePadRecorder::OnManagerDisconnected));
    }
    void Watch(v::GamePadEventAdapter& adapter) {
        adapter.ConnectedEvent.AddHandler(
            v::EventHandler<GamePadRecorder, v::VoidEventArg>(this, &GamePadRecorder::OnConnected));
        adapter.DisconnectedEvent.AddHandler(
            v::EventHandler<GamePadRecorder, v::VoidEventArg>(this, &GamePadRecorder::OnDisconnected));
        adapter.InputEvent.AddHandler(
            v::EventHandler<GamePadRecorder, GamePadInput::Type>(this, &GamePadRecorder::OnInput));
    }
    void Watch(v::GamePadRawEventAdapter& adapter) {
        // The cast picks the base overload; without it this function would call itself forever.
        Watch(static_cast<v::GamePadEventAdapter&>(adapter));
        adapter.RawAxisEvent.AddHandler(
            v::EventHandler<GamePadRecorder, std::uint64_t>(this, &GamePadRecorder::OnAxis));
        adapter.RawButtonEvent.AddHandler(
            v::EventHandler<GamePadRecorder, std::uint64_t>(this, &GamePadRecorder::OnButton));
    }
    bool OnManagerConnected(void*, v::GamePadSlot::Type& slot) {
        lines.push_back("plugged " + std::to_string(slot));
        return false;
    }
    bool OnManagerDisconnected(void*, v::GamePadSlot::Type& slot) {
        lines.push_back("unplugged " + std::to_string(slot));
        return false;
    }
    bool OnConnected(void*, v::VoidEventArg&) {
        lines.push_back("connected");
        return false;
    }
    bool OnDisconnected(void*, v::VoidEventArg&) {
        lines.push_back("disconnected");
        return false;
    }
    bool OnInput(void*, GamePadInput::Type& input) {
        lines.push_back(GamePadInput::ToString(input));
        return false;
    }
    bool OnAxis(void*, std::uint64_t& index) {
        lines.push_back("axis " + std::to_string(index));
        return false;
    }
    bool OnButton(void*, std::uint64_t& index) {
        lines.push_back("button " + std::to_string(index));
        return false;
    }
    std::vector<std::string> lines;
};

// Each row depends on what the rows before it left behind. For stick 0, 0.08 arms it and reads 0,
// then 0.5 reads 0.5; 1.5 disarms it, so the next 0.5 reads 0 until 0.0 arms it again. The zone
// includes 0.1 itself, while 0.12 is already outside.
TEST(GamePadState, SticksHaveADeadZoneAndArmOnlyInsideIt) {
    struct Step {
        int id;
        float value;
        float reads;
        bool armed;
    };
    // NaN compares false with both ends of a range, so a check that looks just for values below or
    // above it would let NaN through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Applied in order to one state.
    const Step steps[] = {
        {0, 0.5f, 0.0f, false}, // off centre before ever centred
        {0, 0.08f, 0.0f, true}, // the dead zone arms and reads 0
        {0, 0.5f, 0.5f, true},    {0, -0.1f, 0.0f, true},  {0, 0.12f, 0.12f, true},
        {0, 1.5f, 0.0f, false}, // out of range disarms
        {0, 0.5f, 0.0f, false},   {0, 0.0f, 0.0f, true},   {0, -1.0f, -1.0f, true},
        {0, nan, 0.0f, false},    {0, 0.05f, 0.0f, true},  {0, inf, 0.0f, false},
        {3, -0.7f, 0.0f, false},  {3, 0.1f, 0.0f, true},   {3, -0.7f, -0.7f, true},
        {4, 0.05f, 0.05f, false}, // triggers are never filtered
        {5, -1.0f, -1.0f, false}, {10, 1.0f, 1.0f, false}, {20, 1.0f, 1.0f, false},
        {4, nan, 0.0f, false},
    };
    v::GamePadState state(nullptr, 0);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        state.SetInput(s.id, s.value);
        EXPECT_FLOAT_EQ(state.GetValue(s.id), s.reads) << i;
        EXPECT_EQ(state.IsArmed(s.id), s.armed) << i;
    }
    // Ids outside 0 to 20 are ignored and read 0.
    state.SetInput(21, 1.0f);
    state.SetInput(-1, 1.0f);
    EXPECT_EQ(state.GetValue(21), 0.0f);

    // Before this call stick 3 is armed at -0.7 and input 10 holds 1, so the checks below fail if
    // either is left over.
    state.Clear();
    EXPECT_FALSE(state.IsConnected());
    EXPECT_EQ(state.GetName(), "Unknown");
    EXPECT_EQ(state.GetGUID(), "Unknown");
    EXPECT_FALSE(state.IsArmed(3));
    EXPECT_EQ(state.GetValue(10), 0.0f);
    int count = -1;
    EXPECT_EQ(state.GetAxes(count), nullptr);
    EXPECT_EQ(count, 0);
}

class GamePadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto source = std::make_unique<GamePadFakeSource>(&joysticks);
        // Taken before the move, which leaves source null. The manager owns the object, so this
        // pointer is good for as long as pads is.
        fake = source.get();
        pads = std::make_unique<v::PdrGamePads>(std::move(source));
        recorder.Watch(*pads);
    }
    // One main-loop turn: the manager first, then the adapters.
    void Turn(std::initializer_list<v::GamePadEventAdapter*> adapters) {
        pads->Update();
        for (v::GamePadEventAdapter* adapter : adapters) {
            adapter->Update();
        }
    }
    // Members are destroyed in reverse order, so declaring this before pads keeps the array alive
    // for the source inside the manager.
    std::array<FakeJoystick, 4> joysticks;
    GamePadFakeSource* fake = nullptr;
    std::unique_ptr<v::PdrGamePads> pads;
    GamePadRecorder recorder;
};

TEST_F(GamePadsTest, PlugInputsAndUnplugReachTheAdapterOfTheSlot) {
    v::GamePadEventAdapter adapter(2, *pads);
    v::GamePadEventAdapter other(1, *pads);
    recorder.Watch(adapter);
    Turn({&adapter, &other});
    EXPECT_TRUE(recorder.lines.empty());

    FakeJoystick& pad = joysticks[2];
    pad.present = true;
    // A released trigger rests at -1, which differs from the adapter's initial 0, so it is
    // reported as a change at connection.
    pad.pad.axes[4] = -1.0f; // a released trigger
    pad.pad.buttons[0] = 1;  // A
    pad.pad.buttons[12] = 1; // d-pad right
    pad.pad.buttons[6] = 1;  // back
    pad.pad.axes[0] = 0.5f;  // a stick off centre at connection
    Turn({&adapter, &other});
    // The inputs come in the adapter's own order, not in the order they were set above. The left
    // stick is missing: its 0.5 is held back until it has been centred, so it still reads 0.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"plugged 2", "connected", "TRIGGER_LEFT",
                                                        "BUTTON_RIGHT", "BUTTON_A", "BUTTON_SELECT"}));
    EXPECT_TRUE(adapter.IsConnected());
    EXPECT_TRUE(adapter.IsGamePad());
    EXPECT_FALSE(other.IsConnected());
    EXPECT_EQ(adapter.GetName(), "Test Pad");
    EXPECT_EQ(adapter.GetGUID(), pad.guid);
    EXPECT_EQ(adapter.GetValue(GamePadInput::STICK_LEFT_X), 0.0f);
    EXPECT_EQ(adapter.GetValue(GamePadInput::BUTTON_A), 1.0f);

    // The stick reads once it has passed through the centre.
    recorder.lines.clear();
    pad.pad.axes[0] = 0.05f;
    Turn({&adapter});
    EXPECT_TRUE(recorder.lines.empty());
    pad.pad.axes[0] = 0.5f;
    pad.pad.buttons[7] = 1;  // start
    pad.pad.buttons[10] = 1; // right thumb
    pad.pad.buttons[5] = 1;  // right bumper
    pad.pad.buttons[8] = 1;  // guide
    Turn({&adapter});
    // A, back, d-pad right and the trigger are still held from the first turn but absent here,
    // since an adapter reports changes and not held inputs.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"STICK_LEFT_X", "BUTTON_STICK_RIGHT", "BUMPER_RIGHT",
                                                        "BUTTON_START", "BUTTON_HOME"}));
    EXPECT_FLOAT_EQ(adapter.GetValue(GamePadInput::STICK_LEFT_X), 0.5f);

    // Unplugged: no input events in that turn, the copies stay.
    recorder.lines.clear();
    pad.present = false;
    Turn({&adapter});
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"unplugged 2", "disconnected"}));
    EXPECT_FALSE(adapter.IsConnected());
    // The adapter keeps its last copy of A at 1, while the manager's state behind it is cleared at
    // once. Code that reads an adapter after an unplug must therefore check IsConnected first.
    EXPECT_EQ(adapter.GetValue(GamePadInput::BUTTON_A), 1.0f);
    EXPECT_EQ(pads->GetState(2)->GetName(), "Unknown");
    EXPECT_EQ(pads->GetState(2)->GetValue(GamePadInput::BUTTON_A), 0.0f);

    // Plugged again without any input held: the copies follow the new state.
    recorder.lines.clear();
    pad.pad = v::PdrGamePads::PadState{};
    pad.present = true;
    Turn({&adapter});
    EXPECT_EQ(recorder.lines.front(), "plugged 2");
    EXPECT_EQ(recorder.lines[1], "connected");
    EXPECT_EQ(adapter.GetValue(GamePadInput::BUTTON_A), 0.0f);
}

// GetGamePadState fails for this slot, so the inputs stay 0, but the joystick still counts as
// connected and its raw axes remain readable.
TEST_F(GamePadsTest, AJoystickWithoutMappingStaysConnectedWithZeroInputs) {
    displaytest::LogCapture log("v.glfw.PdrGamePads");
    joysticks[0].present = true;
    joysticks[0].mapped = false;
    joysticks[0].axes = {0.3f, -0.2f};
    v::GamePadEventAdapter adapter(0, *pads);
    recorder.Watch(adapter);
    Turn({&adapter});
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"plugged 0", "connected"}));
    EXPECT_FALSE(adapter.IsGamePad());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "PluggedIn: !glfwJoystickIsGamepad");
    EXPECT_EQ(log.Priorities()[0], Poco::Message::PRIO_WARNING);
    int count = 0;
    EXPECT_NE(pads->GetState(0)->GetAxes(count), nullptr);
    EXPECT_EQ(count, 2);

    // Adapters made later find connected pads through their first update;
    // AnnounceConnected repeats the connection for new listeners.
    recorder.lines.clear();
    v::GamePadEventAdapter late(0, *pads);
    recorder.Watch(late);
    // Raises the manager's event again for slot 0. The first adapter is not updated here, so the
    // single connected line comes from late.
    pads->AnnounceConnected();
    late.Update();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"plugged 0", "connected"}));
    // Slot 7 is outside the four slots: the adapter can still be made, but it has no state.
    EXPECT_EQ(v::GamePadEventAdapter(7, *pads).GetState(), nullptr);
}

TEST_F(GamePadsTest, RawAdaptersFollowAxesAndButtonsByIndex) {
    FakeJoystick& pad = joysticks[1];
    pad.present = true;
    pad.axes.assign(8, 0.0f);
    pad.buttons.assign(4, 0);
    v::GamePadRawEventAdapter raw(1, *pads);
    recorder.Watch(raw);
    Turn({&raw});
    // The connection turn reports no raw changes: the adapter was not connected before it.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"plugged 1", "connected"}));

    recorder.lines.clear();
    pad.axes[7] = 0.25f;
    pad.axes[2] = -1.0f;
    pad.buttons[3] = 1;
    pad.pad.buttons[1] = 1; // B
    Turn({&raw});
    // Raw axes come first, then raw buttons, then mapped inputs. Axis 2 precedes axis 7 although 7
    // was set first, because the raw values are compared by rising index.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"axis 2", "axis 7", "button 3", "BUTTON_B"}));
    EXPECT_EQ(raw.GetRawAxes().size(), 8u);
    EXPECT_FLOAT_EQ(raw.GetRawAxes()[7], 0.25f);

    // Another number of axes: the copy restarts from zeros.
    recorder.lines.clear();
    pad.axes = {0.0f, 0.5f, 0.0f};
    Turn({&raw});
    // Axis 2 went from -1 to 0 but is not reported: with the old copy dropped, it is compared with
    // a fresh 0. Axis 1, now 0.5, is the one that differs.
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"axis 1"});
    EXPECT_EQ(raw.GetRawAxes().size(), 3u);

    // No axes at all: the copy goes.
    pad.axes.clear();
    Turn({&raw});
    EXPECT_TRUE(raw.GetRawAxes().empty());
}

// Runs inside an application because the mapping file is looked up in its configuration folder,
// and removes the file afterwards so that it cannot leak into the next test.
class GamePadMappingTest : public displaytest::AppFixture {
protected:
    std::string MappingPath() const { return mApp->GetConfPath() + "gamecontrollerdb.txt"; }
    void WriteMappingFile(const std::string& text) {
        // Binary mode keeps the line endings exactly as given, which the carriage return check
        // below depends on. The stream closes on return, so a manager made next sees the whole
        // file.
        std::ofstream out(MappingPath(), std::ios::binary);
        out << text;
    }
    void TearDown() override {
        if (mApp) {
            Poco::File file(MappingPath());
            if (file.exists()) {
                file.remove();
            }
        }
    }
};

TEST_F(GamePadMappingTest, TheMappingFileIsHandedToTheWindowSystemOnce) {
    std::array<FakeJoystick, 4> joysticks;
    {
        displaytest::LogCapture log("v.glfw.PdrGamePads", Poco::Message::PRIO_NOTICE);
        auto source = std::make_unique<GamePadFakeSource>(&joysticks);
        GamePadFakeSource* fake = source.get();
        v::PdrGamePads pads(std::move(source));
        EXPECT_TRUE(fake->mappings.empty());
        EXPECT_TRUE(log.Lines().empty()); // a missing file is not logged
    }
    WriteMappingFile("# comment\r\nline one\r\nline two\n");
    displaytest::LogCapture log("v.glfw.PdrGamePads", Poco::Message::PRIO_NOTICE);
    auto source = std::make_unique<GamePadFakeSource>(&joysticks);
    GamePadFakeSource* fake = source.get();
    v::PdrGamePads pads(std::move(source));
    ASSERT_EQ(fake->mappings.size(), 1u);
    // The whole file, its comment line included, arrives in one call. The carriage returns are
    // gone: the first two lines now end in a plain line feed.
    EXPECT_EQ(fake->mappings[0], "# comment\nline one\nline two\n");
    ASSERT_EQ(log.Lines().size(), 1u);
    // The text has three lines, so the closing 1 is not a line count.
    EXPECT_EQ(log.Lines()[0], "Updated GamePad mappings from '" + MappingPath() + "': 1");
}

// Feeds damaged lines to the window system behind one good line. Passing means that the
// constructor and an update come through and that a single log line appears, whatever number it
// ends with.
TEST_F(GamePadMappingTest, MalformedAndOversizedMappingFilesAreSurvived) {
    const std::string valid =
        "03000000de280000ff11000001000000,Test Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,"
        "leftx:a0,lefty:a1,dpup:h0.1,platform:Linux,";
    std::string text = valid + "\n";
    for (const char* line : {
             "0300",
             "03000000de280000ff11000001000000",
             "03000000de280000ff11000001000000,",
             "03000000de280000ff11000001000000,Pad,a:",
             "03000000de280000ff11000001000000,Pad,a:b999999999999,",
             "03000000de280000ff11000001000000,Pad,dpup:h99999.99999,",
             "03000000de280000ff11000001000000,Pad,+leftx:a0,-lefty:+a1~,lefttrigger:-a9~,",
             "zz,Pad,a:b0,",
             ",,,,,,",
             "\x01\x02\xff\xfe",
         }) {
        text += std::string(line) + "\n";
    }
    text += "03000000de280000ff11000001000000," + std::string(5000, 'N') + ",a:b0,\n";
    text += "03000000de280000ff11000001000000,Pad," + std::string(3000, ',') + "\n";
    text += std::string(100000, 'a') + "\n";
    // The length is passed because a plain C string would end at the embedded zero: 32 for the
    // GUID, 4 for the comma and Pad, 1 for the zero and 6 for the rest make 43.
    text += std::string("03000000de280000ff11000001000000,Pad\0,a:b0,", 43) + "\n";
    WriteMappingFile(text);
    {
        displaytest::LogCapture log("v.glfw.PdrGamePads", Poco::Message::PRIO_NOTICE);
        v::PdrGamePads pads; // over GLFW: the window system validates every line
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].rfind("Updated GamePad mappings from '" + MappingPath() + "': ", 0), 0u);
        pads.Update();
    }

    // A file beyond the size limit is not read.
    {
        std::ofstream out(MappingPath(), std::ios::binary | std::ios::trunc);
        // Seeking to the limit and writing one byte makes a file of limit + 1 bytes, the smallest
        // size beyond it, without filling it by hand.
        out.seekp(static_cast<std::streamoff>(v::PdrGamePads::kMaxMappingFileSize));
        out.put('\n');
    }
    std::array<FakeJoystick, 4> joysticks;
    displaytest::LogCapture log("v.glfw.PdrGamePads", Poco::Message::PRIO_NOTICE);
    auto source = std::make_unique<GamePadFakeSource>(&joysticks);
    GamePadFakeSource* fake = source.get();
    v::PdrGamePads pads(std::move(source));
    EXPECT_TRUE(fake->mappings.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("too large"), std::string::npos);
}

TEST_F(GamePadMappingTest, TheProcessManagerRunsWithTheApplicationsUpdate) {
    v::GamePads* pads = v::GamePads::GetInstance();
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(v::GamePads::GetInstance(), pads);
    // No joystick in a test machine's slots.
    v::GamePadEventAdapter adapter(3);
    // Comparing the state pointers shows that an adapter built with a slot alone uses the
    // process-wide manager.
    EXPECT_EQ(adapter.GetState(), pads->GetState(3));
    mApp->Update();
    EXPECT_FALSE(adapter.IsConnected());
    EXPECT_EQ(adapter.GetName(), "Unknown");
}

} // namespace
