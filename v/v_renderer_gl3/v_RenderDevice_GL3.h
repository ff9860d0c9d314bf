#pragma once

// The GL3 back end: the shared OpenGL-family classes in the namespace v::gl3.

#include "v_renderer_gl/v_GL_Backend.h"

namespace v::gl3 {
inline constexpr GLBackend kBackend = GLBackend::GL3;
} // namespace v::gl3

#define V_GL_NS gl3
#define V_GL_SUFFIX GL3
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"
#undef V_GL_NS
#undef V_GL_SUFFIX
