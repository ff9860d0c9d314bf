#pragma once

// The colour value of the framework and its text form RRGGBBAA.

#include <string>
#include <string_view>

namespace v {

struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    /// A grey: red = green = blue = grey.
    constexpr ColorRGBA(float grey, float alpha) : r(grey), g(grey), b(grey), a(alpha) {}

    bool operator==(const ColorRGBA&) const = default;

    /// Reads an optional "#" followed by 2 (grey), 4 (grey, alpha), 6 (red,
    /// green, blue) or 8 (red, green, blue, alpha) hexadecimal digits of either
    /// case, each pair divided by 255. Any other text gives (0, 0, 0, 0).
    static ColorRGBA FromHexString(std::string_view text);

    /// Eight upper-case hexadecimal digits RRGGBBAA, no "#". Each component is
    /// clamped to 0..1 (NaN counts as 0), multiplied by 255 and rounded, halves
    /// away from zero, so the text always reads back as a colour.
    static std::string ToHexString(const ColorRGBA& colour);
    std::string ToHexString() const { return ToHexString(*this); }

    static const ColorRGBA transparent;
    static const ColorRGBA black;
    static const ColorRGBA white;
    static const ColorRGBA yellow;
    static const ColorRGBA darkGray;
    static const ColorRGBA gray;
    static const ColorRGBA lightGray;
};

inline constexpr ColorRGBA ColorRGBA::transparent{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr ColorRGBA ColorRGBA::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::darkGray{0.25f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::gray{0.5f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::lightGray{0.75f, 1.0f};

} // namespace v
