/*
 * A bridge row edits its own copy of a description: a change in the checkbox or host field goes
 * into the copy, and the row is redrawn from it. The page builds its rows from the connection set
 * and takes or returns their descriptions as a list, but does not write them back to the set
 * itself. A press on a browse button stores the row's index and opens the one shared menu, and the
 * later choice goes to the stored row. Between StartBrowsing and StopBrowsing the browser's events
 * rebuild that menu.
 */
#include "views/connections/ZBConnectionsBridgeView.h"

#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "views/ZBInfoTextView.h"

namespace {} // namespace

// --- Row

ZBBridgeConnectionView::ZBBridgeConnectionView(std::size_t index) : ZBConnectionRow(index, false) {
    v::GUIView* line = AddLine("host");
    AddLineLabel(*line, "Host:");
    mHostField = AddField(*line, 0.0f);
    mBrowseButton = AddBrowseButton(*line, "browse");
    // The browse button is not connected here: the page does that, because it owns the menu and
    // knows the current row.
    mSubscriptions =
        v::Subscriptions(GetCheckbox()->Changed.Connect(this, &ZBBridgeConnectionView::OnChanged),
                         mHostField->TextChanged.Connect(this, &ZBBridgeConnectionView::OnChanged));
    Update();
}

ZBBridgeConnectionView::~ZBBridgeConnectionView() = default;

void ZBBridgeConnectionView::SetConnection(const ZBBridgeConnectionDescription& connection) {
    mConnection = connection;
    Update();
}

void ZBBridgeConnectionView::Update() {
    ShowState(mConnection.enabled && !mConnection.host.empty());
    GetCheckbox()->SetChecked(mConnection.enabled);
    mHostField->SetText(mConnection.host);
}

bool ZBBridgeConnectionView::OnChanged(void* sender, v::VoidEventArg& /*arg*/) {
    // The sender decides which half of the copy is read back, so an edit of the host leaves
    // enabled as it was and the other way round.
    if (sender == GetCheckbox())
        mConnection.enabled = GetCheckbox()->IsChecked();
    else if (sender == mHostField.Get())
        mConnection.host = mHostField->GetText();
    Update();
    return true;
}

// --- Page

ZBConnectionsBridgeView::ZBConnectionsBridgeView(ZBConnections& connections,
                                                 const ZBControlEnvironment* environment)
    : mBrowser(kServiceType) {
    ZBConnectionsPage::SetUp(*this);

    Add<ZBInfoTextView>(environment, kHelpKey, kHelpText);

    mMenu = std::make_unique<ZBServiceMenu>(ZBServiceMenu::Options{true, false}, [this](v::GUIMenu& menu) {
        mSubscriptions += menu.ItemSelected.Connect(this, &ZBConnectionsBridgeView::OnBridgeChosen);
    });

    const ZBConnections::BridgeList& list = connections.GetBridgeConnections();
    // Bounded by the list and by mRows. With a shorter list the remaining entries stay null, which
    // is why users of GetRow test its result.
    for (std::size_t i = 0; i < list.size() && i < kRowCount; ++i) {
        auto& row = Add<ZBBridgeConnectionView>(i);
        mSubscriptions += row.GetBrowseButton()->Pressed.Connect(this, &ZBConnectionsBridgeView::OnBrowse);
        row.SetConnection(list[i]);
        mRows[i] = &row;
    }
    for (auto* event : {&mBrowser.mServiceAdded, &mBrowser.mServiceUpdated, &mBrowser.mServiceRemoved})
        mSubscriptions += event->Connect(this, &ZBConnectionsBridgeView::RebuildBridgeMenu);
}

ZBConnectionsBridgeView::~ZBConnectionsBridgeView() {
    // The browser stops first and the handlers are disconnected next, both while the menu and rows
    // they use still exist.
    mBrowser.Stop();
    mSubscriptions.Clear();
}

void ZBConnectionsBridgeView::SetConnections(const ZBConnections::BridgeList& connections) {
    ZBConnectionsPage::Load(mRows, connections);
}

ZBConnections::BridgeList ZBConnectionsBridgeView::GetConnections() const {
    return ZBConnectionsPage::Collect<ZBConnections::BridgeList>(mRows);
}

void ZBConnectionsBridgeView::StartBrowsing() {
    // The menu is rebuilt without a browser before the search starts; its events later rebuild it
    // from what was found.
    mMenu->Rebuild(nullptr);
    mBrowser.Start();
}

void ZBConnectionsBridgeView::StopBrowsing() {
    mBrowser.Stop();
}

bool ZBConnectionsBridgeView::OnBrowse(void* sender, bool& pressed) {
    if (!pressed || sender == nullptr)
        return true;
    // Kept for OnBridgeChosen, whose event brings the menu but not the row it was opened for.
    mCurrentRow = ZBConnectionRow::ReadIndex(*static_cast<v::GUIView*>(sender));
    if (ZBBridgeConnectionView* row = GetRow(mCurrentRow))
        ZBConnectionRow::ShowMenuBelow(*mMenu->GetMenu(), *row->GetHostField());
    return true;
}

bool ZBConnectionsBridgeView::OnBridgeChosen(void* sender, v::VoidEventArg& /*arg*/) {
    ZBBridgeConnectionView* row = GetRow(mCurrentRow);
    if (sender == nullptr || row == nullptr)
        return true;
    // Starting from the row's present description keeps its enabled flag; only the host is
    // replaced.
    ZBBridgeConnectionDescription connection = row->GetConnection();
    connection.host = ZBServiceMenu::ChosenHost(*static_cast<const v::GUIMenu*>(sender));
    row->SetConnection(connection);
    return true;
}

bool ZBConnectionsBridgeView::RebuildBridgeMenu(void* /*sender*/, v::ZeroConfServiceInfo& /*info*/) {
    mMenu->Rebuild(&mBrowser);
    return true;
}
