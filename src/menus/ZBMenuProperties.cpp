#include "menus/ZBMenuProperties.h"

#include "model/ZBControl.h"
#include "model/ZBControlDefaults.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The label of each property the menus offer, in the order they list them. Which properties a
// menu lists, and the type text beside each, come from the defaults table: the main menu has the
// properties every control has, a type's submenu those its type adds.
struct Label {
    const char* path;
    const char* text;
};
constexpr Label kLabels[] = {
    // Every control's
    {"name", "Name"},
    {"tag", "Tag"},
    {"background", "Background"},
    {"cornerRadius", "Corner"},
    {"grabFocus", "Grab Focus"},
    {"pointerPriority", "Pointer"},
    {"interactive", "Interactive"},
    {"orientation", "Orientation"},
    {"outline", "Outline"},
    {"outlineStyle", "Outline Style"},
    {"visible", "Visible"},
    // A type's own
    {"shape", "Shape"},
    {"buttonType", "Type"},
    {"press", "Press"},
    {"release", "Release"},
    {"valuePosition", "Value Pos."},
    {"font", "Font"},
    {"textSize", "Size"},
    {"textLength", "Length"},
    {"textAlignH", "Align H"},
    {"textAlignV", "Align V"},
    {"textClip", "Clip"},
    {"textWrap", "Wrap"},
    {"textColor", "Color"},
    {"cursor", "Cursor"},
    {"cursorDisplay", "Cursor Disp."},
    {"bar", "Bar"},
    {"barDisplay", "Bar Disp."},
    {"inverted", "Inverted"},
    {"centered", "Centered"},
    {"lines", "Lines"},
    {"linesDisplay", "Lines Disp."},
    {"lockX", "Lock X"},
    {"lockY", "Lock Y"},
    {"response", "Response"},
    {"responseFactor", "Resp.Factor"},
    {"grid", "Grid"},
    {"gridSteps", "Grid Steps"},
    {"gridX", "Grid X"},
    {"gridStepsX", "Grid Steps X"},
    {"gridY", "Grid Y"},
    {"gridStepsY", "Grid Steps Y"},
    {"gridColor", "Grid Color"},
    {"steps", "Steps"},
    {"radioType", "Type"},
    {"tabbar", "Bar"},
    {"tabbarSize", "Bar Size"},
    {"tabbarDoubleTap", "Double Tap"},
    {"tabLabels", "Labels"},
    {"textSizeOff", "Text Size Off"},
    {"textSizeOn", "Text Size On"},
};

// Every control has a shape, but only these types let it be chosen: their submenus list it.
constexpr std::array<uint32_t, 2> kShapedTypes = {ZBControlType::BOX, ZBControlType::BUTTON};
// The types with a submenu. A grid's own properties lay out the cells it makes, which have menus
// of their own, so a grid has none; a group adds no property.
constexpr std::array<uint32_t, 11> kMenuTypes = {
    ZBControlType::BOX,   ZBControlType::BUTTON, ZBControlType::LABEL,  ZBControlType::TEXT,
    ZBControlType::FADER, ZBControlType::XY,     ZBControlType::RADIAL, ZBControlType::ENCODER,
    ZBControlType::RADAR, ZBControlType::RADIO,  ZBControlType::PAGER};

// The text beside an item: the type of the property's default cell.
const char* TypeText(const ZBTypedVar& cell) {
    switch (cell.GetType()) {
    case ValueType::BOOLEAN:
        return "BOOL";
    case ValueType::INTEGER:
        return "INT";
    case ValueType::FLOAT:
        return "FLOAT";
    case ValueType::COLOR:
        return "COLOR";
    case ValueType::RECTANGLE:
        return "RECT";
    default:
        return "STRING";
    }
}

// The four components of a colour property, labelled with the prefix ("Grid R").
void AddColorRows(v::GUIMenu& menu, const std::string& labelPrefix, const std::string& path) {
    for (const char* component : {"R", "G", "B", "A"}) {
        const std::string suffix = std::string(".") + static_cast<char>(component[0] - 'A' + 'a');
        menu.AddItemWithShortcut(labelPrefix + component, "FLOAT", path + suffix);
    }
}

// The labelled properties of the defaults that pass the filter, in the labels' order; a colour is
// followed by its components, labelled with the colour's label less "Color" ("Grid R").
template <typename Filter>
void AddProperties(v::GUIMenu& menu, const ZBControlDefaults& defaults, Filter&& wanted) {
    for (const Label& label : kLabels) {
        const ZBControlDefaults::Property* property = defaults.FindProperty(label.path);
        if (property == nullptr || !wanted(property->name))
            continue;
        menu.AddItemWithShortcut(label.text, TypeText(property->cell), label.path);
        if (property->cell.GetType() == ValueType::COLOR) {
            std::string prefix = label.text;
            prefix.erase(prefix.size() - std::string("Color").size());
            AddColorRows(menu, prefix, label.path);
        }
    }
}

// Type submenus are wide enough for their longest label.
float TypeMenuWidth(uint32_t type) {
    switch (type) {
    case ZBControlType::BOX:
        return 100;
    case ZBControlType::PAGER:
        return 130;
    default:
        return 120;
    }
}

} // namespace

ZBMenuProperties::ZBMenuProperties(int depth) {
    mSubscriptions += ItemSelected.Connect(this, &ZBMenuProperties::OnMenuItem);
    SetWidth(140);

    mFrameMenu = MakeSubmenu(100);
    mFrameMenu->AddItemWithShortcut("Frame", "RECT", "frame");
    for (const char* component : {"x", "y", "w", "h"}) {
        const std::string label(1, static_cast<char>(component[0] - 'a' + 'A'));
        mFrameMenu->AddItemWithShortcut(label, "INT", std::string("frame.") + component);
    }
    mColorMenu = MakeSubmenu(100);
    mColorMenu->AddItemWithShortcut("Color", "COLOR", "color");
    AddColorRows(*mColorMenu, "", "color");

    AddItem("Color", mColorMenu.get(), "");
    AddItem("Frame", mFrameMenu.get(), "");
    // A code that names no type has the properties every control has.
    const ZBControlDefaults& common = ZBControlDefaults::ForType(~0u);
    AddProperties(*this, common, [](const std::string& name) { return name != "shape"; });

    if (depth != 0) {
        mParentMenu = new ZBMenuProperties(depth - 1);
        mSubscriptions += mParentMenu->ItemPicked.Connect(this, &ZBMenuProperties::OnParentPicked);
    }

    for (const uint32_t type : kMenuTypes) {
        const bool shaped = std::find(kShapedTypes.begin(), kShapedTypes.end(), type) != kShapedTypes.end();
        v::GUIMenu::Ptr menu = MakeSubmenu(TypeMenuWidth(type));
        AddProperties(*menu, ZBControlDefaults::ForType(type), [&](const std::string& name) {
            return name == "shape" ? shaped : common.FindProperty(name) == nullptr;
        });
        mTypeMenus[type] = menu;
    }
}

ZBMenuProperties::~ZBMenuProperties() = default;

v::GUIMenu* ZBMenuProperties::GetTypeMenu(uint32_t type) {
    const auto it = mTypeMenus.find(type);
    return it != mTypeMenus.end() ? it->second.get() : nullptr;
}

v::GUIMenu::Ptr ZBMenuProperties::MakeSubmenu(float width) {
    v::GUIMenu::Ptr menu(new v::GUIMenu());
    menu->SetWidth(width);
    mSubscriptions += menu->ItemSelected.Connect(this, &ZBMenuProperties::OnMenuItem);
    return menu;
}

void ZBMenuProperties::SetControl(ZBControl* control) {
    if (mParentMenu) {
        const int parent = IndexOfItem("parent");
        if (parent >= 0)
            RemoveItemAt(parent);
    }
    const int type = IndexOfItem("type");
    if (type >= 0)
        RemoveItemAt(type);
    if (control == nullptr)
        return;
    ZBControl* parent = control->GetParent();
    // The document's root is no one's "parent" here.
    if (mParentMenu && parent != nullptr && parent->GetParent() != nullptr) {
        AddItem("PARENT", mParentMenu.get(), "parent");
        mParentMenu->SetControl(parent);
    }
    const auto it = mTypeMenus.find(control->GetType());
    if (it != mTypeMenus.end())
        AddItem(ZBControlType::ToString(control->GetType()), it->second.get(), "type");
}

bool ZBMenuProperties::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    auto* menu = static_cast<v::GUIMenu*>(sender);
    if (menu == nullptr)
        return false;
    std::string path = menu->GetItemName(menu->GetHighlightedItem());
    ItemPicked.Notify(this, path);
    return false;
}

bool ZBMenuProperties::OnParentPicked(void* /*sender*/, std::string& path) {
    std::string prefixed = "parent." + path;
    ItemPicked.Notify(this, prefixed);
    return false;
}
