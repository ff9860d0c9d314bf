// The connections dialog's four tabs and the network information dialog drawn on a real GL3
// context under Xvfb with the application's faces, written as PNG for people to look at. Each
// picture must show the dialog's grey, its text and, on the connection tabs, the rows' status
// colours as their copies say.

#include "connections/ZBConnections_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "shell/ZBShellScene_testutil.h"
#include "views/connections/ZBConnectionRow.h"
#include "views/connections/ZBConnectionsBridgeView.h"
#include "views/connections/ZBConnectionsGamePadView.h"
#include "views/connections/ZBConnectionsMIDIView.h"
#include "views/connections/ZBConnectionsOSCView.h"
#include "views/connections/ZBConnectionsView.h"
#include "views/dialogs/ZBDialogNetworkInterfaces.h"

#include <v_gui/v_GUITabPanel.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

// Status colours and the dialog's grey as bytes.
constexpr int kGreen[3] = {77, 87, 77};
constexpr int kRed[3] = {87, 77, 77};
constexpr int kDialogGrey = 77;

class ConnectionsScene : public zbtest::ShellScene<560, 510> {
protected:
    void SetUp() override {
        zbtest::ShellScene<560, 510>::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        UseApplicationFaces();
        if (HasFatalFailure())
            return;
        state.folder = folder.Path();
        state.bridgeLocalPort = 0;
        settings.Config().SetBool(ZBConnectionsBridgeView::kHelpKey, true);
    }

    ZBTestEnvironment settings;
    zbtest::TempFolder folder;
    zbtest::HostState state;
};

TEST_F(ConnectionsScene, TheFourTabsAndTheNetworkInformation) {
    ZBConnections connections(std::make_unique<zbtest::TestHost>(state));
    ZBConnections::OSCList osc = connections.GetOSCConnections();
    osc[0] = {};
    osc[0].enabled = true;
    osc[0].host = "192.168.1.20";
    osc[0].portIn = 8000;
    osc[0].portOut = 9000;
    osc[1].enabled = true;
    osc[2].enabled = true;
    osc[2].type = ZBOSCConnectionType::TCP_SERVER;
    osc[2].portIn = 3032;
    connections.AssignOSCConnections(osc);
    ZBConnections::MIDIList midi(10);
    midi[0] = {true, "Synth Out", "Keys In"};
    midi[1] = {true, "<Bridge 1>", ""};
    midi[2] = {true, "", ""};
    connections.AssignMIDIConnections(midi);
    ZBConnections::BridgeList bridges(5);
    bridges[0].enabled = true;
    bridges[0].host = "192.168.1.30";
    bridges[1].enabled = true;
    connections.AssignBridgeConnections(bridges);

    ZBConnectionsView::Ptr view(
        new ZBConnectionsView(&settings, connections, OpenApplicationFont("IcoMoonFree")));
    view->OnAdded();
    const v::Rectangle<float> frame(5, 5, 550, 500);
    const char* names[] = {"connections-midi", "connections-osc", "connections-bridge",
                           "connections-gamepad"};
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(names[tab]);
        view->GetTabPanel()->SelectTab(tab);
        const g2dtest::Scene scene = Render(names[tab], *view, frame);
        EXPECT_GT(CountPixels(scene, kDialogGrey, kDialogGrey, kDialogGrey), 5000);
        EXPECT_GT(BrightPixels(scene, 200), 200);
        // Complete rows green, enabled incomplete rows red; the gamepad rows have no colour.
        const int green = CountPixels(scene, kGreen[0], kGreen[1], kGreen[2]);
        const int red = CountPixels(scene, kRed[0], kRed[1], kRed[2]);
        if (tab == 3) {
            EXPECT_EQ(green, 0);
            EXPECT_EQ(red, 0);
        } else {
            EXPECT_GT(green, 1000);
            EXPECT_GT(red, 1000);
        }
    }
    view->OnRemoved();

    ZBDialogNetworkInterfaces::Ptr info(new ZBDialogNetworkInterfaces(&settings));
    info->OnAdded();
    const g2dtest::Scene scene = Render("network-information", *info, v::Rectangle<float>(80, 115, 400, 280));
    EXPECT_GT(CountPixels(scene, kDialogGrey, kDialogGrey, kDialogGrey), 5000);
    EXPECT_GT(BrightPixels(scene, 200), 100);
    // Nothing is drawn outside the dialog's frame (its shadow aside).
    G2DTEST_EXPECT_PIXEL(scene.At(5, 5), 0, 0, 0, 0);
    EXPECT_NE(info->GetListText(), "");
}

} // namespace
