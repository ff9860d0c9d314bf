#include "v_display/v_Key.h"

#include "v_base/v_Text.h"

#include <GLFW/glfw3.h>

namespace v {

namespace {

constexpr int kFirstFunctionKey = GLFW_KEY_F1;    // 290
constexpr int kLastFunctionKey = GLFW_KEY_F25;    // 314
constexpr int kFirstSearchedKey = GLFW_KEY_SPACE; // 32
constexpr int kLastSearchedKey = GLFW_KEY_LAST;   // 347

bool IsPrintableKey(int key) {
    return key == GLFW_KEY_SPACE || key == GLFW_KEY_APOSTROPHE ||
           (key >= GLFW_KEY_COMMA && key <= GLFW_KEY_9) || key == GLFW_KEY_SEMICOLON ||
           key == GLFW_KEY_EQUAL || (key >= GLFW_KEY_A && key <= GLFW_KEY_RIGHT_BRACKET) ||
           key == GLFW_KEY_GRAVE_ACCENT || key == GLFW_KEY_WORLD_1 || key == GLFW_KEY_WORLD_2 ||
           (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_EQUAL);
}

} // namespace

std::string KeyToString(int key) {
    if (key >= kFirstFunctionKey && key <= kLastFunctionKey) {
        return "F" + std::to_string(key - kFirstFunctionKey + 1);
    }
    // Only the printable keys have layout names. Asking only for codes that
    // GLFW defines and that map to a key on this keyboard keeps GLFW from
    // reporting invalid keys through its error callback.
    if (!IsPrintableKey(key) || glfwGetKeyScancode(key) < 0) {
        return {};
    }
    const char* name = glfwGetKeyName(key, 0);
    return name ? std::string(name) : std::string();
}

int KeyFromString(const std::string& text, int defaultKey) {
    // Keys without a name do not match the empty text.
    if (text.empty()) {
        return defaultKey;
    }
    const std::string lower = ToLowerASCII(text);
    for (int key = kFirstSearchedKey; key <= kLastSearchedKey; ++key) {
        if (KeyToString(key) == lower) {
            return key;
        }
    }
    return defaultKey;
}

std::string ModifiersToString(int modifiers) {
    static constexpr struct {
        int bit;
        const char* name;
    } kNames[] = {{1, "Shift"}, {4, "Alt"}, {2, "Ctrl"}, {8, "Cmd"}};
    std::string text;
    for (const auto& m : kNames) {
        if (modifiers & m.bit) {
            if (!text.empty()) {
                text += '|';
            }
            text += m.name;
        }
    }
    return text;
}

} // namespace v
