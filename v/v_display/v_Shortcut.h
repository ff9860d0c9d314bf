#pragma once

// A keyboard shortcut in one word: the modifier bits in bits 0 to 3 (Shift 1, Ctrl 2,
// Alt 4, Cmd 8) and the GLFW key code from bit 4 up.

#include <cstddef>
#include <cstdint>
#include <string>

namespace v {

/// Modifier bits of key, pointer and shortcut records.
struct KeyModifier {
    enum : int {
        SHIFT = 1,
        CTRL = 2,
        ALT = 4,
        CMD = 8,
    };
};

class Shortcut {
public:
    Shortcut() = default;
    explicit Shortcut(std::uint32_t word) : mWord(word) {}
    Shortcut(bool ctrl, bool cmd, bool alt, bool shift, int key);
    Shortcut(bool ctrl, bool alt, bool shift, int key);
    /// The shortcut of a key pressed with the given modifier bits.
    static Shortcut FromModifiers(int modifiers, int key);

    std::uint32_t GetWord() const { return mWord; }
    int GetKey() const { return static_cast<int>(mWord >> 4); }
    int GetModifiers() const { return static_cast<int>(mWord & 0xFu); }

    /// "Shift", "Alt", "Ctrl", "Cmd" for the set bits, in this order, then the upper-cased
    /// key name (v::KeyToString), all joined by "+": "Ctrl+S", "Shift+Ctrl+F5". A key without
    /// a name leaves a trailing "+" ("Ctrl+" for Ctrl with Delete).
    std::string ToString() const;

    bool operator==(const Shortcut&) const = default;

    /// FNV-1a over the word's four bytes, lowest byte first.
    struct Hash {
        std::size_t operator()(const Shortcut& shortcut) const;
    };

private:
    std::uint32_t mWord = 0;
};

} // namespace v
