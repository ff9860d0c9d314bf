// get_document of a document of 1,000 to 10,000 faders (flat, or in groups of 20 as the argument
// nested says) answered through the message handler (the request parsed, the answer written, then
// written again as the text of the protocol's response), beside its floor: writing the same answer
// from a JSON tree built once before the run, as the tool once built it on each call.
#include "ZBMCPBench_util.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "mcp/ZBMCPDocumentTools.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// The faders with their default messages, flat or in groups of 20, the document saved.
void Fill(ZBDocument& document, const benchmark::State& state) {
    FillLargeDocument(document, static_cast<int>(state.range(0)), state.range(1) != 0);
    document.StoreSnapshot(false);
}

const char* const kRequest =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_document","arguments":{}}})";

void GetDocumentThroughHandleMessage(benchmark::State& state) {
    BenchHost host;
    Fill(*host.document, state);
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
    Fill(*host.document, state);
    ZBMCPServer server(host);
    // The tool's answer read back into objects that keep the order of their members.
    const Poco::Dynamic::Var written =
        ZBMCPDocumentTools::GetDocument(server, host.document, ZBMCPServer::NewObject());
    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
    const Poco::Dynamic::Var result = parser.parse(written.extract<ZBMCPServer::WrittenJSON>().text);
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

BENCHMARK(GetDocumentThroughHandleMessage)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(GetDocumentPrebuiltTreeWritten)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

} // namespace
