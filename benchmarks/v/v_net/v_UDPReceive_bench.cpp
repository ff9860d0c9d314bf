// OSC datagrams received on loopback and flushed to the main thread, per second: an OSC UDP socket
// (receive thread, validation and parsing, one queued event per message) with the main thread
// flushing its event queue, beside a floor in the same run: a bare recvmmsg loop taking the same
// datagrams in batches of 64 and doing nothing with them. In both, a sender thread floods the
// port with sendmmsg, faster than either receiver, so what is measured is the receiving side.
#include "v_events/v_Event.h"
#include "v_net/v_OSC.h"

#include <benchmark/benchmark.h>

#include <Poco/Net/SocketAddress.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kBatch = 64;
constexpr size_t kPerIteration = 1000;

// One OSC message of a fader move, as a controller sends it.
std::vector<char> Datagram() {
    v::OSCOutboundPacket packet(64);
    packet << osc::BeginMessage("/page1/fader3") << 0.5f << osc::EndMessage;
    return std::vector<char>(packet.GetData(), packet.GetData() + packet.GetSize());
}

// Floods 127.0.0.1:port with the datagram until destroyed.
class Flood {
public:
    explicit Flood(uint16_t port) : mPayload(Datagram()) {
        mSocket = socket(AF_INET, SOCK_DGRAM, 0);
        mTo.sin_family = AF_INET;
        mTo.sin_port = htons(port);
        mTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mThread = std::thread([this] { Run(); });
    }
    ~Flood() {
        mStop = true;
        mThread.join();
        close(mSocket);
    }

private:
    void Run() {
        std::vector<mmsghdr> messages(kBatch);
        std::vector<iovec> vectors(kBatch);
        for (unsigned i = 0; i < kBatch; ++i) {
            vectors[i].iov_base = mPayload.data();
            vectors[i].iov_len = mPayload.size();
            std::memset(&messages[i], 0, sizeof(mmsghdr));
            messages[i].msg_hdr.msg_name = &mTo;
            messages[i].msg_hdr.msg_namelen = sizeof(mTo);
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        while (!mStop)
            sendmmsg(mSocket, messages.data(), kBatch, 0);
    }

    std::vector<char> mPayload;
    int mSocket = -1;
    sockaddr_in mTo{};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

struct Counter {
    size_t count = 0;
    bool On(void*, Poco::SharedPtr<v::OSCReceivedMessage>& message) {
        count += message.isNull() ? 0 : 1;
        return false;
    }
};

void BM_OSCUDPReceivedAndFlushed(benchmark::State& state) {
    v::EventQueue queue;
    v::OSCUDPSocket receiver(Poco::Net::SocketAddress("127.0.0.1", 0), nullptr);
    if (!receiver.GetSocket().IsOpen()) {
        state.SkipWithError("cannot bind");
        return;
    }
    receiver.mMessage.SetQueue(&queue);
    Counter counter;
    receiver.mMessage.AddHandler(
        v::EventHandler<Counter, Poco::SharedPtr<v::OSCReceivedMessage>>(&counter, &Counter::On));
    Flood flood(receiver.GetSocket().GetAddress().port());
    for (auto _ : state) {
        const size_t target = counter.count + kPerIteration;
        while (counter.count < target)
            queue.Dispatch();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPerIteration));
}
BENCHMARK(BM_OSCUDPReceivedAndFlushed)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FloorBareRecvmmsg(benchmark::State& state) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("cannot bind");
        return;
    }
    std::vector<std::vector<char>> buffers(kBatch, std::vector<char>(65536));
    std::vector<mmsghdr> messages(kBatch);
    std::vector<iovec> vectors(kBatch);
    for (unsigned i = 0; i < kBatch; ++i) {
        vectors[i].iov_base = buffers[i].data();
        vectors[i].iov_len = buffers[i].size();
        std::memset(&messages[i], 0, sizeof(mmsghdr));
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    Flood flood(ntohs(address.sin_port));
    for (auto _ : state) {
        size_t received = 0;
        while (received < kPerIteration) {
            const int n = recvmmsg(fd, messages.data(), kBatch, 0, nullptr);
            received += n > 0 ? size_t(n) : 0;
        }
    }
    close(fd);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPerIteration));
}
BENCHMARK(BM_FloorBareRecvmmsg)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
