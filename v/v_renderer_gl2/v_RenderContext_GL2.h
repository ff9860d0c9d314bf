#pragma once

// The GL2 render context, v::gl2::PdrRenderContext.

#include "v_renderer_gl2/v_RenderDevice_GL2.h"
