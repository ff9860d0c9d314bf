#pragma once

// The ES2 native window context, v::es2::PdrNativeRenderContext.

#include "v_renderer_es2/v_RenderDevice_ES2.h"
