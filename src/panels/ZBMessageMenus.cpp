/*
 * Builds the add-part menu on the first request and returns that same object afterwards, so a
 * change one caller makes to it is still there for the next.
 */
#include "panels/ZBMessageMenus.h"

#include <utility>

ZBMessageMenus::ZBMessageMenus(v::RefPtr<ZBMenuValues> values, v::RefPtr<ZBMenuProperties> properties)
    : mValues(std::move(values)), mProperties(std::move(properties)) {}

v::GUIMenu* ZBMessageMenus::GetAddPartMenu() {
    if (mAddPartMenu)
        return mAddPartMenu.get();
    mAddPartMenu = new v::GUIMenu();
    mAddPartMenu->SetWidth(kAddPartMenuWidth);
    mAddPartMenu->AddItem("Add...", nullptr, "");
    // Index 0 is the caption just added; disabled, it serves as a heading.
    mAddPartMenu->SetItemEnabled(0, false);
    mAddPartMenu->AddSeparator("");
    mAddPartMenu->AddItem("CONSTANT", nullptr, "constant");
    mAddPartMenu->AddItem("INDEX", nullptr, "index");
    mAddPartMenu->AddItem("VALUE", mValues.get(), "");
    mAddPartMenu->AddItem("PROPERTY", mProperties.get(), "");
    return mAddPartMenu.get();
}
