/*
 * Ties the four connection pages to the connection set. Showing the dialog loads the set's lists
 * into the pages and starts browsing; the OK button sends the pages' copies back through Apply,
 * and removal stops the browsing. The MIDI page depends on the bridge page, whose unsaved rows it
 * reads through a callback.
 */
#include "views/connections/ZBConnectionsView.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/connections/ZBConnectionsBridgeView.h"
#include "views/connections/ZBConnectionsGamePadView.h"
#include "views/connections/ZBConnectionsMIDIView.h"
#include "views/connections/ZBConnectionsOSCView.h"

#include <utility>

namespace {

// Rows of the interface text table.

// A page to hand to the tab panel, which keeps it.
template <class T, class... A>
v::RefPtr<T> MakePage(const char* name, A&&... arguments) {
    // The reference held here keeps the page alive until AddPage has passed it on.
    v::RefPtr<T> page(new T(std::forward<A>(arguments)...));
    page->SetName(name);
    return page;
}

} // namespace

ZBConnectionsView::ZBConnectionsView(const ZBControlEnvironment* environment, ZBConnections& connections,
                                     int32_t iconFont)
    : mConnections(connections) {
    SetTitle(ZBUIText::Get(ZBUITextRow::CONNECTIONS_DIALOG));
    if (GetOKButton() != nullptr && GetOKButton()->GetLabel() != nullptr)
        GetOKButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::DONE));

    // The MIDI page reads the bridge page's rows as soon as it is made.
    auto bridge = MakePage<ZBConnectionsBridgeView>("bridge", connections, environment);
    // Set before the MIDI page is made, because its callback goes through this pointer; while it
    // is null, GetBridgeConnections gives an empty list.
    mBridgePage = bridge.get();
    auto osc = MakePage<ZBConnectionsOSCView>("osc", connections, iconFont);
    mOSCPage = osc.get();
    auto midi = MakePage<ZBConnectionsMIDIView>(
        "midi", connections, [this] { return GetBridgeConnections(); }, iconFont);
    mMIDIPage = midi.get();
    auto gamepad = MakePage<ZBConnectionsGamePadView>("gamepad", connections);
    mGamePadPage = gamepad.get();
    // Tabs follow this order, not the order of creation. MIDI has to stay first, since
    // OnTabChanged recognises it by index 0.
    AddPage(ZBUIText::Get(ZBUITextRow::MIDI), midi.get());
    AddPage(ZBUIText::Get(ZBUITextRow::OSC), osc.get());
    AddPage("BRIDGE", bridge.get());
    AddPage("GAMEPAD", gamepad.get());
    GetTabPanel()->SelectTab(0);

    // Connected after SelectTab, so the initial selection does not call OnTabChanged.
    mSubscriptions =
        v::Subscriptions(GetTabPanel()->SelectionChanged.Connect(this, &ZBConnectionsView::OnTabChanged),
                         ButtonPressed.Connect(this, &ZBConnectionsView::OnButton));
}

ZBConnectionsView::~ZBConnectionsView() = default;

// Loading on every showing replaces whatever was left in the pages, which is how edits that were
// not applied get dropped.
void ZBConnectionsView::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    mMIDIPage->SetConnections(mConnections.GetMIDIConnections());
    mOSCPage->SetConnections(mConnections.GetOSCConnections());
    mBridgePage->SetConnections(mConnections.GetBridgeConnections());
    mGamePadPage->SetConnections(mConnections.GetGamePadConnections());
    mOSCPage->StartBrowsing();
    mBridgePage->StartBrowsing();
}

void ZBConnectionsView::OnRemoved() {
    v::GUIDialogPreferences::OnRemoved();
    mOSCPage->StopBrowsing();
    mBridgePage->StopBrowsing();
}

// All four lists are assigned before the single restart, so the set never restarts with a mix of
// old and new lists.
void ZBConnectionsView::Apply() {
    mConnections.AssignMIDIConnections(mMIDIPage->GetConnections());
    mConnections.AssignOSCConnections(mOSCPage->GetConnections());
    mConnections.AssignBridgeConnections(mBridgePage->GetConnections());
    mConnections.AssignGamePadConnections(mGamePadPage->GetConnections());
    mConnections.Restart();
}

ZBConnections::BridgeList ZBConnectionsView::GetBridgeConnections() const {
    return mBridgePage != nullptr ? mBridgePage->GetConnections() : ZBConnections::BridgeList();
}

// Only OK applies; any other button leaves the set as it was.
bool ZBConnectionsView::OnButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        Apply();
    return true;
}

// Bridge rows may have been edited while another tab was open, so the MIDI page's port menus are
// brought up to date on return.
bool ZBConnectionsView::OnTabChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    if (GetTabPanel()->GetSelectedIndex() == 0)
        mMIDIPage->UpdatePortMenus();
    return false;
}
