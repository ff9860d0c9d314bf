// The editor's side panel drawn on a real GL3 context under Xvfb with the application's faces, for
// a fader, a grid of faders, a pager, two mixed controls and the Japanese interface, written as PNG
// for people to look at.

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBUIText.h"
#include "panels/ZBEditorPanel.h"

#include "shell/ZBShellScene_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using PanelScene = zbtest::ShellScene<250, 1000>;

TEST_F(PanelScene, SectionsForFiveSelections) {
    editortest::World world;
    const int32_t icons = OpenApplicationFont("IcoMoonFree");
    ASSERT_GT(icons, 0);
    zbtest::SceneIconHost host(icons);
    const int32_t cjk = OpenApplicationFont("NotoSansCJKjp");
    if (cjk > 0)
        v::Graphics2D::AddFallbackFont(cjk);
    ZBControl::Ptr pager2 = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    world.root->AddChild(pager2);
    struct Case {
        const char* name;
        ZBControl::ControlList selection;
        int language;
    };
    const Case cases[] = {
        {"panel-fader", {world.fader}, 0},
        {"panel-grid-of-faders", {world.grid}, 0},
        {"panel-pager", {world.pager}, 0},
        {"panel-fader-and-button", {world.fader, world.button}, 0},
        {"panel-fader-japanese", {world.fader}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZBUIText::SetLanguage(c.language);
        ZBEditorPanel::Ptr panel(new ZBEditorPanel([&world] { return world.view.get(); }), false);
        world.Select(c.selection);
        const g2dtest::Scene scene = Render(c.name, *panel);
        // The sections' grey and their white text.
        EXPECT_GT(CountPixels(scene, 54, 54, 54), 10000);
        EXPECT_GT(BrightPixels(scene, 180), 200);
    }
    ZBUIText::SetLanguage(0);
}

} // namespace
