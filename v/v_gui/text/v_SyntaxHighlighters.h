#pragma once

// The framework's highlighters: GLSL, HLSL, Metal shading language, SPIR-V assembly and Lua.
// Each is a table of regular-expression rules compiled and studied once, in its constructor
// (a pattern that did not compile would throw Poco::RegularExpressionException from there; the
// fixed ones all compile). Highlight cuts out the comments (and in Lua the strings), runs every
// rule as one global substitution over the line, in table order, and puts the cut-out text back
// in green. Patterns are ASCII: a word character is a letter, digit or underscore, and every
// other byte, UTF-8 ones included, is not. Main thread only; immutable after construction.

#include "v_gui/text/v_SyntaxHighlighting.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace v {

/// Colour templates of the rules, in Poco's substitution syntax ($0 the match, $1 group 1).
namespace highlight {
inline constexpr std::string_view kKeyword = "\x1B"
                                             "cffff00ff"
                                             "\x1B"
                                             "$1"
                                             "\x1B"
                                             "c"
                                             "\x1B";
inline constexpr std::string_view kType = "\x1B"
                                          "cee61c9ff"
                                          "\x1B"
                                          "$1"
                                          "\x1B"
                                          "c"
                                          "\x1B";
inline constexpr std::string_view kFunction = "\x1B"
                                              "c66D9EFFF"
                                              "\x1B"
                                              "$0"
                                              "\x1B"
                                              "c"
                                              "\x1B";
inline constexpr std::string_view kNumber = "\x1B"
                                            "cAE81FFFF"
                                            "\x1B"
                                            "$0"
                                            "\x1B"
                                            "c"
                                            "\x1B";
/// Lua's calls: the name coloured, the character after it put back uncoloured.
inline constexpr std::string_view kLuaFunction = "\x1B"
                                                 "c66D9EFFF"
                                                 "\x1B"
                                                 "$1"
                                                 "\x1B"
                                                 "c"
                                                 "\x1B"
                                                 "$2";
} // namespace highlight

/// The colours of the traffic logs' words, each template wrapping the whole match.
namespace logcolour {
inline constexpr std::string_view kConnect = "\x1B"
                                             "cFFFF00FF"
                                             "\x1B"
                                             "$0"
                                             "\x1B"
                                             "c"
                                             "\x1B";
inline constexpr std::string_view kKind = "\x1B"
                                          "cEE61C9FF"
                                          "\x1B"
                                          "$0"
                                          "\x1B"
                                          "c"
                                          "\x1B";
inline constexpr std::string_view kDirection = "\x1B"
                                               "c78C76AFF"
                                               "\x1B"
                                               "$0"
                                               "\x1B"
                                               "c"
                                               "\x1B";
inline constexpr std::string_view kField = "\x1B"
                                           "c66D9EFFF"
                                           "\x1B"
                                           "$0"
                                           "\x1B"
                                           "c"
                                           "\x1B";
inline constexpr std::string_view kDimmed = "\x1B"
                                            "cFFFFFF88"
                                            "\x1B"
                                            "$0"
                                            "\x1B"
                                            "c"
                                            "\x1B";
} // namespace logcolour

/// A highlighter made of a table: expressions whose matches are cut out, in order (restored in
/// the reverse order), and substitution rules applied between.
class RuleHighlighting : public SyntaxHighlighting {
public:
    struct Rule {
        std::string_view pattern;
        std::string_view replacement;
    };

    ~RuleHighlighting() override;
    void Highlight(std::string& line) override;

protected:
    RuleHighlighting(std::string name, const std::vector<std::string_view>& cutOut,
                     const std::vector<Rule>& rules);

private:
    struct Compiled;
    std::vector<std::unique_ptr<Compiled>> mCutOut;
    std::vector<std::unique_ptr<Compiled>> mRules;
};

class SyntaxHighlightingGLSL : public RuleHighlighting {
public:
    SyntaxHighlightingGLSL();
};

class SyntaxHighlightingHLSL : public RuleHighlighting {
public:
    SyntaxHighlightingHLSL();
};

class SyntaxHighlightingMTLSL : public RuleHighlighting {
public:
    SyntaxHighlightingMTLSL();
};

class SyntaxHighlightingSPV : public RuleHighlighting {
public:
    SyntaxHighlightingSPV();
};

class SyntaxHighlightingLua : public RuleHighlighting {
public:
    SyntaxHighlightingLua();
};

// The traffic logs' highlighters: nothing is cut out; the direction words go first, then the
// connect words, the kinds, the field names and last the brackets and the word MARKER, dimmed.
// Inserted escapes hold none of these words or brackets, and the escape byte is not a word
// character, so a later rule only ever matches words of the line itself.

class SyntaxHighlightingMIDILog : public RuleHighlighting {
public:
    SyntaxHighlightingMIDILog();
};

class SyntaxHighlightingOSCLog : public RuleHighlighting {
public:
    SyntaxHighlightingOSCLog();
};

class SyntaxHighlightingGamePadLog : public RuleHighlighting {
public:
    SyntaxHighlightingGamePadLog();
};

} // namespace v
