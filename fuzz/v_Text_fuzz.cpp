// Fuzzes the UTF-8 code-point operations, line-end conversion and text formatting with arbitrary bytes,
// checking the properties they promise.

#include "v/v_Text.h"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose positions and counts; the rest is the text.
    const int a = data[0] % 16;
    const int b = static_cast<int>(data[1] % 18) - 1; // -1 .. 16
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    const bool valid = v::IsValidUTF8(text);
    const size_t length = v::UTF8Length(text);
    Check(valid ? (length > 0 || text.empty()) : length == 0);

    const std::string repaired = v::ReplaceInvalidUTF8(text);
    Check(v::IsValidUTF8(repaired));
    Check(!valid || repaired == text);

    for (unsigned char c : v::StripNonASCII(text)) {
        Check(c < 128);
    }

    const std::string substring = v::UTF8Substring(text, a, b);
    Check(substring.size() <= text.size());

    std::string inserted = text;
    v::UTF8Insert(inserted, "\xC3\xA9", a);
    std::string erased = text;
    v::UTF8Erase(erased, a, b);
    Check(erased.size() <= text.size());

    if (valid) {
        Check(v::UTF8Reverse(v::UTF8Reverse(text)) == text);
        Check(v::UTF8Length(v::UTF8Reverse(text)) == length);
        if (b >= 0) {
            Check(v::UTF8Substring(text, a, b) + v::UTF8Substring(text, a + b, -1) ==
                  v::UTF8Substring(text, a, -1));
        }
        if (static_cast<size_t>(a) <= length) {
            Check(v::UTF8Length(inserted) == length + 1);
            v::UTF8Erase(inserted, a, 1);
            Check(inserted == text);
        } else {
            Check(inserted == text);
        }
        Check(v::FromWide(v::ToWide(text)) == text);
    } else {
        try {
            v::UTF8Reverse(text);
            Check(text.size() < 2);
        } catch (const utf8::exception&) {
        }
        v::FromWide(v::ToWide(text));
    }

    const std::string lf = v::ConvertLineEndingsToLF(text);
    Check(lf.find('\r') == std::string::npos);
    Check(v::ConvertLineEndingsToLF(lf) == lf);
    Check(v::ConvertLineEndingsToPlatform(text) == v::ConvertLineEndingsToPlatform(lf));

    const std::string expanded = v::ExpandTabs(text, a + 1, b < 0 ? 0 : b);
    Check(expanded.find('\t') == std::string::npos);

    const std::string quoted = v::QuoteString(text);
    Check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
    for (unsigned char c : quoted) {
        Check(c >= 32 && c != 127);
    }
    v::HashDJB2(text.c_str());
    v::HashSDBM(text.c_str());
    return 0;
}
