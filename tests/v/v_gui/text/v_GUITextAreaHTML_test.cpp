/*
 * Converts small HTML fragments to the area's text and compares the result byte for byte. The
 * table drives the static Convert with and without preformatting; the later tests go through
 * SetText on an area or feed Convert one very long input. Expected strings pass through E, which
 * puts in the escape bytes around the size marks.
 */
#include <v_base/v_Factory.h>
#include <v_gui/text/v_GUITextAreaHTML.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected texts are written with '^' for the escape byte 0x1B.
std::string E(std::string text) {
    // The replacement is made for each caret, so an expected text cannot hold a literal one: "^s^"
    // becomes escape, s, escape.
    for (char& c : text)
        if (c == '^')
            c = '\x1B';
    return text;
}

TEST(GUITextAreaHTML, ConvertsHTMLToTextByteForByte) {
    struct Row {
        const char* name;
        std::string html;
        bool preformatted;
        std::string expected; // with '^' for ESC
    };
    // Each row's expected text begins with a newline, even for empty input, which gives "\n"
    // rather than an empty string.
    const Row rows[] = {
        {"empty", "", false, "\n"},
        {"no tags: blank lines go, trimmed", "  hello\n\n \t\n  world  \n", false, "\nhello\n  world"},
        {"carriage returns", "a\r\n\r\nb\r\rc", false, "\na\r\nb\r\rc"},
        {"level 1 heading", "a<h1>Title</h1>b", false, "\na\n^s+8^Title^s^\nb"},
        {"level 1 heading, preformatted", "a<h1>Title</h1>b", true, "\na\n^s+8^Title^s^b"},
        {"heading sizes", "<h2 id=\"x\">2</h2><h3>3</h3><h4>4</h4><H5>5</H5><h6>6</h6>", true,
         "\n^s+8^2^s^\n^s+6^3^s^\n^s+3^4^s^\n^s+8^5^s^\n^s+2^6^s^"},
        {"lower-case paragraph end", "a</p>b<p/>c", false, "\na\nb\nc"},
        {"upper-case paragraph end is only removed", "a</P>b", false, "\nab"},
        {"paragraph ends kept as tags when preformatted", "a</p>b", true, "\nab"},
        {"list item over several lines", "<ul>\n<li>one\ntwo</li>\n<LI>three</LI></ul>", false,
         "\n- one\ntwo\n - three"},
        {"entities", "&amp; &#38; &lt;b&gt; x", false, "\n&amp; &#38; <b> x"},
        {"bullet", "\xE2\x80\xA2 item", false, "\n- item"},
        {"blank lines survive preformatted", "<pre>a\n\n\nb</pre>", true, "\na\n\n\nb"},
        {"blank lines go otherwise", "<pre>a\n\n\nb</pre>", false, "\na\nb"},
        {"outside the body",
         "<html><head><title>T</title></head>\n<body class=\"x\"><p>Hi</p></body>\n</html>", false, "\nHi"},
        {"comments, scripts and styles", "a<!-- c\n -->b<script>x()</script>c<STYLE>p{}</STYLE>d", false,
         "\nabcd"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(v::GUITextAreaHTML::Convert(row.html, row.preformatted), E(row.expected)) << row.name;
}

TEST(GUITextAreaHTML, SetTextShowsTheConvertedTextReadOnly) {
    v::GUITextAreaHTML::Ptr area(new v::GUITextAreaHTML(), false);
    EXPECT_FALSE(area->IsEditable());
    EXPECT_FALSE(area->GetFlag(v::GUIViewFlag::FOCUSABLE));
    area->SetText("<h1>About</h1><p>x &lt; y</p>");
    // The leading newline gives the empty first line, the heading ends its own line, and the
    // paragraph makes the third.
    ASSERT_EQ(area->GetLines().size(), 3u);
    EXPECT_EQ(area->GetLines()[0].text, "");
    EXPECT_EQ(area->GetLines()[1].text, E("^s+8^About^s^"));
    EXPECT_EQ(area->GetLines()[2].text, "x < y");
    area->SetPreformatted(true);
    area->SetText("a\n\nb");
    // The converted text is "\na\n\nb", so the blank line of the source sits at index 2; without
    // preformatting it would be dropped.
    ASSERT_EQ(area->GetLines().size(), 4u);
    EXPECT_EQ(area->GetLines()[2].text, "");
    EXPECT_EQ(area->GetCursorOffset(), 0u);
    area->InsertText("typed");
    EXPECT_EQ(area->GetLines()[1].text, "a") << "read-only";
}

TEST(GUITextAreaHTML, ALongUnclosedHeadingIsShownAsText) {
    const std::string body(200000, 'x');
    // Without a closing tag there is no heading to mark: the tag goes, no size marks are added,
    // and the 200000 characters stay whole.
    EXPECT_EQ(v::GUITextAreaHTML::Convert("<h1>" + body, false), "\n" + body);
}

} // namespace
