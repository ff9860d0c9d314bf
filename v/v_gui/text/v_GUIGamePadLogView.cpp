/*
 * Turns controller events into log lines. Activating builds one adapter per slot and connects its
 * events to the handlers here; a handler finds the adapter behind the sender, applies the filters
 * that concern it and formats a line for the log view. Input and raw events say only which input
 * changed, so those handlers read the value back from the adapter. Deactivating writes the closing
 * lines, then drops the adapters and their subscriptions.
 */
#include "v_gui/text/v_GUIGamePadLogView.h"

#include "v_gui/text/v_SyntaxHighlighters.h"

#include <Poco/Timestamp.h>

#include <string>

namespace v {

namespace {

std::string Endpoint(const GamePadEventAdapter& adapter) {
    return "ENDPOINT(" + GUILogView::ForeignText(adapter.GetName()) + ")";
}

} // namespace

GUIGamePadLogView::GUIGamePadLogView(GamePads* manager)
    : GUITrafficLogView("gamePadLogView", new SyntaxHighlightingGamePadLog()), mManager(manager) {
    // A bitset starts with all bits off, whereas the two kind masks get their bits from their
    // initialisers.
    mInputFilter.set();
}

GUIGamePadLogView::~GUIGamePadLogView() {
    // Done here, while the adapters and the base's log view still exist, as the last disconnect
    // lines need both. If the view is already inactive, the call returns at once.
    SetActive(false);
}

void GUIGamePadLogView::SetLineKind(int kind, bool on) {
    SetBit(mLineKinds, kind, on);
}

void GUIGamePadLogView::SetRawKind(int kind, bool on) {
    SetBit(mRawKinds, kind, on);
}

void GUIGamePadLogView::SetInputFilter(int input, bool on) {
    // bitset::set throws for a position outside the set, so the range is tested first.
    if (input >= 0 && input < kInputCount)
        mInputFilter.set(static_cast<std::size_t>(input), on);
}

GamePadRawEventAdapter* GUIGamePadLogView::GetAdapter(int slot) const {
    if (slot < 0 || slot >= GamePads::kSlotCount)
        return nullptr;
    return mAdapters[static_cast<std::size_t>(slot)].get();
}

// The sender arrives as an untyped pointer. The address of an adapter's GamePadEventAdapter part
// can differ from that of the whole object, so both are compared, and either one identifies the
// adapter.
GamePadRawEventAdapter* GUIGamePadLogView::FindAdapter(const void* sender) const {
    for (const auto& adapter : mAdapters) {
        if (adapter != nullptr &&
            (sender == adapter.get() || sender == static_cast<GamePadEventAdapter*>(adapter.get())))
            return adapter.get();
    }
    return nullptr;
}

void GUIGamePadLogView::SetActive(bool active) {
    if (active == mActive)
        return;
    mActive = active;
    if (mActive) {
        for (int slot = 0; slot < GamePads::kSlotCount; ++slot) {
            auto& adapter = mAdapters[static_cast<std::size_t>(slot)];
            adapter = mManager != nullptr ? std::make_unique<GamePadRawEventAdapter>(slot, *mManager)
                                          : std::make_unique<GamePadRawEventAdapter>(slot);
        }
        mAdapterSubscriptions.Clear();
        for (const auto& adapter : mAdapters) {
            mAdapterSubscriptions += adapter->ConnectedEvent.Connect(this, &GUIGamePadLogView::OnConnect);
            mAdapterSubscriptions +=
                adapter->DisconnectedEvent.Connect(this, &GUIGamePadLogView::OnDisconnect);
            mAdapterSubscriptions += adapter->InputEvent.Connect(this, &GUIGamePadLogView::OnInput);
            mAdapterSubscriptions += adapter->RawButtonEvent.Connect(this, &GUIGamePadLogView::OnRawButton);
            mAdapterSubscriptions += adapter->RawAxisEvent.Connect(this, &GUIGamePadLogView::OnRawAxis);
        }
    } else {
        for (auto& adapter : mAdapters) {
            if (adapter == nullptr)
                continue;
            // Written before the reset, since the name is read from the adapter. OnDisconnect
            // takes no part in this, so its line kind test does not apply.
            if (adapter->IsConnected())
                GetLogView()->AddLine("DISCONNECT | " + Endpoint(*adapter), Poco::Timestamp());
            adapter.reset();
        }
        // The adapters took their events with them.
        mAdapterSubscriptions.Clear();
    }
    // Comes last, so that whoever is told finds the adapters already made or already gone.
    NotifyActiveChanged(mActive);
}

bool GUIGamePadLogView::OnConnect(void* sender, VoidEventArg& /*arg*/) {
    const GamePadRawEventAdapter* adapter = FindAdapter(sender);
    if (adapter == nullptr || !Bit(mLineKinds, CONNECT_LINES))
        return false;
    std::string line = "CONNECT    | " + Endpoint(*adapter);
    // The warning is added to the same line, so a controller without a mapping still makes one
    // entry.
    if (!adapter->IsGamePad())
        line += " WARNING(No controller mapping found for GUID '" +
                GUILogView::ForeignText(adapter->GetGUID()) + "')";
    GetLogView()->AddLine(line, Poco::Timestamp());
    return false;
}

bool GUIGamePadLogView::OnDisconnect(void* sender, VoidEventArg& /*arg*/) {
    const GamePadRawEventAdapter* adapter = FindAdapter(sender);
    if (adapter != nullptr && Bit(mLineKinds, DISCONNECT_LINES))
        GetLogView()->AddLine("DISCONNECT | " + Endpoint(*adapter), Poco::Timestamp());
    return false;
}

// Gives named inputs, raw buttons and raw axes the same line layout; they differ only in the type
// text and in how the value was turned into text.
void GUIGamePadLogView::AddInputLine(const GamePadRawEventAdapter& adapter, const std::string& type,
                                     const std::string& value) {
    GetLogView()->AddLine("INPUT      | " + Endpoint(adapter) + " TYPE(" + type + ") VALUE(" + value + ")",
                          Poco::Timestamp());
}

bool GUIGamePadLogView::OnInput(void* sender, GamePadInput::Type& input) {
    const GamePadRawEventAdapter* adapter = FindAdapter(sender);
    // The range test must precede mInputFilter.test, which throws for a position past the last
    // bit.
    if (adapter == nullptr || !Bit(mLineKinds, INPUT_LINES) || input < 0 || input >= kInputCount ||
        !mInputFilter.test(static_cast<std::size_t>(input)))
        return false;
    AddInputLine(*adapter, GamePadInput::ToString(input), GUILogView::FloatText(adapter->GetValue(input)));
    return false;
}

// Needs both INPUT_LINES and RAW_BUTTONS; the filter for named inputs has no say here. Number 3
// with a 1 at index 3 of the list gives TYPE(BUTTON 3) VALUE(1).
bool GUIGamePadLogView::OnRawButton(void* sender, std::uint64_t& number) {
    const GamePadRawEventAdapter* adapter = FindAdapter(sender);
    if (adapter == nullptr || !Bit(mLineKinds, INPUT_LINES) || !Bit(mRawKinds, RAW_BUTTONS))
        return false;
    const auto& buttons = adapter->GetRawButtons();
    // A number past the end of the list is written as 0 and not read from beyond it.
    const int state = number < buttons.size() ? buttons[number] : 0;
    AddInputLine(*adapter, "BUTTON " + std::to_string(number), std::to_string(state));
    return false;
}

bool GUIGamePadLogView::OnRawAxis(void* sender, std::uint64_t& number) {
    const GamePadRawEventAdapter* adapter = FindAdapter(sender);
    if (adapter == nullptr || !Bit(mLineKinds, INPUT_LINES) || !Bit(mRawKinds, RAW_AXES))
        return false;
    const auto& axes = adapter->GetRawAxes();
    // The same guard as for buttons: with four axes, number 4 is written as 0.
    const float value = number < axes.size() ? axes[number] : 0.0f;
    AddInputLine(*adapter, "AXIS " + std::to_string(number), GUILogView::FloatText(value));
    return false;
}

} // namespace v
