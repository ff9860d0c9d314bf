// The main loop asks the hand-off socket once per turn whether a later instance sent a path; nearly
// always nothing is waiting. The check on an empty socket, beside a floor in the same run: one
// poll system call with no wait on a bound UDP socket, the least such a check can cost.
#include "v/v_HandOff.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

void BM_HandOffReceive_NothingWaiting(benchmark::State& state) {
    v::HandOffReceiver receiver;
    if (!receiver.Bind(0)) {
        state.SkipWithError("cannot bind the hand-off socket");
        return;
    }
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver.Receive(path));
}

void BM_Floor_PollNothingWaiting(benchmark::State& state) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("cannot bind a UDP socket");
        return;
    }
    for (auto _ : state) {
        pollfd entry = {fd, POLLIN, 0};
        benchmark::DoNotOptimize(poll(&entry, 1, 0));
    }
    close(fd);
}

} // namespace

BENCHMARK(BM_HandOffReceive_NothingWaiting);
BENCHMARK(BM_Floor_PollNothingWaiting);
