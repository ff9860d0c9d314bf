#include <v_gui/text/v_SyntaxHighlighters.h>
#include <v_gui/text/v_SyntaxHighlighting.h>

#include <Poco/RegularExpression.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Expected lines are written with '^' for the escape byte 0x1B.
std::string E(std::string text) {
    for (char& c : text)
        if (c == '^')
            c = '\x1B';
    return text;
}

// The line without its escapes: every ESC ... ESC span removed.
std::string WithoutEscapes(const std::string& line) {
    std::string plain;
    bool inEscape = false;
    for (char c : line) {
        if (c == '\x1B')
            inEscape = !inEscape;
        else if (!inEscape)
            plain += c;
    }
    return plain;
}

std::unique_ptr<v::SyntaxHighlighting> Make(const std::string& language) {
    if (language == "GLSL")
        return std::make_unique<v::SyntaxHighlightingGLSL>();
    if (language == "HLSL")
        return std::make_unique<v::SyntaxHighlightingHLSL>();
    if (language == "MTLSL")
        return std::make_unique<v::SyntaxHighlightingMTLSL>();
    if (language == "SPV")
        return std::make_unique<v::SyntaxHighlightingSPV>();
    return std::make_unique<v::SyntaxHighlightingLua>();
}

struct Case {
    const char* language;
    std::string line;
    std::string expected; // with '^' for ESC
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // A declaration: the number, the type, the separator and the comment, which no rule reaches.
        {"GLSL", "float x = 1.5; // c",
         "^cee61c9ff^float^c^ x = ^cAE81FFFF^1.5^c^^cffff00ff^;^c^ ^c78c76aff^// c^c^"},
        // Digits inside a word are no number.
        {"GLSL", "vec3", "^cee61c9ff^vec3^c^"},
        // A number needs a word boundary on both sides.
        {"GLSL", "1.5f", "^cAE81FFFF^1^c^.5f"},
        {"GLSL", ".5", ".^cAE81FFFF^5^c^"},
        // A keyword inside a comment: the comment is wrapped once, nothing inside it.
        {"GLSL", "x; // if return 2", "x^cffff00ff^;^c^ ^c78c76aff^// if return 2^c^"},
        // A preprocessor line counts as a comment.
        {"GLSL", "#version 150", "^c78c76aff^#version 150^c^"},
        {"GLSL", "gl_FragColor = mix(a, b);",
         "^c66D9EFFF^gl_FragColor^c^ = ^c66D9EFFF^mix^c^(a^cffff00ff^,^c^ b)^cffff00ff^;^c^"},
        {"GLSL", "", ""},
        {"GLSL", "no match here", "no match here"},
        {"HLSL", "float4 p : POSITION;", "^cee61c9ff^float4^c^ p : ^c66D9EFFF^POSITION^c^^cffff00ff^;^c^"},
        {"HLSL", "static float2 uv = lerp(a, b, 0.5);",
         "^cffff00ff^static^c^ ^cee61c9ff^float2^c^ uv = ^c66D9EFFF^lerp^c^(a^cffff00ff^,^c^ "
         "b^cffff00ff^,^c^ ^cAE81FFFF^0.5^c^)^cffff00ff^;^c^"},
        {"MTLSL", "float4 pos [[position]];",
         "^cee61c9ff^float4^c^ pos [[^c66D9EFFF^position^c^]]^cffff00ff^;^c^"},
        {"MTLSL", "vertex VOut main0(uint vid [[vertex_id]])",
         "^cffff00ff^vertex^c^ VOut main0(^cee61c9ff^uint^c^ vid [[vertex_id]])"},
        {"SPV", "%1 = OpTypeFloat 32", "%^cAE81FFFF^1^c^ = ^c66D9EFFF^OpTypeFloat^c^ ^cAE81FFFF^32^c^"},
        {"SPV", "OpCapability Shader ; c", "^c66D9EFFF^OpCapability^c^ ^cffff00ff^Shader^c^ ; c"},
        {"SPV", "OpEntryPoint Fragment %4 // main",
         "^c66D9EFFF^OpEntryPoint^c^ ^cee61c9ff^Fragment^c^ %^cAE81FFFF^4^c^ ^c78c76aff^// main^c^"},
        // A call: the name coloured, the parenthesis after the reset.
        {"Lua", "print(x)", "^c66D9EFFF^print^c^(x)"},
        {"Lua", "local n = math.floor(v)", "^cffff00ff^local^c^ n = ^c66D9EFFF^math.floor^c^(v)"},
        {"Lua", "local x = 10", "^cffff00ff^local^c^ x = ^cAE81FFFF^10^c^"},
        // Comments are cut before strings: a "--" inside a string starts a comment.
        {"Lua", "s = \"a -- b\"", "s = \"a ^c78c76aff^-- b\"^c^"},
        // A string and a comment each come back in their own place.
        {"Lua", "x = 'a' -- c", "x = ^c78c76aff^'a'^c^ ^c78c76aff^-- c^c^"},
        {"Lua", "print(\"1 if\", 'end')", "^c66D9EFFF^print^c^(^c78c76aff^\"1 if\"^c^, ^c78c76aff^'end'^c^)"},
        {"Lua", "if a then return end",
         "^cffff00ff^if^c^ a ^cffff00ff^then^c^ ^cffff00ff^return^c^ ^cffff00ff^end^c^"},
        {"Lua", "local c = ColorRGBA(1, 0, 0, 1)",
         "^cffff00ff^local^c^ c = ^cee61c9ff^ColorRGBA^c^(^cAE81FFFF^1^c^, ^cAE81FFFF^0^c^, "
         "^cAE81FFFF^0^c^, ^cAE81FFFF^1^c^)"},
        {"Lua", "", ""},
        // A line that held the placeholder byte gets the first saved match there.
        {"GLSL", "\x1A // c", "^c78c76aff^// c^c^ \x1A"},
    };
    return cases;
}

TEST(SyntaxHighlighting, LinesComeOutWithTheirColourEscapesByteForByte) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.line);
        auto highlighter = Make(c.language);
        EXPECT_EQ(highlighter->GetName(), c.language);
        std::string line = c.line;
        highlighter->Highlight(line);
        EXPECT_EQ(line, E(c.expected));
        // Only escapes are added: the text itself stays as it was (a line that held the
        // placeholder byte excepted).
        if (c.line.find('\x1A') == std::string::npos) {
            EXPECT_EQ(WithoutEscapes(line), c.line);
        }
        // A highlighter keeps nothing between calls.
        std::string again = c.line;
        highlighter->Highlight(again);
        EXPECT_EQ(again, line);
    }
}

TEST(SyntaxHighlighting, TheTemplatesAreTheColourSwitchesOfThePalette) {
    EXPECT_EQ(v::highlight::kKeyword, E("^cffff00ff^$1^c^"));
    EXPECT_EQ(v::highlight::kType, E("^cee61c9ff^$1^c^"));
    EXPECT_EQ(v::highlight::kFunction, E("^c66D9EFFF^$0^c^"));
    EXPECT_EQ(v::highlight::kNumber, E("^cAE81FFFF^$0^c^"));
    EXPECT_EQ(v::highlight::kLuaFunction, E("^c66D9EFFF^$1^c^$2"));
    EXPECT_EQ(v::highlight::kLuaFunction.size(), 18u);
    for (auto t :
         {v::highlight::kKeyword, v::highlight::kType, v::highlight::kFunction, v::highlight::kNumber})
        EXPECT_EQ(t.size(), 16u);
    EXPECT_EQ(v::SyntaxHighlighting::kPlaceholder, std::string(1, '\x1A'));
}

TEST(SyntaxHighlighting, ExtractMatchesLeavesOnePlaceholderPerMatchInTextOrder) {
    const Poco::RegularExpression digits("[0-9]+");
    std::string text = "a1b22c333";
    std::vector<std::string> matches{"kept"};
    v::SyntaxHighlighting::ExtractMatches(text, digits, matches);
    EXPECT_EQ(text, "a\x1A"
                    "b\x1A"
                    "c\x1A");
    EXPECT_EQ(matches, (std::vector<std::string>{"kept", "1", "22", "333"}));

    std::string empty;
    matches.clear();
    v::SyntaxHighlighting::ExtractMatches(empty, digits, matches);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(matches.empty());

    // An expression that can match nothing at all must not spin.
    const Poco::RegularExpression maybe("x*");
    std::string text2 = "abc";
    v::SyntaxHighlighting::ExtractMatches(text2, maybe, matches);
    EXPECT_EQ(text2, "abc");
    EXPECT_TRUE(matches.empty());
}

TEST(SyntaxHighlighting, RestoreMatchesWrapsEachAndStopsWhenNoPlaceholderIsLeft) {
    std::string text = "a\x1A"
                       "b\x1A";
    v::SyntaxHighlighting::RestoreMatches(text, {"1", "2"}, "<", ">");
    EXPECT_EQ(text, "a<1>b<2>");

    // More matches than placeholders: the rest is dropped, nothing past the end is touched.
    std::string short1 = "x\x1A";
    v::SyntaxHighlighting::RestoreMatches(short1, {"1", "2", "3"}, "<", ">");
    EXPECT_EQ(short1, "x<1>");
    std::string none = "plain";
    v::SyntaxHighlighting::RestoreMatches(none, {"1"}, "<", ">");
    EXPECT_EQ(none, "plain");

    // The search for the next placeholder starts where the previous match went in.
    std::string inner = "\x1A"
                        "\x1A";
    v::SyntaxHighlighting::RestoreMatches(inner, {"\x1A", "z"}, "", "");
    EXPECT_EQ(inner, "z\x1A");
}

TEST(SyntaxHighlighting, ExtractedAndRestoredTextComesBackWrapped) {
    const Poco::RegularExpression comment("(--.*)$");
    std::string text = "x = 1 -- one";
    std::vector<std::string> matches;
    v::SyntaxHighlighting::ExtractMatches(text, comment, matches);
    ASSERT_EQ(text, "x = 1 \x1A");
    v::SyntaxHighlighting::RestoreMatches(text, matches, v::SyntaxHighlighting::kCommentPrefix,
                                          v::SyntaxHighlighting::kReset);
    EXPECT_EQ(text, E("x = 1 ^c78c76aff^-- one^c^"));
}

} // namespace
