#pragma once

// The MCP server: an HTTP endpoint on 127.0.0.1 whose requests the main thread answers each frame,
// and the JSON-RPC layer that turns one request body into the text of its answer. Start, Stop,
// ProcessRequests and HandleMessage run on the main thread only; the HTTP library's handler threads
// only queue a body, raise RequestQueued and wait for its answer, holding the queue through a shared
// pointer so that a thread outliving the server touches nothing freed. RequestQueued is bound to the
// host's event queue: it ends the main loop's wait, and the next update answers the request, so an
// idle program with a running server sleeps until a request comes. A request is answered 503 when the server
// stops or its wait times out while it is still queued (it then never runs); one already running is
// waited for. A connection must deliver each request whole, head and body, within the read time-out
// of its accept (or of the end of its previous request): one whose body is late is answered 408,
// any other closed, and its handler thread is free again. A failed start is logged and kept as the last
// error; the program runs on.
//
// The server is itself the event of its state (not bound to a queue: its handlers run inside Start
// and Stop, on the main thread): it fires after every start attempt made while it was not running,
// whether the start worked or not, and after every stop of a running server; a start while running
// and a stop while stopped fire nothing.
//
// Failures never leave HandleMessage: a body that is not JSON, a malformed message, an unknown
// method or tool and a refused "arguments" object become JSON-RPC errors; a failing tool (no active
// document, an editing tool while the control surface plays, a refused argument, any exception of
// its handler) becomes a tool result marked "isError" whose text says why. The argument readers
// raise ZBMCPError with texts that name the argument in single quotes.

#include "mcp/ZBMCPTool.h"
#include "v_events/v_Event.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ZBMCPHost;
namespace Poco::Net {
class HTTPServer;
}

class ZBMCPServer : public v::Event<v::VoidEventArg> {
public:
    /// The server asks the host for the active document and the mode; it offers the tools of
    /// the table, which must outlive it.
    explicit ZBMCPServer(ZBMCPHost& host, std::span<const ZBMCPTool> tools = ZBMCPTool::Catalogue());
    ZBMCPServer(const ZBMCPServer&) = delete;
    ZBMCPServer& operator=(const ZBMCPServer&) = delete;
    /// Stops the endpoint.
    ~ZBMCPServer();

    // --- Endpoint

    /// Starts the endpoint on 127.0.0.1 at the port (1 to 65535), then fires the event; nothing
    /// when running.
    void Start(int32_t port);
    /// Stops the endpoint, answers every waiting request 503 and fires the event; nothing when
    /// stopped.
    void Stop();
    /// Answers the requests queued when it begins, in arrival order.
    void ProcessRequests();
    /// Raised on a handler thread each time it queues a request (while the server runs), bound to
    /// the host's event queue (none: delivered on that thread).
    v::Event<v::VoidEventArg> RequestQueued;

    bool IsRunning() const { return mRunning; }
    /// The port of the running endpoint, or 0.
    int32_t GetPort() const { return mRunning ? mPort : 0; }
    /// How many requests wait for the next ProcessRequests.
    size_t GetQueuedCount() const;
    /// Why the last start failed, empty after a successful one.
    const std::string& GetError() const { return mError; }
    /// How long a handler thread waits for the main thread (30 s unless a test sets it).
    void SetWaitTimeout(std::chrono::milliseconds timeout);
    /// How long a connection may take to deliver a whole request, head and body, from its accept
    /// or from the end of its previous request (5 s unless a test sets it, before a start). A
    /// client that takes longer is closed (its late body answered 408), so that slow clients
    /// cannot keep the handler threads.
    void SetReadTimeout(std::chrono::milliseconds timeout);
    /// True when the Origin header's value names this computer (localhost, 127.0.0.1, [::1]).
    static bool IsLocalOrigin(const std::string& origin);
    /// True when the Host header's value names this computer, with any port.
    static bool IsLocalHost(const std::string& host);
    /// The largest request body taken.
    static constexpr int64_t kMaxBodySize = 4 * 1024 * 1024;

    struct Shared;
    /// The start and stop calls in order: "Stop" and "Start <port>".
    const std::vector<std::string>& GetCalls() const { return mCalls; }
    void ClearCalls() { mCalls.clear(); }

    /// The application the tools work in.
    ZBMCPHost& GetHost() { return mHost; }

    // --- JSON-RPC

    /// The answer to one request body (one message or a batch), empty when nothing is answered.
    std::string HandleMessage(const std::string& body);
    /// The response text to one parsed message, empty for a notification or a client's reply.
    std::string HandleRequest(const Poco::Dynamic::Var& message);
    Poco::JSON::Object::Ptr Initialize(const Poco::JSON::Object::Ptr& params) const;
    Poco::JSON::Object::Ptr ListTools() const;
    /// The response text to a tools/call request of that id.
    std::string CallTool(const Poco::Dynamic::Var& id, const Poco::JSON::Object::Ptr& params);
    /// A tool's response: its answer as the text of the one content item, and whether it failed;
    /// the same text as MakeResultResponse of that result written by ToJSONText.
    static std::string ToolResponseText(const Poco::Dynamic::Var& id, const std::string& text, bool failed);
    /// A tool's answer already written as JSON text, as ToJSONText would write its tree: the call
    /// passes the text on as it is (made valid UTF-8) instead of writing a value.
    struct WrittenJSON {
        std::string text;
    };

    static Poco::JSON::Object::Ptr MakeResultResponse(const Poco::Dynamic::Var& id,
                                                      const Poco::JSON::Object::Ptr& result);
    static Poco::JSON::Object::Ptr MakeErrorResponse(const Poco::Dynamic::Var& id, int code,
                                                     const std::string& message);
    /// A new empty object that keeps its members in insertion order.
    static Poco::JSON::Object::Ptr NewObject();

    // --- Argument readers

    /// True when the key is present and its value is not null.
    static bool HasArgument(const Poco::JSON::Object::Ptr& args, const std::string& name);
    /// The value of a required argument.
    static Poco::Dynamic::Var GetArgument(const Poco::JSON::Object::Ptr& args, const std::string& name);
    static int32_t ToInt(const Poco::Dynamic::Var& value, const std::string& name);
    static uint32_t ToUInt(const Poco::Dynamic::Var& value, const std::string& name);
    static float ToFloat(const Poco::Dynamic::Var& value, const std::string& name);
    /// A JSON boolean, or a text the document model reads as a boolean (ZBTypedVar::ParseBool);
    /// anything else is a bad value.
    static bool ToBool(const Poco::Dynamic::Var& value, const std::string& name);
    /// Text as it is, a number or boolean as its text; an object or an array is refused.
    static std::string ToString(const Poco::Dynamic::Var& value, const std::string& name);
    /// The text of a control value: a boolean gives "true" or "false", the rest reads as ToString.
    static std::string ToValueText(const Poco::Dynamic::Var& value, const std::string& name);
    static int32_t GetInt(const Poco::JSON::Object::Ptr& args, const std::string& name, int32_t fallback);
    static uint32_t GetUInt(const Poco::JSON::Object::Ptr& args, const std::string& name, uint32_t fallback);
    static float GetFloat(const Poco::JSON::Object::Ptr& args, const std::string& name, float fallback);
    static std::string GetString(const Poco::JSON::Object::Ptr& args, const std::string& name,
                                 const std::string& fallback);
    static bool GetBool(const Poco::JSON::Object::Ptr& args, const std::string& name, bool fallback);
    static Poco::JSON::Array::Ptr GetArray(const Poco::JSON::Object::Ptr& args, const std::string& name);
    static Poco::JSON::Object::Ptr GetObject(const Poco::JSON::Object::Ptr& args, const std::string& name);
    /// A required index of an existing entry, 0 <= i < count.
    static int32_t GetIndex(const Poco::JSON::Object::Ptr& args, const std::string& name, int32_t count);
    /// An optional insertion index, 0 <= i <= count, count when absent.
    static int32_t GetInsertIndex(const Poco::JSON::Object::Ptr& args, const std::string& name,
                                  int32_t count);
    /// The value as compact JSON text.
    static std::string ToJSONText(const Poco::Dynamic::Var& value);
    /// Appends the text as a JSON string, in quotes, the same bytes as the JSON writer writes it.
    static void AppendJSONString(std::string& out, const std::string& text);
    /// The text with every invalid UTF-8 sequence replaced by U+FFFD.
    static std::string ValidUTF8(std::string text);
    /// The control carrying the id (the root included), compared exactly.
    static ZBControl::Ptr FindControl(const ZBDocument::Ptr& document, const std::string& id);

private:
    ZBMCPHost& mHost;
    std::shared_ptr<Shared> mShared;
    std::unique_ptr<Poco::Net::HTTPServer> mHTTP;
    std::string mError;
    std::span<const ZBMCPTool> mTools;
    Poco::JSON::Array::Ptr mToolList;
    bool mRunning = false;
    int32_t mPort = 0;
    std::vector<std::string> mCalls;
};
