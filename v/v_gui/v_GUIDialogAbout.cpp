/*
 * Builds a fixed tree of named, empty views in the constructor and leaves filling them to the
 * owner. Showing and closing hold no state here: both look up the GUI of the current display on
 * each call and do nothing when there is no display or no GUI. Pointer input reaches closing only
 * through a check that this box is still the modal view, because closing itself does not look at
 * which view it ends.
 */
#include "v_gui/v_GUIDialogAbout.h"

#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUILayout.h"

namespace v {

namespace {

GUI* CurrentGUI() {
    Display* display = Display::GetCurrent();
    return display != nullptr ? display->GetGUI() : nullptr;
}

GUILayout* Layout(GUILayout* layout, const GUISizing& sizing) {
    layout->SetDefaultSizing(sizing);
    return layout;
}

// Adds a new named view to a parent, which owns it.
GUIView* AddPart(GUIView* parent, const char* name, GUILayout* layout) {
    auto& view = parent->Add<GUIView>();
    view.SetName(name);
    if (layout != nullptr)
        view.SetLayout(layout);
    return &view;
}

const GUISizing kFill{GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f};

} // namespace

GUIDialogAbout::GUIDialogAbout() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::OUTLINE, true);
    SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    SetSize(644.0f, 387.0f);
    SetLayout(Layout(new GUILayoutStack(), kFill));

    // Rows of the root keep their own heights by default (FIXED). Only the content row overrides
    // this with FILL, so it takes what the others leave: 387 - 135 - 1 = 251 when padding, spacing
    // and margins are 0.
    GUIView* root = AddPart(this, "root",
                            Layout(new GUILayoutVertical(), {GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f}));

    GUIView* header = AddPart(root, "header", Layout(new GUILayoutStack(), kFill));
    header->SetBackgroundColor(ColorRGBA(0.17f, 0.17f, 0.17f, 1.0f));
    header->SetHeight(135.0f);

    GUIView* headerContent = AddPart(header, "headerContent", Layout(new GUILayoutHorizontal(), kFill));
    headerContent->SetMargins(12.0f, 12.0f, 30.0f, 30.0f);
    AddPart(headerContent, "headerContentLeft",
            Layout(new GUILayoutVertical(), {GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f}));
    // The END alignment shows only on children that set a width mode of their own: by default they
    // FILL the column, and a filling child ignores its alignment.
    auto* rightLayout = Layout(new GUILayoutVertical(), {GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    rightLayout->SetDefaultAlignment({GUIAlign::END, GUIAlign::START});
    AddPart(headerContent, "headerContentRight", rightLayout);

    GUIView* separator = AddPart(root, "", nullptr);
    separator->SetName(std::string());
    separator->SetHeight(1.0f);
    separator->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));

    GUIView* content = AddPart(root, "content", Layout(new GUILayoutStack(), kFill));
    content->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    content->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
}

void GUIDialogAbout::OnPointers(const std::vector<Pointer>& /*pointers*/) {
    // The release of the press that closed the box still comes here; closing then would close
    // whichever dialog was shown next.
    GUI* gui = CurrentGUI();
    if (gui != nullptr && gui->GetModalView() == this)
        Close();
}

void GUIDialogAbout::DrawContent(Graphics2D& g) {
    g.DrawShadow(GetFrame(), 3.0f);
}

void GUIDialogAbout::Show() {
    if (GUI* gui = CurrentGUI())
        gui->ShowModal(this, true, true);
}

void GUIDialogAbout::Close() {
    if (GUI* gui = CurrentGUI())
        gui->CloseModal(nullptr);
}

} // namespace v
