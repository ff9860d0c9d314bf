#include "v_base/v_Text.h"

#include "v_base/v_EnumText.h"
#include "v_base/v_File.h"

#include <Poco/Exception.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>
#include <utf8.h>

#include <string>
#include <vector>

namespace {

// Four code points encoded in 1, 2, 3 and 4 bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
const std::string kE = "\xC3\xA9";             // U+00E9
const std::string kEuro = "\xE2\x82\xAC";      // U+20AC
const std::string kSmile = "\xF0\x9F\x98\x80"; // U+1F600
const std::string kFFFD = "\xEF\xBF\xBD";      // replacement character
const std::string kSix = kMixed + "bc";        // six code points

struct ValidityCase {
    std::string text;
    bool valid;
    size_t length;
};

TEST(TextUTF8, LengthAndValidity) {
    const std::vector<ValidityCase> cases = {
        {"", true, 0},
        {kMixed, true, 4},
        {"ab\xC3", false, 0}, // cut off at the end
        {"a\xFF"
         "b",
         false, 0},                        // invalid lead byte
        {"\xC0\x80", false, 0},            // overlong NUL
        {"\xED\xA0\x80", false, 0},        // surrogate
        {"\xF4\x90\x80\x80", false, 0},    // above U+10FFFF
        {"\x80", false, 0},                // lone continuation byte
        {std::string("a\0b", 3), true, 3}, // NUL is a code point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text));
        EXPECT_EQ(v::IsValidUTF8(c.text), c.valid);
        EXPECT_EQ(v::UTF8Length(c.text), c.length);
    }
}

struct SubstringCase {
    std::string text;
    int start;
    int count;
    std::string expected;
};

TEST(TextUTF8, Substring) {
    const std::vector<SubstringCase> cases = {
        {kSix, 4, 3, "bc"},       // count reaches past the end: the rest
        {kSix, 7, -1, ""},        // start past the end
        {kSix, 6, -1, ""},        // start at the end
        {kSix, 1, 0, ""},         // count 0
        {kSix, 1, 2, kE + kEuro}, // in the middle
        {kSix, 0, -1, kSix},      // everything
        {kSix, 3, 1, kSmile},     // a 4-byte code point alone
        {"ab\xFF"
         "cd",
         1, 3,
         "b\xFF"
         "cd"}, // invalid after the start: the rest
        {"ab\xFF"
         "cd",
         3, 1, ""},         // invalid before the start
        {"abc", -1, 1, ""}, // negative start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.count));
        EXPECT_EQ(v::UTF8Substring(c.text, c.start, c.count), c.expected);
    }
}

struct EditCase {
    std::string text;
    int position;
    int count; // Erase only
    std::string expected;
};

TEST(TextUTF8, Insert) {
    const std::vector<EditCase> cases = {
        {kMixed, 4, 0, kMixed + "X"},                    // at the length: appends
        {kMixed, 5, 0, kMixed},                          // past the end: unchanged
        {kMixed, 2, 0, "a" + kE + "X" + kEuro + kSmile}, // between code points, not bytes
        {kMixed, 0, 0, "X" + kMixed},
        {"a\xFF"
         "b",
         3, 0,
         "a\xFF"
         "b"}, // invalid before the position
        {"", 0, 0, "X"},
        {"abc", -1, 0, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text) + " at " + std::to_string(c.position));
        std::string text = c.text;
        v::UTF8Insert(text, "X", c.position);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TextUTF8, Erase) {
    const std::vector<EditCase> cases = {
        {kMixed, 2, -1, "a" + kE},    // count -1 cuts at the position
        {kMixed, 1, 2, "a" + kSmile}, // removes whole code points
        {kMixed, 3, 2, kMixed},       // count runs past the end: unchanged
        {kMixed, 5, 1, kMixed},       // position past the end: unchanged
        {kMixed, 4, -1, kMixed},      // nothing after the end
        {kMixed, 0, 0, kMixed},
        {"ab\xFF"
         "c",
         0, -1,
         "ab\xFF"
         "c"}, // invalid sequence in the range: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text) + " at " + std::to_string(c.position) + " count " +
                     std::to_string(c.count));
        std::string text = c.text;
        v::UTF8Erase(text, c.position, c.count);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TextUTF8, Reverse) {
    EXPECT_EQ(v::UTF8Reverse(kMixed), kSmile + kEuro + kE + "a");
    EXPECT_EQ(v::UTF8Reverse("a"), "a");
    EXPECT_EQ(v::UTF8Reverse(""), "");
    EXPECT_EQ(v::UTF8Reverse("ab"), "ba");
    // Invalid text is an error of the UTF-8 library, also a stray continuation byte after a valid sequence.
    EXPECT_THROW(v::UTF8Reverse("ab\xFF"), utf8::exception);
    EXPECT_THROW(v::UTF8Reverse(kE + "\xA9"), utf8::exception);
    EXPECT_THROW(v::UTF8Reverse("a\xE2\x82"), utf8::exception);
}

TEST(TextUTF8, ReplaceInvalidAndStripNonASCII) {
    const std::vector<std::pair<std::string, std::string>> replace = {
        {"a\xFF"
         "b",
         "a" + kFFFD + "b"},            // invalid lead byte alone
        {"a\xE2\x82", "a" + kFFFD},     // cut off at the end: one replacement
        {"\xC0\x80x", kFFFD + "x"},     // overlong, with its continuation byte
        {"\xED\xA0\x80y", kFFFD + "y"}, // surrogate
        {"\xFF\xFF", kFFFD + kFFFD},
        {kMixed, kMixed}, // valid text unchanged
        {"", ""},
    };
    for (const auto& [in, out] : replace) {
        SCOPED_TRACE(v::QuoteString(in));
        EXPECT_EQ(v::ReplaceInvalidUTF8(in), out);
        EXPECT_TRUE(v::IsValidUTF8(v::ReplaceInvalidUTF8(in)));
    }
    EXPECT_EQ(v::StripNonASCII("x" + kMixed + "yz"), "xayz");
    EXPECT_EQ(v::StripNonASCII("ab\xFF"
                               "cd"),
              "ab"); // stops at the first invalid sequence
}

TEST(TextConversions, WideRoundTrip) {
    const v::WideString wide = v::ToWide(kMixed);
    // U+1F600 needs a surrogate pair in UTF-16.
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0x20AC);
    EXPECT_EQ(wide[3], 0xD83D);
    EXPECT_EQ(wide[4], 0xDE00);
    EXPECT_EQ(v::FromWide(wide), kMixed);
    EXPECT_TRUE(v::ToWide("").empty());
}

TEST(TextConversions, LineEndings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"\r\r\n\n", "\n\n\n"},
        {"\r", "\n"},
        {"no line end", "no line end"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(v::QuoteString(in));
        EXPECT_EQ(v::ConvertLineEndingsToLF(in), out);
        // The platform line end here is LF.
        EXPECT_EQ(v::ConvertLineEndingsToPlatform(in), out);
    }
    // Longer than one copy block, with a CR LF across the block boundary.
    std::string big(8191, 'x');
    big += "\r\n";
    big += std::string(9000, 'y');
    big += "\r";
    std::string expected(8191, 'x');
    expected += "\n";
    expected += std::string(9000, 'y');
    expected += "\n";
    EXPECT_EQ(v::ConvertLineEndingsToLF(big), expected);
}

TEST(TextFormatting, ExpandTabs) {
    struct Case {
        std::string text;
        int width;
        int column;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\t", 4, 3, " "},        {"\t", 4, 4, "    "},
        {"a\tb", 4, 0, "a   b"},  {"ab\n\tc", 4, 2, "ab\n    c"}, // a line feed resets the column
        {"\t\t", 3, 0, "      "}, {"abc", 8, 0, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text));
        EXPECT_EQ(v::ExpandTabs(c.text, c.width, c.column), c.expected);
    }
}

TEST(TextFormatting, PadCountSplit) {
    EXPECT_EQ(v::PadString("ab", '.', 5, true), "ab...");
    EXPECT_EQ(v::PadString("ab", '.', 5, false), "...ab");
    EXPECT_EQ(v::PadString("abcdef", '.', 3, true), "abcdef");
    std::string s = "7";
    v::PadStringInPlace(s, '0', 3, false);
    EXPECT_EQ(s, "007");

    EXPECT_EQ(v::CountLeading("---a-", '-'), 3u);
    EXPECT_EQ(v::CountLeading("a--", '-'), 0u);
    EXPECT_EQ(v::CountLeading("", '-'), 0u);

    using Pieces = std::vector<std::string>;
    EXPECT_EQ(v::SplitBySize("abcde", 2), (Pieces{"ab", "cd", "e"}));
    EXPECT_EQ(v::SplitBySize("abcd", 2), (Pieces{"ab", "cd"}));
    EXPECT_EQ(v::SplitBySize("abc", 0), Pieces{});
    EXPECT_EQ(v::SplitBySize("", 3), Pieces{});
}

TEST(TextFormatting, HexAndQuote) {
    EXPECT_EQ(v::BytesToHexString(std::string("\x00\xFF\x1A", 3)), "00FF1A");
    EXPECT_EQ(v::BytesToHexString(""), "");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x01", "\"\\001\""},
        {"\a\b\t\n\v\f\r", "\"\\a\\b\\t\\n\\v\\f\\r\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"\x7F\x1F", "\"\\177\\037\""},
        {kE, "\"" + kE + "\""}, // bytes of 128 and above are copied
        {std::string(1, '\0'), "\"\\000\""},
        {"", "\"\""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(v::QuoteString(in), out);
    }
}

TEST(TextFormatting, Hashes) {
    struct Case {
        const char* text;
        uint32_t djb2;
        uint32_t sdbm;
    };
    const std::vector<Case> cases = {
        {"", 5381u, 0u},
        {"abc", 193485963u, 807794786u},
        {"a", 177670u, 97u},
        // Bytes count as signed: 0xFF adds -1.
        {"\xFF", 177572u, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(v::QuoteString(c.text));
        EXPECT_EQ(v::HashDJB2(c.text), c.djb2);
        EXPECT_EQ(v::HashSDBM(c.text), c.sdbm);
    }
}

class TextFileTest : public ::testing::Test {
protected:
    Poco::TemporaryFile mFile;
};

TEST_F(TextFileTest, ReadsAnyLineEndAsLF) {
    v::WriteFile("a\r\nb\rc\nd", mFile.path());
    EXPECT_EQ(v::ReadFileText(mFile.path()), "a\nb\nc\nd");
}

TEST_F(TextFileTest, WritesPlatformLineEnds) {
    v::WriteFileText("a\nb", mFile.path());
    EXPECT_EQ(v::ReadFile(mFile.path()), "a\nb");
    v::WriteFileText("c\r\nd\re", mFile.path());
    EXPECT_EQ(v::ReadFile(mFile.path()), "c\nd\ne");
    EXPECT_EQ(v::ReadFileText(mFile.path()), "c\nd\ne");
}

TEST_F(TextFileTest, MissingFileThrows) {
    EXPECT_THROW(v::ReadFileText(mFile.path() + ".missing"), Poco::FileException);
    EXPECT_THROW(v::WriteFileText("x", mFile.path() + ".dir/missing/file"), Poco::FileException);
}

} // namespace

namespace {

TEST(TextASCIICase, OnlyASCIILettersChange) {
    const std::string mixed =
        std::string("aZ09_-\xC3\xA9\xC3\x89\xC3\x9F{@[`", 16) + std::string(1, '\0') + "q";
    EXPECT_EQ(v::ToUpperASCII(mixed),
              std::string("AZ09_-\xC3\xA9\xC3\x89\xC3\x9F{@[`", 16) + std::string(1, '\0') + "Q");
    EXPECT_EQ(v::ToLowerASCII(mixed),
              std::string("az09_-\xC3\xA9\xC3\x89\xC3\x9F{@[`", 16) + std::string(1, '\0') + "q");
    EXPECT_EQ(v::ToUpperASCII(""), "");
    EXPECT_EQ(v::ToLowerASCII("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(v::ToUpperASCII("abcdefghijklmnopqrstuvwxyz"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

enum class Shape : uint8_t { ROUND = 1, SQUARE = 200 };

TEST(TextEnumTable, NamesReadBothWaysAndUnknownsFallBack) {
    const v::EnumText<Shape, 3> shapes = {
        {{
            {Shape::ROUND, "ROUND"},
            {Shape::SQUARE, "SQUARE"},
            {Shape::SQUARE, "BOXY"},
        }},
        Shape::ROUND,
        "NONE",
    };
    EXPECT_EQ(shapes.ToString(Shape::SQUARE), "SQUARE"); // the first name of a code
    EXPECT_EQ(shapes.ToString(200), "SQUARE");
    // A wide or negative number never wraps onto a member.
    for (const int64_t code : {int64_t{0}, int64_t{-56}, int64_t{456}, int64_t{200} + 256})
        EXPECT_EQ(shapes.ToString(code), "NONE") << code;
    EXPECT_TRUE(shapes.Contains(1));
    EXPECT_FALSE(shapes.Contains(257));
    EXPECT_FALSE(shapes.Contains(-255));

    EXPECT_EQ(shapes.FromString("square"), Shape::SQUARE);
    EXPECT_EQ(shapes.FromString("Boxy"), Shape::SQUARE);
    for (const std::string text : {"", "NONE", " ROUND", "SQUARE ", "\xC5\xBFQUARE", "SQUARES"})
        EXPECT_EQ(shapes.FromString(text), Shape::ROUND) << text;
    EXPECT_EQ(shapes.FromString(std::string("SQUARE\0", 7)), Shape::ROUND);
}

} // namespace
