#include "v_display/native/v_DisplayTouch_GLFW.h"

#include <unordered_map>

namespace v {

namespace {

// Callbacks by window; used on the main thread only.
std::unordered_map<GLFWwindow*, PdrTouchCallback>& Callbacks() {
    static std::unordered_map<GLFWwindow*, PdrTouchCallback> callbacks;
    return callbacks;
}

} // namespace

bool PdrSetTouchInput(GLFWwindow* window, bool enabled) {
    // X11 through GLFW offers no touch device: touch input cannot be turned on.
    (void)window;
    return !enabled;
}

bool PdrIsTouchInputEnabled(GLFWwindow* window) {
    (void)window;
    return false;
}

PdrTouchCallback PdrSetTouchCallback(GLFWwindow* window, PdrTouchCallback callback) {
    auto& callbacks = Callbacks();
    const auto it = callbacks.find(window);
    const PdrTouchCallback previous = it != callbacks.end() ? it->second : nullptr;
    if (callback == nullptr) {
        if (it != callbacks.end()) {
            callbacks.erase(it);
        }
    } else if (window != nullptr) {
        callbacks[window] = callback;
    }
    return previous;
}

} // namespace v
