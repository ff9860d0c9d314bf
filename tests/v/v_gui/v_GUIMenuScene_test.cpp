#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUITabPanel.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using v::GUIView;
using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class GUIMenuScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(GUIMenuScene, SceneBackends, gltest::BackendNames);

bool IsBackground(const g2dtest::Pixel& p, const g2dtest::Pixel& background) {
    return std::abs(p.r - background.r) <= 2 && std::abs(p.g - background.g) <= 2 &&
           std::abs(p.b - background.b) <= 2;
}

// Counts the pixels of a rectangle that differ from the colour.
int Marked(const g2dtest::Scene& scene, int x0, int y0, int x1, int y1, const g2dtest::Pixel& background) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += IsBackground(scene.At(x, y), background) ? 0 : 1;
    return n;
}

TYPED_TEST(GUIMenuScene, AnOpenMenuWithASubmenuAndCheckMarks) {
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, v::ColorRGBA(0.3f, 0.3f, 0.35f, 1)));
    v::RefPtr<v::GUIMenu> sub(new v::GUIMenu());
    sub->AddItem("Small", nullptr, "small");
    sub->AddItem("Large", nullptr, "large");
    sub->SetItemChecked(1, true, v::GUIStandardIcon::CHECK);
    v::RefPtr<v::GUIMenu> menu(new v::GUIMenu());
    menu->AddItemWithShortcut("Open", "Ctrl+O", "open");
    menu->AddItem("Grid", nullptr, "grid");
    menu->SetItemChecked(1, true, v::GUIStandardIcon::CHECK);
    menu->AddSeparator("sep");
    menu->AddItem("Disabled", nullptr, "disabled");
    menu->SetItemEnabled(3, false);
    menu->AddItem("Size", sub.get(), "size");
    menu->SetHighlightedItem(4);
    menu->SetPosition({8, 8});
    sub->SetPosition({158, 8 + 25 * 3 + 1}); // to the right of its row, as shown
    sub->SetWidth(96);
    root->AddView(menu.get());
    root->AddView(sub.get());
    for (int i = 0; i < 3; ++i)
        root->LayoutIfNeeded();
    ASSERT_EQ(menu->GetFrame().h, 25 * 4 + 1.0f);

    // The shortcut takes its text's width at its first draw and its place at the next layout.
    this->Render("gui_menu", [&](v::Graphics2D& g) { root->Draw(g); });
    const g2dtest::Scene scene = this->Render("gui_menu", [&](v::Graphics2D& g) { root->Draw(g); });
    const g2dtest::Pixel menuBackground = scene.At(100, 20);
    // "Ctrl+O" ends inside the menu, before the arrow's place.
    EXPECT_GT(Marked(scene, 8 + 100, 8 + 5, 8 + 135, 8 + 20, menuBackground), 10);
    EXPECT_EQ(Marked(scene, 8 + 152, 8 + 2, 8 + 200, 8 + 23, scene.At(250, 2)), 0); // nothing right of it
    // The check mark of "Grid" (row 2, dot at x 15..20) and no mark beside "Open".
    EXPECT_GT(Marked(scene, 8 + 7, 8 + 25 + 8, 8 + 13, 8 + 50 - 8, menuBackground), 3);
    EXPECT_EQ(Marked(scene, 8 + 7, 8 + 8, 8 + 13, 8 + 25 - 8, menuBackground), 0);
    // The highlighted "Size" row is lighter than the menu; its arrow is drawn at the right end.
    const g2dtest::Pixel highlighted = scene.At(100, 8 + 25 * 3 + 1 + 3);
    EXPECT_GT(highlighted.r, menuBackground.r + 10);
    EXPECT_GT(Marked(scene, 8 + 150 - 12, 8 + 76 + 9, 8 + 150 - 6, 8 + 101 - 9, highlighted), 3);
    // The submenu's check beside "Large".
    const g2dtest::Pixel subBackground = scene.At(230, 8 + 77 + 5);
    EXPECT_GT(Marked(scene, 158 + 7, 85 + 25 + 8, 158 + 13, 85 + 50 - 8, subBackground), 3);
    // Some text was drawn in the first row.
    EXPECT_GT(Marked(scene, 30, 8 + 5, 70, 8 + 20, menuBackground), 10);
    root->RemoveView(menu.get());
    root->RemoveView(sub.get());
}

TYPED_TEST(GUIMenuScene, ATabBarWithScrollArrows) {
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, v::ColorRGBA(0.3f, 0.3f, 0.35f, 1)));
    auto* panel = new v::GUITabPanel();
    panel->SetFrame({8, 8, 240, 120});
    root->AddView(panel);
    panel->Release();
    for (const char* title : {"Main", "Second", "Third", "Fourth"}) {
        auto* view = new GUIView();
        panel->AddTab(title, view);
        view->Release();
    }
    panel->SelectTab(1);
    panel->GetTabBar()->GetBackButton()->FindView("icon")->SetSize(8, 10);
    panel->GetTabBar()->GetForwardButton()->FindView("icon")->SetSize(8, 10);
    for (int i = 0; i < 4; ++i)
        root->LayoutIfNeeded();
    ASSERT_TRUE(panel->GetTabBar()->GetBackButton()->IsVisible());

    const g2dtest::Scene scene = this->Render("gui_tabbar", [&](v::Graphics2D& g) { root->Draw(g); });
    const g2dtest::Pixel button = scene.At(8 + 3, 8 + 3);
    // Both arrows are drawn inside their 30 wide buttons.
    EXPECT_GT(Marked(scene, 8 + 10, 8 + 7, 8 + 20, 8 + 18, button), 10);
    EXPECT_GT(Marked(scene, 248 - 20, 8 + 7, 248 - 10, 8 + 18, button), 10);
    // The selected second tab shows the on background, lighter than the first.
    const g2dtest::Pixel first = scene.At(8 + 31 + 5, 8 + 3);
    const g2dtest::Pixel second = scene.At(8 + 31 + 111 + 5, 8 + 3);
    EXPECT_GT(second.r, first.r + 20);
}

} // namespace
