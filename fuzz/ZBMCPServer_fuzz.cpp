// Request bodies of the MCP endpoint arrive from any local program: any bytes given to the JSON-RPC
// layer are answered or dropped, never crash, hang or throw. An answer is JSON: one response object,
// or an array of them for a batch. Runs against the program's tool table and against the tests' small
// table (whose tools read, refuse and fail), on a document with a root and a fader.
#include "FuzzSupport.h"
#include "mcp/ZBMCP_testutil.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckAnswer(const std::string& answer) {
    if (answer.empty())
        return;
    Poco::Dynamic::Var value = ParseJSON(answer);
    FuzzCheck(value.type() == typeid(Poco::JSON::Object::Ptr) ||
              value.type() == typeid(Poco::JSON::Array::Ptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    // The host holds its environment, which is not copied: it is made in place and given its
    // fader once.
    static TestMCPHost host;
    static const bool seeded = [] {
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetID("a");
        host.document->GetRoot()->AddChild(fader);
        return true;
    }();
    (void)seeded;
    static ZBMCPServer program(host);
    static ZBMCPServer small(host, kTestTools);
    const std::string body(reinterpret_cast<const char*>(data), size);
    host.editor = size % 2 == 0;
    CheckAnswer(program.HandleMessage(body));
    CheckAnswer(small.HandleMessage(body));
    return 0;
}
