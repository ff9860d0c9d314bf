/*
 * Feeds the gamepad slots from GLFW, whose calls GLFWSource wraps behind the Source interface.
 * Each Update first brings a slot's connection in line with what the source reports, then passes
 * the pad's axes and buttons to the slot through SetInput. Mappings are loaded before the first
 * slots are connected, so that the mapping flag taken by Connect already reflects them. Raw
 * buttons and axes bypass SetInput and so have neither dead zone nor arming.
 */
#include "v_gamepad/native/v_GamePad_GLFW.h"

#include "v_app/v_App.h"
#include "v_base/v_File.h"
#include "v_base/v_Text.h"
#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

#include <cstring>
#include <exception>

namespace v {

namespace {

constexpr const char* kMappingFileName = "gamecontrollerdb.txt";

// GLFW's joystick ids are consecutive, so slot 2 is GLFW_JOYSTICK_1 + 2. GLFW expects these calls
// on the main thread.
class GLFWSource : public PdrGamePads::Source {
public:
    bool IsPresent(int slot) override { return glfwJoystickPresent(GLFW_JOYSTICK_1 + slot) == GLFW_TRUE; }
    std::string GetGUID(int slot) override { return Text(glfwGetJoystickGUID(GLFW_JOYSTICK_1 + slot)); }
    std::string GetName(int slot) override { return Text(glfwGetJoystickName(GLFW_JOYSTICK_1 + slot)); }
    bool IsGamePad(int slot) override { return glfwJoystickIsGamepad(GLFW_JOYSTICK_1 + slot) == GLFW_TRUE; }
    bool GetGamePadState(int slot, PdrGamePads::PadState& state) override {
        GLFWgamepadstate pad;
        // On failure the caller's state is left untouched.
        if (glfwGetGamepadState(GLFW_JOYSTICK_1 + slot, &pad) != GLFW_TRUE) {
            return false;
        }
        // Guards the copies below against a size mismatch. The order must match too, because
        // Update indexes PadState with GLFW's own constants.
        static_assert(sizeof(pad.buttons) == sizeof(state.buttons) && sizeof(pad.axes) == sizeof(state.axes));
        std::memcpy(state.buttons, pad.buttons, sizeof(state.buttons));
        std::memcpy(state.axes, pad.axes, sizeof(state.axes));
        return true;
    }
    const unsigned char* GetButtons(int slot, int& count) override {
        count = 0;
        const unsigned char* buttons = glfwGetJoystickButtons(GLFW_JOYSTICK_1 + slot, &count);
        // The array belongs to GLFW and lasts no longer than the joystick's connection, so callers
        // must neither free nor keep it.
        if (buttons == nullptr || count < 0) {
            count = 0;
            return nullptr;
        }
        return buttons;
    }
    const float* GetAxes(int slot, int& count) override {
        count = 0;
        const float* axes = glfwGetJoystickAxes(GLFW_JOYSTICK_1 + slot, &count);
        if (axes == nullptr || count < 0) {
            count = 0;
            return nullptr;
        }
        return axes;
    }
    bool UpdateMappings(const std::string& text) override {
        return glfwUpdateGamepadMappings(text.c_str()) == GLFW_TRUE;
    }

private:
    // GLFW answers null for a joystick that is not present, and a std::string must not be built
    // from null.
    static std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }
};

} // namespace

PdrGamePads::PdrGamePads() : PdrGamePads(std::make_unique<GLFWSource>()) {}

PdrGamePads::PdrGamePads(std::unique_ptr<Source> source)
    : mSource(std::move(source)), mLogger(GetLogger("v.glfw.PdrGamePads")) {
    poco_debug(mLogger, "CONSTRUCT");
    LoadMappings();
    // Done here and not in the GamePads constructor, because Connect calls GetJoystickInfo, which
    // is pure virtual there and needs mSource. Handlers that subscribe once the object exists miss
    // these events; AnnounceConnected repeats them.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (mSource->IsPresent(slot)) {
            Connect(slot);
        }
    }
}

PdrGamePads::~PdrGamePads() = default;

// The file is optional: each early return leaves GLFW with the mappings it already has.
void PdrGamePads::LoadMappings() {
    App* app = App::GetInstance();
    if (app == nullptr || app->GetConfPath().empty()) {
        return;
    }
    const std::string path = JoinPath(app->GetConfPath(), kMappingFileName);
    if (!IsReadableFile(path)) {
        return;
    }
    std::string text;
    // The file may vanish between the check above and these reads. An exception then skips the
    // mappings instead of failing the constructor.
    try {
        const Poco::File::FileSize size = Poco::File(path).getSize();
        // Checked before reading, so that an oversized file is not loaded into memory. A file of
        // exactly 16777216 bytes still passes.
        if (size > kMaxMappingFileSize) {
            poco_warning(mLogger, Poco::format("GamePad mapping file '%s' is too large: %?d bytes", path,
                                               static_cast<Poco::UInt64>(size)));
            return;
        }
        text = ReadFileText(path);
    } catch (const Poco::Exception&) {
        return;
    } catch (const std::exception&) {
        return;
    }
    const int result = mSource->UpdateMappings(text) ? 1 : 0;
    poco_notice(mLogger, Poco::format("Updated GamePad mappings from '%s': %?d", path, result));
}

// On false the outputs are untouched, and Connect fills in "Unknown" itself.
bool PdrGamePads::GetJoystickInfo(int slot, std::string& guid, std::string& name, bool& gamePad) {
    if (!mSource->IsPresent(slot)) {
        return false;
    }
    guid = mSource->GetGUID(slot);
    name = mSource->GetName(slot);
    gamePad = mSource->IsGamePad(slot);
    // A joystick without a mapping still counts as connected. Its named inputs stay 0, because
    // GetGamePadState fails for it in Update, but its raw buttons and axes can be read.
    if (!gamePad) {
        poco_warning(mLogger, "PluggedIn: !glfwJoystickIsGamepad");
    }
    return true;
}

const unsigned char* PdrGamePads::GetButtons(int slot, int& count) {
    count = 0;
    // The source adds the slot to a GLFW id unchecked, so the range has to be tested here.
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    return mSource->GetButtons(slot, count);
}

const float* PdrGamePads::GetAxes(int slot, int& count) {
    count = 0;
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    return mSource->GetAxes(slot, count);
}

void PdrGamePads::Update() {
    // The standard layout's buttons by input id 6 to 20.
    static constexpr struct {
        int id;
        int button;
    } kButtons[] = {
        {GamePadInput::BUTTON_A, GLFW_GAMEPAD_BUTTON_A},
        {GamePadInput::BUTTON_B, GLFW_GAMEPAD_BUTTON_B},
        {GamePadInput::BUTTON_X, GLFW_GAMEPAD_BUTTON_X},
        {GamePadInput::BUTTON_Y, GLFW_GAMEPAD_BUTTON_Y},
        {GamePadInput::BUTTON_UP, GLFW_GAMEPAD_BUTTON_DPAD_UP},
        {GamePadInput::BUTTON_DOWN, GLFW_GAMEPAD_BUTTON_DPAD_DOWN},
        {GamePadInput::BUTTON_LEFT, GLFW_GAMEPAD_BUTTON_DPAD_LEFT},
        {GamePadInput::BUTTON_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT},
        {GamePadInput::BUTTON_STICK_LEFT, GLFW_GAMEPAD_BUTTON_LEFT_THUMB},
        {GamePadInput::BUTTON_STICK_RIGHT, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB},
        {GamePadInput::BUMPER_LEFT, GLFW_GAMEPAD_BUTTON_LEFT_BUMPER},
        {GamePadInput::BUMPER_RIGHT, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER},
        {GamePadInput::BUTTON_START, GLFW_GAMEPAD_BUTTON_START},
        {GamePadInput::BUTTON_SELECT, GLFW_GAMEPAD_BUTTON_BACK},
        {GamePadInput::BUTTON_HOME, GLFW_GAMEPAD_BUTTON_GUIDE},
    };
    for (int slot = 0; slot < kSlotCount; ++slot) {
        GamePadState* state = GetState(slot);
        const bool present = mSource->IsPresent(slot);
        // Acting only on a difference raises one event per plug or unplug, not one per update.
        if (present != state->IsConnected()) {
            if (present) {
                Connect(slot);
            } else {
                Disconnect(slot);
            }
        }
        if (!state->IsConnected()) {
            continue;
        }
        PadState pad;
        if (!mSource->GetGamePadState(slot, pad)) {
            // The slot stays connected but its inputs drop to 0. The sticks are disarmed as well,
            // so each must pass through the dead zone again once the state can be read.
            state->Reset();
            continue;
        }
        // The six axes in layout order: left X, left Y, right X, right Y, left and right trigger.
        for (int axis = 0; axis <= GLFW_GAMEPAD_AXIS_LAST; ++axis) {
            // Relies on the six axis ids being consecutive in GLFW's order. Axis 4, the left
            // trigger, goes to STICK_LEFT_X + 4, past the four stick axes, so SetInput applies no
            // dead zone to it.
            state->SetInput(GamePadInput::STICK_LEFT_X + axis, pad.axes[axis]);
        }
        for (const auto& b : kButtons) {
            // Released buttons are written too, so that adapters see the release as a change.
            state->SetInput(b.id, pad.buttons[b.button] == GLFW_PRESS ? 1.0f : 0.0f);
        }
    }
}

} // namespace v
