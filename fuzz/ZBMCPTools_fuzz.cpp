// Every tool of the program's table called with any arguments object on a small document of every
// kind of container: no crash, every failure a tool result marked as an error, and a refused call
// leaves the document's snapshot bytes and its history as they were (so does every read tool).
// The first byte picks the tool and, from 128 up, CONTROL_SURFACE mode; the rest is the arguments
// object as JSON text (inputs whose rest is no JSON object are skipped; the parser's own reading
// of the text is what the tool is given).
#include "FuzzSupport.h"
#include "mcp/ZBMCP_testutil.h"

#include <Poco/JSON/Parser.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string SnapshotBytes(const ZBDocument& document) {
    msgpack::sbuffer buffer;
    document.WriteSnapshot(buffer, true, true);
    return std::string(buffer.data(), buffer.size());
}

// The tools' fixture: a fader with a message of each kind, groups nested two deep, a pager with
// two pages, a grid and a shared script.
ZBDocument::Ptr MakeDocument() {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root = document->GetRoot();
    root->SetID("root");
    ZBControl::Ptr fader = AddControl(root, ZBControlType::FADER, "f1", "fader1");
    fader->SetFrame({10, 10, 50, 50});
    fader->GetMIDIMessages().push_back(ZBControlFactory::CreateMIDIMessage(fader));
    fader->GetOSCMessages().push_back(ZBControlFactory::CreateOSCMessage(fader));
    fader->GetLocalMessages().push_back(new ZBLocalMessageDesc());
    fader->GetGamePadMessages().push_back(new ZBGamePadMessageDesc());
    AddControl(root, ZBControlType::GROUP, "g", "group1")->SetFrame({100, 10, 50, 50});
    ZBControl::Ptr outer = AddControl(root, ZBControlType::GROUP, "outer", "shared");
    ZBControl::Ptr inner = AddControl(outer, ZBControlType::GROUP, "inner", "inner");
    AddControl(inner, ZBControlType::FADER, "f2", "shared");
    AddControl(inner, ZBControlType::BOX, "b", "shared");
    ZBControl::Ptr pager = AddControl(root, ZBControlType::PAGER, "p", "pager1");
    AddControl(root, ZBControlType::GRID, "grid", "grid1");
    document->GetIncludes().push_back(new ZBScriptInclude("lib", "return 1"));
    return document;
}

// The arguments object of the bytes, or null when they are no JSON object.
Poco::JSON::Object::Ptr ReadArguments(const std::string& text) {
    try {
        Poco::JSON::Parser parser;
        const Poco::Dynamic::Var value = parser.parse(text);
        if (value.type() == typeid(Poco::JSON::Object::Ptr))
            return value.extract<Poco::JSON::Object::Ptr>();
    } catch (const std::exception&) {
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    if (size < 1)
        return 0;
    const Poco::JSON::Object::Ptr arguments =
        ReadArguments(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!arguments)
        return 0;
    static TestMCPHost host;
    static ZBMCPServer server(host);
    const std::span<const ZBMCPTool> tools = ZBMCPTool::Catalogue();
    const ZBMCPTool& tool = tools[data[0] % tools.size()];

    host.document->Clear();
    host.document = MakeDocument();
    host.documents.clear();
    host.activeIndex = 0;
    host.editor = data[0] < 128;
    const std::string before = SnapshotBytes(*host.document);
    const int32_t index = host.document->GetUndoManager().GetStack().GetIndex();

    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" +
                             std::string(tool.name) + R"(","arguments":)" +
                             ZBMCPServer::ToJSONText(arguments) + "}}";
    const Poco::JSON::Object::Ptr answer =
        ParseJSON(server.HandleMessage(body)).extract<Poco::JSON::Object::Ptr>();
    const Poco::JSON::Object::Ptr result = answer->getObject("result");
    // An arguments object never makes a JSON-RPC error: a failure is a result marked as one.
    FuzzCheck(result && !answer->has("error"));
    const bool failed = result->getValue<bool>("isError");
    FuzzCheck(!result->getArray("content")->getObject(0)->getValue<std::string>("text").empty() || !failed);
    // The meta data tool writes its members one by one outside the history: a refused comment
    // keeps a new creator.
    const bool unchanged =
        (failed && std::string(tool.name) != "set_document_meta") || tool.kind == ZBMCPTool::READ;
    if (unchanged) {
        FuzzCheck(SnapshotBytes(*host.document) == before);
        FuzzCheck(host.document->GetUndoManager().GetStack().GetIndex() == index);
    }
    return 0;
}
