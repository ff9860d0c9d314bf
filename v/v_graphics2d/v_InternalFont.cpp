#include "v_graphics2d/v_Graphics2DResources.h"

// Bounds of the built-in face, embedded by the build (v_graphics2d_InternalFont_data.cpp).
extern "C" const unsigned char v_font_internal[];
extern "C" const unsigned char v_font_internal_end[];

namespace v {

EmbeddedFont GetInternalFont() {
    return {v_font_internal, static_cast<std::size_t>(v_font_internal_end - v_font_internal)};
}

} // namespace v
