// The text area drawn through real render back ends: a wrapped script with line numbers, a
// selection over three lines and an error mark, kept as a PNG to look at.

#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_gui/text/v_GUITextArea.h>

#include <gtest/gtest.h>

#include <string>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class TextAreaScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(TextAreaScene, SceneBackends, gltest::BackendNames);

// Pixels of a box whose red, green and blue all lie within [low, high].
int CountGrey(const g2dtest::Scene& scene, const v::Rectangle<float>& box, int low, int high) {
    int count = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) {
            const g2dtest::Pixel p = scene.At(x, y);
            if (p.r >= low && p.r <= high && p.g >= low && p.g <= high && p.b >= low && p.b <= high)
                ++count;
        }
    }
    return count;
}

TYPED_TEST(TextAreaScene, WrappedScriptWithLineNumbersSelectionAndErrorLine) {
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    area->SetFrame({0, 0, 256, 192});
    area->SetShowLineNumbers(true);
    area->SetShowErrorLine(true);
    area->SetErrorLine(1);
    area->SetText("local x = 1\n"
                  "print('a line long enough to wrap onto more than one line of this area')\n"
                  "\n"
                  "if x then\n"
                  "    x = x + 1\n"
                  "end\n");
    // From "x = 1" on the first line to "if" on the fourth paragraph.
    area->SetSelectionRange(6, 80);
    const g2dtest::Scene scene = this->Render("gui_textarea", [&](v::Graphics2D& g) { area->Draw(g); });

    const float pitch = area->GetLinePitch();
    const float gutter = area->GetGutterWidth();
    const v::Rectangle<float>& text = area->GetTextRect();
    ASSERT_GT(pitch, 0.0f);
    ASSERT_GT(area->GetLines().size(), 6u) << "the second paragraph wraps";
    // The gutter: darker than the background below the last line.
    const g2dtest::Pixel below = scene.At(2, 188);
    EXPECT_LT(below.r, 20);
    const g2dtest::Pixel background = scene.At(250, 188);
    EXPECT_NEAR(background.r, 26, 3);
    // The error mark: red over every line of the second paragraph, in the gutter only.
    for (int line : {1, 2}) {
        const g2dtest::Pixel mark =
            scene.At(2, static_cast<int>(text.y + (static_cast<float>(line) + 0.5f) * pitch));
        EXPECT_GT(mark.r, 100) << line;
        EXPECT_LT(mark.g, 40) << line;
    }
    const g2dtest::Pixel first = scene.At(2, static_cast<int>(text.y + 0.5f * pitch));
    EXPECT_LT(first.r, 40) << "the first paragraph carries no mark";
    // The selection lightens the lines it covers; a line outside it keeps the background.
    const int selected = CountGrey(scene, {text.x, text.y + pitch, text.w, pitch}, 80, 110);
    const int lastLine = static_cast<int>(area->GetLines().size()) - 1;
    // Right of the last line's short text ("end").
    const int outside = CountGrey(
        scene, {text.x + text.w / 2.0f, text.y + static_cast<float>(lastLine) * pitch, text.w / 2.0f, pitch},
        80, 110);
    EXPECT_GT(selected, 200);
    EXPECT_LT(outside, 20);
    EXPECT_GE(gutter, 30.0f);
}

} // namespace
