#pragma once

// The BRIDGE page of the connections dialog: an information box and one row per bridge
// connection, each editing a working copy of its description (enabled and the host). While the
// dialog is shown the page browses for "_sondrellbridge._udp." and offers the bridges found with
// an IPv4 address from the rows' "Browse" buttons; choosing one writes its dotted address into the
// row whose button was pressed. Main thread only: the browser's events arrive through the
// application's event queue.

#include "connections/ZBConnections.h"
#include "views/connections/ZBConnectionRow.h"

#include <array>
#include <memory>

namespace v {
class GUIButton;
class GUITextField;
} // namespace v

/// One bridge connection.
class ZBBridgeConnectionView : public ZBConnectionRow {
public:
    using Ptr = v::RefPtr<ZBBridgeConnectionView>;

    explicit ZBBridgeConnectionView(std::size_t index);
    ~ZBBridgeConnectionView() override;

    const ZBBridgeConnectionDescription& GetConnection() const { return mConnection; }
    void SetConnection(const ZBBridgeConnectionDescription& connection);
    /// Shows the working copy: red unless enabled with a host.
    void Update();

    v::GUITextField* GetHostField() const { return mHostField; }
    v::GUIButton* GetBrowseButton() const { return mBrowseButton; }

private:
    bool OnChanged(void* sender, v::VoidEventArg& arg);

    ZBBridgeConnectionDescription mConnection;
    v::GUIPart<v::GUITextField> mHostField;
    v::GUIPart<v::GUIButton> mBrowseButton;
    v::Subscriptions mSubscriptions;
};

class ZBControlEnvironment;

class ZBConnectionsBridgeView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBConnectionsBridgeView>;

    static constexpr std::size_t kRowCount = ZBConnections::kBridgeCount;
    static constexpr const char* kServiceType = "_sondrellbridge._udp.";
    static constexpr const char* kHelpKey = "help.connections.bridge.general";
    static constexpr const char* kHelpText =
        "Connections enabled here can be selected as send/receive ports in the MIDI connection section.";

    /// The help text follows its setting in the environment (null: none), which the caller keeps
    /// for the page's life.
    ZBConnectionsBridgeView(ZBConnections& connections, const ZBControlEnvironment* environment);
    ~ZBConnectionsBridgeView() override;

    void SetConnections(const ZBConnections::BridgeList& connections);
    /// Always five descriptions, in row order.
    ZBConnections::BridgeList GetConnections() const;
    void StartBrowsing();
    void StopBrowsing();

    ZBBridgeConnectionView* GetRow(std::size_t index) const {
        return index < kRowCount ? mRows[index] : nullptr;
    }
    v::ZeroConfBrowser& GetBrowser() { return mBrowser; }
    const ZBServiceMenu& GetMenu() const { return *mMenu; }

private:
    bool OnBrowse(void* sender, bool& pressed);
    bool OnBridgeChosen(void* sender, v::VoidEventArg& arg);
    bool RebuildBridgeMenu(void* sender, v::ZeroConfServiceInfo& info);

    v::ZeroConfBrowser mBrowser;
    std::unique_ptr<ZBServiceMenu> mMenu;
    std::array<ZBBridgeConnectionView*, kRowCount> mRows{};
    std::size_t mCurrentRow = 0;
    /// The rows', the menus' and the browser's events.
    v::Subscriptions mSubscriptions;
};
