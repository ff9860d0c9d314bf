#pragma once

// Helpers of the network tests: waiting for events through a flushed event queue, and running
// tests inside a private network namespace (only a loopback interface; nothing leaves it) for
// the cases that must bind wildcard addresses or use multicast.

#include "TestSupport.h"
#include "v_events/v_Event.h"

#include <gtest/gtest.h>

#include <Poco/Net/Socket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vtest {

// Flushes the queue until the condition holds; a failure naming what was waited for when it does
// not within the deadline, which only stops a broken test from hanging: no test depends on how fast
// events arrive.
template <class F>
::testing::AssertionResult FlushUntil(v::EventQueue& queue, F condition, const std::string& what,
                                      std::chrono::milliseconds deadline = testsupport::kWaitDeadline) {
    return testsupport::RepeatUntil([&queue] { queue.Dispatch(); }, condition, what, deadline);
}

// Flushes the queue for a while, so that anything still under way arrives before a test expects
// that nothing more does.
inline void FlushFor(v::EventQueue& queue, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        queue.Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Where the events that sockets made with the queue, or with none, raise on their threads arrive:
// made with the queue, each waits there (pending holds) and none is delivered (count stays 0) before
// the queue's flush, after which all are (delivered holds); made with none, all are delivered at
// once and nothing waits in the queue.
inline void ExpectDeliveredAtTheFlushOrAtOnce(bool queued, v::EventQueue& queue,
                                              const std::function<bool()>& pending,
                                              const std::function<std::size_t()>& count,
                                              const std::function<bool()>& delivered) {
    if (queued) {
        ASSERT_TRUE(testsupport::RepeatUntil([] {}, pending, "the events to wait in the queue"))
            << "delivered " << count();
        EXPECT_EQ(count(), 0u);
        queue.Dispatch();
        EXPECT_TRUE(delivered());
    } else {
        ASSERT_TRUE(testsupport::RepeatUntil([] {}, delivered, "the events")) << "delivered " << count();
        EXPECT_EQ(queue.GetSize(), 0u);
    }
}

// An address on the loopback interface whose port the system picks when a socket binds it.
inline const Poco::Net::SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

// Records every payload of the events it is attached to, with the sender.
template <class T>
class Recorder {
public:
    void Attach(v::Event<T>& event) { event.AddHandler(v::EventHandler<Recorder, T>(this, &Recorder::On)); }

    bool On(void* sender, T& payload) {
        std::lock_guard<std::mutex> guard(mLock);
        mItems.push_back(payload);
        mSenders.push_back(sender);
        return false;
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mItems.size();
    }
    std::vector<T> Items() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mItems;
    }
    std::vector<void*> Senders() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mSenders;
    }

private:
    mutable std::mutex mLock;
    std::vector<T> mItems;
    std::vector<void*> mSenders;
};

// Makes a socket's descriptor stand for /dev/null: the socket is closed under its receive thread
// without the object knowing, and the number is not given to another socket. False when that
// cannot be done.
inline bool CloseUnderThread(Poco::Net::Socket& socket) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) {
        return false;
    }
    const bool replaced = ::dup2(null, socket.impl()->sockfd()) >= 0;
    ::close(null);
    return replaced;
}

inline constexpr const char* kPrivateNetworkVariable = "SONDRELL_PRIVATE_NETWORK";

inline bool InPrivateNetwork() {
    return std::getenv(kPrivateNetworkVariable) != nullptr;
}

// Runs a program with an argument vector and returns its exit status (-1 when it cannot run or
// ends by a signal).
inline int RunProgram(const std::vector<std::string>& arguments, bool privateNetwork = false) {
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (privateNetwork) {
            setenv(kPrivateNetworkVariable, "1", 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// Runs this test executable again with the gtest filter inside new mount and network namespaces,
// after the shell script prepare (the loopback interface is already up). Returns the exit status,
// or -1 when the namespaces cannot be made here.
inline int RunInPrivateNetwork(const std::string& filter, const std::string& prepare = "") {
    if (RunProgram({"unshare", "--mount", "--net", "--", "ip", "link", "set", "lo", "up"}) != 0) {
        return -1;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        return -1;
    }
    self[n] = '\0';
    const std::string script = "set -e\nip link set lo up\n" + prepare + "\n\"$0\" \"$@\"\n";
    return RunProgram(
        {"unshare", "--mount", "--net", "--", "/bin/sh", "-c", script, self, "--gtest_filter=" + filter},
        true);
}

// Makes every later socket(AF_INET6, ...) of this process fail with EAFNOSUPPORT, as on a kernel
// without IPv6 (a namespace's disable_ipv6 still lets IPv6 sockets be made and bound). For a
// process of its own, such as the test inside the private network: it cannot be undone. False
// when the filter cannot be installed.
inline bool RefuseIPv6Sockets() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAFNOSUPPORT & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    return syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

// Makes every later accept on the descriptor fail with EPERM, as a security policy that forbids the
// connections would: the socket goes on listening, only taking its peers fails. For a process of its
// own, as RefuseIPv6Sockets. False when the filter cannot be installed.
inline bool RefuseAccepts(int descriptor) {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_accept, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_accept4, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(descriptor), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    return syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

// Skips a test that only runs inside the private network.
#define VTEST_REQUIRE_PRIVATE_NETWORK()                                                                      \
    do {                                                                                                     \
        if (!vtest::InPrivateNetwork())                                                                      \
            GTEST_SKIP() << "runs inside a private network namespace";                                       \
    } while (0)

// Runs the filter's tests in the private network and expects them to pass.
#define VTEST_RUN_IN_PRIVATE_NETWORK(filter, prepare)                                                        \
    do {                                                                                                     \
        if (vtest::InPrivateNetwork())                                                                       \
            GTEST_SKIP() << "already inside the private network";                                            \
        const int code = vtest::RunInPrivateNetwork(filter, prepare);                                        \
        if (code < 0)                                                                                        \
            GTEST_SKIP() << "cannot create a network namespace here";                                        \
        EXPECT_EQ(code, 0) << "tests " << filter << " failed inside the private network";                    \
    } while (0)

} // namespace vtest
