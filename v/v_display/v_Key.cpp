/*
 * Gives keys and modifier sets their text form and looks up a key by name. The table at the top
 * exists for a compile-time check that v::Key and GLFW use the same numbers, which lets key codes
 * go to GLFW untranslated. KeyFromString keeps no list of names: it runs KeyToString over a range
 * of codes and compares, so its answer follows the keyboard layout in use at the time of the call.
 * ModifiersToString needs neither GLFW nor the key table.
 */
#include "v_display/v_Key.h"

#include "v_base/v_Text.h"

#include <GLFW/glfw3.h>

namespace v {

namespace {

// Every key of the list against the code GLFW reports for it.
constexpr struct {
    int key;
    int glfw;
} kKeyCodes[] = {
    {Key::SPACE, GLFW_KEY_SPACE},
    {Key::APOSTROPHE, GLFW_KEY_APOSTROPHE},
    {Key::COMMA, GLFW_KEY_COMMA},
    {Key::MINUS, GLFW_KEY_MINUS},
    {Key::PERIOD, GLFW_KEY_PERIOD},
    {Key::SLASH, GLFW_KEY_SLASH},
    {Key::DIGIT_0, GLFW_KEY_0},
    {Key::DIGIT_1, GLFW_KEY_1},
    {Key::DIGIT_2, GLFW_KEY_2},
    {Key::DIGIT_3, GLFW_KEY_3},
    {Key::DIGIT_4, GLFW_KEY_4},
    {Key::DIGIT_5, GLFW_KEY_5},
    {Key::DIGIT_6, GLFW_KEY_6},
    {Key::DIGIT_7, GLFW_KEY_7},
    {Key::DIGIT_8, GLFW_KEY_8},
    {Key::DIGIT_9, GLFW_KEY_9},
    {Key::SEMICOLON, GLFW_KEY_SEMICOLON},
    {Key::EQUAL, GLFW_KEY_EQUAL},
    {Key::A, GLFW_KEY_A},
    {Key::B, GLFW_KEY_B},
    {Key::C, GLFW_KEY_C},
    {Key::D, GLFW_KEY_D},
    {Key::E, GLFW_KEY_E},
    {Key::F, GLFW_KEY_F},
    {Key::G, GLFW_KEY_G},
    {Key::H, GLFW_KEY_H},
    {Key::I, GLFW_KEY_I},
    {Key::J, GLFW_KEY_J},
    {Key::K, GLFW_KEY_K},
    {Key::L, GLFW_KEY_L},
    {Key::M, GLFW_KEY_M},
    {Key::N, GLFW_KEY_N},
    {Key::O, GLFW_KEY_O},
    {Key::P, GLFW_KEY_P},
    {Key::Q, GLFW_KEY_Q},
    {Key::R, GLFW_KEY_R},
    {Key::S, GLFW_KEY_S},
    {Key::T, GLFW_KEY_T},
    {Key::U, GLFW_KEY_U},
    {Key::V, GLFW_KEY_V},
    {Key::W, GLFW_KEY_W},
    {Key::X, GLFW_KEY_X},
    {Key::Y, GLFW_KEY_Y},
    {Key::Z, GLFW_KEY_Z},
    {Key::LEFT_BRACKET, GLFW_KEY_LEFT_BRACKET},
    {Key::BACKSLASH, GLFW_KEY_BACKSLASH},
    {Key::RIGHT_BRACKET, GLFW_KEY_RIGHT_BRACKET},
    {Key::GRAVE_ACCENT, GLFW_KEY_GRAVE_ACCENT},
    {Key::WORLD_1, GLFW_KEY_WORLD_1},
    {Key::WORLD_2, GLFW_KEY_WORLD_2},
    {Key::ESCAPE, GLFW_KEY_ESCAPE},
    {Key::ENTER, GLFW_KEY_ENTER},
    {Key::TAB, GLFW_KEY_TAB},
    {Key::BACKSPACE, GLFW_KEY_BACKSPACE},
    {Key::INSERT, GLFW_KEY_INSERT},
    {Key::DELETE, GLFW_KEY_DELETE},
    {Key::RIGHT, GLFW_KEY_RIGHT},
    {Key::LEFT, GLFW_KEY_LEFT},
    {Key::DOWN, GLFW_KEY_DOWN},
    {Key::UP, GLFW_KEY_UP},
    {Key::PAGE_UP, GLFW_KEY_PAGE_UP},
    {Key::PAGE_DOWN, GLFW_KEY_PAGE_DOWN},
    {Key::HOME, GLFW_KEY_HOME},
    {Key::END, GLFW_KEY_END},
    {Key::CAPS_LOCK, GLFW_KEY_CAPS_LOCK},
    {Key::SCROLL_LOCK, GLFW_KEY_SCROLL_LOCK},
    {Key::NUM_LOCK, GLFW_KEY_NUM_LOCK},
    {Key::PRINT_SCREEN, GLFW_KEY_PRINT_SCREEN},
    {Key::PAUSE, GLFW_KEY_PAUSE},
    {Key::F1, GLFW_KEY_F1},
    {Key::F2, GLFW_KEY_F2},
    {Key::F3, GLFW_KEY_F3},
    {Key::F4, GLFW_KEY_F4},
    {Key::F5, GLFW_KEY_F5},
    {Key::F6, GLFW_KEY_F6},
    {Key::F7, GLFW_KEY_F7},
    {Key::F8, GLFW_KEY_F8},
    {Key::F9, GLFW_KEY_F9},
    {Key::F10, GLFW_KEY_F10},
    {Key::F11, GLFW_KEY_F11},
    {Key::F12, GLFW_KEY_F12},
    {Key::F13, GLFW_KEY_F13},
    {Key::F14, GLFW_KEY_F14},
    {Key::F15, GLFW_KEY_F15},
    {Key::F16, GLFW_KEY_F16},
    {Key::F17, GLFW_KEY_F17},
    {Key::F18, GLFW_KEY_F18},
    {Key::F19, GLFW_KEY_F19},
    {Key::F20, GLFW_KEY_F20},
    {Key::F21, GLFW_KEY_F21},
    {Key::F22, GLFW_KEY_F22},
    {Key::F23, GLFW_KEY_F23},
    {Key::F24, GLFW_KEY_F24},
    {Key::F25, GLFW_KEY_F25},
    {Key::KEYPAD_0, GLFW_KEY_KP_0},
    {Key::KEYPAD_1, GLFW_KEY_KP_1},
    {Key::KEYPAD_2, GLFW_KEY_KP_2},
    {Key::KEYPAD_3, GLFW_KEY_KP_3},
    {Key::KEYPAD_4, GLFW_KEY_KP_4},
    {Key::KEYPAD_5, GLFW_KEY_KP_5},
    {Key::KEYPAD_6, GLFW_KEY_KP_6},
    {Key::KEYPAD_7, GLFW_KEY_KP_7},
    {Key::KEYPAD_8, GLFW_KEY_KP_8},
    {Key::KEYPAD_9, GLFW_KEY_KP_9},
    {Key::KEYPAD_DECIMAL, GLFW_KEY_KP_DECIMAL},
    {Key::KEYPAD_DIVIDE, GLFW_KEY_KP_DIVIDE},
    {Key::KEYPAD_MULTIPLY, GLFW_KEY_KP_MULTIPLY},
    {Key::KEYPAD_SUBTRACT, GLFW_KEY_KP_SUBTRACT},
    {Key::KEYPAD_ADD, GLFW_KEY_KP_ADD},
    {Key::KEYPAD_ENTER, GLFW_KEY_KP_ENTER},
    {Key::KEYPAD_EQUAL, GLFW_KEY_KP_EQUAL},
    {Key::LEFT_SHIFT, GLFW_KEY_LEFT_SHIFT},
    {Key::LEFT_CONTROL, GLFW_KEY_LEFT_CONTROL},
    {Key::LEFT_ALT, GLFW_KEY_LEFT_ALT},
    {Key::LEFT_SUPER, GLFW_KEY_LEFT_SUPER},
    {Key::RIGHT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
    {Key::RIGHT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
    {Key::RIGHT_ALT, GLFW_KEY_RIGHT_ALT},
    {Key::RIGHT_SUPER, GLFW_KEY_RIGHT_SUPER},
    {Key::MENU, GLFW_KEY_MENU},
};

// Evaluated by the compiler for the assertion below, so one differing pair stops the build. A key
// absent from the table is not compared, so a new entry in v::Key needs its own line there.
constexpr bool KeysAreGLFWCodes() {
    for (const auto& code : kKeyCodes) {
        if (code.key != code.glfw) {
            return false;
        }
    }
    return true;
}

static_assert(KeysAreGLFWCodes(), "v::Key must keep the codes GLFW reports");

constexpr int kFirstFunctionKey = GLFW_KEY_F1;    // 290
constexpr int kLastFunctionKey = GLFW_KEY_F25;    // 314
constexpr int kFirstSearchedKey = GLFW_KEY_SPACE; // 32
constexpr int kLastSearchedKey = GLFW_KEY_LAST;   // 347

// The ranges rely on GLFW's codes being consecutive: 44 to 57 takes in comma, minus, period, slash
// and the digits, 65 to 93 the letters, brackets and backslash, and 320 to 336 the whole keypad
// including Enter. Semicolon (59) and equal (61) are tested singly because 58 and 60 are not keys.
bool IsPrintableKey(int key) {
    return key == GLFW_KEY_SPACE || key == GLFW_KEY_APOSTROPHE ||
           (key >= GLFW_KEY_COMMA && key <= GLFW_KEY_9) || key == GLFW_KEY_SEMICOLON ||
           key == GLFW_KEY_EQUAL || (key >= GLFW_KEY_A && key <= GLFW_KEY_RIGHT_BRACKET) ||
           key == GLFW_KEY_GRAVE_ACCENT || key == GLFW_KEY_WORLD_1 || key == GLFW_KEY_WORLD_2 ||
           (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_EQUAL);
}

} // namespace

std::string KeyToString(int key) {
    // Answered before GLFW is called. Code 290 gives 290 - 290 + 1, so "F1", and 301 gives "F12".
    if (key >= kFirstFunctionKey && key <= kLastFunctionKey) {
        return "F" + std::to_string(key - kFirstFunctionKey + 1);
    }
    // Only the printable keys have layout names. Asking only for codes that
    // GLFW defines and that map to a key on this keyboard keeps GLFW from
    // reporting invalid keys through its error callback.
    if (!IsPrintableKey(key) || glfwGetKeyScancode(key) < 0) {
        // A code such as 58 gets here without any GLFW call, because the printable test comes
        // first and short-circuits the scan code query.
        return {};
    }
    // GLFW looks at the scan code only for its unknown key, so 0 will do here. The returned text
    // belongs to GLFW and may not last beyond the next such call, which is why it is copied at
    // once.
    const char* name = glfwGetKeyName(key, 0);
    // GLFW returns null for a key it has no name for, and a std::string must not be built from
    // null.
    return name ? std::string(name) : std::string();
}

int KeyFromString(const std::string& text, int defaultKey) {
    // Keys without a name do not match the empty text.
    if (text.empty()) {
        return defaultKey;
    }
    const std::string lower = ToLowerASCII(text);
    // Codes are tried in rising order, so the lowest wins when two keys share a name: if both the
    // digit key (49) and the keypad key (321) read "1", the result is 49. A text that matches
    // nothing costs a query for every printable key in the range.
    for (int key = kFirstSearchedKey; key <= kLastSearchedKey; ++key) {
        if (KeyToString(key) == lower) {
            return key;
        }
    }
    // Also the result for a name that exists on another layout but not on the current one.
    return defaultKey;
}

std::string ModifiersToString(int modifiers) {
    // The order of the entries is the order of the output, not that of the bit values: 6 is 4 + 2
    // and gives "Alt|Ctrl".
    static constexpr struct {
        int bit;
        const char* name;
    } kNames[] = {{1, "Shift"}, {4, "Alt"}, {2, "Ctrl"}, {8, "Cmd"}};
    std::string text;
    for (const auto& m : kNames) {
        // Bits outside these four are ignored, so 16 alone gives the empty text.
        if (modifiers & m.bit) {
            // The separator goes in only before a second or later name, so the text neither starts
            // nor ends with one.
            if (!text.empty()) {
                text += '|';
            }
            text += m.name;
        }
    }
    return text;
}

} // namespace v
