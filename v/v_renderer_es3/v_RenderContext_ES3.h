#pragma once

// The ES3 render context, v::es3::PdrRenderContext.

#include "v_renderer_es3/v_RenderDevice_ES3.h"
