#pragma once

// The gamepad manager over GLFW's joysticks and gamepad mappings. At construction it
// hands the optional mapping file "gamecontrollerdb.txt" of the configuration folder to
// GLFW and connects the slots that already hold a joystick.

#include "v_gamepad/v_GamePad.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <memory>
#include <string>

namespace v {

class PdrGamePads : public GamePads {
public:
    /// Largest mapping file handed to the window system.
    static constexpr std::size_t kMaxMappingFileSize = 16u * 1024u * 1024u;

    /// One joystick's gamepad state in GLFW's standard layout.
    struct PadState {
        unsigned char buttons[15] = {};
        float axes[6] = {};
    };

    /// What the window system reports of the joysticks in slots 0 to 3.
    class Source {
    public:
        virtual ~Source() = default;
        virtual bool IsPresent(int slot) = 0;
        virtual std::string GetGUID(int slot) = 0;
        virtual std::string GetName(int slot) = 0;
        virtual bool IsGamePad(int slot) = 0;
        /// False when the joystick has no gamepad mapping.
        virtual bool GetGamePadState(int slot, PadState& state) = 0;
        virtual const unsigned char* GetButtons(int slot, int& count) = 0;
        virtual const float* GetAxes(int slot, int& count) = 0;
        /// Adds or replaces gamepad mappings from text; true when the text was accepted.
        virtual bool UpdateMappings(const std::string& text) = 0;
    };

    /// Over GLFW (the window system must be initialised).
    PdrGamePads();
    /// Over another source of joysticks.
    explicit PdrGamePads(std::unique_ptr<Source> source);
    ~PdrGamePads() override;

    void Update() override;
    const unsigned char* GetButtons(int slot, int& count) override;
    const float* GetAxes(int slot, int& count) override;

protected:
    bool GetJoystickInfo(int slot, std::string& guid, std::string& name, bool& gamePad) override;

private:
    void LoadMappings();

    std::unique_ptr<Source> mSource;
    Poco::Logger& mLogger;
};

} // namespace v
