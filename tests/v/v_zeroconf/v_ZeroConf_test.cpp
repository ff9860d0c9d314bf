#include "v_zeroconf/v_ZeroConf.h"

#include "v/v_net/v_TestNetwork.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

using vtest::FlushUntil;
using vtest::Recorder;
using Info = v::ZeroConfServiceInfo;

// Every case runs in a private network whose /run is empty, so that no system bus and no zero-conf
// daemon can be reached: the front ends work, the back end only logs.
TEST(ZeroConf, WithoutDaemon) {
    VTEST_RUN_IN_PRIVATE_NETWORK("ZeroConfWithoutDaemon.*",
                                 "unset DBUS_SYSTEM_BUS_ADDRESS\nmount -t tmpfs tmpfs /run");
}

// A process of its own, so that no other case has tried the daemon before.
TEST(ZeroConf, WithoutDaemonTheFailureIsSaidOnce) {
    VTEST_RUN_IN_PRIVATE_NETWORK("ZeroConfFailureOnce.*",
                                 "unset DBUS_SYSTEM_BUS_ADDRESS\nmount -t tmpfs tmpfs /run");
}

TEST(ZeroConfFailureOnce, ManyAdvertisersAndBrowsers) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    testsupport::LogCapture log("v");
    v::ZeroConfAdvertiser first("_osc._udp.", 9000, "", "", {});
    v::ZeroConfAdvertiser second("_osc._tcp.", 9001, "", "", {});
    v::ZeroConfBrowser udp("_osc._udp.");
    v::ZeroConfBrowser tcp("_osc._tcp.");
    first.Start();
    udp.Start();
    tcp.Start();
    int failures = 0;
    for (const std::string& line : log.Lines())
        failures += line.rfind("FAILED! ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(log.Count("Connecting to the Avahi daemon..."), 1);
}

Info Service(const std::string& name, const std::string& iid, int port) {
    Info info;
    info.type = "_osc._udp.";
    info.name = name;
    info.domain = "local.";
    info.addresses.emplace_back("127.0.0.1", static_cast<Poco::UInt16>(port));
    info.textRecord["IID"] = iid;
    return info;
}

TEST(ZeroConfWithoutDaemon, AdvertiserPublishesTheInstanceIDUnlessGiven) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::ZeroConfAdvertiser plain("_osc._udp.", 9000, "", "", {{"k", "v"}});
    EXPECT_EQ(plain.GetTextRecord().at("IID"), v::GetZeroConfInstanceID());
    EXPECT_FALSE(v::GetZeroConfInstanceID().empty());
    EXPECT_EQ(plain.GetTextRecord().at("k"), "v");
    v::ZeroConfAdvertiser given("_osc._tcp.", 9001, "Name", "", {{"IID", "given"}});
    EXPECT_EQ(given.GetTextRecord().at("IID"), "given");
    // Without a daemon these only log.
    plain.Start();
    plain.Stop();
    given.Start();
}

struct BrowserEvents {
    explicit BrowserEvents(v::ZeroConfBrowser& browser, v::EventQueue& queue) {
        for (auto* e : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved}) {
            e->SetQueue(&queue);
        }
        added.Attach(browser.mServiceAdded);
        updated.Attach(browser.mServiceUpdated);
        removed.Attach(browser.mServiceRemoved);
    }
    Recorder<Info> added, updated, removed;
};

TEST(ZeroConfWithoutDaemon, BrowserKeepsOneRecordPerServiceAndIgnoresItsOwnRun) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::ZeroConfBrowser browser("_osc._udp.");
    BrowserEvents events(browser, queue);

    // Not started: reports are ignored.
    browser.AddService(Service("Early", "other", 1));
    EXPECT_TRUE(browser.GetServices().empty());

    browser.Start();
    browser.Start();
    ASSERT_TRUE(browser.IsStarted());
    browser.AddService(Service("Peer", "other", 9000));
    browser.AddService(Service("Self", v::GetZeroConfInstanceID(), 9001));
    // The same service reported again (another interface, a new announcement) is updated.
    Info again = Service("Peer", "other", 9002);
    again.textRecord["extra"] = "";
    browser.AddService(again);
    // A service not in the list goes away: nothing.
    browser.RemoveService(Service("Unknown", "other", 1));
    queue.Dispatch();

    ASSERT_EQ(events.added.Count(), 1u);
    EXPECT_EQ(events.added.Items()[0].name, "Peer");
    EXPECT_EQ(events.added.Senders()[0], &browser);
    ASSERT_EQ(events.updated.Count(), 1u);
    EXPECT_EQ(events.updated.Items()[0].addresses[0].port(), 9002);
    EXPECT_EQ(events.removed.Count(), 0u);
    const auto services = browser.GetServices();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].addresses, again.addresses);
    EXPECT_EQ(services[0].textRecord, again.textRecord);

    // Removal carries only type, name and domain.
    browser.RemoveService(Service("Peer", "other", 9002));
    queue.Dispatch();
    ASSERT_EQ(events.removed.Count(), 1u);
    const Info removed = events.removed.Items()[0];
    EXPECT_EQ(removed.name, "Peer");
    EXPECT_EQ(removed.type, "_osc._udp.");
    EXPECT_EQ(removed.domain, "local.");
    EXPECT_TRUE(removed.addresses.empty());
    EXPECT_TRUE(removed.textRecord.empty());

    // Stop forgets everything; a new start begins with an empty list.
    browser.AddService(Service("Peer", "other", 9000));
    browser.Stop();
    browser.Stop();
    EXPECT_FALSE(browser.IsStarted());
    EXPECT_TRUE(browser.GetServices().empty());
    browser.Start();
    EXPECT_TRUE(browser.GetServices().empty());
    browser.AddService(Service("Peer", "other", 9000));
    queue.Dispatch();
    EXPECT_EQ(events.added.Count(), 3u);
}

// The back end starts without the list lock: a thread that reads the list meanwhile (a menu of the
// services found) neither waits for the system bus nor holds up the start.
TEST(ZeroConfWithoutDaemon, BrowserStartsWhileAnotherThreadHoldsTheListLock) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::ZeroConfBrowser browser("_osc._udp.");
    std::promise<void> held;
    std::atomic<bool> started{false};
    bool startedWhileHeld = false;
    std::thread reader([&] {
        std::lock_guard<std::recursive_mutex> guard(browser.GetLock());
        held.set_value();
        startedWhileHeld = static_cast<bool>(
            testsupport::RepeatUntil([] {}, [&] { return started.load(); }, "the browser to start"));
    });
    held.get_future().wait();
    browser.Start();
    started = true;
    reader.join();
    EXPECT_TRUE(startedWhileHeld);
    EXPECT_TRUE(browser.IsStarted());
}

// A service is resolved once for each family: it keeps an address of each, IPv4 first, and a later
// resolve of one family replaces only that family's address.
TEST(ZeroConfWithoutDaemon, AServiceResolvedOverBothFamiliesKeepsBoth) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::ZeroConfBrowser browser("_osc._udp.");
    BrowserEvents events(browser, queue);
    browser.Start();
    auto resolved = [](const std::string& address) {
        Info info = Service("Desk", "other", 9000);
        info.addresses = {Poco::Net::SocketAddress(address)};
        return info;
    };
    using Addresses = std::vector<Poco::Net::SocketAddress>;
    const Poco::Net::SocketAddress six("[2001:db8::7]:9000"), four("192.168.1.7:9000"),
        moved("10.0.0.7:9000");

    // Whichever family comes first, IPv4 leads.
    browser.AddService(resolved(six.toString()));
    browser.AddService(resolved(four.toString()));
    ASSERT_EQ(browser.GetServices().size(), 1u);
    EXPECT_EQ(browser.GetServices()[0].addresses, (Addresses{four, six}));
    // Resolved again to IPv6 (a new announcement): the IPv4 address stays.
    browser.AddService(resolved(six.toString()));
    EXPECT_EQ(browser.GetServices()[0].addresses, (Addresses{four, six}));
    // The IPv4 address changed: the new one replaces it.
    browser.AddService(resolved(moved.toString()));
    EXPECT_EQ(browser.GetServices()[0].addresses, (Addresses{moved, six}));

    queue.Dispatch();
    ASSERT_EQ(events.added.Count(), 1u);
    ASSERT_EQ(events.updated.Count(), 3u);
    EXPECT_EQ(events.updated.Items()[0].addresses, (Addresses{four, six}));
}

} // namespace
