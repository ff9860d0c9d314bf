/*
 * Runs a real server against a scripted DEALER peer and checks what it sends and when. A client's
 * heartbeat is two frames, "zb" and the protocol version; the server's messages add a third, whose
 * first letter tells the kind of payload. The server handles messages in Update, and its clock
 * moves only when a test advances the host, so a time-out can be hit to the millisecond. The edit
 * fixture joins the peer first, then changes the document and reads the resulting payloads in
 * order.
 */
#include "network/ZBEditorServer.h"

#include "TestSupport.h"
#include "document/ZBControlCodec.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "network/ZBEditorNetwork_testutil.h"

#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace {

using testsupport::LogCapture;

// A started server following a document with a fader, and a scripted DEALER peer connected to it.
struct ServerFixture : ::testing::Test {
    TestNetworkHost host;
    ZBEditorServer server{host};
    ScriptedPeer peer;
    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);

    ServerFixture() {
        document->GetRoot()->AddChild(fader);
        document->GetRoot()->AddChild(button);
        host.ReplaceActiveDocument(document);
        // The active document is in place before the start. The server may take any port of the
        // range, so the peer is given the port only after the start.
        const int port = FreePort();
        server.SetPortRange(port, port + 50);
        server.Start();
        peer.Dealer(server.GetPort());
    }
    ~ServerFixture() override { server.Stop(); }

    // The payload of the next message the peer (this fixture's unless another is given) gets while
    // the server runs its turns.
    std::string Next() { return NextFrom(peer); }
    // The server runs on the test's own thread, so each pass makes one server turn and then gives
    // the peer 5 ms to receive. A missing message or a wrong number of frames is recorded as a
    // failure and returned as an empty string, so callers check for empty before looking at the
    // first letter.
    std::string NextFrom(ScriptedPeer& from) {
        std::optional<std::vector<std::string>> message;
        EXPECT_TRUE(testsupport::RepeatUntil(
            [&] {
                server.Update();
                message = from.Receive(5);
            },
            [&] { return message.has_value(); }, "a message from the server"));
        if (!message)
            return std::string();
        EXPECT_EQ(message->size(), 3u);
        if (message->size() != 3)
            return std::string();
        EXPECT_EQ((*message)[0], "zb");
        EXPECT_EQ((*message)[1], "17");
        EXPECT_FALSE((*message)[2].empty());
        if (!(*message)[2].empty()) {
            EXPECT_NE((*message)[2][0], 'd');
        } // the server never sends a delete
        return (*message)[2];
    }

    // The server's turns send the peer nothing.
    void ExpectNothing() {
        // Ten turns with a wait of up to 10 ms each. The host's clock stands still meanwhile, so
        // no heartbeat falls due unless the test moved it that far before.
        for (int i = 0; i < 10; ++i) {
            server.Update();
            const auto message = peer.Receive(10);
            EXPECT_FALSE(message.has_value()) << "got " << (message ? HexOf(message->back()) : "");
        }
    }

    void Join() {
        peer.Send({"zb", "17"});
        const std::string payload = Next();
        ASSERT_FALSE(payload.empty());
        EXPECT_EQ(payload[0], 's');
        EXPECT_EQ(server.GetClientCount(), 1u);
    }
};

// --- Joining and staying joined

TEST_F(ServerFixture, AHeartbeatGetsOneSnapshotAndTheNextNothing) {
    peer.Send({"zb", "17"});
    const std::string payload = Next();
    ASSERT_FALSE(payload.empty());
    ASSERT_EQ(payload[0], 's');
    // The body is the whole document: "zb", 5, the root with its six elements, the shared scripts.
    const msgpack::object_handle body = ZBControlCodec::Unpack(payload.data() + 1, payload.size() - 1);
    const msgpack::object& top = body.get();
    ASSERT_EQ(top.type, msgpack::type::ARRAY);
    ASSERT_EQ(top.via.array.size, 4u);
    EXPECT_EQ(top.via.array.ptr[0].as<std::string>(), "zb");
    EXPECT_EQ(top.via.array.ptr[1].as<int>(), 5);
    ASSERT_EQ(top.via.array.ptr[2].via.array.size, 6u);
    EXPECT_EQ(top.via.array.ptr[2].via.array.ptr[0].as<std::string>(), document->GetRoot()->GetID());
    EXPECT_EQ(top.via.array.ptr[2].via.array.ptr[5].via.array.size, 2u);
    EXPECT_EQ(top.via.array.ptr[3].type, msgpack::type::ARRAY);

    peer.Send({"zb", "17"});
    ExpectNothing();
    EXPECT_EQ(server.GetClientCount(), 1u);
}

TEST_F(ServerFixture, AJoinIsLoggedWithThePeersAddress) {
    LogCapture log("zb.ZBEditorServer", Poco::Message::PRIO_NOTICE);
    Join();
    const std::vector<std::string> lines = log.Lines();
    const auto joined = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.rfind("Client [", 0) == 0; });
    ASSERT_NE(joined, lines.end());
    // The peer connected from the loopback address (as IPv4 mapped into IPv6 on a dual-stack socket).
    const std::string from = joined->substr(joined->find("] joins from ") + 13);
    EXPECT_TRUE(from == "127.0.0.1" || from == "::ffff:127.0.0.1") << *joined;
    // A heartbeat of a client already joined logs nothing more.
    peer.Send({"zb", "17"});
    ExpectNothing();
    const std::vector<std::string> after = log.Lines();
    EXPECT_EQ(
        std::count_if(after.begin(), after.end(),
                      [](const std::string& line) { return line.find(" joins from ") != std::string::npos; }),
        1);
}

TEST_F(ServerFixture, ADocumentNestedTooDeeplyForItsClientsIsSentAndLoggedOnce) {
    LogCapture log("zb.ZBEditorServer", Poco::Message::PRIO_WARNING);
    const std::string warning =
        "The document's controls are nested deeper than 64 containers: clients cannot "
        "receive it";
    // The chain is one group longer than the limit, enough for the warning; the snapshot goes out
    // all the same, as Join checks.
    NestGroups(document->GetRoot(), ZBDocument::kSnapshotNestingLimit + 1);
    Join();
    EXPECT_EQ(log.Count(warning), 1);
    // A second client joining gets the same document; nothing more is logged.
    ScriptedPeer second;
    second.Dealer(server.GetPort());
    second.Send({"zb", "17"});
    EXPECT_EQ(NextFrom(second).substr(0, 1), "s");
    EXPECT_EQ(log.Count(warning), 1);
}

TEST_F(ServerFixture, HeartbeatsComeAboutEverySecond) {
    Join();
    // The interval must be exceeded: at exactly 1000 ms nothing is sent, at 1001 the heartbeat
    // goes. It counts anew from there, so 900 ms later nothing is due.
    host.Advance(1000);
    ExpectNothing();
    host.Advance(1);
    EXPECT_EQ(Next(), "h");
    host.Advance(900);
    ExpectNothing();
}

TEST_F(ServerFixture, ASilentClientIsDroppedAndJoinsAgainWithAFreshSnapshot) {
    LogCapture log("zb.ZBEditorServer");
    Join();
    // Just past the 2000 ms a client may stay silent; the drop happens in the next Update, not
    // when the clock moves.
    host.Advance(2001);
    server.Update();
    EXPECT_EQ(server.GetClientCount(), 0u);
    bool logged = false;
    // "Disconnect [" has 12 characters and the closing bracket makes 13, so a longer line has the
    // client named between the brackets.
    for (const std::string& line : log.Lines())
        logged = logged || (line.rfind("Disconnect [", 0) == 0 && line.size() > 13 && line.back() == ']');
    EXPECT_TRUE(logged);

    peer.Send({"zb", "17"});
    std::string payload = Next();
    if (payload == "h") // the heartbeat of the turn that dropped it
        payload = Next();
    ASSERT_FALSE(payload.empty());
    EXPECT_EQ(payload[0], 's');
    EXPECT_EQ(server.GetClientCount(), 1u);
}

// An idle server needs a turn only for its next heartbeat or the time-out of its quietest client,
// and a client's message ends a wait on its descriptor: the main loop sleeps while it serves.
TEST_F(ServerFixture, AnIdleServerIsDueAtItsHeartbeatOrATimeOutAndAMessageEndsTheWait) {
    Join();
    // From the start and the join: the first heartbeat a second later, then the client's time-out
    // two seconds after it was heard, which comes before the next heartbeat.
    EXPECT_DOUBLE_EQ(server.GetMillisUntilUpdate(), 1000.001);
    host.Advance(400);
    EXPECT_DOUBLE_EQ(server.GetMillisUntilUpdate(), 600.001);
    host.Advance(601);
    EXPECT_EQ(server.GetMillisUntilUpdate(), 0.0);
    EXPECT_EQ(Next(), "h");
    // The heartbeat went out at 1001 ms, so the next is due at 2001.001. The client, heard at 0,
    // times out at 2000.001, which is sooner: 2000.001 - 1001 = 999.001.
    EXPECT_DOUBLE_EQ(server.GetMillisUntilUpdate(), 999.001);

    const int descriptor = server.GetDescriptor();
    ASSERT_GE(descriptor, 0);
    peer.Send({"zb", "17"});
    pollfd wait{descriptor, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the client's message did not end the wait";
    // A readable descriptor need not mean that a whole message has arrived, so the test goes on
    // asking until the server says it is due.
    EXPECT_TRUE(testsupport::RepeatUntil([] {}, [&] { return server.GetMillisUntilUpdate() == 0.0; },
                                         "the client's message to be waiting"));
    server.Update();
    // Heard again: the heartbeat comes first now.
    EXPECT_DOUBLE_EQ(server.GetMillisUntilUpdate(), 1000.001);

    server.Stop();
    EXPECT_EQ(server.GetDescriptor(), -1);
    EXPECT_EQ(server.GetMillisUntilUpdate(), std::numeric_limits<double>::infinity());
}

TEST_F(ServerFixture, AnotherProtocolVersionGetsOnlyHeartbeats) {
    // The clock doesn't move, so each "h" answers a message rather than being the one due every
    // second. Sending twice shows that the first answer wasn't a one-off.
    for (int i = 0; i < 2; ++i) {
        peer.Send({"zb", "16"});
        EXPECT_EQ(Next(), "h");
    }
    EXPECT_EQ(server.GetClientCount(), 0u);
    ExpectNothing();
}

TEST_F(ServerFixture, MalformedMessagesNeverStopTheTurnAndTheNextHeartbeatJoins) {
    const std::vector<std::vector<std::string>> malformed = {
        {"zb"},                      // the version never comes
        {"zb", "17", "a", "b", "c"}, // more frames than a heartbeat has
        {"xx", "17"},                // another prefix
        {"zb", "17", ""},            // one frame too many
    };
    // Each message gets turns of its own, so none can hide behind the next, and the join at the
    // end shows that the server still reads well-formed ones.
    for (const auto& frames : malformed) {
        peer.Send(frames);
        ExpectNothing();
        EXPECT_EQ(server.GetClientCount(), 0u);
    }
    Join();
}

TEST(ZBEditorServer, ATakenPortIsPassedOver) {
    TestNetworkHost host;
    ZBEditorServer server(host);
    const int port = FreePort();
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", static_cast<Poco::UInt16>(port)));
    server.SetPortRange(port, port + 50);
    server.Start();
    ASSERT_TRUE(server.IsStarted());
    EXPECT_GT(server.GetPort(), port);
    EXPECT_EQ(server.GetStartError(), "");
}

TEST(ZBEditorServer, WithoutAFreePortItStaysStopped) {
    LogCapture log("zb.ZBEditorServer");
    TestNetworkHost host;
    ZBEditorServer server(host);
    const int port = FreePort();
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", static_cast<Poco::UInt16>(port)));
    server.SetPortRange(port, port + 1);
    server.Start();
    EXPECT_FALSE(server.IsStarted());
    EXPECT_EQ(server.GetPort(), 0);
    EXPECT_NE(server.GetStartError(), "");
    EXPECT_TRUE(log.Contains("Starting... FAILED!"));
    server.Update(); // does nothing
}

// --- Edits

struct ServerEditFixture : ServerFixture {
    // The base fixture is built first, so the document exists for the context and the view. The
    // peer joins in the constructor, before any edit, so the snapshot is already read and later
    // payloads belong to the edits.
    editortest::TestContext context{document.get()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, context)};
    ServerEditFixture() { Join(); }
    // The history's steps hold controls of the tree: cleared, nothing is left holding the document.
    ~ServerEditFixture() override { document->Clear(); }

    std::string Kinds(size_t count) {
        std::string kinds;
        for (size_t i = 0; i < count; ++i) {
            const std::string payload = Next();
            kinds += payload.empty() ? '?' : payload[0];
        }
        return kinds;
    }
};

TEST_F(ServerEditFixture, ACurrentValueEditIsAValuePayloadAndItsUndoTheOldText) {
    const std::string before = fader->GetValueMap().at("x").ToString(ValueField::CURRENT);
    view->SetValueCurrent(fader, "x", "0.5");
    // After the kind comes MessagePack: 0x93 is an array of three, 0xd9 0x24 a string of 36 bytes
    // (the ID), 0xa1 and 0xa3 strings of one and three bytes. The last literal is split because a
    // hex escape takes in all hex digits after it and would swallow the 0 of "0.5".
    const std::string expected = std::string("v\x93", 2) + "\xd9\x24" + fader->GetID() + "\xa1x" +
                                 "\xa3"
                                 "0.5";
    EXPECT_EQ(HexOf(Next()), HexOf(expected));
    view->Undo();
    std::string undone = std::string("v\x93", 2) + "\xd9\x24" + fader->GetID() + "\xa1x";
    // 0xa0 plus the length heads a short string, so this holds for texts of up to 31 bytes.
    undone += static_cast<char>(0xa0 + before.size());
    undone += before;
    EXPECT_EQ(HexOf(Next()), HexOf(undone));
}

TEST_F(ServerEditFixture, EachEditGoesAsTheSmallestPayload) {
    ZBDocument::Ptr other(new ZBDocument());
    // The rows run in order and build on each other: the rename needs the script just added, the
    // move needs two, and the switch to another document comes last because the view's document is
    // no longer the active one after it.
    struct Edit {
        const char* what;
        std::function<void()> apply;
        std::string kinds;
    } edits[] = {
        {"a frame",
         [&] {
             document->GetSelection().AddAll({fader});
             view->SetSelectionX(5);
         },
         "u"},
        {"a property of two controls in one command",
         [&] {
             view->SetBoolProperty({fader, button}, "visible", false);
         },
         "uu"},
        {"a property and then an insert in one command",
         [&] {
             // Built by hand to mix two sorts of step in one command: Redo applies both, then Push
             // puts the finished command in the history. The property still goes on its own, while
             // the insert takes a whole snapshot.
             ZBUAControlGroup::Ptr group(new ZBUAControlGroup(document->GetRoot(), 0, {}, false));
             group->Add(new ZBUAControlProperty<bool>(fader, "visible", false, true));
             group->Add(new ZBUAControlInsert(ZBControlFactory::CreateControl(ZBControlType::BOX),
                                              document->GetRoot(), 2));
             group->Redo();
             document->GetUndoManager().Push(group);
         },
         "us"},
        {"a default tied to the current value",
         [&] {
             // With the tie, the new default goes out as a value payload; the next row cuts the
             // tie, and the same call gives "u" instead.
             fader->GetValueMap().at("x").SetLockedDefaultCurrent(true);
             view->SetValueDefault(fader, "x", "0.25");
         },
         "v"},
        {"a default on its own",
         [&] {
             fader->GetValueMap().at("x").SetLockedDefaultCurrent(false);
             view->SetValueDefault(fader, "x", "0.75");
         },
         "u"},
        {"a shared script and its rename",
         [&] {
             view->AddScriptInclude();
             view->RenameScriptInclude(document->GetIncludes().at(0), "lib");
         },
         "ii"},
        {"a second shared script and a move of the two",
         [&] {
             view->AddScriptInclude();
             view->SwapScriptIncludes(0, 1);
         },
         "ii"},
        {"a value's lock", [&] { view->SetValueLocked(fader, "x", true); }, "u"},
        {"a page",
         [&] {
             const ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
             document->GetRoot()->AddChild(pager);
             view->AddPage(pager);
         },
         "s"},
        {"the document size", [&] { view->SetDocumentSize(500, 400); }, "s"},
        {"the document colour", [&] { view->SetDocumentColor(v::ColorRGBA(0, 0, 1, 1)); }, "s"},
        {"another active document", [&] { host.ReplaceActiveDocument(other); }, "rs"},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        // Reads only as many payloads as the row expects; one too many would turn up in the next
        // row, or in the check for silence after the last.
        EXPECT_EQ(Kinds(edit.kinds.size()), edit.kinds) << edit.what;
    }
    // Clearing the history sends nothing.
    other->GetUndoManager().Clear();
    ExpectNothing();
}

} // namespace
