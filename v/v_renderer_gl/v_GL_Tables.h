#pragma once

// The OpenGL constants the back ends send for the values of the draw-state enumerations,
// as constant tables indexed by the value.

#include <epoxy/gl.h>

#include "v_render/v_DrawState.h"
#include "v_renderer_gl/v_GL_Backend.h"

namespace v {

/// OpenGL 2.1 and OpenGL ES 2.0 have no patches; their entry is GL_POINTS.
constexpr GLenum GLPrimitiveType(GLBackend backend, PrimitiveType::Type type) {
    const GLenum patches = backend == GLBackend::GL3 || backend == GLBackend::ES3 ? GL_PATCHES : GL_POINTS;
    const GLenum table[] = {GL_POINTS,         GL_LINES,        GL_LINE_STRIP, GL_TRIANGLES,
                            GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, patches};
    return table[type];
}

inline constexpr GLenum kGLSrcBlendFactors[] = {GL_ZERO,
                                                GL_ONE,
                                                GL_DST_COLOR,
                                                GL_ONE_MINUS_DST_COLOR,
                                                GL_SRC_ALPHA,
                                                GL_ONE_MINUS_SRC_ALPHA,
                                                GL_DST_ALPHA,
                                                GL_ONE_MINUS_DST_ALPHA,
                                                GL_SRC_ALPHA_SATURATE};

inline constexpr GLenum kGLDstBlendFactors[] = {GL_ZERO,      GL_ONE,
                                                GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

inline constexpr GLenum kGLBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                               GL_MIN, GL_MAX};

inline constexpr GLenum kGLCompareFunctions[] = {GL_NEVER, GL_ALWAYS, GL_LESS,    GL_LEQUAL,
                                                 GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL};

inline constexpr GLenum kGLStencilOperations[] = {GL_KEEP,      GL_ZERO, GL_REPLACE,   GL_INCR,
                                                  GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};

/// The buffer bits of a clear; flag bits other than the three are ignored.
constexpr GLbitfield GLClearMask(std::int32_t flags) {
    return ((flags & CLEAR_COLOR) != 0 ? GL_COLOR_BUFFER_BIT : 0u) |
           ((flags & CLEAR_DEPTH) != 0 ? GL_DEPTH_BUFFER_BIT : 0u) |
           ((flags & CLEAR_STENCIL) != 0 ? GL_STENCIL_BUFFER_BIT : 0u);
}

} // namespace v
