#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

// Shaded curves on a real back end: each curve drawn as rings of triangles and again as one
// distance-shaded quad covers the same pixels, with the same anti-aliased edges, to within the
// rings' own error.

namespace {

using g2dtest::kWhite;

using ShadedSceneBackends = testing::Types<gltest::gl3Backend, gltest::gl2Backend, gltest::es2Backend>;

template <typename B>
class Graphics2DShadedScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(Graphics2DShadedScene, ShadedSceneBackends, gltest::BackendNames);

TYPED_TEST(Graphics2DShadedScene, ShadedCurvesCoverWhatTheirRingsCover) {
    struct Case {
        const char* name;
        float scale;
        std::function<void(v::Graphics2D&)> draw;
        // How far the covered areas may differ: a hairline's rings fade over a fringe and half its
        // width, the quad over a fringe beyond its width.
        double area = 0.02;
        // How far one pixel may differ.
        int worst = 80;
        // The shaded quads the curve is drawn as.
        std::uint32_t quads = 1;
    };
    const v::Rectangle<float> box{30.5f, 40.25f, 120.0f, 90.0f};
    const v::Rectangle<float> oval{20.3f, 40.6f, 210.0f, 110.0f};
    const Case cases[] = {
        {"disc", 1.0f,
         [](v::Graphics2D& g) {
             g.FillCircle({90.3f, 85.6f}, 50.5f, kWhite);
         }},
        {"ring", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawCircle({90.3f, 85.6f}, 50.0f, 12.0f, kWhite);
         }},
        {"hairline-ring", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawCircle({90.3f, 85.6f}, 50.0f, 0.1f, kWhite);
         },
         0.04},
        {"arc", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawArc({90.3f, 85.6f}, 60.0f, 30.0f, 120.0f, 300.0f, kWhite, true);
         }},
        {"short-wide-arc", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawArc({90.3f, 85.6f}, 60.0f, 60.0f, 210.0f, 40.0f, kWhite, true);
         }},
        {"rounded-rectangle", 1.0f, [&](v::Graphics2D& g) { g.FillRoundedRect(box, 14.0f, kWhite); }},
        {"rounded-outline", 1.0f, [&](v::Graphics2D& g) { g.DrawRoundedRect(box, 2.0f, 14.0f, kWhite); }},
        {"rounded-brackets", 1.0f,
         [&](v::Graphics2D& g) { g.DrawRoundedCornerBrackets(box, 2.0f, 6.0f, kWhite, 25.0f); }, 0.02, 80, 4},
        {"ticks", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawSpokes({90.3f, 85.6f}, 45.0f, 70.0f, 1.5f, 150.0f, 30.0f, 9, kWhite);
         }},
        {"spokes-all-round", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawSpokes({90.3f, 85.6f}, 8.0f, 69.3f, 2.0f, 0.0f, 36.0f, 10, kWhite);
         }},
        {"hairline-ticks", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawSpokes({90.3f, 85.6f}, 42.0f, 63.0f, 0.1f, 0.0f, 18.0f, 20, kWhite);
         },
         0.06},
        {"rings", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawRings({90.3f, 85.6f}, 6.5f, 10, 1.0f, kWhite);
         }},
        // A radar's grid: hairline rings whose fading edges overlap, in a translucent colour, so
        // the quad must compose the rings as the separate circles blend over each other.
        {"close-translucent-rings", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawRings({90.3f, 85.6f}, 1.5f, 30, 0.1f, v::ColorRGBA(1.0f, 1.0f, 1.0f, 0.5f));
         },
         0.04, 16},
        {"rings-at-scale-2", 2.0f,
         [](v::Graphics2D& g) {
             g.DrawRings({90.3f, 85.6f}, 4.0f, 9, 2.0f, kWhite);
         }},
        // Runs of rectangles fill exactly the pixels the separate rectangles fill, at fractional
        // positions and steps too.
        {"rect-run-across", 1.0f,
         [](v::Graphics2D& g) {
             g.FillRectRun({20.3f, 30.7f, 1.0f, 120.0f}, 2.6f, 60, true, kWhite);
         },
         0.0, 0},
        {"rect-run-down", 1.0f,
         [](v::Graphics2D& g) {
             g.FillRectRun({15.0f, 20.25f, 200.0f, 1.0f}, 3.4f, 45, false, kWhite);
         },
         0.0, 0},
        {"wide-rect-run", 1.0f,
         [](v::Graphics2D& g) {
             g.FillRectRun({10.5f, 10.0f, 4.25f, 100.0f}, 7.5f, 30, true, kWhite);
         },
         0.0, 0},
        {"rect-run-at-scale-2", 2.0f,
         [](v::Graphics2D& g) {
             g.FillRectRun({10.3f, 10.0f, 1.0f, 60.0f}, 2.6f, 40, true, kWhite);
         },
         0.0, 0},
        {"arc-at-scale-2", 2.0f,
         [](v::Graphics2D& g) {
             g.DrawArc({90.3f, 85.6f}, 60.0f, 20.0f, 10.0f, 100.0f, kWhite, true);
         }},
        {"ellipse", 1.0f, [&](v::Graphics2D& g) { g.FillEllipse(oval, kWhite); }},
        {"ellipse-outline", 1.0f, [&](v::Graphics2D& g) { g.DrawEllipse(oval, 2.0f, kWhite); }},
        // The rings' fade also narrows where the ellipse bends fastest: they cover less than the
        // quad, whose fade is a fringe wide all round.
        {"hairline-ellipse", 1.0f, [&](v::Graphics2D& g) { g.DrawEllipse(oval, 0.1f, kWhite); }, 0.06},
        // A radar's frame, outlined at scale 1.
        {"radar-ellipse", 1.0f,
         [](v::Graphics2D& g) {
             g.DrawEllipse({100.4f, 80.3f, 30.0f, 26.0f}, 1.0f, kWhite);
         }},
        // Its inner edge is rounder than its outer one.
        {"wide-ellipse-outline-at-scale-2", 2.0f,
         [](v::Graphics2D& g) {
             g.DrawEllipse({10.3f, 15.6f, 100.0f, 60.0f}, 24.0f, kWhite);
         }},
        {"slenderest-shaded-ellipse", 1.0f,
         [](v::Graphics2D& g) {
             g.FillEllipse({20.3f, 70.6f, 200.0f, 50.0f}, kWhite);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t written = 0;
        const auto render = [&](bool shaded) {
            this->mGraphics->SetScale(c.scale);
            this->mGraphics->SetShadedCurves(shaded);
            // Rings of a fine tolerance (their size rule draws a backwards arc as one chord).
            this->mGraphics->SetTolerance(0.05f);
            return this->Render(std::string("shaded-") + c.name + (shaded ? "-quad" : "-rings"),
                                [&](v::Graphics2D& g) {
                                    c.draw(g);
                                    written = g.GetVertexCount();
                                });
        };
        const g2dtest::Scene rings = render(false);
        EXPECT_GT(written, 4u * c.quads);
        const g2dtest::Scene quad = render(true);
        EXPECT_EQ(written, 4u * c.quads);
        long ringSum = 0;
        long quadSum = 0;
        int worst = 0;
        for (int y = 0; y < rings.height; ++y) {
            for (int x = 0; x < rings.width; ++x) {
                const int a = rings.At(x, y).r;
                const int b = quad.At(x, y).r;
                ringSum += a;
                quadSum += b;
                worst = std::max(worst, std::abs(a - b));
            }
        }
        // Edges agree within a fraction of a pixel's coverage, and so do the covered areas.
        EXPECT_GT(ringSum, 255L * 100L);
        EXPECT_LE(worst, c.worst);
        EXPECT_NEAR(static_cast<double>(quadSum), static_cast<double>(ringSum),
                    c.area * static_cast<double>(ringSum));
    }
}

} // namespace
