/*
 * Builds a menu whose choices are property paths of a control, such as "frame.x", and reports them
 * through ItemPicked. The fixed rows, the Color and Frame submenus and the submenus for particular
 * control types are made once in the constructor. SetControl then attaches the type submenu that
 * fits the control and, where there is one to offer, the menu of its parent. That parent menu is
 * another ZBMenuProperties, so a path picked in it travels outwards and gains a "parent." prefix
 * at each level.
 */
#include "shell/ZBMenuProperties.h"

#include "model/ZBControl.h"

#include <initializer_list>

namespace {

// One property item: label, type text, property path.
struct Row {
    const char* label;
    const char* type;
    const char* path;
};

// The path becomes the item's name, which OnMenuItem reads back when the row is chosen; the type
// goes where a shortcut's text would stand.
void AddRows(v::GUIMenu& menu, std::initializer_list<Row> rows) {
    for (const Row& row : rows)
        menu.AddItemWithShortcut(row.label, row.type, row.path);
}

// The four components of a colour property, labelled with the prefix ("Grid R").
void AddColorRows(v::GUIMenu& menu, const std::string& labelPrefix, const std::string& path) {
    for (const char* component : {"R", "G", "B", "A"}) {
        // The letter is lowered by its distance from 'A': 'R' is 17 places on and gives 'r', so
        // the prefix "Grid " and the path "gridColor" make the row "Grid R" for "gridColor.r".
        const std::string suffix = std::string(".") + static_cast<char>(component[0] - 'A' + 'a');
        menu.AddItemWithShortcut(labelPrefix + component, "FLOAT", path + suffix);
    }
}

} // namespace

// The depth is the number of ancestor levels on offer: with 2 this menu gets a parent menu, that
// one gets its own, and the third has none. The recursion ends on exactly 0, so depth must not be
// negative.
ZBMenuProperties::ZBMenuProperties(int depth) {
    // The menu listens to itself too, so its own rows and those of its submenus take the same way
    // through OnMenuItem.
    ItemSelected.AddHandler(
        v::EventHandler<ZBMenuProperties, v::VoidEventArg>(this, &ZBMenuProperties::OnMenuItem));
    SetWidth(140);

    mFrameMenu = MakeSubmenu(100);
    AddRows(*mFrameMenu, {{"Frame", "RECT", "frame"},
                          {"X", "INT", "frame.x"},
                          {"Y", "INT", "frame.y"},
                          {"W", "INT", "frame.w"},
                          {"H", "INT", "frame.h"}});
    mColorMenu = MakeSubmenu(100);
    mColorMenu->AddItemWithShortcut("Color", "COLOR", "color");
    AddColorRows(*mColorMenu, "", "color");

    AddItem("Color", mColorMenu.get(), "");
    AddItem("Frame", mFrameMenu.get(), "");
    // SetControl finds and removes its items under the names "parent" and "type", so no fixed row
    // may use either as its path.
    AddRows(*this, {{"Name", "STRING", "name"},
                    {"Tag", "STRING", "tag"},
                    {"Background", "BOOL", "background"},
                    {"Corner", "INT", "cornerRadius"},
                    {"Grab Focus", "BOOL", "grabFocus"},
                    {"Pointer", "INT", "pointerPriority"},
                    {"Interactive", "BOOL", "interactive"},
                    {"Orientation", "INT", "orientation"},
                    {"Outline", "BOOL", "outline"},
                    {"Outline Style", "INT", "outlineStyle"},
                    {"Visible", "BOOL", "visible"}});

    if (depth != 0) {
        // This listens to ItemPicked rather than ItemSelected, because the parent menu has by then
        // turned the choice into a path.
        mParentMenu = new ZBMenuProperties(depth - 1);
        mParentMenu->ItemPicked.AddHandler(
            v::EventHandler<ZBMenuProperties, std::string>(this, &ZBMenuProperties::OnParentPicked));
    }

    // Files the new menu under its type code and returns it so that more rows can be appended. The
    // map's reference keeps the menu alive, as SetControl hands AddItem a bare pointer.
    auto type = [this](ZBControlType::Type code, float width, std::initializer_list<Row> rows) {
        v::GUIMenu::Ptr menu = MakeSubmenu(width);
        AddRows(*menu, rows);
        mTypeMenus[code] = menu;
        return menu;
    };
    const std::initializer_list<Row> grid = {{"Grid", "BOOL", "grid"}, {"Grid Steps", "INT", "gridSteps"}};
    const std::initializer_list<Row> gridXY = {{"Grid X", "BOOL", "gridX"},
                                               {"Grid Steps X", "INT", "gridStepsX"},
                                               {"Grid Y", "BOOL", "gridY"},
                                               {"Grid Steps Y", "INT", "gridStepsY"}};
    // Kept apart from the grid rows because types with one grid and types with a grid for each
    // axis share the same colour rows.
    auto gridColor = [](v::GUIMenu& menu) {
        menu.AddItemWithShortcut("Grid Color", "COLOR", "gridColor");
        AddColorRows(menu, "Grid ", "gridColor");
    };

    type(ZBControlType::BOX, 100, {{"Shape", "INT", "shape"}});
    type(ZBControlType::BUTTON, 120,
         {{"Shape", "INT", "shape"},
          {"Type", "INT", "buttonType"},
          {"Press", "BOOL", "press"},
          {"Release", "BOOL", "release"},
          {"Value Pos.", "BOOL", "valuePosition"}});
    v::GUIMenu::Ptr label = type(ZBControlType::LABEL, 120,
                                 {{"Font", "INT", "font"},
                                  {"Size", "INT", "textSize"},
                                  {"Length", "INT", "textLength"},
                                  {"Align H", "INT", "textAlignH"},
                                  {"Align V", "INT", "textAlignV"},
                                  {"Clip", "BOOL", "textClip"},
                                  {"Color", "COLOR", "textColor"}});
    AddColorRows(*label, "", "textColor");
    v::GUIMenu::Ptr text = type(ZBControlType::TEXT, 120,
                                {{"Font", "INT", "font"},
                                 {"Size", "INT", "textSize"},
                                 {"Align H", "INT", "textAlignH"},
                                 {"Align V", "INT", "textAlignV"},
                                 {"Clip", "BOOL", "textClip"},
                                 {"Wrap", "BOOL", "textWrap"},
                                 {"Color", "COLOR", "textColor"}});
    AddColorRows(*text, "", "textColor");
    v::GUIMenu::Ptr fader = type(ZBControlType::FADER, 120,
                                 {{"Cursor", "BOOL", "cursor"},
                                  {"Cursor Disp.", "INT", "cursorDisplay"},
                                  {"Bar", "BOOL", "bar"},
                                  {"Bar Disp.", "INT", "barDisplay"},
                                  {"Centered", "BOOL", "centered"},
                                  {"Response", "INT", "response"},
                                  {"Resp.Factor", "INT", "responseFactor"}});
    AddRows(*fader, grid);
    gridColor(*fader);
    v::GUIMenu::Ptr xy = type(ZBControlType::XY, 120,
                              {{"Cursor", "BOOL", "cursor"},
                               {"Cursor Disp.", "INT", "cursorDisplay"},
                               {"Lines", "BOOL", "lines"},
                               {"Lines Disp.", "INT", "linesDisplay"},
                               {"Lock X", "BOOL", "lockX"},
                               {"Lock Y", "BOOL", "lockY"},
                               {"Response", "INT", "response"},
                               {"Resp.Factor", "INT", "responseFactor"}});
    AddRows(*xy, gridXY);
    gridColor(*xy);
    v::GUIMenu::Ptr radial = type(ZBControlType::RADIAL, 120,
                                  {{"Inverted", "BOOL", "inverted"},
                                   {"Centered", "BOOL", "centered"},
                                   {"Response", "INT", "response"},
                                   {"Resp.Factor", "INT", "responseFactor"}});
    AddRows(*radial, grid);
    gridColor(*radial);
    v::GUIMenu::Ptr encoder = type(ZBControlType::ENCODER, 120,
                                   {{"Cursor", "BOOL", "cursor"},
                                    {"Cursor Disp.", "INT", "cursorDisplay"},
                                    {"Response", "INT", "response"},
                                    {"Resp.Factor", "INT", "responseFactor"}});
    AddRows(*encoder, grid);
    gridColor(*encoder);
    v::GUIMenu::Ptr radar = type(ZBControlType::RADAR, 120,
                                 {{"Cursor", "BOOL", "cursor"},
                                  {"Cursor Disp.", "INT", "cursorDisplay"},
                                  {"Lines", "BOOL", "lines"},
                                  {"Lines Disp.", "INT", "linesDisplay"},
                                  {"Lock X", "BOOL", "lockX"},
                                  {"Lock Y", "BOOL", "lockY"}});
    AddRows(*radar, gridXY);
    gridColor(*radar);
    type(ZBControlType::RADIO, 120, {{"Steps", "INT", "steps"}, {"Type", "INT", "radioType"}});
    type(ZBControlType::PAGER, 130,
         {{"Bar", "BOOL", "tabbar"},
          {"Bar Size", "INT", "tabbarSize"},
          {"Double Tap", "BOOL", "tabbarDoubleTap"},
          {"Labels", "BOOL", "tabLabels"},
          {"Text Size Off", "INT", "textSizeOff"},
          {"Text Size On", "INT", "textSizeOn"}});
}

// The handlers hold a bare pointer to this menu, so each submenu that outlived it with a handler
// still attached would call a dead object.
ZBMenuProperties::~ZBMenuProperties() {
    // An open popup may hold a submenu a little longer than this menu.
    const v::EventHandler<ZBMenuProperties, v::VoidEventArg> handler(this, &ZBMenuProperties::OnMenuItem);
    mFrameMenu->ItemSelected.RemoveHandler(handler);
    mColorMenu->ItemSelected.RemoveHandler(handler);
    for (auto& [type, menu] : mTypeMenus)
        menu->ItemSelected.RemoveHandler(handler);
    if (mParentMenu)
        mParentMenu->ItemPicked.RemoveHandler(
            v::EventHandler<ZBMenuProperties, std::string>(this, &ZBMenuProperties::OnParentPicked));
}

// Null for a type without a submenu. Otherwise the map keeps the reference, and the caller must
// not hold the pointer longer than this menu lives.
v::GUIMenu* ZBMenuProperties::GetTypeMenu(uint32_t type) {
    const auto it = mTypeMenus.find(type);
    return it != mTypeMenus.end() ? it->second.get() : nullptr;
}

// A menu made here must be kept in a member that the destructor visits, since its handler has to
// be removed there.
v::GUIMenu::Ptr ZBMenuProperties::MakeSubmenu(float width) {
    v::GUIMenu::Ptr menu(new v::GUIMenu());
    menu->SetWidth(width);
    menu->ItemSelected.AddHandler(
        v::EventHandler<ZBMenuProperties, v::VoidEventArg>(this, &ZBMenuProperties::OnMenuItem));
    return menu;
}

// May be called again for each new control: the items added for the last one are removed first,
// and null leaves just the fixed rows.
void ZBMenuProperties::SetControl(ZBControl* control) {
    if (mParentMenu) {
        const int parent = IndexOfItem("parent");
        if (parent >= 0)
            RemoveItemAt(parent);
    }
    // Looked up only after the parent item is gone, because that removal can shift the index.
    const int type = IndexOfItem("type");
    if (type >= 0)
        RemoveItemAt(type);
    if (control == nullptr)
        return;
    ZBControl* parent = control->GetParent();
    // The document's root is no one's "parent" here.
    if (mParentMenu && parent != nullptr && parent->GetParent() != nullptr) {
        AddItem("PARENT", mParentMenu.get(), "parent");
        // The parent menu repeats these steps one level up. For a control in group A, itself in
        // group B under the root, a depth of 2 offers A and then B, and stops there.
        mParentMenu->SetControl(parent);
    }
    // A control whose type has no submenu simply gets no type item.
    const auto it = mTypeMenus.find(control->GetType());
    if (it != mTypeMenus.end())
        AddItem(ZBControlType::ToString(control->GetType()), it->second.get(), "type");
}

bool ZBMenuProperties::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    // The sender is the menu that holds the chosen row, this one or a submenu, so the name must be
    // read from it and not from this menu.
    auto* menu = static_cast<v::GUIMenu*>(sender);
    if (menu == nullptr)
        return false;
    std::string path = menu->GetItemName(menu->GetHighlightedItem());
    ItemPicked.Notify(this, path);
    return false;
}

bool ZBMenuProperties::OnParentPicked(void* /*sender*/, std::string& path) {
    // Picking "frame.x" two levels up arrives here as "frame.x" in the middle menu, which reports
    // "parent.frame.x", and the outer menu then reports "parent.parent.frame.x".
    std::string prefixed = "parent." + path;
    ItemPicked.Notify(this, prefixed);
    return false;
}
