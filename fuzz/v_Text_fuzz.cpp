// Fuzzes the UTF-8 code-point operations, line-end conversion and text formatting with arbitrary bytes,
// checking the properties they promise.

#include "FuzzSupport.h"
#include "v_base/v_Text.h"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With fewer than two bytes, data[1] could not be read and size - 2 would wrap around to a
    // huge length.
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose positions and counts; the rest is the text.
    const int a = data[0] % 16;
    // A byte of 0 gives -1, 17 gives 16, and 18 starts again at -1, the count used below to ask
    // for the whole rest.
    const int b = static_cast<int>(data[1] % 18) - 1; // -1 .. 16
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    const bool valid = v::IsValidUTF8(text);
    const size_t length = v::UTF8Length(text);
    // Length 0 stands for both empty and invalid text.
    FuzzCheck(valid ? (length > 0 || text.empty()) : length == 0);

    const std::string repaired = v::ReplaceInvalidUTF8(text);
    FuzzCheck(v::IsValidUTF8(repaired));
    FuzzCheck(!valid || repaired == text);

    for (unsigned char c : v::StripNonASCII(text)) {
        FuzzCheck(c < 128);
    }

    const std::string substring = v::UTF8Substring(text, a, b);
    FuzzCheck(substring.size() <= text.size());

    std::string inserted = text;
    v::UTF8Insert(inserted, "\xC3\xA9", a);
    std::string erased = text;
    v::UTF8Erase(erased, a, b);
    FuzzCheck(erased.size() <= text.size());

    if (valid) {
        FuzzCheck(v::UTF8Reverse(v::UTF8Reverse(text)) == text);
        FuzzCheck(v::UTF8Length(v::UTF8Reverse(text)) == length);
        if (b >= 0) {
            // With a = 2 and b = 3, code points 2 to 4 followed by those from 5 on must equal
            // everything from 2 on.
            FuzzCheck(v::UTF8Substring(text, a, b) + v::UTF8Substring(text, a + b, -1) ==
                      v::UTF8Substring(text, a, -1));
        }
        // The inserted text is two bytes but one code point. Position a == length appends; any
        // position beyond that must leave the text as it was.
        if (static_cast<size_t>(a) <= length) {
            FuzzCheck(v::UTF8Length(inserted) == length + 1);
            v::UTF8Erase(inserted, a, 1);
            FuzzCheck(inserted == text);
        } else {
            FuzzCheck(inserted == text);
        }
        FuzzCheck(v::FromWide(v::ToWide(text)) == text);
    } else {
        // Reversing malformed text may throw; if it returns instead, the text must have been
        // shorter than two bytes.
        try {
            v::UTF8Reverse(text);
            FuzzCheck(text.size() < 2);
        } catch (const utf8::exception&) {
        }
        v::FromWide(v::ToWide(text));
    }

    const std::string lf = v::ConvertLineEndingsToLF(text);
    FuzzCheck(lf.find('\r') == std::string::npos);
    FuzzCheck(v::ConvertLineEndingsToLF(lf) == lf);
    FuzzCheck(v::ConvertLineEndingsToPlatform(text) == v::ConvertLineEndingsToPlatform(lf));

    // Adding 1 keeps the second argument in 1..16, so it is never 0.
    const std::string expanded = v::ExpandTabs(text, a + 1, b < 0 ? 0 : b);
    FuzzCheck(expanded.find('\t') == std::string::npos);

    const std::string quoted = v::QuoteString(text);
    FuzzCheck(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
    // As unsigned char, bytes from 0x80 up pass; as signed values they would fail c >= 32.
    for (unsigned char c : quoted) {
        FuzzCheck(c >= 32 && c != 127);
    }
    v::HashDJB2(text.c_str());
    v::HashSDBM(text.c_str());
    return 0;
}
