// The connections dialog: four tabs over working copies of the connection set, "Done" assigning
// all four lists and restarting the set, Escape dropping every edit; the MIDI page's port menus,
// the OSC rows and their port texts, the bridge page's rows and menu, and the gamepad page with
// gamepads plugged through the manager's joystick source.

#include "views/connections/ZBConnectionsView_testutil.h"

#include "v/v_net/v_TestNetwork.h"
#include "v_gamepad/v_GamePad.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDI.h"
#include "v_net/v_OSC.h"
#include "views/connections/ZBConnectionsBridgeView.h"
#include "views/connections/ZBConnectionsGamePadView.h"
#include "views/connections/ZBConnectionsMIDIView.h"
#include "views/connections/ZBConnectionsOSCView.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using zbtest::ConnectionsViewTest;

// Returns a reference to the colour the row's section shows right now, so a test calls this again
// after each step. The tests compare the result with ZBConnectionRow::kComplete and kIncomplete.
const v::ColorRGBA& StatusOf(const ZBConnectionRow& row) {
    return row.GetSection()->GetContent()->GetBackgroundColor();
}

// ---------------------------------------------------------------------------------------------------------
// The view

TEST_F(ConnectionsViewTest, ThePortIconsAreDrawnInTheIconFaceTheViewIsHanded) {
    // Set before MakeView, since the view gets its icon font when it is made. The offset of 7
    // keeps the value apart from the default font, so an icon left in the default face fails the
    // test.
    iconFont = v::GUIDefaultFont + 7;
    ZBConnectionsView& view = MakeView();
    for (v::GUIView* row : {static_cast<v::GUIView*>(view.GetMIDIPage()->GetRow(0)),
                            static_cast<v::GUIView*>(view.GetOSCPage()->GetRow(0))}) {
        ASSERT_NE(row, nullptr);
        std::vector<const v::GUILabel*> icons;
        // Depth-first walk over the row's whole view tree with an explicit stack. Icons are found
        // by their glyph text rather than by a getter, so they count at whatever depth they sit.
        std::vector<v::GUIView*> pending = {row};
        while (!pending.empty()) {
            v::GUIView* next = pending.back();
            pending.pop_back();
            if (const auto* label = dynamic_cast<const v::GUILabel*>(next);
                label != nullptr && label->GetText() == ZBConnectionRow::kPortGlyph)
                icons.push_back(label);
            pending.insert(pending.end(), next->GetChildren().begin(), next->GetChildren().end());
        }
        // Checked before the fonts, because the loop below would pass without testing anything if
        // no icon had been found.
        ASSERT_EQ(icons.size(), 2u) << "a receive and a send icon";
        for (const v::GUILabel* icon : icons)
            EXPECT_EQ(icon->GetFont(), iconFont);
    }
}

TEST_F(ConnectionsViewTest, FourTabsWhosePagesAreFoundByName) {
    ZBConnectionsView& view = MakeView();
    v::GUITabPanel* tabs = view.GetTabPanel();
    // Must hold before the loop below, which asks for pages 0 to 3 by index.
    ASSERT_EQ(tabs->GetTabCount(), 4u);
    EXPECT_EQ(view.GetTitleLabel()->GetText(), "Connections");
    EXPECT_EQ(view.GetOKButton()->GetLabel()->GetText(), "Done");
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    const std::vector<std::pair<std::string, v::GUIView*>> pages = {
        {"midi", view.GetMIDIPage()},
        {"osc", view.GetOSCPage()},
        {"bridge", view.GetBridgePage()},
        {"gamepad", view.GetGamePadPage()},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view.GetPage(i), pages[static_cast<size_t>(i)].second);
        EXPECT_EQ(view.GetPage(i)->GetName(), pages[static_cast<size_t>(i)].first);
    }

    // A page name selects its tab; a title, an unknown name and the empty text leave the tab.
    struct Case {
        // The cases run in order on one view, so an expected tab may be left over from the step
        // before: "OSC" expects 3 because "gamepad" selected it, and "MIDI" expects 1 because
        // "osc" did. Reordering the list changes the expected numbers.
        std::string name;
        int tab;
    } cases[] = {{"gamepad", 3}, {"OSC", 3}, {"nothing", 3}, {"", 3}, {"osc", 1}, {"MIDI", 1}, {"midi", 0}};
    for (const Case& c : cases) {
        view.SelectPage(c.name);
        EXPECT_EQ(tabs->GetSelectedIndex(), c.tab) << "'" << c.name << "'";
    }
}

TEST_F(ConnectionsViewTest, EscapeDropsTheEditsOfEveryTab) {
    ZBConnections& connections = MakeSet();
    ZBConnections::MIDIList midiList = connections.GetMIDIConnections();
    // The members are enabled, send port and receive port, in that order; the send field is
    // expected to show "Out A" below.
    midiList[0] = {true, "Out A", "In A"};
    connections.AssignMIDIConnections(midiList);
    ZBConnections::OSCList oscList = connections.GetOSCConnections();
    // A port that is free on this machine, so that Start can really open the socket whose pointer
    // is compared after Escape.
    oscList[0].portIn = zbtest::FreeUDPPort();
    connections.AssignOSCConnections(oscList);
    // The formatted text of all four lists serves as the snapshot. Comparing it afterwards covers
    // every setting that is written out, not just the fields edited here.
    const std::vector<std::string> before = {
        connections.FormatMIDIConnections(), connections.FormatOSCConnections(),
        connections.FormatBridgeConnections(), connections.FormatGamePadConnections()};

    connections.Start();
    ZBConnectionsView& view = Show();
    ZBMIDIConnectionView* midiRow = view.GetMIDIPage()->GetRow(0);
    EXPECT_EQ(midiRow->GetSendField()->GetText(), "Out A");
    // From here on each page gets at least one edit, and none of them is followed by "Done".
    Commit(midiRow->GetSendField(), "Out B");
    Toggle(midiRow->GetCheckbox());
    Commit(view.GetOSCPage()->GetRow(0)->GetReceivePortField(), "8000");
    Commit(view.GetBridgePage()->GetRow(1)->GetHostField(), "10.0.0.9");
    Click(view.GetGamePadPage()->GetRow(2)->GetClearButton());
    // Proves that the edits reached the pages' working copies. Without these checks the test would
    // also pass if the edits had never been taken, as there would be nothing to drop.
    ASSERT_EQ(view.GetMIDIPage()->GetConnections()[0].sendInterface, "Out B");
    ASSERT_EQ(view.GetOSCPage()->GetConnections()[0].portIn, 8000);
    ASSERT_EQ(view.GetBridgePage()->GetConnections()[1].host, "10.0.0.9");
    ASSERT_FALSE(view.GetGamePadPage()->GetConnections()[2].slot.has_value());

    // Remembered only to compare its address: the same socket object after Escape means that the
    // set was not stopped and reopened in between.
    const v::OSCSocket* socket = connections.GetOSCConnections()[0].socket;
    ASSERT_NE(socket, nullptr);
    Escape();
    EXPECT_FALSE(Shown());
    // The running set is left as it runs.
    EXPECT_TRUE(connections.IsStarted());
    EXPECT_EQ(connections.GetOSCConnections()[0].socket, socket);
    const std::vector<std::string> after = {
        connections.FormatMIDIConnections(), connections.FormatOSCConnections(),
        connections.FormatBridgeConnections(), connections.FormatGamePadConnections()};
    EXPECT_EQ(after, before);

    // Shown again, the rows hold the set's values, not the dropped edits.
    Show();
    // midiRow was fetched before the dialog was closed and is used again here, so the test also
    // relies on the view keeping its row objects from one showing to the next.
    EXPECT_EQ(midiRow->GetSendField()->GetText(), "Out A");
    EXPECT_TRUE(midiRow->GetCheckbox()->IsChecked());
    EXPECT_EQ(view.GetOSCPage()->GetRow(0)->GetReceivePortField()->GetText(),
              std::to_string(oscList[0].portIn));
    EXPECT_EQ(view.GetBridgePage()->GetRow(1)->GetHostField()->GetText(), "");
    // The edit cleared the slot of row 2. The value back in place is the set's own, where row 2
    // has slot 2.
    EXPECT_EQ(view.GetGamePadPage()->GetConnections()[2].slot, std::optional<int32_t>(2));
}

TEST_F(ConnectionsViewTest, DoneAssignsEveryPageAndRestartsTheSet) {
    ZBConnections& connections = MakeSet();
    // Row 0 needs a port nobody else holds, otherwise IsListening(0) could fail for reasons
    // outside the dialog.
    const int port = zbtest::FreeUDPPort();
    ZBConnections::OSCList osc = connections.GetOSCConnections();
    osc[0].portIn = port;
    connections.AssignOSCConnections(osc);
    ZBConnectionsView& view = Show();

    // Without a change "Done" still opens every connection.
    ASSERT_FALSE(connections.IsStarted());
    Click(view.GetOKButton());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(connections.IsStarted());
    EXPECT_TRUE(connections.IsListening(0));

    // With changes: the four lists are replaced, in full length.
    Show();
    // The pages hand over whole lists, untouched rows included. "Done" replaces the set's lists
    // with them, so a shorter list would lose connections.
    EXPECT_EQ(view.GetMIDIPage()->GetConnections().size(), 10u);
    EXPECT_EQ(view.GetOSCPage()->GetConnections().size(), 10u);
    EXPECT_EQ(view.GetBridgePage()->GetConnections().size(), 5u);
    EXPECT_EQ(view.GetGamePadPage()->GetConnections().size(), 4u);
    // The edits on the MIDI, bridge and gamepad pages go to the last row, which shows that the
    // lists are taken over right to their end.
    Commit(view.GetMIDIPage()->GetRow(9)->GetReceiveField(), "Keys");
    // Row 0 was listening after the first "Done". Switching it off and finding it silent after the
    // second shows that the set was restarted with the new list, not merely given it.
    Toggle(view.GetOSCPage()->GetRow(0)->GetCheckbox());
    Toggle(view.GetBridgePage()->GetRow(4)->GetCheckbox());
    Toggle(view.GetGamePadPage()->GetRow(3)->GetCheckbox());
    Click(view.GetOKButton());
    EXPECT_EQ(connections.GetMIDIConnections()[9].receiveInterface, "Keys");
    EXPECT_FALSE(connections.GetOSCConnections()[0].enabled);
    EXPECT_FALSE(connections.IsListening(0));
    EXPECT_TRUE(connections.GetBridgeConnections()[4].enabled);
    EXPECT_FALSE(connections.GetGamePadConnections()[3].enabled);
    EXPECT_TRUE(connections.IsStarted());
}

// "Done" never waits for a name lookup; a UDP host that does not resolve shows on its row, also when
// the lookup ends while the dialog is shown again, until the host is edited.
TEST_F(ConnectionsViewTest, AUDPHostThatDoesNotResolveTurnsItsRowRedWithoutHoldingUpDone) {
    // Lookups made through this object stay pending until Release and then end in failure. That
    // lets the test look at the dialog while a lookup is still under way.
    zbtest::HeldLookups held;
    held.Fail();
    // Put in place before MakeSet, so the set never reaches the real name lookup.
    state.lookUp = [&](const std::string& host) { return held.LookUp(host); };
    ZBConnections& connections = MakeSet();
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(2);
    Toggle(row.GetCheckbox());
    Commit(row.GetHostField(), "nowhere.test");
    // A UDP row is complete with a host and a send port alone. It turns green here although
    // nothing has been looked up: the colour judges what was typed until an error is known.
    Commit(row.GetSendPortField(), std::to_string(zbtest::FreeUDPPort()));
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);

    Click(view.GetOKButton());
    EXPECT_FALSE(Shown());
    // Waits until the lookup has really begun, as "Done" returns without waiting for it. Only then
    // is there a thread id to compare, and it must differ from the thread that clicked the button.
    ASSERT_TRUE(held.WaitForCalls(1));
    EXPECT_NE(held.Threads()[0], std::this_thread::get_id());
    Show();
    // The lookup is still held, and a pending one must not be shown as a failed one.
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);

    held.Release();
    // The lookup ends on another thread, so its result cannot be expected at once. Each try calls
    // Update on the set before it reads the row's colour.
    ASSERT_TRUE(vtest::FlushUntil(
        state.events,
        [&] {
            connections.Update();
            return StatusOf(row) == ZBConnectionRow::kIncomplete;
        },
        "the row to turn incomplete"));
    EXPECT_EQ(connections.GetOSCConnections()[2].hostError, "Host not found: nowhere.test");

    // Shown again, the row takes the error from the set; an edit of the host clears it.
    Escape();
    ASSERT_FALSE(Shown());
    Show();
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);
    // The edit touches only the page's copy. The row drops the error straight away, without "Done"
    // and without waiting for a new lookup.
    Commit(row.GetHostField(), "elsewhere.test");
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);
}

// A TCP server that stops accepting while the set runs shows on its row, as a host that does not
// resolve does, also when the dialog is shown again, until its port is edited.
TEST_F(ConnectionsViewTest, ATCPServerThatStopsAcceptingTurnsItsRowRed) {
    ZBConnections& connections = MakeSet();
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(2);
    Toggle(row.GetCheckbox());
    // The connection type doubles as the item index of the popup, which is why the enumerator can
    // be passed to Pick directly.
    Pick(row.GetTypePopup(), ZBOSCConnectionType::TCP_SERVER);
    Commit(row.GetReceivePortField(), std::to_string(zbtest::FreeTCPPort()));
    Click(view.GetOKButton());
    // The server has to be up before it is broken below, otherwise a failure to open would look
    // like the failure this test is about.
    ASSERT_TRUE(connections.IsListening(2));
    Show();
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);

    // The set stores the socket by its base type. The cast gives access to the TCP server inside
    // and also confirms that the type picked in the popup decided what was opened.
    auto* server = dynamic_cast<v::OSCTCPServerSocket*>(connections.GetOSCConnections()[2].socket);
    ASSERT_NE(server, nullptr);
    // Closes the listening socket beneath the running server instead of stopping the set, so the
    // loss has to be noticed and reported from the server's side.
    ASSERT_TRUE(vtest::CloseUnderThread(*server->GetServer().GetSocket()));
    // Unlike the host lookup test, this loop does not call Update: dispatching the events is
    // enough to bring the error to the row.
    ASSERT_TRUE(vtest::FlushUntil(
        state.events, [&] { return StatusOf(row) == ZBConnectionRow::kIncomplete; },
        "the row to turn incomplete"));
    EXPECT_FALSE(connections.IsListening(2));
    EXPECT_FALSE(connections.GetOSCConnections()[2].socketError.empty());

    // Shown again, the row takes the error from the set; an edit of the port clears it.
    Escape();
    ASSERT_FALSE(Shown());
    Show();
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);
    // Typing a port is enough to clear the red, as with the host. The server is not opened again
    // until "Done".
    Commit(row.GetReceivePortField(), std::to_string(zbtest::FreeTCPPort()));
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);
}

// ---------------------------------------------------------------------------------------------------------
// OSC page

struct OSCRowCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits and must be
    // unique among the cases.
    const char* name;
    // Fills the description before the row receives it, whereas edit works on the row's controls
    // afterwards. A case can thus test a loaded value, a typed one, or a change from one to the
    // other.
    std::function<void(ZBOSCConnectionDescription&)> setUp;
    std::function<void(ZBOSCConnectionView&)> edit;
    // Green requires the row to be both enabled and complete; the summary requires only
    // completeness. They are separate fields because a disabled row with a port is red and still
    // has a summary.
    bool green;
    bool summary;
    std::string receiveSummary; // empty: hidden
    std::string sendSummary;    // empty: hidden
    // Names in the order in which the test asks for them (host, send_port, receive_port, framing,
    // zeroconf), since the vectors are compared element by element.
    std::vector<std::string> linesWhenExpanded;
};

// An enabled UDP row with a host and both ports.
void BothWays(ZBOSCConnectionDescription& d) {
    // The enabled flag is set by the test body before this runs, and the type stays at its
    // default. The cases that switch to TCP start from here too, to show which of the values each
    // type uses.
    d.host = "10.0.0.2";
    d.portIn = 8000;
    d.portOut = 9000;
}

class OSCRows : public ConnectionsViewTest, public ::testing::WithParamInterface<OSCRowCase> {};

// Checks the row collapsed first and expanded afterwards, because the summary and the lines
// exclude each other.
TEST_P(OSCRows, ColourSummaryAndLinesFollowTheCopy) {
    const OSCRowCase& c = GetParam();
    // Row 1 is used because it starts collapsed; row 0 starts expanded, as the framing test below
    // asserts.
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(1);
    ASSERT_FALSE(row.IsExpanded());
    ZBOSCConnectionDescription description;
    // Set before setUp, so that a case can still switch the row off.
    description.enabled = true;
    c.setUp(description);
    row.SetConnection(description);
    c.edit(row);

    EXPECT_EQ(StatusOf(row), c.green ? ZBConnectionRow::kComplete : ZBConnectionRow::kIncomplete);
    EXPECT_EQ(row.GetSummary()->IsVisible(), c.summary);
    EXPECT_EQ(row.GetReceiveSummary()->IsVisible(), !c.receiveSummary.empty());
    if (!c.receiveSummary.empty())
        EXPECT_EQ(row.GetReceiveSummary()->GetText(), c.receiveSummary);
    EXPECT_EQ(row.GetSendSummary()->IsVisible(), !c.sendSummary.empty());
    if (!c.sendSummary.empty())
        EXPECT_EQ(row.GetSendSummary()->GetText(), c.sendSummary);
    // The type is shown as a plain label beside the summary while the row is collapsed. The popup
    // for changing it appears only after expanding.
    EXPECT_EQ(row.GetTypeLabel()->IsVisible(), c.summary);
    EXPECT_EQ(row.GetTypePopup()->IsVisible(), false);

    Click(row.GetExpandButton());
    ASSERT_TRUE(row.IsExpanded());
    EXPECT_FALSE(row.GetSummary()->IsVisible());
    EXPECT_TRUE(row.GetTypePopup()->IsVisible());
    std::vector<std::string> lines;
    for (const char* name : {"host", "send_port", "receive_port", "framing", "zeroconf"}) {
        if (row.GetLine(name)->IsVisible())
            lines.push_back(name);
    }
    EXPECT_EQ(lines, c.linesWhenExpanded);
}

// The cases pin these rules: UDP needs a receive port or a host with a send port, a TCP server
// needs the receive port, a TCP client needs host and send port. The zeroconf line needs a receive
// port and a type that receives, so BothWays shows it as UDP and as a server but loses it as a
// client. The framing line belongs to the two TCP types.
INSTANTIATE_TEST_SUITE_P(
    Cases, OSCRows,
    ::testing::Values(
        OSCRowCase{"EnabledUDPWithoutPorts",
                   [](ZBOSCConnectionDescription&) {},
                   [](ZBOSCConnectionView&) {},
                   false,
                   false,
                   "",
                   "",
                   {"host", "send_port", "receive_port"}},
        OSCRowCase{
            "ReceivePortTyped",
            [](ZBOSCConnectionDescription&) {},
            [](ZBOSCConnectionView& row) { ConnectionsViewTest::Commit(row.GetReceivePortField(), "8000"); },
            true,
            true,
            "8000",
            "",
            {"host", "send_port", "receive_port", "zeroconf"}},
        OSCRowCase{"DisabledButComplete",
                   [](ZBOSCConnectionDescription& d) {
                       // The receive port makes the row complete, so its summary and zeroconf line
                       // show, but a disabled row is never green.
                       d.enabled = false;
                       d.portIn = 8000;
                   },
                   [](ZBOSCConnectionView&) {},
                   false,
                   true,
                   "8000",
                   "",
                   {"host", "send_port", "receive_port", "zeroconf"}},
        OSCRowCase{"HostWithoutSendPort",
                   [](ZBOSCConnectionDescription& d) { d.host = "10.0.0.2"; },
                   [](ZBOSCConnectionView&) {},
                   false,
                   false,
                   "",
                   "",
                   {"host", "send_port", "receive_port"}},
        OSCRowCase{"UDPBothWays",
                   BothWays,
                   [](ZBOSCConnectionView&) {},
                   true,
                   true,
                   "8000",
                   "10.0.0.2 : 9000",
                   {"host", "send_port", "receive_port", "zeroconf"}},
        OSCRowCase{"SwitchedToTCPServer",
                   BothWays,
                   [](ZBOSCConnectionView& row) { ConnectionsViewTest::Pick(row.GetTypePopup(), 2); },
                   true,
                   true,
                   "8000",
                   "",
                   {"receive_port", "framing", "zeroconf"}},
        OSCRowCase{"SwitchedToTCPClient",
                   BothWays,
                   [](ZBOSCConnectionView& row) { ConnectionsViewTest::Pick(row.GetTypePopup(), 1); },
                   true,
                   true,
                   "",
                   "10.0.0.2 : 9000",
                   {"host", "send_port", "framing"}},
        OSCRowCase{"TCPClientNeedsTheSendSide",
                   [](ZBOSCConnectionDescription& d) {
                       // The receive port set below does not help a client: it is neither
                       // summarised nor counted, and the row stays incomplete.
                       d.type = ZBOSCConnectionType::TCP_CLIENT;
                       d.portIn = 8000;
                   },
                   [](ZBOSCConnectionView&) {},
                   false,
                   false,
                   "",
                   "",
                   {"host", "send_port", "framing"}},
        OSCRowCase{
            "ReceivePortCleared",
            [](ZBOSCConnectionDescription& d) { d.portIn = 8000; },
            [](ZBOSCConnectionView& row) { ConnectionsViewTest::Commit(row.GetReceivePortField(), ""); },
            false,
            false,
            "",
            "",
            {"host", "send_port", "receive_port"}}),
    [](const ::testing::TestParamInfo<OSCRowCase>& info) { return std::string(info.param.name); });

// A port runs from 1 to 65535, and -1 stands for no port. A thousands comma, leading spaces and
// one plus sign are accepted; letters, inner spaces and a second sign refuse the whole text. 70000
// must be refused rather than cut to 16 bits, which would give the valid-looking 4464, and
// 99999999999 does not even fit 32 bits.
TEST_F(ConnectionsViewTest, PortTextsAreReadAsNumbersOfAPort) {
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(0);
    struct Case {
        std::string text;
        int32_t port;
    } cases[] = {
        {"9,000", 9000}, {"9000", 9000}, {"  8000", 8000}, {"+8000", 8000},     {"65535", 65535}, {"1", 1},
        {"9000x", -1},   {"70000", -1},  {"65536", -1},    {"0", -1},           {"-80", -1},      {"", -1},
        {"abc", -1},     {"80 00", -1},  {"+-80", -1},     {"99999999999", -1},
    };
    for (const Case& c : cases) {
        // Both fields must follow the same rules, so each text goes through both.
        for (v::GUITextField* field : {row.GetSendPortField(), row.GetReceivePortField()}) {
            Commit(field, c.text);
            const ZBOSCConnectionDescription& d = row.GetConnection();
            EXPECT_EQ(field == row.GetSendPortField() ? d.portOut : d.portIn, c.port) << "'" << c.text << "'";
            // The field is rewritten after the commit: "9,000" becomes "9000", and a refused text
            // leaves it empty instead of staying visible beside a port that is not set.
            EXPECT_EQ(field->GetText(), c.port < 0 ? "" : std::to_string(c.port)) << "'" << c.text << "'";
        }
    }
}

TEST_F(ConnectionsViewTest, AnUnlistedFramingAndTheZeroConfSettingsAreKept) {
    ZBConnectionsView& view = Show();
    ZBOSCConnectionView& row = *view.GetOSCPage()->GetRow(0);
    ASSERT_TRUE(row.IsExpanded());
    ZBOSCConnectionDescription d;
    d.type = ZBOSCConnectionType::TCP_CLIENT;
    // This framing has no item in the popup, so the popup has no selection (-1) while the row's
    // copy still holds the value.
    d.framing = ZBOSCFraming::OSC_BRIDGE;
    row.SetConnection(d);
    EXPECT_EQ(row.GetFramingPopup()->GetSelectedIndex(), -1);
    // An edit elsewhere in the row must not write the popup's missing selection back into the
    // copy. Only an actual pick, as below, may replace the framing.
    Commit(row.GetHostField(), "10.1.1.1");
    EXPECT_EQ(row.GetConnection().framing, ZBOSCFraming::OSC_BRIDGE);
    Pick(row.GetFramingPopup(), 0);
    EXPECT_EQ(row.GetConnection().framing, ZBOSCFraming::OSC_1_0);

    // The zero-conf line: the presets 3 and 4 carry the names they are advertised under.
    Pick(row.GetTypePopup(), 0);
    // Needed for the zeroconf line: a UDP row without a receive port does not show it.
    Commit(row.GetReceivePortField(), "8000");
    ASSERT_TRUE(row.GetLine("zeroconf")->IsVisible());
    v::GUIPopup* presets = row.GetZeroConfPopup();
    ASSERT_EQ(presets->GetMenu()->GetItemCount(), 5);
    EXPECT_EQ(presets->GetMenu()->GetItemText(3), "testbox [iPad] (Sondrell)");
    EXPECT_EQ(presets->GetMenu()->GetItemText(4), "testbox [iPhone] (Sondrell)");
    // Item 2 is the custom preset, the one that brings up a field for a name of the user's own.
    Pick(presets, 2);
    EXPECT_TRUE(row.GetCustomField()->IsVisible());
    Commit(row.GetCustomField(), "Stage");
    // Clearing the receive port hides the line and keeps what it showed.
    Commit(row.GetReceivePortField(), "");
    EXPECT_FALSE(row.GetLine("zeroconf")->IsVisible());
    EXPECT_EQ(row.GetConnection().zeroConfPreset, ZBZeroConfPreset::CUSTOM);
    EXPECT_EQ(row.GetConnection().zeroConfCustom, "Stage");
    Pick(presets, 4);
    EXPECT_EQ(row.GetConnection().zeroConfPreset, ZBZeroConfPreset::LOGIC_TOUCH);
    EXPECT_FALSE(row.GetCustomField()->IsVisible());
}

// Builds a service as a browser would report it. Each address is text with its port; IPv6
// addresses stand in square brackets so that their own colons cannot be taken for the one before
// the port.
v::ZeroConfServiceInfo Service(const std::string& type, const std::string& name,
                               const std::vector<std::string>& addresses) {
    v::ZeroConfServiceInfo info;
    info.type = type;
    info.name = name;
    info.domain = "local.";
    for (const std::string& address : addresses)
        info.addresses.emplace_back(address);
    return info;
}

TEST_F(ConnectionsViewTest, TheOSCBrowseMenuFollowsTheRowsTransportAndFillsTheSendSide) {
    ZBConnectionsView& view = Show();
    ZBConnectionsOSCView& page = *view.GetOSCPage();
    EXPECT_EQ(page.GetUDPBrowser().GetType(), "_osc._udp.");
    EXPECT_EQ(page.GetTCPBrowser().GetType(), "_osc._tcp.");
    // Browsing while shown: both menus wait.
    EXPECT_EQ(Items(page.GetUDPMenu().GetMenu()), std::vector<std::string>{"Searching..."});
    // The waiting entry stays as item 0 and cannot be chosen, also once services are listed. The
    // first service is therefore item 1.
    EXPECT_FALSE(page.GetUDPMenu().GetMenu()->IsItemEnabled(0));
    EXPECT_EQ(Items(page.GetTCPMenu().GetMenu()), std::vector<std::string>{"Searching..."});

    // Services as the browsers' back end reports them.
    page.GetUDPBrowser().AddService(Service("_osc._udp.", "Mixer", {"10.0.0.7:9001"}));
    page.GetUDPBrowser().AddService(Service("_osc._udp.", "Lights", {"10.0.0.8:7000", "[fe80::1]:7000"}));
    page.GetTCPBrowser().AddService(Service("_osc._tcp.", "Server", {"10.0.0.9:3000"}));
    EXPECT_EQ(Items(page.GetUDPMenu().GetMenu()),
              (std::vector<std::string>{"Searching...", "Mixer", "Lights"}));
    EXPECT_EQ(Items(page.GetTCPMenu().GetMenu()), (std::vector<std::string>{"Searching...", "Server"}));

    ZBOSCConnectionView& udp = *page.GetRow(0);
    // Typed in first to show that choosing a service fills in only the host and the send port;
    // portIn must still be 8000 after each choice.
    Commit(udp.GetReceivePortField(), "8000");
    // The menu is shared by the page's rows. Pressing Browse decides which row the next choice
    // goes to.
    Press(udp.GetBrowseButton());
    ASSERT_EQ(TopPopup(), page.GetUDPMenu().GetMenu());
    EXPECT_GE(page.GetUDPMenu().GetMenu()->GetFrame().w, 200.0f);
    ASSERT_TRUE(Choose(page.GetUDPMenu().GetMenu(), 1));
    EXPECT_EQ(udp.GetConnection().host, "10.0.0.7");
    EXPECT_EQ(udp.GetConnection().portOut, 9001);
    EXPECT_EQ(udp.GetConnection().portIn, 8000);
    EXPECT_EQ(udp.GetHostField()->GetText(), "10.0.0.7");
    EXPECT_EQ(udp.GetSendPortField()->GetText(), "9001");

    // Two addresses: a submenu of "address:port" items, 250 wide.
    v::GUIMenu* submenu = page.GetUDPMenu().GetSubmenu(0);
    EXPECT_EQ(Items(submenu), (std::vector<std::string>{"10.0.0.8:7000", "[fe80::1]:7000"}));
    EXPECT_EQ(submenu->GetFrame().w, 250.0f);
    ASSERT_TRUE(Choose(submenu, 0));
    EXPECT_EQ(udp.GetConnection().host, "10.0.0.8");
    EXPECT_EQ(udp.GetConnection().portOut, 7000);
    EXPECT_EQ(udp.GetConnection().portIn, 8000);

    // A TCP client row offers the TCP services.
    ZBOSCConnectionView& tcp = *page.GetRow(3);
    Pick(tcp.GetTypePopup(), 1);
    // Closes whatever the earlier steps left open, so that the top popup checked below is the one
    // opened by this press.
    gui->ClosePopups();
    Press(tcp.GetBrowseButton());
    ASSERT_EQ(TopPopup(), page.GetTCPMenu().GetMenu());
    ASSERT_TRUE(Choose(page.GetTCPMenu().GetMenu(), 1));
    EXPECT_EQ(tcp.GetConnection().host, "10.0.0.9");
    EXPECT_EQ(tcp.GetConnection().portOut, 3000);
    EXPECT_EQ(udp.GetConnection().host, "10.0.0.8") << "only the row whose Browse was pressed";
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------
// MIDI page

TEST_F(ConnectionsViewTest, WithoutPortsOrBridgesEachMIDIMenuHoldsOneDisabledNone) {
    StartMIDI();
    ZBConnections& connections = MakeSet();
    // Five bridges that are all off, so no "<Bridge n>" entry can get into the menus.
    ZBConnections::BridgeList bridges(5);
    connections.AssignBridgeConnections(bridges);
    ZBConnectionsView& view = Show();
    for (v::GUIMenu* menu : {view.GetMIDIPage()->GetReceiveMenu(), view.GetMIDIPage()->GetSendMenu()}) {
        EXPECT_EQ(Items(menu), std::vector<std::string>{"None"});
        EXPECT_FALSE(menu->IsItemEnabled(0));
        // Choose reports whether the item could be chosen, and a disabled entry refuses.
        EXPECT_FALSE(Choose(menu, 0));
    }
}

TEST_F(ConnectionsViewTest, TheMIDIMenusListThePortsAndTheEnabledBridges) {
    devices->AddInput("Keys In", "keys.in");
    devices->AddInput("Off In", "off.in");
    devices->AddOutput("Synth Out", "synth.out");
    StartMIDI();
    // Only possible after StartMIDI, as the port is looked up in the running MIDI manager. The
    // port stays known but inactive.
    midi->FindInput("Off In")->SetActive(false);
    ZBConnections& connections = MakeSet();
    ZBConnections::BridgeList bridges(5);
    bridges[0].enabled = true;
    connections.AssignBridgeConnections(bridges);
    ZBConnectionsView& view = Show();
    ZBConnectionsMIDIView& page = *view.GetMIDIPage();
    view.GetTabPanel()->SelectTab(2);

    // Bridges 2 and 5 switched on, not applied, on the BRIDGE tab; bridge 1 switched off.
    Toggle(view.GetBridgePage()->GetRow(0)->GetCheckbox());
    // Rows count from 0 and bridge names from 1, so rows 1 and 4 are "<Bridge 2>" and "<Bridge
    // 5>".
    Toggle(view.GetBridgePage()->GetRow(1)->GetCheckbox());
    Toggle(view.GetBridgePage()->GetRow(4)->GetCheckbox());
    view.GetTabPanel()->SelectTab(0);
    v::VoidEventArg arg;
    // The notification is sent by hand after the tab is selected. The menus must then follow the
    // pending state of the bridge rows, not the set: bridge 1 is gone although the set still has
    // it on, and 2 and 5 are listed although they are off there.
    view.GetTabPanel()->SelectionChanged.Notify(view.GetTabPanel(), arg);
    EXPECT_EQ(Items(page.GetReceiveMenu()),
              (std::vector<std::string>{"Keys In", "Off In", "<Bridge 2>", "<Bridge 5>"}));
    EXPECT_EQ(Items(page.GetSendMenu()), (std::vector<std::string>{"Synth Out", "<Bridge 2>", "<Bridge 5>"}));
    EXPECT_EQ(page.GetReceiveMenu()->GetFrame().w >= 180.0f, true);
    // The port switched off in the MIDI options is greyed and cannot be chosen.
    EXPECT_TRUE(page.GetReceiveMenu()->IsItemEnabled(0));
    EXPECT_FALSE(page.GetReceiveMenu()->IsItemEnabled(1));
    EXPECT_FALSE(Choose(page.GetReceiveMenu(), 1));

    // A port plugged in while the view is open is listed at once.
    devices->AddOutput("Drums", "drums");
    // Adding the device is not enough: the scan has to find it, and the dispatch after it delivers
    // the news to the page. The new port goes behind the known ones and before the bridges, whose
    // pending state survives the rebuild.
    midi->ScanDevices();
    state.events.Dispatch();
    EXPECT_EQ(Items(page.GetSendMenu()),
              (std::vector<std::string>{"Synth Out", "Drums", "<Bridge 2>", "<Bridge 5>"}));
}

TEST_F(ConnectionsViewTest, ABridgeChosenFromTheSendMenuFillsTheRow) {
    StartMIDI();
    ZBConnections& connections = MakeSet();
    ZBConnections::BridgeList bridges(5);
    bridges[0].enabled = true;
    connections.AssignBridgeConnections(bridges);
    ZBConnections::MIDIList list(10);
    // Enabled but without a port on either side, hence red and without a summary.
    list[3].enabled = true;
    connections.AssignMIDIConnections(list);
    ZBConnectionsView& view = Show();
    ZBConnectionsMIDIView& page = *view.GetMIDIPage();
    ZBMIDIConnectionView& row = *page.GetRow(3);
    ASSERT_FALSE(row.IsExpanded());
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);
    EXPECT_FALSE(row.GetSummary()->IsVisible());

    Press(row.GetSendButton());
    ASSERT_EQ(TopPopup(), page.GetSendMenu());
    ASSERT_EQ(Items(page.GetSendMenu()), std::vector<std::string>{"<Bridge 1>"});
    ASSERT_TRUE(Choose(page.GetSendMenu(), 0));
    EXPECT_EQ(row.GetConnection().sendInterface, "<Bridge 1>");
    EXPECT_EQ(row.GetConnection().receiveInterface, "");
    EXPECT_EQ(row.GetSendField()->GetText(), "<Bridge 1>");
    // One side is enough for a MIDI row to be complete. The empty receive side simply has no
    // summary text.
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);
    EXPECT_TRUE(row.GetSummary()->IsVisible());
    EXPECT_TRUE(row.GetSendSummary()->IsVisible());
    EXPECT_EQ(row.GetSendSummary()->GetText(), "<Bridge 1>");
    EXPECT_FALSE(row.GetReceiveSummary()->IsVisible());
    EXPECT_EQ(page.GetRow(0)->GetConnection().sendInterface, "") << "only the row whose Browse was pressed";

    // Both fields cleared: red, no summary.
    Commit(row.GetSendField(), "");
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);
    EXPECT_FALSE(row.GetSummary()->IsVisible());
    // Expanded, the lines show instead of the summary.
    Commit(row.GetReceiveField(), "Keys");
    EXPECT_TRUE(row.GetSummary()->IsVisible());
    Click(row.GetExpandButton());
    EXPECT_FALSE(row.GetSummary()->IsVisible());
    EXPECT_TRUE(row.GetReceiveField()->IsVisibleInTree());
}

// ---------------------------------------------------------------------------------------------------------
// Bridge page

TEST_F(ConnectionsViewTest, TheBridgeMenuListsTheBridgesWithIPv4Addresses) {
    ZBConnectionsView& view = Show();
    ZBConnectionsBridgeView& page = *view.GetBridgePage();
    EXPECT_EQ(page.GetBrowser().GetType(), "_sondrellbridge._udp.");
    v::GUIMenu* menu = page.GetMenu().GetMenu();
    EXPECT_EQ(Items(menu), std::vector<std::string>{"Searching..."});
    EXPECT_FALSE(Choose(menu, 0));

    page.GetBrowser().AddService(Service("_sondrellbridge._udp.", "Studio", {"192.168.1.20:12101"}));
    // Has only an IPv6 address, so the service is left out of the menu altogether.
    page.GetBrowser().AddService(Service("_sondrellbridge._udp.", "Only Six", {"[fe80::2]:12101"}));
    page.GetBrowser().AddService(
        Service("_sondrellbridge._udp.", "Stage", {"10.0.0.5:12101", "[fe80::3]:12101", "10.0.0.6:12101"}));
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Searching...", "Studio", "Stage"}));
    v::GUIMenu* submenu = page.GetMenu().GetSubmenu(0);
    // The IPv6 address between the two others is dropped. The submenu is thus numbered without it,
    // and item 1 is 10.0.0.6.
    EXPECT_EQ(Items(submenu), (std::vector<std::string>{"10.0.0.5:12101", "10.0.0.6:12101"}));

    // Row 3's Browse: only row 3 takes the dotted address, without the port.
    ZBBridgeConnectionView& row = *page.GetRow(2);
    // Switched on before it has a host, which makes the row red until an address is chosen.
    Toggle(row.GetCheckbox());
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);
    Press(row.GetBrowseButton());
    ASSERT_EQ(TopPopup(), menu);
    ASSERT_TRUE(Choose(menu, 1));
    EXPECT_EQ(row.GetConnection().host, "192.168.1.20");
    EXPECT_EQ(row.GetHostField()->GetText(), "192.168.1.20");
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kComplete);
    // No second press of Browse: the menu still belongs to row 3, so this choice replaces the
    // address taken just before.
    ASSERT_TRUE(Choose(submenu, 1));
    EXPECT_EQ(row.GetConnection().host, "10.0.0.6");
    for (size_t i : {0u, 1u, 3u, 4u})
        EXPECT_NE(page.GetRow(i)->GetConnection().host, "10.0.0.6") << i;

    // A cleared host turns the enabled row red.
    Commit(row.GetHostField(), "");
    EXPECT_TRUE(row.GetCheckbox()->IsChecked());
    EXPECT_EQ(StatusOf(row), ZBConnectionRow::kIncomplete);

    // Five descriptions in row order, the untouched rows included.
    const ZBConnections::BridgeList list = page.GetConnections();
    ASSERT_EQ(list.size(), 5u);
    // Clearing the host turned the row red but did not switch it off; the list reports the tick as
    // it stands.
    EXPECT_TRUE(list[2].enabled);
    EXPECT_EQ(list[0].enabled, set->GetBridgeConnections()[0].enabled);
    EXPECT_FALSE(list[4].enabled);
}

// ---------------------------------------------------------------------------------------------------------
// Gamepad page

TEST_F(ConnectionsViewTest, TheGamePadRowsTakeASlotFromTheMenuAndLetItGo) {
    // Comes before MakeSet, because the set creates its slot adapters when it is made, and without
    // them the menu stays empty.
    StartGamePads();
    ZBConnections& connections = MakeSet();
    // Four descriptions that are enabled but have no slot, so the controller fields start empty
    // and their clear buttons hidden.
    ZBConnections::GamePadList list(4);
    connections.AssignGamePadConnections(list);
    ZBConnectionsView& view = Show();
    ZBConnectionsGamePadView& page = *view.GetGamePadPage();
    v::GUIMenu* menu = page.GetControllerMenu();
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"(1) Empty", "(2) Empty", "(3) Empty", "(4) Empty"}));
    ZBGamePadConnectionView& row = *page.GetRow(1);
    EXPECT_EQ(row.GetControllerField()->GetText(), "");
    EXPECT_FALSE(row.GetClearButton()->IsVisible());

    Press(row.GetBrowseButton());
    ASSERT_EQ(TopPopup(), menu);
    // Slots count from 0 inside and from 1 on screen: item 2 gives slot 2, shown as "(3) Empty".
    ASSERT_TRUE(Choose(menu, 2));
    EXPECT_EQ(row.GetControllerField()->GetText(), "(3) Empty");
    EXPECT_TRUE(row.GetClearButton()->IsVisible());
    EXPECT_EQ(page.GetConnections()[1].slot, std::optional<int32_t>(2));

    // Clear: no slot, the number kept by the row, and an empty slot once applied.
    Click(row.GetClearButton());
    EXPECT_EQ(row.GetControllerField()->GetText(), "");
    EXPECT_FALSE(row.GetClearButton()->IsVisible());
    // The row remembers its last number, 2, apart from the description's slot, which is now empty.
    // Only the latter is handed to the set.
    EXPECT_EQ(row.GetSlotNumber(), 2);
    const ZBConnections::GamePadList edited = page.GetConnections();
    ASSERT_EQ(edited.size(), 4u);
    EXPECT_FALSE(edited[1].slot.has_value());
    EXPECT_TRUE(edited[1].enabled);
    Toggle(page.GetRow(0)->GetCheckbox());
    Press(page.GetRow(0)->GetBrowseButton());
    ASSERT_TRUE(Choose(menu, 0));
    Click(view.GetOKButton());
    const std::string file = connections.FormatGamePadConnections();
    // The line break right after the colon and space makes sure that nothing is written for a
    // cleared slot, not even the number the row still remembers.
    EXPECT_NE(file.find("connection1.slot: \n"), std::string::npos) << file;
    // The text counts slots from 1, so the chosen slot 0 is written as 1.
    EXPECT_NE(file.find("connection0.slot: 1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("connection0.enabled: false\n"), std::string::npos) << file;
}

TEST_F(ConnectionsViewTest, AControllerPluggedInWhileOpenRenamesItsSlot) {
    StartGamePads();
    ZBConnections& connections = MakeSet();
    ZBConnections::GamePadList list = connections.GetGamePadConnections();
    // Rows 0 and 2 now share one controller. Both are expected to follow its name, while row 1 on
    // the second slot stays as it is.
    list[2].slot = 0;
    connections.AssignGamePadConnections(list);
    ZBConnectionsView& view = Show();
    ZBConnectionsGamePadView& page = *view.GetGamePadPage();
    joysticks[0].present = true;
    joysticks[0].name = "Pad";
    // The changed joystick source is noticed only when the gamepad manager gets its turn, so each
    // plug or unplug is followed by this call.
    GamePadTurn();
    EXPECT_EQ(Items(page.GetControllerMenu()),
              (std::vector<std::string>{"(1) Pad", "(2) Empty", "(3) Empty", "(4) Empty"}));
    EXPECT_EQ(page.GetRow(0)->GetControllerField()->GetText(), "(1) Pad");
    EXPECT_EQ(page.GetRow(2)->GetControllerField()->GetText(), "(1) Pad");
    EXPECT_EQ(page.GetRow(1)->GetControllerField()->GetText(), "(2) Empty");
    joysticks[0].present = false;
    GamePadTurn();
    EXPECT_EQ(page.GetRow(2)->GetControllerField()->GetText(), "(1) Empty");
}

TEST_F(ConnectionsViewTest, GamePadsSwitchedOnLateLeaveTheMenuEmpty) {
    // Off when the set was made: the set has no slot adapters.
    ZBConnections& connections = MakeSet();
    // The precondition of the whole test: gamepads were off when the set was made.
    ASSERT_EQ(connections.GetGamePadAdapter(0), nullptr);
    ZBConnectionsView& view = Show();
    ZBConnectionsGamePadView& page = *view.GetGamePadPage();
    EXPECT_EQ(page.GetControllerMenu()->GetItemCount(), 0);
    // The field takes its text from the slot number alone, so it still names slot 1 although the
    // menu has no item for it.
    EXPECT_EQ(page.GetRow(0)->GetControllerField()->GetText(), "(1) Empty");

    // Switched on now: the manager exists, the adapters still do not.
    StartGamePads();
    v::VoidEventArg arg;
    // Sent by hand to give the page a reason to rebuild its menu now that the manager exists. The
    // menu must stay empty, as it depends on the set's adapters and not on the manager.
    connections.mChanged.Notify(&connections, arg);
    state.events.Dispatch();
    EXPECT_EQ(page.GetControllerMenu()->GetItemCount(), 0);
    Press(page.GetRow(0)->GetBrowseButton());
    // The menu has no item 0, so the choice has to be refused. The page must still hand over its
    // four descriptions afterwards, or "Done" would shorten the set's list.
    EXPECT_FALSE(Choose(page.GetControllerMenu(), 0));
    EXPECT_EQ(page.GetConnections().size(), 4u);
}

} // namespace
