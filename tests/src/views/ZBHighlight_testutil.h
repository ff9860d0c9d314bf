#pragma once

// What the highlighters write around a coloured piece of text: the colour escape of text drawing
// (ESC 'c' RRGGBBAA ESC), the text, and the reset (ESC 'c' ESC).

#include <string>

namespace highlighttest {

inline std::string Coloured(const std::string& colour, const std::string& text) {
    return "\x1B"
           "c" +
           colour + "\x1B" + text +
           "\x1B"
           "c"
           "\x1B";
}

} // namespace highlighttest
