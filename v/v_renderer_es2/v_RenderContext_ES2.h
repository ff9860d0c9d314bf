#pragma once

// The ES2 render context, v::es2::PdrRenderContext.

#include "v_renderer_es2/v_RenderDevice_ES2.h"
