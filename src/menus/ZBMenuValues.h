#pragma once

// The menu of a control's values, for the pickers of the editor panels: one item per value name;
// picking one fires ItemPicked with that name. Main thread only.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIMenu.h"

#include <string>

class ZBControl;

class ZBMenuValues : public v::GUIMenu {
public:
    ZBMenuValues();
    ~ZBMenuValues() override;

    /// Fired with the picked value name.
    v::Event<std::string> ItemPicked;

    /// Refills the menu with the control's value names; null empties it.
    void SetControl(ZBControl* control);

private:
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);

    v::Subscription mSelected;
};
