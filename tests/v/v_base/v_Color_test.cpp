/*
 * Checks the text form of a colour in both directions: hex text to four float channels, and
 * channels back to eight capital hex digits. Two tables fix single values, then two sweeps feed
 * the output of one direction into the other. A channel is a byte divided by 255, so the sweeps
 * can tell a lost or shifted step from plain rounding.
 */
#include <v_base/v_Color.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using v::ColorRGBA;

namespace {

struct ParseCase {
    const char* text;
    ColorRGBA expected;
};

constexpr float B(int byte) {
    return static_cast<float>(byte) / 255.0f;
}

} // namespace

TEST(Color, FromHexStringTable) {
    // " F" and "+F" have an accepted length of two, and number parsers in the style of strtol
    // would take them, so these rows require a check of each character.
    const ParseCase cases[] = {
        {"#FF000080", {1.0f, 0.0f, 0.0f, B(128)}},
        {"ff000080", {1.0f, 0.0f, 0.0f, B(128)}},
        {"80", {B(128), 1.0f}},
        {"#8040", {B(128), B(64)}},
        {"#FF8000", {1.0f, B(128), 0.0f, 1.0f}},
        {"0a0B0c0D", {B(10), B(11), B(12), B(13)}},
        // Invalid lengths and characters give transparent black.
        {"#FFF", {}},
        {"FFFFF", {}},
        {"", {}},
        {"#", {}},
        {"##FF", {}},
        {"GG0000", {}},
        {"#FF00G0", {}},
        {"FFFFFFFFFF", {}},
        {" F", {}},
        {"+F", {}},
        {"FF0000\x80", {}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ColorRGBA::FromHexString(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Color, ToHexStringTable) {
    const struct {
        ColorRGBA colour;
        const char* text;
    } cases[] = {
        {{1.0f, 1.0f, 1.0f, 1.0f}, "FFFFFFFF"},
        {{0.0f, 0.0f, 0.0f, 0.0f}, "00000000"},
        {{0.5f, 0.0f, 1.0f, 1.0f}, "8000FFFF"}, // 127.5 rounds up
        {{B(10), B(171), B(205), B(239)}, "0AABCDEF"},
        // Out of range and NaN are clamped so the text stays eight digits.
        {{2.0f, -1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()}, "FF00FF00"},
        {{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f, 1.0f},
         "FF0000FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorRGBA::ToHexString(c.colour), c.text);
        EXPECT_EQ(c.colour.ToHexString(), c.text);
    }
}

TEST(Color, RoundTripRoundsToMultiplesOf255ths) {
    for (int i = 0; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        const ColorRGBA colour(x, 1.0f - x, x * 0.5f, 1.0f);
        const std::string text = ColorRGBA::ToHexString(colour);
        ASSERT_EQ(text.size(), 8u);
        const ColorRGBA back = ColorRGBA::FromHexString(text);
        for (auto [in, out] : {std::pair{colour.r, back.r}, {colour.g, back.g}, {colour.b, back.b}}) {
            // Rounding to the nearest of 255 steps moves a channel by at most half a step. For x =
            // 0.5 the byte is 127.5 rounded to 128, the full half step; 1e-6 covers float error.
            EXPECT_NEAR(out, in, 0.5f / 255.0f + 1e-6f);
            EXPECT_FLOAT_EQ(out * 255.0f, std::round(out * 255.0f));
        }
        // Reading a written text and writing it again is stable.
        EXPECT_EQ(ColorRGBA::ToHexString(back), text);
    }
}

TEST(Color, AllBytesRoundTripExactly) {
    for (int byte = 0; byte < 256; ++byte) {
        char text[9];
        // Mixes capital and small digits: byte 171 gives "ABab54ab", which must come back as
        // "ABAB54AB".
        std::snprintf(text, sizeof text, "%02X%02x%02X%02x", byte, byte, 255 - byte, byte);
        std::string upper(text);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(ColorRGBA::ToHexString(ColorRGBA::FromHexString(text)), upper);
    }
}
