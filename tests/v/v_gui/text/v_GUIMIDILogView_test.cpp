/*
 * Checks the lines GUIMIDILogView writes for MIDI traffic and how SyntaxHighlightingMIDILog
 * colours such a line. The first tests hand messages straight to LogMessage and read back the log.
 * The fixture tests give the view a PdrMIDI over loopback devices instead: bytes injected on an
 * input, or sent to the output and looped back, wait in an event queue until Dispatch delivers
 * them. Device changes need ScanDevices before that dispatch. An inactive view adds no traffic
 * lines, so each test activates its view before the traffic it expects to see.
 */
#include "v/v_gui/text/v_GUILogView_testutil.h"
#include <v_gui/text/v_GUIMIDILogView.h>
#include <v_gui/text/v_SyntaxHighlighters.h>
#include <v_midi/native/v_MIDI_JUCE.h>
#include <v_midi/native/v_MIDI_LOOPBACK.h>
#include <v_midi/native/v_VirtualMIDI_LOOPBACK.h>
#include <v_midi/v_MIDI.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUIMIDILogView;
using v::MIDIMessage;

// An empty log gives an empty vector here, not one empty string, so tests can ask for empty().
std::vector<std::string> Lines(const GUIMIDILogView& view) {
    return logtest::Lines(*view.GetLogView());
}

// The bytes include the F0 and F7 frame. A literal passed here must hold no 00 byte, because the
// conversion to std::string stops at the first one.
MIDIMessage Sysex(const std::string& bytes) {
    MIDIMessage message(0, MIDIMessage::SYSTEMEXCLUSIVE, 0, 0);
    message.SetSysex(bytes);
    return message;
}

// Each row is one message and its whole line. Channels count from 0 in the message and from 1 in
// the text, so channel 15 prints as CHANNEL(16). Pitch bend, program change and song position
// carry one value and print a single DATA. In the last row the endpoint's newline becomes a space
// and its escape byte becomes U+FFFD, so a port name cannot start a line of its own.
TEST(MIDILogView, MessagesAreWrittenExactly) {
    const struct {
        std::function<void(GUIMIDILogView&)> setup;
        std::string endpoint;
        MIDIMessage message;
        bool received;
        std::string line;
    } cases[] = {
        {nullptr, "Port A", MIDIMessage(0, 0x90, 60, 100), true,
         "RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(60) DATA2(100)"},
        {[](auto& v) { v.SetNoteNames(true); }, "Port A", MIDIMessage(0, 0x90, 60, 100), true,
         "RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(C4) DATA2(100)"},
        {[](auto& v) {
             // Both options together: the note number keeps its name, C4 for 60, and only the
             // velocity turns to hex, 100 being 0x64.
             v.SetNoteNames(true);
             v.SetHexValues(true);
         },
         "Port A", MIDIMessage(0, 0x90, 60, 100), true,
         "RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(C4) DATA2(0x64)"},
        {[](auto& v) { v.SetNoteNames(true); }, "in", MIDIMessage(2, 0x80, 0, 0), true,
         "RECEIVE    | ENDPOINT(in) TYPE(NOTE_OFF) CHANNEL(3) DATA1(C-1) DATA2(0)"},
        {[](auto& v) {
             // Moves note 60 to C3, so 61 reads C#3. In the rows without this call 60 is C4 and
             // note 0, five octaves lower, is C-1.
             v.SetNoteNames(true);
             v.SetMiddleCOctave(3);
         },
         "in", MIDIMessage(0, 0x90, 61, 1), true,
         "RECEIVE    | ENDPOINT(in) TYPE(NOTE_ON) CHANNEL(1) DATA1(C#3) DATA2(1)"},
        {nullptr, "out", MIDIMessage(15, 0xC0, 5, 0), false,
         "SEND       | ENDPOINT(out) TYPE(PROGRAMCHANGE) CHANNEL(16) DATA(5)"},
        {[](auto& v) { v.SetHexValues(true); }, "out", MIDIMessage(1, 0xB0, 0, 127), false,
         "SEND       | ENDPOINT(out) TYPE(CONTROLCHANGE) CHANNEL(2) DATA1(0x00) DATA2(0x7F)"},
        {nullptr, "in", MIDIMessage(4, 0xE0, 8192, 0), true,
         "RECEIVE    | ENDPOINT(in) TYPE(PITCHBEND) CHANNEL(5) DATA(8192)"},
        {nullptr, "in", MIDIMessage(0, 0xA0, 1, 2), true,
         "RECEIVE    | ENDPOINT(in) TYPE(POLYPRESSURE) CHANNEL(1) DATA1(1) DATA2(2)"},
        {nullptr, "in", Sysex("\xF0\x7E\x7F\x06\x01\xF7"), true,
         "RECEIVE    | ENDPOINT(in) TYPE(SYSTEMEXCLUSIVE) DATA(F07E7F0601F7)"},
        {nullptr, "in", MIDIMessage(0, 0xF2, 1000, 0), true,
         "RECEIVE    | ENDPOINT(in) TYPE(SONGPOSITION) DATA(1000)"},
        {nullptr, "in", MIDIMessage(0, 0xF8, 0, 0), true, "RECEIVE    | ENDPOINT(in) TYPE(CLOCK)"},
        {nullptr, "in", MIDIMessage(0, 0xF4, 0, 0), true, "RECEIVE    | ENDPOINT(in) TYPE(UNKNOWN)"},
        {nullptr, "DISCARDED", MIDIMessage(0, 0xF6, 0, 0), false,
         "SEND       | ENDPOINT(DISCARDED) TYPE(TUNEREQUEST)"},
        {nullptr, "a\nRECEIVE\x1B", MIDIMessage(0, 0xFC, 0, 0), true,
         "RECEIVE    | ENDPOINT(a RECEIVE\xEF\xBF\xBD) TYPE(STOP)"},
    };
    for (const auto& c : cases) {
        // A new view for each row, so that no option set by one row's setup reaches the next.
        v::RefPtr<GUIMIDILogView> view(new GUIMIDILogView(false));
        if (c.setup)
            c.setup(*view);
        view->SetActive(true);
        view->LogMessage(c.endpoint, c.message, c.received);
        // Compares the whole log, so a second line, such as a connect line from the activation,
        // would fail the row too.
        EXPECT_EQ(Lines(*view), std::vector<std::string>{c.line});
    }
}

// Each row switches off one filter, or none, and lists the types that still come through, in the
// order they were logged.
TEST(MIDILogView, FiltersDropTypesAndChannels) {
    // The notes sit on channel 9 and the clock is built with channel 0, so the two channel rows
    // drop different messages. The system exclusive line stays in both.
    const MIDIMessage noteOn(9, 0x90, 60, 1);
    const MIDIMessage noteOff(9, 0x80, 60, 0);
    const MIDIMessage clock(0, 0xF8, 0, 0);
    const MIDIMessage sysex = Sysex("\xF0\x01\xF7");
    const struct {
        std::function<void(GUIMIDILogView&)> setup;
        std::vector<std::string> types;
    } cases[] = {
        {nullptr, {"NOTE_ON", "NOTE_OFF", "CLOCK", "SYSTEMEXCLUSIVE"}},
        {[](auto& v) { v.SetTypeFilter(0x90, false); }, {"NOTE_OFF", "CLOCK", "SYSTEMEXCLUSIVE"}},
        {[](auto& v) { v.SetChannelFilter(9, false); }, {"CLOCK", "SYSTEMEXCLUSIVE"}},
        {[](auto& v) { v.SetChannelFilter(0, false); }, {"NOTE_ON", "NOTE_OFF", "SYSTEMEXCLUSIVE"}},
        {[](auto& v) {
             // One past the last channel, 15, and one past the last status byte, 255: indexes out
             // of range must change nothing.
             v.SetChannelFilter(16, false);
             v.SetTypeFilter(256, false);
         },
         {"NOTE_ON", "NOTE_OFF", "CLOCK", "SYSTEMEXCLUSIVE"}},
        // The line kinds are not looked at by a direct call.
        {[](auto& v) {
             v.SetLineKind(GUIMIDILogView::RECEIVED_LINES, false);
             v.SetLineKind(GUIMIDILogView::SENT_LINES, false);
         },
         {"NOTE_ON", "NOTE_OFF", "CLOCK", "SYSTEMEXCLUSIVE"}},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUIMIDILogView> view(new GUIMIDILogView(false));
        if (c.setup)
            c.setup(*view);
        // Inactive: nothing at all.
        for (const MIDIMessage* m : {&noteOn, &noteOff, &clock, &sysex})
            view->LogMessage("in", *m, true);
        // The four messages have already been passed in, so the empty log shows that an inactive
        // view drops them and does not keep them for later.
        EXPECT_TRUE(Lines(*view).empty());
        view->SetActive(true);
        for (const MIDIMessage* m : {&noteOn, &noteOff, &clock, &sysex})
            view->LogMessage("in", *m, true);
        std::vector<std::string> types;
        for (const std::string& line : Lines(*view)) {
            // The 5 steps over "TYPE(", and the type runs up to the next bracket: "TYPE(CLOCK)"
            // gives CLOCK.
            const std::size_t at = line.find("TYPE(") + 5;
            types.push_back(line.substr(at, line.find(')', at) - at));
        }
        EXPECT_EQ(types, c.types);
    }
}

// A MIDI manager over loopback devices, its events delivered at each flush.
class MIDILogMonitorTest : public ::testing::Test {
protected:
    // The port pair is added before the manager is built, so that the manager finds it at its
    // start. The parameters are cleared first because they are reached through a static call and
    // could carry over from an earlier test. A failed assertion here keeps the test body from
    // running with null endpoints.
    void SetUp() override {
        v::MIDI::GetParameters().clear();
        auto devices = std::make_unique<v::LoopbackMIDIDevices>();
        // Taken before the move below; afterwards the manager's options own the devices and this
        // pointer only borrows them.
        mDevices = devices.get();
        mDevices->AddPair("Port A", "a");
        v::PdrMIDI::Options options;
        options.devices = std::move(devices);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = &mQueue;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        // Whatever the construction put in the queue is delivered now, before a test makes its
        // view.
        mQueue.Dispatch();
        mInput = mMIDI->FindInput("Port A");
        mOutput = mMIDI->FindOutput("Port A");
        ASSERT_NE(mInput, nullptr);
        ASSERT_NE(mOutput, nullptr);
    }
    // The view goes first, as it was given a pointer to the manager. The last dispatch empties the
    // queue while the fixture still holds it.
    void TearDown() override {
        mView.reset();
        mMIDI.reset();
        mQueue.Dispatch();
    }

    // Declared first and so destroyed last: the manager holds its address.
    v::EventQueue mQueue;
    v::LoopbackMIDIDevices* mDevices = nullptr;
    std::unique_ptr<v::PdrMIDI> mMIDI;
    v::MIDIEndpoint* mInput = nullptr;
    v::MIDIEndpoint* mOutput = nullptr;
    v::RefPtr<GUIMIDILogView> mView;
};

// The manager's events may have handlers already, so their counts are compared with those taken
// before the view existed. The input's events are expected to have the view's handler alone.
TEST_F(MIDILogMonitorTest, ActivatingTwiceRegistersAndNotifiesOnce) {
    const std::size_t added = mMIDI->mEndpointAdded.CountHandlers();
    const std::size_t removed = mMIDI->mEndpointRemoved.CountHandlers();
    mView = new GUIMIDILogView(true, mMIDI.get());
    logtest::ActiveStates watcher;
    watcher.Watch(mView->ActiveChanged);
    mView->SetActive(true);
    mView->SetActive(true);
    EXPECT_EQ(watcher.states, std::vector<bool>{true});
    EXPECT_EQ(mMIDI->mEndpointAdded.CountHandlers(), added + 1);
    EXPECT_EQ(mMIDI->mEndpointRemoved.CountHandlers(), removed + 1);
    EXPECT_EQ(mInput->mMessageReceived.CountHandlers(), 1u);
    EXPECT_EQ(mInput->mRPNReceived.CountHandlers(), 1u);
    EXPECT_TRUE(mInput->IsRPNDetection());
    // The output has the same name, yet there is one line: only inputs are reported.
    EXPECT_EQ(Lines(*mView), std::vector<std::string>{"CONNECT    | ENDPOINT(Port A)"});

    mView->SetActive(false);
    mView->SetActive(false);
    EXPECT_EQ(watcher.states, (std::vector<bool>{true, false}));
    EXPECT_EQ(mMIDI->mEndpointAdded.CountHandlers(), added);
    EXPECT_EQ(mMIDI->mEndpointRemoved.CountHandlers(), removed);
    EXPECT_EQ(mInput->mMessageReceived.CountHandlers(), 0u);
    EXPECT_EQ(mInput->mRPNReceived.CountHandlers(), 0u);
    EXPECT_TRUE(mInput->IsRPNDetection()) << "assembly stays on";
    EXPECT_EQ(Lines(*mView),
              (std::vector<std::string>{"CONNECT    | ENDPOINT(Port A)", "DISCONNECT | ENDPOINT(Port A)"}));
    // The watcher is a local and the view a fixture member that outlives it, so the handler must
    // go before the watcher does.
    watcher.Stop(mView->ActiveChanged);
}

// What is sent to the output comes back on the input as control changes, and each data byte gives
// a parameter line. The value 1000 is 7 * 128 + 104, so the first line shows 7 and the second
// 1000; for the value 5 they show 0 and 5. The filter on control changes does not hold these lines
// back.
TEST_F(MIDILogMonitorTest, ReceivedMessagesAndParameterChangesAreLogged) {
    const struct {
        bool showNRPN;
        std::vector<std::string> lines;
    } cases[] = {
        {true,
         {"RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(60) DATA2(100)",
          "RECEIVE    | ENDPOINT(Port A) TYPE(NRPN) CHANNEL(10) PARAMETER(258) VALUE(7) ",
          "RECEIVE    | ENDPOINT(Port A) TYPE(NRPN) CHANNEL(10) PARAMETER(258) VALUE(1000) ",
          "RECEIVE    | ENDPOINT(Port A) TYPE(RPN) CHANNEL(3) PARAMETER(0) VALUE(0) ",
          "RECEIVE    | ENDPOINT(Port A) TYPE(RPN) CHANNEL(3) PARAMETER(0) VALUE(5) "}},
        {false,
         {"RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(60) DATA2(100)",
          "RECEIVE    | ENDPOINT(Port A) TYPE(RPN) CHANNEL(3) PARAMETER(0) VALUE(0) ",
          "RECEIVE    | ENDPOINT(Port A) TYPE(RPN) CHANNEL(3) PARAMETER(0) VALUE(5) "}},
    };
    for (const auto& c : cases) {
        mView = new GUIMIDILogView(true, mMIDI.get());
        mView->SetActive(true);
        mView->SetTypeFilter(0xB0, false); // the control changes that carry the parameters
        mView->SetShowNRPN(c.showNRPN);
        mDevices->Inject("a.in", {0x90, 60, 100});
        mMIDI->Send(mOutput, v::MIDIRPNMessage(9, 258, 1000, true));
        mMIDI->Send(mOutput, v::MIDIRPNMessage(2, 0, 5, false));
        mQueue.Dispatch();
        std::vector<std::string> lines = Lines(*mView);
        // Guards the erase below, which needs a first line.
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin()); // the connect line
        EXPECT_EQ(lines, c.lines) << c.showNRPN;
        mView.reset();
    }
}

// A device change shows only after a scan and a dispatch. The output added beside Port B gives no
// line.
TEST_F(MIDILogMonitorTest, EndpointsComingAndGoingAreLoggedWhileActive) {
    mView = new GUIMIDILogView(true, mMIDI.get());
    mView->SetActive(true);
    mDevices->AddInput("Port B", "b");
    mDevices->AddOutput("Out C", "c");
    mMIDI->ScanDevices();
    mQueue.Dispatch();
    v::MIDIEndpoint* portB = mMIDI->FindInput("Port B");
    ASSERT_NE(portB, nullptr);
    EXPECT_EQ(portB->mMessageReceived.CountHandlers(), 1u) << "a new input is listened to";
    mDevices->Inject("b", {0xC0, 7});
    mQueue.Dispatch();
    mDevices->RemoveInput("b");
    mMIDI->ScanDevices();
    mQueue.Dispatch();
    // Port A is still connected, so switching the view off would add its disconnect line. The one
    // for Port B is already in the log and stays.
    mView->SetLineKind(GUIMIDILogView::DISCONNECT_LINES, false);
    mView->SetActive(false);
    EXPECT_EQ(Lines(*mView), (std::vector<std::string>{
                                 "CONNECT    | ENDPOINT(Port A)",
                                 "CONNECT    | ENDPOINT(Port B)",
                                 "RECEIVE    | ENDPOINT(Port B) TYPE(PROGRAMCHANGE) CHANNEL(1) DATA(7)",
                                 "DISCONNECT | ENDPOINT(Port B)",
                             }));
    // Inactive: traffic and arrivals add nothing.
    mDevices->Inject("a.in", {0x90, 60, 100});
    mDevices->AddInput("Port D", "d");
    mMIDI->ScanDevices();
    mQueue.Dispatch();
    EXPECT_EQ(Lines(*mView).size(), 4u);
    // A null message is ignored.
    Poco::SharedPtr<MIDIMessage> none;
    EXPECT_FALSE(mView->OnMessage(mInput, none));
}

// Highlight rewrites the line in place. NOTE_ONE stays plain although it begins with NOTE_ON,
// because only whole words are coloured.
TEST(MIDILogHighlighter, ColoursWordsAndDimsBrackets) {
    v::SyntaxHighlightingMIDILog highlighter;
    EXPECT_EQ(highlighter.GetName(), "MIDI");
    std::string line = "SEND       | ENDPOINT(NOTE_ONE) TYPE(NOTE_ON) DATA1(1)";
    highlighter.Highlight(line);
    // A colour opens with escape, c, eight hex digits and escape; the same without digits resets
    // it.
    const std::string E = "\x1B";
    const std::string reset = E + "c" + E;
    const std::string open = E + "cFFFFFF88" + E + "(" + reset;
    const std::string close = E + "cFFFFFF88" + E + ")" + reset;
    const std::string field = E + "c66D9EFFF" + E;
    EXPECT_EQ(line, E + "c78C76AFF" + E + "SEND" + reset + "       | " + field + "ENDPOINT" + reset + open +
                        "NOTE_ONE" + close + " " + field + "TYPE" + reset + open + E + "cEE61C9FF" + E +
                        "NOTE_ON" + reset + close + " " + field + "DATA1" + reset + open + "1" + close);
}

} // namespace
