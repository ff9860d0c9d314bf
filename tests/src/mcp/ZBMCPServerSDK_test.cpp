// The MCP endpoint driven by the official TypeScript SDK client over Streamable HTTP: node runs
// tests/mcp_sdk/client.mjs against a server on a free loopback port while this thread, standing in
// for the main loop, answers the queue; the script's report says what the client saw. The SDK is
// installed by scripts/setup.sh (npm ci in tests/mcp_sdk).
#include "BuildPaths.h"
#include "ZBMCPLink_testutil.h"
#include "ZBMCP_testutil.h"

#include <Poco/File.h>
#include <Poco/JSON/Array.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace {

const std::string kClientDir = std::string(buildpaths::SourceDir()) + "/tests/mcp_sdk";

struct ClientRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

class ZBMCPServerSDKTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Poco::File(kClientDir + "/node_modules/@modelcontextprotocol/sdk").exists())
            << "The SDK client is not installed in " << kClientDir << ": run scripts/setup.sh";
        port = FreePort();
        server.Start(port);
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
    }

    /// Runs the client script against the endpoint, answering the queue until it exits; a session
    /// name picks the script's other calls.
    ClientRun RunClient(const std::string& session = std::string()) {
        Poco::Pipe out;
        Poco::Pipe err;
        Poco::ProcessHandle process = Poco::Process::launch(
            "node", {kClientDir + "/client.mjs", Address(), session}, kClientDir, nullptr, &out, &err);
        auto read = [](Poco::Pipe pipe) {
            Poco::PipeInputStream in(pipe);
            std::string text;
            Poco::StreamCopier::copyToString(in, text);
            return text;
        };
        std::future<std::string> output = std::async(std::launch::async, read, out);
        std::future<std::string> errors = std::async(std::launch::async, read, err);
        std::future<int> exited = std::async(std::launch::async, [&] { return process.wait(); });
        while (exited.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            server.ProcessRequests();
            std::this_thread::yield();
        }
        ClientRun run;
        run.exitCode = exited.get();
        run.output = output.get();
        run.errors = errors.get();
        return run;
    }

    /// The report of a run that exited 0; null, the failure reported, when the client wrote none.
    static Poco::JSON::Object::Ptr ReadChecks(const ClientRun& run) {
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        if (run.output.empty())
            return nullptr;
        return ParseJSON(run.output).extract<Poco::JSON::Object::Ptr>()->getObject("checks");
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }

    TestMCPHost host;
    ZBMCPServer server{host};
    uint16_t port = 0;
};

TEST_F(ZBMCPServerSDKTest, ConnectsPingsListsTheToolsAndIsRefusedAnUnknownTool) {
    const ClientRun run = RunClient();
    const Poco::JSON::Object::Ptr checks = ReadChecks(run);
    ASSERT_TRUE(checks) << run.output << run.errors;

    const Poco::JSON::Object::Ptr connect = checks->getObject("connect");
    ASSERT_TRUE(connect);
    EXPECT_TRUE(connect->getValue<bool>("ok")) << run.output;
    EXPECT_EQ(connect->getValue<std::string>("serverName"), "Sondrell");
    EXPECT_EQ(connect->getValue<std::string>("serverVersion"), "1.2.3.4");
    EXPECT_TRUE(connect->isNull("sessionId"));

    const Poco::JSON::Object::Ptr ping = checks->getObject("ping");
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->getValue<bool>("ok")) << run.output;
    EXPECT_EQ(ping->getObject("result")->size(), 0u);

    const Poco::JSON::Object::Ptr tools = checks->getObject("listTools");
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->getValue<bool>("ok")) << run.output;
    EXPECT_EQ(tools->getValue<int>("count"), 41);
    EXPECT_EQ(tools->getValue<size_t>("count"), ZBMCPTool::Catalogue().size());
    EXPECT_EQ(tools->getValue<std::string>("first"), "get_document");
    EXPECT_EQ(tools->getValue<std::string>("last"), "set_active_document");
    EXPECT_EQ(tools->getArray("readOnly")->size(), 8u);
    EXPECT_EQ(tools->getArray("refused")->size(), 0u) << run.output;

    const Poco::JSON::Object::Ptr unknown = checks->getObject("unknownTool");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->getValue<bool>("ok")) << run.output;
    EXPECT_EQ(unknown->getValue<int>("code"), -32602);
    EXPECT_NE(unknown->getValue<std::string>("message").find("Unknown tool: nope"), std::string::npos);

    EXPECT_TRUE(checks->getObject("close")->getValue<bool>("ok")) << run.output;
}

// The document tools through the SDK client, with an editor-network client joined to the editor
// server that follows the same document: the size step reaches it as one snapshot.
TEST_F(ZBMCPServerSDKTest, ReadsTheDocumentAndSetsItsSizeAsOneStepThatAJoinedEditorNetworkClientGetsOnce) {
    JoinedLinkClient link(host.document);
    ASSERT_TRUE(link.Join());
    host.document->SetSize(320, 200);

    const ClientRun run = RunClient();
    const Poco::JSON::Object::Ptr checks = ReadChecks(run);
    ASSERT_TRUE(checks) << run.output << run.errors;
    const Poco::JSON::Object::Ptr read = checks->getObject("getDocument");
    ASSERT_TRUE(read) << run.output;
    EXPECT_TRUE(read->getValue<bool>("ok")) << run.output;
    const Poco::JSON::Object::Ptr document = read->getObject("value");
    ASSERT_TRUE(document) << run.output;
    EXPECT_EQ(document->getValue<std::string>("name"), "Untitled");
    EXPECT_TRUE(JSONEqual(document->get("size"), ParseJSON(R"({"x":0,"y":0,"w":320,"h":200})")));
    EXPECT_EQ(document->getObject("root")->getValue<std::string>("id"), "root");
    const Poco::JSON::Object::Ptr sized = checks->getObject("setDocumentSize");
    ASSERT_TRUE(sized) << run.output;
    EXPECT_TRUE(sized->getValue<bool>("ok")) << run.output;
    EXPECT_TRUE(JSONEqual(sized->get("value"), ParseJSON(R"({"x":0,"y":0,"w":400,"h":300})")));
    EXPECT_EQ(host.document->GetSize().x, 400.0f);
    EXPECT_EQ(host.document->GetSize().y, 300.0f);
    EXPECT_TRUE(host.document->GetUndoManager().CanUndo());

    // Everything the link client got since it joined: the one snapshot of the size step.
    const std::vector<std::string> payloads = link.Received(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].substr(0, 1), "s");
}

// A session of editing through the SDK client: a fader made and given properties, read back, both
// steps undone, then a marker read back from the log the client opened.
TEST_F(ZBMCPServerSDKTest, MakesAFaderSetsItsPropertiesReadsItBackUndoesItAndReadsTheLog) {
    const ClientRun run = RunClient("fader");
    const Poco::JSON::Object::Ptr checks = ReadChecks(run);
    ASSERT_TRUE(checks) << run.output << run.errors;
    for (const char* name : {"createFader", "setProperties", "readBack", "undoProperties", "undoCreation",
                             "readGone", "openLog", "marker", "readLog", "close"}) {
        ASSERT_TRUE(checks->getObject(name)) << name << " " << run.output;
        EXPECT_TRUE(checks->getObject(name)->getValue<bool>("ok")) << name << " " << run.output;
    }
    const Poco::JSON::Object::Ptr made = checks->getObject("createFader")->getObject("value");
    ASSERT_TRUE(made) << run.output;
    EXPECT_EQ(made->getValue<std::string>("type"), "FADER");
    EXPECT_EQ(made->getValue<std::string>("name"), "volume");
    const std::string id = made->getValue<std::string>("id");

    const Poco::JSON::Object::Ptr read = checks->getObject("readBack")->getObject("value");
    ASSERT_TRUE(read) << run.output;
    EXPECT_EQ(read->getValue<std::string>("id"), id);
    EXPECT_EQ(read->getValue<std::string>("name"), "level");
    EXPECT_EQ(read->getValue<std::string>("parentID"), "root");

    EXPECT_TRUE(JSONEqual(checks->getObject("undoProperties")->get("value"),
                          ParseJSON(R"({"canUndo":true,"canRedo":true})")));
    EXPECT_TRUE(JSONEqual(checks->getObject("undoCreation")->get("value"),
                          ParseJSON(R"({"canUndo":false,"canRedo":true})")));
    EXPECT_EQ(checks->getObject("readGone")->getValue<std::string>("value"),
              "Control not found: '" + id + "'");
    EXPECT_FALSE(host.document->GetRoot()->FindByID(id, true));

    const Poco::JSON::Object::Ptr log = checks->getObject("readLog")->getObject("value");
    ASSERT_TRUE(log) << run.output;
    EXPECT_EQ(log->getValue<std::string>("tab"), "SCRIPT");
    const Poco::JSON::Array::Ptr lines = log->getArray("lines");
    ASSERT_GT(lines->size(), 0u) << run.output;
    EXPECT_NE(lines->getElement<std::string>(static_cast<unsigned>(lines->size() - 1)).find("MARKER"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(host.logView);
}

// Values that do not convert and booleans that are neither JSON's nor the texts of one, sent by the
// SDK client: each is a tool error, and the history holds only the fader's creation.
TEST_F(ZBMCPServerSDKTest, BadValuesAndBooleansAreToolErrorsAndLeaveTheHistoryAsItWas) {
    const ClientRun run = RunClient("badValues");
    const Poco::JSON::Object::Ptr checks = ReadChecks(run);
    ASSERT_TRUE(checks) << run.output << run.errors;
    for (const char* name : {"createFader", "current_abc", "current_nan", "current_inf", "current_empty",
                             "current_true", "locked_maybe", "locked_array", "locked_object",
                             "locked_fraction", "visible_maybe", "visible_on", "visible_no", "close"}) {
        ASSERT_TRUE(checks->getObject(name)) << name << " " << run.output;
        EXPECT_TRUE(checks->getObject(name)->getValue<bool>("ok")) << name << " " << run.output;
    }
    EXPECT_EQ(checks->getObject("current_abc")->getValue<std::string>("value"),
              R"(Invalid value for 'current': "abc")");
    EXPECT_EQ(checks->getObject("locked_maybe")->getValue<std::string>("value"),
              R"(Invalid value for 'locked': "maybe")");
    EXPECT_FALSE(host.logView);

    const std::string id = checks->getObject("createFader")->getObject("value")->getValue<std::string>("id");
    const ZBControl::Ptr fader = host.document->GetRoot()->FindByID(id, true);
    ASSERT_TRUE(fader);
    const ZBControlValue& value = fader->GetValueMap().at("x");
    EXPECT_FALSE(value.IsLocked());
    // Still the fresh fader's: its current text is its default's.
    EXPECT_EQ(value.ToString(ValueField::CURRENT), value.ToString(ValueField::DEFAULT));
    const v::UndoStack& history = host.document->GetUndoManager().GetStack();
    ASSERT_EQ(history.GetActions().size(), 1u);
    EXPECT_EQ(history.GetIndex(), 0);
    EXPECT_FALSE(host.document->GetUndoManager().CanRedo());
}

} // namespace
