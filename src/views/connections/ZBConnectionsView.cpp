#include "views/connections/ZBConnectionsView.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/connections/ZBConnectionsBridgeView.h"
#include "views/connections/ZBConnectionsGamePadView.h"
#include "views/connections/ZBConnectionsMIDIView.h"
#include "views/connections/ZBConnectionsOSCView.h"

namespace {

// Rows of the interface text table.
constexpr std::size_t kTitleText = 93;
constexpr std::size_t kDoneText = 205;
constexpr std::size_t kMIDIText = 172;
constexpr std::size_t kOSCText = 173;

using ButtonHandler = v::EventHandler<ZBConnectionsView, v::GUIDialogButton::Type>;
using TabHandler = v::EventHandler<ZBConnectionsView, v::VoidEventArg>;

template <class T>
T* Named(T* page, const char* name) {
    page->SetName(name);
    return page;
}

} // namespace

ZBConnectionsView::ZBConnectionsView(const ZBControlEnvironment* environment, ZBConnections& connections)
    : mConnections(connections) {
    SetTitle(ZBUIText::Get(kTitleText));
    if (GetOKButton() != nullptr && GetOKButton()->GetLabel() != nullptr)
        GetOKButton()->GetLabel()->SetText(ZBUIText::Get(kDoneText));

    mBridgePage = Named(new ZBConnectionsBridgeView(connections, environment), "bridge");
    mOSCPage = Named(new ZBConnectionsOSCView(connections), "osc");
    mMIDIPage =
        Named(new ZBConnectionsMIDIView(connections, [this] { return GetBridgeConnections(); }), "midi");
    mGamePadPage = Named(new ZBConnectionsGamePadView(connections), "gamepad");
    AddPage(ZBUIText::Get(kMIDIText), mMIDIPage);
    AddPage(ZBUIText::Get(kOSCText), mOSCPage);
    AddPage("BRIDGE", mBridgePage);
    AddPage("GAMEPAD", mGamePadPage);
    // The tab panel holds the pages.
    for (v::GUIView* page :
         std::initializer_list<v::GUIView*>{mMIDIPage, mOSCPage, mBridgePage, mGamePadPage})
        page->Release();
    GetTabPanel()->SelectTab(0);

    GetTabPanel()->SelectionChanged.AddHandler(TabHandler(this, &ZBConnectionsView::OnTabChanged));
    ButtonPressed.AddHandler(ButtonHandler(this, &ZBConnectionsView::OnButton));
}

ZBConnectionsView::~ZBConnectionsView() {
    GetTabPanel()->SelectionChanged.RemoveHandler(TabHandler(this, &ZBConnectionsView::OnTabChanged));
    ButtonPressed.RemoveHandler(ButtonHandler(this, &ZBConnectionsView::OnButton));
}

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

bool ZBConnectionsView::OnButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        Apply();
    return true;
}

bool ZBConnectionsView::OnTabChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    if (GetTabPanel()->GetSelectedIndex() == 0)
        mMIDIPage->UpdatePortMenus();
    return false;
}
