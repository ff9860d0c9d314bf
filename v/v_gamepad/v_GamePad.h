#pragma once

// Gamepads: the manager watches four slots and keeps the state of the 21 named inputs of
// each; the event adapters follow one slot each and turn its state into events. All of
// them are updated on the main thread once per main-loop turn, and their events are
// immediate: handlers run inside Update.

#include "v_app/v_Updateable.h"
#include "v_events/v_Event.h"
#include "v_gamepad/v_GamePadInput.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

class GamePads;

class GamePadSlot {
public:
    enum Type : std::int32_t {
        SLOT_0 = 0,
        SLOT_1 = 1,
        SLOT_2 = 2,
        SLOT_3 = 3,
        COUNT = 4,
    };
};

/// The state of one slot.
class GamePadState {
public:
    /// Magnitude up to which a stick axis reads 0 and arms.
    static constexpr float kDeadZone = 0.1f;

    GamePadState(GamePads* manager, int slot);

    /// The manager's raw joystick buttons (bytes) and axes of this slot, with their count;
    /// null and 0 when there are none.
    const unsigned char* GetButtons(int& count) const;
    const float* GetAxes(int& count) const;

    /// Stores an input value: ids above 20 are ignored; non-finite values read 0; stick
    /// axes (ids 0 to 3) read 0 inside the dead zone, where they arm, 0 outside -1..1,
    /// where they disarm, and 0 until armed.
    void SetInput(int id, float value);
    /// Values 0 and every stick axis disarmed.
    void Reset();
    /// Back to the disconnected state: not connected, no mapping, GUID and name
    /// "Unknown", values reset.
    void Clear();

    int GetSlot() const { return mSlot; }
    bool IsConnected() const { return mConnected; }
    bool IsGamePad() const { return mGamePad; }
    const std::string& GetGUID() const { return mGUID; }
    const std::string& GetName() const { return mName; }
    float GetValue(int id) const;
    const std::array<float, GamePadInput::COUNT>& GetValues() const { return mValues; }
    bool IsArmed(int axis) const;

private:
    friend class GamePads;

    GamePads* mManager;
    int mSlot;
    bool mConnected = false;
    bool mGamePad = false;
    std::string mGUID = "Unknown";
    std::string mName = "Unknown";
    std::array<float, GamePadInput::COUNT> mValues{};
    std::uint8_t mArmed = 0;
};

/// The gamepad manager: the four slot states and the connected and disconnected events.
class GamePads : public Updateable {
public:
    static constexpr int kSlotCount = GamePadSlot::COUNT;

    /// The process-wide manager over the window system, made on the first call.
    static GamePads* GetInstance();

    ~GamePads() override;

    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    /// How often the slots are looked at while none holds a joystick: a plugged one is noticed
    /// within this time, and an idle program does not wake every turn for it.
    static constexpr double kPlugLookMillis = 250.0;

    /// Follows the slots: plugs, unplugs and the input values.
    void Update() override = 0;
    /// Every turn while a slot holds a joystick (its input is read each turn); otherwise the
    /// next look for a plugged one.
    double GetNextDue(double now) const override;
    /// The raw joystick buttons and axes of a slot; none in the base.
    virtual const unsigned char* GetButtons(int slot, int& count);
    virtual const float* GetAxes(int slot, int& count);

    /// A joystick came into the slot: takes its GUID, name and mapping flag, resets the
    /// values and raises the connected event.
    void Connect(int slot);
    /// The slot's joystick left: clears the state and raises the disconnected event.
    void Disconnect(int slot);
    /// Raises the connected event for every connected slot, in slot order.
    void AnnounceConnected();

    /// The state of a slot 0 to 3; null for any other number.
    GamePadState* GetState(int slot);
    const GamePadState* GetState(int slot) const;

    Event<GamePadSlot::Type> ConnectedEvent;
    Event<GamePadSlot::Type> DisconnectedEvent;

protected:
    /// Registers with the application as an updateable (when there is one).
    GamePads();
    /// What the window system says of the joystick in a slot; false when it has none.
    virtual bool GetJoystickInfo(int slot, std::string& guid, std::string& name, bool& gamePad) = 0;

private:
    std::array<std::unique_ptr<GamePadState>, kSlotCount> mStates;
};

/// Follows one slot and raises connected, disconnected and one input event per input
/// whose value changed.
class GamePadEventAdapter : public Updateable {
public:
    /// Follows the slot of the process-wide manager.
    explicit GamePadEventAdapter(int slot);
    /// Follows the slot of the given manager.
    GamePadEventAdapter(int slot, GamePads& manager);
    ~GamePadEventAdapter() override;

    GamePadEventAdapter(const GamePadEventAdapter&) = delete;
    GamePadEventAdapter& operator=(const GamePadEventAdapter&) = delete;

    void Update() override;
    /// Every turn while its slot holds a joystick or its connection changed; never otherwise (the
    /// manager's look at the slots brings the next turn).
    double GetNextDue(double now) const override;

    int GetSlot() const { return mSlot; }
    bool IsConnected() const { return mConnected; }
    /// Whether the slot's joystick has a gamepad mapping.
    bool IsGamePad() const;
    const std::string& GetName() const { return mName; }
    const std::string& GetGUID() const { return mGUID; }
    /// The adapter's copy of an input's value; 0 for ids outside 0 to 20.
    float GetValue(int id) const;
    const GamePadState* GetState() const { return mState; }

    Event<VoidEventArg> ConnectedEvent;
    Event<VoidEventArg> DisconnectedEvent;
    Event<GamePadInput::Type> InputEvent;

protected:
    GamePadState* mState = nullptr;
    bool mConnected = false;

private:
    void Register();

    std::string mName;
    std::string mGUID;
    int mSlot;
    std::array<float, GamePadInput::COUNT> mValues{};
};

/// An adapter that also raises events for the slot's raw joystick axes and buttons.
class GamePadRawEventAdapter : public GamePadEventAdapter {
public:
    explicit GamePadRawEventAdapter(int slot);
    GamePadRawEventAdapter(int slot, GamePads& manager);

    /// Raw axis events, raw button events, then the events of the named inputs.
    void Update() override;

    /// The copies of the raw axes and buttons (empty until first seen).
    const std::vector<float>& GetRawAxes() const { return mAxes; }
    const std::vector<unsigned char>& GetRawButtons() const { return mButtons; }

    /// Payload: the index of the raw axis or button that changed.
    Event<std::uint64_t> RawButtonEvent;
    Event<std::uint64_t> RawAxisEvent;

private:
    int mAxisCount = 0;
    std::vector<float> mAxes;
    int mButtonCount = 0;
    std::vector<unsigned char> mButtons;
};

} // namespace v
