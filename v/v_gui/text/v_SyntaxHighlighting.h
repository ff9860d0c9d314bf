#pragma once

// The base of every syntax highlighter: it turns one line of plain text into the same line with
// inline colour escapes, which the 2D text drawing renders in colour and skips when it measures.
// Text views call it while drawing, once per visible line, on a copy of the line. Main thread only.

#include <string>

namespace v {

class SyntaxHighlighting {
public:
    virtual ~SyntaxHighlighting() = default;

    /// Rewrites the line in place, adding colour escapes and nothing else.
    virtual void Highlight(std::string& line) = 0;
};

} // namespace v
