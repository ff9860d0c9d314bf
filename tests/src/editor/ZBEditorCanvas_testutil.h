#pragma once

// Pointer samples for the editor canvas in the tests and benchmarks that drive it.

#include "editor/ZBEditorControlSurfaceView.h"

#include "v_display/v_Pointer.h"

#include <glm/vec2.hpp>

namespace editortest {

/// A sample of one pointer (one click) at a point of the canvas's current container, in the GUI's
/// coordinates as the canvas receives it.
inline v::Pointer CanvasSample(const ZBEditorControlSurfaceView& canvas, int phase,
                               const glm::vec2& container) {
    v::Pointer sample;
    const glm::vec2 gui = canvas.ConvertToGUI(canvas.ConvertFromLocal(canvas.ContainerToView(container)));
    sample.x = gui.x;
    sample.y = gui.y;
    sample.phase = phase;
    sample.clickCount = 1;
    return sample;
}

} // namespace editortest
