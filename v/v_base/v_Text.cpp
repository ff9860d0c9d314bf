/*
 * Turns text from one form into another: between UTF-8 and UTF-16, between line ends, and into
 * padded, split, quoted or hashed forms. The functions that take code-point positions walk the
 * bytes one validated sequence at a time and then work on the byte range between two iterators, so
 * their cost grows with the distance walked. Reading a text file passes its bytes through the
 * conversion to LF, and writing one passes the text through the conversion to the platform's line
 * end first. The formatting and hashing functions work on single bytes and do not decode UTF-8.
 */
#include "v_base/v_Text.h"

#include "v_base/v_File.h"

#include <Poco/LineEndingConverter.h>
#include <Poco/Logger.h>
#include <Poco/StreamCopier.h>
#include <Poco/UnicodeConverter.h>

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace v {

namespace {

// The line end of text inside the program.
constexpr const char* kInternalLineEnd = "\n";

// Compares the characters, not the pointers: two equal literals may have different addresses.
bool PlatformLineEndDiffers() {
    return std::strcmp(kPlatformLineEnd, kInternalLineEnd) != 0;
}

// Advances `it` by `count` valid code points; false when an invalid sequence or the end comes first.
bool Advance(std::string::const_iterator& it, std::string::const_iterator end, long long count) {
    // A count of 0 succeeds without moving, even at the end of the text. A negative count would do
    // the same, so callers sort out negative values first.
    for (long long i = 0; i < count; ++i) {
        if (it == end) {
            return false;
        }
        if (utf8::internal::validate_next(it, end) != utf8::internal::UTF8_OK) {
            return false;
        }
    }
    return true;
}

// Advances `it` to the end of the text; false when an invalid sequence comes first.
bool AdvanceToEnd(std::string::const_iterator& it, std::string::const_iterator end) {
    while (it != end) {
        if (utf8::internal::validate_next(it, end) != utf8::internal::UTF8_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Conversions

WideString ToWide(const std::string& utf8) {
    WideString wide;
    // A code point above U+FFFF becomes two UTF-16 units, so the wide text's length is not a
    // code-point count: U+1F600 is four bytes here and two units there.
    Poco::UnicodeConverter::convert(utf8, wide);
    return wide;
}

std::string FromWide(const WideString& wide) {
    std::string utf8;
    Poco::UnicodeConverter::convert(wide, utf8);
    return utf8;
}

std::string ConvertLineEndingsToLF(const std::string& text) {
    std::istringstream in(text);
    Poco::InputLineEndingConverter converter(in, Poco::LineEnding::NEWLINE_LF);
    std::string result;
    // The result is at most as long as the input, since CR LF shrinks to one byte and nothing
    // grows, so one reservation is enough.
    result.reserve(text.size());
    Poco::StreamCopier::copyToString(converter, result, 8192);
    return result;
}

std::string ConvertLineEndingsToPlatform(const std::string& text) {
    std::ostringstream out;
    {
        // The converter writes into the stream by reference. The flush hands over what it still
        // holds, and the inner block ends its life before the stream's buffer is moved out below.
        Poco::OutputLineEndingConverter converter(out, kPlatformLineEnd);
        converter.write(text.data(), static_cast<std::streamsize>(text.size()));
        converter.flush();
    }
    return std::move(out).str();
}

// ---------------------------------------------------------------------------------------------------------
// Code-point operations

size_t UTF8Length(const std::string& text) {
    size_t count = 0;
    auto it = text.cbegin();
    const auto end = text.cend();
    while (it != end) {
        if (utf8::internal::validate_next(it, end) != utf8::internal::UTF8_OK) {
            // Drops the count reached so far, so 0 means either an empty or an invalid text;
            // IsValidUTF8 tells the two apart.
            return 0;
        }
        ++count;
    }
    return count;
}

bool IsValidUTF8(const std::string& text) {
    // Plain ASCII, the usual text, needs no decoding: the check starts at the first byte above 0x7F,
    // where the first sequence of more than one byte begins.
    const auto first = std::find_if(text.cbegin(), text.cend(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // For pure ASCII and for empty text the range is empty, which counts as valid.
    return utf8::is_valid(first, text.cend());
}

std::string UTF8Substring(const std::string& text, int start, int count) {
    if (start < 0) {
        return std::string();
    }
    auto first = text.cbegin();
    const auto end = text.cend();
    // Stepping onto the end is fine: the start may equal the length.
    for (int i = 0; i < start; ++i) {
        if (first == end || utf8::internal::validate_next(first, end) != utf8::internal::UTF8_OK) {
            return std::string();
        }
    }
    if (count < 0) {
        // The rest is copied as it is, without a check of its sequences.
        return std::string(first, end);
    }
    auto last = first;
    if (!Advance(last, end, count)) {
        // Too large a count, or an invalid sequence within it, gives everything from the start
        // position on. From "añb", start 1 and count 1 give the two bytes of "ñ", while count 9
        // gives "ñb".
        return std::string(first, end);
    }
    return std::string(first, last);
}

void UTF8Insert(std::string& text, const std::string& insert, int position) {
    if (position < 0) {
        return;
    }
    auto it = text.cbegin();
    if (!Advance(it, text.cend(), position)) {
        return;
    }
    // The code-point position becomes a byte offset here: position 1 in "éa" is offset 2. A
    // position equal to the length appends; one beyond it has already returned with the text
    // unchanged.
    text.insert(static_cast<size_t>(it - text.cbegin()), insert);
}

void UTF8Erase(std::string& text, int position, int count) {
    if (position < 0) {
        return;
    }
    const auto end = text.cend();
    auto first = text.cbegin();
    if (!Advance(first, end, position)) {
        return;
    }
    auto last = first;
    if (count < 0) {
        if (!AdvanceToEnd(last, end)) {
            return;
        }
    } else if (!Advance(last, end, count)) {
        // A count reaching past the end erases nothing, unlike UTF8Substring, which then takes the
        // rest. To erase up to the end, pass a negative count.
        return;
    }
    // Both distances are measured before the erase, which invalidates the iterators.
    const size_t offset = static_cast<size_t>(first - text.cbegin());
    text.erase(offset, static_cast<size_t>(last - first));
}

std::string UTF8Reverse(const std::string& text) {
    if (text.size() < 2) {
        return text;
    }
    // Validate up front: walking backwards alone would accept stray continuation bytes.
    const auto invalid = utf8::find_invalid(text.cbegin(), text.cend());
    if (invalid != text.cend()) {
        throw utf8::invalid_utf8(static_cast<uint8_t>(*invalid));
    }
    std::string result;
    result.reserve(text.size());
    auto it = text.cend();
    while (it != text.cbegin()) {
        // Remembers where the sequence ends before the iterator steps back to its lead byte. Each
        // sequence is then appended with its bytes in their own order: 61 C3 A9 becomes C3 A9 61.
        const auto codePointEnd = it;
        utf8::prior(it, text.cbegin());
        result.append(it, codePointEnd);
    }
    return result;
}

std::string ReplaceInvalidUTF8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // Puts U+FFFD in place of invalid sequences. It takes three bytes in UTF-8, so the result can
    // outgrow the reservation.
    utf8::replace_invalid(text.cbegin(), text.cend(), std::back_inserter(result));
    return result;
}

std::string StripNonASCII(const std::string& text) {
    std::string result;
    auto it = text.cbegin();
    const auto end = text.cend();
    while (it != end) {
        uint32_t codePoint = 0;
        if (utf8::internal::validate_next(it, end, codePoint) != utf8::internal::UTF8_OK) {
            // Ends at the first invalid sequence and keeps what came before it: "aéb" gives "ab",
            // but an invalid byte in place of the "é" gives only "a".
            break;
        }
        if (codePoint < 128) {
            result.push_back(static_cast<char>(codePoint));
        }
    }
    return result;
}

std::string ToUpperASCII(std::string text) {
    for (char& c : text) {
        // The bytes of a multi-byte sequence lie outside this range whether char is signed or not,
        // so they pass unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string ToLowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Formatting

std::string ExpandTabs(const std::string& text, int tabWidth, int startColumn) {
    // A width below 1 has no meaning; treat it as 1 rather than divide by zero.
    const size_t width = tabWidth < 1 ? 1 : static_cast<size_t>(tabWidth);
    // The start column matters only up to the first line feed, which sets the column back to 0.
    size_t column = startColumn < 0 ? 0 : static_cast<size_t>(startColumn);
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            result.push_back(c);
            column = 0;
        } else if (c == '\t') {
            // Fills up to the next multiple of the width: with width 4, a tab at column 5 gives 4
            // - 1 = 3 spaces and leads to column 8. A tab already on a multiple gives a full
            // width.
            const size_t spaces = width - (column % width);
            result.append(spaces, ' ');
            column += spaces;
        } else {
            result.push_back(c);
            ++column;
        }
    }
    return result;
}

size_t CountLeading(const std::string& text, char c) {
    size_t count = 0;
    while (count < text.size() && text[count] == c) {
        ++count;
    }
    return count;
}

std::string PadString(const std::string& text, char fill, size_t width, bool right) {
    std::string result = text;
    PadStringInPlace(result, fill, width, right);
    return result;
}

void PadStringInPlace(std::string& text, char fill, size_t width, bool right) {
    // Longer text is not cut. The test also keeps the unsigned subtractions below from wrapping
    // round.
    if (text.size() >= width) {
        return;
    }
    if (right) {
        // Here `right` names the side that gets the fill, so the text itself ends up on the left.
        text.append(width - text.size(), fill);
    } else {
        text.insert(0, width - text.size(), fill);
    }
}

std::vector<std::string> SplitBySize(const std::string& text, size_t size) {
    std::vector<std::string> pieces;
    // With a size of 0 the loop below would not advance.
    if (size == 0) {
        return pieces;
    }
    pieces.reserve(text.size() / size + 1);
    for (size_t offset = 0; offset < text.size(); offset += size) {
        // The size counts bytes, and substr shortens the last piece: "abcdefg" with size 3 gives
        // "abc", "def" and "g".
        pieces.push_back(text.substr(offset, size));
    }
    return pieces;
}

std::string BytesToHexString(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High half first: 0x3C gives "3", then "C". The unsigned loop variable keeps the index
        // within 0 to 15.
        result.push_back(digits[b >> 4]);
        result.push_back(digits[b & 15]);
    }
    return result;
}

std::string QuoteString(const std::string& bytes) {
    std::string result;
    result.reserve(bytes.size() + 2);
    result.push_back('"');
    for (unsigned char b : bytes) {
        switch (b) {
        case 7:
            result += "\\a";
            break;
        case 8:
            result += "\\b";
            break;
        case 9:
            result += "\\t";
            break;
        case 10:
            result += "\\n";
            break;
        case 11:
            result += "\\v";
            break;
        case 12:
            result += "\\f";
            break;
        case 13:
            result += "\\r";
            break;
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        default:
            // The other control bytes become a backslash and three octal digits: 27 gives \033 and
            // 127 gives \177. The fixed three digits keep a digit that follows in the text from
            // being read as part of the escape. Bytes from 128 up are copied, so UTF-8 stays
            // readable.
            if (b < 32 || b == 127) {
                result.push_back('\\');
                result.push_back(static_cast<char>('0' + ((b >> 6) & 7)));
                result.push_back(static_cast<char>('0' + ((b >> 3) & 7)));
                result.push_back(static_cast<char>('0' + (b & 7)));
            } else {
                result.push_back(static_cast<char>(b));
            }
        }
    }
    result.push_back('"');
    return result;
}

uint32_t HashDJB2(const char* text) {
    uint32_t h = 5381;
    if (!text) {
        return h;
    }
    for (const char* p = text; *p; ++p) {
        // The cast through signed char gives the same hash whether the platform's char is signed
        // or not; a byte of 0xFF adds -1. Arithmetic wraps at 32 bits. "a" gives 5381 * 33 + 97 =
        // 177670.
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

uint32_t HashSDBM(const char* text) {
    uint32_t h = 0;
    if (!text) {
        return h;
    }
    for (const char* p = text; *p; ++p) {
        // Bytes are sign-extended as in HashDJB2. "ab" gives 97 * 65599 + 98 = 6363201. Null and
        // the empty text both give 0.
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

// ---------------------------------------------------------------------------------------------------------
// Text files

std::string ReadFileText(const std::string& path) {
    std::string bytes = ReadFile(path);
    // Decides only about the log message; the conversion below runs on every platform.
    if (PlatformLineEndDiffers()) {
        poco_debug(Poco::Logger::get("v"), "v::ReadFileText: Converting line endings");
    }
    // Files from elsewhere may hold any line ends: CR LF, CR and LF all become LF.
    return ConvertLineEndingsToLF(bytes);
}

void WriteFileText(const std::string& text, const std::string& path) {
    if (PlatformLineEndDiffers()) {
        poco_debug(Poco::Logger::get("v"), "v::WriteFileText: Converting line endings");
    }
    // The text is converted in full before WriteFile is called, so the caller's text stays
    // unchanged.
    WriteFile(ConvertLineEndingsToPlatform(text), path);
}

} // namespace v
