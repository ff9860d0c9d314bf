/*
 * Covers passing a document path to another instance over UDP on the loopback interface. The port
 * comes from a hash of the product name unless a usable one is requested, SendHandOff() sends the
 * path as a datagram, and HandOffReceiver hands out one path per call after filtering it. The
 * tests go through that chain in order: port choice, path filter, delivery, bad datagrams, and
 * finally that the socket is bound to loopback and shares its port with nobody.
 */
#include "v/v_HandOff.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The hash starts at 5381 and takes hash * 33 + character for each byte. For "abc" that gives
// 193485963; modulo 55500 it is 12963, and adding 10035 gives 22998. Ports therefore lie between
// 10035 and 65534. Both sides must compute the same value to meet, so changing the formula cuts
// off instances that use the old one.
TEST(HandOff, PortFollowsTheDJB2HashOfTheProductName) {
    EXPECT_EQ(v::GetHandOffPort("abc"), 22998);
    EXPECT_EQ(v::GetHandOffPort("Sondrell"), 42987);
    EXPECT_EQ(v::GetHandOffPort(""), 5381 % 55500 + 10035);
}

// Only plain decimal text from 1 to 65535 is taken. Everything else, including null, a leading
// space, trailing letters and a number too big for 64 bits, falls back to the port hashed from the
// name, 42987.
TEST(HandOff, ARequestedPortIsTakenWhenItIsAPortNumber) {
    const struct {
        const char* requested;
        int port;
    } cases[] = {
        {nullptr, 42987},
        {"12345", 12345},
        {"1", 1},
        {"65535", 65535},
        {"", 42987},
        {"0", 42987},
        {"65536", 42987},
        {"-5", 42987},
        {"12a", 42987},
        {" 123", 42987},
        {"99999999999999999999", 42987},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v::ChooseHandOffPort("Sondrell", c.requested), c.port)
            << (c.requested != nullptr ? c.requested : "(none)");
    }
}

// The filter accepts only files that exist, so each test gets a real one with a single byte in it.
class HandOffFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder.createDirectories();
        mFile = Poco::Path(mFolder.path(), "layout.sndr").toString();
        std::ofstream(mFile) << "x";
    }
    void TearDown() override { mFolder.remove(true); }

    Poco::TemporaryFile mFolder;
    std::string mFile;
};

TEST_F(HandOffFiles, FilterAcceptsOnlyExistingRegularFilesInCleanUTF8) {
    const std::string folder = mFolder.path();
    // The bytes are held as std::string, not as a C string, so the case with a NUL at the end
    // keeps it.
    const struct {
        std::string bytes;
        bool accepted;
    } cases[] = {
        {mFile, true},
        {"", false},
        {folder, false},                                        // a folder is not a document
        {folder + "/missing.sndr", false},                      // nothing there
        {mFile + "\n", false},                                  // control byte
        {std::string("\x01") + mFile, false},                   // control byte
        {mFile.substr(0, 3) + "\xff" + mFile.substr(3), false}, // not UTF-8
        {mFile + std::string(1, '\0'), false},
        {mFile.substr(0, mFile.size() - 1) + "\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v::IsAcceptableHandOffPath(c.bytes), c.accepted) << c.bytes;
    }
}

TEST_F(HandOffFiles, ReceiverTakesOnePathPerCallFromLoopback) {
    v::HandOffReceiver receiver;
    // Port 0 lets the system pick a free port, which keeps parallel runs apart; GetPort() then
    // tells which one it was.
    ASSERT_TRUE(receiver.Bind(0));
    const std::uint16_t port = receiver.GetPort();
    ASSERT_NE(port, 0);

    std::string path;
    EXPECT_FALSE(receiver.Receive(path)); // nothing waiting

    ASSERT_TRUE(v::SendHandOff(port, mFile));
    ASSERT_TRUE(v::SendHandOff(port, mFile));
    bool received = false;
    // Receive() returns false when nothing has arrived, so the test polls, for about a second at
    // most.
    for (int i = 0; i < 200 && !received; ++i) {
        received = receiver.Receive(path);
        if (!received) {
            Poco::Thread::sleep(5);
        }
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(path, mFile);
    // The second datagram is left for the next call.
    path.clear();
    // The path was cleared first, so the comparison below cannot pass on the value left by the
    // earlier call.
    EXPECT_TRUE(receiver.Receive(path));
    EXPECT_EQ(path, mFile);
}

TEST_F(HandOffFiles, ReceiverDropsBadDatagramsAndGoesOn) {
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(0));
    const std::uint16_t port = receiver.GetPort();

    // A path of exactly 255 bytes arrives whole; one byte more is dropped.
    std::string longName = mFolder.path() + "/";
    // The 5 is the length of ".sndr". With a folder prefix of 30 bytes, 220 letters are added: 30
    // + 220 + 5 = 255.
    longName += std::string(255 - longName.size() - 5, 'a') + ".sndr";
    ASSERT_EQ(longName.size(), 255u);
    std::ofstream(longName) << "x";

    // The last entry has 256 bytes. Cut to 255 it would equal longName, which exists, so a
    // receiver that truncated would accept it too early and leave fewer than four drops.
    const std::string bad[] = {std::string(300, 'a'), "/no/such/file.sndr", mFile + "\r", longName + "x"};
    for (const std::string& datagram : bad) {
        ASSERT_TRUE(v::SendHandOff(port, datagram));
    }
    ASSERT_TRUE(v::SendHandOff(port, longName));

    std::string path;
    int dropped = 0;
    bool received = false;
    for (int i = 0; i < 400 && !received; ++i) {
        Poco::Thread::sleep(2);
        received = receiver.Receive(path);
        // Polls that find nothing count as well, hence at least four below and not exactly four.
        dropped += received ? 0 : 1;
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(path, longName);
    EXPECT_GE(dropped, 4);
}

TEST(HandOff, ReceiverListensOnLoopbackOnly) {
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(0));
    char wanted[32];
    std::snprintf(wanted, sizeof(wanted), "0100007F:%04X", receiver.GetPort());
    // The kernel's socket table names the local address of every UDP socket.
    std::ifstream table("/proc/net/udp");
    std::string line;
    bool found = false;
    while (std::getline(table, line)) {
        found = found || line.find(wanted) != std::string::npos;
    }
    EXPECT_TRUE(found) << wanted;
}

TEST(HandOff, NoSecondSocketSharesThePort) {
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(0));
    const Poco::Net::SocketAddress address("127.0.0.1", receiver.GetPort());
    // Another receiver, and a socket asking for address and port reuse, both fail to bind.
    v::HandOffReceiver second;
    EXPECT_FALSE(second.Bind(receiver.GetPort()));
    struct Case {
        bool reuseAddress;
        bool reusePort;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Linux lets two UDP sockets share an address and port only when both ask for it, so even the
    // case with both flags set fails as long as the receiver binds without them. Each case needs a
    // fresh socket.
    for (const auto& c : cases) {
        Poco::Net::DatagramSocket other(Poco::Net::SocketAddress::IPv4);
        EXPECT_THROW(other.bind(address, c.reuseAddress, c.reusePort), Poco::Exception)
            << c.reuseAddress << " " << c.reusePort;
    }
}

} // namespace
