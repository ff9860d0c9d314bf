#include "v_zeroconf/v_ZeroConf.h"

#include "v_app/v_App.h"
#include "v_settings/v_Log.h"
#include "v_zeroconf/native/v_ZeroConf_AVAHI.h"

#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <iterator>

namespace v {

namespace {

void Debug(Poco::Logger& logger, const std::string& text, int line) {
    if (logger.debug()) {
        logger.debug(text, __FILE__, line);
    }
}

// A resolve reports the addresses of one family (the back end resolves each family apart): the new
// addresses replace the known ones of their families, those of a family the resolve did not carry
// are kept, and IPv4 addresses come first, as the one a peer on the local network reaches.
void MergeAddresses(std::vector<Poco::Net::SocketAddress>& known,
                    const std::vector<Poco::Net::SocketAddress>& resolved) {
    auto reported = [&](const Poco::Net::SocketAddress& address) {
        return std::any_of(resolved.begin(), resolved.end(), [&](const Poco::Net::SocketAddress& other) {
            return other.family() == address.family();
        });
    };
    std::vector<Poco::Net::SocketAddress> merged;
    std::copy_if(known.begin(), known.end(), std::back_inserter(merged),
                 [&](const Poco::Net::SocketAddress& address) { return !reported(address); });
    merged.insert(merged.end(), resolved.begin(), resolved.end());
    std::stable_partition(merged.begin(), merged.end(), [](const Poco::Net::SocketAddress& address) {
        return address.family() == Poco::Net::AddressFamily::IPv4;
    });
    known.swap(merged);
}

} // namespace

std::string GetZeroConfInstanceID() {
    App* app = App::GetInstance();
    if (app != nullptr) {
        return app->GetInstanceID();
    }
    // A run without an application object (a tool, a test) still needs an identity of its own.
    static const std::string fallback = Poco::UUIDGenerator::defaultGenerator().createOne().toString();
    return fallback;
}

// ---------------------------------------------------------------------------------------------
// ZeroConfAdvertiser

ZeroConfAdvertiser::ZeroConfAdvertiser(const std::string& type, int port, const std::string& name,
                                       const std::string& domain,
                                       const std::map<std::string, std::string>& textRecord)
    : mType(type), mPort(port), mName(name), mDomain(domain),
      mLogger(v::GetLogger("v.ZeroConfAdvertiser(" + type + ":" + std::to_string(port) + ")")),
      mTextRecord(textRecord) {
    if (mTextRecord.find(kZeroConfInstanceIDKey) == mTextRecord.end()) {
        mTextRecord[kZeroConfInstanceIDKey] = GetZeroConfInstanceID();
    }
    mBackEnd = std::make_unique<PdrZeroConfAdvertiser>(*this);
}

ZeroConfAdvertiser::~ZeroConfAdvertiser() {
    Stop();
    mBackEnd.reset();
}

void ZeroConfAdvertiser::Start() {
    Debug(mLogger, "Start...", __LINE__);
    mBackEnd->Start();
    Debug(mLogger, "Start... DONE!", __LINE__);
}

void ZeroConfAdvertiser::Stop() {
    Debug(mLogger, "Stop...", __LINE__);
    mBackEnd->Stop();
    Debug(mLogger, "Stop... DONE!", __LINE__);
}

// ---------------------------------------------------------------------------------------------
// ZeroConfBrowser

ZeroConfBrowser::ZeroConfBrowser(const std::string& type)
    : mType(type), mLogger(v::GetLogger("v.ZeroConfBrowser(" + type + ")")) {
    EventQueue* queue = GetApplicationEventQueue();
    mServiceAdded.SetQueue(queue);
    mServiceUpdated.SetQueue(queue);
    mServiceRemoved.SetQueue(queue);
    mBackEnd = std::make_unique<PdrZeroConfBrowser>(*this);
}

ZeroConfBrowser::~ZeroConfBrowser() {
    Stop();
    mBackEnd.reset();
}

void ZeroConfBrowser::Start() {
    if (mStarted.load() != 0) {
        return;
    }
    Debug(mLogger, "Start...", __LINE__);
    mStarted = 1;
    // Not under the lock, as in Stop: the back end's start talks to the system bus, whose library
    // takes locks of its own, and its thread takes the list lock while it adds services.
    mBackEnd->Start();
    Debug(mLogger, "Start... DONE!", __LINE__);
}

void ZeroConfBrowser::Stop() {
    if (mStarted.load() == 0) {
        return;
    }
    Debug(mLogger, "Stop...", __LINE__);
    mStarted = 0;
    // Not under the lock: the back end's thread takes it while it adds and removes services.
    mBackEnd->Stop();
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        mServices.clear();
    }
    Debug(mLogger, "Stop... DONE!", __LINE__);
}

std::vector<ZeroConfServiceInfo> ZeroConfBrowser::GetServices() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mServices;
}

void ZeroConfBrowser::AddService(const ZeroConfServiceInfo& info) {
    // The events are raised once the lock is released: an event without a queue runs its handlers
    // at once, and a handler that takes a lock of its own (a view's button's) could otherwise meet a
    // thread that holds that lock and asks for the list, each waiting for the other.
    ZeroConfServiceInfo raised;
    Event<ZeroConfServiceInfo>* event = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (!IsStarted()) {
            return;
        }
        for (ZeroConfServiceInfo& known : mServices) {
            if (known.IsSameService(info)) {
                MergeAddresses(known.addresses, info.addresses);
                known.textRecord = info.textRecord;
                raised = known;
                event = &mServiceUpdated;
                break;
            }
        }
        if (event == nullptr) {
            const auto iid = info.textRecord.find(kZeroConfInstanceIDKey);
            if (iid != info.textRecord.end() && iid->second == GetZeroConfInstanceID()) {
                Debug(mLogger, "Skipping ZeroConfServiceInfo with own app instance ID!", __LINE__);
                return;
            }
            mServices.push_back(info);
            MergeAddresses(mServices.back().addresses, {});
            raised = mServices.back();
            event = &mServiceAdded;
        }
    }
    event->Notify(this, raised);
}

void ZeroConfBrowser::RemoveService(const ZeroConfServiceInfo& info) {
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (!IsStarted()) {
            return;
        }
        const auto known =
            std::find_if(mServices.begin(), mServices.end(),
                         [&](const ZeroConfServiceInfo& each) { return each.IsSameService(info); });
        if (known == mServices.end()) {
            return;
        }
        mServices.erase(known);
    }
    ZeroConfServiceInfo removed;
    removed.type = info.type;
    removed.name = info.name;
    removed.domain = info.domain;
    mServiceRemoved.Notify(this, removed);
}

} // namespace v
