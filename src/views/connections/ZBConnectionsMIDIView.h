#pragma once

// The MIDI page of the connections dialog: one collapsible row per MIDI connection, each editing
// a working copy of its description (enabled, the send and the receive port by name). The port
// menus list the MIDI manager's endpoints (those switched off in the MIDI options greyed) and then
// the enabled bridge connections as "<Bridge N>", taken from the dialog's bridge page, so edits
// not yet applied count. The page follows the manager's endpoint events for its whole life.
// Main thread only; a name that matches no port is kept as typed.

#include "connections/ZBConnections.h"
#include "views/connections/ZBConnectionRow.h"

#include <array>
#include <functional>

namespace v {
class GUIButton;
class GUILabel;
class GUITextField;
} // namespace v

/// One MIDI connection.
class ZBMIDIConnectionView : public ZBConnectionRow {
public:
    using Ptr = v::RefPtr<ZBMIDIConnectionView>;

    /// Its port icons in the icon face (a font id).
    ZBMIDIConnectionView(std::size_t index, int32_t iconFont);
    ~ZBMIDIConnectionView() override;

    const ZBMIDIConnectionDescription& GetConnection() const { return mConnection; }
    /// Takes the description and shows it.
    void SetConnection(const ZBMIDIConnectionDescription& connection);
    /// Shows the working copy.
    void Refresh();

    v::GUITextField* GetSendField() const { return mSendField; }
    v::GUITextField* GetReceiveField() const { return mReceiveField; }
    v::GUIButton* GetSendButton() const { return mSendButton; }
    v::GUIButton* GetReceiveButton() const { return mReceiveButton; }
    v::GUIView* GetSummary() const { return mSummary; }
    v::GUILabel* GetSendSummary() const { return mSendName; }
    v::GUILabel* GetReceiveSummary() const { return mReceiveName; }

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);
    bool OnButton(void* sender, bool& pressed);

    ZBMIDIConnectionDescription mConnection;
    v::GUIPart<v::GUIView> mSummary;
    v::GUIPart<v::GUILabel> mReceiveIcon;
    v::GUIPart<v::GUILabel> mReceiveName;
    v::GUIPart<v::GUILabel> mSendName;
    v::GUIPart<v::GUILabel> mSendIcon;
    v::GUIPart<v::GUIView> mSendLine;
    v::GUIPart<v::GUIView> mReceiveLine;
    v::GUIPart<v::GUITextField> mSendField;
    v::GUIPart<v::GUITextField> mReceiveField;
    v::GUIPart<v::GUIButton> mSendButton;
    v::GUIPart<v::GUIButton> mReceiveButton;
    v::Subscriptions mSubscriptions;
};

class ZBConnectionsMIDIView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBConnectionsMIDIView>;
    /// The bridge connections as the dialog holds them now.
    using BridgeSource = std::function<ZBConnections::BridgeList()>;

    static constexpr std::size_t kRowCount = ZBConnections::kMIDICount;
    static constexpr float kMenuWidth = 180.0f;

    /// Rows from the set's MIDI list; the port menus filled and the endpoint events followed.
    ZBConnectionsMIDIView(ZBConnections& connections, BridgeSource bridges, int32_t iconFont);
    ~ZBConnectionsMIDIView() override;

    void SetConnections(const ZBConnections::MIDIList& connections);
    /// Always ten descriptions, in row order.
    ZBConnections::MIDIList GetConnections() const;
    /// Refills both port menus; without a MIDI manager they keep their items.
    void UpdatePortMenus();

    ZBMIDIConnectionView* GetRow(std::size_t index) const {
        return index < kRowCount ? mRows[index] : nullptr;
    }
    v::GUIMenu* GetReceiveMenu() const { return const_cast<v::GUIMenu*>(mReceiveMenu.get()); }
    v::GUIMenu* GetSendMenu() const { return const_cast<v::GUIMenu*>(mSendMenu.get()); }

private:
    bool OnButton(void* sender, bool& pressed);
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);
    bool OnMIDIEndpoint(void* sender, v::MIDIEndpoint*& endpoint);
    void FillPortMenu(v::GUIMenu& menu, const std::vector<v::MIDIEndpoint*>& endpoints,
                      const ZBConnections::BridgeList& bridges);

    ZBConnections& mConnections;
    BridgeSource mBridges;
    v::GUIMenu::Ptr mReceiveMenu;
    v::GUIMenu::Ptr mSendMenu;
    std::array<ZBMIDIConnectionView*, kRowCount> mRows{};
    std::size_t mCurrentRow = 0;
    /// The rows', the menus' and the MIDI manager's events.
    v::Subscriptions mSubscriptions;
};
