#pragma once

// The text form of an enumeration: one table of codes and names read both ways. Stateless; any thread.

#include "v_base/v_Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace v {

/// The names of an enumeration's codes, with what an unknown code or text gives. Names are matched in
/// any ASCII letter case and nothing else (no trimming, no other folding); the first entry of a code or
/// name wins. A table is a constant:
///   const v::EnumText<Shape, 2> kShapes{{{{Shape::ROUND, "ROUND"}, {Shape::SQUARE, "SQUARE"}}},
///                                        Shape::ROUND, "ROUND"};
template <class Code, size_t N>
struct EnumText {
    std::array<std::pair<Code, const char*>, N> entries;
    /// What FromString gives for a text that names no code.
    Code unknownCode;
    /// What ToString gives for a code that has no name.
    const char* unknownName;

    /// The name of a code (of any integer or enumeration type); unknownName for any other.
    template <class T>
    std::string ToString(T code) const {
        const char* name = Find(code);
        return name != nullptr ? name : unknownName;
    }

    /// The code a text names in any ASCII letter case; unknownCode for any other text.
    Code FromString(const std::string& text) const {
        const std::string upper = ToUpperASCII(text);
        for (const auto& entry : entries) {
            if (upper == entry.second)
                return entry.first;
        }
        return unknownCode;
    }

    /// Whether the code has a name.
    template <class T>
    bool Contains(T code) const {
        return Find(code) != nullptr;
    }

private:
    template <class T>
    const char* Find(T code) const {
        // Compared as wide signed numbers, so that no code of another type wraps onto a member.
        const auto wanted = static_cast<int64_t>(code);
        for (const auto& entry : entries) {
            if (static_cast<int64_t>(entry.first) == wanted)
                return entry.second;
        }
        return nullptr;
    }
};

} // namespace v
