#pragma once

// Word boundaries of the text views, shared by the field and the area. A word character is an
// ASCII letter, digit or underscore; every other code point, spaces and all non-ASCII text
// included, is a non-word character. Columns count code points of valid UTF-8 (the views mend
// their text before it gets here). Stateless; any thread.

#include <cstddef>
#include <string>

namespace v::textwords {

/// An ASCII letter, digit or underscore.
bool IsWordByte(unsigned char c);

/// The column just past the first run of word characters at or after column; npos when no word
/// character follows.
std::size_t EndOfNextWord(const std::string& line, std::size_t column);

/// The column where the last run of word characters before column starts; npos when no word
/// character precedes.
std::size_t StartOfPreviousWord(const std::string& line, std::size_t column);

/// The word, or the run of non-word characters, at a column: when a space lies right before or
/// right at the column, the non-word run around it up to the nearest word characters or the line's
/// ends; otherwise the word run around it. Returns {start column, end column}.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};
Span SpanAt(const std::string& line, std::size_t column);

/// The start column of the word being typed just before column: the word run ending at column,
/// or, when a space precedes column, the run of non-word characters before it.
std::size_t PrefixStart(const std::string& line, std::size_t column);

/// The byte index of a column (the size of the line for a column past its end); with from, of
/// the column counted from the code point that starts at byte from.
std::size_t ByteOfColumn(const std::string& line, std::size_t column, std::size_t from = 0);

} // namespace v::textwords
