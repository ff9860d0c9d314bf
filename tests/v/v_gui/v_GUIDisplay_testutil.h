#pragma once

// A display of a fixed size without a window or render context, for tests that route input
// through its GUI or draw on a recording context.

#include <v_display/v_Display.h>

namespace guitest {

template <int W, int H>
class WindowlessDisplay : public v::Display {
public:
    WindowlessDisplay() : v::Display(W, H) {}
    void CreateRenderContext() override {}
};

} // namespace guitest
