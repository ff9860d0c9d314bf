#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vertex = v::Graphics2D::Vertex;
using Cap = v::Graphics2D::LineCap;
using Join = v::Graphics2D::LineJoin;
using Rect = v::Rectangle<float>;

using g2dtest::kRed;
const v::ColorRGBA kBlue{0.0f, 0.0f, 1.0f, 1.0f};

class Graphics2DStroke : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        g = std::make_unique<v::Graphics2D>(640, 480, 16384, 65536);
        g->Begin();
    }
    void TearDown() override {
        g.reset();
        RecordingTest::TearDown();
    }
    // The vertices and indices one drawing call adds on an empty context.
    std::pair<std::uint32_t, std::uint32_t> Counts(const std::function<void(v::Graphics2D&)>& draw) {
        g->Begin();
        draw(*g);
        return {g->GetVertexCount(), g->GetIndexCount()};
    }
    // Every vertex written by one drawing call, in buffer order.
    std::vector<Vertex> Written(const std::function<void(v::Graphics2D&)>& draw) {
        g->Begin();
        draw(*g);
        const std::uint32_t count = g->GetVertexCount();
        mContext->draws.clear();
        g->Flush();
        if (mContext->draws.empty()) {
            return {};
        }
        const auto& all = mContext->draws.back().vertices;
        return {all.begin(), all.begin() + count};
    }

    std::unique_ptr<v::Graphics2D> g;
};

float Distance(const Vertex& v, glm::vec2 p) {
    return std::hypot(v.x - p.x, v.y - p.y);
}

TEST_F(Graphics2DStroke, LineCountsFollowTheCap) {
    struct Case {
        float width;
        Cap cap;
        std::uint32_t vertices, indices;
    };
    // A round cap adds two half discs of 6 segments (13 vertices, 45 indices each) unless the line is
    // thinner than 0.3, when it is drawn as BUTT.
    for (const Case c : {Case{0.2f, Cap::ROUND, 12, 42}, Case{1.0f, Cap::ROUND, 8 + 26, 18 + 90},
                         Case{1.0f, Cap::OPEN, 8, 18}, Case{1.0f, Cap::BUTT, 12, 42},
                         Case{1.0f, static_cast<Cap>(5), 0, 0}, Case{0.2f, static_cast<Cap>(-1), 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << " cap " << static_cast<int>(c.cap));
        const auto counts = Counts([&](v::Graphics2D& g2) {
            g2.DrawLine({10, 10}, {50, 10}, c.width, kRed, c.cap);
        });
        EXPECT_EQ(counts.first, c.vertices);
        EXPECT_EQ(counts.second, c.indices);
    }
}

TEST_F(Graphics2DStroke, LineBodyFringesButtEndsAndRoundCaps) {
    const std::vector<Vertex> butt = Written([](v::Graphics2D& g2) {
        g2.DrawLine({10, 20}, {50, 20}, 4.0f, kRed, Cap::BUTT);
    });
    ASSERT_EQ(butt.size(), 12u);
    // Across the line at p0 and p1: fade, body, body, fade; the normal points up for a line to +x.
    const float ys[4] = {23.0f, 22.0f, 18.0f, 17.0f};
    const std::uint8_t alphas[4] = {0, 255, 255, 0};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(butt[k].x, k < 4 ? 10.0f : 50.0f, 1e-2f);
        EXPECT_NEAR(butt[k].y, ys[k % 4], 1e-2f);
        EXPECT_EQ(butt[k].a, alphas[k % 4]);
    }
    // The butt ends reach one fringe beyond the end points.
    EXPECT_NEAR(butt[8].x, 9.0f, 1e-2f);
    EXPECT_NEAR(butt[9].x, 9.0f, 1e-2f);
    EXPECT_NEAR(butt[10].x, 51.0f, 1e-2f);
    EXPECT_NEAR(butt[11].x, 51.0f, 1e-2f);
    EXPECT_EQ(butt[8].a, 0);

    const std::vector<Vertex> round = Written([](v::Graphics2D& g2) {
        g2.DrawLine({10, 20}, {50, 20}, 1.0f, kRed, Cap::ROUND);
    });
    ASSERT_EQ(round.size(), 34u);
    // Two half discs of radius 0.5: centre, then rim and fade points; they bulge away from the line.
    for (int disc = 0; disc < 2; ++disc) {
        const std::size_t first = 8 + 13 * static_cast<std::size_t>(disc);
        const glm::vec2 centre = disc == 0 ? glm::vec2{10, 20} : glm::vec2{50, 20};
        EXPECT_NEAR(Distance(round[first], centre), 0.0f, 1e-4f);
        float outward = 0.0f;
        for (std::size_t k = first + 1; k < first + 13; k += 2) {
            EXPECT_NEAR(Distance(round[k], centre), 0.5f, 1e-4f) << disc;
            const float away = disc == 0 ? centre.x - round[k].x : round[k].x - centre.x;
            EXPECT_GE(away, -1e-4f) << disc;
            outward = std::max(outward, away);
        }
        EXPECT_GT(outward, 0.45f) << disc;
    }
}

TEST_F(Graphics2DStroke, PolylineOfOneOrTwoPoints) {
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawPolyline({{1, 1}}, 2.0f, kRed, Cap::BUTT, Join::MITER);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    EXPECT_EQ(Counts([](v::Graphics2D& g2) { g2.DrawPolyline({}, 2.0f, kRed, Cap::BUTT, Join::MITER); }),
              (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    const auto asLine = Written([](v::Graphics2D& g2) {
        g2.DrawLine({5, 5}, {30, 40}, 3.0f, kRed, Cap::ROUND);
    });
    const auto asPolyline = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{5, 5}, {30, 40}}, 3.0f, kRed, Cap::ROUND, Join::MITER);
    });
    ASSERT_EQ(asLine.size(), asPolyline.size());
    for (std::size_t k = 0; k < asLine.size(); ++k) {
        EXPECT_EQ(asLine[k].x, asPolyline[k].x) << k;
        EXPECT_EQ(asLine[k].y, asPolyline[k].y) << k;
    }
}

TEST_F(Graphics2DStroke, PolylinePieceCountsFollowJoinAndCaps) {
    struct Case {
        Join join;
        Cap start, end;
        std::uint32_t vertices, indices;
    };
    const Case cases[] = {
        {Join::MITER, Cap::OPEN, Cap::OPEN, 16, 54},        {Join::BEVEL, Cap::OPEN, Cap::OPEN, 17, 51},
        {Join::ROUND, Cap::OPEN, Cap::OPEN, 15, 42},        {Join::MITER, Cap::BUTT, Cap::OPEN, 18, 66},
        {Join::BEVEL, Cap::OPEN, Cap::BUTT, 19, 63},        {Join::MITER, Cap::BUTT, Cap::BUTT, 20, 78},
        {Join::BEVEL, Cap::BUTT, Cap::BUTT, 21, 75},        {Join::ROUND, Cap::BUTT, Cap::OPEN, 17, 54},
        {static_cast<Join>(7), Cap::OPEN, Cap::OPEN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.join) << " " << static_cast<int>(c.start) << " "
                                        << static_cast<int>(c.end));
        // The piece itself, without the round join's sector.
        const auto counts = Counts([&](v::Graphics2D& g2) {
            g2.DrawPolylineSegment({0, 0}, {40, 0}, {40, 30}, 4.0f, kRed, c.start, c.end, c.join);
        });
        const std::uint32_t sector = c.join == Join::ROUND ? 13u : 0u;
        EXPECT_EQ(counts.first - sector, c.vertices);
        EXPECT_EQ(counts.second - (sector > 0 ? 45u : 0u), c.indices);
    }
    // Three points are one piece; each further point adds one.
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawPolyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}}, 2.0f, kRed, Cap::BUTT, Join::BEVEL);
              }).first,
              2u * 17u + 2u + 2u);
}

// At a square corner the miter point is the outer corner of the stroke; ROUND puts the middle
// point there instead and fills the corner with a quarter sector of radius hw.
TEST_F(Graphics2DStroke, JoinsAtASquareCorner) {
    const auto miter = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, 2.0f, kRed, Cap::OPEN, Join::MITER);
    });
    ASSERT_EQ(miter.size(), 16u);
    EXPECT_NEAR(miter[7].x, 11.0f, 1e-4f);
    EXPECT_NEAR(miter[7].y, -1.0f, 1e-4f);
    EXPECT_NEAR(miter[2].x, 9.0f, 1e-4f) << "inner point mirrored through the corner";
    EXPECT_NEAR(miter[2].y, 1.0f, 1e-4f);
    EXPECT_NEAR(miter[15].x, 12.0f, 1e-4f) << "the fringe's miter point";
    EXPECT_NEAR(miter[15].y, -2.0f, 1e-4f);
    EXPECT_EQ(miter[15].a, 0);

    const auto bevel = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, 2.0f, kRed, Cap::OPEN, Join::BEVEL);
    });
    ASSERT_EQ(bevel.size(), 17u);
    // The cut runs between the two segment ends, (10, -1) and (11, 0).
    EXPECT_NEAR(bevel[3].x, 10.0f, 1e-4f);
    EXPECT_NEAR(bevel[3].y, -1.0f, 1e-4f);
    EXPECT_NEAR(bevel[4].x, 11.0f, 1e-4f);
    EXPECT_NEAR(bevel[4].y, 0.0f, 1e-4f);

    const auto round = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, 2.0f, kRed, Cap::OPEN, Join::ROUND);
    });
    ASSERT_EQ(round.size(), 15u + 13u);
    EXPECT_NEAR(round[7].x, 10.0f, 1e-4f);
    EXPECT_NEAR(round[7].y, 0.0f, 1e-4f);
    // The sector lies in the outer quarter, between up (-90) and right (0).
    for (std::size_t k = 16; k < 28; k += 2) {
        EXPECT_NEAR(Distance(round[k], {10, 0}), 1.0f, 1e-4f);
        EXPECT_GE(round[k].x, 10.0f - 1e-4f);
        EXPECT_LE(round[k].y, 1e-4f);
    }
    // Normals on both sides of the angles' seam still give the short sector.
    const auto seam = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{10, 0}, {0, 1}, {10, 2}}, 2.0f, kRed, Cap::OPEN, Join::ROUND);
    });
    ASSERT_GT(seam.size(), 15u);
    for (std::size_t k = 16; k < seam.size(); k += 2) {
        EXPECT_LE(seam[k].x, 0.0f + 1e-4f) << "the sector faces away from the turn";
    }
}

TEST_F(Graphics2DStroke, CollinearPolylineStillCoversTheStroke) {
    const auto straight = Written([](v::Graphics2D& g2) {
        g2.DrawPolyline({{0, 10}, {10, 10}, {20, 10}}, 2.0f, kRed, Cap::OPEN, Join::MITER);
    });
    ASSERT_EQ(straight.size(), 16u);
    float lowest = 100.0f;
    float highest = -100.0f;
    for (int k = 0; k < 8; ++k) {
        lowest = std::min(lowest, straight[k].y);
        highest = std::max(highest, straight[k].y);
        EXPECT_TRUE(std::isfinite(straight[k].x));
    }
    EXPECT_NEAR(lowest, 9.0f, 1e-4f);
    EXPECT_NEAR(highest, 11.0f, 1e-4f);
}

TEST_F(Graphics2DStroke, BezierOfCoincidentPointsHasSeventeenPoints) {
    // 17 points are 15 BEVEL pieces of 17 vertices and 51 indices.
    const auto counts = Counts([](v::Graphics2D& g2) {
        g2.DrawBezier({5, 5}, {5, 5}, {5, 5}, {5, 5}, 2.0f, kRed, Cap::OPEN);
    });
    EXPECT_EQ(counts.first, 15u * 17u);
    EXPECT_EQ(counts.second, 15u * 51u);
    // A long curve takes more segments: sqrt(0.6 x (1200 / 20)^2 + 225) = 48.8 gives 49, so 50 points.
    const auto longer = Counts([](v::Graphics2D& g2) {
        g2.DrawBezier({0, 0}, {400, 0}, {400, 400}, {0, 400}, 2.0f, kRed, Cap::OPEN);
    });
    EXPECT_EQ(longer.first, 48u * 17u);
}

TEST_F(Graphics2DStroke, ArcCoversTheBandInsideItsRadius) {
    const glm::vec2 centre{100, 100};
    const auto arc =
        Written([&](v::Graphics2D& g2) { g2.DrawArc(centre, 10.0f, 4.0f, 0.0f, 90.0f, kRed, false); });
    ASSERT_EQ(arc.size(), 7u * 4u);
    EXPECT_EQ(g->GetIndexCount(), 0u);
    const float radii[4] = {7.0f, 8.0f, 10.0f, 11.0f};
    for (std::size_t k = 0; k < arc.size(); ++k) {
        EXPECT_NEAR(Distance(arc[k], centre), radii[k % 4], 1e-3f) << k;
        EXPECT_EQ(arc[k].a, k % 4 == 0 || k % 4 == 3 ? 0 : 255) << k;
    }
    // From angle 0 to 90: the first ring on +x, the last on +y (down).
    EXPECT_NEAR(arc[2].x, 110.0f, 1e-3f);
    EXPECT_NEAR(arc[26].y, 110.0f, 1e-3f);
    const auto counts =
        Counts([&](v::Graphics2D& g2) { g2.DrawArc(centre, 10.0f, 4.0f, 0.0f, 90.0f, kRed, false); });
    EXPECT_EQ(counts.second, 18u * 6u);

    // Anti-aliased ends add a faded ring before and after, moved by one fringe along the arc.
    const auto ends =
        Written([&](v::Graphics2D& g2) { g2.DrawArc(centre, 10.0f, 4.0f, 0.0f, 90.0f, kRed, true); });
    ASSERT_EQ(ends.size(), 9u * 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ends[static_cast<std::size_t>(k)].a, 0);
        EXPECT_EQ(ends[static_cast<std::size_t>(32 + k)].a, 0);
        EXPECT_NEAR(ends[static_cast<std::size_t>(k)].y, ends[static_cast<std::size_t>(4 + k)].y - 1.0f,
                    1e-3f);
        EXPECT_NEAR(ends[static_cast<std::size_t>(32 + k)].x, ends[static_cast<std::size_t>(28 + k)].x - 1.0f,
                    1e-3f);
    }
    EXPECT_EQ(
        Counts([&](v::Graphics2D& g2) { g2.DrawArc(centre, 10.0f, 4.0f, 0.0f, 90.0f, kRed, true); }).second,
        18u * 8u);
}

TEST_F(Graphics2DStroke, EllipseOutlineLiesInsideTheRectangle) {
    const auto ring = Written([](v::Graphics2D& g2) { g2.DrawEllipse({0, 0, 40, 20}, 4.0f, kRed, 8); });
    ASSERT_EQ(ring.size(), 32u);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawEllipse({0, 0, 40, 20}, 4.0f, kRed, 8);
              }).second,
              18u * 8u);
    // Ring 0 points up from the centre (20, 10): fade, inner, outer, fade.
    const float ys[4] = {10.0f - 7.0f, 10.0f - 8.0f, 0.0f, -1.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(ring[static_cast<std::size_t>(k)].x, 20.0f, 1e-3f);
        EXPECT_NEAR(ring[static_cast<std::size_t>(k)].y, ys[k], 1e-3f);
    }
    // Clipped out: nothing.
    g->Begin();
    g->PushClipRectAbsolute({100, 100, 10, 10});
    g->DrawCircle({20, 20}, 10, 2, kRed);
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

TEST_F(Graphics2DStroke, RectOutlinesAreFourStripsInside) {
    const auto strips = Written([](v::Graphics2D& g2) { g2.DrawRect({10, 20, 100, 50}, 3.0f, kRed); });
    ASSERT_EQ(strips.size(), 16u);
    const Rect expected[4] = {{10, 20, 3, 50}, {107, 20, 3, 50}, {13, 20, 94, 3}, {13, 67, 94, 3}};
    for (int k = 0; k < 4; ++k) {
        const Vertex& tl = strips[static_cast<std::size_t>(4 * k)];
        const Vertex& br = strips[static_cast<std::size_t>(4 * k + 3)];
        EXPECT_EQ((Rect{tl.x, tl.y, br.x - tl.x, br.y - tl.y}), expected[k]) << k;
    }
    // The gradient's strips take the corner colours of their edges.
    const auto gradient = Written([](v::Graphics2D& g2) {
        g2.DrawRectGradient({10, 20, 100, 50}, 3.0f, kRed, kBlue, v::ColorRGBA::black, v::ColorRGBA::white);
    });
    ASSERT_EQ(gradient.size(), 16u);
    EXPECT_EQ(gradient[0].r, 255);  // left strip, top: top-left
    EXPECT_EQ(gradient[2].r, 0);    // left strip, bottom: bottom-left
    EXPECT_EQ(gradient[5].b, 255);  // right strip, top: top-right
    EXPECT_EQ(gradient[9].b, 255);  // top strip, right: top-right
    EXPECT_EQ(gradient[15].g, 255); // bottom strip, right: bottom-right
    // Rounded with radius 0 is the plain outline.
    const auto rounded0 = Written([](v::Graphics2D& g2) {
        g2.DrawRoundedRect({10, 20, 100, 50}, 3.0f, 0.0f, kRed);
    });
    ASSERT_EQ(rounded0.size(), strips.size());
    for (std::size_t k = 0; k < strips.size(); ++k) {
        EXPECT_EQ(rounded0[k].x, strips[k].x);
        EXPECT_EQ(rounded0[k].y, strips[k].y);
    }
}

TEST_F(Graphics2DStroke, RotatedOutlinesTurnAboutOnePivot) {
    // A quarter turn about the centre maps the rectangle (0, 0, 40, 20) onto (10, -10, 20, 40).
    const auto turned = Written([](v::Graphics2D& g2) {
        g2.DrawRectRotated({0, 0, 40, 20}, 2.0f, kRed, 0.25f, {0.5f, 0.5f});
    });
    ASSERT_EQ(turned.size(), 16u);
    for (const Vertex& vx : turned) {
        EXPECT_GE(vx.x, 10.0f - 1e-3f);
        EXPECT_LE(vx.x, 30.0f + 1e-3f);
        EXPECT_GE(vx.y, -10.0f - 1e-3f);
        EXPECT_LE(vx.y, 30.0f + 1e-3f);
    }
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawRectRotated({0, 0, 40, 20}, 0.0f, kRed, 0.1f, {0, 0});
              }).first,
              0u);
    // Narrower than two widths: only the two side strips, each with its fringe when slanted.
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawRectRotated({0, 0, 4, 20}, 2.0f, kRed, 0.1f, {0, 0});
              }).first,
              2u * 8u);
    // The rounded one: four lines and four arcs, clipped by its turned box.
    const auto rounded = Counts([](v::Graphics2D& g2) {
        g2.DrawRoundedRectRotated({0, 0, 40, 20}, 2.0f, 5.0f, kRed, 0.125f, {0.5f, 0.5f});
    });
    EXPECT_GT(rounded.first, 4u * 8u);
    g->Begin();
    g->PushClipRectAbsolute({300, 300, 10, 10});
    g->DrawRoundedRectRotated({0, 0, 40, 20}, 2.0f, 5.0f, kRed, 0.125f, {0.5f, 0.5f});
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

TEST_F(Graphics2DStroke, RoundedCornerBrackets) {
    // Radius 0: square brackets of length 6 whatever length is given.
    const auto square = Written([](v::Graphics2D& g2) {
        g2.DrawRoundedCornerBrackets({10, 10, 100, 50}, 2.0f, 0.0f, kRed, 20.0f);
    });
    ASSERT_EQ(square.size(), 32u);
    const auto direct = Written([](v::Graphics2D& g2) {
        g2.DrawCornerBrackets({10, 10, 100, 50}, 2.0f, kRed, 6.0f);
    });
    ASSERT_EQ(direct.size(), 32u);
    for (std::size_t k = 0; k < 32; ++k) {
        EXPECT_EQ(square[k].x, direct[k].x) << k;
        EXPECT_EQ(square[k].y, direct[k].y) << k;
    }
    // The top-left pieces: (x, y, lw, len) and (x + lw, y, len - lw, lw).
    EXPECT_EQ(direct[3].y - direct[0].y, 6.0f);
    EXPECT_EQ(direct[7].x - direct[4].x, 4.0f);

    // Radius equal to the length: only the four arcs, with anti-aliased ends (9 rings each).
    const auto arcsOnly = Counts([](v::Graphics2D& g2) {
        g2.DrawRoundedCornerBrackets({10, 10, 100, 50}, 2.0f, 8.0f, kRed, 8.0f);
    });
    const std::uint32_t arc = Counts([](v::Graphics2D& g2) {
                                  g2.DrawArc({0, 0}, 8.5f, 2.0f, 0.0f, 90.0f, kRed, true);
                              }).first;
    EXPECT_EQ(arcsOnly.first, 4u * arc);
    // Longer brackets add eight straight pieces and the arcs lose their faded ends.
    const std::uint32_t plainArc = Counts([](v::Graphics2D& g2) {
                                       g2.DrawArc({0, 0}, 8.5f, 2.0f, 0.0f, 90.0f, kRed, false);
                                   }).first;
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawRoundedCornerBrackets({10, 10, 100, 50}, 2.0f, 8.0f, kRed, 20.0f);
              }).first,
              8u * 8u + 4u * plainArc);
}

TEST_F(Graphics2DStroke, PolygonEdgesAndCorners) {
    // Four sides from UP with no gap: a diamond through the middles of the edges, the closing edge
    // (left to top) first, each a round-capped line of half the width.
    const auto diamond = Written([](v::Graphics2D& g2) {
        g2.DrawPolygonEdges({0, 0, 40, 20}, 4.0f, kRed, 4, v::Graphics2D::StartDirection::UP, 0.0f);
    });
    // Each edge: 8 vertices and two half discs of radius 1 (6 segments, 13 vertices).
    ASSERT_EQ(diamond.size(), 4u * (8u + 26u));
    const glm::vec2 corners[4] = {{20, 0}, {40, 10}, {20, 20}, {0, 10}};
    for (int e = 0; e < 4; ++e) {
        const glm::vec2 from = corners[(e + 3) % 4];
        const glm::vec2 to = corners[e];
        const std::size_t first = 34u * static_cast<std::size_t>(e);
        // The body's middle vertices lie hw = 1 off the edge's end points.
        EXPECT_NEAR(Distance(diamond[first + 1], from), 1.0f, 1e-2f) << e;
        EXPECT_NEAR(Distance(diamond[first + 5], to), 1.0f, 1e-2f) << e;
    }
    // A gap shortens each edge at both ends.
    const auto gapped = Written([](v::Graphics2D& g2) {
        g2.DrawPolygonEdges({0, 0, 40, 40}, 2.0f, kRed, 4, v::Graphics2D::StartDirection::RIGHT, 5.0f);
    });
    ASSERT_EQ(gapped.size(), 4u * 34u);
    // The first edge runs from the top (20, 0) to the right (40, 20), shortened by 5 at each end.
    const float s = 5.0f / std::sqrt(2.0f);
    EXPECT_NEAR(gapped[8].x, 20.0f + s, 1e-3f);
    EXPECT_NEAR(gapped[8].y, 0.0f + s, 1e-3f);

    const auto corners3 = Counts([](v::Graphics2D& g2) {
        g2.DrawPolygonCorners({0, 0, 40, 40}, 4.0f, kRed, 3, v::Graphics2D::StartDirection::UP, 6.0f);
    });
    const auto oneCorner = Counts([](v::Graphics2D& g2) {
        g2.DrawPolyline({{0, 0}, {6, 0}, {6, 6}}, 2.0f, kRed, Cap::ROUND, Join::ROUND);
    });
    EXPECT_EQ(corners3.first, 3u * oneCorner.first);
    g->Begin();
    g->PushClipRectAbsolute({300, 300, 10, 10});
    g->DrawPolygonEdges({0, 0, 40, 40}, 2.0f, kRed, 5, v::Graphics2D::StartDirection::UP, 0.0f);
    g->DrawPolygonCorners({0, 0, 40, 40}, 2.0f, kRed, 5, v::Graphics2D::StartDirection::UP, 3.0f);
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

// The dashes of the selection rectangle march with the framework clock.
TEST_F(Graphics2DStroke, SelectionRectDashesMarchWithTheClock) {
    testsupport::FakeClock clock;
    struct Case {
        double millis;
        float firstDashStart, firstDashLength, secondDashStart;
    };
    for (const Case c : {Case{0.0, 0.0f, 0.0f, 5.0f}, Case{250.0, 0.0f, 5.0f, 10.0f},
                         Case{500.0, 0.0f, 0.0f, 5.0f}, Case{100.0, 0.0f, 2.0f, 7.0f}}) {
        SCOPED_TRACE(c.millis);
        clock.SetMillis(c.millis);
        const auto vertices = Written([](v::Graphics2D& g2) {
            g2.Translate({3, 4});
            g2.DrawSelectionRect({10, 20, 40, 30}, 1.0f, kRed, kBlue);
            EXPECT_EQ(g2.GetOrigin(), (glm::vec2{3, 4})) << "the origin comes back";
        });
        // The outline's four strips, then top and bottom dash pairs.
        ASSERT_GT(vertices.size(), 16u + 8u);
        const Vertex& top = vertices[16];
        const Vertex& topEnd = vertices[19];
        EXPECT_EQ(top.x, 13.0f + c.firstDashStart);
        EXPECT_EQ(topEnd.x - top.x, c.firstDashLength);
        EXPECT_EQ(top.y, 24.0f);
        EXPECT_EQ(top.b, 255);
        const Vertex& bottom = vertices[20];
        EXPECT_EQ(bottom.y, 24.0f + 29.0f);
        EXPECT_EQ(vertices[24].x, 13.0f + c.secondDashStart);
        EXPECT_EQ(vertices[27].x - vertices[24].x, 5.0f);
    }
    // 4 horizontal dash slots over 40 and 4 vertical over 30 at phase 0, each on two edges.
    clock.SetMillis(250.0);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawSelectionRect({0, 0, 40, 30}, 1.0f, kRed, kBlue);
              }).first,
              16u + 4u * (2u * 4u + 2u * 3u));
}

TEST_F(Graphics2DStroke, NonFiniteInputDrawsNothing) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    EXPECT_EQ(Counts([&](v::Graphics2D& g2) {
                  g2.DrawLine({nan, 0}, {1, 1}, 2.0f, kRed, Cap::ROUND);
                  g2.DrawPolyline({{0, 0}, {inf, 0}, {1, 1}}, 2.0f, kRed, Cap::BUTT, Join::MITER);
                  g2.DrawBezier({0, 0}, {inf, 0}, {1, 1}, {2, 2}, 2.0f, kRed, Cap::OPEN);
                  g2.DrawArc({0, 0}, inf, 2.0f, 0.0f, 90.0f, kRed, true);
                  g2.DrawArc({0, 0}, 10.0f, 2.0f, 0.0f, nan, kRed, true);
                  g2.DrawEllipse({0, 0, inf, 10}, 2.0f, kRed);
                  g2.DrawSelectionRect({0, 0, inf, 10}, 1.0f, kRed, kBlue);
                  g2.DrawRoundedRect({0, 0, 10, 10}, 1.0f, nan, kRed);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

// --- Tolerance: segment counts by chord error in target pixels

// The chord error of n equal segments over a full turn of radius r.
double ChordError(double r, double n) {
    return r * (1.0 - std::cos(std::numbers::pi / n));
}

TEST(Graphics2DTolerance, ChordSegmentsKeepTheErrorWithinTheTolerance) {
    struct Case {
        float radius;
        float tolerance;
    };
    const Case cases[] = {{0.75f, 0.25f},  {2.0f, 0.25f},   {15.0f, 0.25f},  {15.0f, 0.1f},
                          {100.0f, 0.25f}, {1000.0f, 0.5f}, {4000.0f, 0.05f}};
    for (const Case& c : cases) {
        const float n = v::Graphics2D::ChordSegments(c.radius, 360.0f, c.tolerance);
        ASSERT_GE(n, 4.0f) << c.radius;
        // Within the bound, and at most one segment more than the fewest that keep it.
        EXPECT_LE(ChordError(c.radius, n), c.tolerance * (1.0 + 1e-5)) << c.radius << " " << c.tolerance;
        if (n > 5.0f) {
            EXPECT_GT(ChordError(c.radius, n - 2.0f), c.tolerance) << c.radius << " " << c.tolerance;
        }
    }
    // A small circle takes fewer segments than a large one, a looser tolerance fewer than a tight one.
    EXPECT_LT(v::Graphics2D::ChordSegments(2.0f, 360.0f, 0.25f),
              v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.25f));
    EXPECT_LT(v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.25f),
              v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.1f));
    // A circle within the tolerance is still a square; a quarter of a turn is a quarter of the
    // segments, rounded up; the sweep's sign does not matter, more than a turn counts as one.
    EXPECT_EQ(v::Graphics2D::ChordSegments(0.1f, 360.0f, 0.25f), 4.0f);
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, 90.0f, 0.25f),
              std::ceil(v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.25f) / 4.0f - 0.01f));
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, -90.0f, 0.25f),
              v::Graphics2D::ChordSegments(15.0f, 90.0f, 0.25f));
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, 1000.0f, 0.25f),
              v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.25f));
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, 1.0f, 0.25f), 1.0f);
    // Nothing to count.
    EXPECT_EQ(v::Graphics2D::ChordSegments(0.0f, 360.0f, 0.25f), 0.0f);
    EXPECT_EQ(v::Graphics2D::ChordSegments(-3.0f, 360.0f, 0.25f), 0.0f);
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, 360.0f, 0.0f), 0.0f);
    EXPECT_EQ(v::Graphics2D::ChordSegments(INFINITY, 360.0f, 0.25f), 0.0f);
    EXPECT_EQ(v::Graphics2D::ChordSegments(15.0f, std::nanf(""), 0.25f), 0.0f);
}

// The largest distance of a chord's middle from the circle of radius r about centre, over the
// consecutive points of a run (and the closing chord when closed).
float WorstChordError(const std::vector<glm::vec2>& points, glm::vec2 centre, float r, bool closed) {
    float worst = 0.0f;
    const std::size_t n = points.size();
    for (std::size_t k = 0; k + (closed ? 0 : 1) < n; ++k) {
        const glm::vec2 mid = (points[k] + points[(k + 1) % n]) * 0.5f;
        worst = std::max(worst, r - std::hypot(mid.x - centre.x, mid.y - centre.y));
    }
    return worst;
}

TEST_F(Graphics2DStroke, ToleranceChoosesSegmentsByChordErrorInTargetPixels) {
    const glm::vec2 c{200, 200};
    // Without a tolerance the size rule holds: 10 x sqrt(25) = 50 segments.
    EXPECT_EQ(g->GetTolerance(), 0.0f);
    const auto sized = Written([&](v::Graphics2D& g2) { g2.FillCircle(c, 25.0f, kRed); });
    EXPECT_EQ(sized.size(), 2u * 50u + 1u);

    g->SetTolerance(0.25f);
    for (const float scale : {1.0f, 2.0f}) {
        g->SetScale(scale);
        for (const float r : {3.0f, 25.0f, 120.0f}) {
            // A filled circle: the centre, then rim and fringe points in turn.
            const auto fill = Written([&](v::Graphics2D& g2) { g2.FillCircle(c, r, kRed); });
            const float n = v::Graphics2D::ChordSegments(r * scale, 360.0f, 0.25f);
            ASSERT_EQ(fill.size(), 2u * static_cast<std::size_t>(n) + 1u) << r << " at " << scale;
            std::vector<glm::vec2> rim;
            for (std::size_t k = 1; k < fill.size(); k += 2) {
                rim.push_back({fill[k].x, fill[k].y});
            }
            EXPECT_LE(WorstChordError(rim, c, r, true) * scale, 0.25f * 1.001f) << r << " at " << scale;
            // An outline: four points a ring, its outer edge (point 2) on the radius.
            const auto outline = Written([&](v::Graphics2D& g2) { g2.DrawCircle(c, r, 2.0f, kRed); });
            ASSERT_EQ(outline.size(), 4u * static_cast<std::size_t>(n)) << r << " at " << scale;
            std::vector<glm::vec2> edge;
            for (std::size_t k = 2; k < outline.size(); k += 4) {
                edge.push_back({outline[k].x, outline[k].y});
            }
            EXPECT_LE(WorstChordError(edge, c, r, true) * scale, 0.25f * 1.001f) << r << " at " << scale;
            // An arc of a quarter turn: one ring more than its segments.
            const auto arc =
                Written([&](v::Graphics2D& g2) { g2.DrawArc(c, r, 2.0f, 0.0f, 90.0f, kRed, false); });
            const float quarter = v::Graphics2D::ChordSegments(r * scale, 90.0f, 0.25f);
            ASSERT_EQ(arc.size(), 4u * (static_cast<std::size_t>(quarter) + 1u)) << r << " at " << scale;
            std::vector<glm::vec2> along;
            for (std::size_t k = 2; k < arc.size(); k += 4) {
                along.push_back({arc[k].x, arc[k].y});
            }
            EXPECT_LE(WorstChordError(along, c, r, false) * scale, 0.25f * 1.001f) << r << " at " << scale;
        }
    }
    // The same circle in target pixels takes more segments at scale 2 than at scale 1.
    g->SetScale(1.0f);
    const std::uint32_t atOne = Counts([&](v::Graphics2D& g2) { g2.FillCircle(c, 25.0f, kRed); }).first;
    g->SetScale(2.0f);
    const std::uint32_t atTwo = Counts([&](v::Graphics2D& g2) { g2.FillCircle(c, 25.0f, kRed); }).first;
    EXPECT_LT(atOne, atTwo);
    EXPECT_LT(atOne, 2u * 50u + 1u);
    // Rounded corners and round caps follow it too: a corner of radius 1 is 2 segments (3 points), not 6.
    g->SetScale(1.0f);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.FillRoundedRect({10, 10, 40, 30}, 1.0f, kRed);
              }).first,
              20u + 4u * (2u * 3u + 1u));
    // Back to 0, and a negative or non-finite tolerance acts as 0: the size rule again.
    for (const float off : {0.0f, -1.0f, std::nanf("")}) {
        g->SetTolerance(0.25f);
        g->SetTolerance(off);
        EXPECT_EQ(g->GetTolerance(), 0.0f);
        EXPECT_EQ(Counts([&](v::Graphics2D& g2) { g2.FillCircle(c, 25.0f, kRed); }).first, 2u * 50u + 1u);
    }
}

TEST_F(Graphics2DStroke, ToleranceDrawsThinBodiesAsOneLine) {
    const glm::vec2 c{100, 100};
    // A hairline of width 0.1: fade, middle, fade across each end and a faded point beyond each
    // end (10 vertices, 30 indices) instead of 12 / 42; no end points when OPEN.
    g->SetTolerance(0.25f);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawLine({10, 10}, {30, 10}, 0.1f, kRed, Cap::ROUND);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{10, 30}));
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawLine({10, 10}, {30, 10}, 0.1f, kRed, Cap::OPEN);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{6, 12}));
    const auto line = Written([](v::Graphics2D& g2) {
        g2.DrawLine({10, 10}, {30, 10}, 0.1f, kRed, Cap::BUTT);
    });
    ASSERT_EQ(line.size(), 10u);
    // Across at x 10: the fades one fringe and a half width off the line, the middle on it (the
    // line's direction comes from the approximate inverse square root).
    const float ys[3] = {10.0f + 1.05f, 10.0f, 10.0f - 1.05f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(line[static_cast<std::size_t>(k)].x, 10.0f, 5e-3f) << k;
        EXPECT_NEAR(line[static_cast<std::size_t>(k)].y, ys[k], 5e-3f) << k;
        EXPECT_EQ(line[static_cast<std::size_t>(k)].a, k == 1 ? 255 : 0) << k;
    }
    EXPECT_NEAR(line[6].x, 9.0f, 5e-3f);
    EXPECT_NEAR(line[8].x, 31.0f, 5e-3f);
    EXPECT_EQ(line[6].a, 0);
    // Wider than the tolerance: the usual body.
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawLine({10, 10}, {30, 10}, 0.3f, kRed, Cap::BUTT);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{12, 42}));
    // At scale 4 a 0.1 line is 0.4 pixels wide: the usual body too.
    g->SetScale(4.0f);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawLine({10, 10}, {30, 10}, 0.1f, kRed, Cap::BUTT);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{12, 42}));
    g->SetScale(1.0f);

    // A thin ring (body 0.1 of width 0.2): three points a ring, the middle in the body's middle,
    // the fades where the usual ring has them; 12 indices a segment, closing on the first ring.
    const float n = v::Graphics2D::ChordSegments(10.0f, 360.0f, 0.25f);
    const auto ring = Written([&](v::Graphics2D& g2) { g2.DrawCircle(c, 10.0f, 0.2f, kRed); });
    ASSERT_EQ(ring.size(), 3u * static_cast<std::size_t>(n));
    const float radii[3] = {10.0f - 1.0f - 0.1f, 10.0f - 0.05f, 11.0f};
    for (std::size_t k = 0; k < ring.size(); ++k) {
        EXPECT_NEAR(Distance(ring[k], c), radii[k % 3], 1e-3f) << k;
        EXPECT_EQ(ring[k].a, k % 3 == 1 ? 255 : 0) << k;
    }
    g->Begin();
    g->DrawCircle(c, 10.0f, 0.2f, kRed);
    EXPECT_EQ(g->GetIndexCount(), 12u * static_cast<std::uint32_t>(n));
    // The last segment joins the last ring to the first.
    mContext->draws.clear();
    g->Flush();
    ASSERT_FALSE(mContext->draws.empty());
    const auto& indices = mContext->draws.back().indices;
    const std::size_t last = 12u * (static_cast<std::size_t>(n) - 1u);
    EXPECT_EQ(indices[last], 3u * (static_cast<std::uint32_t>(n) - 1u) + 1u);
    EXPECT_EQ(indices[last + 1], 1u);
    // A thin arc with anti-aliased ends: a faded ring of three before and after.
    const float quarter = v::Graphics2D::ChordSegments(10.0f, 90.0f, 0.25f);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) {
                  g2.DrawArc({100, 100}, 10.0f, 0.2f, 0.0f, 90.0f, kRed, true);
              }),
              (std::pair<std::uint32_t, std::uint32_t>{3u * (static_cast<std::uint32_t>(quarter) + 3u),
                                                       12u * (static_cast<std::uint32_t>(quarter) + 2u)}));
}

TEST_F(Graphics2DStroke, LinesDrawWhatOneDrawLineEachDraws) {
    // 300 lines (more than one run of hairlines written together), then an odd point left out.
    std::vector<glm::vec2> ends;
    for (int k = 0; k < 300; ++k) {
        const float a = static_cast<float>(k) * 0.37f;
        ends.push_back({100.0f + 10.0f * std::cos(a), 100.0f + 10.0f * std::sin(a)});
        ends.push_back({100.0f + 20.0f * std::cos(a), 100.0f + 20.0f * std::sin(a)});
    }
    ends.push_back({5.0f, 5.0f});
    struct Case {
        float tolerance;
        float width;
        Cap cap;
    };
    const Case cases[] = {{0.25f, 0.1f, Cap::ROUND},
                          {0.25f, 0.1f, Cap::OPEN},
                          {0.25f, 0.5f, Cap::ROUND},
                          {0.0f, 0.1f, Cap::BUTT}};
    for (const Case& c : cases) {
        g->SetTolerance(c.tolerance);
        const auto one = Written([&](v::Graphics2D& g2) {
            for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
                g2.DrawLine(ends[k], ends[k + 1], c.width, kRed, c.cap);
            }
        });
        const auto together = Written([&](v::Graphics2D& g2) { g2.DrawLines(ends, c.width, kRed, c.cap); });
        ASSERT_FALSE(one.empty());
        ASSERT_EQ(together.size(), one.size()) << c.width;
        for (std::size_t k = 0; k < one.size(); ++k) {
            ASSERT_EQ(std::memcmp(&together[k], &one[k], sizeof(Vertex)), 0) << k << " width " << c.width;
        }
    }
    // A line with a non-finite end is left out, as DrawLine leaves it out; the others are drawn.
    g->SetTolerance(0.25f);
    const std::vector<glm::vec2> broken = {{0, 0}, {10, 0}, {std::nanf(""), 0}, {10, 10}, {0, 5}, {10, 5}};
    EXPECT_EQ(Counts([&](v::Graphics2D& g2) { g2.DrawLines(broken, 0.1f, kRed, Cap::BUTT); }),
              (std::pair<std::uint32_t, std::uint32_t>{20, 60}));
}

// --- Shaded curves

// Shaded quads are written four corners at a time in vector stores where the processor has them,
// and rings a rim vertex and its fringe at a time, or both one vertex at a time: both ways give
// the same vertices, shape records and indices, also after other shapes, at a fractional
// translation and turned; curves drawn shaded and as rings.
TEST_F(Graphics2DStroke, CurvesAreTheSameBitsWithOrWithoutVectorStores) {
    using Shape = v::Graphics2D::ShapeVertex;
    const Rect box{10.25f, 20.5f, 40.0f, 30.75f};
    const std::pair<const char*, std::function<void(v::Graphics2D&)>> cases[] = {
        {"filled circle",
         [](v::Graphics2D& g2) {
             g2.FillCircle({100.3f, 100.6f}, 10.0f, kRed);
         }},
        {"arc",
         [](v::Graphics2D& g2) {
             g2.DrawArc({100, 100}, 10.0f, 4.0f, 33.0f, 211.0f, kRed, true);
         }},
        {"rounded rectangle", [&](v::Graphics2D& g2) { g2.FillRoundedRect(box, 5.0f, kBlue); }},
        {"pie sector",
         [](v::Graphics2D& g2) {
             g2.FillArc({80.5f, 70.25f}, 12.0f, 30.0f, 120.0f, kBlue);
         }},
        {"rounded corner brackets, four quads",
         [&](v::Graphics2D& g2) { g2.DrawRoundedCornerBrackets(box, 2.0f, 3.0f, kRed, 8.0f); }},
        {"ellipse outline", [&](v::Graphics2D& g2) { g2.DrawEllipse(box, 4.0f, kRed); }},
        {"spokes",
         [](v::Graphics2D& g2) {
             g2.DrawSpokes({60, 60}, 6.0f, 9.0f, 0.1f, 30.0f, 36.0f, 9, kBlue);
         }},
    };
    struct Written {
        std::vector<unsigned char> vertices;
        std::vector<unsigned char> shapes;
        std::vector<std::uint16_t> indices;
    };
    const auto write = [&](bool vector, const std::function<void(v::Graphics2D&)>& draw) {
        v::Graphics2D::UseVectorStores(vector);
        g->Begin();
        g->FillRect({1, 2, 3, 4}, kBlue);
        g->PushTranslation();
        g->Translate({0.25f, 0.625f});
        draw(*g);
        draw(*g);
        g->PopTranslation();
        const std::uint32_t count = g->GetVertexCount();
        const auto* shapes = static_cast<const unsigned char*>(g->GetShapeBuffer()->GetData());
        Written w;
        w.shapes.assign(shapes, shapes + count * sizeof(Shape));
        mContext->draws.clear();
        g->Flush();
        EXPECT_EQ(mContext->draws.size(), 1u);
        if (!mContext->draws.empty()) {
            const auto& drawn = mContext->draws.back();
            const auto* bytes = reinterpret_cast<const unsigned char*>(drawn.vertices.data());
            w.vertices.assign(bytes, bytes + count * sizeof(Vertex));
            w.indices = drawn.indices;
        }
        return w;
    };
    for (const bool shaded : {true, false}) {
        g->SetShadedCurves(shaded);
        for (const float scale : {1.0f, 1.5f}) {
            g->SetScale(scale);
            for (const auto& [what, draw] : cases) {
                SCOPED_TRACE(testing::Message()
                             << what << (shaded ? " shaded" : " as rings") << " at scale " << scale);
                const Written plain = write(false, draw);
                const Written vector = write(true, draw);
                ASSERT_GT(plain.vertices.size(), 4u * sizeof(Vertex)) << "curves after the rectangle";
                EXPECT_EQ(vector.vertices, plain.vertices);
                EXPECT_EQ(vector.shapes, plain.shapes);
                EXPECT_EQ(vector.indices, plain.indices);
            }
        }
    }
    v::Graphics2D::UseVectorStores(true);
}

TEST_F(Graphics2DStroke, ShadedCurvesAreOneQuadEachWithTheirShapeInFringes) {
    using Shape = v::Graphics2D::ShapeVertex;
    constexpr float kOffset = v::Graphics2D::kShadedOffset;
    const Rect box{10, 20, 40, 30};
    constexpr float kFilled = -1.0e6f;
    struct Case {
        const char* what;
        std::function<void(v::Graphics2D&)> draw;
        // The first quad's top-left corner, its position from the shape's centre (turned) and
        // its shape record (inner at most kFilled: filled).
        glm::vec2 corner;
        glm::vec2 seen;
        Shape shape;
        std::uint32_t quads;
    };
    // At scale 2 a fringe is half a unit and lengths in fringes double. An arc's record holds the
    // sine and cosine of half its sweep, less 3.
    const Case cases[] = {
        {"filled circle",
         [](v::Graphics2D& g2) {
             g2.FillCircle({100, 100}, 10.0f, kRed);
         },
         {89.5f, 89.5f},
         {-21.0f, -21.0f},
         {20.0f, kFilled, 0.0f, 0.0f},
         1},
        {"circle outline inside its radius, half the width thick",
         [](v::Graphics2D& g2) {
             g2.DrawCircle({100, 100}, 10.0f, 4.0f, kRed);
         },
         {89.5f, 89.5f},
         {-21.0f, -21.0f},
         {20.0f, 16.0f, 0.0f, 0.0f},
         1},
        {"arc turned so that its middle (180 degrees) lies along +x",
         [](v::Graphics2D& g2) {
             g2.DrawArc({100, 100}, 10.0f, 4.0f, 90.0f, 180.0f, kRed, true);
         },
         {89.5f, 89.5f},
         {21.0f, 21.0f},
         {20.0f, 16.0f, -2.0f, -3.0f},
         1},
        {"arc swept backwards has the same middle",
         [](v::Graphics2D& g2) {
             g2.DrawArc({100, 100}, 10.0f, 4.0f, 270.0f, -180.0f, kRed, true);
         },
         {89.5f, 89.5f},
         {21.0f, 21.0f},
         {20.0f, 16.0f, -2.0f, -3.0f},
         1},
        {"arc of more than a turn is a whole ring",
         [](v::Graphics2D& g2) {
             g2.DrawArc({100, 100}, 10.0f, 4.0f, -20.0f, 400.0f, kRed, true);
         },
         {89.5f, 89.5f},
         {21.0f, 21.0f},
         {20.0f, 16.0f, -3.0f, -4.0f},
         1},
        {"rounded rectangle: the inner rectangle's half size",
         [&](v::Graphics2D& g2) { g2.FillRoundedRect(box, 5.0f, kRed); },
         {9.5f, 19.5f},
         {-41.0f, -31.0f},
         {10.0f, kFilled, 30.0f, 20.0f},
         1},
        {"rounded outline straddles the edge, half the width thick",
         [&](v::Graphics2D& g2) { g2.DrawRoundedRect(box, 2.0f, 5.0f, kRed); },
         {9.0f, 19.0f},
         {-42.0f, -32.0f},
         {11.0f, 9.0f, 30.0f, 20.0f},
         1},
        {"rounded corner brackets: a quad per corner, length along both sides",
         [&](v::Graphics2D& g2) { g2.DrawRoundedCornerBrackets(box, 2.0f, 3.0f, kRed, 8.0f); },
         {9.0f, 19.0f},
         {-42.0f, -32.0f},
         {7.0f, 5.0f, 34.0f, 24.0f},
         4},
        {"filled ellipse: x radius, -4 less the y radius",
         [&](v::Graphics2D& g2) { g2.FillEllipse(box, kRed); },
         {9.5f, 19.5f},
         {-41.0f, -31.0f},
         {40.0f, kFilled, -34.0f, kFilled},
         1},
        {"ellipse outline: both inner radii half the width less",
         [&](v::Graphics2D& g2) { g2.DrawEllipse(box, 4.0f, kRed); },
         {9.5f, 19.5f},
         {-41.0f, -31.0f},
         {40.0f, 36.0f, -34.0f, 26.0f},
         1},
        {"ellipse four times as wide as high",
         [](v::Graphics2D& g2) {
             g2.FillEllipse({0, 0, 80, 20}, kRed);
         },
         {-0.5f, -0.5f},
         {-81.0f, -21.0f},
         {80.0f, kFilled, -24.0f, kFilled},
         1},
        {"ellipse outline whose inner edge is four times as wide as high",
         [](v::Graphics2D& g2) {
             g2.DrawEllipse({0, 0, 84, 24}, 4.0f, kRed);
         },
         {-0.5f, -0.5f},
         {-85.0f, -25.0f},
         {84.0f, 80.0f, -28.0f, 20.0f},
         1},
    };
    g->SetShadedCurves(true);
    g->SetScale(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto vertices = Written(c.draw);
        ASSERT_EQ(vertices.size(), 4u * c.quads);
        for (const Vertex& vx : vertices) {
            EXPECT_LT(vx.u, kOffset / 2.0f);
            EXPECT_EQ(vx.r, 255);
            EXPECT_EQ(vx.a, 255);
        }
        EXPECT_NEAR(vertices[0].x, c.corner.x, 1e-4f);
        EXPECT_NEAR(vertices[0].y, c.corner.y, 1e-4f);
        EXPECT_NEAR(vertices[0].u - kOffset, c.seen.x, 1e-2f);
        EXPECT_NEAR(vertices[0].v, c.seen.y, 1e-3f);
        const auto* shapes = static_cast<const Shape*>(g->GetShapeBuffer()->GetData());
        for (std::uint32_t k = 0; k < 4; ++k) {
            const Shape& s = shapes[k];
            const auto expectField = [&](float got, float wanted) {
                if (wanted <= kFilled) {
                    EXPECT_LT(got, kFilled);
                } else {
                    EXPECT_NEAR(got, wanted, 1e-4f);
                }
            };
            expectField(s.outer, c.shape.outer);
            expectField(s.inner, c.shape.inner);
            expectField(s.extentX, c.shape.extentX);
            expectField(s.extentY, c.shape.extentY);
        }
        // The opposite corner sees the centre from the other side.
        if (c.quads == 1) {
            EXPECT_NEAR(vertices[3].u - kOffset, -c.seen.x, 1e-2f);
            EXPECT_NEAR(vertices[3].v, -c.seen.y, 1e-3f);
        }
    }
    // Corner brackets keep the quads that reach into the clip rectangle, each indexing its own
    // vertices: here the two on the right, top first, after a plain rectangle.
    g->Begin();
    g->PushClipRectAbsolute({41, 0, 20, 100});
    g->FillRect({45, 50, 1, 1}, kRed);
    g->DrawRoundedCornerBrackets(box, 2.0f, 3.0f, kRed, 8.0f);
    ASSERT_EQ(g->GetVertexCount(), 4u + 8u);
    mContext->draws.clear();
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    const auto& clipped = mContext->draws[0];
    EXPECT_EQ(clipped.vertices[4].x, 42.0f);
    EXPECT_EQ(clipped.vertices[4].y, 19.0f);
    EXPECT_EQ(clipped.vertices[8].x, 42.0f);
    EXPECT_EQ(clipped.vertices[8].y, 42.0f);
    ASSERT_GE(clipped.indices.size(), 18u);
    const auto first = clipped.indices.begin() + 6;
    EXPECT_EQ(*std::min_element(first, first + 6), 4u);
    EXPECT_EQ(*std::max_element(first, first + 6), 7u);
    EXPECT_EQ(*std::min_element(first + 6, first + 12), 8u);
    EXPECT_EQ(*std::max_element(first + 6, first + 12), 11u);
    // Shaded quads join the batch of plain shapes.
    g->Begin();
    g->FillRect({0, 0, 10, 10}, kRed);
    g->FillCircle({50, 50}, 10.0f, kBlue);
    g->FillRect({20, 0, 10, 10}, kRed);
    EXPECT_EQ(g->GetBatches().size(), 1u);
    EXPECT_EQ(g->GetIndexCount(), 18u);
    // A shape reaching further than the shaded reach is drawn as rings.
    g->SetScale(1.0f);
    EXPECT_EQ(Counts([](v::Graphics2D& g2) { g2.FillCircle({0, 0}, 8190.0f, kRed); }).first, 4u);
    EXPECT_GT(Counts([](v::Graphics2D& g2) { g2.FillCircle({0, 0}, 8192.0f, kRed); }).first, 4u);
}

TEST_F(Graphics2DStroke, ShadedCurvesLeaveOtherShapesToTheirRings) {
    const Rect box{10, 20, 40, 30};
    const std::function<void(v::Graphics2D&)> draws[] = {
        // Ellipses more than four times as long as wide: wide, tall, or a stroke's inner edge.
        [](v::Graphics2D& g2) {
            g2.FillEllipse({10, 10, 81, 20}, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({10, 10, 20, 81}, 2.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({10, 10, 84.5f, 24}, 4.0f, kRed);
        },
        // An outline reaching the centre, one of negative width and one of a given segment count.
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({10, 10, 40, 20}, 20.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({10, 10, 40, 20}, -2.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({10, 10, 40, 20}, 2.0f, kRed, 12);
        },
        [](v::Graphics2D& g2) {
            g2.FillCircle({50, 50}, 10.0f, kRed, 6);
        },
        [](v::Graphics2D& g2) {
            g2.DrawArc({50, 50}, 10.0f, 2.0f, 0.0f, 90.0f, kRed, false);
        },
        [](v::Graphics2D& g2) {
            g2.DrawArc({50, 50}, 10.0f, 2.0f, 30.0f, 0.0f, kRed, true);
        },
        [&](v::Graphics2D& g2) { g2.FillRoundedRect(box, 16.0f, kRed); },
        [&](v::Graphics2D& g2) { g2.DrawRoundedCornerBrackets(box, 2.0f, 16.0f, kRed, 20.0f); },
    };
    for (std::size_t k = 0; k < std::size(draws); ++k) {
        SCOPED_TRACE(k);
        g->SetShadedCurves(false);
        const auto rings = Written(draws[k]);
        g->SetShadedCurves(true);
        const auto shaded = Written(draws[k]);
        ASSERT_GT(rings.size(), 0u);
        ASSERT_EQ(shaded.size(), rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i) {
            EXPECT_EQ(shaded[i].x, rings[i].x);
            EXPECT_EQ(shaded[i].y, rings[i].y);
            EXPECT_GE(shaded[i].u, v::Graphics2D::kShadedOffset / 2.0f);
        }
    }
    // Off by default.
    EXPECT_FALSE(v::Graphics2D(64, 64, 1024, 4096).GetShadedCurves());
}

TEST_F(Graphics2DStroke, EllipsesOfNoSizeWriteNothing) {
    // A circle of radius 0 gets no segments from its size rule, so neither its rings nor a quad
    // would cover a pixel, whatever the width, tolerance or scale.
    const std::function<void(v::Graphics2D&)> draws[] = {
        [](v::Graphics2D& g2) {
            g2.DrawCircle({50, 50}, 0.0f, 0.1f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawCircle({50, 50}, 0.0f, 8.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.DrawEllipse({50, 50, 0, 0}, 1.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.FillCircle({50, 50}, 0.0f, kRed);
        },
        [](v::Graphics2D& g2) {
            g2.FillEllipse({50, 50, 0, 0}, kRed);
        },
    };
    for (const bool shaded : {false, true}) {
        for (const float tolerance : {0.0f, 0.25f}) {
            for (const float scale : {1.0f, 3.0f}) {
                g->SetShadedCurves(shaded);
                g->SetTolerance(tolerance);
                g->SetScale(scale);
                for (std::size_t k = 0; k < std::size(draws); ++k) {
                    SCOPED_TRACE(testing::Message() << "draw " << k << " shaded " << shaded << " tolerance "
                                                    << tolerance << " scale " << scale);
                    EXPECT_EQ(Counts(draws[k]), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
                    EXPECT_TRUE(g->GetBatches().empty());
                }
            }
        }
    }
    // One of the smallest size still has its ring.
    g->SetShadedCurves(false);
    EXPECT_GT(Counts([](v::Graphics2D& g2) { g2.FillEllipse({50, 50, 0.02f, 0.02f}, kRed); }).second, 0u);
}

TEST_F(Graphics2DStroke, SpokesAreLinesOrOneShadedQuad) {
    const glm::vec2 c{100, 100};
    // Without shaded curves: exactly the lines from inner to outer at first + k x step.
    std::vector<glm::vec2> ends;
    for (int k = 0; k < 5; ++k) {
        const float a = (30.0f + static_cast<float>(k) * 45.0f) * std::numbers::pi_v<float> / 180.0f;
        ends.push_back(c + 20.0f * glm::vec2(std::cos(a), std::sin(a)));
        ends.push_back(c + 40.0f * glm::vec2(std::cos(a), std::sin(a)));
    }
    const auto lines = Written([&](v::Graphics2D& g2) { g2.DrawLines(ends, 0.1f, kRed, Cap::BUTT); });
    const auto spokes =
        Written([&](v::Graphics2D& g2) { g2.DrawSpokes(c, 20.0f, 40.0f, 0.1f, 30.0f, 45.0f, 5, kRed); });
    ASSERT_EQ(spokes.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_NEAR(spokes[k].x, lines[k].x, 1e-4f);
        EXPECT_NEAR(spokes[k].y, lines[k].y, 1e-4f);
    }
    EXPECT_EQ(
        Counts([&](v::Graphics2D& g2) { g2.DrawSpokes(c, 20.0f, 40.0f, 0.1f, 0.0f, 45.0f, 0, kRed); }).first,
        0u);

    // Shaded: one quad over the outer circle, turned to the middle spoke (30 + 2 x 45 = 120
    // degrees); the record holds -1 less the middle of the span, half the span and half the
    // width in fringes, then the count plus the angle between spokes as a fraction of a turn.
    g->SetShadedCurves(true);
    g->SetScale(2.0f);
    const auto quad =
        Written([&](v::Graphics2D& g2) { g2.DrawSpokes(c, 20.0f, 40.0f, 1.0f, 30.0f, 45.0f, 5, kRed); });
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_NEAR(quad[0].x, 100.0f - 41.0f, 1e-4f);
    EXPECT_NEAR(quad[0].y, 100.0f - 41.0f, 1e-4f);
    // The corner (-41, -41) turned by -120 degrees, in fringes.
    const float a = 120.0f * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(quad[0].u - v::Graphics2D::kShadedOffset, 2.0f * (-41.0f * std::cos(a) - 41.0f * std::sin(a)),
                1e-2f);
    EXPECT_NEAR(quad[0].v, 2.0f * (-41.0f * std::cos(a) + 41.0f * std::sin(a)), 1e-2f);
    const auto* shape = static_cast<const v::Graphics2D::ShapeVertex*>(g->GetShapeBuffer()->GetData());
    EXPECT_NEAR(shape[0].outer, -1.0f - 60.0f, 1e-4f);
    EXPECT_NEAR(shape[0].inner, 20.0f, 1e-4f);
    EXPECT_NEAR(shape[0].extentX, 1.0f, 1e-4f);
    EXPECT_NEAR(shape[0].extentY, 5.0f + 0.125f, 1e-5f);
    // A set of more than one turn is drawn as lines.
    EXPECT_EQ(
        Counts([&](v::Graphics2D& g2) { g2.DrawSpokes(c, 20.0f, 40.0f, 1.0f, 0.0f, 45.0f, 9, kRed); }).first,
        9u * 12u);
}

TEST_F(Graphics2DStroke, RingsAreCirclesOrOneShadedQuad) {
    const glm::vec2 c{100, 100};
    const auto circles = [&](float step, int count, float width) {
        return Written([&](v::Graphics2D& g2) {
            for (int k = 1; k < count; ++k) {
                g2.DrawCircle(c, static_cast<float>(k) * step, width, kRed);
            }
        });
    };
    const auto rings = [&](float step, int count, float width) {
        return Written([&](v::Graphics2D& g2) { g2.DrawRings(c, step, count, width, kRed); });
    };
    const auto same = [](const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].x, b[k].x);
            EXPECT_EQ(a[k].y, b[k].y);
            EXPECT_EQ(a[k].u, b[k].u);
        }
    };
    // Without shaded curves: exactly the circles of radius k x step past the centre.
    same(rings(3.0f, 5, 1.0f), circles(3.0f, 5, 1.0f));
    EXPECT_TRUE(rings(3.0f, 1, 1.0f).empty());

    // Shaded: one quad over the outermost ring and its fringe, the record holding -1, less the
    // step, half the width and the count, in fringes.
    g->SetShadedCurves(true);
    g->SetScale(2.0f);
    const auto quad = rings(3.0f, 5, 1.0f);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_NEAR(quad[0].x, 100.0f - 12.5f, 1e-4f);
    EXPECT_NEAR(quad[3].y, 100.0f + 12.5f, 1e-4f);
    EXPECT_NEAR(quad[0].u - v::Graphics2D::kShadedOffset, 2.0f * -12.5f, 1e-3f);
    const auto* shape = static_cast<const v::Graphics2D::ShapeVertex*>(g->GetShapeBuffer()->GetData());
    EXPECT_EQ(shape[0].outer, -1.0f);
    EXPECT_EQ(shape[0].inner, -6.0f);
    EXPECT_EQ(shape[0].extentX, 1.0f);
    EXPECT_EQ(shape[0].extentY, 5.0f);
    // Rings too close for the shader to see every ring fading over a point stay circles.
    g->SetScale(1.0f);
    same(rings(0.3f, 5, 0.1f), circles(0.3f, 5, 0.1f));
    EXPECT_TRUE(rings(3.0f, 1, 1.0f).empty());
}

TEST_F(Graphics2DStroke, RectangleRunsAreRectanglesOrOneShadedQuad) {
    const Rect first{10.5f, 20.0f, 1.0f, 30.0f};
    const auto separate = [&](bool alongX) {
        return Written([&](v::Graphics2D& g2) {
            for (int k = 0; k < 4; ++k) {
                const float along = static_cast<float>(k) * 2.5f;
                g2.FillRect(alongX ? Rect{first.x + along, first.y, first.w, first.h}
                                   : Rect{first.x, first.y + along, first.w, first.h},
                            kRed);
            }
        });
    };
    const auto run = [&](bool alongX, const Rect& r, float step) {
        return Written([&](v::Graphics2D& g2) { g2.FillRectRun(r, step, 4, alongX, kRed); });
    };
    const auto same = [](const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].x, b[k].x);
            EXPECT_EQ(a[k].y, b[k].y);
        }
    };
    // Without shaded curves: the rectangles one by one.
    same(run(true, first, 2.5f), separate(true));
    same(run(false, first, 2.5f), separate(false));

    // Shaded: one quad over the whole run, seen from the first rectangle's corner, its record
    // holding -1, the step and the size along the run in fringes, and the run's direction.
    g->SetShadedCurves(true);
    g->SetScale(2.0f);
    const auto quad = run(true, first, 2.5f);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].x, 10.5f);
    EXPECT_EQ(quad[0].y, 20.0f);
    EXPECT_EQ(quad[3].x, 10.5f + 3.0f * 2.5f + 1.0f);
    EXPECT_EQ(quad[3].y, 50.0f);
    EXPECT_EQ(quad[0].u, v::Graphics2D::kShadedOffset);
    EXPECT_EQ(quad[3].v, 60.0f);
    const auto* shape = static_cast<const v::Graphics2D::ShapeVertex*>(g->GetShapeBuffer()->GetData());
    EXPECT_EQ(shape[0].outer, -1.0f);
    EXPECT_EQ(shape[0].inner, 5.0f);
    EXPECT_EQ(shape[0].extentX, 2.0f);
    EXPECT_EQ(shape[0].extentY, -1.0f);
    const auto down = run(false, {10, 20, 30, 1}, 2.5f);
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[3].y, 20.0f + 3.0f * 2.5f + 1.0f);
    shape = static_cast<const v::Graphics2D::ShapeVertex*>(g->GetShapeBuffer()->GetData());
    EXPECT_EQ(shape[0].extentY, -2.0f);
    // Overlapping rectangles, and rectangles of no size, stay separate rectangles.
    g->SetScale(1.0f);
    EXPECT_EQ(run(true, {10, 20, 3, 30}, 2.5f).size(), 16u);
    EXPECT_EQ(run(true, {10, 20, 1, -30}, 2.5f).size(), 16u);
}

} // namespace
