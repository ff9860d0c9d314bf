/*
 * Builds modal dialogs from a title bar, a content area and a row of three buttons, with
 * preferences and alert variants that fill the content area. The base constructor creates the
 * parts, and the derived ones then adjust or hide them and hand over their own view through
 * SetContent. Show makes the dialog the modal view of the current display's GUI. A button release
 * reports its type through ButtonPressed and then closes the dialog, while Close ends it without
 * that event.
 */
#include "v_gui/v_GUIDialog.h"

#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"
#include "v_gui/v_GUITabPanel.h"

namespace v {

namespace {

constexpr float kDialogSpacing = 20.0f;
const ColorRGBA kTransparent(0.0f, 0.0f, 0.0f, 0.0f);
const ColorRGBA kDarkBar(0.17f, 0.17f, 0.17f, 1.0f);

// Null when there is no current display, in which case Show and Close do nothing.
GUI* CurrentGUI() {
    Display* display = Display::GetCurrent();
    return display != nullptr ? display->GetGUI() : nullptr;
}

} // namespace

// --- Dialog

GUIDialog::GUIDialog() {
    SetBackgroundColor(ColorRGBA(0.3f, 0.3f, 0.3f, 1.0f));
    SetFlag(GUIViewFlag::OUTLINE, true);
    SetWidth(400.0f);
    // The height wraps the children, so a dialog grows with its content; the width stays at the
    // 400 set above.
    SetSizing(GUISizing::DEFAULT, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    layout->SetSpacing(0.0f, kDialogSpacing);
    SetLayout(layout);

    mTitleBar = &Add<GUIView>();
    mTitleBar->SetBackgroundColor(GUIStyle::Get().GetColor("label.background"));
    mTitleBar->SetHeight(30.0f);
    mTitleBar->SetFlag(GUIViewFlag::SHADING, true);
    auto* titleLayout = new GUILayoutHorizontal();
    titleLayout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
    titleLayout->SetDefaultAlignment({GUIAlign::START, GUIAlign::CENTER});
    titleLayout->SetPadding({0.0f, 0.0f, 20.0f, 20.0f});
    titleLayout->SetSpacing(3.0f, 0.0f);
    mTitleBar->SetLayout(titleLayout);

    mIcon = &mTitleBar->Add<GUIStandardIcon>(GUIStandardIcon::NONE);
    mIcon->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    mIcon->SetSize(20.0f, 20.0f);
    // Hidden until SetIcon is given a type other than NONE.
    mIcon->SetVisible(false);

    mTitle = &mTitleBar->Add<GUILabel>();
    mTitle->SetBackgroundColor(kTransparent);
    mTitle->SetFontSize(GUIDefaultFontSize + 1);
    mTitle->SetAutoWidth(true);
    mTitle->SetText("Title");
    mTitle->SetName("title");

    mContent = &Add<GUIView>();
    mContent->SetName("content");
    auto* contentLayout = new GUILayoutStack();
    contentLayout->SetDefaultAlignment({GUIAlign::CENTER, GUIAlign::CENTER});
    mContent->SetLayout(contentLayout);
    mContent->SetBackgroundColor(kTransparent);
    mContent->SetMargins(0.0f, 0.0f, 20.0f, 20.0f);
    mContent->SetSize(100.0f, 100.0f);

    mButtons = &Add<GUIView>();
    mButtons->SetName("buttons");
    mButtons->SetMargins(0.0f, 15.0f, 0.0f, 0.0f);
    mButtons->SetHeight(25.0f);
    auto* buttonLayout = new GUILayoutHorizontal();
    buttonLayout->SetSpacing(10.0f, 0.0f);
    buttonLayout->SetDefaultAlignment({GUIAlign::END, GUIAlign::CENTER});
    buttonLayout->SetPadding({0.0f, 0.0f, 20.0f, 20.0f});
    mButtons->SetLayout(buttonLayout);

    const auto makeButton = [this](const char* name, const char* text) {
        auto* button = &mButtons->Add<GUIButton>();
        button->SetName(name);
        button->SetSize(65.0f, 25.0f);
        button->SetFlag(GUIViewFlag::ROUNDED, true);
        button->GetLabel()->SetText(text);
        // The three buttons share one handler, which tells them apart by the sender's address.
        mButtonSubscriptions += button->Pressed.Connect(this, &GUIDialog::OnButton);
        return button;
    };
    mCancel = makeButton("cancel", "Cancel");
    mOther = makeButton("other", "Other");
    mOK = makeButton("ok", "OK");
}

GUIDialog::~GUIDialog() = default;

void GUIDialog::DrawContent(Graphics2D& g) {
    if (mShadow)
        g.DrawShadow(GetFrame(), 3.0f);
}

void GUIDialog::SetContent(GUIView* view) {
    // The content area holds one view at a time: whatever was there is removed before the new one
    // goes in.
    mContent->RemoveAllViews();
    mContent->AddView(view);
}

void GUIDialog::SetTitle(const std::string& title) {
    mTitle->SetText(title);
}

void GUIDialog::SetIcon(int32_t type) {
    mIcon->SetType(type);
    mIcon->SetVisible(type != GUIStandardIcon::NONE);
}

bool GUIDialog::OnButton(void* sender, bool& pressed) {
    // Pressed sends true when the pointer goes down and false when it is released over the button.
    // Acting only on false lets the user back out by dragging off the button first.
    if (pressed)
        return true;
    GUIDialogButton::Type type = GUIDialogButton::CANCEL;
    if (sender == mOK)
        type = GUIDialogButton::OK;
    else if (sender == mOther)
        type = GUIDialogButton::OTHER;
    // A handler may drop the last other reference to the dialog.
    const Ptr self(this, true);
    // Handlers run before the dialog is closed by the code below, so they can still read its
    // controls.
    ButtonPressed.Notify(this, type);
    // Checked again after the handlers, since one may have closed this dialog or opened another;
    // only a dialog that is still the modal view is closed here.
    if (GUI* gui = CurrentGUI(); gui != nullptr && gui->GetModalView() == this)
        gui->CloseModal(this);
    return true;
}

void GUIDialog::Show() {
    if (GUI* gui = CurrentGUI())
        gui->ShowModal(this, false, true);
}

void GUIDialog::Close() {
    // A dialog that is not the modal view is left alone, so a late call cannot close another one.
    if (GUI* gui = CurrentGUI(); gui != nullptr && gui->GetModalView() == this)
        gui->CloseModal(this);
}

// --- Preferences

GUIDialogPreferences::GUIDialogPreferences() {
    SetSize(550.0f, 500.0f);
    // Replaces the base dialog's wrapping height, so the 500 set above is used however tall the
    // pages are.
    SetSizing(GUISizing::DEFAULT, GUISizing::DEFAULT, 1.0f, 1.0f);
    SetTitle("Preferences");

    // Takes the place of the base's horizontal title layout, so the title is centred in the bar
    // instead of starting at its left.
    auto* titleLayout = new GUILayoutStack();
    titleLayout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
    titleLayout->SetDefaultAlignment({GUIAlign::CENTER, GUIAlign::CENTER});
    GetTitleBar()->SetLayout(titleLayout);

    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);
    // The one button left is still mOK, so "Done" reports GUIDialogButton::OK.
    GetOKButton()->GetLabel()->SetText("Done");

    GetContent()->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    // Cancels the gap the dialog's layout puts between title bar and content (20 - 20 = 0), so the
    // pages start right below the bar.
    GetContent()->SetMargins(-kDialogSpacing, 0.0f, 0.0f, 0.0f);

    // Handed to the dialog, which keeps it.
    RefPtr<GUIView> pages(new GUIView());
    auto* pagesLayout = new GUILayoutVertical();
    pages->SetLayout(pagesLayout);
    pages->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);

    auto& separator = pages->Add<GUIView>();
    separator.SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
    // A line one unit thick at scale 1, following the scale the dialog has at construction.
    separator.SetHeight(GetScale());
    separator.SetBackgroundColor(kDarkBar);

    mTabPanel = &pages->Add<GUITabPanel>();
    mTabPanel->SetName("tabPanel");
    mTabPanel->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    mTabPanel->SetTabBarPosition(3);
    mTabPanel->GetTabBar()->SetBackgroundColor(kDarkBar);

    SetContent(pages.get());
}

GUIDialogPreferences::~GUIDialogPreferences() = default;

void GUIDialogPreferences::AddPage(const std::string& title, GUIView* page) {
    // Handed to the tab panel, which keeps it.
    RefPtr<GUIScrollPanel> scroll(new GUIScrollPanel());
    scroll->SetName("scrollView");
    // The page goes inside a scroll panel and that panel becomes the tab's view; GetPage relies on
    // this nesting to find the page again.
    scroll->SetContentView(page);
    mTabPanel->AddTab(title, scroll.get());
}

GUIView* GUIDialogPreferences::GetPage(int index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index. With three tabs,
    // 0 to 2 are accepted and anything else gives null.
    if (index < 0 || static_cast<std::size_t>(index) >= mTabPanel->GetTabCount())
        return nullptr;
    // The unchecked cast holds only while each tab's view is a GUIScrollPanel, as AddPage makes
    // it. A tab added directly to the panel with another kind of view would break it.
    auto* scroll = static_cast<GUIScrollPanel*>(mTabPanel->GetTabView(static_cast<std::size_t>(index)));
    return scroll->GetContentView();
}

void GUIDialogPreferences::SelectPage(const std::string& name) {
    if (name.empty())
        return;
    const std::size_t count = mTabPanel->GetTabCount();
    for (std::size_t i = 0; i < count; ++i) {
        GUIView* page = GetPage(static_cast<int>(i));
        // Compares the page view's own name, not the tab title given to AddPage. The first match
        // wins, and without one the selected tab stays as it is.
        if (page != nullptr && page->GetName() == name) {
            mTabPanel->SelectTab(static_cast<int>(i));
            return;
        }
    }
}

// --- Alert

GUIDialogAlert::GUIDialogAlert() {
    SetHeight(100.0f);
    GetContent()->SetHeight(75.0f);
    SetTitle("Warning");

    // Handed to the dialog, which keeps it.
    RefPtr<GUIView> row(new GUIView());
    // Fills the content area, whose stack layout would otherwise centre the row.
    row->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    auto* rowLayout = new GUILayoutHorizontal();
    rowLayout->SetSpacing(20.0f, 0.0f);
    row->SetLayout(rowLayout);
    row->SetAlignment(GUIAlign::CENTER, GUIAlign::START);

    mWarningIcon = &row->Add<GUIStandardIcon>(GUIStandardIcon::WARNING);
    mWarningIcon->SetSize(37.0f, 37.0f);

    mMessage = &row->Add<GUITextArea>();
    // The message takes the width left beside the 37 unit icon and the 20 unit gap.
    mMessage->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    mMessage->SetEditable(false);
    mMessage->SetBackgroundColor(kTransparent);

    SetContent(row.get());
}

GUIDialogAlert::~GUIDialogAlert() = default;

} // namespace v
