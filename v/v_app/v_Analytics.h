#pragma once

// Anonymous usage events of the application's life cycle, sent in batches to
// an analytics collector by one background thread. Events are JSON objects
// built by text concatenation and kept in a bounded in-memory queue, so that
// no caller waits for the network.
//
// The application key ("A-<region>-<digits>") comes from the build
// configuration; an empty key means analytics never start. Collectors are
// reached over HTTPS only, except the development region, which posts to a
// collector on this machine's loopback address over plain HTTP.

#include <Poco/Dynamic/Var.h>
#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace v {

class Analytics : public Poco::Runnable {
public:
    struct Options {
        /// The application's key, three parts separated by "-".
        std::string appKey;
        /// Base address of a self-hosted collector ("https://..."), or for the
        /// development region a loopback address ("http://127.0.0.1:port");
        /// otherwise empty.
        std::string host;
        /// Events are marked as coming from a debug build; also shortens the
        /// default send interval.
        bool isDebug = false;
        /// Longest wait between send passes in milliseconds; below 1: default.
        int flushInterval = 0;
        /// Interval of "app_heartbeat" in milliseconds; below 1: none.
        int heartbeatInterval = 0;
    };

    enum class SendResult { SENT, RETRY, DROPPED };

    static constexpr size_t kMaxQueuedEvents = 1000;
    static constexpr size_t kMaxBatchEvents = 25;
    static constexpr int kFinalFlushMaxBatches = 4;
    static constexpr int kFinalTimeoutMillis = 3000;
    static constexpr int kNormalTimeoutMillis = 10000;
    static constexpr Poco::Int64 kSessionTimeoutMicros = 3600000000LL;

    /// The process's instance, created on first use.
    static Analytics& GetInstance();

    /// The key given by the build configuration (empty when none).
    static std::string GetBuildAppKey();

    /// The collector endpoint for a key and host option, or the empty text when
    /// the key is malformed, names no known region or its host is missing or
    /// not allowed.
    static std::string ResolveHost(const std::string& key, const std::string& host);

    /// JSON string escaping of the event texts.
    static std::string Escape(const std::string& text);
    /// The "locale" field: the user's language, "" for C and POSIX.
    static std::string NormaliseLocale(const std::string& locale);
    /// A custom event's properties as a JSON object text.
    static std::string PropertiesToJSON(const std::map<std::string, Poco::Dynamic::Var>& properties);

    Analytics();
    ~Analytics() override;

    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    /// True when running afterwards.
    bool Start(const Options& options);
    /// Stops the sender; with flush, queues "app_stopped" (when active) and
    /// sends what it can in at most four batches of short time-outs.
    void Stop(bool flush);
    /// The application went to the background (false) or came back (true).
    void OnSuspendResume(bool active);
    /// Queues a custom event.
    void TrackEvent(const std::string& name, const std::map<std::string, Poco::Dynamic::Var>& properties);
    /// Asks the sender for a pass now.
    void Wake();
    bool IsRunning() const;

    /// The sender thread's body.
    void run() override;

protected:
    /// Microseconds since the Unix epoch: the events' time stamps and session ids.
    virtual Poco::Int64 Now() const;
    /// Microseconds of the monotonic clock: every interval (heartbeat, session time-out).
    virtual Poco::Int64 MonotonicNow() const;

private:
    void Track(const std::string& name, const std::string& properties);
    void Enqueue(const std::string& name, const std::string& properties, Poco::Int64 time,
                 Poco::Int64 steady);
    void Heartbeat();
    void Flush(bool final);
    SendResult Send(const std::string& body, int timeoutMillis, bool final);
    static Poco::Int64 SteadyMillis();
    std::string BuildSystemProps(bool isDebug) const;
    std::string NewSessionId() const;

    mutable std::recursive_mutex mLock;
    std::condition_variable_any mWakeCondition;
    std::thread mThread;
    bool mRunning = false;
    bool mStopping = false;
    bool mFlushOnStop = false;
    bool mWake = false;
    bool mActive = true;
    /// Steady-clock milliseconds at which a normal send in progress gives up
    /// (set by Stop), and the end of the final flush.
    std::atomic<Poco::Int64> mAbortSendAt{std::numeric_limits<Poco::Int64>::max()};
    Poco::Int64 mFinalDeadline = 0;
    std::string mUrl;
    std::string mAppKey;
    std::string mSystemProps;
    int mFlushInterval = 60000;
    int mHeartbeatInterval = 0;
    std::string mSessionId;
    /// Monotonic microseconds of the last queued event.
    Poco::Int64 mLastEventSteady = 0;
    std::deque<std::string> mQueue;
    Poco::Logger& mLogger;
};

} // namespace v
