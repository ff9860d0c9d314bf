/*
 * Lets the user edit four connection lists and put them into force together. Each showing loads
 * the lists from the shared ZBConnections instance, and the OK button sends them back through
 * Apply. The constructor builds empty, named pages and hooks up the button event, which the
 * destructor unhooks.
 */
#include "views/ZBConnectionsView.h"

#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"

ZBConnectionsView::ZBConnectionsView() {
    SetTitle("Connections");
    if (GetOKButton() != nullptr && GetOKButton()->GetLabel() != nullptr)
        GetOKButton()->GetLabel()->SetText("Done");
    // Tabs in the order MIDI, OSC, BRIDGE, GAMEPAD; each page is found by its view name.
    for (const auto& [title, name] : {std::pair<const char*, const char*>{"MIDI", "midi"},
                                      {"OSC", "osc"},
                                      {"BRIDGE", "bridge"},
                                      {"GAMEPAD", "gamepad"}}) {
        v::GUIView::Ptr page(new v::GUIView());
        page->SetName(name);
        AddPage(title, page.get());
    }
    if (GetTabPanel() != nullptr)
        GetTabPanel()->SelectTab(0);
    ButtonPressed.AddHandler(
        v::EventHandler<ZBConnectionsView, v::GUIDialogButton::Type>(this, &ZBConnectionsView::OnButton));
}

ZBConnectionsView::~ZBConnectionsView() {
    // The handler is built again from the same object and method, which is how the one to remove
    // is recognised.
    ButtonPressed.RemoveHandler(
        v::EventHandler<ZBConnectionsView, v::GUIDialogButton::Type>(this, &ZBConnectionsView::OnButton));
}

void ZBConnectionsView::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    const ZBConnections& connections = ZBConnections::Instance();
    // Each showing overwrites the lists, so edits that were not applied are lost.
    mMIDI = connections.GetMIDIConnections();
    mOSC = connections.GetOSCConnections();
    mBridge = connections.GetBridgeConnections();
    mGamePad = connections.GetGamePadConnections();
}

void ZBConnectionsView::Apply() {
    ZBConnections& connections = ZBConnections::Instance();
    // All four lists go in before the single restart, so the connections come up once with the
    // complete new set.
    connections.AssignMIDIConnections(mMIDI);
    connections.AssignOSCConnections(mOSC);
    connections.AssignBridgeConnections(mBridge);
    connections.AssignGamePadConnections(mGamePad);
    connections.Restart();
}

bool ZBConnectionsView::OnButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        Apply();
    return false;
}
