#pragma once

// Touch input for GLFW windows, which GLFW's own interface lacks. A window turns touch
// input on and registers a callback that receives (touch id, action, x, y) with action 1
// for down, 3 for move and 0 for up, in window coordinates, for points inside the window.
// On X11 this layer finds no touch device: turning touch input on fails and leaves it
// off, no touch is ever reported, and mouse input stays as GLFW reports it.

struct GLFWwindow;

namespace v {

using PdrTouchCallback = void (*)(GLFWwindow* window, int touch, int action, double x, double y);

/// Turns touch input of the window on or off. False when touch input cannot be turned on
/// (no touch device), in which case it stays off.
bool PdrSetTouchInput(GLFWwindow* window, bool enabled);
bool PdrIsTouchInputEnabled(GLFWwindow* window);
/// Sets the window's touch callback (null removes it) and answers the previous one.
PdrTouchCallback PdrSetTouchCallback(GLFWwindow* window, PdrTouchCallback callback);

} // namespace v
