#pragma once

// The GL3 render context, v::gl3::PdrRenderContext.

#include "v_renderer_gl3/v_RenderDevice_GL3.h"
