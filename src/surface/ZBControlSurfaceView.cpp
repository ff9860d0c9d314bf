#include "surface/ZBControlSurfaceView.h"

ZBControlSurfaceView::ZBControlSurfaceView() {
    SetFlag(9, true);
}

ZBControlSurfaceView::~ZBControlSurfaceView() = default;

void ZBControlSurfaceView::RenderDocument(v::RenderContext* /*context*/, v::Graphics2D& /*graphics*/) {}

std::vector<uint8_t> ZBControlSurfaceView::Screenshot(float /*factor*/) {
    return {};
}

bool ZBControlSurfaceView::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*argument*/) {
    return false;
}
