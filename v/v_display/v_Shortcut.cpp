/*
 * Packs a key and its modifiers into one word and derives the display text and the hash from that
 * word alone.
 */
#include "v_display/v_Shortcut.h"

#include "v_display/v_Key.h"

#include <Poco/UTF8String.h>

namespace v {

// Key 83 with ctrl alone gives 83 * 16 + 2 = 1330.
Shortcut::Shortcut(bool ctrl, bool cmd, bool alt, bool shift, int key)
    : mWord((static_cast<std::uint32_t>(key) << 4) | (shift ? KeyModifier::SHIFT : 0) |
            (ctrl ? KeyModifier::CTRL : 0) | (alt ? KeyModifier::ALT : 0) | (cmd ? KeyModifier::CMD : 0)) {}

Shortcut::Shortcut(bool ctrl, bool alt, bool shift, int key) : Shortcut(ctrl, false, alt, shift, key) {}

Shortcut Shortcut::FromModifiers(int modifiers, int key) {
    // The mask keeps modifier bits above the lowest four from running into the key code.
    return Shortcut((static_cast<std::uint32_t>(key) << 4) | (static_cast<std::uint32_t>(modifiers) & 0xFu));
}

std::string Shortcut::ToString() const {
    // The table's order, not the bit values, sets the order of the text: modifiers 6 give
    // "Alt+Ctrl+" before the key.
    static constexpr struct {
        int bit;
        const char* name;
    } kParts[] = {{KeyModifier::SHIFT, "Shift"},
                  {KeyModifier::ALT, "Alt"},
                  {KeyModifier::CTRL, "Ctrl"},
                  {KeyModifier::CMD, "Cmd"}};
    std::string text;
    const int modifiers = GetModifiers();
    for (const auto& part : kParts) {
        if (modifiers & part.bit) {
            if (!text.empty()) {
                text += '+';
            }
            text += part.name;
        }
    }
    if (!text.empty()) {
        text += '+';
    }
    text += Poco::UTF8::toUpper(KeyToString(GetKey()));
    return text;
}

std::size_t Shortcut::Hash::operator()(const Shortcut& shortcut) const {
    std::uint64_t hash = 14695981039346656037ull;
    const std::uint32_t word = shortcut.GetWord();
    for (int i = 0; i < 4; ++i) {
        // Shifts pick the bytes by value, so the result does not depend on the machine's byte
        // order.
        hash ^= (word >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

} // namespace v
