// The editor network on zero-conf, in a private network with a bus and an Avahi daemon of its own: a
// started server is announced with its protocol version, and the dialog's client page lists the
// editor servers of other programs but never this run's own.

#include "BuildPaths.h"
#include "network/ZBEditorNetworkView.h"

#include "TestSupport.h"
#include "network/ZBEditorNetwork_testutil.h"
#include "network/ZBEditorServer.h"
#include "v/v_net/v_TestNetwork.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditorNetworkZeroConf, InPrivateNetwork) {
    VTEST_RUN_IN_PRIVATE_NETWORK("EditorNetworkZeroConfInside.*",
                                 std::string(". ") + buildpaths::SourceDir() +
                                     "/tests/v/v_zeroconf/native/v_ZeroConf_AVAHI_daemon.sh");
}

// What the system's browser lists of the service type, resolved.
std::string Browse(const std::string& type) {
    Poco::Pipe output;
    Poco::ProcessHandle process =
        Poco::Process::launch("avahi-browse", {"-rpt", type}, nullptr, &output, nullptr);
    Poco::PipeInputStream stream(output);
    std::string text;
    for (std::string line; std::getline(stream, line);)
        text += line + "\n";
    Poco::Process::wait(process);
    return text;
}

TEST(EditorNetworkZeroConfInside, OtherServersAreListedAndOurOwnIsNot) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    TestNetworkHost host;
    ZBEditorNetworkState state(host);
    const int port = FreePort();
    state.GetServer().SetPortRange(port, port + 50);
    state.SetState(ZBEditorNetworkState::SERVER);
    ASSERT_TRUE(state.GetServer().IsStarted());

    // Another program's editor server, announced by the system's own tool.
    Poco::ProcessHandle other = Poco::Process::launch(
        "avahi-publish", {"-s", "Other Editor", "_zbeditor._tcp", "6700", "NPV=17", "IID=another-run"});

    // Ours carries the protocol version.
    EXPECT_TRUE(testsupport::RepeatUntil(
        [] {},
        [&] {
            const std::string listing = Browse("_zbeditor._tcp");
            return listing.find(";" + std::to_string(state.GetServer().GetPort()) + ";") !=
                       std::string::npos &&
                   listing.find("\"NPV=17\"") != std::string::npos;
        },
        "the editor server's announcement with its port and protocol version"));

    v::EventQueue queue;
    v::RefPtr<ZBEditorNetworkClientView> client(new ZBEditorNetworkClientView(state, nullptr));
    v::ZeroConfBrowser& browser = client->GetBrowser();
    for (auto* event : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved})
        event->SetQueue(&queue);
    client->StartBrowsing();
    const ::testing::AssertionResult listed = vtest::FlushUntil(
        queue, [&] { return client->GetServerList()->IsVisible(); }, "the server list to show");
    Poco::Process::kill(other);
    Poco::Process::wait(other);
    ASSERT_TRUE(listed);
    // One row: the other program's server; this run's own is skipped.
    ASSERT_EQ(client->GetServerList()->GetChildCount(), 1u);
    ASSERT_EQ(browser.GetServices().size(), 1u);
    EXPECT_EQ(browser.GetServices()[0].name, "Other Editor");
    client->StopBrowsing();
    state.SetState(ZBEditorNetworkState::OFF);
}

} // namespace
