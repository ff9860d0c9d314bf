/*
 * Checks a text view's line cutting, wrapping, layout and drawing without a real render target:
 * the batches that reach a recording context are compared as vertices. A frame goes through Begin,
 * a drawing callback and Flush, and its batches are then joined into one list. Expected positions
 * come from drawing the same strings directly with the same graphics object, so the tests need no
 * fixed glyph sizes. The wrapping tests skip drawing and call the metrics and wrapping steps
 * themselves, in that order. Dirty flags link the two halves: setters raise them, and the next
 * draw measures and lays out again.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUIDefaults.h>
#include <v_gui/v_GUITextView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using v::GUITextView;
using Rect = v::Rectangle<float>;
using Lines = std::vector<std::pair<std::string, bool>>; // text, soft

// Copies the lines into plain pairs, so a whole layout can be compared with a brace literal. The
// flag is true where wrapping ended the line and false where a paragraph ends.
Lines LinesOf(const GUITextView& view) {
    Lines lines;
    for (std::size_t k = 0; k < view.GetLineCount(); ++k)
        lines.emplace_back(view.GetLine(k).text, view.GetLine(k).soft);
    return lines;
}

// The batches of one frame flattened in draw order. Tests depend on that order: index 0 is the
// first glyph's first vertex and, at six vertices a glyph, index 6 is the same corner of the
// second glyph.
struct Drawn {
    std::vector<v::Graphics2D::Vertex> vertices;
    // Some batch was clipped to less than the viewport.
    bool scissored = false;
};

class TextViewTest : public g2dtest::RecordingTest {
protected:
    // Runs one frame of drawing and answers what reached the render context.
    Drawn Frame(const std::function<void(v::Graphics2D&)>& draw) {
        // Drops the batches of earlier frames, since a test may draw several times and must count
        // only the latest.
        mContext->draws.clear();
        g.Begin();
        draw(g);
        EXPECT_FALSE(g.IsClipEnabled()); // every pushed clip was popped
        // Flushing has to come before the draws are read, or geometry still held in the batch
        // would be missing from the result.
        g.Flush();
        Drawn drawn;
        for (const auto& d : mContext->draws) {
            const auto vertices = d.DrawnVertices();
            drawn.vertices.insert(drawn.vertices.end(), vertices.begin(), vertices.end());
            // Unclipped batches are drawn with the whole viewport as their scissor.
            const auto& s = d.scissor;
            // The 400 by 400 here must match the size given to g below; otherwise every unclipped
            // batch would count as scissored. One clipped batch is enough to set the flag for the
            // whole frame.
            drawn.scissored = drawn.scissored || !(s.x == 0 && s.y == 0 && s.width == 400 && s.height == 400);
        }
        return drawn;
    }
    Drawn Draw(v::GUIView& view) {
        return Frame([&](v::Graphics2D& gg) { view.Draw(gg); });
    }
    // A view without a background, so only its text is drawn.
    static v::RefPtr<GUITextView> MakeView(const Rect& frame, const std::string& text) {
        v::RefPtr<GUITextView> view(new GUITextView());
        view->SetBackgroundColor({0, 0, 0, 0});
        view->SetFrame(frame);
        view->SetText(text);
        return view;
    }
    // Measures with font 1 at the default size and scale 1, so the result fits only views whose
    // font and size were left at their defaults.
    float Width(const std::string& text) { return g.GetTextWidth(v::GUIDefaultFontSize, text, 1); }

    // Compares positions alone; colours and texture coordinates may differ. The size check guards
    // the indexing in the loop, but a failed ASSERT leaves only this helper and the calling test
    // goes on.
    static void ExpectSamePositions(const Drawn& a, const Drawn& b) {
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (std::size_t k = 0; k < a.vertices.size(); ++k) {
            EXPECT_FLOAT_EQ(a.vertices[k].x, b.vertices[k].x) << "vertex " << k;
            EXPECT_FLOAT_EQ(a.vertices[k].y, b.vertices[k].y) << "vertex " << k;
        }
    }

    // Built anew for each test with the fixture, so a scale set in one test doesn't reach the
    // next.
    v::Graphics2D g{400, 400, 16384, 65536};
};

TEST_F(TextViewTest, NewViewHasOneEmptyLineAndDrawsOnlyItsBackground) {
    v::RefPtr<GUITextView> view(new GUITextView());
    EXPECT_EQ(LinesOf(*view), (Lines{{"", false}}));
    EXPECT_EQ(view->GetFont(), v::GUIDefaultFont);
    EXPECT_EQ(view->GetFontSize(), v::GUIDefaultFontSize);
    EXPECT_EQ(view->GetPadding(), (v::GUIInsets{4, 4, 4, 4}));
    // With 4 of padding on each side, 92 by 2 means that a new view's frame is 100 by 10.
    EXPECT_EQ(view->GetTextRect(), Rect(4, 4, 92, 2));
    EXPECT_TRUE(view->GetTextWrap());
    EXPECT_TRUE(view->GetClip());
    view->SetFrame({0, 0, 100, 40});
    // A plain view of the same frame and colour gives the reference. Equal vertices show that the
    // empty line adds no geometry, and the missing scissor that clipping, though enabled, isn't
    // applied without overflowing text.
    v::RefPtr<v::GUIView> plain(new v::GUIView({0, 0, 100, 40}, view->GetBackgroundColor()));
    const Drawn background = Draw(*plain);
    ASSERT_FALSE(background.vertices.empty());
    const Drawn drawn = Draw(*view);
    ExpectSamePositions(drawn, background);
    EXPECT_FALSE(drawn.scissored);
}

TEST_F(TextViewTest, SetTextCutsAtLineFeedsAndExpandsTabs) {
    struct Row {
        const char* text;
        Lines lines;
        const char* back;
    };
    // A line feed ends a line instead of starting one, so "a" and "a\n" give the same single line,
    // and GetText puts a line feed after each line, even a lone empty one. Tabs fill up to the
    // next multiple of four columns: after "a" that takes three spaces, after "abcd" four. A
    // carriage return stays in the text.
    const Row rows[] = {
        {"", {{"", false}}, "\n"},
        {"a", {{"a", false}}, "a\n"},
        {"a\n", {{"a", false}}, "a\n"},
        {"\n", {{"", false}}, "\n"},
        {"a\n\nb", {{"a", false}, {"", false}, {"b", false}}, "a\n\nb\n"},
        {"a\n\n", {{"a", false}, {"", false}}, "a\n\n"},
        {"a\tb", {{"a   b", false}}, "a   b\n"},
        {"abcd\tx\n\ty", {{"abcd    x", false}, {"    y", false}}, "abcd    x\n    y\n"},
        {"a\r\nb", {{"a\r", false}, {"b", false}}, "a\r\nb\n"},
    };
    v::RefPtr<GUITextView> view(new GUITextView());
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
        view->SetText(row.text);
        EXPECT_EQ(LinesOf(*view), row.lines);
        EXPECT_EQ(view->GetText(), row.back);
    }
}

// The stored size is the given size times the view scale with the fraction dropped: 12 * 1.5 = 18,
// while 13 * 1.5 = 19.5 becomes 19.
TEST_F(TextViewTest, FontSizeIsStoredAtTheViewScale) {
    v::RefPtr<GUITextView> view(new GUITextView());
    view->SetScale(1.5f);
    view->SetFontSize(12);
    EXPECT_EQ(view->GetFontSize(), 18);
    view->SetFontSize(13);
    EXPECT_EQ(view->GetFontSize(), 19);
    Draw(*view);
    ASSERT_FALSE(view->IsMetricsDirty());
    // The comparison for "unchanged" must use the scaled value: 13 again gives 19, which is
    // already stored, so nothing is measured or laid out anew.
    view->SetFontSize(13);
    EXPECT_FALSE(view->IsMetricsDirty());
    EXPECT_FALSE(view->IsLayoutDirty());

    v::RefPtr<GUITextView> scaled(new GUITextView());
    scaled->SetFontSize(13);
    Draw(*scaled);
    scaled->SetScale(1.5f);
    // Setting the scale afterwards ends at the same 19 as setting it first, and the padding grows
    // from 4 to 6.
    EXPECT_EQ(scaled->GetFontSize(), 19);
    EXPECT_EQ(scaled->GetPadding(), (v::GUIInsets{6, 6, 6, 6}));
    EXPECT_TRUE(scaled->IsMetricsDirty());
    // The frame is scaled too, and the next layout computes the rectangle from it.
    Draw(*scaled);
    // The 100 by 10 frame became 150 by 15; taking 6 off each side leaves 138 by 3.
    EXPECT_EQ(scaled->GetTextRect(), Rect(6, 6, 138, 3));
}

// A change to the glyph metrics also invalidates the layout, so no row expects metrics without
// layout. Padding, wrapping, orientation and the text rectangle affect the layout alone, and what
// is only applied while drawing, such as colour or alignment, dirties neither.
TEST_F(TextViewTest, OnlySettersThatChangeSomethingDirtyTheView) {
    struct Row {
        const char* name;
        std::function<void(GUITextView&)> set;
        bool metrics;
        bool layout;
    };
    // Setting the same text is the exception among the "same" rows: it still dirties the layout,
    // because SetText doesn't skip equal input.
    const Row rows[] = {
        {"same font", [](GUITextView& t) { t.SetFont(t.GetFont()); }, false, false},
        {"other font", [](GUITextView& t) { t.SetFont(2); }, true, true},
        {"same size", [](GUITextView& t) { t.SetFontSize(t.GetFontSize()); }, false, false},
        {"other size", [](GUITextView& t) { t.SetFontSize(20); }, true, true},
        {"same spacing", [](GUITextView& t) { t.SetLineSpacing(0); }, false, false},
        {"other spacing", [](GUITextView& t) { t.SetLineSpacing(2); }, true, true},
        {"same padding",
         [](GUITextView& t) {
             t.SetPadding({4, 4, 4, 4});
         },
         false, false},
        {"other padding",
         [](GUITextView& t) {
             t.SetPadding({4, 4, 4, 5});
         },
         false, true},
        {"same wrap", [](GUITextView& t) { t.SetTextWrap(true); }, false, false},
        {"other wrap", [](GUITextView& t) { t.SetTextWrap(false); }, false, true},
        {"same orientation", [](GUITextView& t) { t.SetOrientation(0); }, false, false},
        {"other orientation", [](GUITextView& t) { t.SetOrientation(1); }, false, true},
        {"same text rectangle", [](GUITextView& t) { t.SetTextRect(t.GetTextRect()); }, false, false},
        {"other text rectangle",
         [](GUITextView& t) {
             t.SetTextRect({0, 0, 5, 5});
         },
         false, true},
        {"same frame", [](GUITextView& t) { t.SetFrame(t.GetFrame()); }, false, false},
        {"content size",
         [](GUITextView& t) {
             t.SetContentSize({1, 2});
         },
         false, false},
        {"same text", [](GUITextView& t) { t.SetText("one two"); }, false, true},
        {"colour, alignment, clip, shadow",
         [](GUITextView& t) {
             t.SetTextColor({1, 0, 0, 1});
             t.SetTextAlignment({2, 3});
             t.SetClip(false);
             t.SetShadow(true);
             t.SetShadowOffset({2, 2});
             t.SetShadowColor({0, 0, 1, 1});
         },
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUITextView> view = MakeView({0, 0, 100, 40}, "one two");
        // A first draw clears both flags, so whatever is set afterwards comes from the one setter
        // under test.
        Draw(*view);
        ASSERT_FALSE(view->IsMetricsDirty());
        ASSERT_FALSE(view->IsLayoutDirty());
        row.set(*view);
        EXPECT_EQ(view->IsMetricsDirty(), row.metrics);
        EXPECT_EQ(view->IsLayoutDirty(), row.layout);
    }
}

TEST_F(TextViewTest, PaddingTakesEffectAtOnceAndFrameChangesAtTheNextDraw) {
    v::RefPtr<GUITextView> view = MakeView({10, 20, 100, 40}, "x");
    view->SetPadding({1, 2, 3, 4});
    // The insets run top, bottom, left, right: x = 10 + 3, y = 20 + 1, width = 100 - 3 - 4 = 93,
    // height = 40 - 1 - 2 = 37.
    EXPECT_EQ(view->GetTextRect(), Rect(13, 21, 93, 37));
    view->SetFrame({0, 0, 50, 50});
    // The old rectangle stays until the next draw, so code that reads it right after SetFrame gets
    // stale values. The draw below then gives 50 - 7 = 43 by 50 - 3 = 47.
    EXPECT_EQ(view->GetTextRect(), Rect(13, 21, 93, 37));
    Draw(*view);
    EXPECT_EQ(view->GetTextRect(), Rect(3, 1, 43, 47));
}

class WrapTest : public TextViewTest {
protected:
    // Wraps to a width passed directly, independent of the view's frame and padding. The metrics
    // are updated first because the content height is built from the line advance. The view is
    // shared by all calls in a test, and each call replaces its text.
    Lines Wrap(const std::string& text, float width) {
        view->SetText(text);
        view->UpdateFontMetrics(g);
        view->WrapLines(g, width);
        return LinesOf(*view);
    }
    v::RefPtr<GUITextView> view{new GUITextView()};
};

TEST_F(WrapTest, BreaksAtSpacesAndKeepsTheSpaceThatFit) {
    const float first = Width("aaa ");
    const float all = Width("aaa bbb");
    // The midpoint between the two measured widths keeps the case independent of the font: it is
    // above "aaa " and below "aaa bbb" whenever "bbb" has a width.
    ASSERT_GT(first, 0.0f);
    // "aaa " fits, "bbb" does not fit after it but alone.
    const float width = (first + all) / 2.0f;
    ASSERT_LT(Width("bbb"), width);
    EXPECT_EQ(Wrap("aaa bbb", width), (Lines{{"aaa ", true}, {"bbb", false}}));
    // After wrapping, the content width is the width that was asked for and not that of the
    // longest line.
    EXPECT_EQ(view->GetContentSize(), glm::vec2(width, 2.0f * view->GetLineAdvance()));
    EXPECT_GT(view->GetLineAdvance(), 0.0f);
    // A space that does not fit starts the next line.
    const float tight = (Width("aaa") + first) / 2.0f;
    // The second line must fit as a whole; otherwise " b" would break again and hide what the case
    // is about.
    ASSERT_LT(Width(" b"), tight);
    EXPECT_EQ(Wrap("aaa b", tight), (Lines{{"aaa", true}, {" b", false}}));
    // Two spaces are two tokens; a paragraph's trailing spaces stay on its last line.
    EXPECT_EQ(Wrap("ab  ", 1000.0f), (Lines{{"ab  ", false}}));
    // A line never reaches the width exactly.
    EXPECT_EQ(Wrap("aaa bbb", all), (Lines{{"aaa ", true}, {"bbb", false}}));
    // Wide enough: nothing is broken, hard lines stay apart, empty paragraphs stay.
    EXPECT_EQ(Wrap("aaa bbb\n\nccc", 1000.0f), (Lines{{"aaa bbb", false}, {"", false}, {"ccc", false}}));
}

TEST_F(WrapTest, AWordThreeTimesTheWidthBreaksBetweenGlyphs) {
    const std::string word = "abcdefghijklmnopqrstuvwxyz";
    // Two lines hold at most two thirds of the word plus one unit, which is less than the word, so
    // at least three pieces are needed. The extra half unit keeps piece widths off the exact
    // limit.
    const float width = Width(word) / 3.0f + 0.5f;
    const Lines lines = Wrap(word, width);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(lines[k].first.empty());
        EXPECT_LE(Width(lines[k].first), width);
        // Breaks inside a word count as soft, so joining the lines again gives back the word
        // unchanged; only the last piece ends the paragraph.
        EXPECT_EQ(lines[k].second, k + 1 < lines.size());
        joined += lines[k].first;
    }
    EXPECT_EQ(joined, word);
    // Every piece but the last is as long as fits: one glyph more would not.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        EXPECT_GT(Width(lines[k].first + lines[k + 1].first.substr(0, 1)), width);

    // After a shorter word the first piece fills the rest of that line.
    const Lines after = Wrap("ab " + word, width);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0].first.substr(0, 3), "ab ");
    // More than three characters on the first line show that an overlong word isn't moved to a
    // fresh line before it is split.
    EXPECT_GT(after[0].first.size(), 3u);
    EXPECT_TRUE(after[0].second);
}

TEST_F(WrapTest, NoWidthPutsEveryCodePointOnItsOwnLine) {
    // The two bytes of the accented letter stay together, as breaks fall between code points. Even
    // the last one ends in a soft break, which leaves an empty hard line to close the paragraph.
    EXPECT_EQ(Wrap("a\xC3\xA9 b", 0.0f),
              (Lines{{"a", true}, {"\xC3\xA9", true}, {" ", true}, {"b", true}, {"", false}}));
    // A negative width acts like zero. Of the two empty lines in the middle, the first closes "xy"
    // and the second is the empty paragraph itself.
    EXPECT_EQ(Wrap("xy\n\nz", -5.0f),
              (Lines{{"x", true}, {"y", true}, {"", false}, {"", false}, {"z", true}, {"", false}}));
}

TEST_F(WrapTest, InvalidUTF8AndNoNumberEndWrapping) {
    // Bytes that are no UTF-8 measure as nothing and are kept as they are.
    EXPECT_EQ(Wrap("\xFF\xFE x", 0.0f), (Lines{{"\xFF\xFE", true}, {" ", true}, {"x", true}, {"", false}}));
    const std::string text = "some words to wrap";
    // Comparisons with NaN are false, so no token counts as fitting after another, yet none counts
    // as too wide either. Each word and space gets its own line, no word is split, and the closing
    // empty line of the zero width case doesn't appear.
    EXPECT_EQ(Wrap(text, std::nanf("")), (Lines{{"some", true},
                                                {" ", true},
                                                {"words", true},
                                                {" ", true},
                                                {"to", true},
                                                {" ", true},
                                                {"wrap", false}}));
}

TEST_F(WrapTest, RewrappingRejoinsSoftLinesAndLayoutWithoutWrapJoinsThem) {
    Wrap("aaa bbb ccc\nddd", Width("aaa b"));
    ASSERT_GT(view->GetLineCount(), 2u);
    // Wraps again without setting the text, so the soft lines of the narrow pass must be joined
    // first. The hard break before "ddd" has to survive.
    view->WrapLines(g, 1000.0f);
    EXPECT_EQ(LinesOf(*view), (Lines{{"aaa bbb ccc", false}, {"ddd", false}}));

    Wrap("aaa bbb ccc\nddd", Width("aaa b"));
    view->LayoutLines(g);
    EXPECT_EQ(LinesOf(*view), (Lines{{"aaa bbb ccc", false}, {"ddd", false}}));
    // Here the content width is the measured width of the widest line, unlike after WrapLines,
    // where it is the given limit.
    EXPECT_EQ(view->GetContentSize(), glm::vec2(Width("aaa bbb ccc"), 2.0f * view->GetLineAdvance()));
    EXPECT_EQ(view->GetText(), "aaa bbb ccc\nddd\n");
}

TEST_F(TextViewTest, WrapOffClipsAParagraphWiderThanTheRectangle) {
    struct Row {
        const char* name;
        float width;
        bool clip;
        bool scissored;
    };
    // Clipping being enabled isn't enough for a scissor: the 300 wide row has it on and still
    // draws with the full viewport, because its line fits.
    const Row rows[] = {
        {"fits", 300, true, false},
        {"too wide, clipped", 60, true, true},
        {"too wide, clip cleared", 60, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUITextView> view = MakeView({10, 20, row.width, 40}, "a fairly long line of text");
        view->SetTextWrap(false);
        view->SetClip(row.clip);
        const Drawn drawn = Draw(*view);
        EXPECT_EQ(view->GetLineCount(), 1u);
        EXPECT_FLOAT_EQ(view->GetContentSize().x, Width("a fairly long line of text"));
        EXPECT_FALSE(drawn.vertices.empty());
        EXPECT_EQ(drawn.scissored, row.scissored);
        if (row.scissored) {
            const auto& s = mContext->draws.back().scissor;
            // The scissor is the text rectangle and not the frame: it starts at 10 + 4 = 14 and is
            // 60 - 8 = 52 wide.
            EXPECT_EQ(s.x, 14);
            EXPECT_EQ(s.width, static_cast<int>(row.width) - 8);
        }
    }
}

TEST_F(TextViewTest, VerticalAlignmentPlacesTheBlock) {
    const Rect frame{10, 20, 200, 100};
    // The frame height of 100 less 4 of padding at the top and at the bottom.
    const float H = 92.0f;
    for (int valign : {1, 2, 3}) {
        SCOPED_TRACE(valign);
        v::RefPtr<GUITextView> view = MakeView(frame, "one\ntwo");
        view->SetTextAlignment({1, valign});
        const Drawn drawn = Draw(*view);
        const float A = view->GetAscent();
        const float L = view->GetLineAdvance();
        ASSERT_GT(A, 0.0f);
        const float n = 2.0f;
        // Baseline of the first line, measured from the top of the text rectangle. The free space
        // H - n * L goes below the block, is halved, or goes above it. With L = 20 it is 92 - 40 =
        // 52, so the baseline is at A, A + 26 or A + 52.
        const float first = valign == 1 ? A : valign == 2 ? A + (H - n * L) * 0.5f : A + H - n * L;
        const Drawn expected = Frame([&](v::Graphics2D& gg) {
            gg.DrawTextAt({14, 24 + first}, v::GUIDefaultFontSize, v::ColorRGBA::white, "one", 1);
            gg.DrawTextAt({14, 24 + first + L}, v::GUIDefaultFontSize, v::ColorRGBA::white, "two", 1);
        });
        ExpectSamePositions(drawn, expected);
    }
}

TEST_F(TextViewTest, FourOrientationsStartAtTheirEdges) {
    // Text rectangle {14, 24, 192, 92}.
    const Rect frame{10, 20, 200, 100};
    const float x = 14, y = 24, W = 192, H = 92;
    for (int orientation = 0; orientation < 4; ++orientation) {
        for (int halign : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", alignment " << halign);
            v::RefPtr<GUITextView> view = MakeView(frame, "Ab\ncd");
            view->SetOrientation(orientation);
            view->SetTextAlignment({halign, 1});
            const Drawn drawn = Draw(*view);
            const float A = view->GetAscent();
            const float L = view->GetLineAdvance();
            // Lines run along the width in orientations 0 and 2 and along the height in 1 and 3,
            // so alignment has 192 or 92 units to work with.
            const float along = orientation % 2 == 0 ? W : H;
            const Drawn expected = Frame([&](v::Graphics2D& gg) {
                float k = 0.0f;
                for (const std::string line : {"Ab", "cd"}) {
                    // The gap before the line in its own reading direction, which is why it is
                    // added to the pen for orientations 0 and 1 and subtracted for 2 and 3.
                    const float end = halign == 3 ? along - Width(line) : 0.0f;
                    // Each pen starts one ascent in from the edge where the first line lies: top,
                    // right, bottom, left. Further lines move away from that edge by one advance
                    // each.
                    const glm::vec2 pens[4] = {{x + end, y + A + k * L},
                                               {x + W - A - k * L, y + end},
                                               {x + W - end, y + H - A - k * L},
                                               {x + A + k * L, y + H - end}};
                    gg.DrawTextAt(pens[orientation], v::GUIDefaultFontSize, v::ColorRGBA::white, line, 1,
                                  orientation);
                    k += 1.0f;
                }
            });
            ExpectSamePositions(drawn, expected);
            // The glyphs lie inside the rectangle, the first one nearest its starting edge.
            ASSERT_EQ(drawn.vertices.size(), 24u);
            float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
            for (const auto& vx : drawn.vertices) {
                lowX = std::min(lowX, vx.x);
                highX = std::max(highX, vx.x);
                lowY = std::min(lowY, vx.y);
                highY = std::max(highY, vx.y);
            }
            // One unit of slack on each side allows for glyph quads that reach slightly past their
            // nominal line box.
            EXPECT_GE(lowX, x - 1);
            EXPECT_LE(highX, x + W + 1);
            EXPECT_GE(lowY, y - 1);
            EXPECT_LE(highY, y + H + 1);
            // The same corner of the first two glyphs, "A" and "b"; the sign of their distance
            // gives the reading direction.
            const auto& a = drawn.vertices[0];
            const auto& b = drawn.vertices[6];
            switch (orientation) {
            case 0:
                EXPECT_LT(a.x, b.x);
                break;
            case 1: // reading downwards at the right edge
                EXPECT_LT(a.y, b.y);
                EXPECT_GT(lowX, x + W / 2);
                break;
            case 2:
                EXPECT_GT(a.x, b.x);
                break;
            case 3: // reading upwards at the left edge
                EXPECT_GT(a.y, b.y);
                EXPECT_LT(highX, x + W / 2);
                break;
            }
        }
    }
}

TEST_F(TextViewTest, ClippedLinesOutsideTheRectangleAreSkipped) {
    // Ten one-glyph lines in a rectangle a few lines high.
    std::string text;
    // The letters a to j. The final line feed adds no eleventh line.
    for (char c = 'a'; c < 'k'; ++c)
        text += std::string(1, c) + "\n";
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool horizontal = orientation % 2 == 0;
        // Lines stack along x when the text is turned a quarter, so the box is turned too. Either
        // way 48 - 8 = 40 units remain across the lines.
        v::RefPtr<GUITextView> view = MakeView(horizontal ? Rect(0, 0, 100, 48) : Rect(0, 0, 48, 100), text);
        view->SetOrientation(orientation);
        const Drawn clipped = Draw(*view);
        EXPECT_TRUE(clipped.scissored);
        const float A = view->GetAscent();
        const float D = view->GetDescent();
        const float L = view->GetLineAdvance();
        std::size_t visible = 0;
        for (int k = 0; k < 10; ++k) {
            const float s = A + static_cast<float>(k) * L;
            // A line covers s - A to s + D across the rectangle and is drawn if any part touches 0
            // to 40. With A = 10, D = 3 and L = 14, the line at k = 2 starts at 28 and is drawn,
            // partly cut by the scissor; k = 3 starts at 42 and is skipped. Three lines of one
            // glyph then give 18 vertices.
            if (s + D >= 0.0f && s - A <= 40.0f)
                ++visible;
        }
        ASSERT_GT(visible, 0u);
        ASSERT_LT(visible, 10u);
        EXPECT_EQ(clipped.vertices.size(), visible * 6);

        view->SetClip(false);
        const Drawn open = Draw(*view);
        // Without clipping there is neither a scissor nor skipping, so all ten glyphs are drawn
        // outside the box too: 10 * 6 = 60.
        EXPECT_FALSE(open.scissored);
        EXPECT_EQ(open.vertices.size(), 60u);
    }
}

TEST_F(TextViewTest, ShadowDrawsEveryLineTwice) {
    v::RefPtr<GUITextView> view = MakeView({0, 0, 200, 100}, "ab\ncd");
    const Drawn plain = Draw(*view);
    view->SetShadow(true);
    view->SetShadowOffset({2, 3});
    const Drawn shadowed = Draw(*view);
    ASSERT_EQ(shadowed.vertices.size(), 2 * plain.vertices.size());
    // The shadow copy of the first line goes first, moved by the offset.
    EXPECT_FLOAT_EQ(shadowed.vertices[0].x, plain.vertices[0].x + 2);
    // Compared with the unshadowed frame, the first vertex differs by exactly the offset, so the
    // shadow is placed like its text and then moved. Being drawn earlier, it lies beneath that
    // text.
    EXPECT_FLOAT_EQ(shadowed.vertices[0].y, plain.vertices[0].y + 3);
    EXPECT_EQ(shadowed.vertices[0].r, 0);
}

TEST_F(TextViewTest, OneSharedViewDrawsEveryTextAsItsOwnViewWould) {
    // As the control surface does: one view reconfigured for every text, every frame.
    struct Item {
        Rect frame;
        std::string text;
        int orientation;
        int halign;
        int valign;
        int size;
        bool wrap;
    };
    // Neighbouring items differ in size, wrapping, orientation or alignment, and one is empty, so
    // a value left over from the previous item would move vertices.
    const Item items[] = {
        {{0, 0, 120, 60}, "A long text that wraps over a few lines", 0, 2, 2, 12, true},
        {{130, 0, 40, 120}, "Vertical\ntext", 1, 3, 1, 14, true},
        {{0, 70, 60, 30}, "Clipped, too long for its box", 0, 1, 3, 12, false},
        {{180, 10, 100, 100}, "", 2, 1, 1, 12, true},
        {{200, 150, 150, 80}, "Upside down and centred", 2, 2, 2, 16, true},
        {{10, 200, 60, 150}, "Up\twards", 3, 1, 2, 12, true},
    };
    // Sets each property in which the items differ. One left out here would keep the previous
    // item's value in the shared view but the default in a separate view. Layout waits for the
    // draw, so wrapping and orientation may be set after the text.
    const auto configure = [](GUITextView& view, const Item& item) {
        view.SetFrame(item.frame);
        view.SetBackgroundColor({0.2f, 0.2f, 0.2f, 1});
        view.SetFont(1);
        view.SetFontSize(item.size);
        view.SetText(item.text);
        view.SetTextColor({1, 1, 0, 1});
        view.SetPadding({2, 2, 3, 3});
        view.SetTextAlignment({item.halign, item.valign});
        view.SetClip(true);
        view.SetTextWrap(item.wrap);
        view.SetOrientation(item.orientation);
    };
    v::RefPtr<GUITextView> shared(new GUITextView());
    // Twice at each drawing scale: the shared view measures again when the scale changes.
    for (float scale : {1.0f, 1.5f, 1.0f}) {
        g.SetScale(scale);
        std::vector<v::RefPtr<GUITextView>> own;
        for (const Item& item : items) {
            own.emplace_back(new GUITextView());
            configure(*own.back(), item);
        }
        const Drawn separate = Frame([&](v::Graphics2D& gg) {
            for (auto& view : own)
                view->Draw(gg);
        });
        // In the second frame the first item follows the last one at an unchanged scale, so stale
        // state is tested without the new measurement that a scale change brings.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", frame " << frame);
            const Drawn drawn = Frame([&](v::Graphics2D& gg) {
                for (const Item& item : items) {
                    configure(*shared, item);
                    shared->Draw(gg);
                }
            });
            ExpectSamePositions(drawn, separate);
        }
    }
}

} // namespace
