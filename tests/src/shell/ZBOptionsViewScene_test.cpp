// The options dialog's eight tabs drawn on a real GL3 context under Xvfb with the application's
// faces, written as PNG for people to look at. Each picture must show the dialog's grey and its
// text; the MIDI tab lists the loopback ports it was given.

#include "document/ZBTestEnvironment_testutil.h"
#include "shell/ZBSettings.h"
#include "shell/ZBShellScene_testutil.h"
#include "views/dialogs/ZBAppDialogs.h"
#include "views/options/ZBOptionsHost.h"
#include "views/options/ZBOptionsMIDIView.h"
#include "views/options/ZBOptionsPages.h"

#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"

#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUITabPanel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

testing::Environment* const kOptionsViewWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

constexpr int kOptionsDialogGrey = 77;

class OptionsSceneHost : public ZBOptionsHost {
public:
    v::MIDI* GetMIDI(bool /*create*/) override { return midi; }
    void CheckForUpdates(bool /*silent*/) override {}
    void ShowAboutPage() override {}
    std::string GetLogPath() override { return "/tmp"; }

    v::MIDI* midi = nullptr;
};

class OptionsScene : public zbtest::ShellScene<620, 640> {
protected:
    void SetUp() override {
        zbtest::ShellScene<620, 640>::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        UseApplicationFaces();
        if (HasFatalFailure())
            return;
        ZBSetConfigDefaults(settings.Config());
    }

    ZBTestEnvironment settings;
};

TEST_F(OptionsScene, TheEightTabs) {
    v::EventQueue events;
    auto devices = std::make_unique<v::LoopbackMIDIDevices>();
    devices->AddPair("Synth", "synth");
    devices->AddInput("Keys", "keys");
    v::PdrMIDI::Options options;
    options.devices = std::move(devices);
    options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
    options.queue = &events;
    options.audio = false;
    options.thread = false;
    options.owner = "test.owner";
    auto midi = std::make_unique<v::PdrMIDI>(std::move(options));
    events.Dispatch();
    OptionsSceneHost host;
    host.midi = midi.get();
    {
        ZBOptionsView::Ptr view(new ZBOptionsView(host, &settings));
        const v::Rectangle<float> frame(5, 5, 610, 630);
        const char* names[] = {"options-general", "options-editor", "options-controlsurface",
                               "options-script",  "options-log",    "options-import",
                               "options-midi",    "options-mcp"};
        int emptiest = 1 << 30;
        int fullest = 0;
        for (int tab = 0; tab < ZBOptionsView::TAB_COUNT; ++tab) {
            SCOPED_TRACE(names[tab]);
            view->GetTabPanel()->SelectTab(tab);
            const g2dtest::Scene scene = Render(names[tab], *view, frame);
            EXPECT_GT(CountPixels(scene, kOptionsDialogGrey, kOptionsDialogGrey, kOptionsDialogGrey), 5000);
            const int text = BrightPixels(scene, 200);
            EXPECT_GT(text, 200);
            if (tab != ZBOptionsView::MCP)
                fullest = std::max(fullest, text);
            else
                emptiest = text;
        }
        // The MCP page, of the fewest rows, shows less text than the fullest page.
        EXPECT_LT(emptiest, fullest);
        auto* page = static_cast<ZBOptionsMIDIView*>(view->GetPage(ZBOptionsView::MIDI));
        EXPECT_EQ(page->GetInputsList()->GetChildren().size(), 2u);
    }
    midi.reset();
    events.Dispatch();
    v::MIDI::GetParameters().clear();
}

// A server that runs, or failed to start with the error given, and the icon face of the glyphs.
class MCPSceneHost : public OptionsSceneHost {
public:
    bool IsMCPServerRunning() override { return error.empty(); }
    std::string GetMCPServerError() override { return error; }
    int32_t GetIconFont() override { return icons; }

    std::string error;
    int32_t icons = 0;
};

// How many pixels inside the view's frame are brighter than the level in every channel.
int BrightPixelsIn(const g2dtest::Scene& scene, const v::GUIView& view, int level) {
    const v::Rectangle<float>& f = view.GetFrame();
    const glm::vec2 at = view.ConvertToGUI({f.x, f.y});
    int count = 0;
    for (int y = std::max(0, int(at.y)); y < std::min(scene.height, int(at.y + f.h)); ++y) {
        for (int x = std::max(0, int(at.x)); x < std::min(scene.width, int(at.x + f.w)); ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            if (p.r > level && p.g > level && p.b > level)
                ++count;
        }
    }
    return count;
}

TEST_F(OptionsScene, TheMCPPageRunningAndFailed) {
    const int32_t icons = OpenApplicationFont("IcoMoonFree");
    ASSERT_GT(icons, 0);
    settings.Config().SetBool("mcp.enabled", true);
    MCPSceneHost host;
    host.icons = icons;
    ZBOptionsView::Ptr view(new ZBOptionsView(host, &settings));
    view->GetTabPanel()->SelectTab(ZBOptionsView::MCP);
    auto* page = static_cast<ZBOptionsMCPView*>(view->GetPage(ZBOptionsView::MCP));
    const v::Rectangle<float> frame(5, 5, 610, 630);
    const g2dtest::Scene running = Render("options-mcp-running", *view, frame);
    EXPECT_GT(CountPixels(running, kOptionsDialogGrey, kOptionsDialogGrey, kOptionsDialogGrey), 5000);
    EXPECT_EQ(page->GetStatusLabel()->GetText(), "Running");
    // Every text of the page is drawn: the status, the three fields and the three copy glyphs.
    const v::GUIView* drawn[] = {page->GetStatusLabel(),       page->GetAddressField(),
                                 page->GetClaudeField(),       page->GetCodexField(),
                                 page->GetAddressCopyButton(), page->GetClaudeCopyButton(),
                                 page->GetCodexCopyButton()};
    for (const v::GUIView* part : drawn)
        EXPECT_GT(BrightPixelsIn(running, *part, 150), 10) << part->GetFrame().w;
    // The longest command line draws more text than the address.
    EXPECT_GT(BrightPixelsIn(running, *page->GetClaudeField(), 150),
              BrightPixelsIn(running, *page->GetAddressField(), 150));

    host.error = "Net Exception: Address already in use: 127.0.0.1:13579";
    v::VoidEventArg arg;
    page->OnServerChanged(nullptr, arg);
    const g2dtest::Scene failed = Render("options-mcp-failed", *view, frame);
    EXPECT_GT(BrightPixelsIn(failed, *page->GetStatusLabel(), 150),
              2 * BrightPixelsIn(running, *page->GetStatusLabel(), 150));
}

} // namespace
