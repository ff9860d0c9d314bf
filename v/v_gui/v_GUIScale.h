#pragma once

// The one conversion from a view's scale to the sizes it derives from it. A scale that is not a
// positive finite number is refused by every view: nothing of the view changes. A font size is
// truncated towards zero into the range of a 32-bit int, so a huge scale gives the largest size
// rather than a wrapped negative one; a length (padding, spacing, inset, row height) stays a
// finite float, the largest one rather than infinity. Plain functions, any thread.

#include "v_base/v_GUISizing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace v {

/// Whether a view takes the scale: a positive finite number.
inline bool IsUsableScale(float scale) {
    return scale > 0.0f && std::isfinite(scale);
}

/// Truncates towards zero, clamped into the int32 range; NaN gives 0.
inline int32_t TruncToInt(float value) {
    if (std::isnan(value))
        return 0;
    constexpr float kLow = static_cast<float>(std::numeric_limits<int32_t>::min());
    constexpr float kHigh = 2147483520.0f; // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(value, kLow, kHigh));
}

/// A font size times a scale ratio, truncated towards zero and clamped.
inline int32_t ScaleFontSize(int32_t size, float ratio) {
    return TruncToInt(static_cast<float>(size) * ratio);
}

/// A length times a scale ratio, kept finite (not rounded). A zero length stays zero whatever the
/// ratio, also an infinite one (the ratio of two extreme scales, such as 1e30 after 1e-30).
inline float ScaleLength(float value, float ratio) {
    if (value == 0.0f)
        return 0.0f;
    return std::clamp(value * ratio, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

/// A length times a scale ratio, kept finite and rounded to a whole number (halves away from zero).
inline float ScaleRoundedLength(float value, float ratio) {
    return std::round(ScaleLength(value, ratio));
}

/// A padding times a scale ratio, each side kept finite (not rounded).
inline GUIInsets ScaleInsets(const GUIInsets& insets, float ratio) {
    return {ScaleLength(insets.top, ratio), ScaleLength(insets.bottom, ratio),
            ScaleLength(insets.left, ratio), ScaleLength(insets.right, ratio)};
}

/// A padding times a scale ratio, each side kept finite and rounded as ScaleRoundedLength.
inline GUIInsets ScaleRoundedInsets(const GUIInsets& insets, float ratio) {
    return {ScaleRoundedLength(insets.top, ratio), ScaleRoundedLength(insets.bottom, ratio),
            ScaleRoundedLength(insets.left, ratio), ScaleRoundedLength(insets.right, ratio)};
}

} // namespace v
