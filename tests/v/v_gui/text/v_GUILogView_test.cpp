/*
 * Tests a read-only log view that appends lines at its end and drops the oldest ones above a
 * limit. The first fixture works on the text alone: trimming, time stamps, repair of broken bytes,
 * selection and cursor. The second one draws the log through a recording context, to count the
 * highlighter's calls and to check the scroll offset. Numbered lines let the expected content be
 * written as a range. The last test covers the cleaning of text from elsewhere.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUILogView.h>
#include <v_gui/text/v_SyntaxHighlighting.h>

#include <Poco/DateTime.h>
#include <Poco/Timestamp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUILogView;

// The log's text without the area's closing line end.
std::string Text(const GUILogView& log) {
    std::string text = log.GetText();
    // One line end at most is removed, so an empty last line of the log still shows in the result.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::vector<std::string> Lines(const GUILogView& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.GetLines())
        lines.push_back(line.text);
    return lines;
}

// Both ends are included, so Numbered(8, 10) holds three lines. The text must match what
// AddNumbered writes.
std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

void AddNumbered(GUILogView& log, int from, int to) {
    for (int i = from; i <= to; ++i)
        log.AddLine("line " + std::to_string(i), Poco::Timestamp());
}

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time stamps are written in local time, so the zone is fixed to make the expected hours
        // hold on any machine. tzset makes the C library take up the new value, which then stays
        // set for the rest of the process.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    v::RefPtr<GUILogView> mLog{new GUILogView()};
};

TEST_F(LogViewTest, StartsReadOnlyWithoutHistory) {
    EXPECT_FALSE(mLog->IsEditable());
    EXPECT_FALSE(mLog->GetUndoStack().IsEnabled());
    EXPECT_EQ(mLog->GetMaxLines(), 100u);
    EXPECT_EQ(mLog->GetLineCount(), 0u);
    // Zero stands for a log that has had no line yet.
    EXPECT_EQ(mLog->GetLastLineTime(), 0.0);
    mLog->AddLine("one", Poco::Timestamp());
    mLog->AddLine("two", Poco::Timestamp());
    EXPECT_TRUE(mLog->GetUndoStack().GetActions().empty());
    EXPECT_GT(mLog->GetLastLineTime(), 0.0);
}

TEST_F(LogViewTest, TheHundredAndFirstLineDropsTheFirst) {
    AddNumbered(*mLog, 1, 100);
    EXPECT_EQ(Lines(*mLog), Numbered(1, 100));
    AddNumbered(*mLog, 101, 101);
    EXPECT_EQ(Lines(*mLog), Numbered(2, 101));
    EXPECT_EQ(mLog->GetLineCount(), 100u);
}

TEST_F(LogViewTest, SetMaxLinesTrimsOnlyWhenSmaller) {
    const struct {
        std::size_t limit;
        std::vector<std::string> lines;
    } cases[] = {
        {3, Numbered(8, 10)},
        {10, Numbered(1, 10)},
        {50, Numbered(1, 10)},
        {1, Numbered(10, 10)},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUILogView> log(new GUILogView());
        log->SetMaxLines(20);
        AddNumbered(*log, 1, 10);
        log->SetMaxLines(c.limit);
        EXPECT_EQ(Lines(*log), c.lines) << c.limit;
        EXPECT_EQ(log->GetLineCount(), c.lines.size()) << c.limit;
        EXPECT_EQ(log->GetMaxLines(), c.limit);
    }
}

TEST_F(LogViewTest, AZeroLimitKeepsOnlyTheNewestLine) {
    AddNumbered(*mLog, 1, 5);
    // Zero empties the log at once, yet a line added later is still kept until the next one
    // replaces it.
    mLog->SetMaxLines(0);
    EXPECT_EQ(Text(*mLog), "");
    for (int i = 6; i <= 8; ++i) {
        mLog->AddLine("line " + std::to_string(i), Poco::Timestamp());
        EXPECT_EQ(Text(*mLog), "line " + std::to_string(i));
    }
}

TEST_F(LogViewTest, TimeStampsAreLocalTimeWithMilliseconds) {
    mLog->SetShowTimestamps(true);
    // The last two arguments are milliseconds and microseconds, so 7 and 0 become ".007", padded
    // to three digits.
    const Poco::DateTime at(2026, 3, 4, 14, 5, 9, 7, 0);
    mLog->AddLine("x", at.timestamp());
    EXPECT_EQ(Text(*mLog), "14:05:09.007 | x");
    // Every line a text holds gets the prefix.
    mLog->AddLine("a\nb", at.timestamp());
    EXPECT_EQ(Text(*mLog), "14:05:09.007 | x\n14:05:09.007 | a\n14:05:09.007 | b");
}

TEST_F(LogViewTest, TextIsRepairedAndLinesAreJoinedWithoutLeadingBreak) {
    // The byte FF cannot occur in UTF-8 and becomes the replacement character. Its literal is
    // split because the "b" after it would be read as another hex digit. An empty first line
    // counts as a line, so "x" follows a line break, and "\r\n" is one break, not two.
    const struct {
        std::vector<std::string> added;
        std::string text;
    } cases[] = {
        {{"a\xFF"
          "b"},
         "a\xEF\xBF\xBD"
         "b"},
        {{"", "x"}, "\nx"},
        {{"one", "two"}, "one\ntwo"},
        {{"a\r\nb"}, "a\nb"},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUILogView> log(new GUILogView());
        for (const std::string& added : c.added)
            log->AddLine(added, Poco::Timestamp());
        EXPECT_EQ(Text(*log), c.text);
    }
    AddNumbered(*mLog, 1, 3);
    mLog->Clear();
    EXPECT_EQ(mLog->GetLineCount(), 0u);
    // After Clear the next line is the first one again and gets no break before it.
    mLog->AddLine("after", Poco::Timestamp());
    EXPECT_EQ(Text(*mLog), "after");
}

TEST_F(LogViewTest, AnEmptyOldestLineIsTrimmedWithoutTouchingTheNext) {
    mLog->SetMaxLines(2);
    // This line has no characters, so dropping it means removing nothing but its line end; "keep"
    // must not lose a character with it.
    mLog->AddLine("", Poco::Timestamp());
    mLog->AddLine("keep", Poco::Timestamp());
    mLog->AddLine("new", Poco::Timestamp());
    EXPECT_EQ(Lines(*mLog), (std::vector<std::string>{"keep", "new"}));
}

TEST_F(LogViewTest, AddingDropsTheSelectionAndMovesToTheEnd) {
    AddNumbered(*mLog, 1, 3);
    // The selection covers "line" in the first row. An append that typed over the selection would
    // destroy that text.
    mLog->SetSelectionRange(0, 4);
    ASSERT_TRUE(mLog->HasSelection());
    mLog->AddLine("line 4", Poco::Timestamp());
    EXPECT_FALSE(mLog->HasSelection());
    EXPECT_EQ(Lines(*mLog), Numbered(1, 4));
    EXPECT_EQ(mLog->GetCursorPosition(), (v::GUITextPosition{6, 3}));
}

TEST_F(LogViewTest, EveryLineOfAMultiLineTextCountsAgainstTheLimit) {
    mLog->SetMaxLines(10);
    // 450 lines pass through a limit of ten. Ten is not a multiple of three, so the cut falls
    // inside a text and trimming has to go by lines, not by added texts.
    for (int i = 0; i < 150; ++i)
        mLog->AddLine("a\nb\nc", Poco::Timestamp());
    EXPECT_EQ(mLog->GetLines().size(), 10u);
    EXPECT_EQ(mLog->GetLineCount(), 10u);
    // The newest lines are kept: the last text whole at the end.
    const std::vector<std::string> lines = Lines(*mLog);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"a", "b", "c"}));
}

// Upper-cases the line and counts the lines it is given.
class CountingHighlighter : public v::SyntaxHighlighting {
public:
    CountingHighlighter() : v::SyntaxHighlighting("Counting") {}
    void Highlight(std::string& line) override {
        ++calls;
        for (char& c : line)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    int calls = 0;
};

class LogViewDrawTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        mGraphics = std::make_unique<v::Graphics2D>(400, 400, 16384, 65536);
        mLog = v::RefPtr<GUILogView>(new GUILogView());
        mLog->SetFrame({0, 0, 390, 390});
        mLog->OnLayout();
    }
    // Released in the reverse order of SetUp, so the log and the graphics go while the base
    // fixture is still set up.
    void TearDown() override {
        mLog.reset();
        mGraphics.reset();
        g2dtest::RecordingTest::TearDown();
    }
    void Draw() {
        mGraphics->Begin();
        mLog->Draw(*mGraphics);
        mGraphics->Flush();
    }

    std::unique_ptr<v::Graphics2D> mGraphics;
    v::RefPtr<GUILogView> mLog;
};

TEST_F(LogViewDrawTest, AnAppendColoursOnlyTheNewLine) {
    CountingHighlighter highlighter;
    mLog->SetHighlighter(&highlighter);
    mLog->SetMaxLines(5);
    AddNumbered(*mLog, 1, 5);
    Draw();
    EXPECT_EQ(highlighter.calls, 5);
    Draw();
    EXPECT_EQ(highlighter.calls, 5) << "unchanged lines keep their colours";
    // The first line goes and every other moves up one place: they keep their colours.
    AddNumbered(*mLog, 6, 6);
    Draw();
    EXPECT_EQ(highlighter.calls, 6);
    AddNumbered(*mLog, 7, 8);
    Draw();
    EXPECT_EQ(highlighter.calls, 8);
    EXPECT_EQ(Lines(*mLog), Numbered(4, 8));
    // The highlighter is a local of this test, but the log lives on until TearDown, so its pointer
    // is taken back here.
    mLog->SetHighlighter(nullptr);
}

TEST_F(LogViewDrawTest, TheEndOfTheLogIsShownAfterEveryAppend) {
    AddNumbered(*mLog, 1, 60);
    Draw();
    Draw();
    ASSERT_GT(mLog->GetContentSize().y, mLog->GetTextRect().h);
    // The offset is negative when the content is moved up. With a text rectangle 380 high and
    // content 900 high it would be -520.
    EXPECT_EQ(mLog->GetScrollOffset().y, std::round(mLog->GetTextRect().h - mLog->GetContentSize().y));
    // Scrolled to the top by the user, then a line is added: the end shows again.
    mLog->SetCursorPosition({0, 0}, true);
    Draw();
    Draw();
    EXPECT_EQ(mLog->GetScrollOffset().y, 0.0f);
    AddNumbered(*mLog, 61, 61);
    Draw();
    Draw();
    EXPECT_EQ(mLog->GetScrollOffset().y, std::round(mLog->GetTextRect().h - mLog->GetContentSize().y));
}

TEST(LogViewForeignText, ControlsBecomeBlanksOrReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Each line end or tab becomes one blank, so "\r\n\t" gives three. Other control characters
    // become the replacement character, which leaves the digits of a colour code as plain text.
    // The string with a zero byte is built with its length, because a plain literal would end at
    // that byte.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain /fader/1", "plain /fader/1"},
        {"a\nb", "a b"},
        {"a\r\n\tb", "a   b"},
        {"x\x1B"
         "c00000000\x1By",
         "x" + fffd + "c00000000" + fffd + "y"},
        {"p\x1Aq", "p" + fffd + "q"},
        {"bell\x07", "bell" + fffd},
        {std::string("nul\0z", 5), "nul" + fffd + "z"},
        {"del\x7F", "del" + fffd},
        {"bad\xFF", "bad" + fffd},
        {"h\xC3\xA9", "h\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GUILogView::ForeignText(c.in), c.out) << c.in;
}

} // namespace
