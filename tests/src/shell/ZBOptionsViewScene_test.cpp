// The options dialog's eight tabs drawn on a real GL3 context under Xvfb with the application's
// faces, written as PNG for people to look at. Each picture must show the dialog's grey and its
// text; the MIDI tab lists the loopback ports it was given.

#include "document/ZBSettings_testutil.h"
#include "shell/ZBSettings.h"
#include "shell/ZBShellScene_testutil.h"
#include "views/ZBAppDialogs.h"
#include "views/ZBOptionsHost.h"
#include "views/ZBOptionsMIDIView.h"

#include "v/native/v_MIDI_JUCE.h"
#include "v/native/v_MIDI_LOOPBACK.h"
#include "v/native/v_VirtualMIDI_LOOPBACK.h"

#include <v_gui/v_GUITabPanel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

constexpr int kDialogGrey = 77;

class SceneHost : public ZBOptionsHost {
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

    ScopedSettings settings;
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
    SceneHost host;
    host.midi = midi.get();
    {
        ZBOptionsView::Ptr view(new ZBOptionsView(host));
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
            EXPECT_GT(CountPixels(scene, kDialogGrey, kDialogGrey, kDialogGrey), 5000);
            const int text = BrightPixels(scene, 200);
            EXPECT_GT(text, 200);
            if (tab != ZBOptionsView::MCP)
                fullest = std::max(fullest, text);
            else
                emptiest = text;
        }
        // The empty page shows the dialog's frame and tabs only: less text than any page with rows.
        EXPECT_LT(emptiest, fullest);
        auto* page = static_cast<ZBOptionsMIDIView*>(view->GetPage(ZBOptionsView::MIDI));
        EXPECT_EQ(page->GetInputsList()->GetChildren().size(), 2u);
    }
    midi.reset();
    events.Dispatch();
    v::MIDI::GetParameters().clear();
}

} // namespace
