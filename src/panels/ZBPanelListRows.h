#pragma once

// What the side panel's lists of pages, messages and shared scripts share: a row header in a colour
// of its own with a small button row at its end, the "index" each button carries in its property
// map, the delete confirmation menu and its popup below a button. A list is reorderable and nested
// two levels deep; rows are only ever appended, and the sections hide what they do not need.
// Main thread only; nothing here fails: a missing index reads as 0 and a button without a GUI opens
// nothing.

#include "v_base/v_Color.h"
#include "v_base/v_RefCounted.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {
class GUIButton;
class GUIPanelHeader;
class GUIPanelList;
} // namespace v

namespace ZBPanelListRows {

/// The look of a small header button.
struct ButtonLook {
    const char* name;
    /// The label; drawn in the application's icon font when icon is set.
    std::string text;
    bool icon = false;
    v::ColorRGBA background;
    /// The hover colour's red, green and blue are the background's times this.
    float hover = 1.5f;
};

/// Appends a list at nesting level 2 on black, full width, fitted height, its headers draggable.
v::GUIPanelList& AddList(v::GUIView& section);
/// A section holding such lists: black, full width, fitted height from 0, the lists one below
/// the other.
void MakeListHolder(v::GUIView& section);
/// The header's background and its hover colour, the background's red, green and blue times 1.1.
void Dress(v::GUIPanelHeader& header, const v::ColorRGBA& background);
/// Appends a button 25 wide to the header's "buttonContainer", made on first use; an icon look's
/// text in the icon face (a font id).
v::GUIButton* AddButton(v::GUIPanelHeader& header, const ButtonLook& look, int32_t iconFont);
/// The header's button of that name, or null.
v::GUIButton* FindButton(const v::GUIPanelHeader* header, const std::string& name);

void SetIndex(v::GUIView& view, int index);
/// The view's "index", 0 when missing.
int GetIndex(const v::GUIView& view);

/// A menu 125 wide: the disabled title, a separator and "OK".
v::RefPtr<v::GUIMenu> NewConfirmation(const std::string& title);
/// Shows the menu below the button on the button's GUI; for a button in a modal view or popup, on
/// the main GUI of the host of the GUI that shows it; nowhere for a button no GUI shows.
void PopUpBelow(v::GUIMenu& menu, v::GUIView& button);

/// Asks below the button: the menu takes the title, the button's name and its property map (with
/// "index"), and the handler, connected while the answer holds: the menu's one answer when the
/// caller assigns it over the last ask's.
template <class C>
[[nodiscard]] v::Subscription AskBelow(v::GUIMenu& menu, v::GUIView& button, const std::string& title,
                                       C* object, bool (C::*method)(void*, v::VoidEventArg&)) {
    menu.SetItemText(0, title);
    menu.SetName(button.GetName());
    menu.Properties = button.Properties;
    v::Subscription answer = menu.ItemSelected.Connect(object, method);
    PopUpBelow(menu, button);
    return answer;
}

} // namespace ZBPanelListRows
