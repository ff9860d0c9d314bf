#include "v_base/v_Scope.h"
#include "v_system/v_HandOff.h"

#include "TestSupport.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "Sondrell.handoff";

// Asks the receiver until it yields a path or the generous deadline passes; counts the calls that
// yielded nothing.
::testing::AssertionResult ReceiveWithin(v::HandOffReceiver& receiver, std::string& path,
                                         int* empty = nullptr) {
    return testsupport::RepeatUntil([] {},
                                    [&] {
                                        if (receiver.Receive(path))
                                            return true;
                                        if (empty != nullptr)
                                            ++*empty;
                                        return false;
                                    },
                                    "a handed document");
}

// Asks the receiver until the log holds a line that begins with the prefix or the deadline passes;
// a path yielded meanwhile is returned.
void ReceiveUntilLogged(v::HandOffReceiver& receiver, const testsupport::LogCapture& log,
                        const std::string& prefix, std::string& path) {
    testsupport::RepeatUntil([&] { receiver.Receive(path); }, [&] { return log.ContainsPrefix(prefix); },
                             "the log line " + prefix);
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A folder of the test's own, private to its user as a runtime folder is, with a document in it.
class HandOffFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder.createDirectories();
        ::chmod(mFolder.path().c_str(), 0700);
        mFile = Poco::Path(mFolder.path(), "layout.sndr").toString();
        std::ofstream(mFile) << "x";
    }
    void TearDown() override { mFolder.remove(true); }

    std::string Folder() const { return mFolder.path(); }

    Poco::TemporaryFile mFolder;
    std::string mFile;
};

TEST_F(HandOffFiles, FilterAcceptsOnlyExistingRegularFilesInCleanUTF8) {
    const std::string folder = mFolder.path();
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

TEST_F(HandOffFiles, ReceiverTakesOnePathPerCallThroughASocketOfTheUserAlone) {
    v::HandOffReceiver receiver;
    // Under a umask that would leave the socket open to everyone.
    const mode_t umaskBefore = ::umask(0);
    const bool bound = receiver.Bind(Folder(), kName);
    ::umask(umaskBefore);
    ASSERT_TRUE(bound);
    EXPECT_EQ(receiver.GetPath(), Folder() + "/" + kName);
    EXPECT_TRUE(S_ISSOCK(ModeOf(receiver.GetPath())));
    EXPECT_EQ(ModeOf(receiver.GetPath()) & 0777, 0600u);

    std::string path;
    EXPECT_FALSE(receiver.Receive(path)); // nothing waiting

    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    ASSERT_TRUE(ReceiveWithin(receiver, path));
    EXPECT_EQ(path, mFile);
    // The second datagram is left for the next call.
    path.clear();
    EXPECT_TRUE(receiver.Receive(path));
    EXPECT_EQ(path, mFile);
}

TEST_F(HandOffFiles, ReceiverDropsBadDatagramsAndGoesOn) {
    testsupport::LogCapture log("v");
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(Folder(), kName));

    // A path of exactly 255 bytes arrives whole; one byte more is dropped.
    std::string longName = mFolder.path() + "/";
    longName += std::string(255 - longName.size() - 5, 'a') + ".sndr";
    ASSERT_EQ(longName.size(), 255u);
    std::ofstream(longName) << "x";

    const std::string bad[] = {std::string(300, 'a'), "/no/such/file.sndr", mFile + "\r", longName + "x"};
    for (const std::string& datagram : bad) {
        ASSERT_TRUE(v::SendHandOff(Folder(), kName, datagram));
    }
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, longName));

    std::string path;
    int empty = 0;
    ASSERT_TRUE(ReceiveWithin(receiver, path, &empty));
    EXPECT_EQ(path, longName);
    EXPECT_EQ(empty, 4);
    EXPECT_EQ(log.Count("Dropping hand-off of 300 bytes"), 1);
    EXPECT_EQ(log.Count("Dropping hand-off of 256 bytes"), 1);
}

TEST_F(HandOffFiles, TheSocketIsListedUnderItsRealPathWhereThatFitsAnAddress) {
    // A folder whose path is too long for a socket address is bound through the opened folder.
    const std::string longFolder = Folder() + "/" + std::string(120, 'f');
    Poco::File(longFolder).createDirectories();
    ::chmod(longFolder.c_str(), 0700);
    for (const std::string& folder : {Folder(), longFolder}) {
        SCOPED_TRACE(folder);
        v::HandOffReceiver receiver;
        ASSERT_TRUE(receiver.Bind(folder, kName));
        const bool fits = receiver.GetPath().size() < sizeof(sockaddr_un::sun_path);
        EXPECT_EQ(fits, folder == Folder());
        // The system's list of local sockets, which ss and lsof show.
        const std::string sockets = testsupport::ReadText("/proc/net/unix");
        EXPECT_EQ(sockets.find(" " + receiver.GetPath() + "\n") != std::string::npos, fits) << sockets;
        ASSERT_TRUE(v::SendHandOff(folder, kName, mFile));
        std::string path;
        ASSERT_TRUE(ReceiveWithin(receiver, path));
        EXPECT_EQ(path, mFile);
    }
}

TEST_F(HandOffFiles, ASenderWaitsForAnInstanceThatIsStartingOrBusyButNotForever) {
    testsupport::LogCapture log("v");
    const std::string waiting =
        "Waiting for the running instance to take the hand-off at '" + Folder() + "/" + kName + "' (";
    const std::string other = Folder() + "/other.sndr";
    std::ofstream(other) << "x";
    // Sends the path on a thread, waiting up to a generous deadline, once the sender says it waits.
    const auto sendWaiting = [&](const std::string& text, bool& sent) {
        log.Clear();
        std::thread sender([&] { sent = v::SendHandOff(Folder(), kName, text, 60000); });
        const bool said = static_cast<bool>(testsupport::RepeatUntil(
            [] {}, [&] { return log.ContainsPrefix(waiting); }, "the sender to say that it waits"));
        return std::make_pair(std::move(sender), said);
    };

    // Nobody there: it gives up after the wait and says why.
    EXPECT_FALSE(v::SendHandOff(Folder(), kName, mFile, 100));
    EXPECT_TRUE(
        log.Contains("Cannot hand over to '" + Folder() + "/" + kName + "': No such file or directory"))
        << testing::PrintToString(log.Lines());

    // Nothing bound yet: the datagram goes out once the receiver binds.
    bool sent = false;
    auto [sender, said] = sendWaiting(mFile, sent);
    v::HandOffReceiver receiver;
    EXPECT_TRUE(receiver.Bind(Folder(), kName));
    sender.join();
    EXPECT_TRUE(said);
    EXPECT_TRUE(sent);
    std::string path;
    EXPECT_TRUE(ReceiveWithin(receiver, path));
    EXPECT_EQ(path, mFile);

    // A full queue: the datagram goes out once the receiver takes one.
    int queued = 0;
    while (queued < 10000 && v::SendHandOff(Folder(), kName, mFile))
        ++queued;
    ASSERT_LT(queued, 10000);
    auto [busySender, busySaid] = sendWaiting(other, sent);
    std::vector<std::string> received;
    testsupport::RepeatUntil([] {},
                             [&] {
                                 if (receiver.Receive(path))
                                     received.push_back(path);
                                 return received.size() == static_cast<std::size_t>(queued) + 1;
                             },
                             "every queued document");
    busySender.join();
    EXPECT_TRUE(busySaid);
    EXPECT_TRUE(sent);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), other);
}

TEST_F(HandOffFiles, InstancesWithTheirOwnFoldersEachReceiveTheirOwnHandOffs) {
    Poco::File(Folder() + "/other").createDirectories();
    ::chmod((Folder() + "/other").c_str(), 0700);
    v::HandOffReceiver first;
    v::HandOffReceiver second;
    ASSERT_TRUE(first.Bind(Folder(), kName));
    ASSERT_TRUE(second.Bind(Folder() + "/other", kName));

    const std::string otherFile = Folder() + "/other/b.sndr";
    std::ofstream(otherFile) << "x";
    ASSERT_TRUE(v::SendHandOff(Folder() + "/other", kName, otherFile));
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    std::string path;
    ASSERT_TRUE(ReceiveWithin(first, path));
    EXPECT_EQ(path, mFile);
    ASSERT_TRUE(ReceiveWithin(second, path));
    EXPECT_EQ(path, otherFile);
    EXPECT_FALSE(first.Receive(path));
    EXPECT_FALSE(second.Receive(path));
}

TEST_F(HandOffFiles, ASocketLeftByAnEarlierRunIsReplacedAndTheReceiverRemovesItsOwn) {
    const std::string socketPath = Folder() + "/" + kName;
    {
        v::HandOffReceiver earlier;
        ASSERT_TRUE(earlier.Bind(Folder(), kName));
    }
    EXPECT_FALSE(Poco::File(socketPath).exists());
    // A run that ended without removing its socket: nobody receives there.
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    EXPECT_FALSE(v::SendHandOff(Folder(), kName, mFile));
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(Folder(), kName));
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    std::string path;
    EXPECT_TRUE(ReceiveWithin(receiver, path));

    // A file that is not a socket is left alone: no hand-off, said once.
    testsupport::LogCapture log("v");
    v::HandOffReceiver blocked;
    std::ofstream(Folder() + "/plain") << "keep";
    EXPECT_FALSE(blocked.Bind(Folder(), "plain"));
    EXPECT_EQ(log.Lines().size(), 1u);
    std::ifstream kept(Folder() + "/plain");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

TEST_F(HandOffFiles, AFolderOtherUsersMayWriteTakesNoHandOff) {
    testsupport::LogCapture log("v");
    for (const mode_t mode : {0777, 0770, 01777, 0722}) {
        SCOPED_TRACE(mode);
        log.Clear();
        ASSERT_EQ(::chmod(Folder().c_str(), mode), 0);
        v::HandOffReceiver receiver;
        EXPECT_FALSE(receiver.Bind(Folder(), kName));
        EXPECT_FALSE(receiver.IsBound());
        EXPECT_FALSE(Poco::File(Folder() + "/" + kName).exists());
        EXPECT_FALSE(v::SendHandOff(Folder(), kName, mFile));
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Cannot bind hand-off socket '" + Folder() + "/" + kName +
                                "': the folder is not private to this user");
        EXPECT_EQ(lines[1], "Cannot hand over to '" + Folder() + "/" + kName +
                                "': the folder is not private to this user");
    }
    // Readable and searchable by others is private enough.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    v::HandOffReceiver receiver;
    EXPECT_TRUE(receiver.Bind(Folder(), kName));
}

TEST_F(HandOffFiles, ADatagramFromAnotherUserOpensNothing) {
    testsupport::LogCapture log("v");
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(Folder(), kName));
    // This process stands for another user's.
    receiver.SetSender(::getuid() + 1);
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    const std::string dropped = "Dropping hand-off from another user (user " + std::to_string(::getuid()) +
                                ", process " + std::to_string(::getpid()) + ")";
    std::string path;
    ReceiveUntilLogged(receiver, log, dropped, path);
    EXPECT_TRUE(log.Contains(dropped)) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(path.empty());
    // The same datagram from the receiver's own user is taken.
    receiver.SetSender(::getuid());
    ASSERT_TRUE(v::SendHandOff(Folder(), kName, mFile));
    ASSERT_TRUE(ReceiveWithin(receiver, path));
    EXPECT_EQ(path, mFile);
}

// A process of another user: first it cannot reach the socket at all; then, with the folder and
// the socket opened to it, its datagram arrives and is dropped.
TEST_F(HandOffFiles, AnotherUsersProcessCannotHandAPathOver) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to send as another user";
    // A folder under /tmp, which every user may search, so that only the folder's own mode stands
    // in the other user's way.
    char folderName[] = "/tmp/handoff-XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    const v::ScopeExit removeFolder([&] { Poco::File(folder).remove(true); });
    testsupport::LogCapture log("v");
    v::HandOffReceiver receiver;
    ASSERT_TRUE(receiver.Bind(folder, kName));
    const std::string socketPath = receiver.GetPath();
    ASSERT_LT(socketPath.size(), sizeof(sockaddr_un::sun_path));

    // Sends the document's path as user nobody; the exit code is the send's errno (0 when sent).
    const auto sendAsNobody = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
            const ssize_t sent = ::sendto(fd, mFile.data(), mFile.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&address), sizeof(address));
            ::_exit(sent < 0 ? errno : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(sendAsNobody(), EACCES);
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    EXPECT_EQ(sendAsNobody(), EACCES) << "the socket is the user's alone";
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);
    ASSERT_EQ(sendAsNobody(), 0);

    std::string path;
    ReceiveUntilLogged(receiver, log, "Dropping hand-off from another user (user 65534, process ", path);
    EXPECT_TRUE(log.ContainsPrefix("Dropping hand-off from another user (user 65534, process "))
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(path.empty());
}

} // namespace
