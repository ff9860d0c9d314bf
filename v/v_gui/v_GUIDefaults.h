#pragma once

// The GUI-wide defaults that every view showing text takes when it is constructed. Plain
// integers read and written on the main thread only; a view keeps the values it was made with.
// Also the light grey of the toolkit's marks (the bubble view, the list's sort arrow).

#include "v_base/v_Color.h"

namespace v {

/// The id of the interface font: the built-in face, which the font store opens first as id 1,
/// until the application opens its own interface font at start and stores that font's id here.
inline int GUIDefaultFont = 1;

/// The font size of text views.
inline int GUIDefaultFontSize = 12;

/// The light grey the bubble view and the list's sort arrow are drawn in: the bytes
/// (181, 181, 181, 255). The framework's `ColorRGBA::lightGray` (0.75) is another colour.
inline constexpr ColorRGBA GUILightGray{181.0f / 255.0f, 1.0f};

} // namespace v
