#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using v::GUIView;
using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class GUIWidgetsScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(GUIWidgetsScene, SceneBackends, gltest::BackendNames);

template <typename T>
T* Add(GUIView& parent, T* child, const v::Rectangle<float>& frame) {
    parent.AddView(child);
    child->Release();
    child->SetFrame(frame);
    return child;
}

constexpr int kIconSize = 18;
constexpr int kIconStep = 21;

v::Rectangle<float> IconFrame(int type) {
    const int i = type - 1;
    return {static_cast<float>(4 + (i % 12) * kIconStep), static_cast<float>(26 + (i / 12) * kIconStep),
            kIconSize, kIconSize};
}

// Labels, the 36 icons in three rows of twelve, check boxes and buttons in both states: written
// as gui_widgets.png for people to look at.
TYPED_TEST(GUIWidgetsScene, LabelsIconsCheckBoxesAndButtons) {
    testsupport::FakeClock clock; // the spinner drawn at 0 ms
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, {0.25f, 0.25f, 0.25f, 1}));

    Add(*root, new v::GUILabel("Label"), {4, 4, 60, 18});
    auto* shadowed = Add(*root, new v::GUILabel("Shadow"), {70, 4, 70, 18});
    shadowed->SetShadow(true);
    Add(*root, new v::GUIHyperlink("example.org", 12, v::GUIAlign{1, 2}), {146, 4, 100, 18});

    for (int type = 1; type <= 36; ++type)
        Add(*root, new v::GUIStandardIcon(type), IconFrame(type));

    auto* unchecked = Add(*root, new v::GUICheckbox(false), {4, 94, 80, 18});
    unchecked->SetText("Off");
    auto* checked = Add(*root, new v::GUICheckbox(true), {90, 94, 80, 18});
    checked->SetText("On");
    auto* disabled = Add(*root, new v::GUICheckbox(true), {176, 94, 76, 18});
    disabled->SetText("Dim");
    disabled->SetEnabled(false);

    auto* off = Add(*root, new v::GUIButton(), {4, 120, 80, 24});
    off->GetLabel()->SetText("Off");
    auto* on = Add(*root, new v::GUIButton(), {90, 120, 80, 24});
    on->GetLabel()->SetText("On");
    on->SetOn(true);
    auto* rounded = Add(*root, new v::GUIButton(), {176, 120, 76, 24});
    rounded->GetLabel()->SetText("Rounded");
    rounded->SetFlag(v::GUIViewFlag::ROUNDED, true);

    const g2dtest::Scene scene = this->Render("gui_widgets", [&](v::Graphics2D& g) { root->Draw(g); });

    // A filled rectangle and a filled circle in "icon.color" (white) at their centres.
    const v::Rectangle<float> filled = IconFrame(v::GUIStandardIcon::RECTANGLE_FILLED);
    G2DTEST_EXPECT_PIXEL(scene.At(int(filled.x) + 9, int(filled.y) + 9), 255, 255, 255, 255);
    const v::Rectangle<float> disc = IconFrame(v::GUIStandardIcon::CIRCLE_FILLED);
    G2DTEST_EXPECT_PIXEL(scene.At(int(disc.x) + 9, int(disc.y) + 9), 255, 255, 255, 255);
    // The outlined rectangle is hollow: its middle shows the root's grey.
    const v::Rectangle<float> hollow = IconFrame(v::GUIStandardIcon::RECTANGLE);
    G2DTEST_EXPECT_PIXEL(scene.At(int(hollow.x) + 9, int(hollow.y) + 9), 64, 64, 64, 255);
    // A triangle pointing up is white near its base's middle and grey in its top corners.
    const v::Rectangle<float> up = IconFrame(v::GUIStandardIcon::TRIANGLE_UP);
    G2DTEST_EXPECT_PIXEL(scene.At(int(up.x) + 9, int(up.y) + 16), 255, 255, 255, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(int(up.x) + 1, int(up.y) + 1), 64, 64, 64, 255);

    // Check boxes: the box in "button.background.off" (26) under a faint shading, and the mark
    // where its first stroke crosses the box's lower left quarter only when checked. The box is
    // 18 high: the mark runs (5.4, 9) -> (9, 12.6) -> (12.6, 5.4) inside it.
    const g2dtest::Pixel box = scene.At(4 + 2, 94 + 16);
    EXPECT_NEAR(box.r, 26, 2);
    EXPECT_GT(scene.At(90 + 7, 94 + 11).r, 150);
    EXPECT_LT(scene.At(4 + 7, 94 + 11).r, 40);
    // The disabled box: its background at half alpha over the grey, its mark dimmer than the
    // enabled one.
    EXPECT_NEAR(scene.At(176 + 2, 94 + 16).r, (26 + 64) / 2, 3);
    EXPECT_LT(scene.At(176 + 7, 94 + 11).r, scene.At(90 + 7, 94 + 11).r);

    // Buttons: off in "button.background.off", on in "button.background.on" (204), under the
    // faint shading, near their bottom left corners.
    EXPECT_NEAR(scene.At(4 + 2, 120 + 22).r, 26, 2);
    EXPECT_NEAR(scene.At(90 + 2, 120 + 22).r, 204, 2);
}

} // namespace
