/*
 * Converts colours between floats of 0 to 1 and pairs of hexadecimal digits. Reading goes through
 * HexDigit and ReadPair, and writing through ToByte.
 */
#include "v_base/v_Color.h"

#include <cmath>

namespace v {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads the pair at text[pos], text[pos + 1] as a component 0..1; false when
// either character is not a hexadecimal digit.
bool ReadPair(std::string_view text, size_t pos, float& out) {
    // The caller makes sure that both characters exist. The output is left untouched on failure.
    const int hi = HexDigit(text[pos]);
    const int lo = HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) {
        return false;
    }
    out = static_cast<float>(hi * 16 + lo) / 255.0f;
    return true;
}

int ToByte(float component) {
    // NaN fails both comparisons and becomes 0.
    const double c = component > 0.0f ? (component < 1.0f ? component : 1.0f) : 0.0;
    // For example, 0.5 gives 127.5, which rounds to 128 and is written as "80".
    return static_cast<int>(std::lround(c * 255.0));
}

} // namespace

ColorRGBA ColorRGBA::FromHexString(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const size_t n = text.size();
    // Checked after the "#" is removed, so "#" alone, an odd number of digits or more than 8 gives
    // transparent. The even length also keeps ReadPair within the text.
    if (n != 2 && n != 4 && n != 6 && n != 8) {
        return transparent;
    }
    for (size_t i = 0; i < n / 2; ++i) {
        if (!ReadPair(text, i * 2, p[i])) {
            return transparent;
        }
    }
    switch (n) {
    case 2:
        // The two-argument constructor is the grey one, so the alpha must be given here.
        return ColorRGBA(p[0], 1.0f);
    case 4:
        return ColorRGBA(p[0], p[1]);
    case 6:
        return ColorRGBA(p[0], p[1], p[2], 1.0f);
    default:
        return ColorRGBA(p[0], p[1], p[2], p[3]);
    }
}

std::string ColorRGBA::ToHexString(const ColorRGBA& colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    const float components[4] = {colour.r, colour.g, colour.b, colour.a};
    for (int i = 0; i < 4; ++i) {
        const int byte = ToByte(components[i]);
        // ToByte stays within 0 to 255, so both indexes are 0 to 15: 180 gives 11 and 4, written
        // "B4".
        text[i * 2] = kDigits[byte >> 4];
        text[i * 2 + 1] = kDigits[byte & 15];
    }
    return text;
}

} // namespace v
