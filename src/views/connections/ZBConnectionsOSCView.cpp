/*
 * Edits OSC connections as rows of widgets over copies of their descriptions. A row's edits reach
 * OnChange, which writes to mConnection and then calls Refresh to set the widgets from it again,
 * so the copy is the state and the widgets only show it. The page makes the rows from the
 * connection set, hands lookup and socket results to the row of the same index, and shares two
 * service menus among the rows, with mCurrentRow remembering which row opened one. Edited copies
 * leave through GetConnections; the set's own list is not written here.
 */
#include "views/connections/ZBConnectionsOSCView.h"

#include "connections/ZBConnectionsHost.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"

#include <Poco/Format.h>

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

constexpr float kPopupWidth = 100.0f;
constexpr float kPortWidth = 50.0f;
/// U+2139, the information sign.
constexpr const char* kInfoGlyph = "\xE2\x84\xB9";

// Item order matters: Refresh selects by enum value and OnChange casts the selected index back to
// the enum, so the item at index n has to stand for the value n.
v::GUIPopup* AddPopup(v::GUIView& line, std::initializer_list<const char*> items) {
    auto& popup = line.Add<v::GUIPopup>();
    popup.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    popup.SetWidth(kPopupWidth);
    for (const char* item : items)
        popup.AddItem(item, item);
    return &popup;
}

// A negative port means "no port" and shows as an empty text, which ParsePort turns back into -1.
std::string PortText(int32_t port) {
    return port < 0 ? std::string() : std::to_string(port);
}

} // namespace

// --- Row

ZBOSCConnectionView::ZBOSCConnectionView(std::size_t index, int32_t iconFont) : ZBConnectionRow(index, true) {
    // The type label and popup sit between the check box and the space before "expand".
    v::GUIView& header = *GetHeader();
    // The helper takes no position, so the label is taken out again and inserted at 1, and the
    // popup likewise at 2. Refresh never shows both at once: the label belongs to the collapsed
    // row, the popup to the expanded one.
    mTypeLabel = AddFillLabel(header, v::GUIAlign::START);
    mTypeLabel->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    mTypeLabel->SetWidth(kPopupWidth);
    header.RemoveView(mTypeLabel);
    header.InsertView(1, mTypeLabel);
    mTypePopup = AddPopup(header, {"UDP", "TCP CLIENT", "TCP SERVER"});
    header.RemoveView(mTypePopup);
    header.InsertView(2, mTypePopup);

    // The receiving half is aligned to the start and the sending half to the end; Refresh hides
    // each half on its own.
    mSummary = AddLine("summary");
    mReceiveIcon = AddPortIcon(*mSummary.Get(), iconFont);
    mReceiveText = AddFillLabel(*mSummary.Get(), v::GUIAlign::START);
    mSendText = AddFillLabel(*mSummary.Get(), v::GUIAlign::END);
    mSendIcon = AddPortIcon(*mSummary.Get(), iconFont);

    mHostLine = AddLine("host");
    AddLineLabel(*mHostLine.Get(), "Host:");
    mHostField = AddField(*mHostLine.Get(), 0.0f);
    mBrowseButton = AddBrowseButton(*mHostLine.Get(), "browse");

    mSendPortLine = AddLine("send_port");
    AddLineLabel(*mSendPortLine.Get(), "Send Port:");
    mSendPortField = AddField(*mSendPortLine.Get(), kPortWidth);

    mReceivePortLine = AddLine("receive_port");
    AddLineLabel(*mReceivePortLine.Get(), "Receive Port:");
    mReceivePortField = AddField(*mReceivePortLine.Get(), kPortWidth);
    mInfoButton = &mReceivePortLine->Add<v::GUIButton>();
    mInfoButton->SetName("net_info");
    mInfoButton->GetLabel()->SetText(kInfoGlyph);
    mInfoButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    mInfoButton->SetWidth(25.0f);
    mInfoButton->SetMargins(0.0f, 0.0f, -7.0f, 0.0f);
    mInfoButton->SetFlag(v::GUIViewFlag::SHADING, false);
    mInfoButton->SetFlag(v::GUIViewFlag::HOVER_TRACKING, false);

    mFramingLine = AddLine("framing");
    AddLineLabel(*mFramingLine.Get(), "Framing:");
    mFramingPopup = AddPopup(*mFramingLine.Get(), {"OSC 1.0", "OSC 1.1"});

    mZeroConfLine = AddLine("zeroconf");
    AddLineLabel(*mZeroConfLine.Get(), "Zeroconf:");
    mZeroConfPopup = AddPopup(*mZeroConfLine.Get(), {"Disabled", "Default", "Custom"});
    // The empty name just fills in the two computer-named items for now; the page calls this again
    // with the real name.
    SetComputerName(std::string());
    mCustomField = AddField(*mZeroConfLine.Get(), 0.0f);

    // Connected once all widgets exist, because OnChange ends in Refresh, which touches the parts
    // of every line.
    mSubscriptions += GetCheckbox()->Changed.Connect(this, &ZBOSCConnectionView::OnChange);
    for (v::GUIPopup* popup : {mTypePopup.Get(), mFramingPopup.Get(), mZeroConfPopup.Get()})
        mSubscriptions += popup->SelectionChanged.Connect(this, &ZBOSCConnectionView::OnChange);
    for (v::GUITextField* field :
         {mHostField.Get(), mSendPortField.Get(), mReceivePortField.Get(), mCustomField.Get()})
        mSubscriptions += field->TextChanged.Connect(this, &ZBOSCConnectionView::OnChange);
    mSubscriptions += GetExpandButton()->Pressed.Connect(this, &ZBOSCConnectionView::OnButton);
    mSubscriptions += mInfoButton->Pressed.Connect(this, &ZBOSCConnectionView::OnButton);
    Refresh();
}

ZBOSCConnectionView::~ZBOSCConnectionView() = default;

// Rebuilds the whole list, since the last two texts depend on the name. The three fixed items come
// first, which puts LOGIC_PAD and LOGIC_TOUCH at indexes 3 and 4; OnChange casts those indexes
// straight to preset values.
void ZBOSCConnectionView::SetComputerName(const std::string& name) {
    // Kept by index, not by text, because the texts of the last two items change with the name.
    const int selected = mZeroConfPopup->GetSelectedIndex();
    mZeroConfPopup->RemoveAllItems();
    for (const char* item : {"Disabled", "Default", "Custom"})
        mZeroConfPopup->AddItem(item, item);
    for (int32_t preset : {ZBZeroConfPreset::LOGIC_PAD, ZBZeroConfPreset::LOGIC_TOUCH}) {
        const std::string text = ZBZeroConfPreset::FixedName(preset, name);
        mZeroConfPopup->AddItem(text, text);
    }
    mZeroConfPopup->SetSelectedIndex(selected);
}

// The summary line is not searched, so "summary" gives null like any unknown name.
v::GUIView* ZBOSCConnectionView::GetLine(const std::string& name) const {
    for (v::GUIView* line : {mHostLine.Get(), mSendPortLine.Get(), mReceivePortLine.Get(), mFramingLine.Get(),
                             mZeroConfLine.Get()}) {
        if (line->GetName() == name)
            return line;
    }
    return nullptr;
}

void ZBOSCConnectionView::SetConnection(const ZBOSCConnectionDescription& connection) {
    mConnection = connection;
    Refresh();
}

// For example, " +8,000" loses its blank, sign and comma and gives 8000. Blanks are skipped only
// in front, so "80 " gives -1, as does an empty text.
int32_t ZBOSCConnectionView::ParsePort(const std::string& text) {
    std::size_t at = 0;
    // The cast is needed because std::isspace is undefined for negative char values, which bytes
    // of non-ASCII text can have.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // A comma is skipped only after a digit: "1,2" reads as 12, while ",80" fails the digit
        // test below.
        if (c == ',' && digits)
            continue;
        if (c < '0' || c > '9')
            return -1;
        digits = true;
        value = value * 10 + (c - '0');
        // Tested at each digit so that long input cannot overflow: value is at most 2147483647
        // before the next multiplication, and ten times that plus 9 fits easily in 64 bits.
        if (value > std::numeric_limits<int32_t>::max())
            return -1;
    }
    // Reached without a digit by an empty text, blanks alone or a lone sign.
    if (!digits)
        return -1;
    // A minus sign is read only to be refused by the range check: "-5" becomes -5 and gives -1.
    if (negative)
        value = -value;
    // A port the sockets cannot bind is no port: 70000 would reach a 16-bit bind as 4464.
    if (value < 1 || value > 65535)
        return -1;
    return static_cast<int32_t>(value);
}

// Turns underscores into blanks, TCP_CLIENT into "TCP CLIENT", so the collapsed row reads like the
// popup's items.
std::string ZBOSCConnectionView::TypeText(int32_t type) {
    std::string text = ZBOSCConnectionType::ToString(type);
    for (char& c : text) {
        if (c == '_')
            c = ' ';
    }
    return text;
}

// Tells whether the transport has what it needs: a client a host and a send port, a server a
// receive port, UDP at least one direction. A send port without a host does not count, so UDP with
// portOut 9000, no host and portIn -1 is incomplete.
bool ZBOSCConnectionView::IsComplete() const {
    const bool receive = mConnection.portIn >= 0;
    const bool send = mConnection.portOut >= 0 && !mConnection.host.empty();
    switch (mConnection.type) {
    case ZBOSCConnectionType::TCP_CLIENT:
        return send;
    case ZBOSCConnectionType::TCP_SERVER:
        return receive;
    default:
        return receive || send;
    }
}

// Works from mConnection and the expanded state alone, so it can run after any change. A collapsed
// row that is incomplete shows neither its type nor a summary.
void ZBOSCConnectionView::Refresh() {
    const int32_t type = mConnection.type;
    const bool receive = mConnection.portIn >= 0;
    const bool send = mConnection.portOut >= 0 && !mConnection.host.empty();
    const bool complete = IsComplete();
    const bool expanded = IsExpanded();
    // A host that did not resolve at the last start, or a socket that stopped since, is this row's
    // error, until the host or the port is edited.
    ShowState(mConnection.enabled && complete && mConnection.hostError.empty() &&
              mConnection.socketError.empty());
    GetCheckbox()->SetChecked(mConnection.enabled);

    mTypeLabel->SetVisible(!expanded && complete);
    mTypeLabel->SetText(TypeText(type));
    mTypePopup->SetVisible(expanded);
    mTypePopup->SetSelectedIndex(type);

    mSummary->SetVisible(!expanded && complete);
    // The description may hold a port its transport does not use, such as a portIn left over from
    // UDP after a switch to TCP client; the type test keeps it out of the summary.
    const bool showReceive = receive && type != ZBOSCConnectionType::TCP_CLIENT;
    mReceiveIcon->SetVisible(showReceive);
    mReceiveText->SetVisible(showReceive);
    mReceiveText->SetText(PortText(mConnection.portIn));
    const bool showSend = send && type != ZBOSCConnectionType::TCP_SERVER;
    // Formatted even without a peer, when it may read " : -1"; showSend is then false and hides
    // it.
    mSendText->SetText(Poco::format("%s : %?d", mConnection.host, mConnection.portOut));
    mSendText->SetVisible(showSend);
    mSendIcon->SetVisible(showSend);

    const bool peer = expanded && type != ZBOSCConnectionType::TCP_SERVER;
    mHostLine->SetVisible(peer);
    mSendPortLine->SetVisible(peer);
    mHostField->SetText(mConnection.host);
    // Port fields show the parsed number, not the typed text: "8,000" comes back as "8000" and a
    // refused entry as empty.
    mSendPortField->SetText(PortText(mConnection.portOut));
    mReceivePortLine->SetVisible(expanded && type != ZBOSCConnectionType::TCP_CLIENT);
    mReceivePortField->SetText(PortText(mConnection.portIn));
    mFramingLine->SetVisible(expanded && type != ZBOSCConnectionType::UDP);
    // OSC_BRIDGE is not listed: no selection, and the value stays until another is picked.
    mFramingPopup->SetSelectedIndex(mConnection.framing);
    // Also needs a receive port: with portIn at -1 the line is hidden, while the preset stays in
    // mConnection.
    mZeroConfLine->SetVisible(expanded && type != ZBOSCConnectionType::TCP_CLIENT && receive);
    mZeroConfPopup->SetSelectedIndex(mConnection.zeroConfPreset);
    mCustomField->SetVisible(mConnection.zeroConfPreset == ZBZeroConfPreset::CUSTOM);
    mCustomField->SetText(mConnection.zeroConfCustom);
}

// One handler serves the check box, the popups and the text fields, and the sender's address picks
// the field to write. Type, host and send port are written in the first chain because they also
// have to reach the branch that clears hostError; the other fields have their branches in the
// second chain.
bool ZBOSCConnectionView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (sender == GetCheckbox())
        mConnection.enabled = GetCheckbox()->IsChecked();
    else if (sender == mTypePopup.Get())
        mConnection.type = static_cast<ZBOSCConnectionType::Type>(mTypePopup->GetSelectedIndex());
    else if (sender == mHostField.Get())
        mConnection.host = mHostField->GetText();
    else if (sender == mSendPortField.Get())
        mConnection.portOut = ParsePort(mSendPortField->GetText());
    // The last start's verdict on the host holds only for the peer it was given.
    if (sender == mTypePopup.Get() || sender == mHostField.Get() || sender == mSendPortField.Get())
        mConnection.hostError.clear();
    else if (sender == mReceivePortField.Get())
        mConnection.portIn = ParsePort(mReceivePortField->GetText());
    else if (sender == mFramingPopup.Get())
        mConnection.framing = static_cast<ZBOSCFraming::Type>(mFramingPopup->GetSelectedIndex());
    else if (sender == mZeroConfPopup.Get())
        mConnection.zeroConfPreset = static_cast<ZBZeroConfPreset::Type>(mZeroConfPopup->GetSelectedIndex());
    else if (sender == mCustomField.Get())
        mConnection.zeroConfCustom = mCustomField->GetText();
    // The socket's error belongs to the type and receive port it arose with. A new type therefore
    // drops both errors, a new framing neither.
    if (sender == mTypePopup.Get() || sender == mReceivePortField.Get())
        mConnection.socketError.clear();
    Refresh();
    return true;
}

// Results are taken only where the copy still agrees with what was started, so a late lookup
// cannot mark a peer typed since. The two halves are judged apart: after an edit of the host
// alone, socketError is still taken while destination and hostError stay as they are.
void ZBOSCConnectionView::TakeRunState(const ZBOSCConnectionDescription& started) {
    if (started.type != mConnection.type)
        return;
    if (started.host == mConnection.host && started.portOut == mConnection.portOut) {
        mConnection.destination = started.destination;
        mConnection.hostError = started.hostError;
    }
    if (started.portIn == mConnection.portIn)
        mConnection.socketError = started.socketError;
    Refresh();
}

// Acts on the release; the event with pressed set is passed over.
bool ZBOSCConnectionView::OnButton(void* sender, bool& pressed) {
    if (pressed)
        return true;
    // Expanding or collapsing changes which lines are visible, and Refresh is what decides that.
    if (ToggleOnExpand(static_cast<v::GUIView*>(sender), pressed)) {
        Refresh();
    } else if (sender == mInfoButton.Get()) {
        v::VoidEventArg arg;
        NetworkInfoRequested.Notify(this, arg);
    }
    return true;
}

// --- Page

ZBConnectionsOSCView::ZBConnectionsOSCView(ZBConnections& connections, int32_t iconFont)
    : mConnections(connections), mUDPBrowser(kUDPServiceType), mTCPBrowser(kTCPServiceType) {
    ZBConnectionsPage::SetUp(*this);

    const auto subscribe = [this](v::GUIMenu& menu) {
        mSubscriptions += menu.ItemSelected.Connect(this, &ZBConnectionsOSCView::OnMenuItem);
    };
    // Two menus serve all rows, one for each service type, and both report their choice to
    // OnMenuItem.
    mUDPMenu = std::make_unique<ZBServiceMenu>(ZBServiceMenu::Options{false, true}, subscribe);
    mTCPMenu = std::make_unique<ZBServiceMenu>(ZBServiceMenu::Options{false, true}, subscribe);

    const std::string computer = connections.GetHost().GetComputerName();
    const ZBConnections::OSCList& list = connections.GetOSCConnections();
    // Bounded by the list as well as by kRowCount. Places without a description stay null in
    // mRows, so callers of GetRow have to test its result.
    for (std::size_t i = 0; i < list.size() && i < kRowCount; ++i) {
        auto& row = Add<ZBOSCConnectionView>(i, iconFont);
        row.SetComputerName(computer);
        mSubscriptions += row.GetBrowseButton()->Pressed.Connect(this, &ZBConnectionsOSCView::OnButton);
        mSubscriptions += row.NetworkInfoRequested.Connect(this, &ZBConnectionsOSCView::OnNetworkInfo);
        // The row copies the description, so later edits do not touch the set's list.
        row.SetConnection(list[i]);
        mRows[i] = &row;
    }

    // Three events of two browsers make six connections to one handler, which tells the browsers
    // apart by the sender.
    for (v::ZeroConfBrowser* browser : {&mUDPBrowser, &mTCPBrowser}) {
        for (auto* event : {&browser->mServiceAdded, &browser->mServiceUpdated, &browser->mServiceRemoved})
            mSubscriptions += event->Connect(this, &ZBConnectionsOSCView::OnZeroConfService);
    }
    for (v::Event<std::size_t>* event : {&mConnections.mHostLookedUp, &mConnections.mSocketStopped})
        mSubscriptions += event->Connect(this, &ZBConnectionsOSCView::OnRunState);
}

// The page holds the connection set only by reference, so its handlers are disconnected here;
// otherwise a later event of the set could reach a destroyed page.
ZBConnectionsOSCView::~ZBConnectionsOSCView() {
    for (v::ZeroConfBrowser* browser : {&mUDPBrowser, &mTCPBrowser})
        browser->Stop();
    mSubscriptions.Clear();
}

void ZBConnectionsOSCView::SetConnections(const ZBConnections::OSCList& connections) {
    ZBConnectionsPage::Load(mRows, connections);
}

ZBConnections::OSCList ZBConnectionsOSCView::GetConnections() const {
    return ZBConnectionsPage::Collect<ZBConnections::OSCList>(mRows);
}

// Row and description share the index, which is checked against both the rows and the set's
// current list before either is read.
bool ZBConnectionsOSCView::OnRunState(void* /*sender*/, std::size_t& index) {
    if (ZBOSCConnectionView* row = GetRow(index);
        row != nullptr && index < mConnections.GetOSCConnections().size())
        row->TakeRunState(mConnections.GetOSCConnections()[index]);
    return false;
}

// The menus are rebuilt before the browsers start, so they are in their initial state when the
// first service event comes in and rebuilds one of them.
void ZBConnectionsOSCView::StartBrowsing() {
    mUDPMenu->Rebuild(&mUDPBrowser);
    mTCPMenu->Rebuild(&mTCPBrowser);
    mUDPBrowser.Start();
    mTCPBrowser.Start();
}

void ZBConnectionsOSCView::StopBrowsing() {
    mUDPBrowser.Stop();
    mTCPBrowser.Stop();
}

// The service passed in is not used: any addition, update or removal rebuilds the whole menu from
// the browser that sent it.
bool ZBConnectionsOSCView::OnZeroConfService(void* sender, v::ZeroConfServiceInfo& /*info*/) {
    if (sender == &mUDPBrowser)
        mUDPMenu->Rebuild(&mUDPBrowser);
    else if (sender == &mTCPBrowser)
        mTCPMenu->Rebuild(&mTCPBrowser);
    return true;
}

// Opens the menu on the press, unlike the row's own buttons, which act on the release. The row
// index is stored because the later menu event carries the menu as its sender, not the row.
bool ZBConnectionsOSCView::OnButton(void* sender, bool& pressed) {
    if (!pressed || sender == nullptr)
        return true;
    mCurrentRow = ZBConnectionRow::ReadIndex(*static_cast<v::GUIView*>(sender));
    ZBOSCConnectionView* row = GetRow(mCurrentRow);
    if (row == nullptr)
        return true;
    // Both TCP types use the TCP menu, though a server row hides its host line and the browse
    // button in it.
    ZBServiceMenu& menu = row->GetConnection().type == ZBOSCConnectionType::UDP ? *mUDPMenu : *mTCPMenu;
    ZBConnectionRow::ShowMenuBelow(*menu.GetMenu(), *row->GetHostField());
    return true;
}

// Changes a copy of the row's description, so the receive port, framing and Zeroconf settings
// survive the choice; SetConnection then stores and shows it.
bool ZBConnectionsOSCView::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    ZBOSCConnectionView* row = GetRow(mCurrentRow);
    if (sender == nullptr || row == nullptr)
        return true;
    const auto& menu = *static_cast<const v::GUIMenu*>(sender);
    ZBOSCConnectionDescription connection = row->GetConnection();
    connection.host = ZBServiceMenu::ChosenHost(menu);
    connection.portOut = ZBServiceMenu::ChosenPort(menu);
    row->SetConnection(connection);
    return true;
}

// Raised again with the page as sender, so a listener needs to connect to the page only, not to
// each row.
bool ZBConnectionsOSCView::OnNetworkInfo(void* /*sender*/, v::VoidEventArg& arg) {
    NetworkInfoRequested.Notify(this, arg);
    return true;
}
