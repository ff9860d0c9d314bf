#pragma once

// Included by the shared sources, which are compiled once per back end with one of
// V_RENDERER_GL2, V_RENDERER_GL3, V_RENDERER_ES2 or V_RENDERER_ES3 defined: declares that
// back end and opens its namespace name as V_GL_NS.

#if defined(V_RENDERER_GL2)
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#define V_GL_NS gl2
#define V_GL_SUFFIX GL2
#elif defined(V_RENDERER_GL3)
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#define V_GL_NS gl3
#define V_GL_SUFFIX GL3
#elif defined(V_RENDERER_ES2)
#include "v_renderer_es2/v_RenderDevice_ES2.h"
#define V_GL_NS es2
#define V_GL_SUFFIX ES2
#elif defined(V_RENDERER_ES3)
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#define V_GL_NS es3
#define V_GL_SUFFIX ES3
#else
#error                                                                                                       \
    "Compile the shared OpenGL sources with one of V_RENDERER_GL2, V_RENDERER_GL3, V_RENDERER_ES2, V_RENDERER_ES3"
#endif
