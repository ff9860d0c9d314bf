#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_graphics2d/v_Graphics2DResources.h>

#include <Poco/Format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using g2dtest::kRed;

using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class Graphics2DScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(Graphics2DScene, SceneBackends, gltest::BackendNames);

TYPED_TEST(Graphics2DScene, FillRectIsExactlyRedInsideAndBlackOutside) {
    const g2dtest::Scene scene = this->Render("fill_rect", [](v::Graphics2D& g) {
        g.FillRect({20, 30, 100, 60}, kRed);
        g.FillRect({0, 0, 4, 4}, kRed); // the top-left corner: the y axis points down
    });
    struct Probe {
        int x, y;
        bool red;
    };
    for (const Probe p :
         {Probe{20, 30, true}, Probe{119, 89, true}, Probe{70, 60, true}, Probe{19, 60, false},
          Probe{120, 60, false}, Probe{70, 29, false}, Probe{70, 90, false}, Probe{1, 1, true},
          Probe{1, this->kHeight - 2, false}, Probe{200, 150, false}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        if (p.red) {
            G2DTEST_EXPECT_PIXEL(scene.At(p.x, p.y), 255, 0, 0, 255);
        } else {
            G2DTEST_EXPECT_PIXEL(scene.At(p.x, p.y), 0, 0, 0, 255);
        }
    }
}

TYPED_TEST(Graphics2DScene, TriangleWindingsGiveIdenticalPixels) {
    const glm::vec2 a{30.5f, 20.25f};
    const glm::vec2 b{200.0f, 60.0f};
    const glm::vec2 c{80.0f, 170.5f};
    const g2dtest::Scene cw =
        this->Render("triangle_cw", [&](v::Graphics2D& g) { g.FillTriangle(a, b, c, kRed); });
    const g2dtest::Scene ccw =
        this->Render("triangle_ccw", [&](v::Graphics2D& g) { g.FillTriangle(a, c, b, kRed); });
    EXPECT_EQ(cw.rgba, ccw.rgba);
    G2DTEST_EXPECT_PIXEL(cw.At(100, 80), 255, 0, 0, 255);
    // The anti-aliased edge: some pixels are partly covered.
    int partial = 0;
    for (int x = 0; x < cw.width; ++x) {
        const int r = cw.At(x, 100).r;
        partial += r > 0 && r < 255 ? 1 : 0;
    }
    EXPECT_GT(partial, 0);
}

TYPED_TEST(Graphics2DScene, ClipRectangleCutsShapesOnThePixel) {
    const g2dtest::Scene scene = this->Render("clip", [](v::Graphics2D& g) {
        g.PushClipRect({50, 40, 60, 50});
        g.FillRect({0, 0, 256, 192}, kRed);
        g.PopClipRect();
    });
    G2DTEST_EXPECT_PIXEL(scene.At(50, 40), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(109, 89), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(49, 60), 0, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(110, 60), 0, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(80, 39), 0, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(80, 90), 0, 0, 0, 255);
}

// A shape that lies just outside the clip rectangle still reaches into it with its smoothed edge:
// the pixels inside the clip are those of the shape drawn unclipped. (A picture drawn again in
// parts clips each part to its pixels; a grid dot left of a part lost its edge in the part.) Each
// shape ends a quarter of a pixel left of the clip, with shaded curves and without.
TYPED_TEST(Graphics2DScene, AClipRectangleKeepsTheSmoothedEdgeOfAShapeJustOutsideIt) {
    using Rect = v::Rectangle<float>;
    const float right = 99.75f;
    const struct Shape {
        const char* name;
        std::function<void(v::Graphics2D&)> draw;
    } shapes[] = {
        {"filled circle",
         [&](v::Graphics2D& g) {
             g.FillCircle({right - 1.0f, 60.5f}, 1.0f, kRed);
         }},
        {"filled ellipse", [&](v::Graphics2D& g) { g.FillEllipse(Rect(right - 30, 40, 30, 50), kRed); }},
        {"filled rounded rectangle",
         [&](v::Graphics2D& g) { g.FillRoundedRect(Rect(right - 30, 40, 30, 50), 6.0f, kRed); }},
        {"stroked circle",
         [&](v::Graphics2D& g) {
             g.DrawCircle({right - 20.0f, 60.5f}, 20.0f, 2.0f, kRed);
         }},
        {"stroked ellipse",
         [&](v::Graphics2D& g) { g.DrawEllipse(Rect(right - 30, 40, 30, 50), 2.0f, kRed); }},
        {"stroked rounded rectangle",
         [&](v::Graphics2D& g) { g.DrawRoundedRect(Rect(right - 30, 40, 30, 50), 2.0f, 6.0f, kRed); }},
    };
    for (const Shape& shape : shapes) {
        for (const bool shaded : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (shaded ? ", shaded" : ", not shaded"));
            const auto draw = [&](v::Graphics2D& g) {
                g.SetShadedCurves(shaded);
                shape.draw(g);
            };
            const g2dtest::Scene whole = this->Render("edge_whole", draw);
            const g2dtest::Scene clipped = this->Render("edge_clipped", [&](v::Graphics2D& g) {
                g.PushClipRect({100, 0, 156, 192});
                draw(g);
                g.PopClipRect();
            });
            int reached = 0;
            int differing = 0;
            for (int y = 0; y < whole.height; ++y) {
                reached += whole.At(100, y).r > 0 ? 1 : 0;
                for (int x = 100; x < whole.width; ++x)
                    differing += whole.At(x, y).r != clipped.At(x, y).r ? 1 : 0;
            }
            EXPECT_GT(reached, 0) << "the shape's edge reaches into the clip";
            EXPECT_EQ(differing, 0);
        }
    }
}

// Rotated rounded rectangles are whole: every pixel well inside the shape has the fill colour.
// Body, bands and corner sectors meet only at shared corners, so no pixel between them is left out
// whatever the rotation and the fractional position.
TYPED_TEST(Graphics2DScene, RotatedRoundedRectanglesHaveNoHoles) {
    struct Shape {
        v::Rectangle<float> rect;
        float radius;
        float turns;
    };
    std::vector<Shape> shapes;
    // One shape per 64-pixel cell, each at its own fractional position and turn.
    for (int k = 0; k < 12; ++k) {
        const float x = 4.0f + static_cast<float>(k % 4) * 64.0f + 0.37f * static_cast<float>(k % 5);
        const float y = 18.0f + static_cast<float>(k / 4) * 64.0f + 0.29f * static_cast<float>(k % 7);
        shapes.push_back({{x, y, 56.0f, 28.0f}, 8.0f, -0.08f + 0.037f * static_cast<float>(k)});
    }
    const v::ColorRGBA white = v::ColorRGBA::white;
    const g2dtest::Scene scene = this->Render("rounded_rect_rotated", [&](v::Graphics2D& g) {
        for (const Shape& shape : shapes) {
            g.FillRoundedRectRotated(shape.rect, shape.radius, white, shape.turns, {0.5f, 0.5f});
        }
    });
    int holes = 0;
    for (const Shape& shape : shapes) {
        const v::Rectangle<float>& r = shape.rect;
        const glm::vec2 centre{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
        const double a = -static_cast<double>(shape.turns) * 2.0 * 3.14159265358979323846;
        const float cs = static_cast<float>(std::cos(a));
        const float sn = static_cast<float>(std::sin(a));
        for (int y = 0; y < scene.height; ++y) {
            for (int x = 0; x < scene.width; ++x) {
                // The pixel centre turned back into the rectangle's frame, measured from its centre.
                const glm::vec2 d{static_cast<float>(x) + 0.5f - centre.x,
                                  static_cast<float>(y) + 0.5f - centre.y};
                const glm::vec2 q{std::fabs(cs * d.x - sn * d.y), std::fabs(sn * d.x + cs * d.y)};
                // Distance inside the rounded rectangle, positive inward.
                const glm::vec2 inner{r.w / 2.0f - shape.radius, r.h / 2.0f - shape.radius};
                const glm::vec2 over{std::max(q.x - inner.x, 0.0f), std::max(q.y - inner.y, 0.0f)};
                const float outside = std::sqrt(over.x * over.x + over.y * over.y) +
                                      std::min(std::max(q.x - inner.x, q.y - inner.y), 0.0f) - shape.radius;
                if (outside > -1.5f) {
                    continue;
                }
                const g2dtest::Pixel p = scene.At(x, y);
                if (p.r != 255 || p.g != 255 || p.b != 255) {
                    ++holes;
                    ADD_FAILURE() << "hole at " << x << "," << y << " in the shape turned " << shape.turns
                                  << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
                }
            }
        }
    }
    EXPECT_EQ(holes, 0);
}

// Every fill in one picture, for people to look at; the test checks each shape left colour.
TYPED_TEST(Graphics2DScene, EveryFill) {
    const v::ColorRGBA green{0.1f, 0.8f, 0.2f, 1.0f};
    const v::ColorRGBA blue{0.2f, 0.4f, 1.0f, 1.0f};
    const v::ColorRGBA yellow = v::ColorRGBA::yellow;
    const v::ColorRGBA white = v::ColorRGBA::white;
    const g2dtest::Scene scene = this->Render(
        "every_fill",
        [&](v::Graphics2D& g) {
            g.FillRectGradient({8, 8, 56, 40}, kRed, green, blue, yellow);
            g.FillQuad({72, 8}, {120, 14}, {112, 48}, {76, 40}, green);
            g.FillTriangle({128, 48}, {152, 8}, {176, 48}, blue);
            g.FillArc({208, 40}, 32, 200, 140, white, kRed);
            g.FillEllipse({8, 64, 56, 32}, yellow);
            g.FillCircle({96, 80}, 16, green, 6, v::Graphics2D::StartDirection::RIGHT);
            g.FillRoundedRect({128, 64, 56, 32}, 10, blue);
            g.FillRectRotated({196, 64, 48, 24}, kRed, 0.125f, {0.5f, 0.5f});
            g.FillRectRotatedGradient({16, 116, 48, 24}, kRed, kRed, yellow, yellow, 0.05f, {0.0f, 0.0f});
            g.FillRoundedRectRotated({88, 112, 56, 28}, 8, green, -0.08f, {0.5f, 0.5f});
            g.FillRect({168, 120, 56, 36}, white);
            g.DrawShadow({168, 120, 56, 36}, 8);
            g.FillCircle({40, 172}, 12, white, 3);
        },
        v::ColorRGBA(0.3f, 1.0f));
    // A sample inside each shape differs from the grey background.
    struct Probe {
        const char* shape;
        int x, y;
    };
    for (const Probe p :
         {Probe{"gradient", 36, 28}, Probe{"quad", 96, 28}, Probe{"triangle", 152, 40}, Probe{"arc", 190, 28},
          Probe{"ellipse", 36, 80}, Probe{"circle", 96, 80}, Probe{"rounded", 156, 80},
          Probe{"rotated", 220, 76}, Probe{"rotated gradient", 40, 128}, Probe{"rotated rounded", 116, 126},
          Probe{"shadow", 164, 138}, Probe{"3-gon", 40, 174}}) {
        const g2dtest::Pixel px = scene.At(p.x, p.y);
        EXPECT_FALSE(std::abs(px.r - 77) <= 1 && std::abs(px.g - 77) <= 1 && std::abs(px.b - 77) <= 1)
            << p.shape;
    }
    // The shadow darkens the background next to the rectangle and fades out.
    EXPECT_LT(scene.At(164, 138).r, scene.At(161, 138).r);
}

// Start-up under a real driver: the notice lines in order, the atlas at the cap.
TEST(Graphics2DStartUp, NoticeLinesInOrderWithTheCappedAtlas) {
    GLTEST_REQUIRE_WINDOW_SYSTEM();
    if (!gltest::gl3Backend::Register(false)) {
        GLTEST_SKIP_UNLESS_REQUIRED("GL3", "no GL3 context on this display");
    }
    v::RenderDevice::ReleaseDefaultRenderDevice();
    ASSERT_NE(v::RenderDevice::GetRenderDevice("GL3"), nullptr);
    ASSERT_GE(v::RenderDevice::GetDefaultRenderDevice(false)->GetCapabilities().maxTextureSize, 4096);
    testsupport::LogCapture log("v.Graphics2DResources");
    {
        v::Graphics2DResources store;
        const std::vector<std::string> notices = g2dtest::NoticeLines(log);
        EXPECT_EQ(notices,
                  (std::vector<std::string>{"InitFontSystem...", "Creating internal fonts...",
                                            "Creating internal fonts... DONE!", "InitFontSystem... DONE!",
                                            "InitRenderResources...", "Created texture atlas of size 4096",
                                            "InitRenderResources... DONE!"}));
    }
    v::RenderDevice::ReleaseDefaultRenderDevice();
}

} // namespace
