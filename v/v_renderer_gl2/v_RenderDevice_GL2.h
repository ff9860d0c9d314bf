#pragma once

// The GL2 back end: the shared OpenGL-family classes in the namespace v::gl2.

#include "v_renderer_gl/v_GL_Backend.h"

namespace v::gl2 {
inline constexpr GLBackend kBackend = GLBackend::GL2;
} // namespace v::gl2

#define V_GL_NS gl2
#define V_GL_SUFFIX GL2
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"
#undef V_GL_NS
#undef V_GL_SUFFIX
