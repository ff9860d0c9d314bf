/*
 * Drives the MIDI manager over loopback devices, from scanning, opening and disposal through
 * sending and receiving to the saved device setup and the rescan thread. The fixture hands its own
 * event queue to the manager, so events pile up until a test flushes, and the recorder then turns
 * them into text lines in delivery order. A typical test fills the device list, calls Start and
 * Flush, empties the recorder with Take, changes something, scans, flushes and compares. After
 * Start the manager owns the devices, and the test reaches them through a plain pointer that is
 * good only while that manager lives.
 */
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_midi/v_MIDI.h"
#include "v_settings/v_Log.h"

#include "TestSupport.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using MIDIBytes = std::vector<uint8_t>;

// Collects the texts of the records written to some loggers.
using Capture = testsupport::CaptureChannel;

// Writes every manager and endpoint event as one line, in delivery order.
class MIDIRecorder {
public:
    // The handlers are bound to this object, so it must outlive the manager it watches. In the
    // fixture it is declared before the manager and is therefore destroyed after it.
    void Watch(v::MIDI& midi) {
        midi.mEndpointAdded.AddHandler(
            v::EventHandler<MIDIRecorder, v::MIDIEndpoint*>(this, &MIDIRecorder::OnAdded));
        midi.mEndpointRemoved.AddHandler(
            v::EventHandler<MIDIRecorder, v::MIDIEndpoint*>(this, &MIDIRecorder::OnRemoved));
        midi.mEndpointChanged.AddHandler(
            v::EventHandler<MIDIRecorder, v::MIDIEndpoint*>(this, &MIDIRecorder::OnChanged));
    }
    // The handler sits on the endpoint, not on the manager. A device that is unplugged and comes
    // back gets a new endpoint, which has to be listened to again.
    void Listen(v::MIDIEndpoint* endpoint) {
        endpoint->mMessageReceived.AddHandler(
            v::EventHandler<MIDIRecorder, Poco::SharedPtr<v::MIDIMessage>>(this, &MIDIRecorder::OnMessage));
    }
    // Records need three things: detection switched on, this handler, and a message handler on the
    // same endpoint. Without the last, nothing is reported, as MessagesWithoutListenersAreDropped
    // shows.
    void ListenRPN(v::MIDIEndpoint* endpoint) {
        endpoint->SetRPNDetection(true);
        endpoint->mRPNReceived.AddHandler(
            v::EventHandler<MIDIRecorder, v::MIDIRPNMessage>(this, &MIDIRecorder::OnRPN));
    }

    // Swapping leaves the list empty, so each comparison covers what was delivered since the
    // previous call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        lines.swap(mLines);
        return lines;
    }

    // Copies of the delivered messages, which stay readable after the event's shared object is
    // gone. Take() does not clear them or the records below.
    std::vector<v::MIDIMessage> messages;
    std::vector<v::MIDIRPNMessage> records;
    // Called inside the removed handler after it has been recorded.
    std::function<void(v::MIDIEndpoint*)> onRemoved;

private:
    static std::string Describe(const v::MIDIEndpoint* endpoint) {
        return std::string(endpoint->IsInput() ? "in " : "out ") + endpoint->GetName();
    }
    bool OnAdded(void*, v::MIDIEndpoint*& endpoint) {
        mLines.push_back("added " + Describe(endpoint));
        return false;
    }
    bool OnRemoved(void*, v::MIDIEndpoint*& endpoint) {
        // The endpoint is still valid while the removed handlers run.
        mLines.push_back("removed " + Describe(endpoint));
        if (onRemoved)
            onRemoved(endpoint);
        return false;
    }
    bool OnChanged(void*, v::MIDIEndpoint*& endpoint) {
        mLines.push_back("changed " + Describe(endpoint) + (endpoint->IsActive() ? " on" : " off"));
        return false;
    }
    bool OnMessage(void* /*sender*/, Poco::SharedPtr<v::MIDIMessage>& message) {
        messages.push_back(*message);
        return false;
    }
    bool OnRPN(void*, v::MIDIRPNMessage& record) {
        records.push_back(record);
        return false;
    }

    std::vector<std::string> mLines;
};

// Gives each test its own queue, recorder and log capture, and builds managers whose scans and
// event delivery the test controls step by step.
class MIDITest : public ::testing::Test {
protected:
    void SetUp() override {
        mCapture = new Capture;
        // The old channels are stored in the order of these names. TearDown pairs them with its
        // own list by position, so both lists must stay in the same order.
        for (const char* name : {"v", "v.juce.PdrMIDI"}) {
            Poco::Logger& logger = v::GetLogger(name);
            mOldChannels.push_back(logger.getChannel());
            logger.setChannel(mCapture);
            // At trace level a record reaches the capture whatever its priority.
            logger.setLevel(Poco::Message::PRIO_TRACE);
        }
        // These parameters are reached without a manager and so outlive one. A deviceSetup left by
        // an earlier test would disable devices in this one.
        v::MIDI::GetParameters().clear();
    }
    void TearDown() override {
        // The manager goes while its queue still exists, then leftovers in the queue are
        // dispatched while the recorder is alive. The old log channels come back last, so records
        // written during this still go to the capture.
        mMIDI.reset();
        mQueue.Dispatch();
        v::MIDI::GetParameters().clear();
        const char* names[] = {"v", "v.juce.PdrMIDI"};
        for (size_t i = 0; i < mOldChannels.size(); ++i)
            v::GetLogger(names[i]).setChannel(mOldChannels[i]);
    }

    // A manager over fresh loopback devices (filled by the test first); the scan inside the
    // constructor runs at once.
    v::PdrMIDI& Start(const std::string& deviceSetup = std::string()) {
        // Has to be in place before the manager is built, because the scan in its constructor
        // already applies the disabled names.
        if (!deviceSetup.empty())
            v::MIDI::GetParameters()["deviceSetup"] = deviceSetup;
        v::PdrMIDI::Options options;
        // Ownership moves to the manager and leaves mDevicesOwned empty, so another Start needs a
        // new list first. mDevices still points at the moved object.
        options.devices = std::move(mDevicesOwned);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = &mQueue;
        options.audio = false;
        // Without the rescan thread, later scans happen just where a test asks for them, which
        // makes the recorded events exact.
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        // The first scan has already run, but its events are still queued, so handlers added here
        // receive them at the next flush.
        mRecorder.Watch(*mMIDI);
        return *mMIDI;
    }

    // Destroys the manager and starts a new one over the same devices, with a device setup.
    v::PdrMIDI& Restart(const std::string& deviceSetup) {
        // The lists are copied before the old manager is destroyed, because it owns what mDevices
        // points to. Names and identifiers are carried over; sent bytes and open counts start
        // afresh.
        auto devices = std::make_unique<v::LoopbackMIDIDevices>();
        // Keep the device list: the new service lists the same devices.
        for (const auto& device : mDevices->GetInputDevices())
            devices->AddInput(device.name, device.identifier);
        for (const auto& device : mDevices->GetOutputDevices())
            devices->AddOutput(device.name, device.identifier);
        // From here until it is set again below, mDevices points at a destroyed object.
        // Dispatching and then discarding the lines keeps events of the old manager out of the
        // next comparison. References to the old manager that a test still holds are dead after
        // this.
        mMIDI.reset();
        mQueue.Dispatch();
        mRecorder.Take();
        mDevices = devices.get();
        mDevicesOwned = std::move(devices);
        return Start(deviceSetup);
    }

    void Flush() { mQueue.Dispatch(); }

    // Must be declared before mDevices, whose initial value is taken from it.
    std::unique_ptr<v::LoopbackMIDIDevices> mDevicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
    v::LoopbackMIDIDevices* mDevices = mDevicesOwned.get();
    v::EventQueue mQueue;
    MIDIRecorder mRecorder;
    std::unique_ptr<v::PdrMIDI> mMIDI;
    Poco::AutoPtr<Capture> mCapture;
    std::vector<Poco::Channel::Ptr> mOldChannels;
};

// The saved text is compared byte for byte, so the blank line after the declaration and the
// missing line break at the end both count.
const char* const kEmptySetup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n</DEVICESETUP>";

// ---------------------------------------------------------------------------------------------------------
// Endpoint lifecycle

TEST_F(MIDITest, ScanAnnouncesAndOpensDevicesThroughTheQueue) {
    // One call makes two devices of the same name, synth.in and synth.out, and what is sent to the
    // output arrives at the input. Pad is an input alone, which is why two inputs and one output
    // are expected.
    mDevices->AddPair("Synth", "synth");
    mDevices->AddInput("Pad", "pad");
    v::PdrMIDI& midi = Start();

    // Queued: nothing reaches the handlers before the flush.
    ASSERT_EQ(midi.GetInputs().size(), 2u);
    ASSERT_EQ(midi.GetOutputs().size(), 1u);
    EXPECT_TRUE(mRecorder.Take().empty());
    Flush();
    // Each event delivers all its payloads at the place it first became pending.
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"added in Synth", "added in Pad", "added out Synth",
                                        "changed in Synth on", "changed in Pad on", "changed out Synth on"}));
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 1);
    EXPECT_EQ(mDevices->CountOpen("synth.out"), 1);
    EXPECT_EQ(mDevices->CountOpen("pad"), 1);

    // A scan that finds the same devices changes nothing.
    midi.ScanDevices();
    Flush();
    EXPECT_TRUE(mRecorder.Take().empty());
    // Still 1 and not 2: the second scan did not open the device again.
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 1);

    // Announcing repeats the added events, inputs first.
    midi.AnnounceEndpoints();
    Flush();
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"added in Synth", "added in Pad", "added out Synth"}));
}

TEST_F(MIDITest, UnpluggedDeviceIsRemovedClosedAndDisposedAfterItsRemovedEvent) {
    mDevices->AddPair("Synth", "synth");
    mDevices->AddInput("Pad", "pad");
    v::PdrMIDI& midi = Start();
    Flush();
    mRecorder.Take();

    mDevices->RemoveInput("pad");
    midi.ScanDevices();
    // The scan itself closes the device, while the endpoint object stays in the disposal list
    // until its removed event has been delivered.
    EXPECT_EQ(mDevices->CountOpen("pad"), 0);
    EXPECT_EQ(midi.FindInput("Pad"), nullptr);
    EXPECT_EQ(midi.GetPendingDisposals(), 1u);
    Flush();
    // Removal gives a single line: closing the device on this path raises no changed event.
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"removed in Pad"}));
    EXPECT_EQ(midi.GetPendingDisposals(), 0u);

    // Plugged in again: a new endpoint, enabled.
    mDevices->AddInput("Pad", "pad");
    midi.ScanDevices();
    Flush();
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"added in Pad", "changed in Pad on"}));
}

TEST_F(MIDITest, EndpointRemovedDuringAFlushOutlivesItsOwnRemovedEvent) {
    mDevices->AddInput("A", "a");
    mDevices->AddInput("B", "b");
    v::PdrMIDI& midi = Start();
    Flush();
    mRecorder.Take();

    // While the removed event of A is delivered, B goes too: its removed event waits for the next
    // flush, while the disposal event (already pending for A) would deliver B in this one.
    mRecorder.onRemoved = [&](v::MIDIEndpoint* endpoint) {
        // The name check keeps the handler from scanning again when B's own removed event is
        // delivered in the second flush.
        if (endpoint->GetName() == "A") {
            mDevices->RemoveInput("b");
            midi.ScanDevices();
        }
    };
    mDevices->RemoveInput("a");
    midi.ScanDevices();
    Flush();
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"removed in A"}));
    // Disposal waits while any removed event is pending: neither A nor B is gone yet.
    EXPECT_EQ(midi.GetPendingDisposals(), 2u);
    Flush();
    // The handler reads B's name: the endpoint must still be alive.
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"removed in B"}));
    EXPECT_EQ(midi.GetPendingDisposals(), 0u);
}

TEST_F(MIDITest, DisablingClosesAndEnablingReopensAtTheNextScan) {
    mDevices->AddPair("Synth", "synth");
    v::PdrMIDI& midi = Start();
    Flush();
    mRecorder.Take();
    v::MIDIEndpoint* input = midi.FindInput("Synth");
    v::MIDIEndpoint* output = midi.FindOutput("Synth");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    // SetActive just sets the wish. The closing and the changed event both come with the next
    // scan, so a test must scan before it looks for either.
    EXPECT_TRUE(input->SetActive(false));
    output->SetActive(false);
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 1); // nothing happens before the scan
    midi.ScanDevices();
    Flush();
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"changed in Synth off", "changed out Synth off"}));
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 0);
    EXPECT_EQ(mDevices->CountOpen("synth.out"), 0);

    // A disabled output has no device: nothing is sent.
    midi.Send(output, v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 60, 100));
    EXPECT_TRUE(mDevices->GetSent("synth.out").empty());

    input->SetActive(true);
    midi.ScanDevices();
    Flush();
    // The output is still disabled, so the scan reports the input alone.
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"changed in Synth on"}));
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 1);
}

TEST_F(MIDITest, DeviceThatFailsToOpenIsMarkedDisabledAndNotRetried) {
    mDevices->AddInput("Broken", "broken");
    mDevices->SetOpenFails("broken", true);
    v::PdrMIDI& midi = Start();
    Flush();
    // A failed open looks to listeners like a device that was switched off: it is announced first
    // and then reported as off.
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"added in Broken", "changed in Broken off"}));
    EXPECT_TRUE(mCapture->Mentions("Trying to open input port: 'Broken'"));
    EXPECT_TRUE(mCapture->Mentions("FAILED!"));

    // The device could be opened now, but the failure left its endpoint disabled, and a scan opens
    // enabled endpoints alone.
    mDevices->SetOpenFails("broken", false);
    midi.ScanDevices();
    Flush();
    EXPECT_TRUE(mRecorder.Take().empty());
    EXPECT_EQ(mDevices->CountOpen("broken"), 0);
}

TEST_F(MIDITest, LookupsByNameAndPosition) {
    mDevices->AddInput("Twin", "twin-1");
    mDevices->AddInput("Twin", "twin-2");
    mDevices->AddOutput("Synth", "synth");
    v::PdrMIDI& midi = Start();

    // Two devices of one name give two endpoints; the lookup answers the first.
    ASSERT_EQ(midi.GetInputs().size(), 2u);
    EXPECT_EQ(midi.FindInput("Twin"), midi.GetInput(0));
    EXPECT_EQ(midi.FindInput("Twin")->GetIdentifier(), "twin-1");
    EXPECT_EQ(midi.GetInput(1)->GetIdentifier(), "twin-2");
    // There are two inputs, so position 2 is one past the end. Out of range gives null, not an
    // exception.
    EXPECT_EQ(midi.GetInput(2), nullptr);
    EXPECT_NE(midi.FindOutput("Synth"), nullptr);
    // Names are compared with case, and inputs and outputs are searched apart: Twin exists, but
    // not as an output.
    EXPECT_EQ(midi.FindOutput("synth"), nullptr);
    EXPECT_EQ(midi.FindOutput("Twin"), nullptr);
    EXPECT_EQ(midi.GetOutput(1), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Sending and receiving

TEST_F(MIDITest, LoopbackCarriesShortAndSystemExclusiveMessages) {
    mDevices->AddPair("Synth", "synth");
    v::PdrMIDI& midi = Start();
    v::MIDIEndpoint* input = midi.FindInput("Synth");
    v::MIDIEndpoint* output = midi.FindOutput("Synth");
    mRecorder.Listen(input);

    // Messages of three, two and one bytes and a longer system-exclusive one. The status byte
    // joins type and channel: 0x90 | 3 = 0x93, and 0xC0 | 15 = 0xCF.
    const v::MIDIMessage sent[] = {
        v::MIDIMessage(3, v::MIDIMessage::NOTE_ON, 60, 100),
        v::MIDIMessage(0, v::MIDIMessage::PITCHBEND, 8192, 0),
        v::MIDIMessage(15, v::MIDIMessage::PROGRAMCHANGE, 7, 0),
        v::MIDIMessage(0, v::MIDIMessage::CLOCK, 0, 0),
        v::MIDIMessage::FromHexString("F0 7E 7F 06 01 F7"),
    };
    for (const v::MIDIMessage& message : sent)
        midi.Send(output, message);
    // Checked before any flush: sending reaches the device at once, and only the receiving side
    // goes through the queue.
    EXPECT_EQ(
        mDevices->GetSent("synth.out"),
        (std::vector<MIDIBytes>{
            {0x93, 60, 100}, {0xE0, 0x00, 0x40}, {0xCF, 7}, {0xF8}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));

    EXPECT_TRUE(mRecorder.messages.empty()); // queued
    Flush();
    ASSERT_EQ(mRecorder.messages.size(), std::size(sent));
    // Equals ignores the time, so it does not matter that a message is received at another time
    // than it was built.
    for (size_t i = 0; i < std::size(sent); ++i)
        EXPECT_TRUE(mRecorder.messages[i].Equals(sent[i]))
            << i << ": " << mRecorder.messages[i].ToHexString();
    EXPECT_EQ(mRecorder.messages[0].GetChannel(), 3);
    // The two bytes 00 40 are joined again on receipt: 0x00 + 0x40 * 128 = 8192.
    EXPECT_EQ(mRecorder.messages[1].GetData1(), 8192);
}

TEST_F(MIDITest, SendSkipsWhatHasNoBytesOrNoOutput) {
    mDevices->AddPair("Synth", "synth");
    v::PdrMIDI& midi = Start();
    v::MIDIEndpoint* input = midi.FindInput("Synth");
    v::MIDIEndpoint* output = midi.FindOutput("Synth");

    // It has the system-exclusive type but no payload, so there are no bytes to send.
    v::MIDIMessage emptySysex(0, v::MIDIMessage::SYSTEMEXCLUSIVE, 0, 0);
    midi.Send(output, emptySysex);
    midi.Send(output, v::MIDIMessage());
    midi.Send(output, v::MIDIMessage(0, 0xF4, 1, 2)); // not a kind
    // An input as the target is ignored, and so is null below. Neither call raises an error.
    midi.Send(input, v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 60, 100));
    midi.Send(nullptr, v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 60, 100));
    EXPECT_TRUE(mDevices->GetSent("synth.out").empty());

    // Data values above 127 would reach the receiver as status bytes: only 7 bits go out.
    midi.Send(output, v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 200, 255));
    // 200 is 0xC8 and keeps 0x48 in its low seven bits; 255 keeps 0x7F.
    EXPECT_EQ(mDevices->GetSent("synth.out"), (std::vector<MIDIBytes>{{0xB0, 0x48, 0x7F}}));
}

// Unlike ParseAll, which takes its buffer as complete, the input is a stream: the running status,
// a half-read message and an open system-exclusive message carry over from one Inject call to the
// next.
TEST_F(MIDITest, InputParsesRunningStatusSplitSysexAndRealTimeBytes) {
    mDevices->AddInput("Keys", "keys");
    v::PdrMIDI& midi = Start();
    mRecorder.Listen(midi.FindInput("Keys"));

    // After 90 3C 64 the bytes 3E 64 reuse status 90. The single 40 waits for the 00 that opens
    // the next call, which makes 90 40 00.
    mDevices->Inject("keys", {0x90, 0x3C, 0x64, 0x3E, 0x64, 0x40}); // running status, third incomplete
    // The clock is delivered at once, before the message it interrupts, and does not become part
    // of its payload: F8 is expected ahead of F0010203F7.
    mDevices->Inject("keys", {0x00, 0xF0, 0x01, 0xF8, 0x02});       // completes it; sysex with a clock inside
    mDevices->Inject("keys", {0x03, 0xF7, 0xC1, 0x05, 0x06});       // sysex ends; program change, running
    // Had the running status C1 survived the F4, 3C and 64 would have come out as two more program
    // changes.
    mDevices->Inject("keys", {0xF4, 0x3C, 0x64});                   // undefined status ends running status
    Flush();

    std::vector<std::string> received;
    for (const v::MIDIMessage& message : mRecorder.messages)
        received.push_back(message.ToHexString());
    EXPECT_EQ(received,
              (std::vector<std::string>{"903C64", "903E64", "904000", "F8", "F0010203F7", "C105", "C106"}));
}

TEST_F(MIDITest, MessagesWithoutListenersAreDropped) {
    mDevices->AddPair("Synth", "synth");
    v::PdrMIDI& midi = Start();
    v::MIDIEndpoint* input = midi.FindInput("Synth");
    v::MIDIEndpoint* output = midi.FindOutput("Synth");
    // RPN detection on, an RPN listener, but no message handler: neither event is raised.
    mRecorder.ListenRPN(input);
    midi.Send(output, v::MIDIRPNMessage(0, 0, 5, false));
    Flush();
    EXPECT_TRUE(mRecorder.records.empty());
    EXPECT_TRUE(mRecorder.messages.empty());
}

TEST_F(MIDITest, RPNAndNRPNRecordsAreDetectedOnReceipt) {
    mDevices->AddPair("Synth", "synth");
    v::PdrMIDI& midi = Start();
    v::MIDIEndpoint* input = midi.FindInput("Synth");
    v::MIDIEndpoint* output = midi.FindOutput("Synth");
    mRecorder.Listen(input);

    // Without detection the control changes only arrive as messages.
    midi.Send(output, v::MIDIRPNMessage(0, 0, 5, false));
    Flush();
    // One record is sent as six control changes, two each for the parameter, the value and the
    // closing pair of 127s.
    EXPECT_EQ(mRecorder.messages.size(), 6u);
    EXPECT_TRUE(mRecorder.records.empty());

    mRecorder.ListenRPN(input);
    midi.Send(output, v::MIDIRPNMessage(2, 0, 5, false));
    midi.Send(output, v::MIDIRPNMessage(9, 258, 1000, true));
    Flush();
    // Each record gives a 7-bit report at controller 6 and the full value at controller 38.
    ASSERT_EQ(mRecorder.records.size(), 4u);
    // 1000 = 7 * 128 + 104, so controller 6 first reports 7, and controller 38 completes it to
    // 1000. The value 5 has a high part of 0, hence 0 and then 5.
    const struct {
        int channel, parameter, value;
        bool nrpn;
    } expected[] = {{2, 0, 0, false}, {2, 0, 5, false}, {9, 258, 7, true}, {9, 258, 1000, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mRecorder.records[i].GetChannel(), expected[i].channel) << i;
        EXPECT_EQ(mRecorder.records[i].GetParameter(), expected[i].parameter) << i;
        EXPECT_EQ(mRecorder.records[i].GetValue(), expected[i].value) << i;
        EXPECT_EQ(mRecorder.records[i].IsNRPN(), expected[i].nrpn) << i;
    }
}

TEST_F(MIDITest, SendToAllGoesToEveryOutputInOrder) {
    mDevices->AddOutput("One", "one");
    mDevices->AddOutput("Two", "two");
    v::PdrMIDI& midi = Start();

    midi.SendToAll(v::MIDIRPNMessage(1, 0, 8192, false));
    // 8192 is 64 * 128, so controller 6 carries 0x40 and controller 38 carries 0. The status is
    // 0xB0 | 1.
    const std::vector<MIDIBytes> six = {{0xB1, 101, 0}, {0xB1, 100, 0},   {0xB1, 6, 0x40},
                                        {0xB1, 38, 0},  {0xB1, 101, 127}, {0xB1, 100, 127}};
    EXPECT_EQ(mDevices->GetSent("one"), six);
    EXPECT_EQ(mDevices->GetSent("two"), six);

    // The device keeps what it was sent earlier, so these two follow the first six, at positions 6
    // and 7 of 8.
    midi.SendToAll(std::vector<v::MIDIMessage>{v::MIDIMessage(0, v::MIDIMessage::START, 0, 0),
                                               v::MIDIMessage(0, v::MIDIMessage::STOP, 0, 0)});
    EXPECT_EQ(mDevices->GetSent("two").size(), 8u);
    EXPECT_EQ(mDevices->GetSent("two")[6], (MIDIBytes{0xFA}));
    EXPECT_EQ(mDevices->GetSent("two")[7], (MIDIBytes{0xFC}));
}

// ---------------------------------------------------------------------------------------------------------
// Device setup

TEST_F(MIDITest, DeviceSetupWithNothingDisabledIsTheBareDocument) {
    mDevices->AddPair("Synth", "synth");
    // Just the disabled names are saved. A device the setup does not mention counts as enabled, so
    // with nothing disabled there is nothing to list.
    EXPECT_EQ(Start().GetDeviceSetupXML(), kEmptySetup);
}

TEST_F(MIDITest, DisabledEndpointsSurviveARestartThroughTheDeviceSetup) {
    mDevices->AddPair("Synth", "synth");
    mDevices->AddInput("Pad", "pad");
    v::PdrMIDI& midi = Start();
    // No scan is needed between these calls and the saving: the text follows the endpoints' flags
    // even while their devices are still open.
    midi.FindInput("Pad")->SetActive(false);
    midi.FindOutput("Synth")->SetActive(false);
    const std::string xml = midi.GetDeviceSetupXML();
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n"
                   "\t\t<input active=\"0\"><![CDATA[Pad]]></input>\n"
                   "\t\t<output active=\"0\"><![CDATA[Synth]]></output>\n"
                   "</DEVICESETUP>");

    // This destroys the manager behind midi, so the lines below use the new reference alone.
    v::PdrMIDI& again = Restart(xml);
    ASSERT_NE(again.FindInput("Pad"), nullptr);
    EXPECT_FALSE(again.FindInput("Pad")->IsActive());
    EXPECT_TRUE(again.FindInput("Synth")->IsActive());
    EXPECT_FALSE(again.FindOutput("Synth")->IsActive());
    EXPECT_EQ(mDevices->CountOpen("pad"), 0);
    EXPECT_EQ(mDevices->CountOpen("synth.out"), 0);
    EXPECT_EQ(mDevices->CountOpen("synth.in"), 1);
    // Both saved names matched a present device, and the endpoint's own flag now holds that state.
    // The list of remembered names is for absent devices.
    EXPECT_TRUE(again.GetDisabledInputNames().empty());
    // Reading a setup and writing it again gives the same text, so repeated restarts do not change
    // it.
    EXPECT_EQ(again.GetDeviceSetupXML(), xml);
}

TEST_F(MIDITest, AbsentDisabledDeviceStaysDisabledAndComesBackDisabled) {
    mDevices->AddInput("Pad", "pad");
    v::PdrMIDI& midi = Start();
    midi.FindInput("Pad")->SetActive(false);
    midi.ScanDevices();

    // Unplugged: the name is remembered and still saved.
    mDevices->RemoveInput("pad");
    midi.ScanDevices();
    // When a disabled device disappears, its name moves from the endpoint to this list, and it
    // moves back when the device returns. An enabled device leaves no such trace and comes back
    // enabled.
    EXPECT_EQ(midi.GetDisabledInputNames(), (std::vector<std::string>{"Pad"}));
    const std::string xml = midi.GetDeviceSetupXML();
    EXPECT_NE(xml.find("<input active=\"0\"><![CDATA[Pad]]></input>"), std::string::npos);

    // Plugged in again: listed, disabled, not opened; enabling opens it at the next scan.
    mDevices->AddInput("Pad", "pad");
    midi.ScanDevices();
    Flush();
    // Drops the added and removed lines so far, so that the last comparison sees the enabling
    // alone.
    mRecorder.Take();
    v::MIDIEndpoint* pad = midi.FindInput("Pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->IsActive());
    EXPECT_EQ(mDevices->CountOpen("pad"), 0);
    EXPECT_TRUE(midi.GetDisabledInputNames().empty());
    pad->SetActive(true);
    midi.ScanDevices();
    Flush();
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"changed in Pad on"}));
    EXPECT_EQ(mDevices->CountOpen("pad"), 1);

    // In the next run, an absent disabled name is written again.
    v::PdrMIDI& again = Restart("<DEVICESETUP><output active=\"0\"><![CDATA[Gone]]></output></DEVICESETUP>");
    EXPECT_EQ(again.GetDisabledOutputNames(), (std::vector<std::string>{"Gone"}));
    EXPECT_NE(again.GetDeviceSetupXML().find("<output active=\"0\"><![CDATA[Gone]]></output>"),
              std::string::npos);
}

TEST_F(MIDITest, DeviceSetupReading) {
    // The first two rows settle duplicates: A, A gives one A, while A, B, A keeps all three. The
    // third shows that the root's name and the value of active play no part, and that empty,
    // unknown and nested elements give no name. In the rows that fail to parse, names read before
    // the error are dropped too: the unclosed document does not yield its A. An external entity
    // counts as such a failure.
    const struct {
        const char* xml;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        bool logged;
    } cases[] = {
        {"<DEVICESETUP><input><![CDATA[A]]></input><input><![CDATA[A]]></input></DEVICESETUP>",
         {"A"},
         {},
         false},
        {"<DEVICESETUP><input>A</input><input>B</input><input>A</input></DEVICESETUP>",
         {"A", "B", "A"},
         {},
         false},
        {"<x><output "
         "active=\"1\">O</output><input/><input></input><other>Z</other><g><input>N</input></g></x>",
         {},
         {"O"},
         false},
        {"not XML at all", {}, {}, true},
        {"<DEVICESETUP><input>A</input>", {}, {}, true},
        {"<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><d><input>&e;</input></d>", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new capture for each row, because the record of an earlier failing row would otherwise
        // still be found.
        mCapture = new Capture;
        v::GetLogger("v").setChannel(mCapture);
        v::PdrMIDI& midi = Start(c.xml);
        // No devices are plugged in, so no name is matched to an endpoint and the lists show just
        // what was read.
        EXPECT_EQ(midi.GetDisabledInputNames(), c.inputs);
        EXPECT_EQ(midi.GetDisabledOutputNames(), c.outputs);
        EXPECT_EQ(mCapture->Mentions("MIDI: Failed to parse deviceSetup XML: '"), c.logged);
        // Start has moved the device list into this manager, so the next row needs a new one, and
        // mDevices has to follow it. Resetting first means no manager is left using the old list.
        mMIDI.reset();
        mDevicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
        mDevices = mDevicesOwned.get();
    }
}

TEST_F(MIDITest, DeviceSetupKeepsAwkwardNamesReadable) {
    // "]]>" inside a name must not end the CDATA section; names that XML cannot hold are left out.
    mDevices->AddInput("a]]>b]]>", "odd");
    // XML 1.0 has no way to write the control character 7, not even escaped, so this name cannot
    // be stored.
    mDevices->AddInput("Bell\x07", "bell");
    // C3 A9 is one character in UTF-8. The signs <, & and > need no escaping inside CDATA.
    mDevices->AddInput("Caf\xC3\xA9 <&>", "cafe");
    v::PdrMIDI& midi = Start();
    for (v::MIDIEndpoint* input : midi.GetInputs())
        input->SetActive(false);
    const std::string xml = midi.GetDeviceSetupXML();
    EXPECT_TRUE(mCapture->Mentions("MIDI: Not saving the name"));

    v::PdrMIDI& again = Restart(xml);
    EXPECT_FALSE(mCapture->Mentions("Failed to parse"));
    EXPECT_FALSE(again.FindInput("a]]>b]]>")->IsActive());
    EXPECT_FALSE(again.FindInput("Caf\xC3\xA9 <&>")->IsActive());
    // Its name was left out of the setup, so after the restart the device counts as enabled again
    // although it had been switched off.
    EXPECT_TRUE(again.FindInput("Bell\x07")->IsActive());
}

// ---------------------------------------------------------------------------------------------------------
// Rescan thread

TEST_F(MIDITest, ThreadRescansAndStopsWithTheManager) {
    // Start() is no use here because it turns the thread off. These options leave the thread
    // setting at its default, which lets it run.
    v::PdrMIDI::Options options;
    auto devices = std::make_unique<v::LoopbackMIDIDevices>();
    // Taken before the move, since afterwards the manager owns the list and the test has no other
    // way to reach it.
    v::LoopbackMIDIDevices* loopback = devices.get();
    options.devices = std::move(devices);
    options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
    options.queue = &mQueue;
    options.audio = false;
    mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
    EXPECT_EQ(mMIDI->GetRescanInterval().totalMicroseconds(), 3000000);
    // Zero seconds and 1000 microseconds: a scan each millisecond instead of every 3 seconds keeps
    // the wait below short.
    mMIDI->SetRescanInterval(Poco::Timespan(0, 1000));
    mRecorder.Watch(*mMIDI);

    loopback->AddInput("Late", "late");
    std::vector<std::string> lines;
    // The thread just queues the event, and delivery happens on this thread, so each turn of the
    // wait has to flush before it looks for lines.
    testsupport::RepeatUntil(
        [&] {
            Flush();
            lines = mRecorder.Take();
        },
        [&] { return !lines.empty(); }, "a recorded line");
    ASSERT_FALSE(lines.empty());
    // Looks at the first line alone, because the changed event of the same device may come in this
    // flush or in a later one.
    EXPECT_EQ(lines.front(), "added in Late");
    // Destruction joins the thread while it keeps scanning.
    mMIDI.reset();
    Flush();
}

// Rescans that unplug and plug back one device while messages arrive on the device's thread for
// another and sends go out to it from a third thread: no crash or race (under the sanitizers), and
// the device that stays loses no message in either direction.
TEST_F(MIDITest, RescansLoseNothingOfADeviceThatStays) {
    // The two Keep devices are added singly and are not joined to each other, so what the sender
    // writes to keep.out does not come back and upset the count of messages at keep.in.
    mDevices->AddInput("Keep", "keep.in");
    mDevices->AddOutput("Keep", "keep.out");
    mDevices->AddPair("Flaky", "flaky");
    v::PdrMIDI& midi = Start();
    Flush();
    v::MIDIEndpoint* keepIn = midi.FindInput("Keep");
    v::MIDIEndpoint* keepOut = midi.FindOutput("Keep");
    ASSERT_NE(keepIn, nullptr);
    ASSERT_NE(keepOut, nullptr);
    mRecorder.Listen(keepIn);

    constexpr int kRounds = 120;
    constexpr int kMessages = 600;
    // Flaky may be unplugged at any moment, so injecting into a device that is absent must do no
    // harm. The remainder by 128 keeps the data byte within seven bits.
    std::thread device([&] {
        for (int i = 0; i < kMessages; ++i) {
            mDevices->Inject("keep.in", {0x90, static_cast<uint8_t>(i % 128), 100});
            mDevices->Inject("flaky.in", {0x80, static_cast<uint8_t>(i % 128), 0});
        }
    });
    // Uses the pointer that was looked up before the scans began. That holds because an endpoint
    // whose device stays is kept by the scans and not replaced.
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) {
            midi.Send(keepOut, v::MIDIMessage(1, v::MIDIMessage::CONTROLCHANGE, i % 128, 1));
        }
    });
    // Even rounds unplug Flaky and odd rounds plug it in again, so nearly each scan has something
    // to open or to close while the other two threads run.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            mDevices->RemoveInput("flaky.in");
            mDevices->RemoveOutput("flaky.out");
        } else {
            mDevices->AddPair("Flaky", "flaky");
        }
        midi.ScanDevices();
        // Removed endpoints are disposed of on this thread at the flush.
        if (round % 8 == 0) {
            // Reached in 15 of the 120 rounds. Between two flushes Flaky is unplugged several
            // times, so more than one removed endpoint can be waiting for disposal.
            Flush();
        }
    }
    // Both threads must have ended before the last flush, or messages queued after it would be
    // missing from the count.
    device.join();
    sender.join();
    Flush();

    // The same pointer as at the start: the rescans did not swap the endpoint for a new one, which
    // would have lost the handler on it.
    EXPECT_EQ(midi.FindInput("Keep"), keepIn);
    ASSERT_EQ(mRecorder.messages.size(), static_cast<size_t>(kMessages));
    // The values repeat after 128 messages, but a lost or swapped message still shows up as a
    // mismatch at its position.
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(mRecorder.messages[static_cast<size_t>(i)].GetData1(), i % 128) << i;
    }
    const std::vector<MIDIBytes> sent = mDevices->GetSent("keep.out");
    ASSERT_EQ(sent.size(), static_cast<size_t>(kMessages));
    // Sending is checked for order as well as count. The status is 0xB0 | 1 = 0xB1.
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(sent[static_cast<size_t>(i)], (MIDIBytes{0xB1, static_cast<uint8_t>(i % 128), 1})) << i;
    }
}

} // namespace
