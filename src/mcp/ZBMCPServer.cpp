#include "mcp/ZBMCPServer.h"

#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPHost.h"
#include "model/ZBTypedVar.h"
#include "v_base/v_Scope.h"
#include "v_base/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>
#include <Poco/JSONString.h>
#include <Poco/Logger.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/ServerSocketImpl.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/socket.h>

namespace {

// Looked up once: the library's registry of loggers is searched by name under a lock, and keeps the
// logger for the life of the program.
Poco::Logger& ServerLog() {
    static Poco::Logger& logger = Poco::Logger::get("zb.ZBMCPServer");
    return logger;
}

const char* const kLatestVersion = "2025-06-18";
const char* const kKnownVersions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};

const char* const kInstructions =
    "Sondrell is the MIDI/OSC control surface editor running on this computer. These tools give live access "
    "to "
    "it: use them whenever the user asks to see, create or change anything in Sondrell (controls, layouts, "
    "pages, MIDI/OSC messages, scripts, the log). Unlike editing .sndr files, they change the document open "
    "in "
    "the Sondrell editor directly, while Sondrell is running, and the user sees every change immediately. "
    "Edits "
    "the document that is currently active in the editor (see list_documents and set_active_document). A "
    "document is a tree of controls, every control is identified by its 'id'. Use get_document to see the "
    "control tree and get_control to inspect a control's properties, values and messages before changing "
    "them. "
    "Control frames are in pixels, relative to the parent control. Children are drawn in order, higher "
    "indices "
    "are drawn on top. Colors are objects with r, g, b, a components in the range 0-1. A control's Lua "
    "script is "
    "its 'script' property, set it with set_control_properties. Every editing tool call is a single step in "
    "the "
    "editor's undo history. The document can only be changed while Sondrell is in EDITOR mode (get_document "
    "reports the 'mode'), in CONTROL_SURFACE mode only reading, the log view and set_mode are available. "
    "Only "
    "switch modes with set_mode when the user asked for it or agreed to it.";

const char* const kControlSurfaceText = "Sondrell is in CONTROL_SURFACE mode, the document can only be "
                                        "changed in EDITOR mode. Ask the user whether "
                                        "to switch to the editor (set_mode), then retry.";

std::string MissingText(const std::string& name) {
    return "Missing argument '" + name + "'";
}

std::string BadValueText(const Poco::Dynamic::Var& value, const std::string& name) {
    return "Invalid value for '" + name + "': " + ZBMCPServer::ToJSONText(value);
}

bool IsObjectValue(const Poco::Dynamic::Var& value) {
    return value.type() == typeid(Poco::JSON::Object::Ptr);
}

bool IsArrayValue(const Poco::Dynamic::Var& value) {
    return value.type() == typeid(Poco::JSON::Array::Ptr);
}

// The scalar readers: a value of the wanted type as it is, any other through the library's
// conversion, whose refusals (type, syntax, range, empty) become the bad-value text.
template <typename T>
T ConvertScalar(const Poco::Dynamic::Var& value, const std::string& name) {
    try {
        if (value.type() == typeid(T))
            return value.extract<T>();
        return value.convert<T>();
    } catch (const Poco::Exception&) {
        throw ZBMCPError(BadValueText(value, name));
    }
}

// The value as the library writes it, compact and unchecked. Each thread keeps one stream for it:
// making a stream costs more than writing a small answer. The text is moved out, so the stream
// holds no memory between calls.
std::string WriteJSON(const Poco::Dynamic::Var& value) {
    thread_local std::ostringstream out;
    out.clear();
    out.str(std::string());
    Poco::JSON::Stringifier::stringify(value, out, 0);
    return std::move(out).str();
}

// Appends a request's id as the JSON writer writes it: null, an integer or a text without a
// stream; any other value through the writer.
void AppendIDText(std::string& out, const Poco::Dynamic::Var& id) {
    if (id.isEmpty())
        out += "null";
    else if (id.type() == typeid(std::string))
        ZBMCPServer::AppendJSONString(out, id.extract<std::string>());
    else if (id.isInteger() && id.type() != typeid(char))
        out += id.convert<std::string>();
    else
        out += WriteJSON(id);
}

// The body's JSON value. The library's parser takes only an object or an array at the top, so a
// body it refuses is read again as the one element of an array: a lone number or text is a JSON
// value too (and an invalid request), whatever else the parser refused keeps its first error.
Poco::Dynamic::Var ParseBody(const std::string& body) {
    try {
        Poco::JSON::Parser parser;
        return parser.parse(body);
    } catch (const Poco::Exception& error) {
        Poco::Dynamic::Var wrapped;
        try {
            Poco::JSON::Parser parser;
            wrapped = parser.parse("[" + body + "]");
        } catch (const Poco::Exception&) {
            error.rethrow();
        }
        Poco::JSON::Array::Ptr array = wrapped.extract<Poco::JSON::Array::Ptr>();
        if (array->size() != 1 || IsObjectValue(array->get(0)) || IsArrayValue(array->get(0)))
            error.rethrow();
        return array->get(0);
    }
}

// An optional argument read with one lookup: the library's object gives an absent key as null, and
// HasArgument takes a null value as absent.
template <typename T, T (*Convert)(const Poco::Dynamic::Var&, const std::string&)>
T GetOptional(const Poco::JSON::Object::Ptr& args, const std::string& name, T fallback) {
    const Poco::Dynamic::Var value = args->get(name);
    if (value.isEmpty())
        return fallback;
    return Convert(value, name);
}

Poco::JSON::Object::Ptr ToObject(const Poco::Dynamic::Var& value, const std::string& name) {
    if (!IsObjectValue(value))
        throw ZBMCPError("Invalid value for '" + name + "', expected an object");
    return value.extract<Poco::JSON::Object::Ptr>();
}

} // namespace

// One request body on its way to the main thread and back. Guarded by the shared lock; its own
// condition wakes only the thread waiting for it.
struct ZBMCPRequest {
    enum State { QUEUED, RUNNING, ANSWERED, WITHDRAWN };
    std::string body;
    std::string response;
    State state = QUEUED;
    std::condition_variable settled;
};

// What the handler threads share with the server; they hold it counted, so it outlives the server
// for a thread that Stop's wait gave up on.
struct ZBMCPServer::Shared {
    std::mutex lock;
    bool running = false;
    std::deque<std::shared_ptr<ZBMCPRequest>> queue;
    std::chrono::milliseconds timeout{30000};
    /// How long a connection may take to deliver a request; set before a start.
    std::chrono::milliseconds readTimeout{5000};
    /// Called under the lock after a request is queued: the server's RequestQueued, which lives as
    /// long as a thread can find the server running.
    std::function<void()> queued;

    /// Queues the body and waits for its answer; false when stopped, or timed out while queued.
    bool Submit(const std::string& body, std::string& response) {
        auto request = std::make_shared<ZBMCPRequest>();
        request->body = body;
        std::unique_lock<std::mutex> held(lock);
        if (!running)
            return false;
        queue.push_back(request);
        if (queued)
            queued();
        auto done = [&] {
            return request->state == ZBMCPRequest::ANSWERED || request->state == ZBMCPRequest::WITHDRAWN;
        };
        if (!request->settled.wait_for(held, timeout, done)) {
            if (request->state == ZBMCPRequest::QUEUED) {
                // Withdrawn before the refusal: a client that retries must not find its edit run twice.
                std::erase(queue, request);
                request->state = ZBMCPRequest::WITHDRAWN;
                return false;
            }
            request->settled.wait(held, done);
        }
        if (request->state != ZBMCPRequest::ANSWERED)
            return false;
        response = std::move(request->response);
        return true;
    }
};

namespace {

// An answer without a body. A refusal sent before the body was read closes the connection, so
// that the unread body is never taken for the next request.
void SendEmpty(Poco::Net::HTTPServerResponse& response, Poco::Net::HTTPResponse::HTTPStatus status,
               bool close = true) {
    if (close)
        response.setKeepAlive(false);
    response.setStatusAndReason(status);
    response.setContentType("text/plain");
    response.setContentLength(0);
    response.send();
}

// A connection whose reading of each request, head and body, has one deadline: from the accept,
// and again from the end of each request on a kept-alive connection. Every wait for the network
// (each read, the wait for the next request) is bounded by what is left of it, so a client that
// sends a byte now and then holds a handler thread no longer than the time-out; past the deadline
// bytes that have already arrived are still taken, so a request that waited for a free thread is
// read whole. Only the connection's own handler thread arms it and reads.
//
// The library deletes it on the thread that drops the last reference to it, often the accepting
// thread once the handler thread is done with it, through a reference count of its own that
// ThreadSanitizer cannot see (the library is not built with it). Each use of the members here ends
// with a release of mUses and the destructor begins with an acquire of it, so that this order, which
// the library's count gives, is visible to the sanitizer as well.
class RequestDeadlineSocketImpl : public Poco::Net::StreamSocketImpl {
public:
    RequestDeadlineSocketImpl(poco_socket_t socket, std::chrono::milliseconds limit)
        : Poco::Net::StreamSocketImpl(socket), mLimit(limit) {
        Arm();
    }
    ~RequestDeadlineSocketImpl() override { (void)mUses.load(std::memory_order_acquire); }

    /// Starts the time for the next request.
    void Arm() {
        mDeadline = Clock::now() + mLimit;
        mArmed = true;
        Used();
    }
    /// Lifts the deadline once the request is read: answering it is not limited here.
    void Disarm() {
        mArmed = false;
        Used();
    }

    using Poco::Net::StreamSocketImpl::receiveBytes;
    int receiveBytes(void* buffer, int length, int flags) override {
        const v::ScopeExit used([this] { Used(); });
        if (mArmed)
            setReceiveTimeout(Poco::Timespan(std::max<Poco::Timespan::TimeDiff>(Left(), 1)));
        return Poco::Net::StreamSocketImpl::receiveBytes(buffer, length, flags);
    }

    bool poll(const Poco::Timespan& timeout, int mode) override {
        const v::ScopeExit used([this] { Used(); });
        if (mArmed && (mode & SELECT_READ) != 0)
            return Poco::Net::StreamSocketImpl::poll(
                Poco::Timespan(std::clamp<Poco::Timespan::TimeDiff>(Left(), 0, timeout.totalMicroseconds())),
                mode);
        return Poco::Net::StreamSocketImpl::poll(timeout, mode);
    }

private:
    using Clock = std::chrono::steady_clock;

    Poco::Timespan::TimeDiff Left() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(mDeadline - Clock::now()).count();
    }
    void Used() { mUses.fetch_add(1, std::memory_order_release); }

    const std::chrono::milliseconds mLimit;
    Clock::time_point mDeadline;
    bool mArmed = false;
    std::atomic<uint32_t> mUses{0};
};

// The listening socket: each connection it accepts reads its requests under a deadline.
class RequestDeadlineServerSocketImpl : public Poco::Net::ServerSocketImpl {
public:
    explicit RequestDeadlineServerSocketImpl(std::chrono::milliseconds limit) : mLimit(limit) {}

    Poco::Net::SocketImpl* acceptConnection(Poco::Net::SocketAddress& client) override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int accepted = -1;
        do {
            accepted = ::accept(sockfd(), reinterpret_cast<sockaddr*>(&address), &length);
        } while (accepted < 0 && errno == EINTR);
        if (accepted < 0)
            error(); // throws the library's exception for errno
        client = Poco::Net::SocketAddress(reinterpret_cast<const sockaddr*>(&address), length);
        return new RequestDeadlineSocketImpl(accepted, mLimit);
    }

private:
    const std::chrono::milliseconds mLimit;
};

class RequestDeadlineServerSocket : public Poco::Net::ServerSocket {
public:
    explicit RequestDeadlineServerSocket(std::chrono::milliseconds limit)
        : Poco::Net::ServerSocket(new RequestDeadlineServerSocketImpl(limit), true) {}
};

enum class BodyRead { WHOLE, TOO_LARGE, STALLED };

// Reads the request's body into the text. The connection's deadline bounds every wait for the
// network, so a client that announces a body and sends it slowly or never is given up at it.
BodyRead ReadBody(std::istream& in, std::string& body) {
    char buffer[8192];
    for (;;) {
        in.read(buffer, sizeof buffer);
        body.append(buffer, static_cast<size_t>(in.gcount()));
        if (static_cast<int64_t>(body.size()) > ZBMCPServer::kMaxBodySize)
            return BodyRead::TOO_LARGE;
        // A time-out or a broken connection leaves the stream bad; the end of the body only ends it.
        if (in.bad())
            return BodyRead::STALLED;
        if (!in)
            return BodyRead::WHOLE;
    }
}

// Checks one request in the order: target, Host, Origin, method, size; then hands the body over.
class ZBMCPRequestHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit ZBMCPRequestHandler(std::shared_ptr<ZBMCPServer::Shared> shared) : mShared(std::move(shared)) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        using Poco::Net::HTTPResponse;
        auto* impl = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request);
        auto* connection =
            impl != nullptr ? dynamic_cast<RequestDeadlineSocketImpl*>(impl->socket().impl()) : nullptr;
        // The next request on a kept-alive connection is timed from the end of this one.
        const v::ScopeExit rearm([connection] {
            if (connection != nullptr)
                connection->Arm();
        });
        std::string path;
        try {
            path = Poco::URI(request.getURI()).getPath();
        } catch (const Poco::SyntaxException&) {
            SendEmpty(response, HTTPResponse::HTTP_BAD_REQUEST);
            return;
        }
        if (path != "/mcp")
            return SendEmpty(response, HTTPResponse::HTTP_NOT_FOUND);
        if (request.has("Host") && !ZBMCPServer::IsLocalHost(request.get("Host")))
            return SendEmpty(response, HTTPResponse::HTTP_FORBIDDEN);
        if (request.has("Origin") && !ZBMCPServer::IsLocalOrigin(request.get("Origin")))
            return SendEmpty(response, HTTPResponse::HTTP_FORBIDDEN);
        if (request.getMethod() != "POST") {
            response.set("Allow", "POST");
            return SendEmpty(response, HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        }
        if (request.hasContentLength() && request.getContentLength64() > ZBMCPServer::kMaxBodySize)
            return SendEmpty(response, HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
        std::string body;
        const BodyRead read = ReadBody(request.stream(), body);
        if (connection != nullptr)
            connection->Disarm();
        switch (read) {
        case BodyRead::TOO_LARGE:
            return SendEmpty(response, HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
        case BodyRead::STALLED:
            return SendEmpty(response, HTTPResponse::HTTP_REQUEST_TIMEOUT);
        case BodyRead::WHOLE:
            break;
        }
        std::string answer;
        if (!mShared->Submit(body, answer))
            return SendEmpty(response, HTTPResponse::HTTP_SERVICE_UNAVAILABLE, false);
        if (answer.empty())
            return SendEmpty(response, HTTPResponse::HTTP_ACCEPTED, false);
        response.setStatus(HTTPResponse::HTTP_OK);
        response.setContentType("application/json");
        response.setContentLength64(static_cast<Poco::Int64>(answer.size()));
        response.send().write(answer.data(), static_cast<std::streamsize>(answer.size()));
    }

private:
    std::shared_ptr<ZBMCPServer::Shared> mShared;
};

class ZBMCPRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit ZBMCPRequestHandlerFactory(std::shared_ptr<ZBMCPServer::Shared> shared)
        : mShared(std::move(shared)) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return new ZBMCPRequestHandler(mShared);
    }

private:
    std::shared_ptr<ZBMCPServer::Shared> mShared;
};

bool IsLocalHostName(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || Poco::icompare(host, "localhost") == 0;
}

} // namespace

ZBMCPServer::ZBMCPServer(ZBMCPHost& host, std::span<const ZBMCPTool> tools)
    : mHost(host), mShared(std::make_shared<Shared>()), mTools(tools), mToolList(new Poco::JSON::Array()) {
    poco_notice_f1(ServerLog(), "CONSTRUCT: ID[%?d]", reinterpret_cast<uintptr_t>(this));
    RequestQueued.SetQueue(host.GetEventQueue());
    mShared->queued = [this] { RequestQueued.Notify(this); };
    Poco::JSON::Parser parser;
    for (const ZBMCPTool& tool : mTools) {
        Poco::JSON::Object::Ptr annotations = NewObject();
        annotations->set("readOnlyHint", tool.kind == ZBMCPTool::READ);
        annotations->set("destructiveHint", false);
        annotations->set("openWorldHint", false);
        Poco::JSON::Object::Ptr entry = NewObject();
        entry->set("name", std::string(tool.name));
        entry->set("description", std::string(tool.description));
        parser.reset();
        entry->set("inputSchema", parser.parse(tool.inputSchema));
        entry->set("annotations", annotations);
        mToolList->add(entry);
    }
}

ZBMCPServer::~ZBMCPServer() {
    Stop();
    std::lock_guard<std::mutex> held(mShared->lock);
    mShared->queued = nullptr;
}

// --- Endpoint

void ZBMCPServer::Start(int32_t port) {
    mCalls.push_back("Start " + std::to_string(port));
    if (mRunning)
        return;
    poco_notice(ServerLog(), "Starting...");
    mError.clear();
    if (port < 1 || port > 65535) {
        mError = "Invalid port " + std::to_string(port);
        poco_error_f1(ServerLog(), "Starting... FAILED! [%s]", mError);
        Notify(this);
        return;
    }
    try {
        std::chrono::milliseconds readTimeout;
        {
            std::lock_guard<std::mutex> held(mShared->lock);
            readTimeout = mShared->readTimeout;
        }
        RequestDeadlineServerSocket socket(readTimeout);
        // Address reuse lets a restart bind while connections of the last run linger in
        // TIME_WAIT; a second listener on the port is still refused.
        socket.bind(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)), true, false);
        socket.listen(64);
        Poco::Net::HTTPServerParams::Ptr params(new Poco::Net::HTTPServerParams());
        params->setMaxThreads(4);
        params->setKeepAlive(true);
        // The library's own limit on each wait; the connection's deadline is the tighter one.
        params->setTimeout(
            Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(readTimeout).count()));
        mHTTP =
            std::make_unique<Poco::Net::HTTPServer>(new ZBMCPRequestHandlerFactory(mShared), socket, params);
        mHTTP->start();
        mPort = port;
        {
            std::lock_guard<std::mutex> held(mShared->lock);
            mShared->running = true;
        }
        mRunning = true;
        poco_notice_f1(ServerLog(), "Started on http://127.0.0.1:%?d/mcp", port);
    } catch (const Poco::Exception& error) {
        mHTTP.reset();
        mError = error.displayText();
        poco_error_f1(ServerLog(), "Starting... FAILED! [%s]", mError);
    }
    Notify(this);
}

void ZBMCPServer::Stop() {
    mCalls.push_back("Stop");
    if (!mRunning)
        return;
    poco_notice(ServerLog(), "Stopping...");
    std::deque<std::shared_ptr<ZBMCPRequest>> withdrawn;
    {
        std::lock_guard<std::mutex> held(mShared->lock);
        mShared->running = false;
        for (const std::shared_ptr<ZBMCPRequest>& request : mShared->queue)
            request->state = ZBMCPRequest::WITHDRAWN;
        withdrawn.swap(mShared->queue);
    }
    for (const std::shared_ptr<ZBMCPRequest>& request : withdrawn)
        request->settled.notify_all();
    mRunning = false;
    mHTTP->stopAll(true);
    for (int polls = 0; polls < 200 && mHTTP->currentConnections() > 0; ++polls)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mHTTP.reset();
    poco_notice(ServerLog(), "Stopping... DONE!");
    Notify(this);
}

void ZBMCPServer::ProcessRequests() {
    std::deque<std::shared_ptr<ZBMCPRequest>> taken;
    {
        std::lock_guard<std::mutex> held(mShared->lock);
        if (!mShared->running)
            return;
        taken.swap(mShared->queue);
        for (const std::shared_ptr<ZBMCPRequest>& request : taken)
            request->state = ZBMCPRequest::RUNNING;
    }
    for (const std::shared_ptr<ZBMCPRequest>& request : taken) {
        std::string answer = HandleMessage(request->body);
        {
            std::lock_guard<std::mutex> held(mShared->lock);
            request->response = std::move(answer);
            request->state = ZBMCPRequest::ANSWERED;
        }
        request->settled.notify_all();
    }
}

size_t ZBMCPServer::GetQueuedCount() const {
    std::lock_guard<std::mutex> held(mShared->lock);
    return mShared->queue.size();
}

void ZBMCPServer::SetWaitTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> held(mShared->lock);
    mShared->timeout = timeout;
}

void ZBMCPServer::SetReadTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> held(mShared->lock);
    mShared->readTimeout = timeout;
}

bool ZBMCPServer::IsLocalOrigin(const std::string& origin) {
    try {
        return IsLocalHostName(Poco::URI(origin).getHost());
    } catch (const Poco::SyntaxException&) {
        return false;
    }
}

bool ZBMCPServer::IsLocalHost(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        const size_t close = name.find(']');
        if (close == std::string::npos || (close + 1 < name.size() && name[close + 1] != ':'))
            return false;
        name = name.substr(1, close - 1);
    } else if (const size_t colon = name.find(':'); colon != std::string::npos) {
        name.resize(colon);
    }
    return IsLocalHostName(name);
}

// --- JSON-RPC

std::string ZBMCPServer::HandleMessage(const std::string& body) {
    Poco::Dynamic::Var message;
    try {
        message = ParseBody(body);
    } catch (const Poco::Exception& error) {
        return ToJSONText(
            MakeErrorResponse(Poco::Dynamic::Var(), -32700, "Parse error: " + error.displayText()));
    }
    if (IsArrayValue(message)) {
        // Written as the array of the responses would be: each between brackets, comma-separated.
        Poco::JSON::Array::Ptr batch = message.extract<Poco::JSON::Array::Ptr>();
        std::string responses;
        for (size_t i = 0; i < batch->size(); ++i) {
            std::string response = HandleRequest(batch->get(static_cast<unsigned>(i)));
            if (response.empty())
                continue;
            responses += responses.empty() ? "[" : ",";
            responses += response;
        }
        return responses.empty() ? std::string() : responses + "]";
    }
    return HandleRequest(message);
}

std::string ZBMCPServer::HandleRequest(const Poco::Dynamic::Var& message) {
    if (!IsObjectValue(message))
        return ToJSONText(MakeErrorResponse(Poco::Dynamic::Var(), -32600, "Invalid Request"));
    Poco::JSON::Object::Ptr request = message.extract<Poco::JSON::Object::Ptr>();
    const bool hasID = request->has("id");
    const Poco::Dynamic::Var id = hasID ? request->get("id") : Poco::Dynamic::Var();
    const Poco::Dynamic::Var methodValue = request->get("method");
    if (methodValue.isEmpty()) {
        if (request->has("result") || request->has("error") || !hasID)
            return std::string();
        return ToJSONText(MakeErrorResponse(id, -32600, "Invalid Request"));
    }
    // A method that is an object or an array is refused like any other unreadable member.
    std::string method;
    try {
        method = ToString(methodValue, "method");
    } catch (const ZBMCPError& error) {
        return hasID ? ToJSONText(MakeErrorResponse(id, -32602, error.what())) : std::string();
    }
    poco_debug_f1(ServerLog(), "Receive [%s]", method);
    if (!hasID)
        return std::string();
    Poco::JSON::Object::Ptr response;
    try {
        const Poco::Dynamic::Var paramsValue = request->get("params");
        const Poco::JSON::Object::Ptr params =
            paramsValue.isEmpty() ? NewObject() : ToObject(paramsValue, "params");
        if (method == "initialize")
            response = MakeResultResponse(id, Initialize(params));
        else if (method == "ping")
            response = MakeResultResponse(id, NewObject());
        else if (method == "tools/list")
            response = MakeResultResponse(id, ListTools());
        else if (method == "tools/call")
            return CallTool(id, params);
        else
            response = MakeErrorResponse(id, -32601, "Method not found: " + method);
    } catch (const ZBMCPError& error) {
        response = MakeErrorResponse(id, -32602, error.what());
    } catch (const Poco::Exception& error) {
        response = MakeErrorResponse(id, -32603, error.displayText());
    } catch (const std::exception& error) {
        response = MakeErrorResponse(id, -32603, error.what());
    }
    return ToJSONText(response);
}

Poco::JSON::Object::Ptr ZBMCPServer::Initialize(const Poco::JSON::Object::Ptr& params) const {
    const std::string requested = HasArgument(params, "protocolVersion")
                                      ? ToString(params->get("protocolVersion"), "protocolVersion")
                                      : std::string(kLatestVersion);
    std::string version = kLatestVersion;
    for (const char* known : kKnownVersions) {
        if (requested == known)
            version = known;
    }
    Poco::JSON::Object::Ptr tools = NewObject();
    tools->set("listChanged", false);
    Poco::JSON::Object::Ptr capabilities = NewObject();
    capabilities->set("tools", tools);
    Poco::JSON::Object::Ptr serverInfo = NewObject();
    serverInfo->set("name", mHost.GetAppName());
    serverInfo->set("version", mHost.GetAppVersionString());
    Poco::JSON::Object::Ptr result = NewObject();
    result->set("protocolVersion", version);
    result->set("capabilities", capabilities);
    result->set("serverInfo", serverInfo);
    result->set("instructions", std::string(kInstructions));
    return result;
}

Poco::JSON::Object::Ptr ZBMCPServer::ListTools() const {
    Poco::JSON::Object::Ptr result = NewObject();
    result->set("tools", mToolList);
    return result;
}

std::string ZBMCPServer::CallTool(const Poco::Dynamic::Var& id, const Poco::JSON::Object::Ptr& params) {
    const std::string name = ToString(GetArgument(params, "name"), "name");
    const ZBMCPTool* tool = nullptr;
    for (const ZBMCPTool& entry : mTools) {
        if (name == entry.name) {
            tool = &entry;
            break;
        }
    }
    if (tool == nullptr)
        throw ZBMCPError("Unknown tool: " + name);
    const Poco::Dynamic::Var arguments = params->get("arguments");
    const Poco::JSON::Object::Ptr args = arguments.isEmpty() ? NewObject() : ToObject(arguments, "arguments");
    poco_debug_f2(ServerLog(), "Tool [%s] %s", name, ToJSONText(args));

    std::string text;
    bool failed = true;
    try {
        ZBDocument::Ptr document = mHost.GetActiveDocument();
        if (!document)
            throw ZBMCPError("No active document");
        if (tool->kind == ZBMCPTool::EDIT && !mHost.IsEditorMode())
            throw ZBMCPError(kControlSurfaceText);
        const Poco::Dynamic::Var answer = tool->handler(*this, document, args);
        text = answer.type() == typeid(WrittenJSON) ? ValidUTF8(answer.extract<WrittenJSON>().text)
                                                    : ToJSONText(answer);
        failed = false;
    } catch (const ZBMCPError& error) {
        text = error.what();
    } catch (const Poco::Exception& error) {
        text = error.displayText();
    } catch (const std::exception& error) {
        text = error.what();
    }
    if (failed) {
        poco_warning(ServerLog(), "Tool [" + name + "] failed: " + text);
    }

    return ToolResponseText(id, text, failed);
}

std::string ZBMCPServer::ToolResponseText(const Poco::Dynamic::Var& id, const std::string& text,
                                          bool failed) {
    // The response's frame is the same for every tool: only the id, the text and the flag are
    // written through the JSON writer, not a tree of four objects built and written per call.
    std::string out = R"({"jsonrpc":"2.0","id":)";
    AppendIDText(out, id);
    out += R"(,"result":{"content":[{"type":"text","text":)";
    AppendJSONString(out, text);
    out += failed ? R"(}],"isError":true}})" : R"(}],"isError":false}})";
    return ValidUTF8(std::move(out));
}

// The library escapes byte by byte and appends each byte on its own, growing its text as it goes:
// a whole document's answer took tens of milliseconds that way. Here each byte's escape is taken
// from the library once, the room is made once, and the runs between escapes are copied whole.
void ZBMCPServer::AppendJSONString(std::string& out, const std::string& text) {
    static const std::array<std::string, 256> kEscapes = [] {
        std::array<std::string, 256> escapes;
        for (size_t byte = 0; byte < escapes.size(); ++byte) {
            const std::string alone(1, static_cast<char>(byte));
            std::string written = Poco::toJSON(alone, 0);
            if (written != alone)
                escapes[byte] = std::move(written);
        }
        return escapes;
    }();
    size_t size = text.size() + 2;
    for (const char c : text) {
        const std::string& escape = kEscapes[static_cast<unsigned char>(c)];
        size += escape.empty() ? 0 : escape.size() - 1;
    }
    out.reserve(out.size() + size);
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string& escape = kEscapes[static_cast<unsigned char>(text[i])];
        if (escape.empty())
            continue;
        out.append(text, run, i - run);
        out += escape;
        run = i + 1;
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

Poco::JSON::Object::Ptr ZBMCPServer::MakeResultResponse(const Poco::Dynamic::Var& id,
                                                        const Poco::JSON::Object::Ptr& result) {
    Poco::JSON::Object::Ptr response = NewObject();
    response->set("jsonrpc", std::string("2.0"));
    response->set("id", id);
    response->set("result", result);
    return response;
}

Poco::JSON::Object::Ptr ZBMCPServer::MakeErrorResponse(const Poco::Dynamic::Var& id, int code,
                                                       const std::string& message) {
    Poco::JSON::Object::Ptr error = NewObject();
    error->set("code", code);
    error->set("message", message);
    Poco::JSON::Object::Ptr response = NewObject();
    response->set("jsonrpc", std::string("2.0"));
    response->set("id", id);
    response->set("error", error);
    return response;
}

Poco::JSON::Object::Ptr ZBMCPServer::NewObject() {
    return new Poco::JSON::Object(Poco::JSON_PRESERVE_KEY_ORDER);
}

// --- Argument readers

bool ZBMCPServer::HasArgument(const Poco::JSON::Object::Ptr& args, const std::string& name) {
    return args->has(name) && !args->isNull(name);
}

Poco::Dynamic::Var ZBMCPServer::GetArgument(const Poco::JSON::Object::Ptr& args, const std::string& name) {
    Poco::Dynamic::Var value = args->get(name);
    if (value.isEmpty())
        throw ZBMCPError(MissingText(name));
    return value;
}

int32_t ZBMCPServer::ToInt(const Poco::Dynamic::Var& value, const std::string& name) {
    return ConvertScalar<int32_t>(value, name);
}

uint32_t ZBMCPServer::ToUInt(const Poco::Dynamic::Var& value, const std::string& name) {
    return ConvertScalar<uint32_t>(value, name);
}

float ZBMCPServer::ToFloat(const Poco::Dynamic::Var& value, const std::string& name) {
    return ConvertScalar<float>(value, name);
}

bool ZBMCPServer::ToBool(const Poco::Dynamic::Var& value, const std::string& name) {
    // A JSON boolean, or a text the document model reads as one (true/yes/on, false/no/off in any
    // letter case, an integer); the library's conversion would take any other text, a number, an
    // array or an object as true.
    if (value.type() == typeid(bool))
        return value.extract<bool>();
    bool result = false;
    if (value.isString() && ZBTypedVar::ParseBool(value.extract<std::string>(), result))
        return result;
    throw ZBMCPError(BadValueText(value, name));
}

std::string ZBMCPServer::ToString(const Poco::Dynamic::Var& value, const std::string& name) {
    if (IsObjectValue(value) || IsArrayValue(value))
        throw ZBMCPError("Invalid value for '" + name + "', expected a string");
    if (value.isString())
        return value.extract<std::string>();
    return value.convert<std::string>();
}

std::string ZBMCPServer::ToValueText(const Poco::Dynamic::Var& value, const std::string& name) {
    if (value.type() == typeid(bool))
        return value.extract<bool>() ? "true" : "false";
    return ToString(value, name);
}

int32_t ZBMCPServer::GetInt(const Poco::JSON::Object::Ptr& args, const std::string& name, int32_t fallback) {
    return GetOptional<int32_t, &ZBMCPServer::ToInt>(args, name, fallback);
}

uint32_t ZBMCPServer::GetUInt(const Poco::JSON::Object::Ptr& args, const std::string& name,
                              uint32_t fallback) {
    return GetOptional<uint32_t, &ZBMCPServer::ToUInt>(args, name, fallback);
}

float ZBMCPServer::GetFloat(const Poco::JSON::Object::Ptr& args, const std::string& name, float fallback) {
    return GetOptional<float, &ZBMCPServer::ToFloat>(args, name, fallback);
}

std::string ZBMCPServer::GetString(const Poco::JSON::Object::Ptr& args, const std::string& name,
                                   const std::string& fallback) {
    const Poco::Dynamic::Var value = args->get(name);
    return value.isEmpty() ? fallback : ToString(value, name);
}

bool ZBMCPServer::GetBool(const Poco::JSON::Object::Ptr& args, const std::string& name, bool fallback) {
    return GetOptional<bool, &ZBMCPServer::ToBool>(args, name, fallback);
}

Poco::JSON::Array::Ptr ZBMCPServer::GetArray(const Poco::JSON::Object::Ptr& args, const std::string& name) {
    const Poco::Dynamic::Var value = GetArgument(args, name);
    if (!IsArrayValue(value))
        throw ZBMCPError("Invalid value for '" + name + "', expected an array");
    return value.extract<Poco::JSON::Array::Ptr>();
}

Poco::JSON::Object::Ptr ZBMCPServer::GetObject(const Poco::JSON::Object::Ptr& args, const std::string& name) {
    return ToObject(GetArgument(args, name), name);
}

int32_t ZBMCPServer::GetIndex(const Poco::JSON::Object::Ptr& args, const std::string& name, int32_t count) {
    const int32_t index = ToInt(GetArgument(args, name), name);
    if (index < 0 || index >= count)
        throw ZBMCPError("Index '" + name + "' out of range [0, " + std::to_string(count - 1) + "]");
    return index;
}

int32_t ZBMCPServer::GetInsertIndex(const Poco::JSON::Object::Ptr& args, const std::string& name,
                                    int32_t count) {
    const int32_t index = GetInt(args, name, count);
    if (index < 0 || index > count)
        throw ZBMCPError("Index '" + name + "' out of range [0, " + std::to_string(count) + "]");
    return index;
}

std::string ZBMCPServer::ToJSONText(const Poco::Dynamic::Var& value) {
    return ValidUTF8(WriteJSON(value));
}

std::string ZBMCPServer::ValidUTF8(std::string text) {
    // The writer copies the bytes of a text as they are, and the parser's messages quote the byte
    // it stopped at: invalid sequences become U+FFFD so that every answer stays UTF-8 and JSON.
    // Most answers are valid as they are and are passed on without the copy.
    if (v::IsValidUTF8(text))
        return text;
    return v::ReplaceInvalidUTF8(text);
}

ZBControl::Ptr ZBMCPServer::FindControl(const ZBDocument::Ptr& document, const std::string& id) {
    ZBControl::Ptr control = document->FindControlByID(id);
    if (!control)
        throw ZBMCPError("Control not found: '" + id + "'");
    return control;
}
