/*
 * Lays out menu titles in a row and opens the menu of the one under the pointer. AddMenu pairs a
 * title label with a link to its menu, and the position of that pair is the index the lookups use.
 * Presses and moves both end in Open, which checks the bar's bounds, finds the title by x and has
 * the current display's GUI show the menu.
 */
#include "v_gui/v_GUIMenubar.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Display.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIStyle.h"

namespace v {

GUIMenubar::GUIMenubar() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("menubar.background"));
    SetForegroundColor(style.GetColor("menubar.foreground"));
    SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
    SetHeight(25.0f);
    auto* layout = new GUILayoutHorizontal();
    layout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
}

GUIMenubar::~GUIMenubar() {
    mEntries.clear();
}

void GUIMenubar::AddMenu(const std::string& title, GUIMenu* menu) {
    // Set up before it is linked: the bar may be scaled.
    auto& label = AddBuilt<GUILabel>([&title](GUILabel& made) {
        made.SetAutoWidth(true);
        made.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        made.SetText(title);
        made.SetPadding({0.0f, 0.0f, 20.0f, 20.0f});
    });
    mEntries.emplace_back(&label, menu);
}

GUILabel* GUIMenubar::GetTitle(std::size_t index) const {
    return index < mEntries.size() ? mEntries[index].first.Get() : nullptr;
}

GUIMenu* GUIMenubar::GetMenu(std::size_t index) const {
    return index < mEntries.size() ? mEntries[index].second.Get() : nullptr;
}

// Title frames are relative to the bar, so x must be too. On a shared edge the earlier title wins:
// with titles at 0 to 60 and 60 to 130, an x of 60 gives 0.
int GUIMenubar::TitleIndexAtX(float x) const {
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const Rectangle<float>& f = mEntries[i].first->GetFrame();
        if (f.x <= x && x <= f.x + f.w)
            return static_cast<int>(i);
    }
    return -1;
}

void GUIMenubar::Open(float x, float y) {
    if (mEntries.empty())
        return;
    const Rectangle<float>& bar = GetFrame();
    const glm::vec2 p = ConvertFromGUI({x, y});
    if (p.x < bar.x || p.y < bar.y || p.x > bar.x + bar.w || p.y > bar.y + bar.h)
        return;
    const int index = TitleIndexAtX(p.x - bar.x);
    if (index < 0)
        return;
    const auto& [title, link] = mEntries[static_cast<std::size_t>(index)];
    GUIMenu* menu = link.Get();
    if (menu == nullptr)
        return;
    // The anchor takes x and width from the title but y and height from the bar, whatever the
    // title's own height.
    const glm::vec2 origin = ConvertToGUI({bar.x + title->GetFrame().x, bar.y});
    Display* display = Display::GetCurrent();
    GUI* gui = display != nullptr ? display->GetGUI() : nullptr;
    if (gui == nullptr)
        return;
    // Reached only after the checks above, so a press that opens nothing leaves other popups
    // alone.
    gui->ClosePopups();
    gui->ShowPopup(menu, this, {origin.x, origin.y, title->GetFrame().w, bar.h}, 1, true);
}

void GUIMenubar::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Open(x, y);
}

void GUIMenubar::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Open(x, y);
}

class menubarViewFactory final : public RegisteredFactory<GUIView, GUIMenubar> {
public:
    menubarViewFactory() : RegisteredFactory("menubar") {}
};
static menubarViewFactory sMenubarFactory;

} // namespace v
