// The MCP endpoint with a real HTTP client on loopback: the checks of each request, the hand-over
// to the main thread (this test's thread pumps the queue while a client thread waits), restarts and
// the refusals that must never run a tool.
#include "ZBMCP_testutil.h"
#include "network/ZBEditorNetwork_testutil.h"

#include "TestSupport.h"
#include "v_base/v_Scope.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace {

struct Exchange {
    const char* method;
    const char* target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;
    bool headersOnly = false; // claims the body's length but sends none of it
};

struct Answer {
    int status = 0;
    std::string reason;
    std::string allow;
    std::string contentLength;
    std::string body;
};

Answer Send(Poco::Net::HTTPClientSession& session, const Exchange& e) {
    Poco::Net::HTTPRequest request(e.method, e.target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& [name, value] : e.headers)
        request.set(name, value);
    if (e.chunked)
        request.setChunkedTransferEncoding(true);
    else if (!e.body.empty() || std::string(e.method) == "POST")
        request.setContentLength64(static_cast<Poco::Int64>(e.body.size()));
    std::ostream& out = session.sendRequest(request);
    if (!e.headersOnly)
        out << e.body;
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    Answer answer;
    answer.status = response.getStatus();
    answer.reason = response.getReason();
    answer.allow = response.get("Allow", "");
    answer.contentLength = response.get("Content-Length", "");
    Poco::StreamCopier::copyToString(in, answer.body);
    return answer;
}

class ZBMCPServerHTTPTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestEditRuns = 0;
        port = FreePort();
        server.Start(port);
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
    }

    /// Runs the client on a thread of its own while this thread, standing in for the main loop,
    /// answers the queue.
    template <typename Client>
    auto Pump(Client client) {
        auto done = std::async(std::launch::async, client);
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            server.ProcessRequests();
            std::this_thread::yield();
        }
        return done.get();
    }

    Answer Request(const Exchange& e) {
        return Pump([&] {
            Poco::Net::HTTPClientSession session("127.0.0.1", port);
            return Send(session, e);
        });
    }

    TestMCPHost host;
    ZBMCPServer server{host, kTestTools};
    uint16_t port = 0;
};

const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPong = R"({"jsonrpc":"2.0","id":1,"result":{}})";

TEST_F(ZBMCPServerHTTPTest, AnswersEachRequestAsTheTableSays) {
    const std::string big(static_cast<size_t>(ZBMCPServer::kMaxBodySize) + 1, ' ');
    const struct {
        Exchange exchange;
        int status;
        std::string body;
    } cases[] = {
        {{"POST", "/mcp", {}, kPing}, 200, kPong},
        {{"POST", "/mcp?x=1", {}, kPing}, 200, kPong},
        {{"GET", "/mcp", {}, ""}, 405, ""},
        {{"OPTIONS", "/mcp", {}, ""}, 405, ""},
        {{"POST", "/other", {}, kPing}, 404, ""},
        {{"POST", "/other", {{"Origin", "http://evil.example"}}, kPing}, 404, ""},
        {{"POST", "/mcp", {{"Origin", "http://evil.example"}}, kPing}, 403, ""},
        {{"POST", "/mcp", {{"Origin", "null"}}, kPing}, 403, ""},
        {{"POST", "/mcp", {{"Origin", "file://"}}, kPing}, 403, ""},
        {{"POST", "/mcp", {{"Origin", "http://localhost:5173"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {{"Origin", "http://[::1]:1"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {{"Origin", "https://127.0.0.1"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {{"Host", "evil.example:13579"}}, kPing}, 403, ""},
        {{"POST", "/mcp", {{"Host", "localhost.evil.example"}}, kPing}, 403, ""},
        {{"POST", "/mcp", {{"Host", "localhost:13579"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {{"Host", "[::1]:13579"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {{"Host", "127.0.0.1"}}, kPing}, 200, kPong},
        {{"POST", "/mcp", {}, big, false, true}, 413, ""},
        {{"POST", "/mcp", {}, big, true}, 413, ""},
        {{"POST", "/mcp", {}, R"({"method":"notifications/initialized"})"}, 202, ""},
        {{"POST", "/mcp", {}, "[]"}, 202, ""},
        {{"POST", "/m%zz", {}, kPing}, 400, ""},
        {{"POST", "/mcp", {}, "not json", true}, 200, ""},
    };
    for (const auto& c : cases) {
        const Answer answer = Request(c.exchange);
        const std::string label = std::string(c.exchange.method) + " " + c.exchange.target;
        EXPECT_EQ(answer.status, c.status) << label;
        // Each status with its own reason phrase.
        EXPECT_EQ(answer.reason, Poco::Net::HTTPResponse::getReasonForStatus(
                                     static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status)))
            << label;
        if (c.status == 200 && !c.body.empty())
            EXPECT_EQ(answer.body, c.body) << label;
        if (c.status != 200) {
            EXPECT_EQ(answer.body, "") << label;
            EXPECT_EQ(answer.contentLength, "0") << label;
        }
        EXPECT_EQ(answer.allow, c.status == 405 ? "POST" : "") << label;
    }
}

TEST_F(ZBMCPServerHTTPTest, CarriesSeveralRequestsOverOneKeepAliveConnection) {
    const std::vector<int> statuses = Pump([&] {
        Poco::Net::HTTPClientSession session("127.0.0.1", port);
        session.setKeepAlive(true);
        std::vector<int> seen;
        for (int i = 0; i < 3; ++i)
            seen.push_back(Send(session, {"POST", "/mcp", {}, kPing}).status);
        return seen;
    });
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
}

TEST_F(ZBMCPServerHTTPTest, StartsOnceRefusesBadPortsAndRestartsAfterAKeepAliveSession) {
    server.Start(port + 1);
    EXPECT_EQ(server.GetPort(), port);

    ZBMCPServer second(host, kTestTools);
    second.Start(port);
    EXPECT_FALSE(second.IsRunning());
    EXPECT_FALSE(second.GetError().empty());
    for (int bad : {70000, 0, -1}) {
        second.Start(bad);
        EXPECT_FALSE(second.IsRunning()) << bad;
        EXPECT_EQ(second.GetError(), "Invalid port " + std::to_string(bad));
    }

    // A keep-alive session still open when the server stops leaves its connection in TIME_WAIT on
    // the server's side.
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    session.setKeepAlive(true);
    EXPECT_EQ(Pump([&] { return Send(session, {"POST", "/mcp", {}, kPing}).status; }), 200);
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    server.Start(port);
    EXPECT_TRUE(server.IsRunning()) << server.GetError();
    EXPECT_EQ(Request({"POST", "/mcp", {}, kPing}).body, kPong);
}

// Counts the server's events and what it showed at each.
struct StateRecorder {
    bool OnChanged(void* sender, v::VoidEventArg&) {
        const auto* server = static_cast<ZBMCPServer*>(sender);
        seen.push_back(server->IsRunning() ? "running" : "stopped: " + server->GetError());
        return false;
    }
    std::vector<std::string> seen;
};

TEST_F(ZBMCPServerHTTPTest, FiresAfterEachStartAttemptWhileStoppedAndEachStopOfARunningServer) {
    testsupport::LogCapture log("zb.ZBMCPServer");
    StateRecorder recorder;
    const v::EventHandler<StateRecorder, v::VoidEventArg> handler(&recorder, &StateRecorder::OnChanged);
    server.AddHandler(handler);
    ZBMCPServer second(host, kTestTools);
    second.AddHandler(handler);

    server.Start(port); // running already: nothing changes, nothing fires
    second.Start(port); // the port is taken
    second.Start(70000);
    second.Stop(); // not running
    server.Stop();
    server.Stop();
    server.Start(port);
    server.RemoveHandler(handler);
    second.RemoveHandler(handler);

    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen[0].rfind("stopped: ", 0), 0u);
    EXPECT_GT(recorder.seen[0].size(), std::string("stopped: ").size());
    EXPECT_EQ(recorder.seen[1], "stopped: Invalid port 70000");
    EXPECT_EQ(recorder.seen[2], "stopped: ");
    EXPECT_EQ(recorder.seen[3], "running");
    EXPECT_EQ(server.GetPort(), port);
    // The taken port's error as the socket layer words it, in the log and at the event.
    EXPECT_EQ(log.Count("Starting... FAILED! [" + recorder.seen[0].substr(9) + "]"), 1);
    EXPECT_EQ(log.Count("Starting... FAILED! [Invalid port 70000]"), 1);
}

// Clients that announce a body and never send it: each is answered 408 and closed once the read
// time-out has passed, and the four handler threads serve the next request.
TEST_F(ZBMCPServerHTTPTest, StalledClientsAreClosedAtTheReadTimeOutAndFreeTheHandlerThreads) {
    server.Stop();
    server.SetReadTimeout(std::chrono::milliseconds(200));
    server.Start(port);
    ASSERT_TRUE(server.IsRunning()) << server.GetError();
    std::vector<Poco::Net::StreamSocket> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.emplace_back(Poco::Net::SocketAddress("127.0.0.1", port));
        const std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{";
        stalled.back().sendBytes(head.data(), static_cast<int>(head.size()));
    }
    // Held past the read time-out, the ping would wait for the library's own minute.
    const Answer answer = Pump([&] {
        Poco::Net::HTTPClientSession session("127.0.0.1", port);
        session.setTimeout(Poco::Timespan(30, 0));
        return Send(session, {"POST", "/mcp", {}, kPing});
    });
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, kPong);
    for (Poco::Net::StreamSocket& socket : stalled) {
        socket.setReceiveTimeout(Poco::Timespan(30, 0));
        std::string text;
        char buffer[512];
        int n = 0;
        while ((n = socket.receiveBytes(buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        const std::string statusLine =
            "HTTP/1.1 408 " +
            Poco::Net::HTTPResponse::getReasonForStatus(Poco::Net::HTTPResponse::HTTP_REQUEST_TIMEOUT) +
            "\r\n";
        EXPECT_EQ(text.rfind(statusLine, 0), 0u) << text;
    }
}

// Four clients that send a request's head a byte at a time, each byte well within the read time-out
// of the one before: the whole request has one deadline, so they are closed at it and a ping queued
// behind them is answered within the deadline and a second.
TEST_F(ZBMCPServerHTTPTest, ClientsSendingTheirHeadsByteByByteAreClosedAtTheDeadline) {
    const std::chrono::milliseconds limit(1500);
    server.Stop();
    server.SetReadTimeout(limit);
    server.Start(port);
    ASSERT_TRUE(server.IsRunning()) << server.GetError();
    std::vector<Poco::Net::StreamSocket> slow(4);
    for (Poco::Net::StreamSocket& socket : slow)
        socket.connect(Poco::Net::SocketAddress("127.0.0.1", port));
    std::atomic<size_t> closed{0};
    std::atomic<bool> stop{false};
    std::thread clients([&] {
        const std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        std::vector<bool> gone(slow.size(), false);
        for (size_t at = 0; !stop && closed < slow.size(); ++at) {
            for (size_t i = 0; i < slow.size(); ++i) {
                const char byte = at < head.size() ? head[at] : 'a';
                try {
                    // Whatever the server answers before it closes is read; the close ends the client.
                    char answer[512];
                    while (!gone[i] && slow[i].poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ))
                        gone[i] = slow[i].receiveBytes(answer, sizeof answer) <= 0;
                    if (!gone[i])
                        slow[i].sendBytes(&byte, 1, MSG_NOSIGNAL);
                } catch (const Poco::Exception&) {
                    gone[i] = true;
                }
            }
            closed = static_cast<size_t>(std::count(gone.begin(), gone.end(), true));
            std::this_thread::sleep_for(std::chrono::milliseconds(250)); // the clients' pace
        }
    });
    const v::ScopeExit join([&] {
        stop = true;
        clients.join();
    });

    const auto sent = std::chrono::steady_clock::now();
    const Answer answer = Pump([&] {
        try {
            Poco::Net::HTTPClientSession session("127.0.0.1", port);
            session.setTimeout(
                Poco::Timespan(std::chrono::microseconds(limit + std::chrono::seconds(1)).count()));
            return Send(session, {"POST", "/mcp", {}, kPing});
        } catch (const Poco::Exception& error) {
            Answer failed;
            failed.reason = error.displayText();
            return failed;
        }
    });
    EXPECT_EQ(answer.status, 200) << answer.reason;
    EXPECT_EQ(answer.body, kPong);
    EXPECT_LE(std::chrono::steady_clock::now() - sent, limit + std::chrono::seconds(1));
    EXPECT_TRUE(
        testsupport::RepeatUntil([] {}, [&] { return closed == slow.size(); }, "the slow clients closed"))
        << closed << " of " << slow.size() << " closed";
}

// A tool that keeps running past its request's wait: the handler thread waits on for the answer.
std::chrono::milliseconds gSlowRun{0};
const ZBMCPTool kSlowTools[] = {
    {"slow", "Runs past the wait.", R"({"type":"object","properties":{}})", ZBMCPTool::READ,
     [](ZBMCPServer&, const ZBDocument::Ptr&, const Poco::JSON::Object::Ptr&) -> Poco::Dynamic::Var {
         // The request's wait began before the run: once this much has passed, it has ended.
         const auto until = std::chrono::steady_clock::now() + gSlowRun;
         while (std::chrono::steady_clock::now() < until)
             std::this_thread::yield();
         ++gTestEditRuns;
         return ZBMCPServer::NewObject();
     }},
};

TEST_F(ZBMCPServerHTTPTest, ARequestStillRunningWhenItsWaitEndsIsWaitedForAndAnswered) {
    ZBMCPServer slow(host, kSlowTools);
    const uint16_t slowPort = FreePort();
    slow.Start(slowPort);
    ASSERT_TRUE(slow.IsRunning()) << slow.GetError();
    const std::string call = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"slow"}})";
    // A wait that ends while the request is still queued refuses it (503, the tool never runs): then
    // the request is sent again with a longer wait, until one is taken in time.
    for (auto wait = std::chrono::milliseconds(20); gTestEditRuns == 0 && wait <= std::chrono::seconds(10);
         wait *= 2) {
        slow.SetWaitTimeout(wait);
        gSlowRun = 4 * wait;
        auto client = std::async(std::launch::async, [&] {
            Poco::Net::HTTPClientSession session("127.0.0.1", slowPort);
            session.setTimeout(Poco::Timespan(30, 0));
            return Send(session, {"POST", "/mcp", {}, call});
        });
        while (client.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            slow.ProcessRequests();
            std::this_thread::yield();
        }
        const Answer answer = client.get();
        if (gTestEditRuns == 0) {
            EXPECT_EQ(answer.status, 503);
            continue;
        }
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.body.find(R"("isError":false)"), std::string::npos) << answer.body;
    }
    EXPECT_EQ(gTestEditRuns, 1);
}

TEST_F(ZBMCPServerHTTPTest, NeverRunsARequestAnswered503) {
    const std::string edit = R"({"id":1,"method":"tools/call","params":{"name":"edit","arguments":{"n":1}}})";
    // The main loop is held up past the wait: the request is withdrawn and does not run later.
    server.SetWaitTimeout(std::chrono::milliseconds(1));
    auto late = std::async(std::launch::async, [&] {
        Poco::Net::HTTPClientSession session("127.0.0.1", port);
        return Send(session, {"POST", "/mcp", {}, edit});
    });
    EXPECT_EQ(late.get().status, 503);
    server.ProcessRequests();
    EXPECT_EQ(gTestEditRuns, 0);

    // Stopped while queued: 503, and nothing runs.
    server.SetWaitTimeout(std::chrono::hours(1));
    auto stopped = std::async(std::launch::async, [&] {
        Poco::Net::HTTPClientSession session("127.0.0.1", port);
        return Send(session, {"POST", "/mcp", {}, edit}).status;
    });
    // Not asserted: the request still waits for its answer, which the stop gives.
    EXPECT_TRUE(testsupport::RepeatUntil([] {}, [&] { return server.GetQueuedCount() != 0; },
                                         "the request to be queued"));
    server.Stop();
    EXPECT_EQ(stopped.get(), 503);
    EXPECT_EQ(gTestEditRuns, 0);
}

} // namespace
