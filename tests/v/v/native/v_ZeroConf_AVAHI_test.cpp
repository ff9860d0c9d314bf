/*
 * Checks service browsing against a real Avahi daemon. The first test hands the
 * ZeroConfAvahiInside cases to a private network set up by a shell script, and the inner test
 * insists on that network before it does anything. Inside, three advertisers are up before the
 * browser starts, and the browser's events reach the recorders through one queue that the test
 * flushes while it waits for a condition.
 */
#include "v/v_ZeroConf.h"

#include "v/v/v_TestNetwork.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <algorithm>
#include <mutex>

namespace {

using vtest::FlushUntil;
using vtest::Recorder;
using Info = v::ZeroConfServiceInfo;

// The cases below run in a private network with a bus and an Avahi daemon of their own that
// announce on the loopback interface only.
TEST(ZeroConfAvahi, InPrivateNetwork) {
    VTEST_RUN_IN_PRIVATE_NETWORK("ZeroConfAvahiInside.*",
                                 ". " SONDRELL_SOURCE_DIR "/tests/v/v/native/v_ZeroConf_AVAHI_daemon.sh");
}

// Collects the texts of the records logged on one logger.
using CapturingChannel = testsupport::CaptureChannel;

bool HasName(const Recorder<Info>& recorder, const std::string& name) {
    const auto items = recorder.Items();
    return std::any_of(items.begin(), items.end(), [&](const Info& i) { return i.mName == name; });
}

TEST(ZeroConfAvahiInside, BrowsesOtherRunsResolvedAndNeverItself) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::ZeroConfAdvertiser other("_osc._udp.", 9123, "Other Run", "",
                                {{"IID", "another-run"}, {"key", "value"}, {"flag", ""}});
    other.Start();
    // No IID is passed here, unlike for the other two. This is the service the browser must
    // recognise as its own and skip.
    v::ZeroConfAdvertiser own("_osc._udp.", 9124, "This Run", "", {});
    own.Start();
    v::ZeroConfAdvertiser tcp("_osc._tcp.", 9125, "Other Type", "", {{"IID", "another-run"}});
    tcp.Start();

    v::ZeroConfBrowser browser("_osc._udp.");
    Poco::AutoPtr<CapturingChannel> log(new CapturingChannel);
    browser.GetLogger().setChannel(log);
    browser.GetLogger().setLevel(Poco::Message::PRIO_DEBUG);
    // The queue is set before Start(), so events from the first announcements already go through
    // it.
    for (auto* e : {&browser.mServiceAdded, &browser.mServiceUpdated, &browser.mServiceRemoved}) {
        e->SetQueue(&queue);
    }
    Recorder<Info> added, removed;
    added.Attach(browser.mServiceAdded);
    removed.Attach(browser.mServiceRemoved);
    browser.Start();
    // A second Start() must change nothing: the browser still lists one service below, and the
    // later wait for a total of two additions still holds.
    browser.Start();

    // Both conditions are needed. Waiting for the skip message proves the browser has already met
    // its own service, so the check that "This Run" was not added cannot pass merely by being
    // early.
    ASSERT_TRUE(FlushUntil(queue, [&] {
        return HasName(added, "Other Run") &&
               log->Contains("Skipping ZeroConfServiceInfo with own app instance ID!");
    }));
    ASSERT_FALSE(HasName(added, "This Run"));
    ASSERT_FALSE(HasName(added, "Other Type"));
    const Info found = added.Items()[0];
    EXPECT_EQ(found.mType, "_osc._udp.");
    EXPECT_EQ(found.mDomain, "local.");
    ASSERT_FALSE(found.mAddresses.empty());
    EXPECT_EQ(found.mAddresses[0].port(), 9123);
    EXPECT_EQ(found.mAddresses[0].host(), Poco::Net::IPAddress("127.0.0.1"));
    EXPECT_EQ(found.mTextRecord.at("IID"), "another-run");
    EXPECT_EQ(found.mTextRecord.at("key"), "value");
    EXPECT_EQ(found.mTextRecord.at("flag"), "");
    EXPECT_EQ(browser.GetServices().size(), 1u);

    // Withdrawn: removed, carrying only its identity.
    other.Stop();
    ASSERT_TRUE(FlushUntil(queue, [&] { return removed.Count() == 1; }));
    EXPECT_EQ(removed.Items()[0].mName, "Other Run");
    EXPECT_TRUE(removed.Items()[0].mAddresses.empty());
    EXPECT_TRUE(browser.GetServices().empty());

    // Stopped and started again: found again from an empty list.
    browser.Stop();
    other.Start();
    browser.Start();
    // The count runs on from the first half: one addition before the stop, one after the restart.
    ASSERT_TRUE(FlushUntil(queue, [&] { return added.Count() == 2; }));
    EXPECT_EQ(added.Items()[1].mName, "Other Run");
    EXPECT_EQ(browser.GetServices().size(), 1u);
}

} // namespace
