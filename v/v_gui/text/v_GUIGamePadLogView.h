#pragma once

// The gamepad log: a view whose only child is a log view coloured by the gamepad log's
// highlighter. While active it follows the four gamepad slots through one raw event adapter per
// slot and writes controllers connected and disconnected, changes of the named inputs and of the
// raw buttons and axes, for example
//   INPUT      | ENDPOINT(Pad One) TYPE(STICK_LEFT_X) VALUE(1)
//   INPUT      | ENDPOINT(Pad One) TYPE(BUTTON 3) VALUE(1)
// Controller names and GUIDs come from the device and go through GUILogView::ForeignText.
//
// Failures: none reported, nothing thrown; an input id outside 0 to 21 is ignored.
//
// Main thread only: the adapters are updated, and raise their events, on the main loop's turn.
// The view owns its adapters: they exist exactly while it is active.

#include "v_events/v_Event.h"
#include "v_gamepad/v_GamePad.h"
#include "v_gui/text/v_GUITrafficLogView.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace v {

class GUIGamePadLogView : public GUITrafficLogView {
public:
    using Ptr = RefPtr<GUIGamePadLogView>;

    /// Line kinds, bits of SetLineKind.
    enum LineKind { CONNECT_LINES = 0, DISCONNECT_LINES = 1, INPUT_LINES = 2 };
    /// Raw kinds, bits of SetRawKind.
    enum RawKind { RAW_BUTTONS = 0, RAW_AXES = 1 };
    static constexpr int kInputCount = 22;

    /// Inactive, every input, raw kind and line kind on. The adapters follow the given manager's
    /// slots (the process's one when none is given).
    explicit GUIGamePadLogView(GamePads* manager = nullptr);
    /// Deactivates, which writes the disconnect lines and deletes the adapters.
    ~GUIGamePadLogView() override;

    /// Activating makes the four adapters and writes nothing: connect lines come from their
    /// events. Deactivating writes a disconnect line for every connected controller, whatever
    /// the line kinds, and deletes the adapters.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }

    void SetLineKind(int kind, bool on);
    /// An input outside 0 to 21 is ignored.
    void SetInputFilter(int input, bool on);
    void SetRawKind(int kind, bool on);

    /// The adapter of a slot while active, else null.
    GamePadRawEventAdapter* GetAdapter(int slot) const;

    /// The adapters' handlers; each answers false. The sender is the adapter.
    bool OnConnect(void* sender, VoidEventArg& arg);
    bool OnDisconnect(void* sender, VoidEventArg& arg);
    bool OnInput(void* sender, GamePadInput::Type& input);
    bool OnRawButton(void* sender, std::uint64_t& number);
    bool OnRawAxis(void* sender, std::uint64_t& number);

private:
    /// The adapter that raised an event, or null for a sender that is none of ours.
    GamePadRawEventAdapter* FindAdapter(const void* sender) const;
    void AddInputLine(const GamePadRawEventAdapter& adapter, const std::string& type,
                      const std::string& value);

    bool mActive = false;
    GamePads* mManager;
    std::array<std::unique_ptr<GamePadRawEventAdapter>, GamePads::kSlotCount> mAdapters;
    std::bitset<kInputCount> mInputFilter;
    std::uint32_t mRawKinds = 0b11;
    std::uint32_t mLineKinds = 0b111;
    /// The adapters' events while active.
    Subscriptions mAdapterSubscriptions;
};

} // namespace v
