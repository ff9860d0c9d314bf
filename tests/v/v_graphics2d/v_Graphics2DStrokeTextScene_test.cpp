#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Cap = v::Graphics2D::LineCap;
using Join = v::Graphics2D::LineJoin;

using g2dtest::kRed;
using g2dtest::kWhite;

using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class Graphics2DStrokeTextScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(Graphics2DStrokeTextScene, SceneBackends, gltest::BackendNames);

// Whether any pixel of the box (x0, y0)-(x1, y1) is lit.
bool AnyLit(const g2dtest::Scene& scene, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (scene.At(x, y).r > 64) {
                return true;
            }
        }
    }
    return false;
}

// Text in the four orientations, each from a pen in the middle of its own quarter: the glyphs
// lie in the direction the orientation names.
TYPED_TEST(Graphics2DStrokeTextScene, TextRunsInItsOrientation) {
    struct Case {
        int orientation;
        // The box the text must reach, and the mirror box it must leave dark.
        int lit[4];
        int dark[4];
    };
    const glm::vec2 pen{128, 96};
    const Case cases[] = {
        {0, {140, 70, 250, 100}, {0, 70, 116, 100}},
        {1, {96, 110, 140, 190}, {96, 0, 140, 82}},
        {2, {0, 92, 116, 122}, {140, 92, 256, 122}},
        {3, {116, 0, 160, 82}, {116, 110, 160, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const g2dtest::Scene scene =
            this->Render("text_orientation_" + std::to_string(c.orientation), [&](v::Graphics2D& g) {
                EXPECT_EQ(g.DrawTextAt(pen, 16, kWhite, "   Sondrell", 1, c.orientation), 11);
            });
        EXPECT_TRUE(AnyLit(scene, c.lit[0], c.lit[1], c.lit[2], c.lit[3]));
        EXPECT_FALSE(AnyLit(scene, c.dark[0], c.dark[1], c.dark[2], c.dark[3]));
    }
    // All four in one rectangle each, with shadows and inline commands, for people to look at.
    this->Render("text_in_rectangles", [](v::Graphics2D& g) {
        const v::ColorRGBA shadow{0.0f, 0.0f, 1.0f, 1.0f};
        const std::string text = "A\x1b"
                                 "cFF8000FF\x1b"
                                 "B\x1bi\x1b"
                                 "C\x1bs+6\x1b"
                                 "D\x1b"
                                 "c\x1b"
                                 "E";
        g.DrawTextWithShadow({10, 10, 110, 40}, 16, kWhite, 2, 2, text, 1, 0, {1, 1}, &shadow);
        g.DrawTextWithShadow({130, 10, 40, 110}, 16, kWhite, 2, 2, text, 1, 1, {1, 1}, &shadow);
        g.DrawTextWithShadow({10, 60, 110, 40}, 16, kWhite, 2, 2, text, 1, 2, {1, 1}, &shadow);
        g.DrawTextWithShadow({190, 10, 40, 110}, 16, kWhite, 2, 2, text, 1, 3, {1, 1}, &shadow);
    });
}

// Every stroke in one picture, for people to look at; a few pixels are checked.
TYPED_TEST(Graphics2DStrokeTextScene, EveryStroke) {
    const v::ColorRGBA green{0.1f, 0.8f, 0.2f, 1.0f};
    const v::ColorRGBA blue{0.2f, 0.4f, 1.0f, 1.0f};
    const v::ColorRGBA yellow = v::ColorRGBA::yellow;
    const g2dtest::Scene scene = this->Render("every_stroke", [&](v::Graphics2D& g) {
        g.DrawLine({10, 10}, {60, 30}, 3.0f, kRed, Cap::ROUND);
        g.DrawLine({10, 20}, {60, 40}, 3.0f, green, Cap::BUTT);
        g.DrawLine({10, 30}, {60, 50}, 3.0f, blue, Cap::OPEN);
        g.DrawPolyline({{70, 40}, {90, 10}, {110, 40}, {130, 10}}, 4.0f, yellow, Cap::ROUND, Join::ROUND);
        g.DrawPolyline({{140, 40}, {160, 10}, {180, 40}}, 4.0f, green, Cap::BUTT, Join::MITER);
        g.DrawPolyline({{190, 40}, {210, 10}, {230, 40}}, 4.0f, blue, Cap::BUTT, Join::BEVEL);
        g.DrawBezier({10, 90}, {30, 40}, {60, 120}, {80, 60}, 2.0f, kWhite, Cap::ROUND);
        g.DrawArc({120, 80}, 25.0f, 6.0f, 200.0f, 250.0f, kRed, true);
        g.DrawCircle({190, 80}, 25.0f, 4.0f, green);
        g.DrawEllipse({220, 55, 30, 50}, 3.0f, blue);
        g.DrawRect({10, 120, 50, 30}, 2.0f, kRed);
        g.DrawRectGradient({70, 120, 50, 30}, 4.0f, kRed, green, blue, yellow);
        g.DrawRoundedRect({130, 120, 50, 30}, 2.0f, 8.0f, kWhite);
        g.DrawRoundedRectRotated({190, 120, 50, 30}, 2.0f, 8.0f, yellow, 0.05f, {0.5f, 0.5f});
        g.DrawRectRotated({10, 160, 40, 24}, 2.0f, green, -0.05f, {0.5f, 0.5f});
        g.DrawCornerBrackets({60, 160, 40, 26}, 2.0f, blue, 8.0f);
        g.DrawRoundedCornerBrackets({110, 160, 40, 26}, 2.0f, 6.0f, kRed, 12.0f);
        g.DrawPolygonEdges({160, 158, 30, 30}, 3.0f, yellow, 5, v::Graphics2D::StartDirection::UP, 2.0f);
        g.DrawPolygonCorners({200, 158, 30, 30}, 3.0f, green, 6, v::Graphics2D::StartDirection::RIGHT, 5.0f);
        g.DrawSelectionRect({236, 158, 16, 30}, 1.0f, kWhite, kRed);
    });
    // The rectangle outline: its 2-unit edge is red, its inside dark.
    G2DTEST_EXPECT_PIXEL(scene.At(10, 135), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(11, 135), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(35, 135), 0, 0, 0, 255);
    // The circle's band lies inside its radius: 23..25 from the centre; the middle stays dark.
    G2DTEST_EXPECT_PIXEL(scene.At(190 + 23, 80), 26, 204, 51, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(190, 80), 0, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(190 + 27, 80), 0, 0, 0, 255);
}

} // namespace
