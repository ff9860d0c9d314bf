#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_midi/v_MIDI.h"
#include "v_settings/v_Log.h"

#include "TestSupport.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/File.h>
#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using Capture = testsupport::CaptureChannel;

// Matches a whole record, not a part of one, so the expected text must be complete.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Turns events into strings while the handler runs, so later checks don't depend on the endpoint
// or message still existing. An input named Sondrell becomes "Sondrell in"; the bytes 91 40 7F
// become "91407F".
struct Collector {
    bool OnEndpoint(void*, v::MIDIEndpoint*& endpoint) {
        events.push_back(endpoint->GetName() + (endpoint->IsInput() ? " in" : " out"));
        return false;
    }
    bool OnMessage(void*, Poco::SharedPtr<v::MIDIMessage>& message) {
        messages.push_back(message->ToHexString());
        return false;
    }
    std::vector<std::string> events;
    std::vector<std::string> messages;
};

class VirtualMIDITest : public ::testing::Test {
protected:
    // Loggers are shared by the whole process and found by name, so the capture covers just the
    // manager and the port named Sondrell. A test that uses another port name has to attach the
    // channel itself.
    void SetUp() override {
        mCapture = new Capture;
        for (const char* name : {"v.juce.PdrMIDI", "v.BMIDIPort[Sondrell]"}) {
            v::GetLogger(name).setChannel(mCapture);
            v::GetLogger(name).setLevel(Poco::Message::PRIO_TRACE);
        }
    }
    // The manager goes first, then the queue delivers what its shutdown left behind. Both must
    // happen while the Collectors still exist: they are declared after mMIDI, so they would
    // otherwise be destroyed before it, with its handlers still pointing at them.
    void TearDown() override {
        mMIDI.reset();
        mQueue.Dispatch();
        for (const char* name : {"v.juce.PdrMIDI", "v.BMIDIPort[Sondrell]"}) {
            v::GetLogger(name).setChannel(nullptr);
            v::GetLogger(name).setLevel(Poco::Message::PRIO_INFORMATION);
        }
    }

    // Builds a manager on loopback parts. Pass false to make the bus report itself as not
    // installed; set mStale beforehand to start with a port already on the bus.
    v::PdrMIDI& Start(bool installed = true) {
        auto devices = std::make_unique<v::LoopbackMIDIDevices>();
        // Taken before the move below, which leaves the unique_ptr empty.
        mDevices = devices.get();
        auto library = std::make_unique<v::LoopbackVirtualMIDILibrary>(installed);
        mLibrary = library.get();
        // The port is planted before the manager exists and under the same owner string as in the
        // options, so that it looks like one of the manager's own.
        if (mStale)
            mLibrary->AddStalePort("test.owner", "Sondrell");
        v::PdrMIDI::Options options;
        options.devices = std::move(devices);
        options.virtualLibrary = std::move(library);
        options.queue = &mQueue;
        options.audio = false;
        // Scans happen when a test calls ScanDevices, which keeps the results repeatable.
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        mMIDI->mEndpointAdded.AddHandler(
            v::EventHandler<Collector, v::MIDIEndpoint*>(&mAdded, &Collector::OnEndpoint));
        mMIDI->mEndpointRemoved.AddHandler(
            v::EventHandler<Collector, v::MIDIEndpoint*>(&mRemoved, &Collector::OnEndpoint));
        return *mMIDI;
    }

    v::EventQueue mQueue;
    std::unique_ptr<v::PdrMIDI> mMIDI;
    // Borrowed pointers: ownership passes on through the options in Start. They stay null in a
    // test that doesn't call Start and must not be used once mMIDI is reset.
    v::LoopbackMIDIDevices* mDevices = nullptr;
    v::LoopbackVirtualMIDILibrary* mLibrary = nullptr;
    bool mStale = false;
    Collector mAdded;
    Collector mRemoved;
    Poco::AutoPtr<Capture> mCapture;
};

TEST_F(VirtualMIDITest, InputAndOutputOfOneNameShareOnePort) {
    v::PdrMIDI& midi = Start();
    ASSERT_TRUE(midi.AreVirtualPortsAvailable());

    midi.CreateInput("Sondrell");
    midi.CreateInput("Sondrell"); // a second create changes nothing
    // Two creates have been called, yet one event arrives and the bus counts one added port.
    mQueue.Dispatch();
    EXPECT_EQ(mAdded.events, (std::vector<std::string>{"Sondrell in"}));
    ASSERT_EQ(mLibrary->GetPorts().size(), 1u);
    EXPECT_TRUE(mLibrary->GetPorts()[0].hasInput);
    EXPECT_FALSE(mLibrary->GetPorts()[0].hasOutput);
    EXPECT_EQ(mLibrary->GetAddCount(), 1);
    v::MIDIEndpoint* input = midi.FindVirtualInput("Sondrell");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsVirtual());
    EXPECT_EQ(input->GetIdentifier(), "BMIDI");
    EXPECT_EQ(midi.FindInput("Sondrell"), input);

    // Adding the output republishes the port with both sides and reconnects both.
    midi.CreateOutput("Sondrell");
    ASSERT_EQ(mLibrary->GetPorts().size(), 1u);
    EXPECT_TRUE(mLibrary->GetPorts()[0].hasInput);
    EXPECT_TRUE(mLibrary->GetPorts()[0].hasOutput);
    // One add for the input alone, then a remove and a second add for the port with both sides:
    // two adds, one remove, two connections.
    EXPECT_EQ(mLibrary->GetAddCount(), 2);
    EXPECT_EQ(mLibrary->GetRemoveCount(), 1);
    EXPECT_EQ(mLibrary->CountConnections(), 2);

    // Withdrawing the input keeps the output.
    midi.DestroyInput("Sondrell");
    // The removal event still reads the endpoint's name, so the object has to live until this
    // Dispatch; afterwards no disposal is pending. The pointer in input is not used past this
    // point.
    mQueue.Dispatch();
    EXPECT_EQ(mRemoved.events, (std::vector<std::string>{"Sondrell in"}));
    EXPECT_EQ(midi.FindVirtualInput("Sondrell"), nullptr);
    EXPECT_EQ(midi.FindInput("Sondrell"), nullptr);
    ASSERT_EQ(mLibrary->GetPorts().size(), 1u);
    EXPECT_FALSE(mLibrary->GetPorts()[0].hasInput);
    EXPECT_TRUE(mLibrary->GetPorts()[0].hasOutput);
    EXPECT_EQ(mLibrary->CountConnections(), 1);
    EXPECT_EQ(midi.GetPendingDisposals(), 0u);

    // With its last side gone the port itself disappears. This is visible without a Dispatch; the
    // queued event is delivered in TearDown.
    midi.DestroyOutput("Sondrell");
    EXPECT_TRUE(mLibrary->GetPorts().empty());
    EXPECT_TRUE(midi.GetOutputs().empty());
}

TEST_F(VirtualMIDITest, VirtualPortsCarryMessagesBothWays) {
    v::PdrMIDI& midi = Start();
    midi.CreateInput("Sondrell");
    midi.CreateOutput("Sondrell");
    v::MIDIEndpoint* input = midi.FindVirtualInput("Sondrell");
    v::MIDIEndpoint* output = midi.FindVirtualOutput("Sondrell");
    Collector received;
    input->mMessageReceived.AddHandler(
        v::EventHandler<Collector, Poco::SharedPtr<v::MIDIMessage>>(&received, &Collector::OnMessage));

    // A note-on for the second channel: status 0x91, note 0x40, velocity 0x7F. It is the one
    // delivery of the three that reaches the handler.
    mLibrary->Deliver("Sondrell", {0x91, 0x40, 0x7F});
    mLibrary->Deliver("Sondrell", {0xF4});       // not a message: dropped
    mLibrary->Deliver("Sondrell", {0xF0, 0x01}); // unterminated: dropped
    mQueue.Dispatch();
    EXPECT_EQ(received.messages, (std::vector<std::string>{"91407F"}));
    EXPECT_TRUE(Has(mCapture->Take(), "Received unknown/unimplemented message type"));

    // Sending bypasses the queue, so the bytes can be checked without a Dispatch. The system
    // exclusive message keeps its F0 and F7 frame, and control change 7 on channel index 0 gives
    // the status byte 0xB0.
    midi.Send(output, v::MIDIMessage::FromHexString("F0 7D 01 F7"));
    midi.Send(output, v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 7, 100));
    EXPECT_EQ(mLibrary->GetSent("Sondrell"), (std::vector<Bytes>{{0xF0, 0x7D, 0x01, 0xF7}, {0xB0, 7, 100}}));

    // After the input is withdrawn nothing arrives.
    midi.DestroyInput("Sondrell");
    // The port is still published for its output, so this shows that the input side alone has
    // stopped listening.
    mLibrary->Deliver("Sondrell", {0x91, 0x40, 0x7F});
    mQueue.Dispatch();
    EXPECT_EQ(received.messages.size(), 1u);
}

TEST_F(VirtualMIDITest, OwnVirtualPortsAreNotListedAsDevices) {
    v::PdrMIDI& midi = Start();
    midi.CreateOutput("Sondrell");
    midi.CreateInput("Sondrell");
    // The system lists our virtual output as an input device and our virtual input as an output.
    mDevices->AddInput("Sondrell", "seq:128:0");
    // These entries share the virtual port's name but have device identifiers of their own. After
    // the scan, just "Other" has joined the inputs, behind the virtual one at index 0, and the
    // outputs hold only the virtual one.
    mDevices->AddOutput("Sondrell", "seq:128:1");
    mDevices->AddInput("Other", "seq:20:0");
    midi.ScanDevices();
    ASSERT_EQ(midi.GetInputs().size(), 2u);
    EXPECT_TRUE(midi.GetInput(0)->IsVirtual());
    EXPECT_EQ(midi.GetInput(1)->GetName(), "Other");
    ASSERT_EQ(midi.GetOutputs().size(), 1u);
    EXPECT_TRUE(midi.GetOutput(0)->IsVirtual());

    // Virtual endpoints never vanish through a scan.
    mDevices->RemoveInput("seq:20:0");
    midi.ScanDevices();
    EXPECT_EQ(midi.GetInputs().size(), 1u);
    EXPECT_NE(midi.FindVirtualInput("Sondrell"), nullptr);
}

TEST_F(VirtualMIDITest, WithoutTheBusOnlyTheRecordsAreWritten) {
    v::PdrMIDI& midi = Start(false);
    EXPECT_FALSE(midi.AreVirtualPortsAvailable());
    // Take also empties the capture, so the exact comparison below sees only what the create and
    // destroy calls write.
    EXPECT_TRUE(Has(mCapture->Take(), "BMIDI is not available."));

    midi.CreateInput("Sondrell");
    midi.DestroyOutput("Sondrell");
    mQueue.Dispatch();
    const auto records = mCapture->Take();
    EXPECT_EQ(records, (std::vector<std::string>{
                           "CreateInput: 'Sondrell'...", "CreateInput: 'Sondrell'... DONE!",
                           "DestroyOutput: 'Sondrell'...", "DestroyOutput: 'Sondrell'... DONE!"}));
    EXPECT_TRUE(midi.GetInputs().empty());
    EXPECT_TRUE(mAdded.events.empty());
    EXPECT_TRUE(mLibrary->GetPorts().empty());
}

// The platform's bus is the ALSA sequencer. Without sound devices (as on a build machine) it is
// not installed and the manager disables virtual ports; where the sequencer opens, a port is
// published under its name and withdrawn again.
TEST_F(VirtualMIDITest, SystemBusIsTheSequencerWhenItOpens) {
    // The sequencer's device node decides which outcome to expect, so the test holds on machines
    // with and without it.
    const bool sequencer = Poco::File("/dev/snd/seq").exists();
    auto library = v::CreateSystemVirtualMIDILibrary();
    EXPECT_EQ(library->IsLoaded(), sequencer);
    EXPECT_EQ(library->IsBusInstalled() != 0, sequencer);
    int32_t index = -1;
    const int added = library->AddPort("test.owner", "Sondrell", "Sondrell", &index);
    if (!sequencer) {
        EXPECT_NE(added, 0);
        EXPECT_EQ(library->GetErrorString(added), "virtual MIDI bus not installed");
        EXPECT_EQ(library->GetPortIndexByName("test.owner", "Sondrell"), -1);
        // No virtualLibrary is set here, which leaves the choice of bus to the manager.
        v::PdrMIDI::Options options;
        options.devices = std::make_unique<v::LoopbackMIDIDevices>();
        options.queue = &mQueue;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        EXPECT_FALSE(mMIDI->AreVirtualPortsAvailable());
        EXPECT_TRUE(Has(mCapture->Take(), "BMIDI is not available."));
        mMIDI->CreateInput("Sondrell");
        EXPECT_TRUE(mMIDI->GetInputs().empty());
        return;
    }
    // A failed add must end the test here, since the calls below need a valid index.
    ASSERT_EQ(added, 0) << library->GetErrorString(added);
    EXPECT_EQ(library->GetPortIndexByName("test.owner", "Sondrell"), index);
    v::VirtualMIDILibrary::Connection output = nullptr;
    EXPECT_EQ(library->Connect("test.owner", index, v::VirtualMIDILibrary::OUTPUT_DIRECTION, nullptr, nullptr,
                               &output),
              0);
    const uint8_t note[] = {0x90, 60, 100};
    library->Send(output, note, sizeof(note));
    // The connection is closed before its port is removed.
    library->Disconnect(output, 3);
    EXPECT_EQ(library->RemovePort("test.owner", index), 0);
    EXPECT_EQ(library->GetPortIndexByName("test.owner", "Sondrell"), -1);
}

TEST_F(VirtualMIDITest, PortLeftByAnEarlierRunIsWithdrawnFirst) {
    mStale = true;
    v::PdrMIDI& midi = Start();
    ASSERT_EQ(mLibrary->GetPorts().size(), 1u);
    midi.CreateInput("Sondrell");
    // A port count of one before and after can't tell the old port from the new one; the remove
    // count does. The old port stays until an endpoint of that name is created.
    EXPECT_EQ(mLibrary->GetRemoveCount(), 1);
    ASSERT_EQ(mLibrary->GetPorts().size(), 1u);
    EXPECT_FALSE(mLibrary->GetPorts()[0].hasOutput);
    EXPECT_NE(midi.FindVirtualInput("Sondrell"), nullptr);
}

TEST_F(VirtualMIDITest, ConnectRetriesWhileThePortIsNotThereYet) {
    v::PdrMIDI& midi = Start();
    mLibrary->SetConnectDelay(3);
    midi.CreateInput("Sondrell");
    // Three refused attempts and the fourth that succeeds.
    EXPECT_EQ(mLibrary->GetConnectAttempts(), 4);
    EXPECT_EQ(mLibrary->CountConnections(), 1);
    EXPECT_TRUE(Has(mCapture->Take(), "Waiting for public port to exist..."));

    // A port that never becomes ready: 60 attempts, no connection, the endpoint still exists.
    mLibrary->SetConnectDelay(1000);
    midi.CreateOutput("Sondrell");
    EXPECT_EQ(mLibrary->GetConnectAttempts(), 4 + 60 + 60); // the input reconnects too
    EXPECT_EQ(mLibrary->CountConnections(), 0);
    v::MIDIEndpoint* output = midi.FindVirtualOutput("Sondrell");
    ASSERT_NE(output, nullptr);
    // Sending through an output without a connection must do no harm; nothing reaches the bus.
    midi.Send(output, v::MIDIMessage(0, v::MIDIMessage::START, 0, 0));
    EXPECT_TRUE(mLibrary->GetSent("Sondrell").empty());
}

TEST_F(VirtualMIDITest, ManagerDestructionWithdrawsEveryPort) {
    v::GetLogger("v.BMIDIPort[Second]").setChannel(mCapture);
    v::GetLogger("v.BMIDIPort[Second]").setLevel(Poco::Message::PRIO_TRACE);
    v::PdrMIDI& midi = Start();
    midi.CreateInput("Sondrell");
    midi.CreateOutput("Second");
    EXPECT_EQ(mLibrary->GetPorts().size(), 2u);
    // Discards the records of the set-up, so the counts below cover destruction alone.
    mCapture->Take();
    // The loopback library may no longer be read after this, so the log has to show that both
    // ports were withdrawn.
    mMIDI.reset();
    const auto records = mCapture->Take();
    EXPECT_EQ(std::count(records.begin(), records.end(), "DESTRUCT"), 2);
    EXPECT_EQ(std::count(records.begin(), records.end(), "Removing port... DONE!"), 2);
    // TearDown resets only the two loggers that SetUp changed, so this one is detached here.
    v::GetLogger("v.BMIDIPort[Second]").setChannel(nullptr);
}

} // namespace
