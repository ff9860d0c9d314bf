/*
 * Checks the text area at three levels: as a bare model of lines, offsets, selections and edits;
 * laid out and drawn with a recording graphics context; and as a focused view that receives keys
 * from a GUI. The model tests need no graphics, because SetText and the edits work on the lines
 * directly. The layout tests set a frame of known width, run the pending passes and then read back
 * the wrapped lines. A change made after that is wrapped in the next pass, so those tests run the
 * passes again before they look.
 */
#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_SyntaxHighlighting.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIScrollPanel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::GUITextPosition;

std::vector<std::string> Texts(const GUITextArea& area) {
    std::vector<std::string> texts;
    for (const GUITextArea::Line& line : area.GetLines())
        texts.push_back(line.text);
    return texts;
}

// True at an index means that the next line continues the same paragraph, so GetText puts no
// newline between the two.
std::vector<bool> SoftBreaks(const GUITextArea& area) {
    std::vector<bool> soft;
    for (const GUITextArea::Line& line : area.GetLines())
        soft.push_back(line.softBreak);
    return soft;
}

TEST(GUITextArea, SetTextSplitsIntoHardLines) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
        // What GetText returns: the lines joined, with a newline after the last one. So "a" and
        // "a\n" come back alike, while "a\n\n" keeps its empty second line. The leading tab is
        // stored as four spaces and does not come back as a tab.
        std::string back;
    } cases[] = {
        {"a", {"a"}, "a\n"},
        {"a\n", {"a"}, "a\n"},
        {"", {""}, "\n"},
        {"\n", {""}, "\n"},
        {"a\n\nb", {"a", "", "b"}, "a\n\nb\n"},
        {"a\n\n", {"a", ""}, "a\n\n"},
        {"\tx", {"    x"}, "    x\n"},
        {"h\xc3\xa9llo", {"h\xc3\xa9llo"}, "h\xc3\xa9llo\n"},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUITextArea> area(new GUITextArea());
        area->SetText(c.text);
        EXPECT_EQ(Texts(*area), c.lines) << c.text;
        EXPECT_EQ(area->GetText(), c.back) << c.text;
        for (const GUITextArea::Line& line : area->GetLines())
            EXPECT_FALSE(line.softBreak);
    }
    v::RefPtr<GUITextArea> area(new GUITextArea());
    area->SetText("h\xc3\xa9llo");
    // The string is 6 bytes long, since the accented letter takes two in UTF-8, but it counts as
    // 5.
    EXPECT_EQ(area->GetLines()[0].length, 5u) << "lengths count code points";
}

TEST(GUITextArea, ANewAreaHoldsOneEmptyLineAndSetTextResetsCursorAndSelection) {
    v::RefPtr<GUITextArea> area(new GUITextArea());
    EXPECT_EQ(area->GetText(), "\n");
    EXPECT_EQ(area->GetCursorOffset(), 0u);
    EXPECT_TRUE(area->WantsTab());
    EXPECT_TRUE(area->IsEditable());
    EXPECT_FALSE(area->IsEdited());

    area->SetText("abcd\nefgh\nijkl");
    // Positions are written column first, then line: {4, 2} is the end of "ijkl". The next SetText
    // leaves a shorter text, where a kept selection or cursor would point outside.
    area->SetSelection({{1, 0}, {4, 2}, 2});
    EXPECT_TRUE(area->HasSelection());
    area->SetText("xyz");
    EXPECT_FALSE(area->HasSelection());
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{0, 0}));
    EXPECT_TRUE(area->IsEdited());
}

TEST(GUITextArea, OffsetsCountOneForEveryHardLineEnd) {
    v::RefPtr<GUITextArea> area(new GUITextArea());
    area->SetText("abc");
    // Within the first line, offset and column agree, up to and including the end at 3.
    for (std::size_t offset = 0; offset <= 3; ++offset)
        EXPECT_EQ(area->GetPosFromOffset(offset), (GUITextPosition{offset, 0}));
    // The text counts 4 with its final line end, yet the position for 4 stays right behind the
    // last character.
    EXPECT_EQ(area->GetPosFromOffset(4), (GUITextPosition{3, 0})) << "beyond the end";
    // A column or a line that does not exist gives the whole length, 4, with the final line end
    // included.
    EXPECT_EQ(area->GetOffsetFromPos({9, 0}), 4u);
    EXPECT_EQ(area->GetOffsetFromPos({0, 7}), 4u);

    area->SetText("ab\ncd");
    EXPECT_EQ(area->GetPosFromOffset(2), (GUITextPosition{2, 0}));
    // The line end takes one offset: "ab" ends at 2, "cd" starts at 3, and column 1 of the second
    // line is 3 + 1 = 4.
    EXPECT_EQ(area->GetPosFromOffset(3), (GUITextPosition{0, 1}));
    EXPECT_EQ(area->GetOffsetFromPos({1, 1}), 4u);
}

TEST(GUITextArea, SelectionRecordsAndSelectedText) {
    v::RefPtr<GUITextArea> area(new GUITextArea());
    area->SetText("abcd\nefgh\nijkl");
    // Direction 0 means no selection; 1 puts the cursor at the start of the selection and 2 at its
    // end.
    EXPECT_EQ(area->GetSelection().direction, 0);

    area->SetSelection({{1, 0}, {4, 2}, 1});
    v::GUITextSelection s = area->GetSelection();
    EXPECT_EQ(s.start, (GUITextPosition{1, 0}));
    EXPECT_EQ(s.end, (GUITextPosition{4, 2}));
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{1, 0}));
    EXPECT_EQ(area->GetSelectedText(), "bcd\nefgh\nijkl");

    // The ends are given in reverse. The area puts them in text order, so with direction 2 the
    // cursor still stands at the later one.
    area->SetSelection({{4, 2}, {1, 0}, 2});
    EXPECT_EQ(area->GetSelection().direction, 2);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{4, 2}));

    area->SetSelection({{0, 0}, {2, 0}, 5}); // unknown direction: neither end moves
    EXPECT_EQ(area->GetSelection().start, (GUITextPosition{1, 0}));

    // The first line and its newline take offsets 0 to 4, so "e" is at 5 and the range starts at
    // "f".
    area->SetSelectionRange(6, 2);
    EXPECT_EQ(area->GetSelectedText(), "fg");
    area->SetSelection({{0, 9}, {99, 9}, 2}); // clamped to the last line
    EXPECT_EQ(area->GetSelection().start, (GUITextPosition{0, 2}));
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{4, 2}));
    EXPECT_EQ(area->GetSelectedText(), "ijkl");
}

// A recording context measures with the built-in font; frames are set so that the text
// rectangle has an exact width.
class TextAreaLayoutTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        graphics = std::make_unique<v::Graphics2D>(400, 400, 16384, 65536);
        area = v::RefPtr<GUITextArea>(new GUITextArea());
    }
    void TearDown() override {
        // The area goes before the graphics object it was laid out with, and both go before the
        // base class takes down its recording context.
        area.reset();
        graphics.reset();
        g2dtest::RecordingTest::TearDown();
    }
    float Width(const std::string& text) {
        // Measures with the area's present font and size, so expected widths follow a SetFont or
        // SetFontSize made earlier in the test.
        return graphics->GetTextWidth(area->GetFontSize(), text, area->GetFont());
    }
    // Gives the area a text rectangle of the width (padding 4 each side) and lays it out.
    void Layout(float textWidth, float textHeight = 300.0f) {
        // The 8 covers the padding of both sides, so the text rectangle is exactly textWidth wide
        // unless a scrollbar takes its share.
        area->SetFrame({0, 0, textWidth + 8.0f, textHeight + 8.0f});
        area->OnLayout();
        // Wrapping is done here, not in the setters. A test that changes the text or the wrap mode
        // afterwards must run the passes again before it checks the wrapped lines.
        area->RunPendingPasses(*graphics);
    }

    std::unique_ptr<v::Graphics2D> graphics;
    v::RefPtr<GUITextArea> area;
};

TEST_F(TextAreaLayoutTest, LongLinesWrapAtTheWidthWithTrailingSpacesKept) {
    // The width holds the wider word and a space, never two words.
    area->SetText("aaaa bbbb cccc");
    // Room for a word and its space with one pixel to spare, so rounding cannot push the space
    // out, while a second word does not fit.
    Layout(std::max(Width("aaaa"), Width("bbbb")) + Width(" ") + 1.0f);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    EXPECT_EQ(SoftBreaks(*area), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(area->GetText(), "aaaa bbbb cccc\n") << "soft breaks add no newline";
    // Offsets run through the soft breaks: offset 5 is the end of the first piece.
    EXPECT_EQ(area->GetPosFromOffset(5), (GUITextPosition{5, 0}));
    // The second piece starts at 5, so 6 is its column 1. Its column 0 shares offset 5 with the
    // end of the first piece, and the lookup answers with the earlier line.
    EXPECT_EQ(area->GetPosFromOffset(6), (GUITextPosition{1, 1}));
    EXPECT_EQ(area->GetContentSize().y, 3.0f * area->GetLinePitch());
    EXPECT_GT(area->GetLinePitch(), 0.0f);

    area->SetWordWrap(false);
    // Turning wrapping off shows in the next pass, which joins the three pieces into one line
    // again.
    area->RunPendingPasses(*graphics);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"aaaa bbbb cccc"}));
    EXPECT_EQ(area->GetContentSize().x, Width("aaaa bbbb cccc"));

    // A space that no longer fits starts the next line.
    area->SetWordWrap(true);
    area->SetText("aaaa aaaa");
    Layout(Width("aaaa") + 1.0f);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"aaaa", " ", "aaaa"}));
}

TEST_F(TextAreaLayoutTest, ALineIsMeasuredAgainAfterEveryChangeThatCanWidenIt) {
    // Each change turns the first line, measured whole at the first layout, into one too wide for
    // the rectangle: the next layout must wrap it.
    const struct {
        const char* name;
        std::function<void(GUITextArea&)> change;
    } cases[] = {
        {"typed at its end",
         [](GUITextArea& a) {
             a.SetCursorPosition({4, 0}, false);
             a.InsertText(" bbbb cccc");
         }},
        {"pasted lines at its end",
         [](GUITextArea& a) {
             a.SetCursorPosition({4, 0}, false);
             // Leaves "aaaa bbbb cccc" as the first line and starts another with "q", so the line
             // before the inserted break has to be measured too.
             a.InsertText(" bbbb cccc\nq");
         }},
        {"typed over a selection",
         [](GUITextArea& a) {
             a.SetSelectionRange(0, 2);
             // Replaces the first two letters, which gives "aa bbbb cccc aa".
             a.InsertText("aa bbbb cccc ");
         }},
        {"joined with the next line",
         [](GUITextArea& a) {
             a.SetCursorPosition({0, 1}, false);
             // Deleting at column 0 removes the line end, so "aaaa" runs on into "bbbb cccc dddd".
             a.DeleteBackward();
         }},
        {"a larger font", [](GUITextArea& a) { a.SetFontSize(a.GetFontSize() * 3); }},
    };
    for (const auto& c : cases) {
        // The fixture's own member is replaced, because Width and Layout read the area from there.
        area = v::RefPtr<GUITextArea>(new GUITextArea());
        area->SetText("aaaa\nbbbb cccc dddd");
        Layout(Width("aaaa bbbb") + 1.0f);
        // The first line has to fit before the change; otherwise the soft break checked below
        // would prove nothing.
        ASSERT_FALSE(area->GetLines()[0].softBreak) << c.name;
        c.change(*area);
        area->RunPendingPasses(*graphics);
        EXPECT_TRUE(area->GetLines()[0].softBreak) << c.name;
        // The limit is read from the area again, and Width measures with the enlarged font in the
        // last case, so the check holds for the state after the change.
        for (const GUITextArea::Line& line : area->GetLines())
            EXPECT_LE(Width(line.text), area->GetTextRect().w) << c.name << ": " << line.text;
    }
}

TEST_F(TextAreaLayoutTest, AWordLongerThanALineIsCutIntoFittingPieces) {
    const std::string word(20, 'w');
    area->SetText(word + "\nnext");
    const float width = Width("wwwww") + 1.0f;
    Layout(width);
    const std::vector<GUITextArea::Line>& lines = area->GetLines();
    ASSERT_GE(lines.size(), 4u);
    std::string joined;
    // Stops before the last line, which holds "next" and is not a piece of the word.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // A piece without a character would bring the cutting no further through the word.
        EXPECT_GE(lines[i].length, 1u);
        EXPECT_LE(Width(lines[i].text), width) << lines[i].text;
        joined += lines[i].text;
    }
    // The cut pieces give back the word; the last paragraph stays a hard line.
    EXPECT_EQ(joined.substr(0, 20), word);
    EXPECT_EQ(lines.back().text, "next");
    EXPECT_EQ(area->GetText(), word + "\nnext\n");
}

TEST_F(TextAreaLayoutTest, TallTextShowsTheVerticalBarAndTakesTheWheel) {
    area->SetText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20");
    Layout(200.0f, 60.0f);
    // Layout has already run the passes once. This second run settles the text after the bar has
    // taken 13 from the width.
    area->RunPendingPasses(*graphics);
    EXPECT_TRUE(area->GetVerticalScrollbar()->IsVisible());
    EXPECT_FALSE(area->GetHorizontalScrollbar()->IsVisible());
    EXPECT_FALSE(area->GetScrollCorner()->IsVisible());
    EXPECT_TRUE(area->GetFlag(v::GUIViewFlag::TAKES_SCROLL));
    EXPECT_EQ(area->GetTextRect().w, 200.0f - 13.0f) << "the bar takes its width from the text";
    // The knob covers the share of the content that is in view: the height of the text rectangle
    // divided by the height of the content.
    EXPECT_FLOAT_EQ(area->GetVerticalScrollbar()->GetKnobSize(),
                    area->GetTextRect().h / area->GetContentSize().y);

    area->GetVerticalScrollbar()->SetPosition(1.0f);
    // Changed is raised by hand after the position is set, as the area scrolls in answer to the
    // event.
    area->GetVerticalScrollbar()->Changed.Notify(area->GetVerticalScrollbar());
    area->RunPendingPasses(*graphics);
    // Scrolling down makes the offset negative, and position 1 shows the end of the text. With 60
    // in view and a content height of 400.4 the offset would be -340, rounded to a whole pixel.
    EXPECT_EQ(area->GetScrollOffset().y, std::round(area->GetTextRect().h - area->GetContentSize().y));

    area->SetText("short");
    area->RunPendingPasses(*graphics);
    // Run twice so that hiding the bar, widening the text and returning the scroll offset to 0
    // have settled before the checks.
    area->RunPendingPasses(*graphics);
    EXPECT_FALSE(area->GetVerticalScrollbar()->IsVisible());
    EXPECT_FALSE(area->GetFlag(v::GUIViewFlag::TAKES_SCROLL));
    EXPECT_EQ(area->GetScrollOffset().y, 0.0f);
}

TEST_F(TextAreaLayoutTest, BothBarsShowTheCorner) {
    area->SetWordWrap(false);
    // This policy shows both bars although "x" fits, which is what brings up the corner between
    // them.
    area->SetScrollbarPolicy({1, 1});
    area->SetText("x");
    Layout(200.0f, 60.0f);
    EXPECT_TRUE(area->GetVerticalScrollbar()->IsVisible());
    EXPECT_TRUE(area->GetHorizontalScrollbar()->IsVisible());
    EXPECT_TRUE(area->GetScrollCorner()->IsVisible());
    // Each bar stops 13 short of the corner, the thickness of the other bar, so that the two do
    // not overlap there.
    EXPECT_EQ(area->GetVerticalScrollbar()->GetMargins().bottom, 13.0f);
    EXPECT_EQ(area->GetHorizontalScrollbar()->GetMargins().right, 13.0f);
    EXPECT_EQ(area->GetVerticalScrollbar()->GetKnobSize(), 0.0f) << "fitting text";
}

TEST_F(TextAreaLayoutTest, DrawingShowsTheVisibleLinesOnly) {
    area->SetText("first\nsecond\nthird");
    Layout(200.0f, 300.0f);
    // Earlier draws are cleared so that the sum covers this frame alone. Flush hands the batched
    // quads to the context, so the draws are read after it.
    mContext->draws.clear();
    graphics->Begin();
    area->Draw(*graphics);
    graphics->Flush();
    std::size_t quads = 0;
    // The sum counts vertices, four to a quad. The three words have 5 + 6 + 5 = 16 characters,
    // hence the lower bound of 64.
    for (const auto& d : mContext->draws)
        quads += d.DrawnVertices().size();
    // Background plus glyphs of "firstsecondthird": at least one quad per character.
    EXPECT_GE(quads, 16u * 4u);

    // A frame with room for one line draws fewer glyphs.
    Layout(200.0f, area->GetLinePitch());
    mContext->draws.clear();
    graphics->Begin();
    area->Draw(*graphics);
    graphics->Flush();
    std::size_t fewer = 0;
    for (const auto& d : mContext->draws)
        fewer += d.DrawnVertices().size();
    EXPECT_LT(fewer, quads);
}

// Colours every digit red and counts the lines it is given.
class DigitHighlighter : public v::SyntaxHighlighting {
public:
    DigitHighlighter() : v::SyntaxHighlighting("Digits") {}
    // Rewrites the line in place with colour marks around each digit: "a1" becomes "a", the red
    // mark, "1" and the mark that ends the colour. The area's own text must stay free of these
    // marks, which the test checks through Texts.
    void Highlight(std::string& line) override {
        ++calls;
        std::string coloured;
        for (char c : line) {
            // The literals are split after the escape byte because a hex escape takes in each hex
            // digit that follows, and "c" and "F" are hex digits.
            if (c >= '0' && c <= '9')
                coloured
                    .append("\x1B"
                            "cFF0000FF"
                            "\x1B")
                    .append(1, c)
                    .append("\x1B"
                            "c"
                            "\x1B");
            else
                coloured.append(1, c);
        }
        line = coloured;
    }
    int calls = 0;
};

TEST_F(TextAreaLayoutTest, HighlightedLinesAreDrawnInTheColoursOfTheirCurrentText) {
    DigitHighlighter highlighter;
    area->SetHighlighter(&highlighter);
    area->SetText("a1\nbb\ncc");
    Layout(200.0f, 300.0f);
    // The vertices drawn in the highlighter's red: the glyphs of the digits.
    auto drawRed = [&] {
        mContext->draws.clear();
        graphics->Begin();
        area->Draw(*graphics);
        graphics->Flush();
        // Counts vertices, not glyphs, so the tests compare with the count for one digit instead
        // of a fixed number.
        std::size_t red = 0;
        for (const auto& d : mContext->draws) {
            for (const v::Graphics2D::Vertex& vertex : d.DrawnVertices())
                red += vertex.r == 255 && vertex.g == 0 && vertex.b == 0 ? 1 : 0;
        }
        return red;
    };
    const std::size_t oneDigit = drawRed();
    EXPECT_GT(oneDigit, 0u);
    // One call for each of the three lines. From here on the counter shows which edits cause a
    // line to be coloured again.
    EXPECT_EQ(highlighter.calls, 3);
    // Unchanged lines keep their colours: drawn again, nothing is highlighted again.
    EXPECT_EQ(drawRed(), oneDigit);
    EXPECT_EQ(highlighter.calls, 3);

    // The digit deleted: the line is drawn without red, and only it was highlighted again.
    area->SetCursorPosition({2, 0}, false);
    // Removes the "1" behind the "a". The call count goes from 3 to 4, for the changed line alone.
    area->DeleteBackward();
    EXPECT_EQ(drawRed(), 0u);
    EXPECT_EQ(highlighter.calls, 4);
    // Digits typed into another line show in red at once.
    area->SetCursorPosition({1, 2}, false);
    area->InsertText("77");
    // "cc" has become "c77c". Its two digits give twice the vertices of one, as each digit is
    // drawn with the same number of them.
    EXPECT_EQ(drawRed(), 2u * oneDigit);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"a", "bb", "c77c"}));

    // A new text, and another highlighter, colour every line anew.
    area->SetText("9\nbb\ncc");
    EXPECT_EQ(drawRed(), oneDigit);
    DigitHighlighter other;
    // The new highlighter has to be given all three lines, although their text is unchanged; the
    // colours kept from the old one no longer count.
    area->SetHighlighter(&other);
    drawRed();
    EXPECT_EQ(other.calls, 3);
    // Besides checking that the red goes, this takes the local highlighter out of the area, which
    // lives on until TearDown.
    area->SetHighlighter(nullptr);
    EXPECT_EQ(drawRed(), 0u);
}

TEST(GUITextArea, TheFactoryMakesATextArea) {
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("textArea"));
    EXPECT_NE(dynamic_cast<GUITextArea*>(made.get()), nullptr);
}

// --- Tab in the GUI

class KeyDisplay : public v::Display {
public:
    KeyDisplay(int w, int h) : v::Display(w, h, nullptr) {}
    // Does nothing, so no window or real context is made and drawing calls stay with the fixture's
    // recording context.
    void CreateRenderContext() override {}
};

class KeyArea : public GUITextArea {
public:
    // Records the key and reports it as handled. It stands in for the text area's own key
    // handling, so the test sees the routing in the GUI and not what Tab does to the text.
    bool OnKey(const v::Display::KeyEventData& key) override {
        keys.push_back(key.key);
        return true;
    }
    std::vector<int> keys;
};

class TextAreaTabTest : public g2dtest::RecordingTest {};

TEST_F(TextAreaTabTest, TabInAFocusedAreaReachesTheArea) {
    auto display = std::make_unique<KeyDisplay>(400, 300);
    v::Display::SetCurrent(display.get());
    v::GUI* gui = display->GetGUI();
    auto* area = new KeyArea();
    area->SetFrame({10, 10, 200, 100});
    gui->AddView(area);
    area->Release();
    // A second area gives Tab a place to move the focus to; without it, the focus staying put
    // would show little.
    auto* next = new GUITextArea();
    next->SetFrame({10, 150, 200, 100});
    gui->AddView(next);
    next->Release();

    gui->SetFocus(area);
    ASSERT_TRUE(gui->IsKeyboardMode());
    v::Display::KeyEventData tab;
    tab.key = 258;
    tab.action = v::Display::kKeyDown;
    gui->OnDisplayKey(tab);
    EXPECT_EQ(area->keys, std::vector<int>{258});
    EXPECT_EQ(gui->GetFocusedView(), area);
    EXPECT_TRUE(area->IsFocused());
    gui->SetFocus(nullptr);
    EXPECT_FALSE(area->IsFocused());
    display.reset();
}

// --- The model, case by case

TEST(GUITextArea, ModelCases) {
    using Check = std::function<void(GUITextArea&)>;
    const struct {
        const char* name;
        std::string text;
        Check check;
    } cases[] = {
        {"an offset past the end is the end, with a debug record", "abc",
         [](GUITextArea& a) {
             // The capture has to exist before the call whose record it looks for.
             testsupport::LogCapture log("v");
             EXPECT_EQ(a.GetPosFromOffset(4), (GUITextPosition{3, 0}));
             EXPECT_TRUE(log.ContainsPrefix("GUITextArea::GetPosFromOffset: offset beyond end of document"));
             EXPECT_EQ(a.GetOffsetFromPos({9, 0}), 4u);
         }},
        {"a soft break counts no newline", "ab\ncd",
         [](GUITextArea& a) {
             a.SetCursorOffset(3, false);
             // No layout pass runs here, so the joined text stays in two pieces with a soft break
             // between them. Offset 2 is then the end of the first piece, and offset 3 is column 1
             // of the second.
             a.DeleteBackward(); // joins: "ab" now continues into "cd"
             ASSERT_TRUE(a.GetLines()[0].softBreak);
             EXPECT_EQ(a.GetPosFromOffset(2), (GUITextPosition{2, 0}));
             EXPECT_EQ(a.GetPosFromOffset(3), (GUITextPosition{1, 1}));
             EXPECT_EQ(a.GetText(), "abcd\n");
         }},
        {"select the word at the cursor", "foo bar",
         [](GUITextArea& a) {
             a.SetCursorPosition({5, 0}, false);
             a.Select();
             EXPECT_EQ(a.GetSelection().start, (GUITextPosition{4, 0}));
             EXPECT_EQ(a.GetCursorPosition(), (GUITextPosition{7, 0}));
             a.SetCursorPosition({3, 0}, false);
             // The cursor stands between "foo" and the blank. The character behind the cursor
             // decides, so the blank is selected and not the word before it.
             a.Select();
             EXPECT_EQ(a.GetSelectedText(), " ") << "a blank beside the cursor: the blank run";
             EXPECT_EQ(a.GetSelection().start, (GUITextPosition{3, 0}));
         }},
        {"find lists overlapping matches", "aaa",
         [](GUITextArea& a) {
             a.FindAll("aa");
             EXPECT_EQ(a.GetMatches(), (std::vector<std::size_t>{0, 1}));
             EXPECT_EQ(a.GetSelectedText(), "aa");
             // FindAll selected the match at 0 and left the cursor at 2. The next match starts at
             // 1, inside the first, and puts the cursor at 3; going back returns it to 2.
             a.FindNext();
             EXPECT_EQ(a.GetCursorOffset(), 3u);
             a.FindPrevious();
             EXPECT_EQ(a.GetCursorOffset(), 2u);
         }},
        {"replace all keeps matches apart", "aaa",
         [](GUITextArea& a) {
             a.FindAll("aa");
             a.ReplaceAll("aa", "X");
             EXPECT_EQ(a.GetText(), "Xa\n");
         }},
        {"replace all is one edit, undone and redone as replacing one match is", "x ab ab\nab ab ab",
         [](GUITextArea& a) {
             // The undos that bring the area back to the text, at most one per match and a few more.
             const auto undosBackTo = [](GUITextArea& area, const std::string& text) {
                 int undos = 0;
                 // The limit of 20 ends the loop when the text never comes back; the comparison
                 // after it then fails.
                 while (area.GetText() != text && undos < 20) {
                     area.Undo();
                     ++undos;
                 }
                 return undos;
             };
             // The number of undos for a single replacement is measured and not assumed, since one
             // replacement may be made of more than one step.
             v::RefPtr<GUITextArea> one(new GUITextArea());
             one->SetText("x ab");
             one->ReplaceAll("ab", "xyz");
             ASSERT_EQ(one->GetText(), "x xyz\n");
             const int single = undosBackTo(*one, "x ab\n");
             ASSERT_EQ(one->GetText(), "x ab\n");
             a.ReplaceAll("ab", "xyz");
             EXPECT_EQ(a.GetText(), "x xyz xyz\nxyz xyz xyz\n");
             // Five matches over two lines must take no more undos than the one match above.
             // Redoing as many steps then brings the replaced text back.
             EXPECT_EQ(undosBackTo(a, "x ab ab\nab ab ab\n"), single);
             EXPECT_EQ(a.GetText(), "x ab ab\nab ab ab\n");
             for (int i = 0; i < single; ++i)
                 a.Redo();
             EXPECT_EQ(a.GetText(), "x xyz xyz\nxyz xyz xyz\n");
         }},
        {"replace all right after an edit finds again", "ab ab\nab",
         [](GUITextArea& a) {
             a.FindAll("AB");
             a.SetCursorOffset(0, false);
             a.InsertText("ab ");
             ASSERT_TRUE(a.GetMatches().empty()) << "the edit dropped the matches";
             a.ReplaceAll("ab", "");
             // The insertion at offset 0 made the text "ab ab ab\nab". With its four matches gone,
             // two blanks and an empty second line remain.
             EXPECT_EQ(a.GetText(), "  \n\n");
         }},
        {"replace the current match selects the next", "x1 x2 x3",
         [](GUITextArea& a) {
             a.ReplaceCurrent("x", "yy");
             // No search was made before: ReplaceCurrent finds the "x" at 0 itself. The
             // replacement is one character longer, so the next match moves from 3 to 4.
             EXPECT_EQ(a.GetText(), "yy1 x2 x3\n");
             EXPECT_EQ(a.GetSelection().start, (GUITextPosition{4, 0}));
         }},
        {"duplicate without a selection", "a\nb\nc\nx = 1\nd",
         [](GUITextArea& a) {
             a.SetDuplicateEnabled(true);
             a.SetCursorPosition({2, 3}, false);
             a.DuplicateLines();
             EXPECT_EQ(a.GetText(), "a\nb\nc\nx = 1\nx = 1\nd\n");
             // The copy goes below the original, and the cursor moves to it in the same column.
             EXPECT_EQ(a.GetCursorPosition(), (GUITextPosition{2, 4}));
         }},
        {"duplicate a selection", "one two",
         [](GUITextArea& a) {
             a.SetDuplicateEnabled(true);
             a.SetSelectionRange(0, 4);
             a.DuplicateLines();
             EXPECT_EQ(a.GetText(), "one one two\n");
             // The copy of "one " is inserted behind the selection, at 4, and becomes the
             // selection itself.
             EXPECT_EQ(a.GetSelection().start, (GUITextPosition{4, 0}));
             EXPECT_EQ(a.GetSelectedText(), "one ");
         }},
        {"duplicate only when enabled", "x",
         [](GUITextArea& a) {
             a.DuplicateLines();
             EXPECT_EQ(a.GetText(), "x\n");
         }},
        {"the completion prefix", "local prin",
         [](GUITextArea& a) {
             a.SetCursorOffset(10, false);
             // The prefix runs from the cursor back to the blank at 5. With a selection there is
             // none.
             EXPECT_EQ(a.GetCompletionPrefix(), "prin");
             a.SetSelectionRange(0, 2);
             EXPECT_EQ(a.GetCompletionPrefix(), "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v::RefPtr<GUITextArea> area(new GUITextArea());
        area->SetText(c.text);
        c.check(*area);
    }
}

// The wrap cases with DejaVuSansMono: every character is as wide as the next.
TEST_F(TextAreaLayoutTest, MonospacedWrapAtEightCharacters) {
    const int32_t mono = v::Graphics2DResources::GetInstance().OpenFontFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_GE(mono, 0);
    area->SetFont(mono);
    ASSERT_TRUE(graphics->IsFixedWidthFont(mono));
    area->SetText("aaaa bbbb cccc");
    // Exactly eight characters, with no spare pixel. "aaaa bbbb" would need nine, so the line
    // breaks behind the blank after five.
    Layout(Width("aaaaaaaa"));
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    EXPECT_EQ(SoftBreaks(*area), (std::vector<bool>{true, true, false}));
    area->SetWordWrap(false);
    area->RunPendingPasses(*graphics);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"aaaa bbbb cccc"}));
    EXPECT_EQ(area->GetContentSize().x, Width("aaaa bbbb cccc"));

    // A word of 20 is cut where the fitting count says, at least one code point a piece.
    area->SetWordWrap(true);
    area->SetText(std::string(20, 'w'));
    Layout(Width("wwwwwwww"));
    // 20 = 8 + 8 + 4: two full pieces and the rest.
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"wwwwwwww", "wwwwwwww", "wwww"}));
    // Narrower than one character: one code point a piece; the last cut leaves an empty hard line.
    area->SetText("xyz");
    Layout(Width("x") / 2.0f);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"x", "y", "z", ""}));
    // The empty last line adds no text: the three soft breaks give no newline, and the one at the
    // end is the usual final one.
    EXPECT_EQ(area->GetText(), "xyz\n");
}

} // namespace
