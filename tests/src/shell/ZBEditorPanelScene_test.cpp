// The editor's side panel drawn on a real GL3 context under Xvfb with the application's faces, for
// a fader, a grid of faders, a pager, two mixed controls and the Japanese interface, written as PNG
// for people to look at. The picture is tall enough for every section a selection shows: each of
// them is drawn inside it, its header in the header's colour under its title, a property
// section's rows with the sections' grey between their widgets.

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBUIText.h"
#include "panels/ZBEditorPanel.h"
#include "v_gui/v_GUIPanelList.h"

#include "shell/ZBShellScene_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

testing::Environment* const kEditorPanelWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using P = ZBEditorPanel;
using PanelScene = zbtest::ShellScene<250, 2400>;

// The view's frame in the panel's space (the panel is drawn at the origin).
v::Rectangle<float> FrameInPanel(const v::GUIView& view) {
    const v::Rectangle<float>& f = view.GetFrame();
    const glm::vec2 origin = view.ConvertToGUI({f.x, f.y});
    return {origin.x, origin.y, f.w, f.h};
}

// The share of the pixels inside the rectangle that lie within the tolerance of the colour in every
// channel.
double Share(const g2dtest::Scene& scene, const v::Rectangle<float>& r, const v::ColorRGBA& colour,
             int tolerance) {
    const int red = static_cast<int>(std::lround(colour.r * 255.0f));
    const int green = static_cast<int>(std::lround(colour.g * 255.0f));
    const int blue = static_cast<int>(std::lround(colour.b * 255.0f));
    int inside = 0, matching = 0;
    for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(scene.height, static_cast<int>(r.y + r.h));
         ++y) {
        for (int x = std::max(0, static_cast<int>(r.x));
             x < std::min(scene.width, static_cast<int>(r.x + r.w)); ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            ++inside;
            if (std::abs(p.r - red) <= tolerance && std::abs(p.g - green) <= tolerance &&
                std::abs(p.b - blue) <= tolerance)
                ++matching;
        }
    }
    return inside == 0 ? 0.0 : static_cast<double>(matching) / inside;
}

// How many pixels inside the rectangle are brighter than the level in every channel.
int Bright(const g2dtest::Scene& scene, const v::Rectangle<float>& r, int level) {
    int count = 0;
    for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(scene.height, static_cast<int>(r.y + r.h));
         ++y)
        for (int x = std::max(0, static_cast<int>(r.x));
             x < std::min(scene.width, static_cast<int>(r.x + r.w)); ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            if (p.r > level && p.g > level && p.b > level)
                ++count;
        }
    return count;
}

TEST_F(PanelScene, SectionsForFiveSelections) {
    editortest::World world;
    const int32_t icons = OpenApplicationFont("IcoMoonFree");
    ASSERT_GT(icons, 0);
    zbtest::SceneIconHost host(icons);
    host.document = world.document.get();
    const int32_t cjk = OpenApplicationFont("NotoSansCJKjp");
    if (cjk > 0)
        v::Graphics2D::AddFallbackFont(cjk);
    ZBControl::Ptr pager2 = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    world.root->AddChild(pager2);
    world.grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::FADER));
    world.grid->UpdateGrid();
    struct Case {
        const char* name;
        ZBControl::ControlList selection;
        int language;
        // The sections below the document tree the selection shows.
        std::vector<size_t> sections;
    };
    const Case cases[] = {
        {"panel-fader", {world.fader}, 0, {P::CONTROL, P::FADER, P::VALUES, P::MESSAGES, P::SCRIPT}},
        {"panel-grid-of-faders",
         {world.grid},
         0,
         {P::CONTROL, P::GRID, P::FADER, P::VALUES, P::MESSAGES, P::SCRIPT}},
        {"panel-pager",
         {world.pager},
         0,
         {P::CONTROL, P::PAGER, P::SELECTED_PAGES, P::VALUES, P::MESSAGES, P::SCRIPT}},
        {"panel-fader-and-button", {world.fader, world.button}, 0, {P::CONTROL}},
        {"panel-fader-japanese", {world.fader}, 1, {P::CONTROL, P::FADER, P::VALUES, P::MESSAGES, P::SCRIPT}},
    };
    const v::ColorRGBA grey(0.21f, 0.21f, 0.21f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZBUIText::SetLanguage(c.language);
        ZBEditorPanel::Ptr panel(new ZBEditorPanel(host, [&world] { return world.view.get(); }), false);
        world.Select(c.selection);
        const g2dtest::Scene scene = Render(c.name, *panel);
        v::GUIPanelList* list = panel->GetSectionList();
        std::vector<size_t> shown = {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE};
        shown.insert(shown.end(), c.sections.begin(), c.sections.end());
        std::vector<size_t> visible;
        for (size_t i = 0; i < P::SECTION_COUNT; ++i)
            if (list->GetPanel(i)->IsVisible())
                visible.push_back(i);
        EXPECT_EQ(visible, shown);
        // The whole list lies in the picture.
        const v::Rectangle<float> whole = FrameInPanel(*list);
        EXPECT_LE(whole.y + whole.h, static_cast<float>(kHeight));
        for (size_t i : shown) {
            SCOPED_TRACE(list->GetPanelHeader(i)->GetTitle());
            const v::GUIPanelHeader& header = *list->GetPanelHeader(i);
            const v::Rectangle<float> bar = FrameInPanel(header);
            ASSERT_LE(bar.y + bar.h, static_cast<float>(kHeight));
            // The header's shading runs a little above and below its colour.
            EXPECT_GT(Share(scene, bar, header.GetBackgroundColor(), 16), 0.5);
            EXPECT_GT(Bright(scene, bar, 180), 20);
            const bool properties = i == P::CONTROL || (i >= P::PAGER && i <= P::TEXT);
            if (properties && list->IsPanelOpen(i)) {
                const v::Rectangle<float> rows = FrameInPanel(*list->GetPanelContent(i));
                ASSERT_LE(rows.y + rows.h, static_cast<float>(kHeight));
                EXPECT_GT(rows.h, 20.0f);
                // The labels' column between the value widgets.
                EXPECT_GT(Share(scene, rows, grey, 1), 0.1);
            }
        }
    }
    ZBUIText::SetLanguage(0);
}

} // namespace
