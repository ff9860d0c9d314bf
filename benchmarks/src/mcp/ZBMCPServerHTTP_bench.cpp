// "ping" round trips over keep-alive HTTP from 1 and 4 client threads: through the MCP endpoint,
// whose requests a thread standing in for the main loop answers, beside its floor, a bare Poco HTTP
// server with the same parameters that echoes each body from its own handler thread. Each client
// thread holds one connection; items per second count the round trips of all threads, and p99_us
// is the 99th percentile of one round trip, averaged over the threads.
#include "mcp/ZBMCPHost.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPong = R"({"jsonrpc":"2.0","id":1,"result":{}})";

class BenchHost : public ZBMCPHost {
public:
    ZBDocument::Ptr GetActiveDocument() override { return nullptr; }
    bool IsEditorMode() const override { return true; }
    std::string GetAppName() const override { return "Sondrell"; }
    std::string GetAppVersionString() const override { return "1.0.0.0"; }
};

// The endpoint on a free port, its queue answered by a pump thread; made on first use, kept for
// the run.
class MCPEndpoint {
public:
    static MCPEndpoint& Get() {
        static MCPEndpoint endpoint;
        return endpoint;
    }
    ~MCPEndpoint() {
        mDone = true;
        mPump.join();
        mServer.Stop();
    }
    Poco::UInt16 Port() const { return mPort; }
    static const std::string& Expected(const std::string&) { return kPong; }

private:
    MCPEndpoint() {
        Poco::UInt16 port = 0;
        {
            Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
            port = probe.address().port();
        }
        mServer.Start(port);
        mPort = mServer.IsRunning() ? port : 0;
        mPump = std::thread([this] {
            while (!mDone) {
                mServer.ProcessRequests();
                std::this_thread::yield();
            }
        });
    }

    BenchHost mHost;
    ZBMCPServer mServer{mHost};
    Poco::UInt16 mPort = 0;
    std::atomic<bool> mDone{false};
    std::thread mPump;
};

class EchoHandler : public Poco::Net::HTTPRequestHandler {
public:
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        std::string body;
        Poco::StreamCopier::copyToString(request.stream(), body);
        response.setContentType("application/json");
        response.setContentLength64(static_cast<Poco::Int64>(body.size()));
        response.send().write(body.data(), static_cast<std::streamsize>(body.size()));
    }
};

class EchoFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return new EchoHandler();
    }
};

// The floor: a bare HTTP server with the endpoint's parameters (loopback, backlog 64, four threads,
// keep-alive) that answers each body with itself.
class EchoEndpoint {
public:
    static EchoEndpoint& Get() {
        static EchoEndpoint endpoint;
        return endpoint;
    }
    ~EchoEndpoint() { mServer->stopAll(true); }
    Poco::UInt16 Port() const { return mPort; }
    static const std::string& Expected(const std::string& body) { return body; }

private:
    EchoEndpoint() {
        Poco::Net::ServerSocket socket;
        socket.bind(Poco::Net::SocketAddress("127.0.0.1", 0), true, false);
        socket.listen(64);
        mPort = socket.address().port();
        Poco::Net::HTTPServerParams::Ptr params(new Poco::Net::HTTPServerParams());
        params->setMaxThreads(4);
        params->setKeepAlive(true);
        mServer = std::make_unique<Poco::Net::HTTPServer>(new EchoFactory(), socket, params);
        mServer->start();
    }

    Poco::UInt16 mPort = 0;
    std::unique_ptr<Poco::Net::HTTPServer> mServer;
};

template <class Endpoint>
void PingRoundTrips(benchmark::State& state) {
    Endpoint& endpoint = Endpoint::Get();
    if (endpoint.Port() == 0) {
        state.SkipWithError("the endpoint did not start");
        return;
    }
    Poco::Net::HTTPClientSession session("127.0.0.1", endpoint.Port());
    session.setKeepAlive(true);
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::string answer;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/mcp",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/json");
        request.setContentLength64(static_cast<Poco::Int64>(kPing.size()));
        session.sendRequest(request) << kPing;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        answer.clear();
        Poco::StreamCopier::copyToString(in, answer);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK || answer != Endpoint::Expected(kPing)) {
            state.SkipWithError("a ping was not answered");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
    if (!micros.empty()) {
        const size_t at = std::min(micros.size() - 1, micros.size() * 99 / 100);
        std::nth_element(micros.begin(), micros.begin() + static_cast<std::ptrdiff_t>(at), micros.end());
        state.counters["p99_us"] = benchmark::Counter(micros[at], benchmark::Counter::kAvgThreads);
    }
}

BENCHMARK_TEMPLATE(PingRoundTrips, MCPEndpoint)->Name("MCPPing")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(PingRoundTrips, EchoEndpoint)->Name("EchoFloor")->Threads(1)->Threads(4)->UseRealTime();

} // namespace
