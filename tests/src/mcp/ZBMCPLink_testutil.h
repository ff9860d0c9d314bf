#pragma once

// A scripted editor-network client joined to an editor server that follows one document, for the MCP
// tests that watch what the tools' steps send to such a client.

#include "TestSupport.h"
#include "network/ZBEditorNetwork_testutil.h"
#include "network/ZBEditorServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class JoinedLinkClient {
public:
    explicit JoinedLinkClient(const ZBDocument::Ptr& document) { linkHost.ReplaceActiveDocument(document); }
    ~JoinedLinkClient() { server.Stop(); }
    JoinedLinkClient(const JoinedLinkClient&) = delete;
    JoinedLinkClient& operator=(const JoinedLinkClient&) = delete;

    /// Starts the server on a free loopback port and joins the client; a failure when the client
    /// did not get the document's snapshot.
    ::testing::AssertionResult Join() {
        const int port = FreePort();
        server.SetPortRange(port, port + 50);
        server.Start();
        if (!server.IsStarted())
            return ::testing::AssertionFailure()
                   << "the editor server did not start: " << server.GetStartError();
        peer.Dealer(server.GetPort());
        peer.Send({"zb", "17"});
        std::optional<std::vector<std::string>> joined;
        const ::testing::AssertionResult answered = testsupport::RepeatUntil(
            [&] {
                server.Update();
                joined = peer.Receive(5);
            },
            [&] { return joined.has_value(); }, "the client's first message after joining");
        if (!answered)
            return answered;
        if (joined->size() != 3 || (*joined)[2].substr(0, 1) != "s")
            return ::testing::AssertionFailure() << "the client's first message is not a snapshot";
        return ::testing::AssertionSuccess();
    }

    /// The payloads the client got since the last look, each message expected in three frames: once
    /// the expected count has arrived (or a generous deadline has passed), whatever follows within a
    /// short quiet spell too, so that a caller comparing the count sees a payload too many.
    std::vector<std::string> Received(size_t expected) {
        std::vector<std::string> payloads;
        auto take = [&](int milliseconds) {
            std::optional<std::vector<std::string>> message = peer.Receive(milliseconds);
            if (!message)
                return false;
            EXPECT_EQ(message->size(), 3u);
            if (message->size() == 3)
                payloads.push_back((*message)[2]);
            return true;
        };
        EXPECT_TRUE(testsupport::RepeatUntil([&] { take(100); }, [&] { return payloads.size() >= expected; },
                                             std::to_string(expected) + " payloads at the client"))
            << "last saw " << payloads.size();
        while (take(kQuietMilliseconds)) {
        }
        return payloads;
    }

    /// How long nothing more arrives before the client's payloads are taken as complete.
    static constexpr int kQuietMilliseconds = 200;

    TestNetworkHost linkHost;
    ZBEditorServer server{linkHost};
    ScriptedPeer peer;
};
