#include "shell/ZBRootView.h"

#include "shell/Zub.h"
#include "surface/ZBControlSurfaceView.h"

ZBRootView::ZBRootView() {
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
}

ZBRootView::~ZBRootView() = default;

void ZBRootView::OnPointers(const std::vector<v::Pointer>& pointers) {
    // The mode is read at every delivery: a pointer held across a switch to the editor stops here.
    Zub* app = Zub::GetInstance();
    if (app == nullptr || app->IsEditorMode())
        return;
    // The play-mode view is one of the root view's children.
    for (v::GUIView* child : GetChildren()) {
        if (auto* view = dynamic_cast<ZBControlSurfaceView*>(child)) {
            view->OnPointers(pointers);
            return;
        }
    }
}
