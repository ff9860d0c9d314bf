#pragma once

// The OSC page of the connections dialog: one collapsible row per OSC connection, each editing a
// working copy of its description; the lines shown follow the transport. While the dialog is
// shown the page browses for "_osc._udp." and "_osc._tcp." services and offers them from the
// rows' "Browse" buttons (UDP services on UDP rows, TCP services otherwise). The rows' information
// buttons raise NetworkInfoRequested; the application answers it. A row is shown in the error colour
// while its host did not resolve at the set's last start, also when the lookup ends with the page
// shown, until the peer is edited. Main thread only: the browsers' and the set's events arrive
// through the application's event queue.

#include "connections/ZBConnections.h"
#include "views/connections/ZBConnectionRow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace v {
class GUIButton;
class GUILabel;
class GUIPopup;
class GUITextField;
} // namespace v

/// One OSC connection.
class ZBOSCConnectionView : public ZBConnectionRow {
public:
    using Ptr = v::RefPtr<ZBOSCConnectionView>;

    /// Its port icons in the icon face (a font id).
    ZBOSCConnectionView(std::size_t index, int32_t iconFont);
    ~ZBOSCConnectionView() override;

    const ZBOSCConnectionDescription& GetConnection() const { return mConnection; }
    /// Takes every field of the description and shows it.
    void SetConnection(const ZBOSCConnectionDescription& connection);
    void Refresh();
    /// Takes the running state from the started description: the outcome of the host's lookup
    /// (destination, host error) when the copy still names the same peer, the socket's error when
    /// it still listens on the same port.
    void TakeRunState(const ZBOSCConnectionDescription& started);

    /// A port as typed: leading blanks, one sign and ',' between digits are read; anything else,
    /// and a number outside 1..65535, gives -1 (no port).
    static int32_t ParsePort(const std::string& text);
    /// "UDP", "TCP CLIENT" or "TCP SERVER".
    static std::string TypeText(int32_t type);

    /// The information button's release raises this with the row as sender.
    v::Event<v::VoidEventArg> NetworkInfoRequested;

    v::GUILabel* GetTypeLabel() const { return mTypeLabel; }
    v::GUIPopup* GetTypePopup() const { return mTypePopup; }
    v::GUIView* GetSummary() const { return mSummary; }
    v::GUILabel* GetReceiveSummary() const { return mReceiveText; }
    v::GUILabel* GetSendSummary() const { return mSendText; }
    v::GUITextField* GetHostField() const { return mHostField; }
    v::GUITextField* GetSendPortField() const { return mSendPortField; }
    v::GUITextField* GetReceivePortField() const { return mReceivePortField; }
    v::GUIButton* GetBrowseButton() const { return mBrowseButton; }
    v::GUIButton* GetInfoButton() const { return mInfoButton; }
    v::GUIPopup* GetFramingPopup() const { return mFramingPopup; }
    v::GUIPopup* GetZeroConfPopup() const { return mZeroConfPopup; }
    v::GUITextField* GetCustomField() const { return mCustomField; }
    /// The lines by name: "host", "send_port", "receive_port", "framing", "zeroconf".
    v::GUIView* GetLine(const std::string& name) const;

    /// Names the presets 3 and 4 after the computer.
    void SetComputerName(const std::string& name);

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);
    bool OnButton(void* sender, bool& pressed);
    bool IsComplete() const;

    ZBOSCConnectionDescription mConnection;
    v::GUIPart<v::GUILabel> mTypeLabel;
    v::GUIPart<v::GUIPopup> mTypePopup;
    v::GUIPart<v::GUIView> mSummary;
    v::GUIPart<v::GUILabel> mReceiveIcon;
    v::GUIPart<v::GUILabel> mReceiveText;
    v::GUIPart<v::GUILabel> mSendText;
    v::GUIPart<v::GUILabel> mSendIcon;
    v::GUIPart<v::GUIView> mHostLine;
    v::GUIPart<v::GUITextField> mHostField;
    v::GUIPart<v::GUIButton> mBrowseButton;
    v::GUIPart<v::GUIView> mSendPortLine;
    v::GUIPart<v::GUITextField> mSendPortField;
    v::GUIPart<v::GUIView> mReceivePortLine;
    v::GUIPart<v::GUITextField> mReceivePortField;
    v::GUIPart<v::GUIButton> mInfoButton;
    v::GUIPart<v::GUIView> mFramingLine;
    v::GUIPart<v::GUIPopup> mFramingPopup;
    v::GUIPart<v::GUIView> mZeroConfLine;
    v::GUIPart<v::GUIPopup> mZeroConfPopup;
    v::GUIPart<v::GUITextField> mCustomField;
    v::Subscriptions mSubscriptions;
};

class ZBConnectionsOSCView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBConnectionsOSCView>;

    static constexpr std::size_t kRowCount = ZBConnections::kOSCCount;
    static constexpr const char* kUDPServiceType = "_osc._udp.";
    static constexpr const char* kTCPServiceType = "_osc._tcp.";

    ZBConnectionsOSCView(ZBConnections& connections, int32_t iconFont);
    ~ZBConnectionsOSCView() override;

    void SetConnections(const ZBConnections::OSCList& connections);
    /// Always ten descriptions, in row order, every field included.
    ZBConnections::OSCList GetConnections() const;
    /// Both menus down to "Searching...", then both browsers started.
    void StartBrowsing();
    void StopBrowsing();

    /// An information button of a row was released.
    v::Event<v::VoidEventArg> NetworkInfoRequested;

    ZBOSCConnectionView* GetRow(std::size_t index) const {
        return index < kRowCount ? mRows[index] : nullptr;
    }
    v::ZeroConfBrowser& GetUDPBrowser() { return mUDPBrowser; }
    v::ZeroConfBrowser& GetTCPBrowser() { return mTCPBrowser; }
    const ZBServiceMenu& GetUDPMenu() const { return *mUDPMenu; }
    const ZBServiceMenu& GetTCPMenu() const { return *mTCPMenu; }

private:
    bool OnButton(void* sender, bool& pressed);
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);
    bool OnZeroConfService(void* sender, v::ZeroConfServiceInfo& info);
    bool OnNetworkInfo(void* sender, v::VoidEventArg& arg);
    /// A host lookup ended or a socket stopped for the connection of that index.
    bool OnRunState(void* sender, std::size_t& index);

    ZBConnections& mConnections;
    v::ZeroConfBrowser mUDPBrowser;
    v::ZeroConfBrowser mTCPBrowser;
    std::unique_ptr<ZBServiceMenu> mUDPMenu;
    std::unique_ptr<ZBServiceMenu> mTCPMenu;
    std::array<ZBOSCConnectionView*, kRowCount> mRows{};
    std::size_t mCurrentRow = 0;
    /// The rows', the menus', the browsers' and the connection set's events.
    v::Subscriptions mSubscriptions;
};
