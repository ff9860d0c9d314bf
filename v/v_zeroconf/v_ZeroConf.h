#pragma once

// Zero-conf (DNS service discovery over multicast DNS): advertising the program's own services and
// browsing for those of others. Every advertisement carries the text-record key "IID" with the
// run's instance ID, and a browser ignores services that carry its own run's ID, so a program never
// lists itself. Both classes are thin front ends over a platform back end; without a zero-conf
// service on the system every operation only logs.

#include "v_events/v_Event.h"

#include <Poco/Logger.h>
#include <Poco/Net/SocketAddress.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class PdrZeroConfAdvertiser;
class PdrZeroConfBrowser;

/// The text-record key that carries the advertising run's instance ID.
inline constexpr const char* kZeroConfInstanceIDKey = "IID";

/// One service as browsed. Two records denote the same service when type, name and domain are
/// equal; addresses and text record take no part in identity.
struct ZeroConfServiceInfo {
    std::string type;                                // as reported, for example "_osc._udp."
    std::string name;                                // the service instance name
    std::string domain;                              // for example "local."
    std::vector<Poco::Net::SocketAddress> addresses; // each with the service's port
    std::map<std::string, std::string> textRecord;

    bool IsSameService(const ZeroConfServiceInfo& other) const {
        return type == other.type && name == other.name && domain == other.domain;
    }
};

/// The run's instance ID as published under "IID": the application's, or one made for the process
/// when there is no application object.
std::string GetZeroConfInstanceID();

/// Registers one service. Users call Start once, right after construction.
class ZeroConfAdvertiser {
public:
    /// An empty name lets the zero-conf service use the computer's name; an empty domain means the
    /// default domain. "IID" is added to the text record unless it is present.
    ZeroConfAdvertiser(const std::string& type, int port, const std::string& name, const std::string& domain,
                       const std::map<std::string, std::string>& textRecord);
    ~ZeroConfAdvertiser();

    ZeroConfAdvertiser(const ZeroConfAdvertiser&) = delete;
    ZeroConfAdvertiser& operator=(const ZeroConfAdvertiser&) = delete;

    void Start();
    /// Withdraws the registration.
    void Stop();

    const std::string& GetType() const { return mType; }
    int GetPort() const { return mPort; }
    const std::string& GetName() const { return mName; }
    const std::string& GetDomain() const { return mDomain; }
    const std::map<std::string, std::string>& GetTextRecord() const { return mTextRecord; }
    Poco::Logger& GetLogger() const { return mLogger; }

private:
    std::string mType;
    int mPort;
    std::string mName;
    std::string mDomain;
    Poco::Logger& mLogger;
    std::map<std::string, std::string> mTextRecord;
    std::unique_ptr<PdrZeroConfAdvertiser> mBackEnd;
};

/// Watches one service type and keeps the services found, each resolved to its addresses, port and
/// text record. The three service events are bound to the application's event queue; their sender
/// is the browser and their payload a copy of the record.
class ZeroConfBrowser {
public:
    explicit ZeroConfBrowser(const std::string& type);
    ~ZeroConfBrowser();

    ZeroConfBrowser(const ZeroConfBrowser&) = delete;
    ZeroConfBrowser& operator=(const ZeroConfBrowser&) = delete;

    /// Starts browsing; nothing when already started.
    void Start();
    /// Stops browsing and forgets every service; nothing when not started.
    void Stop();
    bool IsStarted() const { return mStarted.load() != 0; }

    /// A copy of the services currently known, in the order found.
    std::vector<ZeroConfServiceInfo> GetServices() const;
    /// The lock that guards the list of services.
    std::recursive_mutex& GetLock() const { return mLock; }

    const std::string& GetType() const { return mType; }
    Poco::Logger& GetLogger() const { return mLogger; }

    /// Called by the back end on its thread when a service has been resolved: a known service is
    /// updated (its text record replaced; the resolved addresses replace those of their family,
    /// and the other family's stay, so a service resolved to IPv4 and IPv6 keeps both), a service
    /// that carries this run's instance ID is skipped, any other is added. A service's addresses
    /// are kept IPv4 first.
    void AddService(const ZeroConfServiceInfo& info);
    /// Called by the back end when a service went away: a known service is removed.
    void RemoveService(const ZeroConfServiceInfo& info);

    Event<ZeroConfServiceInfo> mServiceAdded;
    Event<ZeroConfServiceInfo> mServiceUpdated;
    Event<ZeroConfServiceInfo> mServiceRemoved;

private:
    std::string mType;
    std::vector<ZeroConfServiceInfo> mServices;
    std::atomic<int> mStarted{0};
    mutable std::recursive_mutex mLock;
    Poco::Logger& mLogger;
    std::unique_ptr<PdrZeroConfBrowser> mBackEnd;
};

} // namespace v
