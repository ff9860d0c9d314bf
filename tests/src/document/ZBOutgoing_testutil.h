#pragma once

// A started connection set for the tests of outgoing traffic: MIDI connection 1 sends to the
// loopback output "Synth" and receives from the input "Keys", connection 2 sends to "Drums"; OSC
// connections 1 and 2 send over UDP to two peers on the loopback address, and connection 3 (when
// asked for) listens on a free local port. The log view's pages are open and record every line.
// The test hands the set to what sends through it (a document's router, a test environment's
// connection set); input it receives goes to the router of the active document of the installed
// environment.

#include "connections/ZBConnections.h"
#include "connections/ZBConnections_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "routing/ZBRouter.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_midi/v_MIDI.h"
#include "v_net/v_Socket.h"

#include <Poco/Net/DatagramSocket.h>

#include <memory>
#include <string>
#include <vector>

namespace zbtest {

// Hands input to the router of the environment's active document, as the application's host does.
class RoutingHost : public TestHost {
public:
    RoutingHost(HostState& state, const ZBDocumentEnvironment& environment)
        : TestHost(state), mEnvironment(environment) {}
    void ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                     const ZBConnectionBits<10>& bits) override {
        if (ZBDocument* document = mEnvironment.GetActiveDocument())
            document->GetRouter().OnReceiveMIDI(message, bits);
    }
    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                    const ZBConnectionBits<10>& bits) override {
        if (ZBDocument* document = mEnvironment.GetActiveDocument())
            document->GetRouter().OnReceiveOSC(message, bits);
    }

private:
    const ZBDocumentEnvironment& mEnvironment;
};

// The bytes of every datagram a peer receives.
class DatagramPeer {
public:
    explicit DatagramPeer(v::EventQueue& queue) : mSocket(Poco::Net::SocketAddress("127.0.0.1", 0), nullptr) {
        mSocket.mPacket.SetQueue(&queue);
        mSocket.mPacket.AddHandler(
            v::EventHandler<DatagramPeer, Poco::SharedPtr<v::UDPReceivedPacket>>(this, &DatagramPeer::On));
    }
    bool On(void*, Poco::SharedPtr<v::UDPReceivedPacket>& packet) {
        received.emplace_back(packet->GetBytes(), packet->GetSize());
        return false;
    }
    int Port() const { return mSocket.GetAddress().port(); }
    v::UDPSocket& Socket() { return mSocket; }

    std::vector<std::string> received;

private:
    v::UDPSocket mSocket;
};

class OutgoingHarness {
public:
    // Input the set receives goes to the active document of the environment (kept by the caller),
    // as the application's host hands it to its own; without one it goes nowhere.
    explicit OutgoingHarness(bool listen = false, const ZBDocumentEnvironment& environment =
                                                      ZBDocumentEnvironment::NoApplication()) {
        mState.folder = mFolder.Path();
        mDevices->AddPair("Synth", "synth");
        mDevices->AddOutput("Drums", "drums");
        mDevices->AddInput("Keys", "keys");
        v::PdrMIDI::Options options;
        options.devices = std::move(mDevicesOwned);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = &mState.events;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        mState.midi = mMIDI.get();
        mState.events.Dispatch();
        mState.logOpen = true;

        mSet = std::make_unique<ZBConnections>(std::make_unique<RoutingHost>(mState, environment));
        ZBConnections::MIDIList midi(10);
        midi[0] = {true, "Synth", "Keys"};
        midi[1] = {true, "Drums", ""};
        mSet->AssignMIDIConnections(midi);
        ZBConnections::OSCList osc(10);
        osc[0] = Sender(mPeer1.Port());
        osc[1] = Sender(mPeer2.Port());
        if (listen) {
            listenPort = FreePort();
            osc[2].enabled = true;
            osc[2].portIn = listenPort;
            osc[2].zeroConfPreset = ZBZeroConfPreset::DISABLED;
        }
        mSet->AssignOSCConnections(osc);
        mSet->AssignBridgeConnections(ZBConnections::BridgeList(5));
        mSet->Start();
    }
    ~OutgoingHarness() {
        mSet->Stop();
        mSet.reset();
        mState.events.Dispatch();
        mMIDI.reset();
        mState.events.Dispatch();
        v::MIDI::GetParameters().clear();
    }
    OutgoingHarness(const OutgoingHarness&) = delete;
    OutgoingHarness& operator=(const OutgoingHarness&) = delete;

    // The lines of the log view's pages since the last call.
    std::vector<std::string> Log() { return mState.log.Take(); }
    // The log line of a packet sent over OSC connection n (1-based).
    std::string OSCLine(size_t n) const {
        return "osc SEND " + mSet->GetOSCConnections().at(n - 1).destination.toString();
    }
    // Every send to an output, one entry each, taken.
    std::vector<std::vector<uint8_t>> TakeMIDI(const std::string& output) {
        std::vector<std::vector<uint8_t>> all = mDevices->GetSent(output);
        size_t& seen = output == "synth.out" ? mSeenSynth : mSeenDrums;
        std::vector<std::vector<uint8_t>> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }

    ZBConnections& Set() { return *mSet; }
    HostState& State() { return mState; }
    v::LoopbackMIDIDevices& Devices() { return *mDevices; }
    DatagramPeer& Peer1() { return mPeer1; }
    DatagramPeer& Peer2() { return mPeer2; }

    int listenPort = -1;

private:
    static ZBOSCConnectionDescription Sender(int port) {
        ZBOSCConnectionDescription d;
        d.enabled = true;
        d.host = "127.0.0.1";
        d.portOut = port;
        d.zeroConfPreset = ZBZeroConfPreset::DISABLED;
        return d;
    }
    // A port nothing listens on right now.
    static int FreePort() {
        Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        return probe.address().port();
    }

    TempFolder mFolder;
    HostState mState;
    std::unique_ptr<v::LoopbackMIDIDevices> mDevicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
    v::LoopbackMIDIDevices* mDevices = mDevicesOwned.get();
    std::unique_ptr<v::PdrMIDI> mMIDI;
    DatagramPeer mPeer1{mState.events};
    DatagramPeer mPeer2{mState.events};
    std::unique_ptr<ZBConnections> mSet;
    size_t mSeenSynth = 0;
    size_t mSeenDrums = 0;
};

} // namespace zbtest
