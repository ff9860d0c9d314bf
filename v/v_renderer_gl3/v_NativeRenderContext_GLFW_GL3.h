#pragma once

// The GL3 native window context, v::gl3::PdrNativeRenderContext.

#include "v_renderer_gl3/v_RenderDevice_GL3.h"
