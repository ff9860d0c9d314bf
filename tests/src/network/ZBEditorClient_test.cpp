#include "network/ZBEditorClient.h"

#include "TestSupport.h"
#include "document/ZBControlCodec.h"
#include "document/ZBControl_testutil.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBSavedText_testutil.h"
#include "network/ZBEditorNetwork_testutil.h"

#include "lua/ZBLua.h"
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace {

using testsupport::LogCapture;

ZBControl::Ptr MakeControl(ZBControlType::Type type, const std::string& id) {
    ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
    control->SetID(id);
    return control;
}

// The server's side of a document: a fader and a group holding a second fader, a button with a
// script, all with fixed IDs.
struct ServerDocument {
    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::Ptr fader = MakeControl(ZBControlType::FADER, "fader");
    ZBControl::Ptr group = MakeControl(ZBControlType::GROUP, "group");
    ZBControl::Ptr inner = MakeControl(ZBControlType::FADER, "inner");
    ZBControl::Ptr button = MakeControl(ZBControlType::BUTTON, "button");

    ServerDocument() {
        document->GetRoot()->SetID("root");
        document->GetRoot()->AddChild(fader);
        group->AddChild(inner);
        document->GetRoot()->AddChild(group);
        document->GetRoot()->AddChild(button);
        fader->GetValueMap().at("x").Set(std::string("0.3"));
        inner->GetValueMap().at("x").Set(std::string("0.3"));
        ZBControlFactory::AddMIDIMessages(fader);
    }

    std::string Snapshot() const {
        msgpack::sbuffer buffer;
        buffer.write("s", 1);
        document->WriteSnapshot(buffer, true, true);
        return std::string(buffer.data(), buffer.size());
    }
    static std::string Update(const ZBControl& control) {
        msgpack::sbuffer buffer;
        buffer.write("u", 1);
        ZBControlCodec::PackControl(buffer, control, false, true);
        return std::string(buffer.data(), buffer.size());
    }
};

std::string ValuePayload(const std::string& id, const std::string& name, const std::string& text) {
    msgpack::sbuffer buffer;
    buffer.write("v", 1);
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_array(3);
    packer.pack(id);
    packer.pack(name);
    packer.pack(text);
    return std::string(buffer.data(), buffer.size());
}

// Leaves a mark in the control's loaded script state, which a recompile replaces.
void Mark(const ZBControl::Ptr& control) {
    lua_State* L = control->GetScriptRuntime().GetLuaState();
    ASSERT_NE(L, nullptr);
    lua_pushboolean(L, 1);
    lua_setglobal(L, "linkTestMark");
}

bool Marked(const ZBControl::Ptr& control) {
    lua_State* L = control->GetScriptRuntime().GetLuaState();
    if (L == nullptr)
        return false;
    lua_getglobal(L, "linkTestMark");
    const bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return marked;
}

float CurrentOf(const ZBControl::Ptr& control, const std::string& name = "x") {
    return control->GetValueMap().at(name).GetFloat(ValueField::CURRENT);
}

// The application as an editor network client sees it: scripts that arrive are stored, not run.
class ClientEnvironment : public TestEnvironment {
public:
    bool IsEditorNetworkClient() const override { return true; }
};

// A client connected towards a scripted ROUTER peer that plays the server.
struct ClientFixture : ::testing::Test {
    ClientEnvironment environment;
    TestNetworkHost host{&environment};
    std::vector<bool> connections;
    std::vector<std::string> errors;
    ZBEditorClient client{host, [this](bool connected) { connections.push_back(connected); },
                          [this](const std::string& text) { errors.push_back(text); }};
    ScriptedPeer peer;
    ZBDocument::Ptr original{new ZBDocument(environment)};
    ServerDocument server;

    ClientFixture() {
        host.ReplaceActiveDocument(original);
        client.SetAddress("127.0.0.1", peer.Router());
        client.Connect();
    }

    ZBDocument* Document() { return host.GetActiveDocument(); }
    ZBControl::Ptr Find(const std::string& id) { return Document()->FindControlByID(id); }

    // The next message from the client, without its identity frame.
    std::vector<std::string> FromClient() {
        const auto message = peer.Receive(10000);
        EXPECT_TRUE(message.has_value());
        if (!message || message->empty())
            return {};
        return std::vector<std::string>(message->begin() + 1, message->end());
    }
    // Sends one payload as the server does and lets the client take it in.
    void Serve(const std::string& payload, const std::string& version = "17") {
        peer.Send({"@", "zb", version, payload});
        // A heartbeat payload comes last, and the client answers it: then everything before it
        // has been applied.
        peer.Send({"@", "zb", "17", "h"});
        std::optional<std::vector<std::string>> answer;
        EXPECT_TRUE(testsupport::RepeatUntil([&] { client.Update(); },
                                             [&] {
                                                 answer = peer.Receive(1);
                                                 return answer.has_value();
                                             },
                                             "an answer from the client"));
    }
    void Join() {
        EXPECT_EQ(FromClient(), (std::vector<std::string>{"zb", "17"}));
        Serve(server.Snapshot());
        ASSERT_EQ(connections, std::vector<bool>{true});
    }
};

TEST_F(ClientFixture, ASnapshotReplacesTheDocumentWithTheServersIdsAndValues) {
    Join();
    ASSERT_NE(Document(), original.get());
    EXPECT_EQ(Document()->GetRoot()->GetID(), "root");
    ASSERT_TRUE(Find("fader"));
    EXPECT_EQ(CurrentOf(Find("fader")), 0.3f);
    EXPECT_EQ(CurrentOf(Find("inner")), 0.3f);
    EXPECT_EQ(Find("fader")->GetMIDIMessages().size(), server.fader->GetMIDIMessages().size());
    EXPECT_GE(host.resets, 1);
    // The received document is made in the environment of the client's host: its controls answer
    // as a client's, whose arriving scripts are kept, not run.
    EXPECT_EQ(&Document()->GetEnvironment(), &environment);
    EXPECT_TRUE(Find("fader")->GetEnvironment().IsEditorNetworkClient());
}

TEST_F(ClientFixture, ALaterSnapshotKeepsTheValuesOfTheRootsDirectChildren) {
    Join();
    Find("fader")->GetValueMap().at("x").Set(std::string("0.9"));
    Find("inner")->GetValueMap().at("x").Set(std::string("0.9"));
    server.document->GetRoot()->AddChild(MakeControl(ZBControlType::BOX, "box"));
    server.inner->GetValueMap().at("x").Set(std::string("0.6"));
    Serve(server.Snapshot());
    ASSERT_TRUE(Find("box"));
    EXPECT_EQ(CurrentOf(Find("fader")), 0.9f);
    EXPECT_EQ(CurrentOf(Find("inner")), 0.6f);
}

TEST_F(ClientFixture, AnUpdateRecompilesOnlyAChangedScript) {
    server.button->SetProperty("script", std::string("function init() end"));
    Join();
    ASSERT_TRUE(Find("button")->GetScriptRuntime().IsLoaded());
    Mark(Find("button"));
    Serve(ServerDocument::Update(*server.button));
    EXPECT_TRUE(Marked(Find("button")));

    EXPECT_FALSE(Find("fader")->GetScriptRuntime().IsLoaded());
    server.fader->SetProperty("script", std::string("function init() end"));
    server.fader->GetValueMap().at("x").Set(std::string("0.1"), ValueField::DEFAULT);
    Serve(ServerDocument::Update(*server.fader));
    EXPECT_TRUE(Find("fader")->GetScriptRuntime().IsLoaded());
    EXPECT_TRUE(Find("fader")->GetScriptRuntime().HasCallback(0));
    EXPECT_EQ(Find("fader")->GetValueMap().at("x").GetFloat(ValueField::DEFAULT), 0.1f);
    EXPECT_EQ(CurrentOf(Find("fader")), 0.3f);
    EXPECT_TRUE(Marked(Find("button")));
}

TEST_F(ClientFixture, ValuePayloads) {
    Join();
    Find("inner")->GetValueMap().at("x").SetLocked(true);
    struct Case {
        const char* what;
        std::string id, name, text;
        std::function<void()> check;
    } cases[] = {
        {"sets the current slot", "fader", "x", "0.7", [&] { EXPECT_EQ(CurrentOf(Find("fader")), 0.7f); }},
        {"creates a missing FLOAT value", "fader", "extra", "0.5",
         [&] {
             ASSERT_EQ(Find("fader")->GetValueMap().count("extra"), 1u);
             EXPECT_EQ(Find("fader")->GetValueMap().at("extra").GetType(), ValueType::FLOAT);
             EXPECT_EQ(CurrentOf(Find("fader"), "extra"), 0.5f);
         }},
        {"leaves a locked value", "inner", "x", "0.8", [&] { EXPECT_EQ(CurrentOf(Find("inner")), 0.3f); }},
        {"reaches the root", "root", "extra", "0.25",
         [&] { EXPECT_EQ(CurrentOf(Document()->GetRoot(), "extra"), 0.25f); }},
        {"names no control", "nothere", "x", "0.1", [&] { EXPECT_FALSE(Find("nothere")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(ValuePayload(c.id, c.name, c.text));
        c.check();
    }
}

TEST_F(ClientFixture, ScriptIncludesReloadOnlyTheControlsThatRequiredAChangedOne) {
    server.document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "a = 1"));
    server.document->GetIncludes().emplace_back(new ZBScriptInclude("other", "b = 1"));
    server.fader->SetProperty("script", std::string("function init() end"));
    server.button->SetProperty("script", std::string("function init() end"));
    Join();
    Document()->AddRequire("lib", "fader");
    Document()->AddRequire("other", "button");
    Mark(Find("fader"));
    Mark(Find("button"));

    msgpack::sbuffer buffer;
    buffer.write("i", 1);
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_array(2);
    packer.pack_array(2);
    packer.pack(std::string("lib"));
    packer.pack(std::string("a = 2"));
    packer.pack_array(2);
    packer.pack(std::string("other"));
    packer.pack(std::string("b = 1"));
    Serve(std::string(buffer.data(), buffer.size()));

    ASSERT_EQ(Document()->GetIncludes().size(), 2u);
    EXPECT_EQ(Document()->GetIncludes()[0]->GetSource(), "a = 2");
    EXPECT_FALSE(Marked(Find("fader")));
    EXPECT_TRUE(Find("fader")->GetScriptRuntime().IsLoaded());
    EXPECT_TRUE(Marked(Find("button")));
}

TEST_F(ClientFixture, MalformedPayloadsKeepWhatTheSurfaceShows) {
    Join();
    ZBDocument* joined = Document();
    const size_t messages = Find("fader")->GetMIDIMessages().size();
    ASSERT_GT(messages, 0u);
    joined->RebuildRoutes();

    // An update whose messages do not decode: the properties before them apply, the lists stay,
    // and the routes follow what was applied (the root's routing text is the matrix).
    const auto badUpdate = [](const std::string& id, const std::string& property, const std::string& text) {
        msgpack::sbuffer buffer;
        buffer.write("u", 1);
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(6);
        packer.pack(id);
        packer.pack(4);
        packer.pack_array(1);
        packer.pack_array(3);
        packer.pack(std::string("s"));
        packer.pack(property);
        packer.pack(text);
        packer.pack_array(0);
        packer.pack_array(4);
        packer.pack_array(1);
        packer.pack(7); // not a MIDI record
        packer.pack_array(0);
        packer.pack_array(0);
        packer.pack_array(0);
        packer.pack_array(0);
        return std::string(buffer.data(), buffer.size());
    };
    const std::vector<std::string> bad = {
        std::string("s\x92\xa2zb\x05", 6), // not an array of 4
        std::string("s\x94\xa2xx\x05\x90\x90", 8),
        std::string("s"),
        std::string("s\xc1", 2),
        badUpdate("fader", "name", "renamed"),
        badUpdate("root", "routing", "11111011111111111111"),
        std::string("u\x91\xa5"
                    "fader",
                    8),
        std::string("v\x92\xa5"
                    "fader\xa1x",
                    10),
        std::string("i\x91\x05", 3),
        std::string("d\x90", 2),
    };
    for (const std::string& payload : bad) {
        SCOPED_TRACE(HexOf(payload));
        Serve(payload);
        EXPECT_EQ(Document(), joined);
        EXPECT_EQ(Find("fader")->GetMIDIMessages().size(), messages);
        EXPECT_FALSE(ZBControlCodec::GetApplyCurrentValues());
    }
    EXPECT_EQ(Find("fader")->GetName(), "renamed");
    EXPECT_EQ(Document()->GetRouter().GetRouting(), (ZBRouter::RoutingWords{15, 11, 15, 15, 15}));
    EXPECT_EQ(connections, std::vector<bool>{true});
}

// A document nested deeper than a snapshot may: the client drops the tree it showed, so later edits
// reach nothing stale, and the user hears of it once until a snapshot loads again.
TEST_F(ClientFixture, ADocumentNestedTooDeeplyDropsTheStaleTreeAndIsReportedOnce) {
    Join();
    ZBDocument* joined = Document();
    ASSERT_TRUE(Find("fader"));

    // As deep as a snapshot may be: it loads.
    const ZBControl::Ptr deepest = NestGroups(server.document->GetRoot(), ZBDocument::kSnapshotNestingLimit);
    const ZBControl::Ptr chain = server.document->FindControlByID("nest0");
    Serve(server.Snapshot());
    EXPECT_NE(Document(), joined);
    EXPECT_TRUE(Find("nest63"));
    EXPECT_TRUE(host.receiveErrors.empty());

    // One level deeper: an empty document in its place, and the error shown once.
    NestGroups(deepest, 1, "deeper");
    ASSERT_TRUE(server.document->IsTooDeepForSnapshot());
    Serve(server.Snapshot());
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->GetRoot()->GetChildren().empty());
    EXPECT_EQ(&Document()->GetEnvironment(), &environment);
    ASSERT_EQ(host.receiveErrors.size(), 1u);
    EXPECT_NE(host.receiveErrors[0].find("nested deeper than 64"), std::string::npos);
    // A later edit of a control of the old tree lands nowhere; the next refused snapshot says nothing.
    server.fader->SetName("moved");
    Serve(ServerDocument::Update(*server.fader));
    EXPECT_FALSE(Find("fader"));
    ZBDocument* emptied = Document();
    Serve(server.Snapshot());
    EXPECT_EQ(Document(), emptied);
    EXPECT_EQ(host.receiveErrors.size(), 1u);

    // Shallow again: the document loads, and a later refusal is shown again.
    server.document->GetRoot()->RemoveChild(chain.get());
    Serve(server.Snapshot());
    ASSERT_TRUE(Find("fader"));
    EXPECT_EQ(Find("fader")->GetName(), "moved");
    server.document->GetRoot()->AddChild(chain);
    Serve(server.Snapshot());
    EXPECT_FALSE(Find("fader"));
    EXPECT_EQ(host.receiveErrors.size(), 2u);
    EXPECT_EQ(connections, std::vector<bool>{true});
}

TEST_F(ClientFixture, AnotherProtocolVersionIsReportedAndNeverConnects) {
    EXPECT_EQ(FromClient(), (std::vector<std::string>{"zb", "17"}));
    peer.Send({"@", "zb", "16", "h"});
    EXPECT_TRUE(
        testsupport::RepeatUntil([&] { client.Update(); }, [&] { return !errors.empty(); }, "an error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Network protocol version mismatch: Server is 16, Client is 17. Please use the same version "
              "on both to connect.");
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(connections.empty());
    EXPECT_EQ(Document(), original.get());
}

TEST_F(ClientFixture, ASilentServerIsLostAndHearsOneHeartbeat) {
    LogCapture log("zb.ZBEditorClient");
    Join();
    host.Advance(2000);
    client.Update();
    EXPECT_TRUE(client.IsConnected());
    host.Advance(1);
    client.Update();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(log.Contains("Disconnect!"));
    EXPECT_EQ(connections, (std::vector<bool>{true, false}));
    EXPECT_EQ(FromClient(), (std::vector<std::string>{"zb", "17"}));
    host.Advance(5000);
    client.Update();
    EXPECT_FALSE(peer.Receive(50).has_value());

    client.Disconnect();
    EXPECT_EQ(connections, (std::vector<bool>{true, false}));
}

// An idle client needs a turn only for its server's time-out once connected, none before, and the
// server's message ends a wait on its descriptor: the main loop sleeps while it plays.
TEST_F(ClientFixture, AnIdleClientIsDueAtItsServersTimeOutAndAMessageEndsTheWait) {
    const int descriptor = client.GetDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(FromClient(), (std::vector<std::string>{"zb", "17"}));
    client.Update();
    EXPECT_EQ(client.GetMillisUntilUpdate(), std::numeric_limits<double>::infinity()) << "before the server";

    peer.Send({"@", "zb", "17", "h"});
    pollfd wait{descriptor, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the server's message did not end the wait";
    EXPECT_TRUE(testsupport::RepeatUntil([] {}, [&] { return client.GetMillisUntilUpdate() == 0.0; },
                                         "the server's message to be waiting"));
    client.Update();
    ASSERT_TRUE(client.IsConnected());
    EXPECT_DOUBLE_EQ(client.GetMillisUntilUpdate(), 2000.001);
    host.Advance(1500);
    EXPECT_DOUBLE_EQ(client.GetMillisUntilUpdate(), 500.001);
    host.Advance(501);
    EXPECT_EQ(client.GetMillisUntilUpdate(), 0.0);

    client.Disconnect();
    EXPECT_EQ(client.GetDescriptor(), -1);
    EXPECT_EQ(client.GetMillisUntilUpdate(), std::numeric_limits<double>::infinity());
}

TEST(ZBEditorClient, AMalformedAddressLeavesItStopped) {
    LogCapture log("zb.ZBEditorClient");
    TestNetworkHost host;
    ZBEditorClient client(host, nullptr, nullptr);
    client.SetAddress("a b", 6666);
    client.Connect();
    EXPECT_FALSE(client.IsStarted());
    EXPECT_NE(client.GetConnectError(), "");
    EXPECT_TRUE(log.Contains(client.GetConnectError()));
    client.Update();
    client.SetAddress("::1", 1);
    client.Connect();
    EXPECT_TRUE(client.IsStarted());
    EXPECT_EQ(client.GetConnectError(), "");
}

} // namespace

// A later snapshot of a few hundred children, one of whose ids a second child repeats: each touched
// child keeps its current value, and both old children of the repeated id hand theirs to the first
// new one, in order, while the second keeps the server's; the document then writes the same bytes
// as the server's with those values.
TEST(EditorClientSnapshot, ALaterSnapshotOfManyChildrenKeepsTheTouchedValuesInTheFirstOfEachID) {
    ClientEnvironment environment;
    TestNetworkHost host(&environment);
    ZBEditorClient client(host, nullptr, nullptr);
    ServerDocument server;
    for (int i = 0; i < 300; ++i)
        server.document->GetRoot()->AddChild(MakeControl(ZBControlType::FADER, "f" + std::to_string(i)));
    ZBControl::Ptr repeated = MakeControl(ZBControlType::FADER, "f5");
    server.document->GetRoot()->AddChild(repeated);
    // Every direct child with an x gets a value of its own from its index.
    const auto byIndex = [](const ZBControl& control) {
        return std::to_string(0.001f * static_cast<float>(control.GetIndex()));
    };
    const auto touch = [&byIndex](const ZBControl& root) {
        for (ZBControl::Ptr child : root.GetChildren())
            if (child->GetValueMap().count("x") != 0)
                child->GetValueMap().at("x").Set(byIndex(*child));
    };
    const std::string first = server.Snapshot();
    client.Receive(first.data(), first.size());
    // Held: the later snapshot replaces it.
    const ZBDocument::Ptr joined(host.GetActiveDocument(), true);
    ASSERT_TRUE(joined);
    touch(*joined->GetRoot());

    for (ZBControl::Ptr child : server.document->GetRoot()->GetChildren())
        if (child->GetValueMap().count("x") != 0)
            child->GetValueMap().at("x").Set(std::string("0.75"));
    const std::string later = server.Snapshot();
    client.Receive(later.data(), later.size());
    ZBDocument* loaded = host.GetActiveDocument();
    ASSERT_NE(loaded, joined.get());
    const ZBControl::ChildList& children = loaded->GetRoot()->GetChildren();
    ASSERT_EQ(children.size(), 304u);
    EXPECT_EQ(CurrentOf(children[100]), CurrentOf(joined->GetRoot()->GetChildren()[100]));
    EXPECT_EQ(CurrentOf(children[8]), CurrentOf(joined->GetRoot()->GetChildren().back()));
    EXPECT_EQ(CurrentOf(children.back()), 0.75f);

    // The server's document with the values the client kept.
    touch(*server.document->GetRoot());
    ZBControl::Ptr firstOfID = server.document->GetRoot()->GetChildren()[8];
    firstOfID->GetValueMap().at("x").Set(byIndex(*repeated));
    repeated->GetValueMap().at("x").Set(std::string("0.75"));
    msgpack::sbuffer written;
    written.write("s", 1);
    loaded->WriteSnapshot(written, true, true);
    EXPECT_EQ(std::string(written.data(), written.size()), server.Snapshot());
}

// The editor link builds no document the reader would refuse: an update that takes the saved text
// past its limit leaves the control exactly as it was (its properties, also one the update would
// have added, its values and its messages), and so does a snapshot past it, while one that reaches
// the limit is taken.
TEST(EditorClientLimits, NoUpdateOrSnapshotTakesTheSavedTextPastItsLimit) {
    ClientEnvironment environment;
    TestNetworkHost host(&environment);
    ZBEditorClient client(host, nullptr, nullptr);
    ServerDocument server;
    ZBControl::Ptr filler = MakeControl(ZBControlType::BOX, "filler");
    server.document->GetRoot()->AddChild(filler);
    server.fader->SetName("x");
    const std::string first = server.Snapshot();
    client.Receive(first.data(), first.size());
    const ZBDocument::Ptr document(host.GetActiveDocument(), true);
    ASSERT_TRUE(document);
    const ZBControl::Ptr fader = document->FindControlByID("fader");
    ASSERT_TRUE(fader);
    constexpr size_t kRoom = 10;
    savedtext::LeaveRoom(document, *document->FindControlByID("filler"), kRoom);

    const auto update = [&](const std::function<void(ZBControl&)>& change) {
        change(*server.fader);
        const std::string payload = ServerDocument::Update(*server.fader);
        client.Receive(payload.data(), payload.size());
    };
    // Exactly the room: taken.
    update([](ZBControl& control) { control.SetName("x" + std::string(kRoom, 'b')); });
    EXPECT_EQ(fader->GetName(), "x" + std::string(kRoom, 'b'));
    EXPECT_EQ(savedtext::Measure(document), ZBDocumentLoader::kMaxTextSize);

    const std::string held = ZBDocumentLoader::WriteXML({document}, "");
    const std::pair<const char*, std::function<void(ZBControl&)>> past[] = {
        {"a longer name", [](ZBControl& control) { control.SetName(control.GetName() + "c"); }},
        {"a new property", [](ZBControl& control) { control.SetProperty<std::string>("added", "d"); }},
        {"another message",
         [](ZBControl& control) { control.GetOSCMessages().push_back(new ZBOSCMessageDesc()); }},
        {"a value and a shorter name beside a longer script",
         [](ZBControl& control) {
             control.SetName("x");
             control.GetValueMap().at("x").Set(std::string("0.5"), ValueField::DEFAULT);
             control.SetProperty<std::string>("script", std::string(64, '-'));
         }},
    };
    for (const auto& [what, change] : past) {
        SCOPED_TRACE(what);
        update(change);
        EXPECT_TRUE(ZBDocumentLoader::WriteXML({document}, "") == held);
        EXPECT_FALSE(fader->HasProperty("added"));
    }

    // A snapshot of the document as it is reaches the limit; one byte more passes it, and the
    // document in use stays.
    const auto snapshot = [&document] {
        msgpack::sbuffer buffer;
        buffer.write("s", 1);
        document->WriteSnapshot(buffer, true, true);
        return std::string(buffer.data(), buffer.size());
    };
    const std::string atLimit = snapshot();
    ZBControl& ownFiller = *document->FindControlByID("filler");
    const std::string tag = ownFiller.GetPropertyString("tag", "");
    ownFiller.SetProperty<std::string>("tag", tag + "e");
    const std::string pastLimit = snapshot();
    ownFiller.SetProperty<std::string>("tag", tag);
    // The client's loop reports what Receive raises.
    EXPECT_THROW(client.Receive(pastLimit.data(), pastLimit.size()), msgpack::type_error);
    EXPECT_EQ(host.GetActiveDocument(), document.get());
    client.Receive(atLimit.data(), atLimit.size());
    ASSERT_NE(host.GetActiveDocument(), document.get());
    EXPECT_EQ(savedtext::Measure(ZBDocument::Ptr(host.GetActiveDocument(), true)),
              ZBDocumentLoader::kMaxTextSize);
}
