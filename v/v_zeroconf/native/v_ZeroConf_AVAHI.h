#pragma once

// Zero-conf back end over the Avahi daemon (through its client library and D-Bus). The daemon is
// looked for when the first back end is made; while it cannot be reached, back ends made then only
// log, and the next back end made looks again.

#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/thread-watch.h>

#include <list>
#include <string>

namespace v {

class ZeroConfAdvertiser;
class ZeroConfBrowser;

/// Checks once per process (until it succeeds) that the Avahi daemon answers. Called by each back
/// end's constructor while it has not succeeded.
bool LoadAvahi();
/// Whether the daemon answered.
bool IsAvahiLoaded();

/// The longest wait for a service's resolution.
inline constexpr int kZeroConfResolveTimeoutMillis = 5000;

/// Registers one service with the daemon. Its client runs on a thread of its own, which also
/// renames the service when its name collides with another on the network.
class PdrZeroConfAdvertiser {
public:
    explicit PdrZeroConfAdvertiser(ZeroConfAdvertiser& owner);
    ~PdrZeroConfAdvertiser();

    PdrZeroConfAdvertiser(const PdrZeroConfAdvertiser&) = delete;
    PdrZeroConfAdvertiser& operator=(const PdrZeroConfAdvertiser&) = delete;

    void Start();
    void Stop();

private:
    static void OnClientState(AvahiClient* client, AvahiClientState state, void* userdata);
    static void OnGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);
    void Register(AvahiClient* client);

    ZeroConfAdvertiser& mOwner;
    Poco::Logger& mLogger;
    AvahiThreadedPoll* mPoll = nullptr;
    AvahiClient* mClient = nullptr;
    AvahiEntryGroup* mGroup = nullptr;
    std::string mServiceName; // the name registered, after any renames
};

/// Browses one service type on a thread of its own, resolving each service that appears to its IPv4
/// and its IPv6 address (two resolves, at most 5 seconds each) and reporting each address found to
/// the browser, which keeps one of each family.
class PdrZeroConfBrowser : public Poco::Runnable {
public:
    explicit PdrZeroConfBrowser(ZeroConfBrowser& owner);
    ~PdrZeroConfBrowser() override;

    PdrZeroConfBrowser(const PdrZeroConfBrowser&) = delete;
    PdrZeroConfBrowser& operator=(const PdrZeroConfBrowser&) = delete;

    /// Called under the browser's lock with its started flag set.
    void Start();
    /// Called with the started flag cleared; joins the thread.
    void Stop();

    void run() override;

private:
    struct Pending;

    static void OnClientState(AvahiClient* client, AvahiClientState state, void* userdata);
    static void OnBrowseReply(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                              AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                              AvahiLookupResultFlags flags, void* userdata);
    static void OnResolveReply(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiResolverEvent event, const char* name, const char* type,
                               const char* domain, const char* host, const AvahiAddress* address,
                               uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags flags,
                               void* userdata);
    void ExpirePending();
    void Release();

    ZeroConfBrowser& mOwner;
    Poco::Logger& mLogger;
    AvahiSimplePoll* mPoll = nullptr;
    AvahiClient* mClient = nullptr;
    AvahiServiceBrowser* mBrowser = nullptr;
    std::list<Pending*> mPending;
    Poco::Thread mThread;
    bool mThreadStarted = false;
};

} // namespace v
