#pragma once

// A gamepad manager whose four slots the test plugs, moves and unplugs by hand: each slot's
// joystick has a GUID, a name, a mapping flag and raw axes and buttons the test sets. Main thread.

#include <v_gamepad/v_GamePad.h>

#include <array>
#include <string>
#include <vector>

namespace gamepadtest {

class TestPads : public v::GamePads {
public:
    struct Pad {
        std::string guid = "030000005e0400008e02000010010000";
        std::string name = "Pad One";
        bool mapped = true;
        std::vector<float> axes;
        std::vector<unsigned char> buttons;
    };

    void Update() override {}
    const unsigned char* GetButtons(int slot, int& count) override {
        count = static_cast<int>(pads[static_cast<std::size_t>(slot)].buttons.size());
        return count > 0 ? pads[static_cast<std::size_t>(slot)].buttons.data() : nullptr;
    }
    const float* GetAxes(int slot, int& count) override {
        count = static_cast<int>(pads[static_cast<std::size_t>(slot)].axes.size());
        return count > 0 ? pads[static_cast<std::size_t>(slot)].axes.data() : nullptr;
    }

    std::array<Pad, 4> pads;

protected:
    bool GetJoystickInfo(int slot, std::string& guid, std::string& name, bool& gamePad) override {
        const Pad& pad = pads[static_cast<std::size_t>(slot)];
        guid = pad.guid;
        name = pad.name;
        gamePad = pad.mapped;
        return true;
    }
};

} // namespace gamepadtest
