// get_document of a document of 1,000 controls answered through the message handler (the request
// parsed, the tree built, the answer written twice as the protocol nests it), beside its floor:
// writing the same answer from a JSON tree built once before the run.
#include "ZBMCPBench_util.h"
#include "editor/ZBControlFactory.h"
#include "mcp/ZBMCPServer.h"
#include "mcp/ZBMCPToolHandlers.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// 1,000 controls: 100 groups of nine faders, each fader with its default MIDI and OSC messages.
void Fill(ZBDocument& document) {
    for (int g = 0; g < 100; ++g) {
        ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
        group->SetName("group" + std::to_string(g));
        for (int f = 0; f < 9; ++f) {
            ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
            fader->SetName("fader" + std::to_string(g * 9 + f));
            group->AddChild(fader);
            ZBControlFactory::AddMIDIMessages(fader);
            ZBControlFactory::AddOSCMessage(fader);
        }
        document.GetRoot()->AddChild(group);
    }
    document.StoreSnapshot(false);
}

const char* const kRequest =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_document","arguments":{}}})";

void GetDocumentThroughHandleMessage(benchmark::State& state) {
    BenchHost host;
    Fill(*host.document);
    ZBMCPServer server(host);
    for (auto _ : state) {
        std::string answer = server.HandleMessage(kRequest);
        benchmark::DoNotOptimize(answer.data());
        if (answer.find(R"("isError":false)") == std::string::npos)
            state.SkipWithError("get_document failed");
    }
    host.document->Clear();
}

// The floor: the same tool result and response built once; each run only writes them.
void GetDocumentPrebuiltTreeWritten(benchmark::State& state) {
    BenchHost host;
    Fill(*host.document);
    ZBMCPServer server(host);
    const Poco::Dynamic::Var result =
        ZBMCPToolHandlers::GetDocument(server, host.document, ZBMCPServer::NewObject());
    Poco::JSON::Object::Ptr item = ZBMCPServer::NewObject();
    item->set("type", std::string("text"));
    Poco::JSON::Array::Ptr content(new Poco::JSON::Array());
    content->add(item);
    Poco::JSON::Object::Ptr toolResult = ZBMCPServer::NewObject();
    toolResult->set("content", content);
    toolResult->set("isError", false);
    const Poco::JSON::Object::Ptr response = ZBMCPServer::MakeResultResponse(1, toolResult);
    for (auto _ : state) {
        item->set("text", ZBMCPServer::ToJSONText(result));
        std::string answer = ZBMCPServer::ToJSONText(response);
        benchmark::DoNotOptimize(answer.data());
    }
    host.document->Clear();
}

BENCHMARK(GetDocumentThroughHandleMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(GetDocumentPrebuiltTreeWritten)->Unit(benchmark::kMillisecond);

} // namespace
