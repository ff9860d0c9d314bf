/*
 * Checks ZBConnections: the defaults of its OSC, MIDI, bridge and gamepad lists, their text files,
 * what assignment keeps or drops, and how MIDI and gamepad traffic is matched to connections. Each
 * fixture test builds its set over a TestHost that wraps the shared mState, which holds the
 * folder, the event queue, the device managers and the records of logged and routed messages. A
 * test puts files, devices or managers in place first, then makes the set, because construction
 * already reads the files. Input enters through loopback devices or fake joysticks, moves on when
 * the queue is dispatched or a turn is run, and is checked by taking the records, which empties
 * them.
 */
#include "connections/ZBConnections.h"

#include "TestSupport.h"
#include "connections/ZBBridge.h"
#include "connections/ZBConnections_testutil.h"
#include "v_base/v_File.h"
#include "v_gamepad/v_GamePad.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_net/v_Socket.h"
#include "v_settings/v_Notification.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zbtest::Routed;

// Binary mode keeps line ends and escapes byte for byte, so results can be compared with exact
// strings. A file that cannot be opened gives an empty string, so an empty result alone does not
// prove that the file exists.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the text is
// on disk before a set is made. Existing content is replaced; a failed open goes unreported here.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ConnectionsTest : public ::testing::Test {
protected:
    // The folder must be known before any set is made, since a set reads its connection files
    // while it is constructed.
    void SetUp() override { mState.folder = mFolder.Path(); }
    // The order matters: the set goes first, while the MIDI manager and the queue it works with
    // still exist, and the manager follows. Each Dispatch delivers what the step before it left in
    // the queue. The MIDI parameters are reached without any object of the fixture, so they are
    // cleared by hand to keep one test from affecting the next.
    void TearDown() override {
        mSet.reset();
        mState.events.Dispatch();
        mMIDI.reset();
        mState.events.Dispatch();
        v::MIDI::GetParameters().clear();
    }

    // The old set is destroyed before the new one is built; a plain assignment would keep both
    // alive over the same host for a moment. A reference returned by an earlier call dangles after
    // the next one.
    ZBConnections& Make() {
        mSet.reset();
        mSet = std::make_unique<ZBConnections>(std::make_unique<zbtest::TestHost>(mState));
        return *mSet;
    }

    // A second set over the same host, beside the first.
    std::unique_ptr<ZBConnections> MakeOther() {
        return std::make_unique<ZBConnections>(std::make_unique<zbtest::TestHost>(mState));
    }

    // A MIDI manager over loopback devices (added by the test first).
    void StartMIDI() {
        // Works once per test, because the devices are moved out of mDevicesOwned. Call it before
        // Make, so that the set finds the manager in mState.
        v::PdrMIDI::Options options;
        options.devices = std::move(mDevicesOwned);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        // With the shared queue and no thread of its own, the manager's input waits in
        // mState.events until the test calls Flush, which keeps the order of events predictable.
        options.queue = &mState.events;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        mState.midi = mMIDI.get();
        // Delivers whatever starting the manager queued, so that it does not mix with the events a
        // test looks at later.
        mState.events.Dispatch();
    }

    // Runs the queued handlers on the calling thread; when it returns, their effects can be
    // checked.
    void Flush() { mState.events.Dispatch(); }

    zbtest::TempFolder mFolder;
    zbtest::HostState mState;
    // Must stay declared above mDevices, whose initializer reads this pointer; members are
    // initialized in the order of declaration.
    std::unique_ptr<v::LoopbackMIDIDevices> mDevicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
    // Stays usable after StartMIDI has moved the ownership into the manager, but no longer than
    // the manager lives.
    v::LoopbackMIDIDevices* mDevices = mDevicesOwned.get();
    std::unique_ptr<v::PdrMIDI> mMIDI;
    // Declared last and therefore destroyed first, ahead of the manager and the host state it
    // refers to.
    std::unique_ptr<ZBConnections> mSet;
};

// ---------------------------------------------------------------------------------------------------------
// Fresh set and connection files

TEST_F(ConnectionsTest, FreshSetEnablesTheFirstConnectionOfEachKindAndEveryGamePadSlot) {
    ZBConnections& set = Make();
    ASSERT_EQ(set.GetOSCConnections().size(), 10u);
    ASSERT_EQ(set.GetMIDIConnections().size(), 10u);
    ASSERT_EQ(set.GetBridgeConnections().size(), 5u);
    ASSERT_EQ(set.GetGamePadConnections().size(), 4u);
    // The folder is empty, so these are the values of a set without files. Connection 0 is the
    // enabled one in the OSC and MIDI lists.
    for (size_t i = 0; i < 10; ++i) {
        const ZBOSCConnectionDescription& osc = set.GetOSCConnections()[i];
        EXPECT_EQ(osc.enabled, i == 0) << i;
        EXPECT_EQ(osc.type, ZBOSCConnectionType::UDP);
        EXPECT_EQ(osc.portIn, -1);
        EXPECT_EQ(osc.portOut, -1);
        // A fresh connection uses OSC_1_1, while a file that lacks the framing key reads as
        // OSC_1_0. The two defaults differ, so one must not be replaced by the other.
        EXPECT_EQ(osc.framing, ZBOSCFraming::OSC_1_1);
        EXPECT_EQ(osc.zeroConfPreset, ZBZeroConfPreset::DEFAULT);
        EXPECT_EQ(osc.socket, nullptr);
        EXPECT_EQ(set.GetMIDIConnections()[i].enabled, i == 0) << i;
    }
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(set.GetBridgeConnections()[i].enabled, i == 0) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(set.GetGamePadConnections()[i].enabled);
        // Slots count from 0 in memory and from 1 in names and files: slot 0 is shown as "(1)
        // Empty".
        EXPECT_EQ(set.GetGamePadConnections()[i].slot, std::optional<int32_t>(i));
        // Without a gamepad manager there are no adapters and every slot is empty.
        EXPECT_EQ(set.GetGamePadAdapter(i), nullptr);
        EXPECT_EQ(set.GetGamePadConnections()[i].GetName(nullptr), "(" + std::to_string(i + 1) + ") Empty");
    }
    // Construction loads the lists but leaves the set stopped.
    EXPECT_FALSE(set.IsStarted());
}

TEST_F(ConnectionsTest, SavedFreshSetHasTheDocumentedFileAndReadsBackTheSame) {
    ZBConnections& set = Make();
    set.Save();
    const std::string osc = ReadText(mFolder.File("default.osc.connections"));
    // Cutting at "connection1." leaves the block of connection 0. It pins down the order of the
    // keys, the blank after the colon and the fact that empty values are written as keys too.
    EXPECT_EQ(osc.substr(0, osc.find("connection1.")), "connection0.enabled: true\n"
                                                       "connection0.framing: OSC_1_1\n"
                                                       "connection0.host: \n"
                                                       "connection0.portIn: -1\n"
                                                       "connection0.portOut: -1\n"
                                                       "connection0.type: UDP\n"
                                                       "connection0.zeroconf.custom: \n"
                                                       "connection0.zeroconf.preset: DEFAULT\n");
    // Slots 0 to 3 are written as 1 to 4.
    EXPECT_EQ(
        ReadText(mFolder.File("default.gamepad.connections")),
        "connection0.enabled: true\nconnection0.slot: 1\nconnection1.enabled: true\nconnection1.slot: 2\n"
        "connection2.enabled: true\nconnection2.slot: 3\nconnection3.enabled: true\nconnection3.slot: 4\n");
    // Saving goes through a temporary file next to the target; a finished save must not leave it
    // behind.
    EXPECT_FALSE(Poco::File(mFolder.File("default.osc.connections.tmp")).exists());

    const std::unique_ptr<ZBConnections> again = MakeOther();
    // Comparing the formatted text covers every written field of all ten connections at once.
    EXPECT_EQ(again->FormatOSCConnections(), osc);
    EXPECT_TRUE(again->GetOSCConnections()[0].enabled);
    EXPECT_TRUE(again->GetMIDIConnections()[0].enabled);
    EXPECT_TRUE(again->GetBridgeConnections()[0].enabled);
    EXPECT_FALSE(again->GetBridgeConnections()[1].enabled);
}

TEST_F(ConnectionsTest, EveryFieldOfEveryKindSurvivesSaveAndLoad) {
    ZBConnections& set = Make();
    ZBConnections::OSCList osc = set.GetOSCConnections();
    osc[3].enabled = true;
    osc[3].type = ZBOSCConnectionType::TCP_SERVER;
    // Backslash, tab, colon, equals sign, blank and hash each can have a meaning in a key and
    // value file. The host must come back unchanged, so writer and reader have to agree on the
    // escapes.
    osc[3].host = "a\\b\tc:d=e #f";
    osc[3].portIn = 9000;
    // Above 65535, the highest port number. The list and the file keep the number as it is,
    // without clamping or wrapping it to 16 bits.
    osc[3].portOut = 70000;
    osc[3].framing = ZBOSCFraming::OSC_BRIDGE;
    osc[3].zeroConfPreset = ZBZeroConfPreset::CUSTOM;
    // Two UTF-8 bytes for one letter; they must pass through as bytes. The blank after the second
    // one also ends the hex escape.
    osc[3].zeroConfCustom = "My \xC3\xA9 surface";
    osc[9].type = ZBOSCConnectionType::TCP_CLIENT;
    osc[9].framing = ZBOSCFraming::OSC_1_0;
    osc[9].zeroConfPreset = ZBZeroConfPreset::LOGIC_TOUCH;
    set.AssignOSCConnections(osc);
    ZBConnections::MIDIList midi = set.GetMIDIConnections();
    midi[0].enabled = false;
    midi[7] = {true, "<Bridge 2>", "Synth In"};
    set.AssignMIDIConnections(midi);
    ZBConnections::BridgeList bridges = set.GetBridgeConnections();
    bridges[4].enabled = true;
    bridges[4].host = "<any>";
    set.AssignBridgeConnections(bridges);
    ZBConnections::GamePadList pads = set.GetGamePadConnections();
    pads[1].enabled = false;
    // An empty slot must be written as a key whose value is no slot. Leaving the key out would
    // bring back the default, slot 2 for this connection.
    pads[2].slot.reset();
    // Connection 0 holds slot 0 as well; two connections may share a slot, and both keep it
    // through the file.
    pads[3].slot = 0;
    set.AssignGamePadConnections(pads);
    set.Save();

    const std::unique_ptr<ZBConnections> again = MakeOther();
    // The format comparison alone would miss a field that the writer leaves out of both texts, so
    // single fields are checked below as well.
    EXPECT_EQ(again->FormatOSCConnections(), set.FormatOSCConnections());
    EXPECT_EQ(again->FormatMIDIConnections(), set.FormatMIDIConnections());
    EXPECT_EQ(again->FormatBridgeConnections(), set.FormatBridgeConnections());
    EXPECT_EQ(again->FormatGamePadConnections(), set.FormatGamePadConnections());
    const ZBOSCConnectionDescription& d = again->GetOSCConnections()[3];
    EXPECT_EQ(d.host, "a\\b\tc:d=e #f");
    EXPECT_EQ(d.portOut, 70000);
    EXPECT_EQ(d.framing, ZBOSCFraming::OSC_BRIDGE);
    EXPECT_EQ(d.zeroConfCustom, "My \xC3\xA9 surface");
    EXPECT_EQ(again->GetOSCConnections()[9].zeroConfPreset, ZBZeroConfPreset::LOGIC_TOUCH);
    EXPECT_EQ(again->GetMIDIConnections()[7].sendInterface, "<Bridge 2>");
    EXPECT_FALSE(again->GetMIDIConnections()[0].enabled);
    EXPECT_EQ(again->GetBridgeConnections()[4].host, "<any>");
    EXPECT_FALSE(again->GetGamePadConnections()[1].enabled);
    EXPECT_FALSE(again->GetGamePadConnections()[2].slot.has_value());
    EXPECT_EQ(again->GetGamePadConnections()[3].slot, std::optional<int32_t>(0));
    // The escapes are written as the format says.
    EXPECT_NE(ReadText(mFolder.File("default.osc.connections")).find("connection3.host: a\\\\b\\tc:d=e #f\n"),
              std::string::npos);
}

// One OSC file and what it gives: either the field values of connection 3 (and 1), or "kept" when
// the whole file is refused.
TEST_F(ConnectionsTest, OSCFileReadingRules) {
    // A bad value keeps connection 2 as it was ("kept"); those cases give only the text.
    struct Case {
        std::string text;
        // True when the text holds a value that cannot be read for connection 2. The expected
        // fields after it are then not looked at.
        bool kept = false;
        bool enabled0 = false;
        const char* host2 = "";
        ZBOSCConnectionType::Type type2 = ZBOSCConnectionType::UDP;
        int32_t portIn2 = -1;
        ZBOSCFraming::Type framing2 = ZBOSCFraming::OSC_1_0;
        ZBZeroConfPreset::Type preset2 = ZBZeroConfPreset::DEFAULT;
    };
    using T = ZBOSCConnectionType;
    using F = ZBOSCFraming;
    using P = ZBZeroConfPreset;
    // Bad numbers and booleans are reported, while unknown names quietly become a default: type
    // TCP gives UDP, framing OSC_2 gives OSC_1_0 and preset ON gives DEFAULT. Known names match in
    // either case. Of the numbers, 0x1F40 reads as 8000, "8000x" fails on its tail and 99999999999
    // does not fit 32 bits. For booleans, YES and 7 both count as true. With base set to 90,
    // "${base}00" becomes "9000" before it is read as a number.
    const Case cases[] = {
        // Absent keys read as the reader defaults: everything disabled, framing OSC_1_0.
        {"connection2.host=studio.local\n", false, false, "studio.local", T::UDP, -1, F::OSC_1_0, P::DEFAULT},
        {"connection2.portIn: 8000x\nconnection2.host: x\n", true},
        {"connection2.enabled = maybe\n", true},
        {"connection2.portIn: 99999999999\n", true},
        {"connection2.portIn: 0x1F40\n", false, false, "", T::UDP, 8000, F::OSC_1_0, P::DEFAULT},
        {"connection2.portIn: 0X1F40\n", false, false, "", T::UDP, 8000, F::OSC_1_0, P::DEFAULT},
        {"connection2.type: tcp_server\nconnection0.enabled: YES\n", false, true, "", T::TCP_SERVER, -1,
         F::OSC_1_0, P::DEFAULT},
        {"connection2.type: TCP\nconnection0.enabled: 7\n", false, true, "", T::UDP, -1, F::OSC_1_0,
         P::DEFAULT},
        {"connection2.zeroconf.preset: logic_touch\nconnection2.framing: osc_bridge\n", false, false, "",
         T::UDP, -1, F::OSC_BRIDGE, P::LOGIC_TOUCH},
        {"connection2.zeroconf.preset: ON\nconnection2.framing: OSC_2\n", false, false, "", T::UDP, -1,
         F::OSC_1_0, P::DEFAULT},
        // Keys beyond the list, comments, blank lines, CR LF ends, blanks around key and value.
        {"# comment\r\n! other\r\n\r\nconnection10.enabled: maybe\r\n   connection2.host  =  \t padded  \r\n",
         false, false, "padded", T::UDP, -1, F::OSC_1_0, P::DEFAULT},
        // A reference to another key is replaced; one to a missing key stays as written.
        {"base: 90\nconnection2.portIn: ${base}00\nconnection2.host: ${nothing}\n", false, false,
         "${nothing}", T::UDP, 9000, F::OSC_1_0, P::DEFAULT},
        // References that never end refuse the file.
        {"a: ${b}\nb: ${a}\nconnection2.host: ${a}\n", true},
        // Continued lines (the next line's blanks are kept) and escapes.
        {"connection2.host: one\\\n  two\\tthree\n", false, false, "one  two\tthree", T::UDP, -1, F::OSC_1_0,
         P::DEFAULT},
        {"", false, false, "", T::UDP, -1, F::OSC_1_0, P::DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new set per case, so nothing a previous text changed can leak in. Nothing is saved
        // here, so each set starts from the built-in defaults.
        ZBConnections& set = Make();
        ZBConnections::OSCList before = set.GetOSCConnections();
        // A marker that tells the two outcomes apart: a readable text without a host key resets
        // the host to empty, while a refused value leaves "previous" in place.
        before[2].host = "previous";
        set.AssignOSCConnections(before);
        const auto problems = set.ParseOSCConnections(c.text);
        EXPECT_EQ(problems.empty(), !c.kept);
        const ZBConnections::OSCList& after = set.GetOSCConnections();
        if (c.kept) {
            // Only the connection with the bad value keeps its settings; the others are read.
            ASSERT_EQ(problems.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The endless reference also gives a single problem under a key of connection 2,
            // none for the helper keys a and b.
            EXPECT_EQ(problems[0].key.rfind("connection2.", 0), 0u) << problems[0].key;
            EXPECT_EQ(after[2].host, "previous");
            // A fresh set has connection 0 enabled and these texts do not name it, so false shows
            // that the rest of the list was still read from the text.
            EXPECT_FALSE(after[0].enabled);
            continue;
        }
        EXPECT_EQ(after[0].enabled, c.enabled0);
        EXPECT_EQ(after[2].host, c.host2);
        EXPECT_EQ(after[2].type, c.type2);
        EXPECT_EQ(after[2].portIn, c.portIn2);
        // None of the texts sets portOut, so it must read as -1, meaning that a neighbouring key
        // such as portIn does not spill over.
        EXPECT_EQ(after[2].portOut, -1);
        EXPECT_EQ(after[2].framing, c.framing2);
        EXPECT_EQ(after[2].zeroConfPreset, c.preset2);
        EXPECT_FALSE(after[2].enabled);
        EXPECT_EQ(after[5].host, "");
    }
}

TEST_F(ConnectionsTest, GamePadSlotsAreOneBasedAndAnythingElseMeansNoSlot) {
    struct Case {
        const char* value; // null: no key
        // The expected slot in memory, one less than the number in the text: "4" gives 3.
        std::optional<int32_t> slot;
    };
    // An absent key keeps the default, the connection's own index, here 1. A key that is present
    // but holds no whole number from 1 to 4 clears the slot instead, so an empty value and a
    // missing key are different things. A leading blank and a plus sign are accepted.
    const Case cases[] = {
        {nullptr, 1},
        {"4", 3},
        {"1", 0},
        {" +2", 1},
        {"0", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
        {"two", std::nullopt},
        {"-1", std::nullopt},
        {"2.5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        ZBConnections& set = Make();
        // Connection 4 lies beyond the four entries, so its key must be ignored. Connection 3 gets
        // a value for enabled but no slot key, and is expected to keep slot 3.
        std::string text = "connection4.slot: 1\nconnection3.enabled: off\n";
        if (c.value != nullptr)
            text += std::string("connection1.slot: ") + c.value + "\n";
        set.ParseGamePadConnections(text);
        EXPECT_EQ(set.GetGamePadConnections()[1].slot, c.slot);
        EXPECT_TRUE(set.GetGamePadConnections()[1].enabled);
        EXPECT_FALSE(set.GetGamePadConnections()[3].enabled);
        EXPECT_EQ(set.GetGamePadConnections()[3].slot, std::optional<int32_t>(3));
    }
    ZBConnections& set = Make();
    // The bad value is on the second line on purpose: the problem must carry the line number in
    // the text, counted from 1. Connection 0 keeps its default slot, and connection 1 still takes
    // its 3, stored as 2.
    const auto problems =
        set.ParseGamePadConnections("connection1.slot: 3\nconnection0.enabled: sometimes\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "connection0.enabled");
    EXPECT_EQ(problems[0].value, "sometimes");
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(set.GetGamePadConnections()[0].slot, std::optional<int32_t>(0));
    EXPECT_EQ(set.GetGamePadConnections()[1].slot, std::optional<int32_t>(2));
}

TEST_F(ConnectionsTest, BrokenOrMissingFilesAreCopiedLoggedAndTheGoodEntriesKept) {
    // Capturing starts before Make, because the warnings are logged while the set is constructed.
    testsupport::LogCapture log("zb.Connections");
    const std::string oscText =
        "connection3.host: studio\nconnection0.enabled: maybe\nconnection1.enabled: true\n";
    WriteText(mFolder.File("default.osc.connections"), oscText);
    WriteText(mFolder.File("default.midi.connections"),
              "connection4.enabled: true\nconnection4.sendInterface: Out\n");
    // Far too large to be a connection file.
    const std::string bridgeText =
        "connection1.enabled: true\n# " + std::string(ZBConnections::kMaxFileSize, 'x') + "\n";
    // The long line is a comment and would do no harm by itself; with the text around it the file
    // passes kMaxFileSize, so its size is what gets it refused.
    WriteText(mFolder.File("default.bridge.connections"), bridgeText);
    // A folder in the place of the file can be neither read as text nor replaced, which covers a
    // failing load now and a failing save later.
    Poco::File(mFolder.File("default.gamepad.connections")).createDirectories();

    ZBConnections& set = Make();
    // The bad value costs only its own connection; the good entries of the file are taken.
    EXPECT_TRUE(set.GetOSCConnections()[0].enabled);
    // Disabled in a fresh set, so true can only come from the file, although the line before it
    // there is bad.
    EXPECT_TRUE(set.GetOSCConnections()[1].enabled);
    EXPECT_EQ(set.GetOSCConnections()[3].host, "studio");
    // A readable file without this key reads as disabled, whereas a fresh set has the connection
    // enabled. This shows that the MIDI file replaced the defaults.
    EXPECT_FALSE(set.GetMIDIConnections()[0].enabled);
    EXPECT_TRUE(set.GetMIDIConnections()[4].enabled);
    EXPECT_EQ(set.GetMIDIConnections()[4].sendInterface, "Out");
    // The refused file counts for nothing: its line enabling connection 1 is not taken, and the
    // defaults stay with connection 0 enabled.
    EXPECT_TRUE(set.GetBridgeConnections()[0].enabled);
    EXPECT_FALSE(set.GetBridgeConnections()[1].enabled);
    EXPECT_EQ(set.GetGamePadConnections()[2].slot, std::optional<int32_t>(2));

    // The warning names the file, the line and the value; the user's files are copied aside.
    const std::string oscPath = mFolder.File("default.osc.connections");
    EXPECT_TRUE(log.Mentions("'" + oscPath + "' line 2: value 'maybe' of 'connection0.enabled'"));
    EXPECT_TRUE(log.Mentions("'" + mFolder.File("default.bridge.connections") + "' cannot be read"));
    // If no such message was logged, value_or turns the missing source into an empty string, so
    // the check fails normally instead of throwing.
    EXPECT_NE(log.SourceOf("cannot be read").value_or("").find("ZBConnections.cpp:"), std::string::npos);
    // The copy already exists before any save, so the user's text is kept even if the program ends
    // without one.
    EXPECT_EQ(ReadText(oscPath + ".bak"), oscText);
    EXPECT_EQ(ReadText(mFolder.File("default.bridge.connections.bak")), bridgeText);
    EXPECT_FALSE(Poco::File(mFolder.File("default.midi.connections.bak")).exists());

    // The exit save writes the lists; the copies keep what the user wrote. The gamepad file cannot
    // be written over a folder, and the save says so.
    log.Clear();
    // One file that cannot be written makes the result false but does not stop the others: the OSC
    // file is checked to be rewritten below.
    EXPECT_FALSE(set.Save());
    EXPECT_TRUE(Poco::File(mFolder.File("default.gamepad.connections")).isDirectory());
    EXPECT_TRUE(log.Mentions("'" + mFolder.File("default.gamepad.connections") + "' is not replaced"));
    EXPECT_EQ(ReadText(oscPath), set.FormatOSCConnections());
    EXPECT_EQ(ReadText(oscPath + ".bak"), oscText);
    // Nothing but the four files and the two copies: no temporary file is left behind.
    std::vector<std::string> names;
    Poco::File(mFolder.Path()).list(names);
    EXPECT_EQ(names.size(), 6u);
}

TEST_F(ConnectionsTest, ABadFileThatCannotBeCopiedIsNeverWrittenOver) {
    testsupport::LogCapture log("zb.Connections");
    const std::string path = mFolder.File("default.midi.connections");
    // Connection 0 is bad and connection 2 is good, so the file is both partly used and in need of
    // a copy.
    const std::string text = "connection0.enabled: perhaps\nconnection2.enabled: true\n";
    WriteText(path, text);
    // A folder where the copy would go makes the copy fail.
    Poco::File(path + ".bak").createDirectories();
    ZBConnections& set = Make();
    EXPECT_TRUE(set.GetMIDIConnections()[2].enabled);
    EXPECT_TRUE(log.Mentions("will not be replaced"));
    // Without a copy, the file on disk is the one place that holds the user's text. The save
    // therefore leaves it alone and reports false, even though the list in memory could be
    // written.
    EXPECT_FALSE(set.Save());
    EXPECT_EQ(ReadText(path), text);
    EXPECT_TRUE(log.Mentions("'" + path + "' is not replaced"));
    // The other files are written, and nothing else is left in the folder.
    EXPECT_EQ(ReadText(mFolder.File("default.osc.connections")), set.FormatOSCConnections());
    std::vector<std::string> names;
    Poco::File(mFolder.Path()).list(names);
    // Four connection files and the folder that blocks the copy.
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(ConnectionsTest, SavingStoppedAfterTheTemporaryFileKeepsEachOldFileWhole) {
    ZBConnections& set = Make();
    // Gives all four files a complete earlier state, which the interrupted save must leave
    // untouched.
    ASSERT_TRUE(set.Save());
    // The order counts: the loop below takes the first two names, OSC and MIDI, as the changed
    // lists.
    const std::vector<std::string> files = {"default.osc.connections", "default.midi.connections",
                                            "default.bridge.connections", "default.gamepad.connections"};
    std::vector<std::string> before;
    for (const std::string& name : files)
        before.push_back(ReadText(mFolder.File(name)));

    ZBConnections::OSCList osc = set.GetOSCConnections();
    osc[3].enabled = true;
    osc[3].host = "changed.example";
    set.AssignOSCConnections(osc);
    ZBConnections::MIDIList midi = set.GetMIDIConnections();
    midi[2].enabled = true;
    set.AssignMIDIConnections(midi);
    testsupport::LogCapture log("zb.Connections");
    {
        // Acts until the end of this block, so the checks and the reading further down run with
        // normal file replacement again.
        testsupport::InterruptFileReplacement interrupt;
        EXPECT_FALSE(set.Save());
        // Every changed file was complete beside its target when the write stopped; the two that
        // already held their lists were not written again.
        EXPECT_EQ(interrupt.Written(),
                  (std::vector<std::string>{set.FormatOSCConnections(), set.FormatMIDIConnections()}));
    }
    // All four files must hold their old text, but the error is expected just for indexes 0 and 1.
    // The bridge and gamepad lists had not changed, so no write was tried and none could fail.
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(ReadText(mFolder.File(files[i])), before[i]);
        EXPECT_EQ(log.Contains("Cannot write the connection file '" + mFolder.File(files[i]) +
                               "': " + testsupport::InterruptFileReplacement::kReason),
                  i < 2);
    }
    std::vector<std::string> names;
    Poco::File(mFolder.Path()).list(names);
    // The same number of entries as files means that the temporary files of the stopped writes
    // were removed.
    EXPECT_EQ(names.size(), files.size());

    // The old files still read as the old lists.
    ZBConnections& reread = Make();
    // The set that Make just destroyed still held the changed lists. Finding the old values here
    // also shows that destroying a set does not save it.
    EXPECT_FALSE(reread.GetOSCConnections()[3].enabled);
    EXPECT_FALSE(reread.GetMIDIConnections()[2].enabled);
}

TEST_F(ConnectionsTest, WithoutAConfigurationFolderNothingIsReadOrWritten) {
    // Cleared before Make, since both loading and saving depend on it.
    mState.folder.clear();
    ZBConnections& set = Make();
    set.Save();
    // A bare name points into the working directory, which is where a file would land if the empty
    // folder were simply joined with the file name.
    EXPECT_FALSE(Poco::File("default.osc.connections").exists());
    EXPECT_TRUE(set.GetOSCConnections()[0].enabled);
}

// ---------------------------------------------------------------------------------------------------------
// Assignment, bridge hosts, advertisers

TEST_F(ConnectionsTest, AssignReplacesListsAndForgetsRunningStateWithoutEventsOrFiles) {
    ZBConnections& set = Make();
    int changes = 0;
    struct Counter {
        int* count;
        bool On(void*, v::VoidEventArg&) {
            ++*count;
            return false;
        }
    } counter{&changes};
    set.mChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

    // Port 0 lets the system pick a free port, so runs cannot collide. The socket serves as a real
    // non-null pointer; no data is sent through it.
    v::OSCUDPSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), nullptr);
    // Default-constructed entries are all disabled, unlike the list of a fresh set, which is why
    // connection 0 is expected to be off after the assignment.
    ZBConnections::OSCList osc(10);
    osc[1].enabled = true;
    osc[1].host = "peer";
    osc[1].socket = &socket;
    osc[1].destination = Poco::Net::SocketAddress("127.0.0.1", 9000);
    set.AssignOSCConnections(osc);
    EXPECT_TRUE(set.GetOSCConnections()[1].enabled);
    EXPECT_EQ(set.GetOSCConnections()[1].host, "peer");
    // Socket and destination belong to a running connection and are not settings. Taking them from
    // the given list would leave the set pointing at a socket it did not open.
    EXPECT_EQ(set.GetOSCConnections()[1].socket, nullptr);
    EXPECT_EQ(set.GetOSCConnections()[1].destination.toString(), "0.0.0.0:0");
    EXPECT_FALSE(set.GetOSCConnections()[0].enabled);

    ZBConnections::BridgeList bridges(5);
    bridges[2] = {true, "bridge.local", &socket, Poco::Net::SocketAddress("127.0.0.1", 12101)};
    set.AssignBridgeConnections(bridges);
    EXPECT_EQ(set.GetBridgeConnections()[2].socket, nullptr);
    EXPECT_EQ(set.GetBridgeConnections()[2].destination.toString(), "0.0.0.0:0");

    // A list of the wrong length keeps the fixed length.
    set.AssignMIDIConnections({{true, "Out", "In"}});
    // The single entry is padded to ten with disabled ones. In the other direction, the seven
    // gamepad entries below are cut to four. Code that indexes connections by bit relies on these
    // fixed lengths.
    ASSERT_EQ(set.GetMIDIConnections().size(), 10u);
    EXPECT_EQ(set.GetMIDIConnections()[0].receiveInterface, "In");
    EXPECT_FALSE(set.GetMIDIConnections()[1].enabled);
    set.AssignGamePadConnections(ZBConnections::GamePadList(7));
    EXPECT_EQ(set.GetGamePadConnections().size(), 4u);

    // Change events are queued, so the count means something only after a dispatch; checked before
    // it, zero would prove nothing.
    Flush();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(Poco::File(mFolder.File("default.osc.connections")).exists());
}

TEST_F(ConnectionsTest, BridgeHostCountSkipsDisabledEmptyAndWildcardHosts) {
    ZBConnections& set = Make();
    ZBConnections::BridgeList bridges(5);
    bridges[0] = {true, "a.local"};
    bridges[1] = {false, "b.local"};
    bridges[2] = {true, ""};
    bridges[3] = {true, "<any>"};
    bridges[4] = {true, "10.0.0.7"};
    set.AssignBridgeConnections(bridges);
    // Only entries 0 and 4 are both enabled and name a particular host.
    EXPECT_EQ(set.GetBridgeHostCount(), 2);
    // Interface names count from 1 and indexes from 0, so "<Bridge 5>" is index 4. Number 6 is
    // past the five bridges, and a name without the angle brackets is no bridge; both give -1.
    EXPECT_EQ(ZBBridge::FindInterface("<Bridge 5>"), 4);
    EXPECT_EQ(ZBBridge::FindInterface("<Bridge 6>"), -1);
    EXPECT_EQ(ZBBridge::FindInterface("Bridge 1"), -1);
    EXPECT_EQ(ZBBridge::GetInterfaceName(0), "<Bridge 1>");
}

TEST_F(ConnectionsTest, AdvertisersAreUniqueByTypePortAndName) {
    ZBConnections& set = Make();
    set.AddAdvertiser("_osc._udp.", 9000, "");
    set.AddAdvertiser("_osc._udp.", 9000, "");
    EXPECT_EQ(set.GetAdvertisers().size(), 1u);
    // Each of the next three calls differs from the first in exactly one part: name, port or type.
    // All must be added, which makes four, kept in the order of the calls.
    set.AddAdvertiser("_osc._udp.", 9000, "custom");
    set.AddAdvertiser("_osc._udp.", 9001, "");
    set.AddAdvertiser("_osc._tcp.", 9000, "");
    ASSERT_EQ(set.GetAdvertisers().size(), 4u);
    EXPECT_EQ(set.GetAdvertisers()[1]->GetName(), "custom");
    EXPECT_EQ(set.GetAdvertisers()[3]->GetType(), "_osc._tcp.");
}

TEST(ConnectionsText, ConnectionNumbersAndLines) {
    // The character at index i stands for connection i + 1. Every number except 1 is written with
    // a blank before it, so "0110000000" gives " 2 3" with a leading blank, which the text must
    // keep.
    const struct {
        const char* bits;
        const char* text;
    } cases[] = {
        {"1010000000", "1 3"},  {"0110000000", " 2 3"}, {"0100000000", " 2"},
        {"1000000001", "1 10"}, {"0000000000", ""},
    };
    for (const auto& c : cases) {
        ZBConnectionBits<10> bits;
        for (size_t i = 0; i < 10; ++i)
            bits.Set(i, c.bits[i] == '1');
        EXPECT_EQ(ZBConnections::FormatConnections(bits), c.text) << c.bits;
    }
    ZBConnectionBits<10> bits;
    bits.Set(0, true);
    bits.Set(2, true);
    // The three bytes are the UTF-8 form of the right arrow. The log checks further down expect
    // this same line.
    EXPECT_EQ(ZBConnections::FormatConnectionLine(bits), "         \xE2\x86\x92 | CONNECTIONS(1 3)");
}

// ---------------------------------------------------------------------------------------------------------
// MIDI traffic

TEST(ConnectionsMIDICheck, MalformedMessagesAndTheirReasons) {
    // The constructor sets just the status; the bytes go in separately, so a case can hold a
    // message with a missing start or end.
    const auto sysex = [](const std::string& bytes) {
        v::MIDIMessage message(0, 0xF0, 0, 0);
        message.SetSysex(bytes);
        return message;
    };
    // Channels run from 0 to 15, and what is checked depends on the status. Notes and controllers
    // need both data values in 0 to 127. Pitch bend (0xE0) carries one 14-bit value in the first
    // field, so 16383 passes and 16384 fails. Channel pressure (0xD0) has one data byte, so the
    // 999 in the unused second field is ignored. The song position (0xF2) passes even with 99999.
    // An empty reason means that the message is well formed.
    const struct {
        v::MIDIMessage message;
        const char* reason;
    } cases[] = {
        {v::MIDIMessage(0, 0x90, 60, 127), ""},
        {v::MIDIMessage(0, 0x90, 60, 128), "Invalid MIDI data value"},
        {v::MIDIMessage(0, 0xB0, 128, 0), "Invalid MIDI data value"},
        {v::MIDIMessage(0, 0x80, -1, 0), "Invalid MIDI data value"},
        {v::MIDIMessage(15, 0xE0, 16383, 0), ""},
        {v::MIDIMessage(0, 0xE0, 16384, 0), "Invalid MIDI data value"},
        {v::MIDIMessage(16, 0x90, 1, 1), "Invalid MIDI channel value"},
        {v::MIDIMessage(-1, 0xC0, 1, 0), "Invalid MIDI channel value"},
        {v::MIDIMessage(0, 0xC0, 128, 0), "Invalid MIDI data value"},
        {v::MIDIMessage(0, 0xD0, 127, 999), ""},
        {v::MIDIMessage(0, 0xF3, 200, 0), "Invalid MIDI data value"},
        {v::MIDIMessage(0, 0xF2, 99999, 0), ""},
        {v::MIDIMessage(0, 0xF8, 0, 0), ""},
        {v::MIDIMessage(), "Invalid MIDI message"},
        {sysex(std::string("\xF0\xF7", 2)), ""},
        {sysex(std::string("\xF0\x01", 2)), "Invalid MIDI system exclusive data"},
        {sysex(std::string("\xF0", 1)), "Invalid MIDI system exclusive data"},
        {sysex(std::string("\x01\x02\xF7", 3)), "Invalid MIDI system exclusive data"},
        // A status byte between the ends, a System Reset among them, would act on the device.
        {sysex(std::string("\xF0\x01\x7F\xF7", 4)), ""},
        {sysex(std::string("\xF0\x01\xFF\x80\xF7", 5)), "Invalid MIDI system exclusive data"},
        {sysex(std::string("\xF0\x80\xF7", 3)), "Invalid MIDI system exclusive data"},
        {sysex(std::string("\xF0\xF7\xF7", 3)), "Invalid MIDI system exclusive data"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ZBConnections::CheckMIDIMessage(cases[i].message), cases[i].reason) << i;
}

TEST_F(ConnectionsTest, SendMIDIGoesToTheOutputOfEveryEnabledConnectionWhoseBitIsSet) {
    // The pair is one name with two ends, addressed here as "synth.in" and "synth.out"; a single
    // output or input keeps its plain id.
    mDevices->AddPair("Synth", "synth");
    mDevices->AddOutput("Drums", "drums");
    StartMIDI();
    // Traffic is logged only while the host reports an open log view, so the log checks depend on
    // this.
    mState.logOpen = true;
    ZBConnections& set = Make();
    ZBConnections::MIDIList midi(10);
    midi[0] = {true, "Synth", ""};
    midi[1] = {true, "Drums", ""};
    midi[2] = {false, "Synth", ""};
    midi[3] = {true, "Synth", ""};
    midi[4] = {true, "Nowhere", ""};
    midi[5] = {true, "", ""};
    midi[6] = {true, "<Bridge 1>", ""}; // the set is not started: the bridge has no socket
    set.AssignMIDIConnections(midi);

    const v::MIDIMessage note(0, 0x90, 60, 100);
    // FromString reads like a binary number: the last character is connection 1. The single 0 is
    // the second from the right, so connection 2 is left out and Drums stays silent, while
    // connections 1 and 4 each send to Synth.
    set.SendMIDI(note, ZBConnectionBits<10>::FromString("1111111101"));
    // Connections 1 and 4 name Synth (one send each), connection 2 Drums; 3 is off, 5 to 7 go nowhere.
    EXPECT_EQ(mDevices->GetSent("synth.out"),
              (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}, {0x90, 60, 100}}));
    EXPECT_TRUE(mDevices->GetSent("drums").empty());
    // The entry is the message in hex: status 90, note 60 as 3C, velocity 100 as 64. One entry is
    // logged per actual send, so the same note appears twice.
    EXPECT_EQ(mState.log.Take(),
              (std::vector<std::string>{"midi SEND Synth 903C64", "midi SEND Synth 903C64"}));

    // By the same reading, "10" selects connection 2, which is Drums. Channel 1 is merged into the
    // status, turning B0 into B1, and the messages keep their order.
    set.SendMIDIMessages({v::MIDIMessage(1, 0xB0, 7, 1), v::MIDIMessage(1, 0xB0, 7, 2)},
                         ZBConnectionBits<10>::FromString("10"));
    EXPECT_EQ(mDevices->GetSent("drums"), (std::vector<std::vector<uint8_t>>{{0xB1, 7, 1}, {0xB1, 7, 2}}));

    // No bit: nothing at all, not even the check. A malformed message: the warning and the
    // discarded entry, and nothing sent.
    set.SendMIDI(v::MIDIMessage(), ZBConnectionBits<10>::None());
    EXPECT_TRUE(mState.log.Take().size() == 2u); // the two control changes of before
    // Every bit is set, yet the message is reported once: the check comes before the connections
    // are visited, not once for each of them.
    set.SendMIDI(v::MIDIMessage(16, 0x90, 60, 1), ZBConnectionBits<10>::All());
    EXPECT_EQ(mState.log.Take(),
              (std::vector<std::string>{
                  "midi| WARNING    | Discarding malformed message: Invalid MIDI channel value",
                  "midi SEND DISCARDED 903C01"}));
    EXPECT_EQ(mDevices->GetSent("synth.out").size(), 2u);

    // Without a MIDI manager nothing is sent or logged.
    mState.midi = nullptr;
    // The set was built with a manager, but the host now offers none. Even the malformed message
    // leaves no warning, so the missing manager is noticed before the check.
    set.SendMIDI(v::MIDIMessage(16, 0x90, 60, 1), ZBConnectionBits<10>::All());
    EXPECT_TRUE(mState.log.Take().empty());
}

TEST_F(ConnectionsTest, IncomingMIDIIsAttributedByInputNameAndRouted) {
    mDevices->AddPair("Synth", "synth");
    mDevices->AddInput("Pad", "pad");
    StartMIDI();
    mState.logOpen = true;
    ZBConnections& set = Make();
    ZBConnections::MIDIList midi(10);
    // Connections 2 and 3 share an input, 4 names it but is disabled, and 5 has an empty name,
    // which must not match any device.
    midi[0] = {true, "", "Pad"};
    midi[1] = {true, "", "Synth"};
    midi[2] = {true, "", "Synth"};
    midi[3] = {false, "", "Synth"};
    midi[4] = {true, "", ""};
    set.AssignMIDIConnections(midi);

    mDevices->Inject("synth.in", {0x91, 60, 100});
    // Injecting only queues the message; without the flush, nothing would be routed yet.
    Flush();
    // One message arrives with the bits of both connections rather than one message for each. In
    // these records the first character is connection 1, the reverse of FromString, so
    // "0110000000" means connections 2 and 3.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "913C64", "0110000000"}}));
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{"midi RECEIVE Synth 913C64"}));

    // The connection line follows the setting, which the set follows through notifications.
    mState.config.AddNotificationQueue(&mState.notifications);
    mState.config.SetBool("log.message.connections", true);
    // Changing the value is not enough: the set learns of it when the notification is dispatched.
    mState.notifications.Dispatch();
    EXPECT_TRUE(set.GetLogConnections());
    mDevices->Inject("pad", {0x80, 60, 64});
    Flush();
    // Note-off velocity is zeroed while midi.note.off.velocity is off.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "803C00", "1000000000"}}));
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{"midi RECEIVE Pad 803C00",
                                                           "midi|          \xE2\x86\x92 | CONNECTIONS(1)"}));

    // With the setting on, release velocity 64 comes through as 40 in hex. A note-on with velocity
    // 0 stays a note-on and is not turned into a note-off.
    mState.config.SetBool("midi.note.off.velocity", true);
    mState.notifications.Dispatch();
    mDevices->Inject("pad", {0x80, 60, 64});
    mDevices->Inject("pad", {0x90, 60, 0});
    Flush();
    EXPECT_EQ(mState.TakeRouted(),
              (std::vector<Routed>{{"midi", "803C40", "1000000000"}, {"midi", "903C00", "1000000000"}}));

    // An input that no connection names is logged but not routed.
    mState.log.Take();
    mDevices->AddInput("Later", "later");
    // A device added after the start is found by a scan. The existing set then receives from it
    // without being made again.
    mMIDI->ScanDevices();
    Flush();
    mDevices->Inject("later", {0xF8});
    Flush();
    EXPECT_TRUE(mState.TakeRouted().empty());
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{"midi RECEIVE Later F8"}));

    // Renaming a receive interface takes effect at once; without a log view only routing happens.
    midi[4].receiveInterface = "Later";
    // No restart or scan is needed: the very next message from this input is matched against the
    // new name, giving the bit of connection 5.
    set.AssignMIDIConnections(midi);
    mState.logOpen = false;
    mDevices->Inject("later", {0xFA});
    Flush();
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "FA", "0000100000"}}));
    EXPECT_TRUE(mState.log.Take().empty());
}

TEST_F(ConnectionsTest, WithoutMIDIOrGamePadsTheSetStillWorks) {
    ZBConnections& set = Make();
    set.SendMIDI(v::MIDIMessage(0, 0x90, 1, 1), ZBConnectionBits<10>::All());
    // Bridge input enters through this call under the bridge's interface name, so it needs no MIDI
    // manager. No connection names the bridge yet, so nothing is routed.
    set.OnReceiveMIDI("<Bridge 1>", Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(0, 0x90, 1, 1)));
    EXPECT_TRUE(mState.TakeRouted().empty());
    ZBConnections::MIDIList midi(10);
    midi[9] = {true, "", "<Bridge 1>"};
    set.AssignMIDIConnections(midi);
    // The same call now finds connection 10, which shows that bridge names are matched against
    // receiveInterface just like device names.
    set.OnReceiveMIDI("<Bridge 1>", Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(0, 0x90, 1, 1)));
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "900101", "0000000001"}}));
}

// ---------------------------------------------------------------------------------------------------------
// Gamepads

class ConnectionsGamePadTest : public ConnectionsTest {
protected:
    // The manager must be in mState before a test calls Make, because a set built without one has
    // no adapters. The fake source points at mJoysticks, so a change to an entry is picked up by a
    // later Turn.
    void SetUp() override {
        ConnectionsTest::SetUp();
        mPads = std::make_unique<v::PdrGamePads>(std::make_unique<zbtest::FakeGamePadSource>(&mJoysticks));
        mState.pads = mPads.get();
    }
    // The reverse of SetUp: the base class destroys the set with its adapters first, then the
    // manager they were built on goes.
    void TearDown() override {
        ConnectionsTest::TearDown();
        mPads.reset();
    }
    // One main-loop turn: the manager, then the set's adapters.
    void Turn() {
        // The manager reads the joysticks first, so the adapters report changes made just before
        // this call within the same turn. A set must already exist, as mSet is used without a
        // check.
        mPads->Update();
        for (int slot = 0; slot < 4; ++slot)
            mSet->GetGamePadAdapter(slot)->Update();
    }

    // Indexed by slot. Declared above mPads so that the array outlives the manager, whose source
    // holds a pointer into it.
    std::array<zbtest::FakeJoystick, 4> mJoysticks;
    std::unique_ptr<v::PdrGamePads> mPads;
};

TEST_F(ConnectionsGamePadTest, PlugInputAndUnplugAreLoggedRoutedAndAnnounced) {
    mState.logOpen = true;
    ZBConnections& set = Make();
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_NE(set.GetGamePadAdapter(slot), nullptr);
    ZBConnections::GamePadList pads = set.GetGamePadConnections();
    pads[0].slot = 1; // connections 1 and 2 both listen to slot 1
    pads[3].slot = 2; // slot 2 is listened to by connection 4 only
    pads[2].enabled = false;
    // Connections 1 and 2 now hold slot 1. Connections 3 and 4 hold slot 2, but 3 is disabled, so
    // input from slot 2 should reach 4 alone.
    set.AssignGamePadConnections(pads);
    int changes = 0;
    struct Counter {
        int* count;
        bool On(void*, v::VoidEventArg&) {
            ++*count;
            return false;
        }
    } counter{&changes};
    set.mChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

    mJoysticks[1].present = true;
    // Without a mapping the pad still counts as connected and gets its name; the log entry just
    // carries a warning as well.
    mJoysticks[1].mapped = false;
    mJoysticks[1].name = "Old Stick";
    Turn();
    EXPECT_EQ(mState.log.Take(),
              (std::vector<std::string>{"pad CONNECT    | ENDPOINT((2) Old Stick)  WARNING(No "
                                        "controller mapping found for GUID "
                                        "'03000000de280000ff11000001000000')"}));
    // The change event is queued.
    EXPECT_EQ(changes, 0);
    Flush();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(set.GetGamePadConnections()[1].GetName(mPads.get()), "(2) Old Stick");
    EXPECT_EQ(set.GetGamePadConnections()[2].GetName(mPads.get()), "(3) Empty");

    mJoysticks[2].present = true;
    Turn();
    // Drops the connect entry of slot 2, so the next check sees input entries alone.
    mState.log.Take();
    mJoysticks[2].pad.buttons[0] = 1; // A
    mJoysticks[2].pad.axes[4] = 0.5f; // left trigger
    mState.config.AddNotificationQueue(&mState.notifications);
    mState.config.SetBool("log.message.connections", true);
    mState.notifications.Dispatch();
    Turn();
    // The trigger comes before the button although the button was set first, so the order follows
    // the adapter and not the test. "0001" is connection 4.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"pad", "2 TRIGGER_LEFT 0.500000", "0001"},
                                                        {"pad", "2 BUTTON_A 1.000000", "0001"}}));
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{
                                     "pad INPUT      | ENDPOINT((3) Test Pad) TYPE(TRIGGER_LEFT) VALUE(0.5)",
                                     "pad|          \xE2\x86\x92 | CONNECTIONS(4)",
                                     "pad INPUT      | ENDPOINT((3) Test Pad) TYPE(BUTTON_A) VALUE(1)",
                                     "pad|          \xE2\x86\x92 | CONNECTIONS(4)",
                                 }));

    // Slot 1 is listened to by connections 1 and 2; slot 2 loses its only connection.
    pads[3].enabled = false;
    set.AssignGamePadConnections(pads);
    // Only the button changes. The trigger still rests at 0.5 and is not reported again, so input
    // is sent on change and not on every turn.
    mJoysticks[2].pad.buttons[0] = 0;
    Turn();
    EXPECT_TRUE(mState.TakeRouted().empty());
    // The input is still logged, but the connection line is missing even though its setting is on,
    // because no connection listens.
    EXPECT_EQ(mState.log.Take(),
              (std::vector<std::string>{"pad INPUT      | ENDPOINT((3) Test Pad) TYPE(BUTTON_A) VALUE(0)"}));

    mJoysticks[2].present = false;
    Turn();
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{"pad DISCONNECT | ENDPOINT((3) Test Pad) "}));
    Flush();
    // Two connects and one disconnect, each counted once. Neither the inputs nor the second
    // assignment adds a change event.
    EXPECT_EQ(changes, 3);
}

TEST_F(ConnectionsGamePadTest, InputOfAConnectionThatIsBoundToTheSlotTwiceReachesTheRouterOnce) {
    ZBConnections& set = Make();
    ZBConnections::GamePadList pads = set.GetGamePadConnections();
    // Connection 2 holds slot 1 by default, so now two different connections share it.
    pads[0].slot = 1;
    set.AssignGamePadConnections(pads);
    mJoysticks[1].present = true;
    // This turn plugs the pad in before the button goes down, which leaves the press as a change
    // of its own for the next turn.
    Turn();
    mJoysticks[1].pad.buttons[1] = 1; // B
    Turn();
    // One routed message carries both bits, "1100". A separate message per connection would make
    // the receiver handle the same press twice.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"pad", "1 BUTTON_B 1.000000", "1100"}}));
}

} // namespace

namespace {} // namespace
