#pragma once

// The ES3 back end: the shared OpenGL-family classes in the namespace v::es3.

#include "v_renderer_gl/v_GL_Backend.h"

namespace v::es3 {
inline constexpr GLBackend kBackend = GLBackend::ES3;
} // namespace v::es3

#define V_GL_NS es3
#define V_GL_SUFFIX ES3
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"
#undef V_GL_NS
#undef V_GL_SUFFIX
