/*
 * Runs the analytics client against a real HTTP server on the loopback interface and checks what
 * it posts, logs and keeps. Analytics sends in the background, so a test calls it, blocks in one
 * of the wait helpers until the server threads have recorded the requests, and then inspects
 * copies of them. The fixture gives each test its own collector and log capture, and TestAnalytics
 * replaces the two clocks where timing matters. Scripted statuses have to be set before the
 * request they are meant for, since each arriving request consumes one. The first two tests need
 * none of this and call static text functions directly.
 */
#include "TestSupport.h"

#include <v_app/v_Analytics.h>
#include <v_base/v_Scope.h>
#include <v_settings/v_Log.h>
#include <v_system/v_Platform.h>

#include <gtest/gtest.h>

#include <Poco/Channel.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

using v::Analytics;

namespace {

// One request as the collector saw it.
struct Received {
    std::string method;
    std::string uri;
    std::string contentType;
    std::string appKey;
    std::string body;
    // Null when the body was not a JSON array; such a request is still recorded, but adds no
    // events to the accepted ones.
    Poco::JSON::Array::Ptr events;
};

// A collector on 127.0.0.1 at a port of the system's choice. It answers each
// request with the next scripted status (200 when none is left); in hanging
// mode it holds every request until released.
class Collector {
public:
    // The factory only stores the reference here. No request can reach this object until start()
    // runs in the body, when all members exist.
    Collector() : mServer(new Factory(*this), Poco::Net::ServerSocket(MakeSocket()), MakeParams()) {
        mServer.start();
    }
    // The server's stop ends no request in progress: the collector lives on until each handler has
    // left it.
    ~Collector() {
        // Handlers held by Hang() wait for mHang to become false. Without this release they would
        // never leave, and the wait below would run into its deadline.
        Release();
        mServer.stopAll(true);
        std::unique_lock<std::mutex> lock(mLock);
        // The lock is released while waiting, so handlers can still take it to count themselves
        // out.
        EXPECT_TRUE(mChanged.wait_for(lock, testsupport::kWaitDeadline, [&] { return mHandling == 0; }))
            << mHandling << " requests still handled";
    }

    // The socket was bound to port 0, so the real port is known only by asking the server.
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(mServer.port()); }

    // Replaces whatever is left of an earlier script. The statuses are used up one per request,
    // while the answer text stays for all later requests, including those that fall back to 200.
    // Leaving out the answer clears the previous one.
    void Script(std::deque<int> statuses, std::string answer = "") {
        std::lock_guard<std::mutex> lock(mLock);
        mStatuses = std::move(statuses);
        mAnswer = std::move(answer);
    }
    void Hang() {
        std::lock_guard<std::mutex> lock(mLock);
        mHang = true;
    }
    // Wakes the held handlers, which then return without sending a response; they do not answer
    // late. Requests that arrive afterwards are answered normally.
    void Release() {
        std::lock_guard<std::mutex> lock(mLock);
        mHang = false;
        mChanged.notify_all();
    }

    // Waits until at least count requests arrived; a failure says how many did.
    ::testing::AssertionResult WaitForRequests(size_t count) {
        std::unique_lock<std::mutex> lock(mLock);
        // Every arrival counts, including refused and held requests. A request is recorded before
        // its answer goes out, so the client may not have seen the status yet when this returns.
        if (mChanged.wait_for(lock, testsupport::kWaitDeadline, [&] { return mReceived.size() >= count; }))
            return ::testing::AssertionSuccess();
        return testsupport::WaitFailed(std::to_string(count) + " requests", testsupport::kWaitDeadline)
               << "; " << mReceived.size() << " arrived";
    }
    // Waits until at least count events arrived in successful requests; a failure says how many did.
    ::testing::AssertionResult WaitForAcceptedEvents(size_t count) {
        std::unique_lock<std::mutex> lock(mLock);
        // The predicate runs with mLock held, so it has to use AcceptedLocked(); Accepted() would
        // lock the same non-recursive mutex a second time.
        if (mChanged.wait_for(lock, testsupport::kWaitDeadline,
                              [&] { return AcceptedLocked().size() >= count; }))
            return ::testing::AssertionSuccess();
        return testsupport::WaitFailed(std::to_string(count) + " accepted events", testsupport::kWaitDeadline)
               << "; " << AcceptedLocked().size() << " arrived";
    }
    std::vector<Received> Requests() {
        std::lock_guard<std::mutex> lock(mLock);
        // Returns a copy, so that a test can index into it while server threads keep appending.
        return mReceived;
    }
    // Events of the requests answered with a 2xx status, in arrival order.
    std::vector<Poco::JSON::Object::Ptr> Accepted() {
        std::lock_guard<std::mutex> lock(mLock);
        return AcceptedLocked();
    }

private:
    static Poco::Net::ServerSocket MakeSocket() {
        return Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0));
    }
    static Poco::Net::HTTPServerParams::Ptr MakeParams() {
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        // More than one thread, so that a request held by Hang() does not keep a second one from
        // being received and counted.
        params->setMaxThreads(4);
        // Each request gets its own connection, so no idle connection occupies a server thread
        // between two sends.
        params->setKeepAlive(false);
        return params;
    }

    // The caller must hold mLock. mReceived and mAnswered are parallel: entry i of one belongs to
    // entry i of the other.
    std::vector<Poco::JSON::Object::Ptr> AcceptedLocked() const {
        std::vector<Poco::JSON::Object::Ptr> events;
        for (size_t i = 0; i < mReceived.size(); ++i) {
            // A held request is stored with status 0, which this range excludes. With statuses
            // 503, 200 and 0 only the events of the second request are returned.
            if (mAnswered[i] >= 200 && mAnswered[i] < 300 && mReceived[i].events) {
                for (size_t e = 0; e < mReceived[i].events->size(); ++e) {
                    events.push_back(mReceived[i].events->getObject(static_cast<unsigned>(e)));
                }
            }
        }
        return events;
    }

    void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            ++mHandling;
        }
        // Counts the handler out on every way out, exceptions included. It locks mLock itself, so
        // no path may leave the function with that mutex still held; the lock further down lives
        // in an inner block and is gone by then.
        const v::ScopeExit left([&] {
            std::lock_guard<std::mutex> lock(mLock);
            --mHandling;
            mChanged.notify_all();
        });
        Received r;
        r.method = request.getMethod();
        r.uri = request.getURI();
        r.contentType = request.get("Content-Type", "");
        r.appKey = request.get("App-Key", "");
        // The body is read before taking the lock, so a slow upload does not block the test thread
        // or other handlers.
        Poco::StreamCopier::copyToString(request.stream(), r.body);
        // Text that does not parse and JSON that is not an array both throw a Poco exception.
        // Either way events stays null and the request goes on to be recorded and answered.
        try {
            r.events = Poco::JSON::Parser().parse(r.body).extract<Poco::JSON::Array::Ptr>();
        } catch (const Poco::Exception&) {
        }
        int status = 200;
        std::string answer;
        {
            std::unique_lock<std::mutex> lock(mLock);
            // A held request takes a status off the script too, although it never sends it.
            if (!mStatuses.empty()) {
                status = mStatuses.front();
                mStatuses.pop_front();
            }
            answer = mAnswer;
            // Remembered before the wait, because mHang is false again by the time the wait ends
            // and could no longer tell a held request from a normal one.
            const bool hung = mHang;
            mReceived.push_back(r);
            // Pushed under the same lock as the request itself, which keeps both vectors equally
            // long for every reader.
            mAnswered.push_back(hung ? 0 : status);
            // Wakes the waiting test before the response is sent. A test that depends on the
            // client having processed the answer needs a further sign, such as a log record or the
            // next request.
            mChanged.notify_all();
            // Passes at once unless the collector hangs. The wait gives up the lock, so other
            // requests can be recorded meanwhile.
            mChanged.wait(lock, [&] { return !mHang; });
            if (hung) {
                return;
            }
        }
        // The lock is already released here, so writing to the network holds up nobody.
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.send() << answer;
    }

    // Poco asks the factory for a new handler for every request and deletes it afterwards, so all
    // state that has to last is kept in the Collector.
    class Handler : public Poco::Net::HTTPRequestHandler {
    public:
        explicit Handler(Collector& owner) : mOwner(owner) {}
        void handleRequest(Poco::Net::HTTPServerRequest& request,
                           Poco::Net::HTTPServerResponse& response) override {
            mOwner.Handle(request, response);
        }

    private:
        Collector& mOwner;
    };
    class Factory : public Poco::Net::HTTPRequestHandlerFactory {
    public:
        explicit Factory(Collector& owner) : mOwner(owner) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
            // The server takes ownership of the returned handler.
            return new Handler(mOwner);
        }

    private:
        Collector& mOwner;
    };

    std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<int> mStatuses;
    std::string mAnswer;
    bool mHang = false;
    int mHandling = 0;
    std::vector<Received> mReceived;
    // The status chosen for each request in mReceived, or 0 where the request was held and got no
    // answer.
    std::vector<int> mAnswered;
    // Must stay the last member: it is built after the lock, the condition and the vectors its
    // handlers use, and destroyed before them.
    Poco::Net::HTTPServer mServer;
};

// Keeps the records of the "v.Analytics" logger.
class LogCapture : public Poco::Channel {
public:
    // Called on whichever thread writes the record, so the background sender and the test thread
    // can both be in here; hence the lock.
    void log(const Poco::Message& msg) override {
        std::lock_guard<std::mutex> lock(mLock);
        mRecords.emplace_back(msg.getPriority(), msg.getText());
        mChanged.notify_all();
    }
    bool Has(Poco::Message::Priority priority, const std::string& text) {
        std::lock_guard<std::mutex> lock(mLock);
        return HasLocked(priority, text);
    }
    ::testing::AssertionResult WaitFor(Poco::Message::Priority priority, const std::string& text) {
        std::unique_lock<std::mutex> lock(mLock);
        if (mChanged.wait_for(lock, testsupport::kWaitDeadline, [&] { return HasLocked(priority, text); }))
            return ::testing::AssertionSuccess();
        return testsupport::WaitFailed("the record \"" + text + "\"", testsupport::kWaitDeadline);
    }
    int Count(Poco::Message::Priority priority) {
        std::lock_guard<std::mutex> lock(mLock);
        int n = 0;
        for (const auto& record : mRecords) {
            // The comparison adds 1 for a match and 0 otherwise.
            n += record.first == priority;
        }
        return n;
    }

private:
    bool HasLocked(Poco::Message::Priority priority, const std::string& text) const {
        for (const auto& [p, t] : mRecords) {
            // The text has to match in full, so a test spells out the complete message, status and
            // answer included.
            if (p == priority && t == text) {
                return true;
            }
        }
        return false;
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    // Records are never removed, so a search also finds those from earlier steps of the same test.
    // Loops over several cases need texts that differ per case.
    std::vector<std::pair<int, std::string>> mRecords;
};

// An analytics object whose clock the test sets.
class TestAnalytics : public Analytics {
public:
    // The sender calls the clock overrides below, which use members of this class. It has to be
    // stopped here, while they still exist; the base destructor would be too late. This also
    // covers a test that leaves early on a failed assertion.
    ~TestAnalytics() override { Stop(false); }

    // Moves both clocks to the wall-clock time (the monotonic one by the same step).
    void SetNow(Poco::Int64 micros) {
        std::lock_guard<std::mutex> lock(mClockLock);
        // The step has to be taken before mNow is overwritten. Moving from the start value to 29
        // minutes later adds 1,740,000,000 to both clocks, so the monotonic one goes from
        // 5,000,000 to 1,745,000,000.
        mMonotonic += micros - mNow;
        mNow = micros;
    }
    // Sets the two clocks apart, as when the wall clock is stepped.
    void SetClocks(Poco::Int64 wall, Poco::Int64 monotonic) {
        std::lock_guard<std::mutex> lock(mClockLock);
        mNow = wall;
        mMonotonic = monotonic;
    }
    int ClockReads() {
        std::lock_guard<std::mutex> lock(mClockLock);
        return mReads;
    }
    // Waits until the sender read the monotonic clock again (its heartbeat check).
    ::testing::AssertionResult WaitForClockRead(int after) {
        // The first callable does nothing, as the sender reads the clock on its own; the second
        // polls until the count has gone past the given one.
        return testsupport::RepeatUntil([] {}, [&] { return ClockReads() > after; },
                                        "the sender to read the clock");
    }

protected:
    Poco::Int64 Now() const override {
        std::lock_guard<std::mutex> lock(mClockLock);
        return mNow;
    }
    Poco::Int64 MonotonicNow() const override {
        std::lock_guard<std::mutex> lock(mClockLock);
        // Only monotonic reads are counted. A call of Now() leaves the number alone and so cannot
        // end WaitForClockRead() early.
        ++mReads;
        return mMonotonic;
    }

private:
    // Mutable, as are the reads, because the clock functions are const but still have to lock and
    // count.
    mutable std::mutex mClockLock;
    mutable int mReads = 0;
    // Microseconds since the Unix epoch, equal to 2023-11-14T22:13:20Z, which the time stamp
    // checks below build on.
    Poco::Int64 mNow = 1700000000LL * 1000000LL;
    // Starts far away from the wall clock value, so an interval computed from a mixture of both
    // clocks would be wildly wrong.
    Poco::Int64 mMonotonic = 5000000LL;
};

class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override {
        // A Poco logger takes over the level and channel of its nearest existing ancestor when it
        // is first created, so the parent is requested before the child.
        v::GetLogger("v");
        mLog = new LogCapture;
        // Loggers outlive the fixture, so each test puts its own empty capture in place of the
        // previous one. The logger holds a reference of its own, which keeps the capture valid
        // after mLog is gone.
        Poco::Logger::get("v.Analytics").setChannel(mLog);
    }

    // With the default interval the timer plays no part in a short test: batches go out because of
    // a start, a suspend, a Wake() or a final flush. Tests that need a quick retry or frequent
    // clock reads pass 20 instead.
    Analytics::Options DevOptions(int flushInterval = 60000) {
        Analytics::Options options;
        options.appKey = "A-DEV-1234567890";
        options.host = mCollector.Host();
        options.flushInterval = flushInterval;
        return options;
    }

    static std::string Name(const Poco::JSON::Object::Ptr& event) {
        return event->getValue<std::string>("eventName");
    }

    // The Analytics objects are locals of the test bodies, so they are destroyed, and their
    // senders stopped, before the collector goes away.
    Collector mCollector;
    Poco::AutoPtr<LogCapture> mLog;
};

} // namespace

TEST(AnalyticsHost, ResolveHost) {
    // Each row is a key, a configured host and the expected address; an empty address means the
    // pair is refused. The accepted rows also show that blanks inside the key are ignored and that
    // trailing slashes are cut before the path is added, so ":4567/" does not lead to a double
    // slash.
    const struct {
        const char* key;
        const char* host;
        const char* url;
    } cases[] = {
        {"A-EU-1234567890", "", "https://eu.collector.sondrell.app/api/v0/events"},
        {" A - US - 42 ", "", "https://us.collector.sondrell.app/api/v0/events"},
        {"A-DEV-1", "", "http://127.0.0.1:3000/api/v0/events"},
        {"A-DEV-1", "http://127.0.0.1:4567/", "http://127.0.0.1:4567/api/v0/events"},
        {"A-SH-7", " https://collect.example.org/// ", "https://collect.example.org/api/v0/events"},
        {"A-SH-7", "https://collect.example.org:8443/base",
         "https://collect.example.org:8443/base/api/v0/events"},
        // Malformed keys.
        {"A-EU", "", ""},
        {"A-EU-1-2", "", ""},
        {"B-EU-1", "", ""},
        {"A-EU-", "", ""},
        {"A-EU-12x", "", ""},
        {"A-EU-1\r\nX-Injected: 1", "", ""},
        {"A-XX-1", "", ""},
        {"", "", ""},
        // Self-hosted collectors need an HTTPS address.
        {"A-SH-7", "", ""},
        {"A-SH-7", "http://collect.example.org", ""},
        {"A-SH-7", "https://", ""},
        {"A-SH-7", "https://user:pw@collect.example.org", ""},
        // Plain HTTP stays on this machine.
        {"A-DEV-1", "http://192.0.2.1:3000", ""},
        {"A-DEV-1", "https://127.0.0.1:3000", ""},
        {"A-DEV-1", "http://127.0.0.1:3000/elsewhere", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Analytics::ResolveHost(c.key, c.host), c.url) << c.key << " / " << c.host;
    }
}

TEST(AnalyticsText, EscapeLocaleAndProperties) {
    EXPECT_EQ(Analytics::Escape("a\"b\\c\td\ne\rf\x01g\x1f\xc3\xa9"),
              "a\\\"b\\\\c\\td\\ne\\rf\\u0001g\\u001f\xc3\xa9");

    // Everything from "." or "@" on is cut, "_" becomes "-", and a character that does not belong,
    // like "!", is dropped. The C and POSIX locales name no language and give an empty result.
    const struct {
        const char* in;
        const char* out;
    } locales[] = {
        {" de_DE.UTF-8 ", "de-DE"},   {"en_US@euro", "en-US"}, {"C", ""}, {"POSIX", ""}, {"C.UTF-8", ""},
        {"sr-Latn_RS!", "sr-Latn-RS"}};
    for (const auto& l : locales) {
        EXPECT_EQ(Analytics::NormaliseLocale(l.in), l.out) << l.in;
    }

    // The map is sorted by key, which makes the order in the JSON text predictable enough to
    // compare it as a string.
    const std::map<std::string, Poco::Dynamic::Var> properties = {
        {"bool", true}, {"empty", Poco::Dynamic::Var()},
        {"int", -42},   {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"num", 1.5},   {"q\"k", std::string("x\"y")},
    };
    const std::string json = Analytics::PropertiesToJSON(properties);
    // Four of the six properties remain: the empty value is left out, and so is NaN, which JSON
    // cannot express.
    EXPECT_EQ(json, R"({"bool":true,"int":-42,"num":1.5,"q\"k":"x\"y"})");
    EXPECT_NO_THROW(Poco::JSON::Parser().parse(json));
    EXPECT_EQ(Analytics::PropertiesToJSON({}), "{}");
}

TEST_F(AnalyticsTest, InvalidOrMissingKeyDoesNotStart) {
    Analytics analytics;
    Analytics::Options options = DevOptions();
    // In turn: no number, one part too many, a wrong first letter and an empty number. The same
    // object is used throughout, so a failed start must leave it able to try again.
    for (const char* key : {"A-DEV", "A-DEV-1-2", "Z-DEV-1", "A-DEV-"}) {
        options.appKey = key;
        EXPECT_FALSE(analytics.Start(options));
        EXPECT_TRUE(mLog->Has(Poco::Message::PRIO_ERROR,
                              std::string("Invalid App Key '") + key + "' or missing host."));
        EXPECT_FALSE(analytics.IsRunning());
    }
    // A build without a key never starts and says so without an error.
    options.appKey = "  ";
    // The keys above have already logged errors, so only the difference from this point on says
    // anything about the blank key.
    const int errors = mLog->Count(Poco::Message::PRIO_ERROR);
    EXPECT_FALSE(analytics.Start(options));
    EXPECT_EQ(mLog->Count(Poco::Message::PRIO_ERROR), errors);
    // Stopping with a flush has to be harmless on an object that never ran: no stop event, no
    // request.
    analytics.Stop(true);
    EXPECT_TRUE(mCollector.Requests().empty());
}

TEST_F(AnalyticsTest, EventFormRequestAndStopOrder) {
    TestAnalytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    EXPECT_TRUE(analytics.Start(DevOptions())); // already running: nothing queued
    // Makes sure app_started has left in a request of its own. Otherwise it could share a batch
    // with the later events, and the count of two requests below would not hold.
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(1));

    // Stays in the queue until the stop, because the flush interval is far longer than the test;
    // it then travels together with app_stopped.
    analytics.TrackEvent("say \"hi\"\x01", {{"count", 3}});
    analytics.Stop(true);
    EXPECT_FALSE(analytics.IsRunning());

    const std::vector<Received> requests = mCollector.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Received& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.uri, "/api/v0/events");
        EXPECT_EQ(r.contentType, "application/json");
        EXPECT_EQ(r.appKey, "A-DEV-1234567890");
        EXPECT_EQ(r.body.front(), '[');
    }
    // Checked on the raw text, since the parsed event no longer shows how the characters were
    // escaped.
    EXPECT_NE(requests[1].body.find(R"("eventName":"say \"hi\"\u0001")"), std::string::npos)
        << requests[1].body;

    const auto events = mCollector.Accepted();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Name(events[0]), "app_started");
    EXPECT_EQ(Name(events[1]), "say \"hi\"\x01");
    EXPECT_EQ(Name(events[2]), "app_stopped");
    EXPECT_EQ(events[0]->getValue<std::string>("timestamp"), "2023-11-14T22:13:20Z");
    const std::string session = events[0]->getValue<std::string>("sessionId");
    // Start time in seconds, then eight random digits.
    EXPECT_EQ(session.size(), 18u) << session;
    EXPECT_TRUE(session.starts_with("1700000000")) << session;
    EXPECT_EQ(session.find_first_not_of("0123456789"), std::string::npos) << session;
    for (const auto& event : events) {
        EXPECT_EQ(event->getValue<std::string>("sessionId"), session);
        const auto system = event->getObject("systemProps");
        ASSERT_TRUE(system);
        EXPECT_FALSE(system->getValue<bool>("isDebug"));
        EXPECT_EQ(system->getValue<std::string>("osName"), v::GetOSName());
        EXPECT_EQ(system->getValue<std::string>("sdkVersion"), "v-analytics@1.0.0");
        EXPECT_TRUE(system->has("locale") && system->has("osVersion") && system->has("appVersion") &&
                    system->has("appBuildNumber"));
    }
    EXPECT_EQ(events[1]->getObject("props")->getValue<int>("count"), 3);
    // An event without properties still carries an empty object.
    EXPECT_EQ(events[2]->getObject("props")->size(), 0u);

    // Events after the stop go nowhere.
    analytics.TrackEvent("late", {});
    EXPECT_EQ(mCollector.Requests().size(), 2u);
}

TEST_F(AnalyticsTest, AnswersDecideRetryOrDrop) {
    const struct {
        int status;
        int sendsOfFirstBatch;
        bool dropLogged;
    } cases[] = {
        {200, 1, false}, {204, 1, false}, {503, 2, false}, {500, 2, false}, {400, 1, true}, {404, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Only the first request gets this status; the script is then empty and a retry is
        // answered with 200. That is why the 5xx rows expect exactly one repetition before the
        // batch is accepted.
        mCollector.Script({c.status}, "bad batch " + std::to_string(c.status));
        // The collector and the log serve all rows, so each row counts from what was there before
        // it.
        const size_t before = mCollector.Requests().size();
        const size_t acceptedBefore = mCollector.Accepted().size();
        const std::string status = std::to_string(c.status);
        const std::string dropped =
            "Sending failed (status " + status + "), dropping events: bad batch " + status;
        {
            Analytics analytics;
            ASSERT_TRUE(analytics.Start(DevOptions(20)));
            ASSERT_TRUE(mCollector.WaitForRequests(before + c.sendsOfFirstBatch));
            if (c.dropLogged) {
                // The client logs the drop only after reading the answer, which is later than the
                // arrival of the request, so this record has to be waited for.
                EXPECT_TRUE(mLog->WaitFor(Poco::Message::PRIO_ERROR, dropped));
            } else {
                ASSERT_TRUE(mCollector.WaitForAcceptedEvents(acceptedBefore + 1));
            }
            analytics.Stop(false);
        }
        const auto requests = mCollector.Requests();
        // Fatal on failure, because the loop below indexes that many requests.
        ASSERT_GE(requests.size(), before + c.sendsOfFirstBatch);
        for (int i = 0; i < c.sendsOfFirstBatch; ++i) {
            // A retried batch goes out again unchanged.
            EXPECT_EQ(requests[before + i].body, requests[before].body);
        }
        EXPECT_EQ(mLog->Has(Poco::Message::PRIO_ERROR, dropped), c.dropLogged);
        // No wait is needed: the repeated request has already arrived, so the sender is done with
        // the first answer.
        if (c.status >= 500) {
            EXPECT_TRUE(mLog->Has(Poco::Message::PRIO_WARNING,
                                  "Sending failed (status " + status + "), will retry."));
        }
    }
}

TEST_F(AnalyticsTest, QueueKeepsTheNewestThousandEvents) {
    // The refusal puts app_started back into the queue, where it becomes the oldest entry and the
    // first to be dropped.
    mCollector.Script({503});
    Analytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    ASSERT_TRUE(mCollector.WaitForRequests(1)); // app_started refused for now
    // With app_started, 1002 events compete for 1000 places. The two oldest go, app_started and
    // e0, which leaves e1 to e1000 and explains the i + 1 in the comparison below.
    for (int i = 0; i < 1001; ++i) {
        analytics.TrackEvent("e" + std::to_string(i), {});
    }
    EXPECT_TRUE(mLog->Has(Poco::Message::PRIO_WARNING, "Queue full, dropped oldest event."));
    // Starts sending right away instead of after the 60000 of the flush interval.
    analytics.Wake();
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(1000));
    const auto events = mCollector.Accepted();
    ASSERT_EQ(events.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Name(events[i]), "e" + std::to_string(i + 1));
    }
    // Holds for the refused request as well. A thousand events in batches of at most 25 take at
    // least 40 successful requests.
    for (const Received& r : mCollector.Requests()) {
        ASSERT_TRUE(r.events);
        EXPECT_LE(r.events->size(), 25u);
    }
    analytics.Stop(false);
    EXPECT_EQ(mCollector.Accepted().size(), 1000u);
}

TEST_F(AnalyticsTest, FinalFlushSendsAtMostFourBatches) {
    mCollector.Script({503});
    Analytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    ASSERT_TRUE(mCollector.WaitForRequests(1));
    for (int i = 0; i < 199; ++i) {
        analytics.TrackEvent("e", {});
    }
    analytics.Stop(true);
    // 201 events waited (app_started, 199, app_stopped); the quit sends 4 x 25.
    const auto events = mCollector.Accepted();
    ASSERT_EQ(events.size(), 100u);
    EXPECT_EQ(Name(events[0]), "app_started");
    // One refused request plus the four of the final flush. The other 101 events are given up, so
    // quitting takes a bounded time however full the queue is.
    EXPECT_EQ(mCollector.Requests().size(), 5u);
}

TEST_F(AnalyticsTest, StopWithoutFlushSendsNothingMore) {
    Analytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(1));
    analytics.TrackEvent("never sent", {});
    analytics.Stop(false);
    // Neither the tracked event nor an app_stopped goes out; the only request is the one with
    // app_started.
    EXPECT_EQ(mCollector.Requests().size(), 1u);

    // A new start is a new session with a fresh queue.
    const std::string firstSession = mCollector.Accepted()[0]->getValue<std::string>("sessionId");
    ASSERT_TRUE(analytics.Start(DevOptions()));
    // The collector's count runs on across both sessions: one event from the first start and one
    // from the second.
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(2));
    analytics.Stop(false);
    const auto events = mCollector.Accepted();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Name(events[1]), "app_started");
    EXPECT_NE(events[1]->getValue<std::string>("sessionId"), firstSession);
}

TEST_F(AnalyticsTest, QuitDoesNotWaitForAHungCollector) {
    // Set before the start, so that the very first request is already held.
    mCollector.Hang();
    Analytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    ASSERT_TRUE(mCollector.WaitForRequests(1)); // the sender is stuck in its request
    analytics.TrackEvent("e", {});
    // The stuck request gives up, the final flush tries once with its short
    // time-out and the stop returns.
    analytics.Stop(true);
    EXPECT_FALSE(analytics.IsRunning());
    // Held requests are counted on arrival: the one with app_started and at most one more attempt
    // by the final flush.
    EXPECT_LE(mCollector.Requests().size(), 2u);
    mCollector.Release();
}

TEST_F(AnalyticsTest, SuspendResumeAndStopEventOnlyWhileActive) {
    Analytics analytics;
    ASSERT_TRUE(analytics.Start(DevOptions()));
    analytics.OnSuspendResume(false);
    // Suspending sends by itself; there is no Wake() here and the flush interval is too long to be
    // the cause.
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(2));
    analytics.Stop(true);
    const auto events = mCollector.Accepted();
    // After a suspend the client is no longer active, so even a stop with a flush adds no
    // app_stopped.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Name(events[0]), "app_started");
    EXPECT_EQ(Name(events[1]), "app_suspended");

    ASSERT_TRUE(analytics.Start(DevOptions()));
    analytics.OnSuspendResume(false);
    // Resuming makes the client active again, and so the stop that follows does report
    // app_stopped.
    analytics.OnSuspendResume(true);
    analytics.Stop(true);
    std::vector<std::string> names;
    for (const auto& event : mCollector.Accepted()) {
        names.push_back(Name(event));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"app_started", "app_suspended", "app_started", "app_suspended",
                                               "app_resumed", "app_stopped"}));
}

TEST_F(AnalyticsTest, HeartbeatAndSessionTimeout) {
    constexpr Poco::Int64 kMinute = 60LL * 1000000LL;
    TestAnalytics analytics;
    const Poco::Int64 t0 = 1700000000LL * 1000000LL;
    analytics.SetNow(t0);
    Analytics::Options options = DevOptions(20);
    // Thirty minutes in milliseconds, whereas the clocks and kMinute count microseconds.
    options.heartbeatInterval = 1800000;
    ASSERT_TRUE(analytics.Start(options));
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(1));

    // Each step moves the clock and waits until the sender checked it.
    const auto step = [&](Poco::Int64 at) {
        // The sender may read the clock once more between this line and the next and still see the
        // old time. Asking for a count above reads + 1 takes a second read: from 7, the wait ends
        // at 9.
        const int reads = analytics.ClockReads();
        analytics.SetNow(at);
        ASSERT_TRUE(analytics.WaitForClockRead(reads + 1));
    };
    step(t0 + 29 * kMinute); // too early
    step(t0 + 30 * kMinute); // heartbeat
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(2));
    step(t0 + 30 * kMinute + 10); // just sent one: none
    step(t0 + 91 * kMinute + 1);  // more than an hour of silence: none
    // The last event was the heartbeat at 30 minutes, so 61 minutes have passed. That ends the
    // session, and this event opens a new one.
    analytics.TrackEvent("after silence", {});
    analytics.Wake();
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(3));
    analytics.Stop(false);

    const auto events = mCollector.Accepted();
    // An exact count, so a heartbeat sent in one of the steps marked as too early or silent would
    // show up here.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Name(events[1]), "app_heartbeat");
    EXPECT_EQ(events[1]->getValue<std::string>("timestamp"), "2023-11-14T22:43:20Z");
    EXPECT_EQ(events[1]->getValue<std::string>("sessionId"), events[0]->getValue<std::string>("sessionId"));
    EXPECT_EQ(Name(events[2]), "after silence");
    EXPECT_NE(events[2]->getValue<std::string>("sessionId"), events[0]->getValue<std::string>("sessionId"));
}

TEST_F(AnalyticsTest, IntervalsFollowTheMonotonicClockNotWallClockSteps) {
    constexpr Poco::Int64 kMinute = 60LL * 1000000LL;
    TestAnalytics analytics;
    const Poco::Int64 wall = 1700000000LL * 1000000LL;
    // A thousand minutes, unrelated to the wall clock value, so the two cannot be confused
    // unnoticed.
    const Poco::Int64 steady = 1000 * kMinute;
    analytics.SetClocks(wall, steady);
    Analytics::Options options = DevOptions(20);
    options.heartbeatInterval = 1800000;
    ASSERT_TRUE(analytics.Start(options));
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(1));

    const auto step = [&](Poco::Int64 w, Poco::Int64 m) {
        const int reads = analytics.ClockReads();
        analytics.SetClocks(w, m);
        ASSERT_TRUE(analytics.WaitForClockRead(reads + 1));
    };
    // The wall clock jumps two hours ahead while one minute passes: no heartbeat, same session.
    step(wall + 120 * kMinute, steady + kMinute);
    // Also restarts the heartbeat interval, at one minute on the monotonic clock; the next
    // heartbeat is due at 31 minutes.
    analytics.TrackEvent("after the jump", {});
    analytics.Wake();
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(2));
    // Then a day back while 31 more minutes pass: the heartbeat is due all the same.
    step(wall - 1440 * kMinute, steady + 32 * kMinute);
    // The wall clock has gone back by 26 hours in this step, from 120 minutes ahead to 1440
    // behind. An interval taken from it would be negative and no heartbeat would arrive; the
    // monotonic clock shows 32 - 1 = 31 minutes.
    ASSERT_TRUE(mCollector.WaitForAcceptedEvents(3));
    analytics.Stop(false);

    const auto events = mCollector.Accepted();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Name(events[1]), "after the jump");
    EXPECT_EQ(events[1]->getValue<std::string>("sessionId"), events[0]->getValue<std::string>("sessionId"));
    // Time stamps keep the wall clock.
    EXPECT_EQ(events[1]->getValue<std::string>("timestamp"), "2023-11-15T00:13:20Z");
    EXPECT_EQ(Name(events[2]), "app_heartbeat");
    EXPECT_EQ(events[2]->getValue<std::string>("sessionId"), events[0]->getValue<std::string>("sessionId"));
}
