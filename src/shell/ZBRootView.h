#pragma once

// The view holding the main window's content: the menu bar, the editor shell and the play-mode
// view. In CONTROL_SURFACE mode a pointer that lands on it outside its children goes on to the
// play-mode view; in EDITOR mode it is dropped. Main thread only.

#include "v_gui/v_GUIView.h"

class ZBRootView : public v::GUIView {
public:
    /// Takes pointers.
    ZBRootView();
    ~ZBRootView() override;

    /// Passes the pointers to the play-mode view in CONTROL_SURFACE mode; nothing in EDITOR mode.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;
};
