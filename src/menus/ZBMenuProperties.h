#pragma once

// The menu of a control's properties, for the pickers of the editor panels: the properties every
// control has, a Color and a Frame submenu, the type's own properties under its type name and,
// for a control below a container, its parent's properties under "PARENT". Picking an item fires
// ItemPicked with its property path ("frame.x", "parent.textColor.r"). Main thread only.

#include "model/ZBControlType.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIMenu.h"

#include <map>
#include <string>

class ZBControl;

class ZBMenuProperties : public v::GUIMenu {
public:
    /// depth: how many parents a path may climb ("parent.parent.name" needs 2).
    explicit ZBMenuProperties(int depth);
    ~ZBMenuProperties() override;

    /// Fired with the picked property path.
    v::Event<std::string> ItemPicked;

    /// Adapts the menu to the control: its type submenu and its parent's menu; null leaves only
    /// the properties every control has.
    void SetControl(ZBControl* control);

    /// The nested menu of the parent's properties, or null at depth 0.
    ZBMenuProperties* GetParentMenu() { return mParentMenu.get(); }
    v::GUIMenu* GetFrameMenu() { return mFrameMenu.get(); }
    v::GUIMenu* GetColorMenu() { return mColorMenu.get(); }
    /// The submenu of a type's own properties, or null for a type without one.
    v::GUIMenu* GetTypeMenu(uint32_t type);

private:
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);
    bool OnParentPicked(void* sender, std::string& path);
    /// A submenu of the given width whose picks this menu reports.
    v::GUIMenu::Ptr MakeSubmenu(float width);

    v::GUIMenu::Ptr mFrameMenu;
    v::GUIMenu::Ptr mColorMenu;
    std::map<uint32_t, v::GUIMenu::Ptr> mTypeMenus;
    v::RefPtr<ZBMenuProperties> mParentMenu;
    /// This menu's and its submenus' picks, and the parent menu's; ended first when the menu goes,
    /// as an open popup may hold a submenu a little longer than this menu.
    v::Subscriptions mSubscriptions;
};
