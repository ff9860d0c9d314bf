#pragma once

// The log view: five tabs, each a read-only log of one kind of traffic (MIDI, OSC, LOCAL, GAMEPAD,
// SCRIPT), and a toolbar over the tab bar's right end with five buttons: pause, time stamps,
// marker, clear and close. The application shell makes one when the log is opened and drops it
// when it is closed; it shows the view in a pane of the main window or in a window of its own.
//
// The view registers nowhere: its owner keeps the open view and answers its pages to the producers
// of what the owner makes (the application's environment answers the local page to the routers,
// ZBLocalLogSource, and the script page to the scripts, ZBControlEnvironment::GetScriptLog; the
// connection set's host answers the view itself as the set's log, ZBConnectionsHost::GetLog), and
// none once it dropped the view. Settings it follows, through the notification queue of the
// application's environment: "log.font.size", "log.lines" and "log.timestamps"; the time-stamps
// button writes the last. The close button posts ZBToggleLogNotification on that queue.
//
// Nothing here fails: a paused page drops what it is given; markers and clearing work in every
// state. Main thread only.

#include "connections/ZBConnectionsLog.h"
#include "v_gui/v_GUIView.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace v {
class ConfigNotification;
class GUIButton;
class GUILogView;
class GUIMIDILogView;
class GUIOSCLogView;
class GUIStandardIcon;
class GUITabPanel;
class NotificationQueue;
} // namespace v
class ZBControlEnvironment;
class ZBGamePadLogView;
class ZBLocalLogView;
class ZBScriptLogView;

class ZBLogView : public v::GUIView, public ZBConnectionsLog {
public:
    using Ptr = v::RefPtr<ZBLogView>;

    /// The tabs, in tab order.
    enum Tab : int {
        MIDI_TAB = 0,
        OSC_TAB = 1,
        LOCAL_TAB = 2,
        GAMEPAD_TAB = 3,
        SCRIPT_TAB = 4,
        TAB_COUNT = 5
    };
    /// The toolbar's buttons, left to right.
    enum Button : int { PAUSE = 0, TIMESTAMPS = 1, MARKER = 2, CLEAR = 3, CLOSE = 4, BUTTON_COUNT = 5 };
    /// How long a tab's dot stays lit after its log's last line.
    static constexpr double kActivityMillis = 100.0;

    /// Every log active and empty, tab 0 selected, the toolbar's glyphs in the icon face (a font
    /// id). Its settings are the environment's (null: none, each at its
    /// default), followed through its queue; the caller keeps the environment for the view's life.
    ZBLogView(const ZBControlEnvironment* environment, int32_t iconFont);
    /// Each active page becomes inactive first.
    ~ZBLogView() override;

    /// Empties all five logs, paused or not.
    void Clear();
    /// Appends "MARKER", stamped now, to each of the five logs in tab order, paused or not.
    void InsertMarker();
    void ShowMIDITab() { SelectTab(MIDI_TAB); }
    void ShowOSCTab() { SelectTab(OSC_TAB); }
    void ShowLocalTab() { SelectTab(LOCAL_TAB); }
    void ShowGamePadTab() { SelectTab(GAMEPAD_TAB); }
    void ShowScriptTab() { SelectTab(SCRIPT_TAB); }

    // --- The logs, for the producers
    v::GUIMIDILogView* GetMIDILog() const { return mMIDILog; }
    v::GUIOSCLogView* GetOSCLog() const { return mOSCLog; }
    ZBLocalLogView* GetLocalLog() const { return mLocalLog; }
    ZBGamePadLogView* GetGamePadLog() const { return mGamePadLog; }
    ZBScriptLogView* GetScriptLog() const { return mScriptLog; }
    /// The text view of a tab's log.
    v::GUILogView* GetTextView(int tab) const;
    bool IsPaused() const;

    v::GUITabPanel* GetTabPanel() const { return mTabPanel; }
    v::GUIView* GetToolbar() const { return mToolbar; }
    v::GUIButton* GetButton(int button) const { return mButtons[static_cast<std::size_t>(button)]; }
    v::GUIStandardIcon* GetActivityDot(int tab) const { return mDots[static_cast<std::size_t>(tab)]; }

    // --- The connection set's log
    void LogMIDIMessage(const std::string& endpoint, const v::MIDIMessage& message, bool received) override;
    void AddMIDILine(const std::string& text, const Poco::Timestamp& time) override;
    void LogOSCMessage(const v::OSCReceivedMessage& message, bool received) override;
    void LogOSCPacket(const Poco::Net::SocketAddress& address, const v::OSCOutboundPacket& packet,
                      bool received) override;
    void AddOSCLine(const std::string& text, const Poco::Timestamp& time) override;
    void LogGamePadLine(const std::string& text) override;
    void AddGamePadLine(const std::string& text, const Poco::Timestamp& time) override;

    // --- Handlers
    /// The toolbar buttons' events; acts on a click (payload false) and answers true.
    bool OnButton(void* sender, bool& pressed);
    void OnConfigNotification(v::ConfigNotification* notification);
    /// Keeps the tab buttons clear of the toolbar.
    void OnLayout() override;
    /// Lights each tab's dot while its log's last line is younger than kActivityMillis.
    void DrawContent(v::Graphics2D& g) override;

private:
    void SelectTab(int tab);
    void SetPaused(bool paused);
    /// Each log's view for tab-wide settings, in tab order.
    void ApplySettings();

    v::GUIPart<v::GUITabPanel> mTabPanel;
    v::GUIPart<v::GUIMIDILogView> mMIDILog;
    v::GUIPart<v::GUIOSCLogView> mOSCLog;
    v::GUIPart<ZBLocalLogView> mLocalLog;
    v::GUIPart<ZBGamePadLogView> mGamePadLog;
    v::GUIPart<ZBScriptLogView> mScriptLog;
    v::GUIPart<v::GUIView> mToolbar;
    std::array<v::GUIPart<v::GUIButton>, BUTTON_COUNT> mButtons;
    std::array<v::GUIPart<v::GUIStandardIcon>, TAB_COUNT> mDots;
    const ZBControlEnvironment* mEnvironment;
    /// Where the close button posts its notification.
    v::NotificationQueue* mQueue = nullptr;
    v::Subscriptions mSubscriptions;
};
