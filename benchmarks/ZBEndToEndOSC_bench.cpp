// OSC in, value change, OSC out, over a real UDP connection on the loopback address: a document of
// 16 faders, each with one OSC message "/fader<i>" whose float argument is the value x, with
// receive, send and feedback on, behind a connection set with one UDP connection. A sender thread
// writes pre-built packets to the set's port, the main loop runs as the program runs it (global
// notification queue, event queue, router, outgoing sends batched per update; no rendering, no
// pacing) and a receiver thread counts the echoes the faders send back.
//
// The floor, in the same run: a bare UDP echo thread over the same kind of sockets (with the
// receive buffer the program's sockets ask for) that parses each packet as OSC and writes the same
// reply, one receive and one send per message, with the same sender and receiver.
//
// Each case runs for a fixed time and reports replies per second, lost messages and the 50th and
// 99th percentile round trip: at full speed (the sender writes bursts of packets as fast as it
// can) and at 10,000 and 50,000 messages per second. The program's cases also report their ratios to the
// floor's.

#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "routing/ZBRouter.h"
#include "v/v_Event.h"
#include "v/v_MainLoop.h"
#include "v/v_NotificationQueue.h"
#include "v/v_OSC.h"
#include "v/v_Socket.h"
#include "v/v_Time.h"

#include <Poco/Logger.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>
#include <benchmark/benchmark.h>
#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using S = ZBMessagePartSource;
using T = ValueType;
using Clock = std::chrono::steady_clock;

constexpr int kFaders = 16;
constexpr auto kRunTime = std::chrono::seconds(2);
// Sequence numbers travel as the float value seq / 2^24, which the faders store and send back
// exactly.
constexpr double kSequenceScale = 16777216.0;
constexpr uint32_t kMaxSequence = 1u << 24;

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A free loopback port for a socket made later.
Poco::UInt16 FreePort() {
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    return probe.address().port();
}

// The packets the sender writes: one per fader and sequence number, built before the run.
class Packets {
public:
    explicit Packets(uint32_t count) : mStart(count) {
        v::OSCOutboundPacket packet(256);
        for (uint32_t seq = 0; seq < count; ++seq) {
            packet.Clear();
            const std::string address = "/fader" + std::to_string(seq % kFaders);
            packet << osc::BeginMessage(address.c_str()) << static_cast<float>(seq / kSequenceScale)
                   << osc::EndMessage;
            mStart[seq] = mBytes.size();
            mBytes.insert(mBytes.end(), packet.GetData(), packet.GetData() + packet.GetSize());
        }
        mStart.push_back(mBytes.size());
    }
    const char* Data(uint32_t seq) const { return mBytes.data() + mStart[seq]; }
    int Size(uint32_t seq) const { return static_cast<int>(mStart[seq + 1] - mStart[seq]); }
    uint32_t Count() const { return static_cast<uint32_t>(mStart.size() - 1); }

private:
    std::vector<char> mBytes;
    std::vector<size_t> mStart;
};

const Packets& GetPackets() {
    static Packets packets(kMaxSequence / 16);
    return packets;
}

// Receives datagrams until `running` turns false, handing each to `on` with its length; a short
// receive time-out lets the loop notice the end.
template <class F>
void ReceiveLoop(Poco::Net::DatagramSocket& socket, const std::atomic<bool>& running, F on) {
    char buffer[2048];
    while (running.load()) {
        int n = 0;
        try {
            n = socket.receiveBytes(buffer, sizeof(buffer));
        } catch (const Poco::TimeoutException&) {
            continue;
        }
        if (n > 0)
            on(buffer, n);
    }
}

// Sender and receiver around an echoing peer; one Run per case.
struct Figures {
    double sent = 0;
    double replies = 0;
    double seconds = 0;
    double p50 = 0;
    double p99 = 0;
};

class Traffic {
public:
    Traffic() : mReceiver(Poco::Net::SocketAddress("127.0.0.1", 0)) {
        mReceiver.setReceiveTimeout(Poco::Timespan(0, 50000));
        mReceiver.setReceiveBufferSize(4 * 1024 * 1024);
    }
    Poco::UInt16 ReceiverPort() const { return mReceiver.address().port(); }

    // Sends to the peer for the run time at the rate (0: as fast as possible) while `turn` runs on
    // this thread, then waits a little for late replies.
    Figures Run(Poco::UInt16 peerPort, double rate, const std::function<void()>& turn) {
        const Packets& packets = GetPackets();
        mSentAtSize = packets.Count();
        mSentAt = std::make_unique<std::atomic<Clock::rep>[]>(mSentAtSize);
        for (uint32_t i = 0; i < mSentAtSize; ++i)
            mSentAt[i].store(0, std::memory_order_relaxed);
        mRoundTrips.clear();
        mRoundTrips.reserve(packets.Count());
        mReplies = 0;
        std::atomic<bool> sending{true};
        std::atomic<bool> receiving{true};
        std::atomic<uint32_t> sent{0};
        const Clock::time_point start = Clock::now();

        std::thread receiver([&] {
            ReceiveLoop(mReceiver, receiving, [&](const char* buffer, int n) {
                const Clock::time_point now = Clock::now();
                try {
                    osc::ReceivedMessage message(osc::ReceivedPacket(buffer, n));
                    const double value = message.ArgumentsBegin()->AsFloat();
                    const auto seq = static_cast<uint32_t>(value * kSequenceScale + 0.5);
                    const Clock::rep sentAt =
                        seq < mSentAtSize ? mSentAt[seq].load(std::memory_order_acquire) : 0;
                    if (sentAt != 0)
                        mRoundTrips.push_back(std::chrono::duration<double, std::micro>(
                                                  now - Clock::time_point(Clock::duration(sentAt)))
                                                  .count());
                } catch (const osc::Exception&) {
                }
                ++mReplies;
            });
        });
        std::thread sender([&] {
            Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
            const Poco::Net::SocketAddress to("127.0.0.1", peerPort);
            // Sequence 0 would write a fader's value 0, which is no change and sends nothing back.
            uint32_t seq = 1;
            if (rate <= 0) {
                // As fast as possible: bursts of packets in one system call each, so that the
                // sender is not what limits the rate.
                constexpr uint32_t kBurst = 16;
                const int descriptor = socket.impl()->sockfd();
                std::array<mmsghdr, kBurst> headers{};
                std::array<iovec, kBurst> parts{};
                while (sending.load() && seq + kBurst <= packets.Count()) {
                    const Clock::rep now = Clock::now().time_since_epoch().count();
                    for (uint32_t i = 0; i < kBurst; ++i) {
                        mSentAt[seq + i].store(now, std::memory_order_release);
                        parts[i].iov_base = const_cast<char*>(packets.Data(seq + i));
                        parts[i].iov_len = static_cast<size_t>(packets.Size(seq + i));
                        headers[i] = mmsghdr{};
                        headers[i].msg_hdr.msg_name = const_cast<sockaddr*>(to.addr());
                        headers[i].msg_hdr.msg_namelen = to.length();
                        headers[i].msg_hdr.msg_iov = &parts[i];
                        headers[i].msg_hdr.msg_iovlen = 1;
                    }
                    const int n = ::sendmmsg(descriptor, headers.data(), kBurst, 0);
                    // A refused packet counts as sent and lost.
                    const uint32_t done = n > 0 ? static_cast<uint32_t>(n) : 1;
                    seq += done;
                    sent.fetch_add(done);
                }
                return;
            }
            while (sending.load() && seq < packets.Count()) {
                if (rate > 0) {
                    const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>((seq - 1) / rate));
                    while (Clock::now() < due) {
                        if (due - Clock::now() > std::chrono::microseconds(200))
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                    }
                }
                mSentAt[seq].store(Clock::now().time_since_epoch().count(), std::memory_order_release);
                try {
                    socket.sendTo(packets.Data(seq), packets.Size(seq), to);
                } catch (const Poco::Exception&) {
                }
                ++seq;
                sent.fetch_add(1);
            }
        });

        while (Clock::now() - start < kRunTime)
            turn();
        sending = false;
        sender.join();
        const double seconds = MicrosSince(start) / 1e6;
        // Late replies: keep turning until nothing has come for a while.
        uint64_t seen = mReplies.load();
        Clock::time_point quietSince = Clock::now();
        while (Clock::now() - quietSince < std::chrono::milliseconds(200)) {
            turn();
            if (mReplies.load() != seen) {
                seen = mReplies.load();
                quietSince = Clock::now();
            }
        }
        receiving = false;
        receiver.join();

        Figures figures;
        figures.sent = sent.load();
        figures.replies = static_cast<double>(mReplies.load());
        figures.seconds = seconds;
        if (!mRoundTrips.empty()) {
            std::sort(mRoundTrips.begin(), mRoundTrips.end());
            figures.p50 = mRoundTrips[mRoundTrips.size() / 2];
            figures.p99 = mRoundTrips[std::min(mRoundTrips.size() - 1, mRoundTrips.size() * 99 / 100)];
        }
        return figures;
    }

private:
    Poco::Net::DatagramSocket mReceiver;
    // When each sequence number was sent, in clock ticks (0: not sent); written by the sender,
    // read by the receiver.
    std::unique_ptr<std::atomic<Clock::rep>[]> mSentAt;
    uint32_t mSentAtSize = 0;
    std::vector<double> mRoundTrips;
    std::atomic<uint64_t> mReplies{0};
};

// The floor: one thread receives, parses the OSC message and writes the same reply.
class Echo {
public:
    explicit Echo(Poco::UInt16 replyPort)
        : mSocket(Poco::Net::SocketAddress("127.0.0.1", 0)), mReplyTo("127.0.0.1", replyPort) {
        mSocket.setReceiveTimeout(Poco::Timespan(0, 50000));
        // The receive buffer the program's sockets ask for.
        mSocket.setReceiveBufferSize(v::kUDPReceiveBufferBytes);
        mThread = std::thread([this] { Serve(); });
    }
    ~Echo() {
        mRunning = false;
        mThread.join();
    }
    Poco::UInt16 Port() const { return mSocket.address().port(); }

private:
    void Serve() {
        v::OSCOutboundPacket packet(ZBConnections::kPacketSize);
        ReceiveLoop(mSocket, mRunning, [&](const char* buffer, int n) {
            try {
                osc::ReceivedMessage message(osc::ReceivedPacket(buffer, n));
                const float value = message.ArgumentsBegin()->AsFloat();
                packet.Clear();
                packet << osc::BeginMessage(message.AddressPattern()) << value << osc::EndMessage;
                mSocket.sendTo(packet.GetData(), static_cast<int>(packet.GetSize()), mReplyTo);
            } catch (const std::exception&) {
            }
        });
    }

    Poco::Net::DatagramSocket mSocket;
    Poco::Net::SocketAddress mReplyTo;
    std::atomic<bool> mRunning{true};
    std::thread mThread;
};

// A host whose events go to the program's queue and whose OSC input goes to the document's router.
class Host : public ZBNullConnectionsHost {
public:
    Host(v::EventQueue& events, ZBDocument& document) : mEvents(events), mDocument(document) {}
    v::EventQueue* GetEventQueue() override { return &mEvents; }
    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                    const ZBConnectionBits<10>& arrival) override {
        mDocument.GetRouter().OnReceiveOSC(message, arrival);
    }

private:
    v::EventQueue& mEvents;
    ZBDocument& mDocument;
};

// The program's side: the document, its connection set and the main loop.
class Program {
public:
    Program(Poco::UInt16 replyPort, const std::string& script) {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
        for (int i = 0; i < kFaders; ++i) {
            ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
            fader->SetName("fader" + std::to_string(i));
            v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
            osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/fader" + std::to_string(i))});
            osc->SetArguments({ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0.0f, 1.0f)});
            osc->SetReceive(true);
            osc->SetSend(true);
            osc->SetFeedback(true);
            osc->SetNoDuplicates(false);
            osc->SetConnections(ZBConnectionBits<10>::FromString("1"));
            osc->GetTriggers()["x"] = ZBTriggerCondition::ANY;
            fader->GetOSCMessages().push_back(osc);
            if (!script.empty()) {
                fader->GetScriptRuntime().SetSource(script);
                fader->GetScriptRuntime().Compile(true);
            }
            mDocument->GetRoot()->AddChild(fader);
        }
        mDocument->RebuildRoutes();

        mSet = std::make_unique<ZBConnections>(std::make_unique<Host>(mEvents, *mDocument));
        ZBConnections::OSCList list(ZBConnections::kOSCCount);
        mPort = FreePort();
        list[0].enabled = true;
        list[0].portIn = mPort;
        list[0].host = "127.0.0.1";
        list[0].portOut = replyPort;
        list[0].zeroConfPreset = ZBZeroConfPreset::DISABLED;
        mSet->AssignOSCConnections(list);
        mSet->AssignBridgeConnections(ZBConnections::BridgeList(ZBConnections::kBridgeCount));
        ZBRouter::SetConnections(mSet.get());
        mSet->Start();

        v::MainLoop::Steps steps;
        steps.quitRequested = [] { return false; };
        steps.dispatchGlobalQueue = [this] { mNotifications.Dispatch(); };
        steps.update = [this] {
            // As the application's update: the turn's replies leave together at its end.
            v::UDPSendBatch sends;
            mEvents.Dispatch();
            mSet->Update();
            mDocument->Update();
        };
        // Rendering on with nothing to draw, and no wait step: the loop turns as fast as it can.
        steps.canRender = [] { return true; };
        steps.clockMicros = [] { return v::GetMicros(); };
        mLoop = std::make_unique<v::MainLoop>(std::move(steps), false);
    }
    ~Program() {
        mSet->Stop();
        ZBRouter::SetConnections(nullptr);
        mEvents.Dispatch();
    }
    Poco::UInt16 Port() const { return mPort; }
    void Turn() { mLoop->RunTurn(); }

private:
    ZBDocument::Ptr mDocument{new ZBDocument()};
    ScopedEnvironment mEnvironment{mDocument.get()};
    v::EventQueue mEvents;
    v::NotificationQueue mNotifications;
    std::unique_ptr<ZBConnections> mSet;
    std::unique_ptr<v::MainLoop> mLoop;
    Poco::UInt16 mPort = 0;
};

// The floor's figures by case, for the program's ratios.
std::map<std::string, Figures>& FloorFigures() {
    static std::map<std::string, Figures> figures;
    return figures;
}

void Report(benchmark::State& state, const Figures& f, const Figures* floor) {
    state.counters["sent"] = f.sent;
    state.counters["replies"] = f.replies;
    state.counters["lost"] = f.sent - f.replies;
    state.counters["replies_per_s"] = f.replies / f.seconds;
    state.counters["p50_us"] = f.p50;
    state.counters["p99_us"] = f.p99;
    if (floor != nullptr && floor->replies > 0) {
        state.counters["replies_vs_floor"] = f.replies / floor->replies;
        if (floor->p50 > 0)
            state.counters["p50_vs_floor"] = f.p50 / floor->p50;
        if (floor->p99 > 0)
            state.counters["p99_vs_floor"] = f.p99 / floor->p99;
    }
    state.SetItemsProcessed(static_cast<int64_t>(f.replies));
}

void BM_Floor_UDPEcho(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    Traffic traffic;
    Echo echo(traffic.ReceiverPort());
    Figures figures;
    for (auto _ : state)
        figures =
            traffic.Run(echo.Port(), rate, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    FloorFigures()[std::to_string(state.range(0))] = figures;
    Report(state, figures, nullptr);
}

void RunProgram(benchmark::State& state, const std::string& script) {
    const double rate = static_cast<double>(state.range(0));
    Traffic traffic;
    Program program(traffic.ReceiverPort(), script);
    Figures figures;
    for (auto _ : state)
        figures = traffic.Run(program.Port(), rate, [&] { program.Turn(); });
    auto floor = FloorFigures().find(std::to_string(state.range(0)));
    Report(state, figures, floor != FloorFigures().end() ? &floor->second : nullptr);
}

void BM_Program_SixteenFadersEcho(benchmark::State& state) {
    RunProgram(state, "");
}

// Every fader also runs a script on each value change.
void BM_Program_SixteenFadersEchoWithOnValueChanged(benchmark::State& state) {
    RunProgram(state, "local n = 0\nfunction onValueChanged(key) if key == 'x' then n = n + 1 end end\n");
}

// Rate 0: the sender writes as fast as it can.
BENCHMARK(BM_Floor_UDPEcho)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_Program_SixteenFadersEcho)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_Program_SixteenFadersEchoWithOnValueChanged)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
