#pragma once

// A display of a fixed size without a window or render context, for tests that route input
// through its GUI or draw on a recording context.

#include <v_display/v_Display.h>

namespace guitest {

template <int W, int H>
class WindowlessDisplay : public v::Display {
public:
    /// The events are bound to the queue (none: immediate delivery).
    explicit WindowlessDisplay(v::EventQueue* queue = nullptr) : v::Display(W, H, queue) {}
    void CreateRenderContext() override {}
};

} // namespace guitest
