#include "BuildPaths.h"
#include "v_zeroconf/v_ZeroConf.h"

#include "v/v_net/v_TestNetwork.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vtest::FlushUntil;
using vtest::Recorder;
using Info = v::ZeroConfServiceInfo;

// The cases below run in a private network with a bus and an Avahi daemon of their own that
// announce on the loopback interface only.
TEST(ZeroConfAvahi, InPrivateNetwork) {
    VTEST_RUN_IN_PRIVATE_NETWORK("ZeroConfAvahiInside.*",
                                 std::string(". ") + buildpaths::SourceDir() +
                                     "/tests/v/v_zeroconf/native/v_ZeroConf_AVAHI_daemon.sh");
}

// Collects the texts of the records logged on one logger.
using CapturingChannel = testsupport::CaptureChannel;

// Starts a program with an argument vector, its output into a pipe; the pid, or -1.
pid_t Spawn(const std::vector<std::string>& arguments, int* output) {
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (output != nullptr) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (output != nullptr) {
        close(fds[1]);
        *output = fds[0];
    }
    return pid;
}

// Runs a program to its end and gives what it wrote.
std::string RunForOutput(const std::vector<std::string>& arguments) {
    int fd = -1;
    const pid_t pid = Spawn(arguments, &fd);
    if (pid < 0)
        return std::string();
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

bool HasName(const Recorder<Info>& recorder, const std::string& name) {
    const auto items = recorder.Items();
    return std::any_of(items.begin(), items.end(), [&](const Info& i) { return i.name == name; });
}

TEST(ZeroConfAvahiInside, BrowsesOtherRunsResolvedAndNeverItself) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::ZeroConfAdvertiser other("_osc._udp.", 9123, "Other Run", "",
                                {{"IID", "another-run"}, {"key", "value"}, {"flag", ""}});
    other.Start();
    v::ZeroConfAdvertiser own("_osc._udp.", 9124, "This Run", "", {});
    own.Start();
    v::ZeroConfAdvertiser tcp("_osc._tcp.", 9125, "Other Type", "", {{"IID", "another-run"}});
    tcp.Start();

    v::ZeroConfBrowser browser("_osc._udp.");
    Poco::AutoPtr<CapturingChannel> log(new CapturingChannel);
    browser.GetLogger().setChannel(log);
    browser.GetLogger().setLevel(Poco::Message::PRIO_DEBUG);
    for (auto* e : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved}) {
        e->SetQueue(&queue);
    }
    Recorder<Info> added, removed;
    added.Attach(browser.mServiceAdded);
    removed.Attach(browser.mServiceRemoved);
    browser.Start();
    browser.Start();

    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            return HasName(added, "Other Run") &&
                   log->Contains("Skipping ZeroConfServiceInfo with own app instance ID!");
        },
        "the other run's service, and our own skipped"));
    ASSERT_FALSE(HasName(added, "This Run"));
    ASSERT_FALSE(HasName(added, "Other Type"));
    // Added with the first family resolved; the other one follows as an update, IPv4 first.
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            const auto services = browser.GetServices();
            return services.size() == 1 && services[0].addresses.size() == 2;
        },
        "one service with two addresses"))
        << "services: " << browser.GetServices().size();
    const Info found = added.Items()[0];
    EXPECT_EQ(found.type, "_osc._udp.");
    EXPECT_EQ(found.domain, "local.");
    ASSERT_EQ(found.addresses.size(), 1u);
    EXPECT_EQ(found.addresses[0].port(), 9123);
    const auto addresses = browser.GetServices()[0].addresses;
    EXPECT_EQ(addresses[0], Poco::Net::SocketAddress("127.0.0.1", 9123));
    EXPECT_EQ(addresses[1], Poco::Net::SocketAddress("[::1]:9123"));
    EXPECT_EQ(found.textRecord.at("IID"), "another-run");
    EXPECT_EQ(found.textRecord.at("key"), "value");
    EXPECT_EQ(found.textRecord.at("flag"), "");
    EXPECT_EQ(browser.GetServices().size(), 1u);

    // Withdrawn: removed, carrying only its identity.
    other.Stop();
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return removed.Count() == 1; }, "the removal"))
        << "last saw " << removed.Count();
    EXPECT_EQ(removed.Items()[0].name, "Other Run");
    EXPECT_TRUE(removed.Items()[0].addresses.empty());
    EXPECT_TRUE(browser.GetServices().empty());

    // Stopped and started again: found again from an empty list.
    browser.Stop();
    other.Start();
    browser.Start();
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return added.Count() == 2; }, "two services"))
        << "last saw " << added.Count();
    EXPECT_EQ(added.Items()[1].name, "Other Run");
    EXPECT_EQ(browser.GetServices().size(), 1u);
}

TEST(ZeroConfAvahiInside, RealPeersFindUsAndWeFindThem) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    // A peer announced by the system's own tool, resolved by our browser.
    const pid_t peer =
        Spawn({"avahi-publish", "-s", "Peer Tool", "_osc._udp", "9130", "IID=peer-tool"}, nullptr);
    ASSERT_GT(peer, 0);
    v::EventQueue queue;
    v::ZeroConfBrowser browser("_osc._udp.");
    for (auto* e : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved})
        e->SetQueue(&queue);
    Recorder<Info> added;
    added.Attach(browser.mServiceAdded);
    browser.Start();
    const ::testing::AssertionResult found = FlushUntil(
        queue, [&] { return HasName(added, "Peer Tool"); }, "the peer tool's service");
    kill(peer, SIGTERM);
    int status = 0;
    waitpid(peer, &status, 0);
    ASSERT_TRUE(found);
    for (const Info& info : added.Items()) {
        if (info.name != "Peer Tool")
            continue;
        ASSERT_FALSE(info.addresses.empty());
        EXPECT_EQ(info.addresses[0].port(), 9130);
        EXPECT_EQ(info.textRecord.at("IID"), "peer-tool");
    }

    // Ours, seen and resolved by the system's browser.
    v::ZeroConfAdvertiser ours("_osc._tcp.", 9131, "Our Service", "", {});
    ours.Start();
    EXPECT_TRUE(testsupport::RepeatUntil(
        [] {},
        [&] {
            const std::string listing = RunForOutput({"avahi-browse", "-rpt", "_osc._tcp"});
            // Resolved lines: =;interface;protocol;name;type;domain;host;address;port;txt
            std::istringstream lines(listing);
            bool seen = false;
            for (std::string line; std::getline(lines, line);) {
                // (the parsable form writes a space in a name as "\\032")
                const bool named = line.find(";Our Service;_osc._tcp;") != std::string::npos ||
                                   line.find(";Our\\032Service;_osc._tcp;") != std::string::npos;
                seen =
                    seen || (line.rfind("=;", 0) == 0 && named && line.find(";9131;") != std::string::npos);
            }
            return seen;
        },
        "the announcement in avahi-browse's listing"));
}

// Each service is resolved to both of its host's addresses (the daemon publishes 127.0.0.1 and ::1
// for it), IPv4 first, whichever the daemon answers first; and services the daemon already knows are
// reported again, so, to a browser that is stopped and started again, as the connection pages do
// each time their dialog is closed and opened: three types at once, several times over.
TEST(ZeroConfAvahiInside, ARestartedBrowserFindsTheServicesTheDaemonKnowsWithBothAddresses) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    const std::vector<std::vector<std::string>> published = {
        {"avahi-publish", "-s", "Desk Peer", "_osc._udp", "9123"},
        {"avahi-publish", "-s", "Desk Server", "_osc._tcp", "9124"},
        {"avahi-publish", "-s", "Studio Bridge", "_sondrellbridge._udp", "12101"},
    };
    std::vector<pid_t> peers;
    for (const auto& arguments : published)
        peers.push_back(Spawn(arguments, nullptr));
    v::EventQueue queue;
    std::vector<std::unique_ptr<v::ZeroConfBrowser>> browsers;
    for (const char* type : {"_osc._udp.", "_osc._tcp.", "_sondrellbridge._udp."}) {
        browsers.push_back(std::make_unique<v::ZeroConfBrowser>(type));
        for (auto* e : {&browsers.back()->mServiceAdded, &browsers.back()->mServiceUpdated,
                        &browsers.back()->mServiceRemoved})
            e->SetQueue(&queue);
    }
    auto bothFamilies = [](const v::ZeroConfBrowser& browser) {
        const auto services = browser.GetServices();
        return services.size() == 1 && services[0].addresses.size() == 2;
    };
    auto allFound = [&] {
        return std::all_of(browsers.begin(), browsers.end(), [&](const auto& b) { return bothFamilies(*b); });
    };
    bool found = true;
    for (int round = 0; round < 4 && found; ++round) {
        for (auto& browser : browsers)
            browser->Start();
        const ::testing::AssertionResult listed = FlushUntil(queue, allFound, "every service");
        EXPECT_TRUE(listed) << "round " << round;
        found = static_cast<bool>(listed);
        for (auto& browser : browsers) {
            const auto services = browser->GetServices();
            if (!found || services.empty())
                continue;
            const auto& addresses = services[0].addresses;
            EXPECT_EQ(addresses[0].host(), Poco::Net::IPAddress("127.0.0.1")) << browser->GetType();
            EXPECT_EQ(addresses[1].host(), Poco::Net::IPAddress("::1")) << browser->GetType();
        }
        for (auto& browser : browsers)
            browser->Stop();
    }
    for (pid_t peer : peers) {
        kill(peer, SIGTERM);
        int status = 0;
        waitpid(peer, &status, 0);
    }
}

} // namespace
