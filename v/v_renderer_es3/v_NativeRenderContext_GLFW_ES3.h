#pragma once

// The ES3 native window context, v::es3::PdrNativeRenderContext.

#include "v_renderer_es3/v_RenderDevice_ES3.h"
