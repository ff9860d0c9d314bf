#pragma once

// The connections dialog: one tab per connection kind, MIDI, OSC, BRIDGE and GAMEPAD, whose page
// views are named "midi", "osc", "bridge" and "gamepad". The pages edit working copies of the
// connection set's descriptions, loaded each time the view is shown; nothing reaches the set until
// Apply ("Done"), which replaces the set's four lists and restarts it. Escape closes the view and
// drops the edits. The OSC and bridge pages browse by zero-conf while the view is shown. The set's
// connection files are written by the application at exit, not here. Main thread only.

#include "connections/ZBConnections.h"
#include "v_gui/v_GUIDialog.h"

class ZBConnectionsBridgeView;
class ZBConnectionsGamePadView;
class ZBConnectionsMIDIView;
class ZBControlEnvironment;
class ZBConnectionsOSCView;

class ZBConnectionsView : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBConnectionsView>;

    /// The pages over the set; tab 0 selected. The help texts follow their settings in the
    /// environment (null: none); the caller keeps both for the view's life. The rows' port icons
    /// are drawn in the icon face (a font id).
    ZBConnectionsView(const ZBControlEnvironment* environment, ZBConnections& connections, int32_t iconFont);
    ~ZBConnectionsView() override;

    /// Shown: every page reloads from the set, and browsing starts.
    void OnAdded() override;
    /// Closed: browsing stops.
    void OnRemoved() override;
    /// Hands the four pages' working copies to the set and restarts it.
    void Apply();
    /// The bridge page's working copies, applied or not.
    ZBConnections::BridgeList GetBridgeConnections() const;

    ZBConnectionsMIDIView* GetMIDIPage() const { return mMIDIPage; }
    ZBConnectionsOSCView* GetOSCPage() const { return mOSCPage; }
    ZBConnectionsBridgeView* GetBridgePage() const { return mBridgePage; }
    ZBConnectionsGamePadView* GetGamePadPage() const { return mGamePadPage; }

    using v::GUIDialogPreferences::OnButton;

private:
    bool OnButton(void* sender, v::GUIDialogButton::Type& button);
    bool OnTabChanged(void* sender, v::VoidEventArg& arg);

    ZBConnections& mConnections;
    ZBConnectionsMIDIView* mMIDIPage = nullptr;
    ZBConnectionsOSCView* mOSCPage = nullptr;
    ZBConnectionsBridgeView* mBridgePage = nullptr;
    ZBConnectionsGamePadView* mGamePadPage = nullptr;
    v::Subscriptions mSubscriptions;
};
