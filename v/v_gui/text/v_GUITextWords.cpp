/*
 * Finds word boundaries by walking UTF-8 bytes while counting code points. The queries turn their
 * column into a byte index with ByteOfColumn and count runs from there with CountForward or
 * CountBackward. Both move the index they are given, so a second call goes on where the first
 * stopped. The counts, added or subtracted, give the resulting column.
 */
#include "v_gui/text/v_GUITextWords.h"

#include <algorithm>

namespace v::textwords {

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

namespace {

// UTF-8 continuation bytes have 10 as their top two bits, which the mask 0xC0 isolates.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The byte index where the code point that ends at byte index `end` starts.
std::size_t PreviousStart(const std::string& line, std::size_t end) {
    // Needs end of at least 1, since 0 would wrap around; the callers test for that first.
    std::size_t i = end - 1;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(line[i])))
        --i;
    return i;
}

// Code points [from, to) that satisfy `word` (or not), counted forwards from `from` until the
// first that does not; returns the count and leaves `from` at the stop.
template <bool Word>
std::size_t CountForward(const std::string& line, std::size_t& from) {
    std::size_t count = 0;
    while (from < line.size()) {
        const auto c = static_cast<unsigned char>(line[from]);
        if (IsWordByte(c) != Word)
            break;
        ++from;
        while (from < line.size() && IsContinuation(static_cast<unsigned char>(line[from])))
            ++from;
        ++count;
    }
    return count;
}

// Mirror of CountForward: leaves `to` at the start of the last code point counted.
template <bool Word>
std::size_t CountBackward(const std::string& line, std::size_t& to) {
    std::size_t count = 0;
    while (to > 0) {
        const std::size_t start = PreviousStart(line, to);
        if (IsWordByte(static_cast<unsigned char>(line[start])) != Word)
            break;
        to = start;
        ++count;
    }
    return count;
}

} // namespace

std::size_t ByteOfColumn(const std::string& line, std::size_t column, std::size_t from) {
    std::size_t i = std::min(from, line.size());
    for (std::size_t c = 0; c < column && i < line.size(); ++c) {
        ++i;
        while (i < line.size() && IsContinuation(static_cast<unsigned char>(line[i])))
            ++i;
    }
    return i;
}

std::size_t EndOfNextWord(const std::string& line, std::size_t column) {
    std::size_t at = ByteOfColumn(line, column);
    const std::size_t gap = CountForward<false>(line, at);
    const std::size_t word = CountForward<true>(line, at);
    // A column past the end of the line also finds no word and leaves here, so the sum below
    // starts from a column within the line. For "ab  cd" and column 2 it is 2 + 2 + 2 = 6.
    if (word == 0)
        return std::string::npos;
    return column + gap + word;
}

std::size_t StartOfPreviousWord(const std::string& line, std::size_t column) {
    std::size_t at = ByteOfColumn(line, column);
    std::size_t before = 0;
    // Counted from the text because ByteOfColumn clamps: for "ab" and column 9, before is 2, where
    // subtracting from 9 would give a wrong column.
    for (std::size_t i = at; i > 0; i = PreviousStart(line, i))
        ++before;
    const std::size_t gap = CountBackward<false>(line, at);
    const std::size_t word = CountBackward<true>(line, at);
    if (word == 0)
        return std::string::npos;
    return before - gap - word;
}

Span SpanAt(const std::string& line, std::size_t column) {
    const std::size_t at = ByteOfColumn(line, column);
    std::size_t before = 0;
    for (std::size_t i = at; i > 0; i = PreviousStart(line, i))
        ++before;
    const bool spaceAfter = at < line.size() && line[at] == ' ';
    const bool spaceBefore = at > 0 && line[PreviousStart(line, at)] == ' ';
    // Next to a space the non-word run is taken, otherwise the word run.
    const bool word = !(spaceAfter || spaceBefore);
    // Both counts start at the same place, so each needs its own index to move. In "foo bar",
    // column 5 gives {4, 7} and column 3, at the space, {3, 4}.
    std::size_t forward = at;
    std::size_t backward = at;
    const std::size_t right = word ? CountForward<true>(line, forward) : CountForward<false>(line, forward);
    const std::size_t left =
        word ? CountBackward<true>(line, backward) : CountBackward<false>(line, backward);
    return {before - left, before + right};
}

std::size_t PrefixStart(const std::string& line, std::size_t column) {
    std::size_t at = ByteOfColumn(line, column);
    std::size_t before = 0;
    for (std::size_t i = at; i > 0; i = PreviousStart(line, i))
        ++before;
    // Only a space counts here: after "foo." the word run is empty and the result is column
    // itself, 4.
    const bool space = at > 0 && line[PreviousStart(line, at)] == ' ';
    const std::size_t left = space ? CountBackward<false>(line, at) : CountBackward<true>(line, at);
    return before - left;
}

} // namespace v::textwords
