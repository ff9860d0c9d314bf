#pragma once

// The base of every syntax highlighter: it turns one line of plain text into the same line with
// inline colour escapes, which the 2D text drawing renders in colour and skips when it measures.
// Text views call it while drawing, on a copy of a visible line, so the stored text never holds
// an escape; they may keep the coloured copy until the line's text changes, so the result must
// depend on the line alone. Main thread only.
//
// A colour switch is ESC 'c' RRGGBBAA ESC (11 bytes), a reset to the text's own colour ESC 'c' ESC.
// Highlighters are chains of regular-expression substitutions; text later rules must not touch
// (comments, string literals) is cut out first, leaving one placeholder byte (0x1A) per match,
// and put back, coloured, at the end. A highlighter keeps no state between calls. Whoever creates
// one owns it; views that draw with it only borrow it.

#include <string>
#include <string_view>
#include <vector>

namespace Poco {
class RegularExpression;
}

namespace v {

class SyntaxHighlighting {
public:
    /// The byte left where ExtractMatches took a match out.
    static constexpr std::string_view kPlaceholder = "\x1A";
    /// The colour escapes of cut-out text: green, and the reset.
    static constexpr std::string_view kCommentPrefix = "\x1B"
                                                       "c78c76aff"
                                                       "\x1B";
    static constexpr std::string_view kReset = "\x1B"
                                               "c"
                                               "\x1B";

    virtual ~SyntaxHighlighting();

    /// The language's short name ("GLSL", "Lua", ...).
    const std::string& GetName() const { return mName; }

    /// Rewrites the line in place, adding colour escapes and nothing else.
    virtual void Highlight(std::string& line) = 0;

    /// Moves every match of the expression out of the text, in text order, appending each to
    /// matches and leaving one placeholder in its place; the search goes on at the placeholder.
    /// An empty match ends the operation (no fixed rule has one; it would never advance).
    static void ExtractMatches(std::string& text, const Poco::RegularExpression& expression,
                               std::vector<std::string>& matches);

    /// Puts the matches back in list order, each wrapped in prefix and suffix, at the first
    /// placeholder at or after where the previous one went. When no placeholder is left for a
    /// match, restoring stops there.
    static void RestoreMatches(std::string& text, const std::vector<std::string>& matches,
                               std::string_view prefix, std::string_view suffix);

protected:
    explicit SyntaxHighlighting(std::string name) : mName(std::move(name)) {}

private:
    std::string mName;
};

} // namespace v
