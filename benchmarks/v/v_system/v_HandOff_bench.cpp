// The main loop asks the hand-off socket once per turn whether a later instance sent a path; nearly
// always nothing is waiting. The check on an empty socket, beside a floor in the same run: one
// poll system call with no wait on a bound local datagram socket, the least such a check can cost.
#include "v_system/v_HandOff.h"

#include <benchmark/benchmark.h>

#include <Poco/TemporaryFile.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// A private folder for the socket, removed with the object.
struct Folder {
    Folder() {
        file.createDirectories();
        chmod(file.path().c_str(), 0700);
    }
    ~Folder() { file.remove(true); }
    Poco::TemporaryFile file;
};

void BM_HandOffReceive_NothingWaiting(benchmark::State& state) {
    Folder folder;
    v::HandOffReceiver receiver;
    if (!receiver.Bind(folder.file.path(), "bench.handoff")) {
        state.SkipWithError("cannot bind the hand-off socket");
        return;
    }
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver.Receive(path));
}

void BM_Floor_PollNothingWaiting(benchmark::State& state) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("cannot make a local datagram socket");
        return;
    }
    for (auto _ : state) {
        pollfd entry = {fds[0], POLLIN, 0};
        benchmark::DoNotOptimize(poll(&entry, 1, 0));
    }
    close(fds[0]);
    close(fds[1]);
}

} // namespace

BENCHMARK(BM_HandOffReceive_NothingWaiting);
BENCHMARK(BM_Floor_PollNothingWaiting);
