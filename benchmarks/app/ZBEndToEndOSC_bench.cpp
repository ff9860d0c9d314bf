// OSC in, value change, OSC out, over a real UDP connection on the loopback address: a document of
// 16 faders, each with one OSC message "/fader<i>" whose float argument is the value x, with
// receive, send and feedback on, behind a connection set with one UDP connection. A sender thread
// writes pre-built packets to the set's port, the main loop runs as the program runs it (global
// notification queue, event queue, router, outgoing sends batched per update; no rendering, no
// pacing) and a receiver thread counts the echoes the faders send back.
//
// The played program: the program itself, started under an X server of the benchmark's own
// (Xvfb, 1280 x 1024, GL through Mesa's llvmpipe) with a document of 100 stock controls filling
// the window, in play mode, with one UDP connection on ports the benchmark picks. The peer sends
// values to the first fader, whose OSC message answers each change; the program draws its play
// view as it does for a user. Besides the round trip, these cases report the processor time of the
// program's main thread and of the whole process per second of the run (1.0 is one core).
//
// The floor, in the same run: a bare UDP echo thread over the same kind of sockets (with the
// receive buffer the program's sockets ask for) that parses each packet as OSC and writes the same
// reply, one receive and one send per message, with the same sender and receiver. The hand-off
// floor answers as the program does, from a second thread woken through an eventfd by the
// receiving one; the played program's cases report their ratios to both.
//
// Each case runs for a fixed time and reports replies per second, lost messages and the 50th and
// 99th percentile and the largest round trip: at full speed (the sender writes bursts of packets as
// fast as it can) and at fixed rates. The other cases also report their ratios to the floors'
// medians over all of the floors' repetitions (see SetFloorRatios).
//
// The figures are those of a program that has started: every case at a fixed rate first runs its
// own message stream unmeasured (see WarmUp). The played program's first frames make the GL driver
// allocate and clear its buffers and the document's texture, and compile its shaders on the main
// thread, for about a second after the program first answers; its warm-up lasts until a round in
// which the program takes no new page of memory, which it does while the driver still allocates or
// compiles. The floors and the program without frames have no such start: their warm-up is one
// round of the same stream, which starts their threads and fills their sockets and buffers once.
// SONDRELL_PROGRAM names another build of the program to play (to compare two builds).

#include "BuildPaths.h"
#include "ZBNullConnectionsHost.h"
#include "app/ZBFloorRatios.h"
#include "app/ZBProgramRun.h"
#include "connections/ZBConnections.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "routing/ZBRouter.h"
#include "v_app/v_MainLoop.h"
#include "v_base/v_Time.h"
#include "v_events/v_Event.h"
#include "v_net/v_OSC.h"
#include "v_net/v_Socket.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>
#include <Poco/TemporaryFile.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using S = ZBMessagePartSource;
using T = ValueType;
using Clock = std::chrono::steady_clock;

constexpr int kFaders = 16;
using zbbench::Smoke;

// A case's measured run; a tenth of it in the smoke run, which only shows that the cases run and
// hear replies.
Clock::duration RunTime(std::chrono::milliseconds full) {
    return Smoke() ? full / 10 : full;
}
const Clock::duration kRunTime = RunTime(std::chrono::seconds(2));
// Sequence numbers travel as the float value seq / 2^24, which the faders store and send back
// exactly.
constexpr double kSequenceScale = 16777216.0;
constexpr uint32_t kMaxSequence = 1u << 24;

constexpr auto kWarmUpRound = std::chrono::milliseconds(250);
// A program that keeps taking new pages is measured after this many rounds all the same. The smoke
// run, whose figures no one reads, measures without a warm-up.
const int kMostWarmUpRounds = Smoke() ? 0 : 12;

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A free loopback port for a socket made later.
Poco::UInt16 FreePort() {
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    return probe.address().port();
}

// The packets the sender writes: one per sequence number, to the faders "/fader<i>" in turn, built
// before the run.
class Packets {
public:
    Packets(uint32_t count, int faders) : mStart(count) {
        v::OSCOutboundPacket packet(256);
        for (uint32_t seq = 0; seq < count; ++seq) {
            packet.Clear();
            const std::string address = "/fader" + std::to_string(seq % faders);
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

const Packets& GetPackets(int faders) {
    static std::map<int, Packets> packets;
    auto it = packets.find(faders);
    if (it == packets.end())
        it = packets.emplace(faders, Packets(kMaxSequence / 16, faders)).first;
    return it->second;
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
    double max = 0;
};

class Traffic {
public:
    explicit Traffic(int faders = kFaders)
        : mFaders(faders), mReceiver(Poco::Net::SocketAddress("127.0.0.1", 0)) {
        mReceiver.setReceiveTimeout(Poco::Timespan(0, 50000));
        mReceiver.setReceiveBufferSize(4 * 1024 * 1024);
    }
    Poco::UInt16 ReceiverPort() const { return mReceiver.address().port(); }

    // Sends to the peer for the run time at the rate (0: as fast as possible) while `turn` runs on
    // this thread, then waits a little for late replies; with awaitFirstReply, first for one reply
    // (up to a minute).
    Figures Run(Poco::UInt16 peerPort, double rate, const std::function<void()>& turn,
                Clock::duration runTime = kRunTime, bool awaitFirstReply = Smoke()) {
        const Packets& packets = GetPackets(mFaders);
        if (mSentAt == nullptr) {
            mSentAtSize = packets.Count();
            mSentAt = std::make_unique<std::atomic<Clock::rep>[]>(mSentAtSize);
            for (uint32_t i = 0; i < mSentAtSize; ++i)
                mSentAt[i].store(0, std::memory_order_relaxed);
        }
        mRunFirst = mNextSequence;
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
                    // A late reply to an earlier run is not counted.
                    if (sentAt != 0 && seq >= mRunFirst) {
                        mRoundTrips.push_back(std::chrono::duration<double, std::micro>(
                                                  now - Clock::time_point(Clock::duration(sentAt)))
                                                  .count());
                        ++mReplies;
                    }
                } catch (const osc::Exception&) {
                }
            });
        });
        std::thread sender([&] {
            Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
            const Poco::Net::SocketAddress to("127.0.0.1", peerPort);
            // Sequence 0 would write a fader's value 0, which is no change and sends nothing back. A
            // later run goes on where the last ended, so that a late reply to it is never taken
            // for one of this run.
            const uint32_t first = mNextSequence;
            uint32_t seq = first;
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
                mNextSequence = seq;
                return;
            }
            while (sending.load() && seq < packets.Count()) {
                if (rate > 0) {
                    const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>((seq - first) / rate));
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
            mNextSequence = seq;
        });

        while (Clock::now() - start < runTime)
            turn();
        sending = false;
        sender.join();
        const double seconds = MicrosSince(start) / 1e6;
        // Late replies: keep turning until nothing has come for a while. The smoke run, which only
        // asks that replies come, first waits for one: a program that has just started may still be
        // drawing its first frames, and its short run has ended by then.
        uint64_t seen = mReplies.load();
        Clock::time_point quietSince = Clock::now();
        const Clock::time_point firstReplyDeadline = quietSince + std::chrono::minutes(1);
        while (Clock::now() - quietSince < std::chrono::milliseconds(200) ||
               (awaitFirstReply && mReplies.load() == 0 && Clock::now() < firstReplyDeadline)) {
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
            figures.max = mRoundTrips.back();
        }
        return figures;
    }

private:
    int mFaders;
    Poco::Net::DatagramSocket mReceiver;
    // When each sequence number was sent, in clock ticks (0: not sent); written by the sender,
    // read by the receiver.
    std::unique_ptr<std::atomic<Clock::rep>[]> mSentAt;
    uint32_t mSentAtSize = 0;
    uint32_t mNextSequence = 1;
    uint32_t mRunFirst = 1;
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

// The second floor, the program's own hand-off without the program: one thread receives and parses
// each message and queues it; a second thread, which stands in for the main thread, is woken
// through an eventfd that it polls, takes what is queued and writes the replies. Its figures are
// what a design that routes on a thread other than the receiving one permits.
class HandOffEcho {
public:
    explicit HandOffEcho(Poco::UInt16 replyPort)
        : mSocket(Poco::Net::SocketAddress("127.0.0.1", 0)), mReplyTo("127.0.0.1", replyPort),
          mWake(eventfd(0, EFD_CLOEXEC)) {
        mSocket.setReceiveTimeout(Poco::Timespan(0, 50000));
        mSocket.setReceiveBufferSize(v::kUDPReceiveBufferBytes);
        mReceiver = std::thread([this] { Receive(); });
        mAnswerer = std::thread([this] { Answer(); });
    }
    ~HandOffEcho() {
        mRunning = false;
        mReceiver.join();
        mAnswerer.join();
        close(mWake);
    }
    Poco::UInt16 Port() const { return mSocket.address().port(); }

private:
    struct Reply {
        std::string address;
        float value = 0.0f;
    };

    void Receive() {
        ReceiveLoop(mSocket, mRunning, [&](const char* buffer, int n) {
            try {
                osc::ReceivedMessage message(osc::ReceivedPacket(buffer, n));
                Reply reply{message.AddressPattern(), message.ArgumentsBegin()->AsFloat()};
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mQueue.push_back(std::move(reply));
                }
                // One write per message, as each posted event wakes the main thread.
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = write(mWake, &one, sizeof(one));
            } catch (const std::exception&) {
            }
        });
    }

    void Answer() {
        v::OSCOutboundPacket packet(ZBConnections::kPacketSize);
        std::vector<Reply> taken;
        while (mRunning.load()) {
            pollfd fd = {mWake, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0)
                continue;
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(mWake, &count, sizeof(count));
            {
                std::lock_guard<std::mutex> lock(mLock);
                taken.swap(mQueue);
            }
            for (const Reply& reply : taken) {
                try {
                    packet.Clear();
                    packet << osc::BeginMessage(reply.address.c_str()) << reply.value << osc::EndMessage;
                    mSocket.sendTo(packet.GetData(), static_cast<int>(packet.GetSize()), mReplyTo);
                } catch (const std::exception&) {
                }
            }
            taken.clear();
        }
    }

    Poco::Net::DatagramSocket mSocket;
    Poco::Net::SocketAddress mReplyTo;
    const int mWake;
    std::atomic<bool> mRunning{true};
    std::mutex mLock;
    std::vector<Reply> mQueue;
    std::thread mReceiver;
    std::thread mAnswerer;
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
        mDocument->GetRouter().SetConnections(mSet.get());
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
        mDocument->GetRouter().SetConnections(nullptr);
        mEvents.Dispatch();
    }
    Poco::UInt16 Port() const { return mPort; }
    void Turn() { mLoop->RunTurn(); }

private:
    TestEnvironment mEnvironment;
    ZBDocument::Ptr mDocument{mEnvironment.MakeDocument()};
    v::EventQueue mEvents;
    v::NotificationQueue mNotifications;
    std::unique_ptr<ZBConnections> mSet;
    std::unique_ptr<v::MainLoop> mLoop;
    Poco::UInt16 mPort = 0;
};

void Report(benchmark::State& state, const Figures& f) {
    state.counters["sent"] = f.sent;
    state.counters["replies"] = f.replies;
    state.counters["lost"] = f.sent - f.replies;
    state.counters["replies_per_s"] = f.replies / f.seconds;
    state.counters["p50_us"] = f.p50;
    state.counters["p99_us"] = f.p99;
    state.counters["max_us"] = f.max;
    state.SetItemsProcessed(static_cast<int64_t>(f.replies));
    // The smoke run only shows that the case ran: one that heard no reply did not.
    if (Smoke() && f.replies <= 0)
        state.SkipWithError("no reply came back");
}

// --- The played program

constexpr int kPlayedWidth = 1280;
constexpr int kPlayedHeight = 1024;
const Clock::duration kPlayedRunTime = RunTime(std::chrono::seconds(4));

using zbbench::ProcessSeconds;
using zbbench::ReadText;
using zbbench::Spawn;
using zbbench::Stop;
using zbbench::ThreadSeconds;

// Minor page faults of the whole process so far: each is a page of memory it touched for the first
// time.
double PageFaults(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // minflt is the 8th field after the command's closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 1; i <= 8 && fields >> field; ++i) {
    }
    return field.empty() ? 0.0 : std::stod(field);
}

// The unmeasured warm-up before a case's measured run: the case's own stream at its rate, in rounds
// of kWarmUpRound. Given the process that answers, the rounds go on until one in which it took no new
// page, at most kMostWarmUpRounds; otherwise there is one round. None at full speed, where the
// measured run may need every sequence number, nor in the smoke run. Returns the rounds run.
int WarmUp(Traffic& traffic, Poco::UInt16 port, double rate, const std::function<void()>& turn,
           pid_t answering = -1) {
    if (rate <= 0)
        return 0;
    double faults = answering > 0 ? PageFaults(answering) : 0.0;
    int rounds = 0;
    while (rounds < kMostWarmUpRounds) {
        traffic.Run(port, rate, turn, kWarmUpRound);
        ++rounds;
        if (answering <= 0)
            break;
        const double now = PageFaults(answering);
        if (now == faults)
            break;
        faults = now;
    }
    return rounds;
}

// The played document: 100 stock controls of the kinds the stock layouts use, in a 10 x 10 grid
// that fills the window; the first is the fader "fader0", whose OSC message answers every change
// of its value. Every control has its default OSC message.
void WritePlayedDocument(const std::string& path) {
    const ZBControlType::Type kinds[] = {ZBControlType::FADER, ZBControlType::BUTTON,  ZBControlType::RADIAL,
                                         ZBControlType::LABEL, ZBControlType::ENCODER, ZBControlType::XY,
                                         ZBControlType::RADIO, ZBControlType::TEXT,    ZBControlType::RADAR,
                                         ZBControlType::BOX};
    ZBDocument::Ptr document(new ZBDocument());
    document->SetSize(kPlayedWidth, kPlayedHeight);
    const float width = kPlayedWidth / 10.0f;
    const float height = kPlayedHeight / 10.0f;
    for (int i = 0; i < 100; ++i) {
        const ZBControlType::Type kind = kinds[(i + i / 10) % 10];
        ZBControl::Ptr control = ZBControlFactory::CreateControl(i == 0 ? ZBControlType::FADER : kind);
        control->SetName(i == 0 ? std::string("fader0") : ZBControlType::ToString(kind) + std::to_string(i));
        control->SetFrame(
            v::Rectangle<float>((i % 10) * width + 4, (i / 10) * height + 4, width - 8, height - 8));
        document->GetRoot()->AddChild(control);
        ZBControlFactory::AddOSCMessage(control);
    }
    ZBControl::Ptr fader = document->GetRoot()->GetChildren()[0];
    fader->GetOSCMessages().at(0)->SetFeedback(true);
    fader->GetOSCMessages().at(0)->SetNoDuplicates(false);
    ZBDocumentLoader::SaveDocumentToXML(document, path, false);
}

// The program in play mode on an X server of its own, with the played document and one UDP
// connection on the loopback address that listens on Port() and answers to the reply port.
class PlayedProgram {
public:
    explicit PlayedProgram(Poco::UInt16 replyPort) {
        mRoot.createDirectories();
        for (const char* sub : {"home", "config/Sondrell", "runtime", "work"})
            Poco::File(Folder(sub)).createDirectories();
        chmod(Folder("runtime").c_str(), 0700);
        mServer = std::make_unique<zbbench::XServer>(kPlayedWidth, kPlayedHeight, Folder("xvfb.txt"));
        const std::string document = Folder("work") + "/played.sndr";
        WritePlayedDocument(document);
        mPort = FreePort();
        std::ofstream(Folder("config/Sondrell") + "/default.osc.connections")
            << "connection0.enabled: true\nconnection0.type: UDP\nconnection0.host: 127.0.0.1\n"
            << "connection0.portIn: " << mPort << "\nconnection0.portOut: " << replyPort << "\n";

        std::vector<std::string> environment = zbbench::ProgramEnvironment(mRoot.path(), mServer->Display());
        // Read only by builds older than the per-user hand-off socket, which SONDRELL_PROGRAM may
        // name for a comparison: two of them at once must not share the fixed port.
        environment.push_back("SONDRELL_HANDOFF_PORT=" + std::to_string(FreePort()));
        mProgram =
            Spawn({zbbench::ProgramBinary(buildpaths::ProgramBinary()), "--general.renderer.noprobe=true",
                   "--general.usage=false", "--general.ui.editor=false", "--general.ui.window.position.x=0",
                   "--general.ui.window.position.y=0",
                   "--general.ui.window.size.width=" + std::to_string(kPlayedWidth),
                   "--general.ui.window.size.height=" + std::to_string(kPlayedHeight), document},
                  environment, Folder("program.txt"));
    }
    ~PlayedProgram() {
        Stop(mProgram);
        mServer.reset();
        mRoot.remove(true);
    }

    // Waits until the program answers the fader (at most a minute): true when it does.
    bool WaitUntilPlaying(Traffic& traffic) {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            // A probe sent before the program listens is lost: it waits for no reply.
            const Figures probe = traffic.Run(
                mPort, 100, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                std::chrono::milliseconds(300), false);
            if (probe.replies > 0)
                return true;
        }
        return false;
    }

    pid_t Pid() const { return mProgram; }
    Poco::UInt16 Port() const { return mPort; }
    std::string Output() const { return ReadText(Folder("program.txt")); }

private:
    std::string Folder(const std::string& name) const { return mRoot.path() + "/" + name; }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<zbbench::XServer> mServer;
    pid_t mProgram = -1;
    Poco::UInt16 mPort = 0;
};

void BM_Played_FaderEcho(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    Traffic traffic(1);
    PlayedProgram program(traffic.ReceiverPort());
    if (!program.WaitUntilPlaying(traffic)) {
        state.SkipWithError(("the program did not answer: " + program.Output()).c_str());
        return;
    }
    const auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    const int warmUpRounds = WarmUp(traffic, program.Port(), rate, idle, program.Pid());
    Figures figures;
    double mainSeconds = 0;
    double processSeconds = 0;
    double wallSeconds = 0;
    double faults = 0;
    for (auto _ : state) {
        const double main0 = ThreadSeconds(program.Pid());
        const double process0 = ProcessSeconds(program.Pid());
        const double faults0 = PageFaults(program.Pid());
        const Clock::time_point start = Clock::now();
        figures = traffic.Run(program.Port(), rate, idle, kPlayedRunTime);
        wallSeconds = MicrosSince(start) / 1e6;
        mainSeconds = ThreadSeconds(program.Pid()) - main0;
        processSeconds = ProcessSeconds(program.Pid()) - process0;
        faults = PageFaults(program.Pid()) - faults0;
    }
    Report(state, figures);
    // Per second of the whole run, the wait for late replies included.
    state.counters["main_thread_cores"] = mainSeconds / wallSeconds;
    state.counters["process_cores"] = processSeconds / wallSeconds;
    // New pages the program took while measured: a few once every kind of frame has been drawn.
    state.counters["page_faults"] = faults;
    state.counters["warmup_rounds"] = warmUpRounds;
}

// A floor's run: the traffic answered by the echo.
template <typename EchoType>
void RunFloor(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    Traffic traffic;
    EchoType echo(traffic.ReceiverPort());
    const auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    WarmUp(traffic, echo.Port(), rate, idle);
    Figures figures;
    for (auto _ : state)
        figures = traffic.Run(echo.Port(), rate, idle);
    Report(state, figures);
}

void BM_Floor_UDPEcho(benchmark::State& state) {
    RunFloor<Echo>(state);
}

void BM_Floor_UDPHandOff(benchmark::State& state) {
    RunFloor<HandOffEcho>(state);
}

void RunProgram(benchmark::State& state, const std::string& script) {
    const double rate = static_cast<double>(state.range(0));
    Traffic traffic;
    Program program(traffic.ReceiverPort(), script);
    WarmUp(traffic, program.Port(), rate, [&] { program.Turn(); });
    Figures figures;
    for (auto _ : state)
        figures = traffic.Run(program.Port(), rate, [&] { program.Turn(); });
    Report(state, figures);
}

void BM_Program_SixteenFadersEcho(benchmark::State& state) {
    RunProgram(state, "");
}

// Every fader also runs a script on each value change.
void BM_Program_SixteenFadersEchoWithOnValueChanged(benchmark::State& state) {
    RunProgram(state, "local n = 0\nfunction onValueChanged(key) if key == 'x' then n = n + 1 end end\n");
}

// The floors' rates; rate 0: the sender writes as fast as it can.
void FloorRates(benchmark::internal::Benchmark* floor) {
    floor->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->UseRealTime()->Unit(
        benchmark::kSecond);
}
BENCHMARK(BM_Floor_UDPEcho)->Apply(FloorRates);
BENCHMARK(BM_Floor_UDPHandOff)->Apply(FloorRates);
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

BENCHMARK(BM_Played_FaderEcho)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

// The library's own start, with the reporters that set the ratios to the floors (see
// app/ZBFloorRatios.h). The reporters'
// formats follow the library's flags, read here before it takes them off the arguments.
int main(int argc, char** argv) {
    std::string format = "console";
    std::string out;
    std::string outFormat = "json";
    bool tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&argument](const std::string& flag, std::string& into) {
            if (argument.rfind(flag + "=", 0) == 0)
                into = argument.substr(flag.size() + 1);
        };
        value("--benchmark_format", format);
        value("--benchmark_out", out);
        value("--benchmark_out_format", outFormat);
        std::string table;
        value("--benchmark_counters_tabular", table);
        if (!table.empty())
            tabular = table == "true" || table == "1" || table == "yes";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    zbbench::FloorRatioReporter display(zbbench::MakeReporter(format, tabular));
    std::unique_ptr<zbbench::FloorRatioReporter> file;
    if (!out.empty())
        file = std::make_unique<zbbench::FloorRatioReporter>(zbbench::MakeReporter(outFormat, false));
    benchmark::RunSpecifiedBenchmarks(&display, file.get());
    benchmark::Shutdown();
    return 0;
}
