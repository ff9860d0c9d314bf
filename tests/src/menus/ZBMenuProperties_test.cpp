/*
 * Builds property menus and a value menu, points them at controls in a small document, and checks
 * the items they show and the texts they fire. In the property tests one menu is made with a
 * parent depth of 2, and a recorder is attached to that outermost menu, so a pick in a submenu
 * counts only if it travels up to it. SetControl changes the tail of the menu, after 13 fixed
 * items. The defaults table is then used as a second source to check item names and type texts in
 * both directions.
 */
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControl.h"
#include "model/ZBControlDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the texts a menu fires.
struct Picks {
    bool On(void*, std::string& text) {
        texts.push_back(text);
        return false;
    }
    std::vector<std::string> texts;
};

std::vector<std::string> Names(v::GUIMenu& menu) {
    std::vector<std::string> names;
    for (int i = 0; i < menu.GetItemCount(); ++i)
        names.push_back(menu.GetItemName(i));
    return names;
}

// Picks an item as the menu does: highlighted while its event fires.
void Pick(v::GUIMenu& menu, const std::string& name) {
    // IndexOfItem gives -1 for an unknown name. The fatal assertion leaves only this helper, so
    // the calling test goes on, and the missing text then shows up in its comparison of the picked
    // texts.
    const int index = menu.IndexOfItem(name);
    ASSERT_GE(index, 0) << name;
    menu.SetHighlightedItem(index);
    menu.ItemSelected.Notify(&menu);
}

class PropertyMenu : public ::testing::Test {
protected:
    // The 2 allows two nested parent menus, PARENT > PARENT. The handler is added to the outer
    // menu alone, so texts from the frame, colour, type and parent menus have to be passed up to
    // reach picks.
    void SetUp() override {
        menu = new ZBMenuProperties(2);
        menu->ItemPicked.AddHandler(v::EventHandler<Picks, std::string>(&picks, &Picks::On));
    }
    // Goes through the factory rather than the constructor, so the control arrives with the
    // children its type needs. A pager made here already has a page, which the depth test uses.
    ZBControl::Ptr Add(ZBControl::Ptr parent, uint32_t type) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
        parent->AddChild(control);
        return control;
    }
    ZBDocument::Ptr document{new ZBDocument()};
    v::RefPtr<ZBMenuProperties> menu;
    Picks picks;
};

// The fixed items take indexes 0 to 12, so the type entry lands at 13. The fader hangs directly
// under the root, and the root does not count as a parent worth a submenu.
TEST_F(PropertyMenu, ATopLevelControlEndsWithItsTypeAndHasNoParent) {
    const std::vector<std::string> fixed = Names(*menu);
    ASSERT_EQ(fixed.size(), 13u);
    EXPECT_EQ(menu->GetItemText(12), "Visible");
    EXPECT_EQ(menu->GetItemShortcut(12), "BOOL");

    ZBControl::Ptr fader = Add(document->GetRoot(), ZBControlType::FADER);
    menu->SetControl(fader.get());
    ASSERT_EQ(menu->GetItemCount(), 14);
    EXPECT_EQ(menu->GetItemText(12), "Visible");
    EXPECT_EQ(menu->GetItemText(13), "FADER");
    EXPECT_EQ(menu->GetItemName(13), "type");
    EXPECT_EQ(menu->IndexOfItem("parent"), -1);

    // Twice in a row, then back to nothing: never a duplicate, and only the fixed items at the end.
    menu->SetControl(fader.get());
    EXPECT_EQ(menu->GetItemCount(), 14);
    menu->SetControl(nullptr);
    EXPECT_EQ(Names(*menu), fixed);
}

TEST_F(PropertyMenu, AControlInAContainerGetsItsParentsMenuUpToTheDepth) {
    ZBControl::Ptr outer = Add(document->GetRoot(), ZBControlType::GROUP);
    ZBControl::Ptr inner = Add(outer, ZBControlType::PAGER);
    ZBControl::Ptr button = Add(outer, ZBControlType::BUTTON);

    // Setting the same control twice must replace the tail, not append to it: 13 fixed items +
    // PARENT + BUTTON = 15, where appending would give 17.
    menu->SetControl(button.get());
    menu->SetControl(button.get());
    ASSERT_EQ(menu->GetItemCount(), 15);
    EXPECT_EQ(menu->GetItemText(13), "PARENT");
    EXPECT_EQ(menu->GetItemName(13), "parent");
    EXPECT_EQ(menu->GetItemText(14), "BUTTON");
    // The group has no type submenu, and its parent is the root.
    ZBMenuProperties* parentMenu = menu->GetParentMenu();
    // This pointer is read again after the next SetControl, so the menu must update the same
    // parent menu in place rather than build another.
    ASSERT_NE(parentMenu, nullptr);
    EXPECT_EQ(parentMenu->GetItemCount(), 13);

    // Three levels below the root (a page of a pager in the group): PARENT > PARENT, and the
    // innermost parent menu has no parent menu of its own.
    ZBControl::Ptr deep = Add(inner->GetChildren().front(), ZBControlType::LABEL);
    // The chain is label, page, pager, group, root. The parent menu shows the page: 13 fixed +
    // PARENT = 14. The menu inside it shows the pager: 13 fixed + PAGER = 14, with no parent entry
    // although the pager sits in a group, because the depth of 2 is used up.
    menu->SetControl(deep.get());
    EXPECT_EQ(menu->GetItemText(menu->GetItemCount() - 1), "LABEL");
    EXPECT_EQ(parentMenu->GetItemCount(), 14) << "the page: PARENT, no type entry";
    EXPECT_EQ(parentMenu->GetItemName(13), "parent");
    ZBMenuProperties* grandMenu = parentMenu->GetParentMenu();
    ASSERT_NE(grandMenu, nullptr);
    EXPECT_EQ(grandMenu->GetParentMenu(), nullptr);
    EXPECT_EQ(grandMenu->IndexOfItem("parent"), -1);
    EXPECT_EQ(grandMenu->GetItemCount(), 14);
    EXPECT_EQ(grandMenu->GetItemText(13), "PAGER");
}

// No control is set here, so the nested parent menus and their type submenus must exist from
// construction. Each parent level puts "parent." in front on the way up: "gridColor.b" picked two
// levels down arrives as "parent.parent.gridColor.b".
TEST_F(PropertyMenu, PicksFireTheirPathsWithAParentPrefixPerLevel) {
    Pick(*menu->GetFrameMenu(), "frame.x");
    Pick(*menu->GetColorMenu(), "color.a");
    Pick(*menu, "cornerRadius");
    Pick(*menu->GetParentMenu()->GetTypeMenu(ZBControlType::LABEL), "textColor.r");
    Pick(*menu->GetParentMenu()->GetParentMenu()->GetTypeMenu(ZBControlType::FADER), "gridColor.b");
    EXPECT_EQ(picks.texts, (std::vector<std::string>{"frame.x", "color.a", "cornerRadius",
                                                     "parent.textColor.r", "parent.parent.gridColor.b"}));
}

TEST_F(PropertyMenu, TypeSubmenusListTheirPropertiesAndGroupsHaveNone) {
    const struct {
        uint32_t type;
        float width;
        int count;
        const char* last;
    } cases[] = {
        {ZBControlType::BOX, 100, 1, "shape"},           {ZBControlType::BUTTON, 120, 5, "valuePosition"},
        {ZBControlType::LABEL, 120, 11, "textColor.a"},  {ZBControlType::TEXT, 120, 11, "textColor.a"},
        {ZBControlType::FADER, 120, 14, "gridColor.a"},  {ZBControlType::XY, 120, 17, "gridColor.a"},
        {ZBControlType::RADIAL, 120, 11, "gridColor.a"}, {ZBControlType::ENCODER, 120, 11, "gridColor.a"},
        {ZBControlType::RADAR, 120, 15, "gridColor.a"},  {ZBControlType::RADIO, 120, 2, "radioType"},
        {ZBControlType::PAGER, 130, 6, "textSizeOn"}};
    // The name of the last item is checked along with the count, so a submenu that has the right
    // length but ends in the wrong property still fails.
    for (const auto& c : cases) {
        v::GUIMenu* type = menu->GetTypeMenu(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_EQ(type->GetFrame().w, c.width) << c.type;
        EXPECT_EQ(type->GetItemCount(), c.count) << c.type;
        EXPECT_EQ(type->GetItemName(type->GetItemCount() - 1), c.last) << c.type;
    }
    v::GUIMenu* fader = menu->GetTypeMenu(ZBControlType::FADER);
    // The four colour parts close the fader's list of 14: red stands at index 10 and "gridColor.a"
    // at 13.
    EXPECT_EQ(fader->GetItemText(10), "Grid R");
    EXPECT_EQ(fader->GetItemShortcut(10), "FLOAT");
    EXPECT_EQ(menu->GetTypeMenu(ZBControlType::GROUP), nullptr);
    EXPECT_EQ(menu->GetTypeMenu(ZBControlType::GRID), nullptr);

    // A grid has no type submenu, so setting one leaves just the 13 fixed items.
    ZBControl::Ptr grid = Add(document->GetRoot(), ZBControlType::GRID);
    menu->SetControl(grid.get());
    EXPECT_EQ(menu->GetItemCount(), 13);
}

// The menus follow the defaults table: each item names a property of the menu's controls, with
// the type of its default cell beside it, and a type's submenu offers every property the type adds
// to those every control has (a grid's lay out its cells and are not offered).
TEST_F(PropertyMenu, ItemsNameTheDefaultsTablesPropertiesWithTheirCellTypes) {
    // The cell's type code is used directly as an index, so the texts must stand in the order of
    // those codes, and a further cell type needs its own entry at the matching place.
    const auto typeText = [](const ZBTypedVar& cell) -> std::string {
        const char* texts[] = {"BOOL", "INT", "FLOAT", "STRING", "COLOR", "RECT"};
        return texts[cell.GetType()];
    };
    const auto checkItems = [&](v::GUIMenu& items, const ZBControlDefaults& defaults,
                                const std::string& where) {
        for (int i = 0; i < items.GetItemCount(); ++i) {
            const std::string path = items.GetItemName(i);
            if (path.empty())
                continue; // a submenu
            // Cuts a path down to its property: "frame.x" becomes "frame". Without a dot, find
            // returns npos and substr keeps the whole name.
            const std::string property = path.substr(0, path.find('.'));
            const ZBControlDefaults::Property* found = defaults.FindProperty(property);
            ASSERT_NE(found, nullptr) << where << ": " << path;
            // A part has a type of its own, such as FLOAT beside "Grid R", which need not be that
            // of the whole cell. So the text is compared only where the path is the full property
            // name.
            if (property == path) {
                EXPECT_EQ(items.GetItemShortcut(i), typeText(found->cell)) << where << ": " << path;
            }
        }
    };
    // A code that names no type yields just the properties every control has, which serve as the
    // baseline below.
    const ZBControlDefaults& common = ZBControlDefaults::ForType(~0u);
    checkItems(*menu, common, "main menu");
    for (uint32_t type :
         {ZBControlType::BOX, ZBControlType::BUTTON, ZBControlType::LABEL, ZBControlType::TEXT,
          ZBControlType::FADER, ZBControlType::XY, ZBControlType::RADIAL, ZBControlType::ENCODER,
          ZBControlType::RADAR, ZBControlType::RADIO, ZBControlType::PAGER}) {
        const std::string where = ZBControlType::ToString(type);
        const ZBControlDefaults& defaults = ZBControlDefaults::ForType(type);
        v::GUIMenu* items = menu->GetTypeMenu(type);
        ASSERT_NE(items, nullptr) << where;
        checkItems(*items, defaults, where);
        // The reverse check: whatever the type's table holds beyond the common set must be found
        // in the submenu under its whole name, without a part such as ".r". A property added to
        // the table but not to the menu fails here.
        for (const ZBControlDefaults::Property& property : defaults.properties) {
            if (common.FindProperty(property.name) == nullptr) {
                EXPECT_GE(items->IndexOfItem(property.name), 0) << where << " offers " << property.name;
            }
        }
    }
}

TEST(ValueMenu, ListsTheValueNamesAndFiresTheLabel) {
    ZBDocument::Ptr document(new ZBDocument());
    v::RefPtr<ZBMenuValues> menu(new ZBMenuValues());
    Picks picks;
    menu->ItemPicked.AddHandler(v::EventHandler<Picks, std::string>(&picks, &Picks::On));

    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    document->GetRoot()->AddChild(grid);
    ASSERT_FALSE(grid->GetChildren().empty());
    // The menu is given the grid, yet the expected names come from its first cell.
    const std::vector<std::string> names = grid->GetChildren().front()->GetValueNames();
    ASSERT_FALSE(names.empty());

    menu->SetControl(grid.get());
    menu->SetControl(grid.get());
    ASSERT_EQ(menu->GetItemCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(menu->GetItemText(static_cast<int>(i)), names[i]);
        EXPECT_EQ(menu->GetItemName(static_cast<int>(i)), "");
    }
    // The items have empty names, so Pick could not find them. The last one is highlighted by
    // index, and what fires is its label.
    menu->SetHighlightedItem(static_cast<int>(names.size()) - 1);
    menu->ItemSelected.Notify(menu.get());
    EXPECT_EQ(picks.texts, (std::vector<std::string>{names.back()}));

    // Null must clear the list completely, since this menu has no fixed items.
    menu->SetControl(nullptr);
    EXPECT_EQ(menu->GetItemCount(), 0);
}

} // namespace
