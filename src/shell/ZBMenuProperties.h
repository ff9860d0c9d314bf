#pragma once

// The menu of a control's properties, for the pickers of the editor panels. Main thread only.

#include "v_gui/v_GUIMenu.h"

class ZBMenuProperties : public v::GUIMenu {
public:
    explicit ZBMenuProperties(int kind);
    ~ZBMenuProperties() override;
};
