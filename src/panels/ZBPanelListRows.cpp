/*
 * Builds and looks up the small parts of a list row's header, and opens a confirmation menu under
 * one of its buttons. No state is kept here: the button container and the buttons are found again
 * by view name, and a row's index travels in a view's property map. The name in a ButtonLook is
 * therefore the link between AddButton and a later FindButton. A menu from NewConfirmation gets
 * its text, name and properties from AskBelow, which then calls PopUpBelow.
 */
#include "panels/ZBPanelListRows.h"

#include "editor/ZBEditorHost.h"
#include "v_base/v_Role.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_settings/v_Config.h"

namespace ZBPanelListRows {

namespace {

constexpr uint32_t kNesting = 2;
constexpr float kButtonWidth = 25.0f;
constexpr int32_t kButtonFontSize = 11;
constexpr float kMenuWidth = 125.0f;
constexpr int kBelow = 1;
const char* const kContainer = "buttonContainer";
const char* const kIndex = "index";

// Alpha is passed on unscaled, and the products are not clamped: 0.8 times 1.5 gives 1.2.
v::ColorRGBA Times(const v::ColorRGBA& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

} // namespace

v::GUIPanelList& AddList(v::GUIView& section) {
    auto& list = section.Add<v::GUIPanelList>(kNesting);
    list.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    list.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    list.SetReorderable(true);
    return list;
}

void MakeListHolder(v::GUIView& section) {
    section.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    section.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    section.SetHeight(0.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f});
    section.SetLayout(layout);
}

void Dress(v::GUIPanelHeader& header, const v::ColorRGBA& background) {
    header.SetBackgroundColor(background);
    header.SetHoverColor(Times(background, 1.1f));
}

v::GUIButton* AddButton(v::GUIPanelHeader& header, const ButtonLook& look, int32_t iconFont) {
    v::GUIView* container = header.FindView(kContainer);
    if (container == nullptr) {
        container = &header.AddBuilt<v::GUIView>([](v::GUIView& made) {
            made.SetName(kContainer);
            made.SetLayout(new v::GUILayoutHorizontal());
            made.SetSizing(v::GUISizing::WRAP, v::GUISizing::FILL, 1.0f, 1.0f);
        });
    }
    // The header may be shown already: the width is set before the button takes its scale.
    return &container->AddBuilt<v::GUIButton>([&](v::GUIButton& button) {
        // FindButton searches by this name, so it should differ among the buttons of one header.
        button.SetName(look.name);
        button.SetWidth(kButtonWidth);
        button.SetSizing(v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f);
        button.SetBackgroundOff(look.background);
        button.SetBackgroundColor(look.background);
        button.SetHoverColor(Times(look.background, look.hover));
        button.GetLabel()->SetText(look.text);
        if (look.icon)
            button.GetLabel()->SetFont(iconFont);
        button.GetLabel()->SetFontSize(kButtonFontSize);
    });
}

v::GUIButton* FindButton(const v::GUIPanelHeader* header, const std::string& name) {
    // A null header, a header that never got a button and an unknown name all end in null; the
    // cast does the same for a view of that name that is not a button.
    v::GUIView* container = header != nullptr ? header->FindView(kContainer) : nullptr;
    return container != nullptr ? dynamic_cast<v::GUIButton*>(container->FindView(name)) : nullptr;
}

void SetIndex(v::GUIView& view, int index) {
    view.Properties[kIndex] = index;
}

int GetIndex(const v::GUIView& view) {
    // A stored 0 and a missing entry read the same, so 0 is no proof that SetIndex was called.
    return v::Config::GetValue<int>(view.Properties, kIndex, 0);
}

v::RefPtr<v::GUIMenu> NewConfirmation(const std::string& title) {
    v::RefPtr<v::GUIMenu> menu(new v::GUIMenu(), false);
    menu->SetWidth(kMenuWidth);
    // The title has to stay item 0: the line below disables that item, and AskBelow writes each
    // new question into it.
    menu->AddItem(title, nullptr, "title");
    menu->SetItemEnabled(0, false);
    menu->AddSeparator("separator");
    menu->AddItem("OK", nullptr, "ok");
    return menu;
}

void PopUpBelow(v::GUIMenu& menu, v::GUIView& button) {
    v::GUI* gui = button.GetGUI();
    ZBEditorHost* host = gui == nullptr ? v::FindRole<ZBEditorHost>(&button) : nullptr;
    if (host != nullptr)
        gui = host->GetMainGUI();
    if (gui == nullptr)
        return;
    const v::Rectangle<float>& frame = button.GetFrame();
    // The frame is relative to the parent, so the parent converts its corner; a button without a
    // parent has its frame taken as it is.
    const glm::vec2 corner = button.GetParent() != nullptr
                                 ? button.GetParent()->ConvertToGUI({frame.x, frame.y})
                                 : glm::vec2(frame.x, frame.y);
    gui->ShowPopup(&menu, &button, v::Rectangle<float>(corner.x, corner.y, frame.w, frame.h), kBelow, false);
}

} // namespace ZBPanelListRows
