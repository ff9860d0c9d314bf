#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_gui/v_GUITextView.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class TextViewScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(TextViewScene, SceneBackends, gltest::BackendNames);

// The bright (text) pixels of a box: in its first and its second half across x or y.
struct Halves {
    int first = 0;
    int second = 0;
};

Halves CountText(const g2dtest::Scene& scene, const v::Rectangle<float>& box, bool acrossX) {
    Halves halves;
    const int x0 = static_cast<int>(box.x);
    const int y0 = static_cast<int>(box.y);
    for (int y = y0; y < y0 + static_cast<int>(box.h); ++y) {
        for (int x = x0; x < x0 + static_cast<int>(box.w); ++x) {
            if (scene.At(x, y).g < 160)
                continue;
            const bool second =
                acrossX ? x >= x0 + static_cast<int>(box.w) / 2 : y >= y0 + static_cast<int>(box.h) / 2;
            ++(second ? halves.second : halves.first);
        }
    }
    return halves;
}

// Four views, one per orientation, each starting its first line at its own edge, and a fifth
// that wraps, centres and clips a paragraph too long for it.
TYPED_TEST(TextViewScene, FourOrientationsWrappedAndClipped) {
    const v::Rectangle<float> boxes[4] = {
        {4, 4, 120, 84}, {132, 4, 120, 84}, {4, 96, 120, 60}, {132, 96, 120, 60}};
    v::RefPtr<v::GUIView> root(new v::GUIView({0, 0, 256, 192}, {0.15f, 0.15f, 0.15f, 1}));
    for (int orientation = 0; orientation < 4; ++orientation) {
        auto* view = new v::GUITextView();
        root->AddView(view);
        view->Release();
        view->SetFrame(boxes[orientation]);
        view->SetBackgroundColor({0.1f, 0.1f, 0.4f, 1});
        view->SetTextColor({1, 1, 1, 1});
        view->SetText("Turned " + std::to_string(orientation) + "\nquarter");
        view->SetOrientation(orientation);
    }
    auto* wrapped = new v::GUITextView();
    root->AddView(wrapped);
    wrapped->Release();
    wrapped->SetFrame({4, 160, 248, 28});
    wrapped->SetBackgroundColor({0.3f, 0.1f, 0.1f, 1});
    wrapped->SetTextColor({1, 1, 0, 1});
    wrapped->SetTextAlignment({2, 1});
    wrapped->SetText(
        "A paragraph long enough to wrap onto three lines in this box, of which the last is clipped away");

    const g2dtest::Scene scene = this->Render("gui_textview", [&](v::Graphics2D& g) { root->Draw(g); });
    // Upright text sits at the top, clockwise text at the right, upside-down text at the bottom,
    // anticlockwise text at the left.
    const Halves upright = CountText(scene, boxes[0], false);
    const Halves clockwise = CountText(scene, boxes[1], true);
    const Halves upsideDown = CountText(scene, boxes[2], false);
    const Halves anticlockwise = CountText(scene, boxes[3], true);
    // Most of the text in the half where the lines start.
    EXPECT_GT(upright.first, 4 * upright.second + 20);
    EXPECT_GT(clockwise.second, 4 * clockwise.first + 20);
    EXPECT_GT(upsideDown.second, 4 * upsideDown.first + 20);
    EXPECT_GT(anticlockwise.first, 4 * anticlockwise.second + 20);
    // The background of each box is kept where there is no text.
    G2DTEST_EXPECT_PIXEL(scene.At(64, 80), 26, 26, 102, 255);
    // The wrapped paragraph: yellow text inside its box only, nothing below it.
    int yellow = 0;
    for (int y = 160; y < 188; ++y) {
        for (int x = 4; x < 252; ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            yellow += (p.r > 160 && p.g > 160 && p.b < 100) ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 50);
    for (int x = 0; x < 256; ++x) {
        const g2dtest::Pixel p = scene.At(x, 190);
        EXPECT_FALSE(p.r > 160 && p.g > 160 && p.b < 100) << "x " << x;
    }
}

} // namespace
