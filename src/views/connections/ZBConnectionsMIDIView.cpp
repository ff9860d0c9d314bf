/*
 * A MIDI row edits a working copy of its description and shows it in two forms: a summary of the
 * ports in use when collapsed, and two editable fields when expanded. The page fills one menu with
 * inputs for the receive ports and one with outputs for the send ports, adding the enabled bridges
 * to both. A port button stores its row's index and opens the matching menu, and the text of the
 * chosen item becomes the port name in that row. MIDI endpoint events refill the menus, while a
 * changed bridge appears only after the next call of UpdatePortMenus.
 */
#include "views/connections/ZBConnectionsMIDIView.h"

#include "connections/ZBConnectionsHost.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_midi/v_MIDI.h"

#include <string>

namespace {

// Icon given to the check mark of the "None" item in an empty port menu.
constexpr int32_t kWaitingIcon = 23;

} // namespace

// --- Row

ZBMIDIConnectionView::ZBMIDIConnectionView(std::size_t index, int32_t iconFont)
    : ZBConnectionRow(index, true) {
    // The summary and both edit lines are built once and kept; Refresh only switches which of them
    // are visible.
    mSummary = AddLine("summary");
    mReceiveIcon = AddPortIcon(*mSummary.Get(), iconFont);
    mReceiveName = AddFillLabel(*mSummary.Get(), v::GUIAlign::START);
    mSendName = AddFillLabel(*mSummary.Get(), v::GUIAlign::END);
    mSendIcon = AddPortIcon(*mSummary.Get(), iconFont);

    mSendLine = AddLine("send");
    AddLineLabel(*mSendLine.Get(), "Send Port:");
    mSendField = AddField(*mSendLine.Get(), 0.0f);
    // The page's OnButton tells the two port buttons apart by the name "send", so a new name here
    // needs the same change there.
    mSendButton = AddBrowseButton(*mSendLine.Get(), "send");
    mReceiveLine = AddLine("receive");
    AddLineLabel(*mReceiveLine.Get(), "Receive Port:");
    mReceiveField = AddField(*mReceiveLine.Get(), 0.0f);
    mReceiveButton = AddBrowseButton(*mReceiveLine.Get(), "receive");

    mSubscriptions =
        v::Subscriptions(GetCheckbox()->Changed.Connect(this, &ZBMIDIConnectionView::OnChange),
                         mSendField->TextChanged.Connect(this, &ZBMIDIConnectionView::OnChange),
                         mReceiveField->TextChanged.Connect(this, &ZBMIDIConnectionView::OnChange),
                         GetExpandButton()->Pressed.Connect(this, &ZBMIDIConnectionView::OnButton));
    Refresh();
}

ZBMIDIConnectionView::~ZBMIDIConnectionView() = default;

void ZBMIDIConnectionView::SetConnection(const ZBMIDIConnectionDescription& connection) {
    mConnection = connection;
    Refresh();
}

void ZBMIDIConnectionView::Refresh() {
    const bool receive = !mConnection.receiveInterface.empty();
    const bool send = !mConnection.sendInterface.empty();
    // One port is enough for an active state, so a connection that only sends or only receives
    // counts as complete.
    ShowState(mConnection.enabled && (receive || send));
    GetCheckbox()->SetChecked(mConnection.enabled);
    // The summary needs a collapsed row and at least one port. With only a send port set, it shows
    // the send name and icon while the receive pair is hidden; expanding the row hides the whole
    // line.
    mSummary->SetVisible(!IsExpanded() && (receive || send));
    mReceiveIcon->SetVisible(receive);
    mReceiveName->SetVisible(receive);
    mReceiveName->SetText(mConnection.receiveInterface);
    mSendName->SetText(mConnection.sendInterface);
    mSendName->SetVisible(send);
    mSendIcon->SetVisible(send);
    mSendLine->SetVisible(IsExpanded());
    mReceiveLine->SetVisible(IsExpanded());
    mSendField->SetText(mConnection.sendInterface);
    mReceiveField->SetText(mConnection.receiveInterface);
}

bool ZBMIDIConnectionView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    // Only the part that belongs to the sender is read back, and Refresh then brings summary,
    // fields and state in line with the copy.
    if (sender == GetCheckbox())
        mConnection.enabled = GetCheckbox()->IsChecked();
    else if (sender == mSendField.Get())
        mConnection.sendInterface = mSendField->GetText();
    else if (sender == mReceiveField.Get())
        mConnection.receiveInterface = mReceiveField->GetText();
    Refresh();
    return true;
}

bool ZBMIDIConnectionView::OnButton(void* sender, bool& pressed) {
    // The visible lines depend on IsExpanded, so the row is redrawn when ToggleOnExpand reports
    // true.
    if (ToggleOnExpand(static_cast<v::GUIView*>(sender), pressed))
        Refresh();
    return true;
}

// --- Page

ZBConnectionsMIDIView::ZBConnectionsMIDIView(ZBConnections& connections, BridgeSource bridges,
                                             int32_t iconFont)
    : mConnections(connections), mBridges(std::move(bridges)) {
    ZBConnectionsPage::SetUp(*this);

    const ZBConnections::MIDIList& list = mConnections.GetMIDIConnections();
    // Stops at the shorter of the list and mRows; rows not made stay null, and GetRow hands that
    // null on.
    for (std::size_t i = 0; i < list.size() && i < kRowCount; ++i) {
        auto& row = Add<ZBMIDIConnectionView>(i, iconFont);
        // Both buttons share one handler, which finds the row by index and the direction by the
        // button's name.
        mSubscriptions += row.GetSendButton()->Pressed.Connect(this, &ZBConnectionsMIDIView::OnButton);
        mSubscriptions += row.GetReceiveButton()->Pressed.Connect(this, &ZBConnectionsMIDIView::OnButton);
        row.SetConnection(list[i]);
        mRows[i] = &row;
    }

    mReceiveMenu = v::GUIMenu::Ptr(new v::GUIMenu(), false);
    mSendMenu = v::GUIMenu::Ptr(new v::GUIMenu(), false);
    for (v::GUIMenu* menu : {mReceiveMenu.get(), mSendMenu.get()}) {
        menu->SetWidth(kMenuWidth);
        mSubscriptions += menu->ItemSelected.Connect(this, &ZBConnectionsMIDIView::OnMenuItem);
    }
    // This already calls the bridge source, so whatever the source reads must exist before this
    // page is constructed.
    UpdatePortMenus();

    // The manager may go before the page: its subscriptions then end with nothing to do.
    if (v::MIDI* midi = mConnections.GetHost().GetMIDI(true)) {
        for (auto* event : {&midi->mEndpointAdded, &midi->mEndpointRemoved, &midi->mEndpointChanged})
            mSubscriptions += event->Connect(this, &ZBConnectionsMIDIView::OnMIDIEndpoint);
    }
}

ZBConnectionsMIDIView::~ZBConnectionsMIDIView() = default;

void ZBConnectionsMIDIView::SetConnections(const ZBConnections::MIDIList& connections) {
    ZBConnectionsPage::Load(mRows, connections);
}

ZBConnections::MIDIList ZBConnectionsMIDIView::GetConnections() const {
    return ZBConnectionsPage::Collect<ZBConnections::MIDIList>(mRows);
}

void ZBConnectionsMIDIView::UpdatePortMenus() {
    v::MIDI* midi = mConnections.GetHost().GetMIDI(true);
    if (midi == nullptr)
        return;
    // Calling an empty std::function throws, so a page without a source uses a default list
    // instead.
    const ZBConnections::BridgeList bridges = mBridges ? mBridges() : ZBConnections::BridgeList();
    // The manager answers copies of its lists, taken under its lock.
    FillPortMenu(*mReceiveMenu, midi->GetInputs(), bridges);
    // The same bridges go into both menus, as a bridge can serve either direction.
    FillPortMenu(*mSendMenu, midi->GetOutputs(), bridges);
}

void ZBConnectionsMIDIView::FillPortMenu(v::GUIMenu& menu, const std::vector<v::MIDIEndpoint*>& endpoints,
                                         const ZBConnections::BridgeList& bridges) {
    menu.RemoveAllItems();
    for (const v::MIDIEndpoint* endpoint : endpoints) {
        menu.AddItem(endpoint->GetName(), nullptr, "");
        // An inactive endpoint stays listed but cannot be chosen. The item just added is the last
        // one, hence the count minus one.
        if (!endpoint->IsActive())
            menu.SetItemEnabled(menu.GetItemCount() - 1, false);
    }
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        // The number is the position in the full list and not a count of the enabled ones: with
        // the first and third enabled, the items are "<Bridge 1>" and "<Bridge 3>". Since this
        // text is stored as the port name, it must not shift when another bridge is switched.
        if (bridges[i].enabled)
            menu.AddItem("<Bridge " + std::to_string(i + 1) + ">", nullptr, "");
    }
    // With no endpoint and no enabled bridge, a disabled placeholder is shown, so the menu is not
    // blank and "None" cannot be picked as a port name.
    if (menu.GetItemCount() == 0) {
        menu.AddItem("None", nullptr, "");
        menu.SetItemEnabled(0, false);
        menu.SetItemChecked(0, true, kWaitingIcon);
    }
}

bool ZBConnectionsMIDIView::OnButton(void* sender, bool& pressed) {
    // The event comes for press and release; only the press opens a menu.
    if (!pressed || sender == nullptr)
        return true;
    auto* button = static_cast<v::GUIButton*>(sender);
    // Remembered until OnMenuItem, which receives the menu as its sender and cannot tell the row
    // from it.
    mCurrentRow = ZBConnectionRow::ReadIndex(*button);
    ZBMIDIConnectionView* row = GetRow(mCurrentRow);
    if (row == nullptr)
        return true;
    if (button->GetName() == "send")
        ZBConnectionRow::ShowMenuBelow(*mSendMenu, *row->GetSendField());
    else
        ZBConnectionRow::ShowMenuBelow(*mReceiveMenu, *row->GetReceiveField());
    return true;
}

bool ZBConnectionsMIDIView::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    auto* menu = static_cast<v::GUIMenu*>(sender);
    ZBMIDIConnectionView* row = GetRow(mCurrentRow);
    if (menu == nullptr || row == nullptr)
        return true;
    // The item's text is stored, not its position, so refilling the menu in another order does not
    // change a row's port.
    const std::string text = menu->GetItemText(menu->GetHighlightedItem());
    // Working on a copy of the row's description keeps enabled and the other port; SetConnection
    // then stores and shows the result.
    ZBMIDIConnectionDescription connection = row->GetConnection();
    if (menu == mReceiveMenu.get())
        connection.receiveInterface = text;
    else
        connection.sendInterface = text;
    row->SetConnection(connection);
    return true;
}

bool ZBConnectionsMIDIView::OnMIDIEndpoint(void* /*sender*/, v::MIDIEndpoint*& /*endpoint*/) {
    // Whichever endpoint changed, both menus are refilled in full, so the event's argument is not
    // needed.
    UpdatePortMenus();
    return false;
}
