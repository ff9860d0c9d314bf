#pragma once

// The connections dialog: one page per connection kind ("midi", "osc", "bridge", "gamepad"). The
// pages work on copies of the connection set's descriptions, taken each time the view is shown;
// nothing reaches the set until Apply. Main thread only.

#include "connections/ZBConnections.h"
#include "v_gui/v_GUIDialog.h"

class ZBConnectionsView : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBConnectionsView>;

    ZBConnectionsView();
    ~ZBConnectionsView() override;

    /// Takes copies of the set's descriptions.
    void OnAdded() override;
    /// Hands the edited descriptions to the connection set and restarts it.
    void Apply();

    /// The working copies the pages edit.
    ZBConnections::MIDIList& GetMIDIConnections() { return mMIDI; }
    ZBConnections::OSCList& GetOSCConnections() { return mOSC; }
    ZBConnections::BridgeList& GetBridgeConnections() { return mBridge; }
    ZBConnections::GamePadList& GetGamePadConnections() { return mGamePad; }

    using v::GUIDialogPreferences::OnButton;

private:
    bool OnButton(void* sender, v::GUIDialogButton::Type& button);

    ZBConnections::MIDIList mMIDI;
    ZBConnections::OSCList mOSC;
    ZBConnections::BridgeList mBridge;
    ZBConnections::GamePadList mGamePad;
};
