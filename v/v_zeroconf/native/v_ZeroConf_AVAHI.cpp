/*
 * Talks to the Avahi daemon for the advertiser and browser front ends, after a one-time probe has
 * shown that the daemon answers. The advertiser hands its client to an Avahi poll thread: a
 * running daemon leads to registration, and a name collision leads to a rename and another
 * registration. The browser drives its poll from its own thread, where a browse reply starts
 * resolves, a resolve reply passes a service to the owner, and overdue resolves are dropped. Avahi
 * objects hang from their client and the client from its poll, so a thread must have ended before
 * they are freed, in that order.
 */
#include "v_zeroconf/native/v_ZeroConf_AVAHI.h"

#include "v_settings/v_Log.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <Poco/Net/IPAddress.h>

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace v {

namespace {

// Held for the whole probe, so back ends made at the same time on several threads wait for one
// result. It also guards gFailureLogged.
std::mutex gLoadLock;
// Atomic because IsAvahiLoaded reads it without the lock. Once true it stays true, even if the
// daemon goes away later.
std::atomic<bool> gLoaded{false};
// The failure to reach the daemon is said once per process, not once per advertiser or browser.
bool gFailureLogged = false;

// The line comes from the caller because __LINE__ expanded here would name this function instead
// of the place that logs.
void Log(Poco::Logger& logger, Poco::Message::Priority priority, const std::string& text, int line) {
    if (logger.is(priority)) {
        logger.log(Poco::Message(logger.name(), text, priority, __FILE__, line));
    }
}

// Service types are given in the form "_osc._udp." as well; the daemon takes them without the dot.
std::string WithoutTrailingDot(const std::string& text) {
    if (!text.empty() && text.back() == '.') {
        return text.substr(0, text.size() - 1);
    }
    return text;
}

// Types and domains are reported in their fully qualified form ("_osc._udp.", "local.").
std::string WithTrailingDot(const char* text) {
    std::string out = text ? text : "";
    if (!out.empty() && out.back() != '.') {
        out += '.';
    }
    return out;
}

// The steady clock keeps resolve timeouts unaffected when the system time is changed.
std::chrono::steady_clock::time_point Now() {
    return std::chrono::steady_clock::now();
}

} // namespace

// Probes by opening a client and closing it again. With no flags set, avahi_client_new fails when
// the daemon is not running instead of waiting for it, so a non-null client is the proof that it
// answers.
bool LoadAvahi() {
    std::lock_guard<std::mutex> guard(gLoadLock);
    if (gLoaded) {
        return true;
    }
    Poco::Logger& logger = GetLogger("v");
    // Retries after a first failure are silent; a later success is still logged.
    if (!gFailureLogged) {
        Log(logger, Poco::Message::PRIO_INFORMATION, "Connecting to the Avahi daemon...", __LINE__);
    }
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    int error = 0;
    AvahiClient* client =
        poll ? avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error)
             : nullptr;
    if (client == nullptr) {
        if (poll) {
            avahi_simple_poll_free(poll);
        }
        if (!gFailureLogged) {
            gFailureLogged = true;
            Log(logger, Poco::Message::PRIO_INFORMATION, std::string("FAILED! ") + avahi_strerror(error),
                __LINE__);
        }
        return false;
    }
    // The client uses the poll's watches, so it goes before the poll.
    avahi_client_free(client);
    avahi_simple_poll_free(poll);
    gLoaded = true;
    Log(logger, Poco::Message::PRIO_INFORMATION, "Connecting to the Avahi daemon... DONE!", __LINE__);
    return true;
}

bool IsAvahiLoaded() {
    return gLoaded.load();
}

// ---------------------------------------------------------------------------------------------
// PdrZeroConfAdvertiser

PdrZeroConfAdvertiser::PdrZeroConfAdvertiser(ZeroConfAdvertiser& owner)
    : mOwner(owner), mLogger(GetLogger("v.avahi.PdrZeroConfAdvertiser(" + owner.GetType() + ":" +
                                       std::to_string(owner.GetPort()) + ")")) {
    // Start does not probe. A back end made while the daemon was down can therefore start only
    // after a later back end's constructor has reached it.
    if (!IsAvahiLoaded()) {
        LoadAvahi();
    }
}

PdrZeroConfAdvertiser::~PdrZeroConfAdvertiser() {
    Stop();
}

void PdrZeroConfAdvertiser::Start() {
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Start...", __LINE__);
    // A non-null mPoll marks a running registration, which makes a second Start a no-op. Every
    // failure below must set it back to null, or no later Start could get past this test.
    if (!IsAvahiLoaded() || mPoll != nullptr) {
        return;
    }
    // Register narrows the port to 16 bits, where 70000 would silently become 4464.
    if (mOwner.GetPort() < 0 || mOwner.GetPort() > 65535) {
        Log(mLogger, Poco::Message::PRIO_ERROR,
            "Register failed: invalid port " + std::to_string(mOwner.GetPort()), __LINE__);
        return;
    }
    // Taken afresh from the owner on each Start, so renames from an earlier run are dropped. An
    // empty name stays empty until Register replaces it with the host name.
    mServiceName = mOwner.GetName();
    mPoll = avahi_threaded_poll_new();
    if (mPoll == nullptr) {
        Log(mLogger, Poco::Message::PRIO_ERROR, "Register failed: no poll object", __LINE__);
        return;
    }
    int error = 0;
    // The client reports its first state from inside avahi_client_new, which registers at once.
    mClient =
        avahi_client_new(avahi_threaded_poll_get(mPoll), AvahiClientFlags(0), &OnClientState, this, &error);
    if (mClient == nullptr) {
        Log(mLogger, Poco::Message::PRIO_ERROR, std::string("Register failed: ") + avahi_strerror(error),
            __LINE__);
        // There is no client to free, but the state callback may already have set mGroup during
        // the call, so that pointer is cleared as well.
        avahi_threaded_poll_free(mPoll);
        mPoll = nullptr;
        mGroup = nullptr;
        return;
    }
    // Up to here callbacks ran on the calling thread, inside avahi_client_new. From here they run
    // on the poll thread, which then owns mGroup and mServiceName until Stop has ended it.
    if (avahi_threaded_poll_start(mPoll) < 0) {
        Log(mLogger, Poco::Message::PRIO_ERROR, "Register failed: cannot start the poll thread", __LINE__);
        avahi_client_free(mClient);
        avahi_threaded_poll_free(mPoll);
        mPoll = nullptr;
        mClient = nullptr;
        mGroup = nullptr;
        return;
    }
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Start... DONE!", __LINE__);
}

void PdrZeroConfAdvertiser::Stop() {
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Stop...", __LINE__);
    if (!IsAvahiLoaded()) {
        return;
    }
    if (mPoll != nullptr) {
        // Waits for the poll thread to end, so no callback can be using the client or the group
        // while they are freed below. It must not be reached from a callback, since the poll
        // thread cannot wait for itself.
        avahi_threaded_poll_stop(mPoll);
        if (mClient != nullptr) {
            avahi_client_free(mClient); // frees the entry group: the service is withdrawn
        }
        avahi_threaded_poll_free(mPoll);
        mPoll = nullptr;
        mClient = nullptr;
        mGroup = nullptr;
    }
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Stop... DONE!", __LINE__);
}

// Runs first within avahi_client_new and later on the poll thread, at each change of the daemon's
// state.
void PdrZeroConfAdvertiser::OnClientState(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<PdrZeroConfAdvertiser*>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        // The client is passed on because mClient is still null when this runs from inside
        // avahi_client_new.
        self->Register(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host name changes: register again once the daemon runs.
        if (self->mGroup != nullptr) {
            // A reset keeps the group but empties it, which is what lets Register get past its
            // empty check at the next running state.
            avahi_entry_group_reset(self->mGroup);
        }
        break;
    case AVAHI_CLIENT_FAILURE:
        Log(self->mLogger, Poco::Message::PRIO_ERROR,
            std::string("Avahi client failure: ") + avahi_strerror(avahi_client_errno(client)), __LINE__);
        break;
    default:
        break;
    }
}

// Receives the outcome of a commit, which arrives after Register has returned.
void PdrZeroConfAdvertiser::OnGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<PdrZeroConfAdvertiser*>(userdata);
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        Log(self->mLogger, Poco::Message::PRIO_DEBUG, "Registered as '" + self->mServiceName + "'", __LINE__);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
        // Another service has the name: take the next alternative, as the system does for its own.
        char* next = avahi_alternative_service_name(self->mServiceName.c_str());
        // For example "Mixer" becomes "Mixer #2", and after another collision "Mixer #3". The
        // result is copied and then released with Avahi's own deallocator. When there is no memory
        // for it, the old name is tried again.
        if (next != nullptr) {
            self->mServiceName = next;
            avahi_free(next);
        }
        Log(self->mLogger, Poco::Message::PRIO_INFORMATION,
            "Name in use, renamed to '" + self->mServiceName + "'", __LINE__);
        // Without the reset the group would still hold the colliding entry, and Register would
        // return without doing anything.
        avahi_entry_group_reset(group);
        self->Register(avahi_entry_group_get_client(group));
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        Log(self->mLogger, Poco::Message::PRIO_ERROR,
            std::string("Register failed: ") +
                avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))),
            __LINE__);
        break;
    // The uncommitted and registering states are steps on the way and need no action.
    default:
        break;
    }
}

// Fills the entry group with the service and commits it. A name already taken within the local
// daemon shows up here as the result of the add; one taken elsewhere on the network is reported
// later to OnGroupState.
void PdrZeroConfAdvertiser::Register(AvahiClient* client) {
    // One group serves the client's whole life; re-registrations reset and refill it.
    if (mGroup == nullptr) {
        mGroup = avahi_entry_group_new(client, &OnGroupState, this);
        if (mGroup == nullptr) {
            Log(mLogger, Poco::Message::PRIO_ERROR,
                std::string("Register failed: ") + avahi_strerror(avahi_client_errno(client)), __LINE__);
            return;
        }
    }
    // Entries are already in place, so a repeated running state must not add the service twice.
    if (!avahi_entry_group_is_empty(mGroup)) {
        return;
    }
    // The host name is stored, not just used, because later renames and log lines start from
    // mServiceName.
    if (mServiceName.empty()) {
        const char* host = avahi_client_get_host_name(client);
        mServiceName = host ? host : "";
    }
    // Each add returns a new list head, so the result has to be assigned back.
    AvahiStringList* txt = nullptr;
    for (const auto& [key, value] : mOwner.GetTextRecord()) {
        // A value's length is one byte.
        const std::size_t length = std::min<std::size_t>(value.size(), 255);
        txt = avahi_string_list_add_pair_arbitrary(txt, key.c_str(),
                                                   reinterpret_cast<const uint8_t*>(value.data()), length);
    }
    const std::string type = WithoutTrailingDot(mOwner.GetType());
    // An empty domain is handed over as null, which selects the daemon's default domain.
    const std::string& domain = mOwner.GetDomain();
    // Starting from the collision code lets the loop run its first attempt.
    int result = AVAHI_ERR_COLLISION;
    // Ends at the first success, at any other error, or after 16 names. If "Mixer" and "Mixer #2"
    // are taken, the third attempt adds "Mixer #3".
    for (int attempt = 0; attempt < 16 && result == AVAHI_ERR_COLLISION; ++attempt) {
        result = avahi_entry_group_add_service_strlst(mGroup, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                      AvahiPublishFlags(0), mServiceName.c_str(),
                                                      type.c_str(), domain.empty() ? nullptr : domain.c_str(),
                                                      nullptr, static_cast<uint16_t>(mOwner.GetPort()), txt);
        if (result == AVAHI_ERR_COLLISION) {
            char* next = avahi_alternative_service_name(mServiceName.c_str());
            if (next == nullptr) {
                break;
            }
            mServiceName = next;
            avahi_free(next);
        }
    }
    // Every attempt uses the same list, so it is freed only after the loop.
    avahi_string_list_free(txt);
    // The service is published only by the commit. Success here means the daemon accepted the
    // request, not that the name is established.
    if (result >= 0) {
        result = avahi_entry_group_commit(mGroup);
    }
    // Also reached when every attempt collided, as result then still holds the collision code.
    if (result < 0) {
        Log(mLogger, Poco::Message::PRIO_ERROR,
            "Register failed " + std::to_string(result) + " (" + avahi_strerror(result) + ")", __LINE__);
    }
}

// ---------------------------------------------------------------------------------------------
// PdrZeroConfBrowser

struct PdrZeroConfBrowser::Pending {
    // One resolve in flight. The record is the resolver's userdata, so this pointer is the way
    // back from the static callback. It is owned through mPending and deleted once: on its reply,
    // on timeout, in Release, or when its resolver cannot be created.
    PdrZeroConfBrowser* browser;
    // Type, name and domain from the browse reply; addresses and text record are added to a copy
    // once the resolve succeeds.
    ZeroConfServiceInfo info;
    std::chrono::steady_clock::time_point started;
    AvahiServiceResolver* resolver = nullptr;
};

PdrZeroConfBrowser::PdrZeroConfBrowser(ZeroConfBrowser& owner)
    : mOwner(owner), mLogger(GetLogger("v.avahi.PdrZeroConfBrowser(" + owner.GetType() + ")")) {
    if (!IsAvahiLoaded()) {
        LoadAvahi();
    }
}

// The join ends only if the owner's started flag is already cleared or the poll has failed,
// because run loops on that flag. The owner must therefore still exist here.
PdrZeroConfBrowser::~PdrZeroConfBrowser() {
    if (mThreadStarted) {
        mThread.join();
        mThreadStarted = false;
    }
    Release();
}

void PdrZeroConfBrowser::Start() {
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Start...", __LINE__);
    if (!IsAvahiLoaded() || mPoll != nullptr) {
        return;
    }
    // A simple poll instead of a threaded one: run drives it, so callbacks and the expiry of
    // overdue resolves take turns on one thread and mPending needs no lock.
    mPoll = avahi_simple_poll_new();
    int error = 0;
    mClient = mPoll ? avahi_client_new(avahi_simple_poll_get(mPoll), AvahiClientFlags(0), &OnClientState,
                                       this, &error)
                    : nullptr;
    if (mClient == nullptr) {
        Log(mLogger, Poco::Message::PRIO_ERROR, std::string("Browse failed: ") + avahi_strerror(error),
            __LINE__);
        // Release copes with a partly built state and sets mPoll back to null, so a later Start is
        // not turned away.
        Release();
        return;
    }
    const std::string type = WithoutTrailingDot(mOwner.GetType());
    mBrowser = avahi_service_browser_new(mClient, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), nullptr,
                                         AvahiLookupFlags(0), &OnBrowseReply, this);
    if (mBrowser == nullptr) {
        Log(mLogger, Poco::Message::PRIO_ERROR,
            std::string("Browse failed: ") + avahi_strerror(avahi_client_errno(mClient)), __LINE__);
        Release();
        return;
    }
    try {
        // Started last, when the client and browser are complete, because from here the thread is
        // the one using the poll.
        mThread.start(*this);
        mThreadStarted = true;
    } catch (const Poco::Exception& e) {
        Log(mLogger, Poco::Message::PRIO_ERROR, "Browse failed: " + e.displayText(), __LINE__);
        Release();
        return;
    }
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Start... DONE!", __LINE__);
}

void PdrZeroConfBrowser::Stop() {
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Stop...", __LINE__);
    if (!IsAvahiLoaded()) {
        return;
    }
    // The thread notices the cleared started flag within one poll interval.
    if (mThreadStarted) {
        // Must come before Release: the thread uses the poll, the client and mPending without a
        // lock. If run has already returned after a poll error, the join returns at once.
        mThread.join();
        mThreadStarted = false;
    }
    Release();
    Log(mLogger, Poco::Message::PRIO_DEBUG, "Stop... DONE!", __LINE__);
}

// Frees whatever exists, so it may run after a failed Start and more than once. The resolvers go
// first because freeing the client frees those still attached to it, and the pointers in mPending
// would then be freed a second time. It must not run while the thread does.
void PdrZeroConfBrowser::Release() {
    for (Pending* pending : mPending) {
        if (pending->resolver != nullptr) {
            avahi_service_resolver_free(pending->resolver);
        }
        delete pending;
    }
    mPending.clear();
    if (mBrowser != nullptr) {
        avahi_service_browser_free(mBrowser);
        mBrowser = nullptr;
    }
    if (mClient != nullptr) {
        avahi_client_free(mClient);
        mClient = nullptr;
    }
    if (mPoll != nullptr) {
        avahi_simple_poll_free(mPoll);
        mPoll = nullptr;
    }
}

// The browse thread. It ends when the owner is no longer started or when the poll asks to quit or
// fails.
void PdrZeroConfBrowser::run() {
    while (mOwner.IsStarted()) {
        // Runs the browse and resolve callbacks of replies that arrived, waiting at most 100 ms.
        const int result = avahi_simple_poll_iterate(mPoll, 100);
        // Zero means carry on, also when the wait passed without a reply; a positive value is a
        // request to quit and a negative one an error. An error during a stop is not worth
        // logging.
        if (result != 0) {
            if (result < 0 && mOwner.IsStarted()) {
                Log(mLogger, Poco::Message::PRIO_ERROR, "Socket error in poll()", __LINE__);
            }
            return;
        }
        // Reached after quiet rounds too, so a resolve that never gets a reply is still dropped,
        // normally within about 100 ms of its limit.
        ExpirePending();
    }
}

// Runs between poll iterations on the browse thread, so no callback is using a record while it is
// deleted.
void PdrZeroConfBrowser::ExpirePending() {
    const auto now = Now();
    for (auto it = mPending.begin(); it != mPending.end();) {
        Pending* pending = *it;
        if (now - pending->started < std::chrono::milliseconds(kZeroConfResolveTimeoutMillis)) {
            ++it;
            continue;
        }
        Log(mLogger, Poco::Message::PRIO_DEBUG,
            "Timed out waiting for Avahi reply for '" + mOwner.GetType() + "'", __LINE__);
        // The resolver goes before its record, so a late reply cannot arrive with a deleted record
        // as userdata.
        avahi_service_resolver_free(pending->resolver);
        delete pending;
        it = mPending.erase(it);
    }
}

void PdrZeroConfBrowser::OnClientState(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<PdrZeroConfBrowser*>(userdata);
    if (state == AVAHI_CLIENT_FAILURE) {
        // The browser stays started but receives nothing until it is stopped and started again.
        Log(self->mLogger, Poco::Message::PRIO_ERROR,
            std::string("Avahi client failure: ") + avahi_strerror(avahi_client_errno(client)), __LINE__);
    }
}

void PdrZeroConfBrowser::OnBrowseReply(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                                       AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                                       const char* type, const char* domain, AvahiLookupResultFlags /*flags*/,
                                       void* userdata) {
    auto* self = static_cast<PdrZeroConfBrowser*>(userdata);
    // Tested first because a failure carries no name, type or domain to work with.
    if (event == AVAHI_BROWSER_FAILURE) {
        Log(GetLogger("v"), Poco::Message::PRIO_INFORMATION,
            "BrowseReply Error code " +
                std::to_string(avahi_client_errno(avahi_service_browser_get_client(browser))),
            __LINE__);
        return;
    }
    // The other events, such as the end of the cached or current results, name no service. Replies
    // that arrive while the browser is stopping are dropped.
    if (!self->mOwner.IsStarted() || (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE)) {
        return;
    }
    ZeroConfServiceInfo info;
    // New and removed services pass through the same normalisation, so "_osc._udp" and
    // "_osc._udp." give equal records and a removal finds the service that was added.
    info.type = WithTrailingDot(type);
    info.name = name ? name : "";
    info.domain = WithTrailingDot(domain);
    if (event == AVAHI_BROWSER_REMOVE) {
        self->mOwner.RemoveService(info);
        return;
    }
    // One resolve per address family: a resolve of either family reports whichever address record
    // the daemon finds first, so a host with both would be listed with one of them at random (and a
    // page that takes IPv4 only would miss it). Each family's address is added as it comes.
    for (const AvahiProtocol family : {AVAHI_PROTO_INET, AVAHI_PROTO_INET6}) {
        // Each family gets its own record with its own copy of the service and its own start time,
        // so one may time out while the other succeeds.
        auto* pending = new Pending{self, info, Now()};
        self->mPending.push_back(pending);
        // The resolve stays on the interface and protocol that reported the service; family
        // selects the kind of address wanted. The callback cannot run before the assignment, since
        // replies are delivered by the poll iteration on this same thread.
        pending->resolver =
            avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol, name,
                                       type, domain, family, AvahiLookupFlags(0), &OnResolveReply, pending);
        // Without a resolver there will be no reply to clean up the record, so it is removed here;
        // the other family is still tried.
        if (pending->resolver == nullptr) {
            Log(GetLogger("v"), Poco::Message::PRIO_INFORMATION,
                "Resolve failed " +
                    std::to_string(avahi_client_errno(avahi_service_browser_get_client(browser))),
                __LINE__);
            self->mPending.remove(pending);
            delete pending;
        }
    }
}

void PdrZeroConfBrowser::OnResolveReply(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                                        AvahiProtocol /*protocol*/, AvahiResolverEvent event,
                                        const char* /*name*/, const char* /*type*/, const char* /*domain*/,
                                        const char* /*host*/, const AvahiAddress* address, uint16_t port,
                                        AvahiStringList* txt, AvahiLookupResultFlags /*flags*/,
                                        void* userdata) {
    auto* pending = static_cast<Pending*>(userdata);
    PdrZeroConfBrowser* self = pending->browser;
    // Only the first reply is taken.
    self->mPending.remove(pending);
    // A resolver left alive would go on reporting changes with this record as userdata. The record
    // has left mPending by now, so neither ExpirePending nor Release can free the resolver again.
    pending->resolver = nullptr;
    avahi_service_resolver_free(resolver);

    if (event != AVAHI_RESOLVER_FOUND || !self->mOwner.IsStarted() || address == nullptr) {
        if (event != AVAHI_RESOLVER_FOUND) {
            Log(self->mLogger, Poco::Message::PRIO_DEBUG, "Resolve failed for '" + pending->info.name + "'",
                __LINE__);
        }
        delete pending;
        return;
    }
    // Copied so that the record can go before the parsing below, whose early return then has
    // nothing to clean up.
    ZeroConfServiceInfo info = pending->info;
    delete pending;

    for (AvahiStringList* item = txt; item != nullptr; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        // Splits an entry at its equals sign: "IID=abc" gives the key "IID" and the value "abc".
        // An entry that cannot be split is skipped and the rest are still read.
        if (avahi_string_list_get_pair(item, &key, &value, &size) < 0 || key == nullptr) {
            continue;
        }
        // The size is passed because a value may contain zero bytes. A key without an equals sign
        // has a null value and is stored with an empty string; for a repeated key the last entry
        // wins.
        info.textRecord[key] = value ? std::string(value, size) : std::string();
        avahi_free(key);
        avahi_free(value);
    }

    try {
        if (address->proto == AVAHI_PROTO_INET) {
            // The bytes are in network order, as IPAddress expects, and the size of 4 here or 16
            // below tells it the family. The port is already in host order.
            const Poco::Net::IPAddress ip(&address->data.ipv4.address, sizeof(address->data.ipv4.address));
            info.addresses.emplace_back(ip, port);
        } else if (address->proto == AVAHI_PROTO_INET6) {
            // The test below matches fe80::/10, the first ten bits: FE 80 and FE BF pass, while FE
            // C0 does not because C0 masked with C0 is not 80.
            const uint8_t* bytes = address->data.ipv6.address;
            // Link-local addresses are only usable with their interface.
            const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
            // The interface index becomes the scope ID; other IPv6 addresses get scope 0.
            const Poco::Net::IPAddress ip(bytes, sizeof(address->data.ipv6.address),
                                          linkLocal ? static_cast<Poco::UInt32>(interface) : 0);
            info.addresses.emplace_back(ip, port);
        }
    } catch (const Poco::Exception&) {
    }
    // Also covers an address that could not be converted, since the exception above leaves the
    // list empty.
    if (info.addresses.empty()) {
        return; // no usable address: not listed
    }
    // Runs on the browse thread and takes the owner's list lock. For a host with both families the
    // first reply adds the service and the second updates it with the other address.
    self->mOwner.AddService(info);
}

} // namespace v
