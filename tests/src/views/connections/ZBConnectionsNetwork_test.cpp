// The connections dialog on a real network, inside a private network namespace with its own bus
// and Avahi daemon (loopback only, nothing leaves it), so that the fixed ports 8000 and 9000 are
// free: an OSC connection set up in the dialog receives what the system's oscsend sends and sends
// to a receiver on 9000, and its file holds the values; services published with avahi-publish
// appear in the OSC and bridge Browse menus and fill the row whose button was pressed.

#include "BuildPaths.h"
#include "views/connections/ZBConnectionsView_testutil.h"

#include "v/v_net/v_TestNetwork.h"
#include "v_net/v_OSC.h"
#include "views/connections/ZBConnectionsBridgeView.h"
#include "views/connections/ZBConnectionsOSCView.h"

#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zbtest::ConnectionsViewTest;

TEST(ConnectionsDialogNetwork, InPrivateNetwork) {
    VTEST_RUN_IN_PRIVATE_NETWORK("ConnectionsDialogNetworkInside.*",
                                 std::string(". ") + buildpaths::SourceDir() +
                                     "/tests/v/v_zeroconf/native/v_ZeroConf_AVAHI_daemon.sh");
}

class ConnectionsDialogNetworkInside : public ConnectionsViewTest {
protected:
    void TearDown() override {
        for (Poco::ProcessHandle& process : processes) {
            Poco::Process::kill(process);
            Poco::Process::wait(process);
        }
        processes.clear();
        ConnectionsViewTest::TearDown();
    }
    // The browsers' events go through the test's event queue, as through the application's.
    void QueueBrowserEvents(v::ZeroConfBrowser& browser) {
        for (auto* event : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved})
            event->SetQueue(&state.events);
    }
    void Publish(const std::string& name, const std::string& type, const std::string& port) {
        processes.push_back(Poco::Process::launch("avahi-publish", {"-s", name, type, port}));
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<Poco::ProcessHandle> processes;
};

TEST_F(ConnectionsDialogNetworkInside, AnOSCConnectionSetUpInTheDialogReceivesAndSends) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(0);
    if (!row.GetCheckbox()->IsChecked())
        Toggle(row.GetCheckbox());
    Pick(row.GetTypePopup(), 0);
    Commit(row.GetReceivePortField(), "8000");
    Commit(row.GetHostField(), "127.0.0.1");
    Commit(row.GetSendPortField(), "9000");
    Poco::Net::DatagramSocket receiver(Poco::Net::SocketAddress("127.0.0.1", 9000));
    receiver.setReceiveTimeout(Poco::Timespan(10, 0));
    Click(view.GetOKButton());
    ASSERT_TRUE(set->IsListening(0));

    // In: the system's OSC tool on port 8000.
    ASSERT_EQ(vtest::RunProgram({"oscsend", "localhost", "8000", "/x", "f", "1"}), 0);
    ASSERT_TRUE(vtest::FlushUntil(
        state.events, [&] { return !state.routed.empty(); }, "a routed message"));
    EXPECT_EQ(state.TakeRouted(), (std::vector<zbtest::Routed>{{"osc", "/x", "1000000000"}}));

    // Out: a packet on connection 1 reaches the receiver on 9000.
    v::OSCOutboundPacket packet(1024);
    packet << osc::BeginMessage("/fader") << 0.5f << osc::EndMessage;
    set->SendOSC(packet, ZBConnectionBits<10>::FromString("1"));
    char buffer[256];
    const int received = receiver.receiveBytes(buffer, sizeof(buffer));
    ASSERT_GT(received, 7);
    EXPECT_EQ(std::string(buffer, 6), "/fader");

    // The file, as the application writes it at exit.
    ASSERT_TRUE(set->Save());
    const std::string file = ReadText(folder.File(ZBConnections::kOSCFileName));
    for (const char* line : {"connection0.portIn: 8000\n", "connection0.portOut: 9000\n",
                             "connection0.host: 127.0.0.1\n", "connection0.type: UDP\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

TEST_F(ConnectionsDialogNetworkInside, PublishedServicesFillTheRowsWhoseBrowseWasPressed) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    ZBConnectionsView& view = MakeView();
    ZBConnectionsOSCView& osc = *view.GetOSCPage();
    ZBConnectionsBridgeView& bridges = *view.GetBridgePage();
    QueueBrowserEvents(osc.GetUDPBrowser());
    QueueBrowserEvents(osc.GetTCPBrowser());
    QueueBrowserEvents(bridges.GetBrowser());
    Show();
    Publish("Desk Peer", "_osc._udp", "9123");
    Publish("Desk Server", "_osc._tcp", "9124");
    Publish("Studio Bridge", "_sondrellbridge._udp", "12101");
    // The daemon probes each name before it announces it, which takes seconds on a busy machine.
    // Each service is resolved to both of the host's addresses, 127.0.0.1 and ::1, one at a time.
    auto resolved = [](const v::ZeroConfBrowser& browser) {
        const std::vector<v::ZeroConfServiceInfo> services = browser.GetServices();
        return services.size() == 1 && services[0].addresses.size() == 2;
    };
    const ::testing::AssertionResult found = vtest::FlushUntil(
        state.events,
        [&] {
            return resolved(osc.GetUDPBrowser()) && resolved(osc.GetTCPBrowser()) &&
                   resolved(bridges.GetBrowser()) && osc.GetUDPMenu().GetMenu()->GetItemCount() == 2 &&
                   osc.GetTCPMenu().GetMenu()->GetItemCount() == 2 &&
                   bridges.GetMenu().GetMenu()->GetItemCount() == 2;
        },
        "both services resolved in every browser and listed in every menu");
    ASSERT_TRUE(found) << ::testing::PrintToString(Items(osc.GetUDPMenu().GetMenu()))
                       << ::testing::PrintToString(Items(osc.GetTCPMenu().GetMenu()))
                       << ::testing::PrintToString(Items(bridges.GetMenu().GetMenu()));
    EXPECT_EQ(Items(osc.GetUDPMenu().GetMenu()), (std::vector<std::string>{"Searching...", "Desk Peer"}));
    EXPECT_EQ(Items(osc.GetTCPMenu().GetMenu()), (std::vector<std::string>{"Searching...", "Desk Server"}));
    EXPECT_EQ(Items(bridges.GetMenu().GetMenu()),
              (std::vector<std::string>{"Searching...", "Studio Bridge"}));

    // The OSC peer offers both addresses, IPv4 first; the bridge page lists the IPv4 one only.
    ZBOSCConnectionView& row = *osc.GetRow(2);
    Commit(row.GetReceivePortField(), "8001");
    Press(row.GetBrowseButton());
    v::GUIMenu* addresses = osc.GetUDPMenu().GetSubmenu(0);
    EXPECT_EQ(Items(addresses), (std::vector<std::string>{"127.0.0.1:9123", "[::1]:9123"}));
    ASSERT_TRUE(Choose(addresses, 0));
    EXPECT_EQ(row.GetConnection().host, "127.0.0.1");
    EXPECT_EQ(row.GetConnection().portOut, 9123);
    EXPECT_EQ(row.GetConnection().portIn, 8001);

    ZBBridgeConnectionView& bridge = *bridges.GetRow(3);
    Press(bridge.GetBrowseButton());
    ASSERT_TRUE(Choose(bridges.GetMenu().GetMenu(), 1));
    EXPECT_EQ(bridge.GetConnection().host, "127.0.0.1");
    EXPECT_EQ(bridges.GetRow(2)->GetConnection().host, "");

    // Closed: browsing stops and the services are forgotten.
    Escape();
    EXPECT_FALSE(osc.GetUDPBrowser().IsStarted());
    EXPECT_TRUE(bridges.GetBrowser().GetServices().empty());

    // The first bridge row takes the found bridge; after "Done" its file holds it.
    Show();
    ASSERT_TRUE(vtest::FlushUntil(
        state.events, [&] { return bridges.GetMenu().GetMenu()->GetItemCount() == 2; },
        "two bridges in the menu"));
    ZBBridgeConnectionView& first = *bridges.GetRow(0);
    if (!first.GetCheckbox()->IsChecked())
        Toggle(first.GetCheckbox());
    Press(first.GetBrowseButton());
    ASSERT_TRUE(Choose(bridges.GetMenu().GetMenu(), 1));
    Click(view.GetOKButton());
    ASSERT_TRUE(set->Save());
    const std::string file = ReadText(folder.File(ZBConnections::kBridgeFileName));
    for (const char* line : {"connection0.enabled: true\n", "connection0.host: 127.0.0.1\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

} // namespace
