#pragma once

// The play-mode view: shows the active document in CONTROL_SURFACE mode and turns the pointers it
// receives into control behaviour. Main thread only.

#include "v/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <vector>

namespace v {
class Graphics2D;
class RenderContext;
} // namespace v

class ZBControlSurfaceView : public v::GUIView {
public:
    ZBControlSurfaceView();
    ~ZBControlSurfaceView() override;

    // --- Pointer pass

    /// Queues the pointer samples for the next update.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;
    /// The per-frame pointer pass.
    void Update();
    /// Forgets every queued and bound pointer.
    void ResetPointers();
    // --- Placement, drawing and screenshots

    /// Draws the active document into the view's texture.
    void RenderDocument(v::RenderContext* context, v::Graphics2D& graphics);
    /// The active document drawn at the factor as RGBA rows; empty when it cannot be read back.
    std::vector<uint8_t> Screenshot(float factor);
    /// Follows a change of the active document.
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& argument);

private:
    // --- Pointer pass

    // --- Placement, drawing and screenshots
};
