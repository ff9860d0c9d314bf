#include "editor/ZBEditorControlSurfaceView.h"

void ZBEditorControlSurfaceView::ShowContextMenu(const std::vector<v::Pointer>& /*pointers*/) {}
