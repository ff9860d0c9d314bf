/*
 * Translates shape codes to names and back through one table ordered by code, where entry i names
 * code i + 1.
 */
#include "model/ZBControlShape.h"

#include <array>
#include <cstddef>

namespace {

// The names in code order, from RECTANGLE (1) on.
constexpr std::array<const char*, 6> kShapeNames = {"RECTANGLE", "CIRCLE",   "TRIANGLE",
                                                    "DIAMOND",   "PENTAGON", "HEXAGON"};

} // namespace

std::string ZBControlShape::ToString(int32_t shape) {
    // Keeps the index inside the six entries; code 0 or 7 would miss them.
    if (shape < RECTANGLE || shape > HEXAGON)
        return kShapeNames[0];
    return kShapeNames[static_cast<size_t>(shape - RECTANGLE)];
}

ZBControlShape::Type ZBControlShape::FromString(const std::string& text) {
    std::string upper = text;
    // Folds a copy, ASCII letters only, independent of the locale.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (size_t i = 0; i < kShapeNames.size(); ++i)
        if (upper == kShapeNames[i])
            return static_cast<Type>(RECTANGLE + static_cast<int32_t>(i));
    return RECTANGLE;
}
