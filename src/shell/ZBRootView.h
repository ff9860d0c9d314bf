#pragma once

// The view holding the main window's content: the menu bar, the editor shell and the play-mode
// view. Main thread only.

#include "v_gui/v_GUIView.h"

class ZBRootView : public v::GUIView {
public:
    ZBRootView();
    ~ZBRootView() override;
};
