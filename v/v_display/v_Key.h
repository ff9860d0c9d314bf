#pragma once

// Names of keys (GLFW key codes) on the current keyboard layout, and the text
// form of a modifier set. The layout-dependent names come from GLFW, so these
// run on the main thread once the window system is initialised; the function
// keys F1 to F25 are named without it.

#include <string>

namespace v {

/// "F1" ... "F25" for codes 290 to 314; otherwise the layout's name of a
/// printable key ("a", "/", ...); the empty text for any other key.
std::string KeyToString(int key);

/// The first key code from 32 to 347 whose name equals the text (ASCII letters
/// compared in lower case), else defaultKey.
int KeyFromString(const std::string& text, int defaultKey);

/// The names of the set modifier bits in the order Shift (1), Alt (4), Ctrl (2),
/// Cmd (8), joined with '|'; the empty text when none is set.
std::string ModifiersToString(int modifiers);

} // namespace v
