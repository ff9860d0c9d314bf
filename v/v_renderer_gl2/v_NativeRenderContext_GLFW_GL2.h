#pragma once

// The GL2 native window context, v::gl2::PdrNativeRenderContext.

#include "v_renderer_gl2/v_RenderDevice_GL2.h"
