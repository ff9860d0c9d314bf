/*
 * Filters gamepad input per slot and turns its changes into events. A concrete manager's Update
 * writes values into GamePadState; an adapter's Update compares them with its own copies and
 * raises an event for each difference. Manager and adapters register with the application when
 * built, and GetNextDue tells it when they next need a turn. An adapter keeps a plain pointer to a
 * state the manager owns, so the manager must outlive it.
 */
#include "v_gamepad/v_GamePad.h"

#include "v_app/v_App.h"
#include "v_gamepad/native/v_GamePad_GLFW.h"

#include <cmath>

namespace v {

namespace {

constexpr int kStickAxisCount = 4;

void RegisterUpdateable(Updateable* updateable) {
    if (App* app = App::GetInstance()) {
        app->AddUpdateable(updateable);
    }
}

void UnregisterUpdateable(Updateable* updateable) {
    App* app = App::GetInstance();
    // The application may be exiting or gone when a static object, such as the manager in
    // GetInstance, is destroyed; nothing is removed then.
    if (app != nullptr && !app->IsExiting()) {
        app->RemoveUpdateable(updateable);
    }
}

bool IsValidSlot(int slot) {
    return slot >= 0 && slot < GamePads::kSlotCount;
}

} // namespace

// ---------------------------------------------------------------------------------------
// GamePadState

GamePadState::GamePadState(GamePads* manager, int slot) : mManager(manager), mSlot(slot) {}

const unsigned char* GamePadState::GetButtons(int& count) const {
    count = 0;
    return mManager != nullptr ? mManager->GetButtons(mSlot, count) : nullptr;
}

const float* GamePadState::GetAxes(int& count) const {
    count = 0;
    return mManager != nullptr ? mManager->GetAxes(mSlot, count) : nullptr;
}

void GamePadState::SetInput(int id, float value) {
    if (id < 0 || id >= GamePadInput::COUNT) {
        return;
    }
    const bool stick = id < kStickAxisCount;
    // One bit per stick axis: id 2 gives 4. Other inputs get 0, so the masks below leave mArmed
    // unchanged for them.
    const std::uint8_t bit = stick ? static_cast<std::uint8_t>(1u << id) : 0;
    float& stored = mValues[static_cast<std::size_t>(id)];
    // Must come before the range tests: NaN fails every comparison and would reach the last
    // branch. A stored NaN also differs from itself, so adapters would report a change on each
    // update.
    if (!std::isfinite(value)) {
        mArmed &= static_cast<std::uint8_t>(~bit);
        stored = 0.0f;
        return;
    }
    if (!stick) {
        stored = value;
        return;
    }
    // After a reset, 0.5 reads 0; 0.05 reads 0 and arms; 0.5 then reads 0.5. A value of 1.2 reads
    // 0 and disarms, so the next 0.5 reads 0 again.
    if (value < -1.0f || value > 1.0f) {
        mArmed &= static_cast<std::uint8_t>(~bit);
        stored = 0.0f;
    } else if (std::fabs(value) <= kDeadZone) {
        mArmed |= bit;
        stored = 0.0f;
    } else {
        // An armed value passes unscaled, so the output jumps from 0 to just above 0.1 at the edge
        // of the dead zone.
        stored = (mArmed & bit) != 0 ? value : 0.0f;
    }
}

void GamePadState::Reset() {
    mValues.fill(0.0f);
    mArmed = 0;
}

void GamePadState::Clear() {
    mConnected = false;
    mGamePad = false;
    mGUID = "Unknown";
    mName = "Unknown";
    Reset();
}

float GamePadState::GetValue(int id) const {
    if (id < 0 || id >= GamePadInput::COUNT) {
        return 0.0f;
    }
    return mValues[static_cast<std::size_t>(id)];
}

bool GamePadState::IsArmed(int axis) const {
    // The range is tested first, so the shift never gets a negative or oversized count.
    return axis >= 0 && axis < kStickAxisCount && (mArmed & (1u << axis)) != 0;
}

// ---------------------------------------------------------------------------------------
// GamePads

GamePads* GamePads::GetInstance() {
    // The constructor already asks GLFW for joysticks, so GLFW must be initialised before the
    // first call.
    static PdrGamePads instance;
    return &instance;
}

GamePads::GamePads() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        mStates[static_cast<std::size_t>(slot)] = std::make_unique<GamePadState>(this, slot);
    }
    // Registered only once every state exists, because GetNextDue uses them without a null check.
    RegisterUpdateable(this);
}

GamePads::~GamePads() {
    UnregisterUpdateable(this);
}

double GamePads::GetNextDue(double now) const {
    for (const std::unique_ptr<GamePadState>& state : mStates) {
        if (state->IsConnected())
            return now;
    }
    // With the last update at 1000 and no joystick connected, the next look is due at 1250.
    return GetLastUpdate() + kPlugLookMillis;
}

const unsigned char* GamePads::GetButtons(int, int& count) {
    count = 0;
    return nullptr;
}

const float* GamePads::GetAxes(int, int& count) {
    count = 0;
    return nullptr;
}

GamePadState* GamePads::GetState(int slot) {
    return IsValidSlot(slot) ? mStates[static_cast<std::size_t>(slot)].get() : nullptr;
}

const GamePadState* GamePads::GetState(int slot) const {
    return IsValidSlot(slot) ? mStates[static_cast<std::size_t>(slot)].get() : nullptr;
}

void GamePads::Connect(int slot) {
    GamePadState* state = GetState(slot);
    if (state == nullptr) {
        return;
    }
    state->Reset();
    std::string guid;
    std::string name;
    bool gamePad = false;
    // The slot is marked connected even when this fails, with "Unknown" for GUID and name.
    if (!GetJoystickInfo(slot, guid, name, gamePad)) {
        guid = "Unknown";
        name = "Unknown";
        gamePad = false;
    }
    state->mGUID = guid;
    state->mName = name;
    state->mGamePad = gamePad;
    state->mConnected = true;
    // Raised last, because handlers run inside the call and may read the state.
    ConnectedEvent.Notify(this, static_cast<GamePadSlot::Type>(slot));
}

void GamePads::Disconnect(int slot) {
    GamePadState* state = GetState(slot);
    if (state == nullptr) {
        return;
    }
    // Cleared before the event, so a handler reads "Unknown" from the state. An adapter's own
    // copies still hold the old name and GUID.
    state->Clear();
    DisconnectedEvent.Notify(this, static_cast<GamePadSlot::Type>(slot));
}

void GamePads::AnnounceConnected() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (mStates[static_cast<std::size_t>(slot)]->IsConnected()) {
            ConnectedEvent.Notify(this, static_cast<GamePadSlot::Type>(slot));
        }
    }
}

// ---------------------------------------------------------------------------------------
// GamePadEventAdapter

GamePadEventAdapter::GamePadEventAdapter(int slot) : GamePadEventAdapter(slot, *GamePads::GetInstance()) {}

GamePadEventAdapter::GamePadEventAdapter(int slot, GamePads& manager)
    : mState(manager.GetState(slot)), mSlot(slot) {
    // mConnected stays false even if the slot is in use, so the first Update raises
    // ConnectedEvent. A slot outside 0 to 3 leaves mState null and the adapter idle.
    if (mState != nullptr) {
        mName = mState->GetName();
        mGUID = mState->GetGUID();
    }
    RegisterUpdateable(this);
}

GamePadEventAdapter::~GamePadEventAdapter() {
    UnregisterUpdateable(this);
}

bool GamePadEventAdapter::IsGamePad() const {
    return mState != nullptr && mState->IsGamePad();
}

float GamePadEventAdapter::GetValue(int id) const {
    if (id < 0 || id >= GamePadInput::COUNT) {
        return 0.0f;
    }
    return mValues[static_cast<std::size_t>(id)];
}

double GamePadEventAdapter::GetNextDue(double now) const {
    // Both flags count: when the slot has just emptied, mConnected is still true and one more turn
    // is needed to raise DisconnectedEvent.
    if (mState == nullptr || (!mConnected && !mState->IsConnected()))
        return kNever;
    return now;
}

void GamePadEventAdapter::Update() {
    if (mState == nullptr) {
        return;
    }
    if (mState->IsConnected() != mConnected) {
        mConnected = mState->IsConnected();
        if (!mConnected) {
            DisconnectedEvent.Notify(this);
            // The input copies keep their last values while disconnected. A button that was at 1
            // and reads 0 after reconnecting is reported as a change then.
            return;
        }
        mName = mState->GetName();
        mGUID = mState->GetGUID();
        ConnectedEvent.Notify(this);
    }
    if (!mConnected) {
        return;
    }
    for (int id = 0; id < GamePadInput::COUNT; ++id) {
        const float value = mState->GetValue(id);
        float& copy = mValues[static_cast<std::size_t>(id)];
        if (value != copy) {
            // Stored before the event, which carries only the id, so that a handler calling
            // GetValue gets the new value. Inputs with higher ids still show their old copies at
            // that moment.
            copy = value;
            InputEvent.Notify(this, static_cast<GamePadInput::Type>(id));
        }
    }
}

// ---------------------------------------------------------------------------------------
// GamePadRawEventAdapter

GamePadRawEventAdapter::GamePadRawEventAdapter(int slot) : GamePadEventAdapter(slot) {}

GamePadRawEventAdapter::GamePadRawEventAdapter(int slot, GamePads& manager)
    : GamePadEventAdapter(slot, manager) {}

namespace {

// Brings a copy of raw values up to date, raising the event with the index of every
// value that changed. A change of the count drops the copy, which restarts from zeros.
template <class T>
void FollowRaw(const T* values, int count, int& storedCount, std::vector<T>& copy,
               Event<std::uint64_t>& event, const void* sender) {
    if (count < 0) {
        count = 0;
    }
    // Going from 6 values to 4 restarts with four zeros, so each of the four that is not 0 is
    // reported. The copy is thus either empty or exactly storedCount long, which keeps the index
    // below in range.
    if (count != storedCount) {
        storedCount = count;
        copy.clear();
    }
    if (count <= 0 || values == nullptr) {
        return;
    }
    if (copy.empty()) {
        copy.assign(static_cast<std::size_t>(count), T{});
    }
    for (int i = 0; i < count; ++i) {
        T& stored = copy[static_cast<std::size_t>(i)];
        if (values[i] != stored) {
            stored = values[i];
            event.Notify(sender, static_cast<std::uint64_t>(i));
        }
    }
}

} // namespace

void GamePadRawEventAdapter::Update() {
    // The base Update runs last, so mConnected is still that of the previous turn. Raw events
    // therefore start one update after ConnectedEvent. After an unplug, a count of 0 empties the
    // raw copies before DisconnectedEvent is raised.
    if (mConnected && mState != nullptr) {
        int count = 0;
        const float* axes = mState->GetAxes(count);
        FollowRaw(axes, count, mAxisCount, mAxes, RawAxisEvent, this);
        // Reusing count is fine because GetButtons sets it to 0 first.
        const unsigned char* buttons = mState->GetButtons(count);
        FollowRaw(buttons, count, mButtonCount, mButtons, RawButtonEvent, this);
    }
    GamePadEventAdapter::Update();
}

} // namespace v
