// Two editing tools answered through the MCP message handler (the request parsed, the step made
// and recorded, the answer written) beside their floor, the same edit made directly through the
// editor's document view: create_control beside InsertNewControl, set_control_properties of a name
// beside SetControlStringProperty. The rename has a second reference, the least work a JSON-RPC
// call of it needs with the JSON library: the request parsed, the control found by its id and
// renamed through the editor's view, the answer written. Each pair runs with no editor-network
// client and with one joined to an editor server that follows the document, which then turns every
// step into a payload for it (a snapshot for the new control, the control's update for the name).
// The document holds 1,000 to 10,000 faders with their default messages, on the root or in groups
// of 20, and is the application's active document; each edit is taken back outside the timing, so
// every run starts from the same document.
#include "ZBMCPBench_util.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "mcp/ZBMCPServer.h"
#include "network/ZBEditorNetworkHost.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "network/ZBEditorServer.h"

#include <Poco/JSON/Parser.h>
#include <Poco/JSONString.h>
#include <Poco/Net/ServerSocket.h>
#include <benchmark/benchmark.h>
#include <zmq.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// The document, the MCP server, an editor view of the document and, when asked for, an editor
// server with one client joined.
class Ground {
public:
    Ground(int controls, bool nested, bool joined) {
        context.document = host.document.get();
        // The application's settings as they are by default: new controls get their MIDI and OSC
        // messages, wherever they are made.
        context.Config().SetBool("editor.auto.create.midi", true);
        context.Config().SetBool("editor.auto.create.osc", true);
        faders = FillLargeDocument(*host.document, controls, nested);
        for (size_t i = 0; i < faders.size(); ++i)
            faders[i]->SetID("f" + std::to_string(i));
        if (joined)
            Join();
    }
    ~Ground() {
        if (mServer)
            mServer->Stop();
        host.document->Clear();
    }

    bool IsJoined() const { return !mServer || mServer->GetClientCount() == 1; }

    /// Takes back the newest step and lets the client read what it was sent.
    void TakeBack() {
        host.document->GetUndoManager().Undo();
        if (!mClient)
            return;
        zmq::message_t frame;
        while (mClient->recv(frame, zmq::recv_flags::dontwait)) {
        }
    }

    // The application's context, whose active document the host's is, as in the program.
    editortest::TestContext context;
    BenchHost host{context};
    ZBMCPServer server{host};
    ZBEditorDocumentView::Ptr editor{new ZBEditorDocumentView(host.document, context)};
    ZBControl::ControlList faders;

private:
    void Join() {
        mNetworkHost.ReplaceActiveDocument(host.document);
        mServer = std::make_unique<ZBEditorServer>(mNetworkHost);
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        const int port = probe.address().port();
        probe.close();
        mServer->SetPortRange(port, port + 50);
        mServer->Start();
        if (!mServer->IsStarted())
            return;
        mClient = std::make_unique<zmq::socket_t>(mContext, zmq::socket_type::dealer);
        mClient->connect("tcp://127.0.0.1:" + std::to_string(mServer->GetPort()));
        mClient->send(zmq::buffer(ZBEditorNetwork::kPrefix), zmq::send_flags::sndmore);
        mClient->send(zmq::buffer(ZBEditorNetwork::kVersion), zmq::send_flags::none);
        // Bounded: a client that never joins shows as an error of the run, not as a hang.
        for (int i = 0; i < 2000 && mServer->GetClientCount() == 0; ++i) {
            mServer->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        zmq::message_t frame;
        while (mClient->recv(frame, zmq::recv_flags::dontwait)) {
        }
    }

    ZBEditorNetworkHost mNetworkHost;
    std::unique_ptr<ZBEditorServer> mServer;
    zmq::context_t mContext;
    std::unique_ptr<zmq::socket_t> mClient;
};

const char* const kCreate =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_control",)"
    R"("arguments":{"type":"FADER","frame":{"x":40,"y":40}}}})";
const char* const kRename =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{)"
    R"("name":"set_control_properties","arguments":{"id":"f7","properties":{"name":"renamed"}}}})";

// One edit a run, taken back with the timer stopped.
template <typename Edit>
void Run(benchmark::State& state, Edit edit) {
    Ground ground(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    if (!ground.IsJoined()) {
        state.SkipWithError("the editor-network client did not join");
        return;
    }
    const size_t controls = ground.host.document->GetRoot()->GetChildren().size();
    // New controls go to the root, as in the editor.
    ground.host.document->SetCurrentContainer(ground.host.document->GetRoot());
    for (auto _ : state) {
        if (!edit(ground)) {
            state.SkipWithError("the edit failed");
            break;
        }
        state.PauseTiming();
        ground.TakeBack();
        state.ResumeTiming();
    }
    if (ground.host.document->GetRoot()->GetChildren().size() != controls)
        state.SkipWithError("an edit was not taken back");
}

bool Answered(const std::string& answer) {
    benchmark::DoNotOptimize(answer.data());
    return answer.find(R"("isError":false)") != std::string::npos;
}

void CreateControlThroughHandleMessage(benchmark::State& state) {
    Run(state, [](Ground& ground) { return Answered(ground.server.HandleMessage(kCreate)); });
}

void CreateControlThroughTheEditorView(benchmark::State& state) {
    Run(state, [](Ground& ground) {
        ground.editor->InsertNewControl(ZBControlType::FADER, {40, 40});
        return ground.host.document->GetUndoManager().CanUndo();
    });
}

void SetControlPropertiesThroughHandleMessage(benchmark::State& state) {
    Run(state, [](Ground& ground) { return Answered(ground.server.HandleMessage(kRename)); });
}

void SetControlPropertiesThroughTheEditorView(benchmark::State& state) {
    Run(state, [](Ground& ground) {
        const ZBControl::Ptr& fader = ground.faders[7];
        ground.editor->SetControlStringProperty(fader, "name", "renamed");
        return fader->GetName() == "renamed";
    });
}

// Renames one after another as the user makes them, none taken back: each run gives the fader
// one of two names. The limits check of such a step counts the document only when the room its
// last count found is used up; a rename taken back (above) spends its bound again on the undo.
void SetControlPropertiesRenamedAgainThroughTheEditorView(benchmark::State& state) {
    Ground ground(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    const ZBControl::Ptr& fader = ground.faders[7];
    bool other = false;
    for (auto _ : state) {
        other = !other;
        ground.editor->SetControlStringProperty(fader, "name", other ? "renamed" : "again");
    }
    if (fader->GetName() != (other ? "renamed" : "again"))
        state.SkipWithError("the rename was refused");
}

// The least a rename by JSON-RPC needs: the library's parse of the request, its id and arguments
// read, the control looked up by its id, the edit of the floor, and the response written around
// the changed property.
void SetControlPropertiesParsedAndEdited(benchmark::State& state) {
    Run(state, [](Ground& ground) {
        Poco::JSON::Parser parser;
        const auto request = parser.parse(kRename).extract<Poco::JSON::Object::Ptr>();
        const auto arguments = request->getObject("params")->getObject("arguments");
        const ZBControl::Ptr control =
            ground.host.document->FindControlByID(arguments->getValue<std::string>("id"));
        if (!control)
            return false;
        const std::string name = arguments->getObject("properties")->getValue<std::string>("name");
        ground.editor->SetControlStringProperty(control, "name", name);
        const std::string text = R"({"name":)" + Poco::toJSON(name, Poco::JSON_WRAP_STRINGS) + "}";
        return Answered(ZBMCPServer::ToolResponseText(request->get("id"), text, false));
    });
}

// The arguments: the faders (flat on the root, or in groups of 20 when nested) and the number of
// joined editor-network clients.
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({LargeDocumentSizes(), {0, 1}, {0, 1}})->ArgNames({"controls", "nested", "clients"});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(CreateControlThroughHandleMessage)->Apply(Sizes);
BENCHMARK(CreateControlThroughTheEditorView)->Apply(Sizes);
BENCHMARK(SetControlPropertiesThroughHandleMessage)->Apply(Sizes);
BENCHMARK(SetControlPropertiesThroughTheEditorView)->Apply(Sizes);
BENCHMARK(SetControlPropertiesParsedAndEdited)->Apply(Sizes);
BENCHMARK(SetControlPropertiesRenamedAgainThroughTheEditorView)->Apply(Sizes);

} // namespace
