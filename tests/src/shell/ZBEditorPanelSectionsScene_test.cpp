// The side panel's values, messages and script sections drawn on a real GL3 context under Xvfb with
// the application's faces, for a fader with messages of each kind and a script with a syntax
// error, written as PNG for people to look at.

#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorHost.h"
#include "panels/ZBEditorPanel.h"
#include "panels/ZBEditorPanelMapping.h"
#include "panels/ZBEditorPanelScript.h"
#include "panels/ZBEditorPanelValues.h"

#include "shell/ZBShellScene_testutil.h"

#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIPanelList.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kPanelSectionsWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using ZBEditorPanelSectionsScene = zbtest::ShellScene<250, 1500>;

TEST_F(ZBEditorPanelSectionsScene, AFaderWithValuesMessagesOfEachKindAndAScriptError) {
    editortest::World world;
    UseApplicationFaces();
    zbtest::SceneIconHost host(OpenApplicationFont("IcoMoonFree"));
    host.document = world.document.get();
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    local->SetValue("x");
    local->SetTarget(world.button.get());
    world.fader->GetLocalMessages().push_back(local);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetTargetType(ZBMessagePartSource::VALUE);
    pad->SetTargetVar("x");
    world.fader->GetGamePadMessages().push_back(pad);
    world.fader->SetProperty("script", std::string("function onValueChanged(key)\n  x = = 1\nend"));
    world.fader->ReloadScript(false);
    ASSERT_NE(world.fader->GetScriptRuntime().GetErrorText(), "");

    ZBEditorPanel::Ptr panel(new ZBEditorPanel(host, [&world] { return world.view.get(); }), false);
    world.Select({world.fader});
    v::GUIPanelList* sections = panel->GetSectionList();
    for (size_t i = 0; i < ZBEditorPanel::SECTION_COUNT; ++i)
        sections->SetPanelOpen(
            i, i == ZBEditorPanel::VALUES || i == ZBEditorPanel::MESSAGES || i == ZBEditorPanel::SCRIPT,
            false);
    auto* values = dynamic_cast<ZBEditorPanelValues*>(panel->GetSection(ZBEditorPanel::VALUES));
    auto* messages = dynamic_cast<ZBEditorPanelMapping*>(panel->GetSection(ZBEditorPanel::MESSAGES));
    ASSERT_NE(values, nullptr);
    ASSERT_NE(messages, nullptr);
    panel->Rebuild();
    values->GetList()->SetPanelOpen(0, true, false);
    messages->GetList(ZBEditorPanelMapping::LOCAL)->SetPanelOpen(0, true, false);

    const g2dtest::Scene scene = Render("panel-values-messages-script", *panel);
    // The headers of the values and of the four kinds of messages, the editors' grey, the
    // error's yellow "SYNTAX" and the white text.
    EXPECT_GT(CountPixels(scene, 0x37, 0x48, 0x5A), 1000);
    for (const auto& [r, g, b] :
         {std::tuple{0x39, 0x4c, 0x4c}, {0x4c, 0x39, 0x4c}, {0x4c, 0x4c, 0x39}, {0x3f, 0x37, 0x37}})
        EXPECT_GT(CountPixels(scene, r, g, b), 1000) << r << " " << g << " " << b;
    EXPECT_GT(CountPixels(scene, 54, 54, 54), 10000);
    int yellow = 0;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            yellow += p.r > 180 && p.g > 180 && p.b < 80 ? 1 : 0;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(BrightPixels(scene, 180), 1000);

    // The colour escapes of a row's title take no room: it is as wide as its plain text.
    v::GUILabel* title = messages->GetList(ZBEditorPanelMapping::MIDI)->GetPanelHeader(0)->GetLabel();
    v::GUILabel::Ptr plain(
        new v::GUILabel("MIDI  " + world.fader->GetMIDIMessages()[0]->ToString(world.fader.get())));
    plain->SetFont(title->GetFont());
    plain->SetFontSize(title->GetFontSize());
    Render("panel-plain-title", *plain, v::Rectangle<float>(0, 0, 250, 25));
    ASSERT_GT(plain->GetTextWidth(), 0.0f);
    EXPECT_FLOAT_EQ(title->GetTextWidth(), plain->GetTextWidth());
}

} // namespace
