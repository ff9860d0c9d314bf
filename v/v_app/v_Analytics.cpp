/*
 * Turns life-cycle and custom events into JSON texts and posts them in batches to an HTTP
 * collector from one background thread. Start checks the key, fills in the endpoint and the common
 * properties, queues a first event and launches the thread. Callers then go through Track and
 * Enqueue, which only append to the queue, while run wakes on request or after the flush interval
 * and lets Flush and Send empty it. Stop signals the thread, joins it and discards what is left.
 * The queue and the run flags are guarded by mLock, which is recursive and is released during
 * network transfers; the abort time is atomic, because the transfer callback reads it without the
 * lock.
 */
#include "v_app/v_Analytics.h"

#include "v_app/v_App.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Format.h>
#include <Poco/NumberFormatter.h>
#include <Poco/String.h>
#include <Poco/Timestamp.h>
#include <Poco/URI.h>

#include <curl/curl.h>

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#ifndef SONDRELL_ANALYTICS_APP_KEY
#define SONDRELL_ANALYTICS_APP_KEY ""
#endif

namespace v {

namespace {

// Key form: marker, region, digits.
constexpr const char* kKeyMarker = "A";
// Regional collectors, the development collector on this machine and the
// self-hosted form whose address comes from the host option.
constexpr const char* kRegionEU = "EU";
constexpr const char* kRegionUS = "US";
constexpr const char* kRegionDevelopment = "DEV";
constexpr const char* kRegionSelfHosted = "SH";
constexpr const char* kBaseEU = "https://eu.collector.sondrell.app";
constexpr const char* kBaseUS = "https://us.collector.sondrell.app";
constexpr const char* kBaseDevelopment = "http://127.0.0.1:3000";
constexpr const char* kEventsPath = "/api/v0/events";
constexpr const char* kSdkVersion = "v-analytics@1.0.0";
// How much of a refusing collector's answer is kept for the log.
constexpr size_t kMaxAnswerBytes = 4096;

// Empty text fails, so a key that ends after its second "-" is refused. The range comparison
// accepts ASCII digits only, whatever the locale.
bool IsDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// "https://host[:port]" with nothing else; trailing "/" removed.
std::string SelfHostedBase(std::string host) {
    Poco::trimInPlace(host);
    // kEventsPath begins with "/", so a trailing slash left here would double it in the final
    // address.
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    try {
        Poco::URI uri(host);
        if (Poco::icompare(uri.getScheme(), "https") != 0 || uri.getHost().empty() ||
            !uri.getUserInfo().empty() || !uri.getQuery().empty() || !uri.getFragment().empty()) {
            return {};
        }
    } catch (const Poco::Exception&) {
        return {};
    }
    // The caller gets the text as it was given, not a form rebuilt by the URI parser, so blanks
    // and control characters inside it have to be refused here.
    for (char c : host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return {};
        }
    }
    return host;
}

// "http://<loopback>:port" for the development region; other addresses are
// refused, so plain HTTP never leaves the machine.
std::string DevelopmentBase(std::string host) {
    Poco::trimInPlace(host);
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    // Without a host option the development region falls back to the default loopback address and
    // port.
    if (host.empty()) {
        return kBaseDevelopment;
    }
    try {
        Poco::URI uri(host);
        const std::string& name = uri.getHost();
        const bool loopback = name == "127.0.0.1" || name == "localhost" || name == "::1";
        // Trailing slashes are already gone, so a bare "/" after the port passes, while any real
        // path makes getPath non-empty and is refused.
        if (uri.getScheme() != "http" || !loopback || !uri.getUserInfo().empty() || !uri.getPath().empty() ||
            !uri.getQuery().empty() || !uri.getFragment().empty()) {
            return {};
        }
    } catch (const Poco::Exception&) {
        return {};
    }
    return host;
}

// Write callback for curl. It reports the full size even when it keeps less, because curl takes a
// smaller count as a write error and ends the transfer. With 4000 bytes stored and 500 arriving,
// 96 are kept and 500 are returned.
size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
    std::string& answer = *static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (answer.size() < kMaxAnswerBytes) {
        answer.append(data, std::min(bytes, kMaxAnswerBytes - answer.size()));
    }
    return bytes;
}

// Milliseconds of the steady clock. Stop computes its deadlines with it and the transfer callback
// compares against them, so both must use this same clock and unit.
Poco::Int64 SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Progress callback for curl, where a non-zero result aborts the transfer. It runs on the sender
// thread without mLock, hence the atomic. While no stop is under way the deadline is the largest
// Int64, so the comparison stays false.
int AbortWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return SteadyNow() >= static_cast<std::atomic<Poco::Int64>*>(user)->load() ? 1 : 0;
}

// The function-local static runs curl's global set-up once per process, even after several Start
// calls. Start calls it before the sender thread exists.
void InitCurlOnce() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

} // namespace

Analytics& Analytics::GetInstance() {
    static Analytics instance;
    return instance;
}

std::string Analytics::GetBuildAppKey() {
    return Poco::trim(std::string(SONDRELL_ANALYTICS_APP_KEY));
}

// Splits the key at each "-" and requires exactly three trimmed parts. "A-EU-123" gives kBaseEU
// followed by kEventsPath; the host option is read only for the DEV and SH regions.
std::string Analytics::ResolveHost(const std::string& key, const std::string& host) {
    std::vector<std::string> parts;
    const std::string trimmed = Poco::trim(key);
    size_t start = 0;
    while (true) {
        const size_t dash = trimmed.find('-', start);
        // For the last part dash is npos, and npos - start is still larger than what remains, so
        // substr takes everything up to the end.
        parts.push_back(Poco::trim(trimmed.substr(start, dash - start)));
        if (dash == std::string::npos) {
            break;
        }
        start = dash + 1;
    }
    // The digits also go into a request header: nothing but digits passes.
    if (parts.size() != 3 || parts[0] != kKeyMarker || !IsDigits(parts[2])) {
        return {};
    }
    std::string base;
    const std::string& region = parts[1];
    if (region == kRegionEU) {
        base = kBaseEU;
    } else if (region == kRegionUS) {
        base = kBaseUS;
    } else if (region == kRegionDevelopment) {
        base = DevelopmentBase(host);
    } else if (region == kRegionSelfHosted) {
        base = SelfHostedBase(host);
    }
    // An unknown region and a refused host both arrive here as an empty base.
    if (base.empty()) {
        return {};
    }
    return base + kEventsPath;
}

std::string Analytics::Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    for (char ch : text) {
        // Plain char may be signed: without the cast a UTF-8 byte would be negative, count as
        // below 0x20 and index kHex out of range.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Cuts off the encoding and modifier, then turns "_" into "-" and drops other punctuation:
// "de_DE.UTF-8" becomes "de-DE".
std::string Analytics::NormaliseLocale(const std::string& locale) {
    std::string name = Poco::trim(locale);
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) {
        name.erase(cut);
    }
    // Compared after the cut, so "C.UTF-8" is recognised as well.
    if (name == "C" || name == "POSIX") {
        return {};
    }
    std::string out;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c == '-' || c == '_') {
            out += '-';
        }
    }
    return out;
}

// A property that is empty, not finite or not convertible is left out together with its key; the
// rest of the object is still built.
std::string Analytics::PropertiesToJSON(const std::map<std::string, Poco::Dynamic::Var>& properties) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : properties) {
        std::string text;
        try {
            if (value.isEmpty()) {
                continue;
            }
            if (value.isBoolean()) {
                text = value.extract<bool>() ? "true" : "false";
            } else if (value.isInteger()) {
                text = value.convert<std::string>();
            } else if (value.isNumeric()) {
                const double number = value.convert<double>();
                // JSON has no notation for NaN or infinity, and one such value would make the
                // whole batch invalid.
                if (!std::isfinite(number)) {
                    continue;
                }
                text = value.convert<std::string>();
            } else {
                text = "\"" + Escape(value.convert<std::string>()) + "\"";
            }
        } catch (const Poco::Exception&) {
            continue;
        }
        // The flag changes only once a value has survived, so skipped properties at the front
        // leave no stray comma.
        if (!first) {
            out += ',';
        }
        first = false;
        out += "\"" + Escape(key) + "\":" + text;
    }
    out += "}";
    return out;
}

// Scales milliseconds to the microseconds that mLastEventSteady holds. Start sets the value again
// from MonotonicNow.
Analytics::Analytics() : mLastEventSteady(SteadyNow() * 1000), mLogger(GetLogger("v.Analytics")) {}

// Destroying a std::thread that is still joinable terminates the process, so the sender is joined
// here, without a final flush.
Analytics::~Analytics() {
    Stop(false);
}

Poco::Int64 Analytics::SteadyMillis() {
    return SteadyNow();
}

Poco::Int64 Analytics::Now() const {
    return Poco::Timestamp().epochMicroseconds();
}

Poco::Int64 Analytics::MonotonicNow() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Puts the Unix seconds in front of eight random decimal digits: second 1700000000 with the draw
// 42 gives 170000000000000042. Ids made within one second differ only by the draw.
std::string Analytics::NewSessionId() const {
    const Poco::UInt64 seconds = static_cast<Poco::UInt64>(Now() / 1000000);
    std::random_device device;
    std::uniform_int_distribution<Poco::UInt64> distribution(0, 99999999);
    return std::to_string(seconds * 100000000ULL + distribution(device));
}

// Start calls this once per run and Enqueue copies the text into each event, so a later change of
// locale or version does not show until the next Start.
std::string Analytics::BuildSystemProps(bool isDebug) const {
    std::string osVersion = GetOSVersion();
    // Reduces a text such as "Version 14.2 (Build X)" to "14.2"; 8 is the length of "Version ".
    // Texts without that prefix stay as they are.
    if (osVersion.rfind("Version ", 0) == 0) {
        osVersion.erase(0, 8);
        const size_t blank = osVersion.find(' ');
        if (blank != std::string::npos) {
            osVersion.erase(blank);
        }
    }
    std::string appVersion;
    std::string appBuildNumber;
    // Without an application object or its version property, both version fields are sent as empty
    // strings.
    if (App* app = App::GetInstance(); app && app->GetProperties().Has("appVersion")) {
        const Version version = app->GetAppVersion();
        appVersion = version.ToString();
        appBuildNumber = std::to_string(version.GetBuild());
    }
    std::string props = "{";
    props += std::string("\"isDebug\":") + (isDebug ? "true" : "false");
    props += ",\"locale\":\"" + Escape(NormaliseLocale(GetLocale())) + "\"";
    props += ",\"osName\":\"" + Escape(GetOSName()) + "\"";
    props += ",\"osVersion\":\"" + Escape(osVersion) + "\"";
    props += ",\"appVersion\":\"" + Escape(appVersion) + "\"";
    props += ",\"appBuildNumber\":\"" + Escape(appBuildNumber) + "\"";
    props += ",\"sdkVersion\":\"" + Escape(kSdkVersion) + "\"";
    props += "}";
    return props;
}

bool Analytics::Start(const Options& options) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A call while running keeps the current settings and ignores the new options.
    if (mRunning) {
        return true;
    }
    const std::string key = Poco::trim(options.appKey);
    if (key.empty()) {
        poco_information(mLogger, "No App Key in this build, not started.");
        return false;
    }
    const std::string url = ResolveHost(key, options.host);
    if (url.empty()) {
        poco_error_f1(mLogger, "Invalid App Key '%s' or missing host.", options.appKey);
        return false;
    }
    InitCurlOnce();
    mUrl = url;
    mAppKey = key;
    // Values below 1 choose the default: 2 seconds for debug, 60 seconds otherwise.
    mFlushInterval = options.flushInterval >= 1 ? options.flushInterval : (options.isDebug ? 2000 : 60000);
    mHeartbeatInterval = options.heartbeatInterval >= 1 ? options.heartbeatInterval : 0;
    // The properties and the session id have to be in place before Track below, which writes both
    // into the event text.
    mSystemProps = BuildSystemProps(options.isDebug);
    mSessionId = NewSessionId();
    mLastEventSteady = MonotonicNow();
    mQueue.clear();
    mRunning = true;
    mStopping = false;
    mFlushOnStop = false;
    mActive = true;
    mAbortSendAt = std::numeric_limits<Poco::Int64>::max();
    Track("app_started", "{}");
    // Makes the first turn of run send "app_started" at once instead of after a whole flush
    // interval.
    mWake = true;
    // mLock is still held here, so the new thread blocks on its first line until Start has
    // returned.
    mThread = std::thread([this] { run(); });
    // Linux limits thread names to 15 characters; a longer one would be rejected.
    pthread_setname_np(mThread.native_handle(), "v.Analytics");
    poco_information_f1(mLogger, "Started, sending to '%s'.", mUrl);
    return true;
}

// Works in three steps: set the flags under mLock, join with the lock released, then reset the
// state. Joining while holding the lock would deadlock, since run needs it to see mStopping.
void Analytics::Stop(bool flush) {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (!mRunning || mStopping) {
            return;
        }
        // With the queue emptied, the final Flush that run still makes finds nothing to send.
        if (!flush) {
            mQueue.clear();
        } else if (mActive) {
            Track("app_stopped", "{}");
        }
        // The quit waits at most as long as a final flush may take: a send in
        // progress has one final time-out to finish, and the final flush
        // stops at the same deadline.
        const Poco::Int64 now = SteadyMillis();
        mFlushOnStop = flush;
        mStopping = true;
        // Without flush the deadline is already reached, so the next progress callback aborts a
        // normal send. With flush that send gets 3000 ms more.
        mAbortSendAt = flush ? now + kFinalTimeoutMillis : now;
        // Gives 4 * 3000 = 12000 ms, counted from the same moment as the abort time. If a send in
        // progress uses up 3 seconds, 9 remain for the final flush.
        mFinalDeadline = now + kFinalFlushMaxBatches * kFinalTimeoutMillis;
        mWakeCondition.notify_all();
    }
    if (mThread.joinable()) {
        mThread.join();
    }
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Events that the final flush could not deliver are lost here; the queue is not stored
    // anywhere.
    mQueue.clear();
    mRunning = false;
    mStopping = false;
    mAbortSendAt = std::numeric_limits<Poco::Int64>::max();
}

// mActive also decides whether heartbeats are made and whether Stop queues "app_stopped". The
// wake-up sends the event without waiting for the flush interval.
void Analytics::OnSuspendResume(bool active) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (active != mActive) {
        mActive = active;
    }
    if (mRunning && !mStopping) {
        Track(active ? "app_resumed" : "app_suspended", "{}");
        mWake = true;
        mWakeCondition.notify_all();
    }
}

void Analytics::TrackEvent(const std::string& name,
                           const std::map<std::string, Poco::Dynamic::Var>& properties) {
    // The conversion needs no member state, so it is done before taking the lock that the sender
    // also uses.
    const std::string json = PropertiesToJSON(properties);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mRunning && !mStopping) {
        Track(name, json);
    }
}

void Analytics::Wake() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mRunning && !mStopping) {
        // The flag outlasts the notification: if the sender is busy with a transfer and not
        // waiting, run finds it set afterwards and makes another pass.
        mWake = true;
        mWakeCondition.notify_all();
    }
}

bool Analytics::IsRunning() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mRunning && !mStopping;
}

// Expects mLock to be held. A gap of more than 3600000000 microseconds, one hour, since the last
// event starts a new session; a gap of exactly one hour keeps the old one.
void Analytics::Track(const std::string& name, const std::string& properties) {
    // Intervals on the monotonic clock: a wall-clock step neither starts a session nor holds one.
    const Poco::Int64 steady = MonotonicNow();
    if (steady - mLastEventSteady > kSessionTimeoutMicros) {
        mSessionId = NewSessionId();
    }
    Enqueue(name, properties, Now(), steady);
}

// Expects mLock to be held and properties to be a finished JSON object, as it is inserted
// unescaped. Only the name is escaped; the session id consists of digits. Storing steady restarts
// both the heartbeat and the session interval.
void Analytics::Enqueue(const std::string& name, const std::string& properties, Poco::Int64 time,
                        Poco::Int64 steady) {
    mLastEventSteady = steady;
    std::string event = "{\"timestamp\":\"";
    event += Poco::DateTimeFormatter::format(Poco::Timestamp(time), "%Y-%m-%dT%H:%M:%SZ");
    event += "\",\"sessionId\":\"" + mSessionId;
    event += "\",\"eventName\":\"" + Escape(name);
    event += "\",\"systemProps\":" + mSystemProps;
    event += ",\"props\":" + properties + "}";
    mQueue.push_back(std::move(event));
    // Checked after the append, so the 1001st event pushes out the first and the newest is always
    // kept.
    if (mQueue.size() > kMaxQueuedEvents) {
        mQueue.pop_front();
        poco_warning(mLogger, "Queue full, dropped oldest event.");
    }
}

// Called once per pass of run, so heartbeats come no more often than passes do, however short
// their interval. It uses Enqueue rather than Track and therefore cannot open a new session.
void Analytics::Heartbeat() {
    if (mHeartbeatInterval <= 0 || !mActive) {
        return;
    }
    const Poco::Int64 steady = MonotonicNow();
    const Poco::Int64 elapsed = steady - mLastEventSteady;
    // The cast comes before the multiplication because an interval of 3000000 ms times 1000 would
    // overflow an int. Past the session time-out no heartbeat is made until another event has been
    // queued.
    if (elapsed >= static_cast<Poco::Int64>(mHeartbeatInterval) * 1000 && elapsed <= kSessionTimeoutMicros) {
        Enqueue("app_heartbeat", "{}", Now(), steady);
    }
}

void Analytics::run() {
    std::unique_lock<std::recursive_mutex> lock(mLock);
    while (!mStopping) {
        if (!mWake) {
            // The wait releases mLock while it sleeps. The predicate covers spurious wake-ups, and
            // a plain time-out leads to a normal pass.
            mWakeCondition.wait_for(lock, std::chrono::milliseconds(mFlushInterval),
                                    [this] { return mWake || mStopping; });
        }
        if (mStopping) {
            break;
        }
        // Cleared before sending, so that a Wake during the transfer is kept for the next turn.
        mWake = false;
        Heartbeat();
        // Flush takes the lock itself and releases one level of it around the transfer. If run
        // kept its own level, callers would be blocked for the whole request.
        lock.unlock();
        Flush(false);
        lock.lock();
    }
    lock.unlock();
    Flush(true);
}

// A normal pass continues until the queue is empty, a send asks for a retry or a stop comes. The
// final pass also ends after four batches, at most 100 events, or at mFinalDeadline.
void Analytics::Flush(bool final) {
    std::unique_lock<std::recursive_mutex> lock(mLock);
    int passes = 0;
    while (!mQueue.empty() && !(final && passes >= kFinalFlushMaxBatches) && !(!final && mStopping)) {
        int timeout = kNormalTimeoutMillis;
        if (final) {
            const Poco::Int64 left = mFinalDeadline - SteadyMillis();
            if (left <= 0) {
                break;
            }
            // Each final request gets 3000 ms or what is left, whichever is less: with 1200 ms to
            // go, the time-out is 1200.
            timeout = static_cast<int>(std::min<Poco::Int64>(kFinalTimeoutMillis, left));
        }
        // The batch leaves the queue under the lock and belongs to this call alone, so events can
        // be queued while it is being sent.
        std::vector<std::string> batch;
        while (!mQueue.empty() && batch.size() < kMaxBatchEvents) {
            batch.push_back(std::move(mQueue.front()));
            mQueue.pop_front();
        }
        lock.unlock();
        std::string body = "[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i > 0) {
                body += ',';
            }
            body += batch[i];
        }
        body += "]";
        const SendResult result = Send(body, timeout, final);
        lock.lock();
        if (result == SendResult::RETRY) {
            // A stop without flush sends nothing more, not even a batch that
            // was on its way when the stop came.
            if (!final && !(mStopping && !mFlushOnStop)) {
                // Goes back to the front to keep the order of events. If 1000 others were queued
                // meanwhile, the 25 returned ones are the oldest and are dropped again. After a
                // stop with flush, the final pass picks the batch up from here.
                mQueue.insert(mQueue.begin(), std::make_move_iterator(batch.begin()),
                              std::make_move_iterator(batch.end()));
                while (mQueue.size() > kMaxQueuedEvents) {
                    mQueue.pop_front();
                }
            }
            // Ends the pass, so a failing collector is tried again at the next wake-up or interval
            // and not in a tight loop.
            return;
        }
        ++passes;
    }
}

// Posts one JSON array and sorts the outcome: SENT for 2xx, RETRY when there was no answer or a
// status from 500 up, DROPPED for the rest. It must be called without mLock held, as it blocks for
// the whole request.
Analytics::SendResult Analytics::Send(const std::string& body, int timeoutMillis, bool final) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        poco_warning_f1(mLogger, "Sending failed (status %?d), will retry.", 0);
        return SendResult::RETRY;
    }
    std::string url;
    std::string appKeyHeader;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        url = mUrl;
        appKeyHeader = "App-Key: " + mAppKey;
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, appKeyHeader.c_str());
    // A header name without a value removes curl's own "Expect: 100-continue", which could delay
    // larger bodies while waiting for an interim answer.
    headers = curl_slist_append(headers, "Expect:");
    std::string answer;
    const bool https = url.rfind("https://", 0) == 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    // A redirect is not followed; its 3xx status falls through to DROPPED below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for time-outs, which does not work reliably with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Keeps a proxy set in the environment from receiving requests meant for the loopback
    // collector.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl keeps only the pointer, so body has to stay unchanged until the transfer has ended.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMillis));
    // A whole request of the final flush takes no longer than its connection
    // time-out, so a quit never waits longer than four of them; a normal
    // request gives up when a stop comes.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(final ? timeoutMillis : 3 * timeoutMillis));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    // Only normal sends watch mAbortSendAt. Stop sets it to 3 seconds ahead, which would cut off
    // the later batches of a final flush. NOPROGRESS has to be 0, or curl does not call the
    // callback.
    if (!final) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &mAbortSendAt);
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // The status line may have arrived before the abort. Resetting it to 0 makes the result RETRY,
    // so the batch does not count as delivered.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        status = 0;
    }
    if (status >= 200 && status <= 299) {
        if (mLogger.debug()) {
            poco_debug_f(mLogger, "Sent %?d bytes.", body.size());
        }
        return SendResult::SENT;
    }
    // Status 0 means that no response arrived. Like a server error it may pass, so Flush can put
    // the batch back.
    if (status < 1 || status >= 500) {
        poco_warning_f1(mLogger, "Sending failed (status %?d), will retry.", status);
        return SendResult::RETRY;
    }
    // Other answers, such as 400 or 404, would probably repeat for the same body, so the batch is
    // given up and the collector's text is logged.
    poco_error_f2(mLogger, "Sending failed (status %?d), dropping events: %s", status, answer);
    return SendResult::DROPPED;
}

} // namespace v
