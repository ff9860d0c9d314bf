#include "panels/ZBMessageMenus.h"

#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"

namespace {

v::RefPtr<ZBMenuValues>& ValueMenu() {
    static v::RefPtr<ZBMenuValues> menu;
    return menu;
}

v::RefPtr<ZBMenuProperties>& PropertyMenu() {
    static v::RefPtr<ZBMenuProperties> menu;
    return menu;
}

// Made on first use and kept for the rest of the run, like the application's other shared menus;
// the submenus it was filled with, to fill it again when others are installed.
v::GUIMenu* gAddPartMenu = nullptr;
const v::GUIMenu* gFilledValues = nullptr;
const v::GUIMenu* gFilledProperties = nullptr;

void Fill(v::GUIMenu& menu) {
    menu.RemoveAllItems();
    menu.AddItem("Add...", nullptr, "");
    menu.SetItemEnabled(0, false);
    menu.AddSeparator("");
    menu.AddItem("CONSTANT", nullptr, "constant");
    menu.AddItem("INDEX", nullptr, "index");
    menu.AddItem("VALUE", ValueMenu().get(), "");
    menu.AddItem("PROPERTY", PropertyMenu().get(), "");
    gFilledValues = ValueMenu().get();
    gFilledProperties = PropertyMenu().get();
}

} // namespace

void ZBMessageMenus::Install(ZBMenuValues* values, ZBMenuProperties* properties) {
    ValueMenu().assign(values, true);
    PropertyMenu().assign(properties, true);
    if (gAddPartMenu != nullptr)
        Fill(*gAddPartMenu);
}

ZBMenuValues* ZBMessageMenus::GetValueMenu() {
    return ValueMenu().get();
}

ZBMenuProperties* ZBMessageMenus::GetPropertyMenu() {
    return PropertyMenu().get();
}

v::GUIMenu* ZBMessageMenus::GetAddPartMenu() {
    if (gAddPartMenu == nullptr) {
        gAddPartMenu = new v::GUIMenu();
        gAddPartMenu->SetWidth(kAddPartMenuWidth);
        Fill(*gAddPartMenu);
    } else if (gFilledValues != ValueMenu().get() || gFilledProperties != PropertyMenu().get()) {
        Fill(*gAddPartMenu);
    }
    return gAddPartMenu;
}
