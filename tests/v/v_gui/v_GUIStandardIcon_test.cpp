/*
 * Checks an icon view by its vertices: a case records what the icon draws, records the expected
 * shapes drawn directly through Graphics2D, and compares the two. Expected shapes are listed in
 * the icon's own drawing order. Many sizes come from t, a tenth of the shorter side of the
 * rectangle left after the insets, so the expected numbers can be worked out by hand. The animated
 * icon also depends on time, so its test runs on a fake clock.
 */
#include "TestSupport.h"
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUIStyle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

using v::GUIStandardIcon;
using widgettest::SameVertices;
using Cap = v::Graphics2D::LineCap;
using Join = v::Graphics2D::LineJoin;

const v::ColorRGBA kInk(0.2f, 0.4f, 0.6f, 1.0f);

class StandardIconTest : public widgettest::DrawingTest {
protected:
    // Sets the colour explicitly, so the expected shapes do not depend on the icon colour of the
    // current style.
    v::RefPtr<GUIStandardIcon> Icon(int32_t type, const v::Rectangle<float>& frame) {
        v::RefPtr<GUIStandardIcon> icon(new GUIStandardIcon(type));
        icon->SetFrame(frame);
        icon->SetForegroundColor(kInk);
        return icon;
    }
    widgettest::Vertices Draw(GUIStandardIcon& icon) {
        return Record([&](v::Graphics2D& gg) { icon.Draw(gg); });
    }
};

TEST_F(StandardIconTest, DefaultsAndFactory) {
    v::RefPtr<GUIStandardIcon> icon(new GUIStandardIcon());
    EXPECT_EQ(icon->GetType(), GUIStandardIcon::NONE);
    EXPECT_EQ(icon->GetBackgroundColor().a, 0.0f);
    EXPECT_EQ(icon->GetForegroundColor(), v::GUIStyle::Get().GetColor("icon.color"));
    EXPECT_FALSE(icon->GetFlag(v::GUIViewFlag::TAKES_POINTERS));
    // Creation by name returns the base type, so the cast is what shows which class the name is
    // registered for.
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("standardIcon"));
    EXPECT_NE(dynamic_cast<GUIStandardIcon*>(made.get()), nullptr);
}

TEST_F(StandardIconTest, CheckIsOneJoinedStrokeThroughThreePoints) {
    v::RefPtr<GUIStandardIcon> icon = Icon(GUIStandardIcon::CHECK, {0, 0, 10, 10});
    EXPECT_TRUE(SameVertices(
        Draw(*icon), Record([](v::Graphics2D& gg) {
            // The stroke is t = 1 wide and runs from the middle of the left side through the
            // bottom centre to the top right corner. Two separate lines would leave the bottom
            // corner without its miter.
            gg.DrawPolylineSegment({0, 5}, {5, 10}, {10, 0}, 1.0f, kInk, Cap(1), Cap(1), Join::MITER);
        })));
}

TEST_F(StandardIconTest, ShapesFollowTheIconRectangle) {
    struct Row {
        const char* name;
        int32_t type;
        v::Rectangle<float> frame;
        v::GUIInsets insets;
        float scale;
        std::function<void(v::Graphics2D&)> expected;
    };
    const Row rows[] = {
        // t is a tenth of the shorter side.
        {"plus 20 x 10",
         GUIStandardIcon::PLUS,
         {0, 0, 20, 10},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             // With t = 1 the bars are centred by (10 - 1) / 2 = 4.5 and (20 - 1) / 2 = 9.5.
             gg.FillRect({0, 4.5f, 20, 1}, kInk);
             gg.FillRect({9.5f, 0, 1, 10}, kInk);
         }},
        // Insets 2 at scale 2 shrink the frame by 4 on each side.
        {"insets scaled",
         GUIStandardIcon::RECTANGLE_FILLED,
         {0, 0, 40, 40},
         {2, 2, 2, 2},
         2.0f,
         [](v::Graphics2D& gg) {
             gg.FillRect({4, 4, 32, 32}, kInk);
         }},
        {"uneven insets",
         GUIStandardIcon::RECTANGLE,
         {10, 20, 40, 30},
         {1, 3, 4, 6},
         1.0f,
         [](v::Graphics2D& gg) {
             // The insets are in the order top, bottom, left, right: x = 10 + 4, y = 20 + 1, width
             // = 40 - 4 - 6 and height = 30 - 1 - 3. The line is a tenth of 26, the shorter side
             // after the insets, and not of the frame's 30.
             gg.DrawRect({14, 21, 30, 26}, 2.6f, kInk);
         }},
        {"triangle down",
         GUIStandardIcon::TRIANGLE_DOWN,
         {0, 0, 20, 10},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             gg.FillTriangle({0, 0}, {20, 0}, {10, 10}, kInk);
         }},
        {"menu bars",
         GUIStandardIcon::MENU,
         {0, 0, 10, 10},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             gg.FillRect({0, 0, 10, 2}, kInk);
             gg.FillRect({0, 4, 10, 2}, kInk);
             gg.FillRect({0, 8, 10, 2}, kInk);
         }},
        {"bars right",
         GUIStandardIcon::BARS_RIGHT,
         {0, 0, 30, 10},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             // Each bar is a third of the width shorter than the one above and starts 10 further
             // in, so the right ends line up at 30.
             gg.FillRect({0, 0, 30, 2}, kInk);
             gg.FillRect({10, 4, 20, 2}, kInk);
             gg.FillRect({20, 8, 10, 2}, kInk);
         }},
        // The eye's outline spans the whole frame, side insets ignored.
        {"eye",
         GUIStandardIcon::EYE,
         {0, 0, 40, 20},
         {0, 0, 10, 10},
         1.0f,
         [](v::Graphics2D& gg) {
             gg.FillCircle({20, 10}, 0.165f * 20, kInk);
             gg.DrawEllipse({0, 10 - 0.33f * 20, 40, 0.66f * 20}, 0.05f * 20, kInk);
         }},
        // Waves from the largest, drawn 1 wide whatever the size, then the speaker.
        {"speaker 2",
         GUIStandardIcon::SPEAKER_2,
         {0, 0, 40, 40},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             gg.DrawArc({20, 20}, 10, 1, 300, 120, kInk, true);
             gg.DrawArc({20, 20}, 4, 1, 300, 120, kInk, true);
             gg.FillRect({2, 0.33f * 40, 0.33f * 40, 0.33f * 40}, kInk);
             gg.FillTriangle({4, 20}, {18, 0.16f * 40}, {18, 40 - 0.16f * 40}, kInk);
         }},
        {"chevron right",
         GUIStandardIcon::CHEVRON_RIGHT,
         {0, 0, 20, 20},
         {},
         1.0f,
         [](v::Graphics2D& gg) {
             gg.DrawPolyline({{6, 0}, {14, 10}, {6, 20}}, 0.8f, kInk, Cap::ROUND, Join::ROUND);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUIStandardIcon> icon = Icon(row.type, row.frame);
        icon->SetScale(row.scale);
        // Set again after the scale, so the row's numbers are the final frame whatever the scale
        // did to it. The insets that follow are still multiplied by the scale.
        icon->SetFrame(row.frame);
        icon->SetInsets(row.insets);
        EXPECT_TRUE(SameVertices(Draw(*icon), Record(row.expected)));
    }
}

// The composed symbols at 100 x 100, where t is 10, worked out by hand.
TEST_F(StandardIconTest, ComposedSymbolsAt100) {
    struct Row {
        int32_t type;
        std::function<void(v::Graphics2D&)> expected;
    };
    const Row rows[] = {
        {GUIStandardIcon::CIRCLE,
         [](v::Graphics2D& gg) {
             gg.DrawCircle({50, 50}, 50, 10, kInk);
         }},
        {GUIStandardIcon::CROSS,
         [](v::Graphics2D& gg) {
             gg.DrawLine({0, 0}, {100, 100}, 10, kInk, Cap(1));
             gg.DrawLine({0, 100}, {100, 0}, 10, kInk, Cap(1));
         }},
        {GUIStandardIcon::BOX_PLUS,
         [](v::Graphics2D& gg) {
             gg.DrawRect({0, 0, 100, 100}, 11, kInk);
             // The arms are 11 wide like the outline and start two such widths in, at 22, which
             // leaves 100 - 44 = 56 for their length; (100 - 11) / 2 = 44.5 centres them.
             gg.FillRect({22, 44.5f, 56, 11}, kInk);
             gg.FillRect({44.5f, 22, 11, 56}, kInk);
         }},
        {GUIStandardIcon::REFRESH,
         [](v::Graphics2D& gg) {
             gg.DrawArc({50, 50}, 30, 5, 220, 130, kInk, true);
             gg.DrawArc({50, 50}, 30, 5, 40, 140, kInk, true);
             // The head is centred at 50 + 30 - 2.5 = 77.5, the arc's radius less half its width.
             // The other head is this one after half a turn about the centre: (77.5, 55) becomes
             // (22.5, 45).
             gg.FillTriangle({77.5f, 55}, {67.5f, 45}, {87.5f, 45}, kInk);
             gg.FillTriangle({22.5f, 45}, {12.5f, 55}, {32.5f, 55}, kInk);
         }},
        {GUIStandardIcon::WARNING,
         [](v::Graphics2D& gg) {
             // The path stops at x = 1 and not on its first point, so it stays an open line whose
             // round caps overlap in that corner.
             gg.DrawPolyline({{0, 90}, {50, 0}, {100, 90}, {1, 90}}, 10, kInk, Cap::ROUND, Join::ROUND);
             gg.DrawLine({50, 35}, {50, 58}, 5, kInk, Cap::ROUND);
             gg.FillCircle({50, 73}, 3.3f, kInk);
         }},
        {GUIStandardIcon::DOCUMENT,
         [](v::Graphics2D& gg) {
             // One path draws both page and fold: from the top middle round the page, back up the
             // slanted corner, then down and across to (85, 34.7), a point it has already passed.
             gg.DrawPolyline(
                 {{50, 5}, {15, 5}, {15, 95}, {85, 95}, {85, 34.7f}, {50, 5}, {50, 34.7f}, {85, 34.7f}}, 4,
                 kInk, Cap::OPEN, Join::BEVEL);
         }},
        {GUIStandardIcon::FOLDER,
         [](v::Graphics2D& gg) {
             // The path goes round the body to (41, 25), up and over the tab, and then closes the
             // top edge from 5 to 41.
             gg.DrawPolyline({{5, 25},
                              {5, 75},
                              {95, 75},
                              {95, 25},
                              {41, 25},
                              {23, 10.25f},
                              {5, 10.25f},
                              {5, 25},
                              {41, 25}},
                             4, kInk, Cap::OPEN, Join::BEVEL);
         }},
        {GUIStandardIcon::LOCK,
         [](v::Graphics2D& gg) {
             gg.FillRoundedRect({15, 50, 70, 50}, 1, kInk);
             // The half circle is centred at height 25, and the legs drop from there to the top of
             // the body at 50. They stand 22.85 to each side of the middle: 27.15 and 72.85.
             gg.DrawArc({50, 25}, 23.1f, 4, 180, 180, kInk, true);
             gg.DrawLine({27.15f, 25}, {27.15f, 50}, 2, kInk, Cap::OPEN);
             gg.DrawLine({72.85f, 25}, {72.85f, 50}, 2, kInk, Cap::OPEN);
         }},
        {GUIStandardIcon::ROTATE_LEFT,
         [](v::Graphics2D& gg) {
             // Three quarters of a circle with the head on the left. The head of ROTATE_RIGHT is
             // its mirror image about x = 50, so 22.5 becomes 77.5.
             gg.DrawArc({50, 50}, 30, 5, 180, 270, kInk, true);
             gg.FillTriangle({22.5f, 55}, {12.5f, 45}, {32.5f, 45}, kInk);
         }},
        {GUIStandardIcon::ROTATE_RIGHT,
         [](v::Graphics2D& gg) {
             gg.DrawArc({50, 50}, 30, 5, 90, 270, kInk, true);
             gg.FillTriangle({77.5f, 55}, {67.5f, 45}, {87.5f, 45}, kInk);
         }},
        {GUIStandardIcon::SEARCH,
         [](v::Graphics2D& gg) {
             gg.DrawCircle({33, 33}, 33, 10, kInk);
             // The lens reaches 33 + 33 x 0.707 = 56.3 along the diagonal, so a handle from 60
             // starts just outside it.
             gg.DrawLine({60, 60}, {90, 90}, 10, kInk, Cap::ROUND);
         }},
        {GUIStandardIcon::RUNE,
         [](v::Graphics2D& gg) {
             // A single path whose two slanted strokes and upright all cross at (50, 50).
             gg.DrawPolyline({{20, 75}, {80, 25}, {50, 0}, {50, 100}, {80, 75}, {20, 25}}, 4, kInk, Cap(1),
                             Join::MITER);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        v::RefPtr<GUIStandardIcon> icon = Icon(row.type, {0, 0, 100, 100});
        EXPECT_TRUE(SameVertices(Draw(*icon), Record(row.expected)));
    }
}

TEST_F(StandardIconTest, EveryTypeDrawsAndOthersDrawNothing) {
    // The range goes past both ends of the types that draw, 1 to 36, so -1, 0 and 37 have to give
    // an empty recording.
    for (int32_t type = -1; type <= 37; ++type) {
        SCOPED_TRACE(type);
        v::RefPtr<GUIStandardIcon> icon = Icon(type, {0, 0, 32, 32});
        const bool drawn = type >= 1 && type <= 36;
        EXPECT_EQ(!Draw(*icon).empty(), drawn);
    }
}

TEST_F(StandardIconTest, DisabledIconDrawsAtHalfAlpha) {
    v::RefPtr<GUIStandardIcon> icon = Icon(GUIStandardIcon::RECTANGLE_FILLED, {0, 0, 10, 10});
    icon->SetEnabled(false);
    EXPECT_TRUE(SameVertices(Draw(*icon), Record([](v::Graphics2D& gg) {
                                 gg.FillRect({0, 0, 10, 10}, v::ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f));
                             })));
}

TEST_F(StandardIconTest, ActivityFollowsTheClock) {
    testsupport::FakeClock clock;
    v::RefPtr<GUIStandardIcon> icon = Icon(GUIStandardIcon::ACTIVITY, {0, 0, 40, 40});
    // The dots sit on a circle of 0.35 h around the centre, dot i at i eighths of a turn.
    const auto expected = [&](const std::array<float, 8>& alpha) {
        return Record([&](v::Graphics2D& gg) {
            for (int i = 0; i < 8; ++i) {
                // 0.7853982 is a quarter of pi, an eighth of a turn. The 14 below is 0.35 x 40.
                const float angle = static_cast<float>(i) * 0.7853982f;
                v::ColorRGBA c = kInk;
                c.a = alpha[static_cast<std::size_t>(i)];
                // The size follows alpha but stays between a half and 1: alpha 0.125 gives 0.375,
                // raised to 0.5 for a radius of 1.5, while 0.875 gives 1.125, held at 1 for a
                // radius of 3.
                const float size = std::min(1.0f, std::max(0.5f, c.a + 0.25f));
                gg.FillCircle({20 + 14 * std::cos(angle), 20 + 14 * std::sin(angle)}, 3.0f * size, c);
            }
        });
    };
    // At 0 ms dot 0 is the head; the others trail it by an eighth each.
    const std::array<float, 8> start{1, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
    // Dot 7, just behind the head, is the brightest of the trail, and dot 1, the next to become
    // the head, is the faintest.
    EXPECT_TRUE(SameVertices(Draw(*icon), expected(start)));
    // 100 ms later the head has moved on to dot 1.
    clock.SetMillis(100);
    // A turn of 800 ms over 8 dots is 100 ms a step, so these are the first alphas moved on by one
    // place.
    EXPECT_TRUE(SameVertices(Draw(*icon), expected({0.875f, 1, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f})));
    // One turn takes 800 ms.
    clock.SetMillis(800);
    EXPECT_TRUE(SameVertices(Draw(*icon), expected(start)));
}

} // namespace
