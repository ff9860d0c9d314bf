#pragma once

// The menu of a control's values, for the pickers of the editor panels. Main thread only.

#include "v_gui/v_GUIMenu.h"

class ZBMenuValues : public v::GUIMenu {
public:
    ZBMenuValues();
    ~ZBMenuValues() override;
};
