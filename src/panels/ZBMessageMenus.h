#pragma once

// The menus the message editors pick names from: the application's value menu and property menu,
// which the application makes once and installs here, and the OSC editors' add-part menu
// ("Add...", CONSTANT, INDEX and the two installed menus as VALUE and PROPERTY submenus), made on
// first use and kept for the rest of the run. An opener replaces the handlers of the menus it uses,
// so a menu answers only the editor that opened it last. Without installed menus the pickers show
// nothing and the add-part menu has no submenus. Main thread only.

#include "v_gui/v_GUIMenu.h"

class ZBMenuProperties;
class ZBMenuValues;

class ZBMessageMenus {
public:
    /// The add-part menu's width.
    static constexpr float kAddPartMenuWidth = 120.0f;

    /// Keeps a reference to each (null: none) until the next Install.
    static void Install(ZBMenuValues* values, ZBMenuProperties* properties);
    static ZBMenuValues* GetValueMenu();
    static ZBMenuProperties* GetPropertyMenu();
    /// The add-part menu, its submenus the installed menus of the moment.
    static v::GUIMenu* GetAddPartMenu();
};
