// The Editor Network dialog on a GUI without a window: connecting by hand or to a listed server,
// the warnings that stand in for the dialog while a server runs, the server's check box following
// the state, and failures shown beside their rows.

#include "network/ZBEditorNetworkView.h"

#include "TestSupport.h"
#include "network/ZBEditorClient.h"
#include "network/ZBEditorNetwork_testutil.h"
#include "network/ZBEditorServer.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A host that counts what the views ask of the application.
class ViewHost : public TestNetworkHost {
public:
    void NewDocument() override { ++newDocuments; }
    void ToggleEditor() override { ++toggles; }
    void ShowNetworkDialog() override { ++reopened; }
    v::GUI* GetGUI() override { return gui; }
    v::GUI* gui = nullptr;
    int newDocuments = 0;
    int toggles = 0;
    int reopened = 0;
};

class NetworkViewTest : public g2dtest::RecordingTest {
protected:
    // The GUI goes to the host before the dialog is made, so both work on the same one. The port
    // range starts at a port just found free and runs for 50, so the tests don't depend on a fixed
    // port.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        host.gui = gui;
        const int port = FreePort();
        state.GetServer().SetPortRange(port, port + 50);
        dialog = new ZBEditorNetworkView(state, nullptr);
        gui->ShowModal(dialog.get(), false, true);
    }
    // Warnings may still lie over the dialog, so modal views are closed until none is left. Only
    // then does the fixture drop its reference to the dialog and switch the state off, which ends
    // a server or client while the host and display still exist.
    void TearDown() override {
        while (gui->GetModalView() != nullptr)
            gui->CloseModal(gui->GetModalView());
        dialog.reset();
        state.SetState(ZBEditorNetworkState::OFF);
        g2dtest::RecordingTest::TearDown();
    }

    ZBEditorNetworkClientView& Client() { return *dialog->GetClientView(); }
    ZBEditorNetworkServerView& Server() { return *dialog->GetServerView(); }
    // Fires the button's event directly, so neither the layout nor a mouse position matters.
    static void Click(v::GUIButton* button) {
        bool up = false;
        button->Pressed.Notify(button, up);
    }
    void Manual(const std::string& host, const std::string& port) {
        Client().GetHostField()->SetText(host);
        Client().GetPortField()->SetText(port);
        Click(Client().GetManualButton());
    }
    // Fires the alert's answer but doesn't close it, so callers close it first. The assertion ends
    // only this helper, not the calling test.
    static void Answer(v::GUIDialogAlert* warning, v::GUIDialogButton::Type button) {
        ASSERT_NE(warning, nullptr);
        warning->ButtonPressed.Notify(warning, button);
    }
    // Sets the box and then fires Changed by hand, standing in for the user's click. The view may
    // put the box back, as it does when a warning must be answered first.
    void SetChecked(bool checked) {
        Server().GetEnabledBox()->SetChecked(checked);
        v::VoidEventArg argument;
        Server().GetEnabledBox()->Changed.Notify(Server().GetEnabledBox(), argument);
    }

    guitest::WindowlessDisplay<600, 500> display;
    v::GUI* gui = nullptr;
    // Declared before the state, which is built with it, and the state before the dialog: members
    // are destroyed in reverse order, so each outlives what was built on it.
    ViewHost host;
    ZBEditorNetworkState state{host};
    ZBEditorNetworkView::Ptr dialog;
};

TEST_F(NetworkViewTest, ManualConnect) {
    // A grouping comma and a leading space are accepted, so "6,666" becomes 6666 and " 7000"
    // becomes 7000. A letter in the port, as in "66a", or an empty field refuses the connect.
    struct Case {
        std::string host, port;
        bool connects;
        int expectedPort;
    } cases[] = {
        {"127.0.0.1", "6,666", true, 6666}, {"127.0.0.1", " 7000", true, 7000},
        {"127.0.0.1", "66a", false, 0},     {"", "6666", false, 0},
        {"127.0.0.1", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " " + c.port);
        state.SetState(ZBEditorNetworkState::OFF);
        // A marker address: refused input must leave the host "unchanged" and port 1 in the
        // client, which shows that nothing was set from the fields.
        state.SetClientAddress("unchanged", 1);
        const int documents = host.newDocuments;
        Manual(c.host, c.port);
        EXPECT_EQ(state.GetState(), c.connects ? ZBEditorNetworkState::CLIENT : ZBEditorNetworkState::OFF);
        EXPECT_EQ(host.newDocuments - documents, c.connects ? 1 : 0);
        EXPECT_EQ(state.GetClient().GetHost(), c.connects ? c.host : "unchanged");
        EXPECT_EQ(state.GetClient().GetPort(), c.connects ? c.expectedPort : 1);
        // Refused input shows no error either; the label is for connects that were tried and
        // failed.
        EXPECT_FALSE(Client().GetErrorLabel()->IsVisible());
    }
}

TEST_F(NetworkViewTest, AConnectThatFailsIsShownBesideItsRow) {
    // Unlike an empty field, this host passes the dialog's check and fails only in the connect, so
    // the state is already CLIENT.
    Manual("a b", "6666");
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::CLIENT);
    EXPECT_TRUE(Client().GetErrorLabel()->IsVisible());
    EXPECT_EQ(Client().GetErrorLabel()->GetText(), state.GetClient().GetConnectError());
    EXPECT_NE(Client().GetErrorLabel()->GetText(), "");
    Manual("127.0.0.1", "6666");
    EXPECT_FALSE(Client().GetErrorLabel()->IsVisible());
}

TEST_F(NetworkViewTest, ConnectingWhileTheServerRunsAsksFirst) {
    state.SetState(ZBEditorNetworkState::SERVER);
    ASSERT_TRUE(state.GetServer().IsStarted());
    // CANCEL comes first because it leaves the server running, which the OK round needs to get its
    // warning.
    for (const auto answer : {v::GUIDialogButton::CANCEL, v::GUIDialogButton::OK}) {
        // Shown, as the application shows it again after a warning.
        if (gui->GetModalView() != dialog.get())
            gui->ShowModal(dialog.get(), false, true);
        Manual("127.0.0.1", "6666");
        v::GUIDialogAlert* warning = Client().GetConnectWarning();
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(gui->GetModalView(), warning);
        // The text area ends its text with a line break.
        EXPECT_EQ(warning->GetMessageView()->GetText(),
                  "This action will stop the editor network server.\nDo you want to continue and connect to "
                  "another editor server?\n");
        const int reopened = host.reopened;
        gui->CloseModal(warning);
        Answer(warning, answer);
        if (answer == v::GUIDialogButton::CANCEL) {
            EXPECT_EQ(state.GetState(), ZBEditorNetworkState::SERVER);
            EXPECT_EQ(host.reopened, reopened + 1);
        } else {
            EXPECT_EQ(state.GetState(), ZBEditorNetworkState::CLIENT);
            // Both counts cover the two rounds, so 1 also shows that CANCEL asked for no new
            // document and no editor toggle.
            EXPECT_EQ(host.newDocuments, 1);
            EXPECT_EQ(host.toggles, 1);
        }
    }
}

TEST_F(NetworkViewTest, TheServerBoxStartsStopsAndFollowsTheState) {
    SetChecked(true);
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::SERVER);
    EXPECT_TRUE(state.GetServer().IsStarted());
    // No client has joined, so the server stops at once, without a warning.
    SetChecked(false);
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::OFF);

    // Changes made elsewhere move the box.
    state.SetState(ZBEditorNetworkState::SERVER);
    EXPECT_TRUE(Server().GetEnabledBox()->IsChecked());
    state.SetState(ZBEditorNetworkState::OFF);
    EXPECT_FALSE(Server().GetEnabledBox()->IsChecked());
}

TEST_F(NetworkViewTest, StoppingAServerWithClientsAsksFirst) {
    state.SetState(ZBEditorNetworkState::SERVER);
    ScriptedPeer peer;
    peer.Dealer(state.GetServer().GetPort());
    // A heartbeat with protocol version 17 makes the peer a client; without one the stop wouldn't
    // ask.
    peer.Send({"zb", "17"});
    ASSERT_TRUE(testsupport::RepeatUntil([&] { state.Update(); }, [&] { return state.HasClients(); },
                                         "a client to join"));

    for (const auto answer : {v::GUIDialogButton::CANCEL, v::GUIDialogButton::OK}) {
        // Shown, as the application shows it again after a warning.
        if (gui->GetModalView() != dialog.get())
            gui->ShowModal(dialog.get(), false, true);
        SetChecked(false);
        // The box goes back to checked while the question is open, since the server still runs.
        EXPECT_TRUE(Server().GetEnabledBox()->IsChecked());
        EXPECT_EQ(state.GetState(), ZBEditorNetworkState::SERVER);
        v::GUIDialogAlert* warning = Server().GetStopWarning();
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(gui->GetModalView(), warning);
        const int reopened = host.reopened;
        gui->CloseModal(warning);
        Answer(warning, answer);
        // Here both answers ask for the dialog again. OK ends with the state OFF and the box
        // clear, CANCEL with the server and the box as they were.
        EXPECT_EQ(host.reopened, reopened + 1);
        EXPECT_EQ(state.GetState(), answer == v::GUIDialogButton::OK ? ZBEditorNetworkState::OFF
                                                                     : ZBEditorNetworkState::SERVER);
        EXPECT_EQ(Server().GetEnabledBox()->IsChecked(), answer != v::GUIDialogButton::OK);
    }
}

TEST_F(NetworkViewTest, AServerThatCannotStartIsShownBesideTheBox) {
    const int port = FreePort();
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", static_cast<Poco::UInt16>(port)));
    state.GetServer().SetPortRange(port, port + 1);
    SetChecked(true);
    // The state keeps the wish for a server though none runs, so the box stays checked and the
    // label says why. Clearing the box drops the wish and hides the label.
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::SERVER);
    EXPECT_TRUE(Server().GetEnabledBox()->IsChecked());
    EXPECT_TRUE(Server().GetErrorLabel()->IsVisible());
    EXPECT_EQ(Server().GetErrorLabel()->GetText(), state.GetServerError());
    SetChecked(false);
    EXPECT_FALSE(Server().GetErrorLabel()->IsVisible());
}

TEST_F(NetworkViewTest, FoundServersAreListedAndExpand) {
    ZBEditorNetworkClientView& client = Client();
    EXPECT_FALSE(client.GetServerList()->IsVisible());
    auto service = [](const std::string& name, std::vector<std::string> addresses) {
        v::ZeroConfServiceInfo info;
        info.type = "_zbeditor._tcp.";
        info.name = name;
        info.domain = "local.";
        for (const std::string& address : addresses)
            info.addresses.emplace_back(address);
        return info;
    };
    client.GetBrowser().AddService(service("alpha", {"192.168.1.2:6666", "10.0.0.2:6666"}));
    client.GetBrowser().AddService(service("beta", {"192.168.1.3:6667"}));
    v::GUIView* list = client.GetServerList();
    EXPECT_TRUE(list->IsVisible());
    // Two rows and the separator between them.
    ASSERT_EQ(list->GetChildCount(), 3u);
    auto button = [](v::GUIView* row, const std::string& name) {
        // A row without that view gives null, which the cast keeps; the checks below use this to
        // tell whether a row has the button.
        return static_cast<v::GUIButton*>(row->FindView(name));
    };
    ASSERT_NE(button(list->GetChild(0), "connect"), nullptr);
    // The section's header starts with its icon; each row's arrow points down while collapsed.
    auto icon = [](v::GUIView* view) { return dynamic_cast<v::GUIStandardIcon*>(view->FindView("icon")); };
    const auto* header =
        dynamic_cast<v::GUIStandardIcon*>(client.GetServerSection()->GetHeader()->GetChild(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetType(), v::GUIStandardIcon::ACTIVITY);
    ASSERT_NE(icon(button(list->GetChild(0), "expand")), nullptr);
    EXPECT_EQ(icon(button(list->GetChild(0), "expand"))->GetType(), v::GUIStandardIcon::CHEVRON_DOWN);
    EXPECT_FALSE(button(list->GetChild(0), "expand")->GetLabel()->IsVisible());

    // Expanding the first gives one row per address; its connect goes to that address.
    Click(button(list->GetChild(0), "expand"));
    ASSERT_EQ(list->GetChildCount(), 5u);
    EXPECT_EQ(icon(button(list->GetChild(0), "expand"))->GetType(), v::GUIStandardIcon::CHEVRON_UP);
    EXPECT_EQ(icon(button(list->GetChild(4), "expand"))->GetType(), v::GUIStandardIcon::CHEVRON_DOWN);
    // While expanded, the server's own row offers no connect; its address rows do.
    EXPECT_EQ(button(list->GetChild(0), "connect"), nullptr);
    Click(button(list->GetChild(2), "connect"));
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::CLIENT);
    EXPECT_EQ(state.GetClient().GetHost(), "10.0.0.2");
    EXPECT_EQ(state.GetClient().GetPort(), 6666);
    // Expanding the second collapses the first.
    Click(button(list->GetChild(4), "expand"));
    // One server is open at a time: alpha, the separator, beta and beta's single address make 4,
    // with beta now at index 2. Collapsing it gives back the 3 of the start.
    EXPECT_EQ(list->GetChildCount(), 4u);
    Click(button(list->GetChild(2), "expand"));
    EXPECT_EQ(list->GetChildCount(), 3u);
}

// A server found over IPv6 and IPv4: a collapsed row connects to its IPv4 address, whichever family
// was resolved first; expanded, each address keeps its own row.
TEST_F(NetworkViewTest, AServerWithBothFamiliesIsConnectedOverIPv4) {
    ZBEditorNetworkClientView& client = Client();
    auto resolved = [](const std::string& address) {
        v::ZeroConfServiceInfo info;
        info.type = "_zbeditor._tcp.";
        info.name = "studio";
        info.domain = "local.";
        info.addresses.emplace_back(address);
        return info;
    };
    // Same name, type and domain, so the two reports make one row with two addresses. IPv6 comes
    // first, so simply taking the first address would fail the test.
    client.GetBrowser().AddService(resolved("[2001:db8::5]:6667"));
    client.GetBrowser().AddService(resolved("192.168.1.5:6667"));
    v::GUIView* list = client.GetServerList();
    ASSERT_EQ(list->GetChildCount(), 1u);
    auto* connect = static_cast<v::GUIButton*>(list->GetChild(0)->FindView("connect"));
    ASSERT_NE(connect, nullptr);
    Click(connect);
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::CLIENT);
    EXPECT_EQ(state.GetClient().GetHost(), "192.168.1.5");
    EXPECT_EQ(state.GetClient().GetPort(), 6667);

    Click(static_cast<v::GUIButton*>(list->GetChild(0)->FindView("expand")));
    // The server's row and one for each of its two addresses; with a single server there is no
    // separator.
    EXPECT_EQ(list->GetChildCount(), 3u);
}

} // namespace
