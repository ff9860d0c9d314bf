/*
 * Builds a search and replace bar for a text area, which itself keeps the matches and does the
 * finding and replacing. The two fields turn keys and inserted text into TextChanged events; the
 * bar's handlers turn those and the button presses into calls on the area. In return, the area's
 * SearchRequested and SearchClosed events show and hide the bar. The area may be gone before the
 * bar, so each handler fetches it through mTextArea and tests it for null before use.
 */
#include "v_gui/text/v_GUITextAreaSearchView.h"

#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

namespace v {

namespace {

// Standard icons: a cross, a triangle pointing up and one pointing down.
constexpr int32_t kIconCross = 7;
constexpr int32_t kIconUp = 9;
constexpr int32_t kIconDown = 10;

const GUISizing kFill{GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f};

GUILayout* Layout(GUILayout* layout, const GUISizing& sizing, float spacing, float padding) {
    layout->SetDefaultSizing(sizing);
    layout->SetSpacing(spacing, spacing);
    layout->SetPadding({padding, padding, padding, padding});
    return layout;
}

// A row of the bar: 25 high, its children side by side.
GUIView* AddRow(GUIView* bar) {
    GUIView* row = &bar->Add<GUIView>();
    row->SetHeight(25.0f);
    row->SetLayout(Layout(new GUILayoutHorizontal(), kFill, 3.0f, 1.0f));
    return row;
}

// The row's middle group: three times a field's share, its children as wide as they are set.
GUIView* AddGroup(GUIView* row) {
    GUIView* group = &row->Add<GUIView>();
    group->SetSizing(GUISizing::FILL, GUISizing::FILL, 3.0f, 1.0f);
    group->SetLayout(
        Layout(new GUILayoutHorizontal(), {GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f}, 2.0f, 0.0f));
    return group;
}

GUIButton* AddIconButton(GUIView* parent, float width, int32_t icon, float iconWidth, float iconHeight) {
    GUIButton* button = &parent->Add<GUIButton>();
    button->SetWidth(width);
    GUIStandardIcon* glyph = &button->Add<GUIStandardIcon>(icon);
    glyph->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    glyph->SetSize(iconWidth, iconHeight);
    return button;
}

GUIButton* AddTextButton(GUIView* parent, float width, const char* text) {
    GUIButton* button = &parent->Add<GUIButton>();
    button->SetWidth(width);
    button->GetLabel()->SetText(text);
    return button;
}

} // namespace

// --- Fields

GUITextAreaSearchViewTextField::GUITextAreaSearchViewTextField(GUITextArea* area, bool isSearchField)
    : mTextArea(area), mIsSearchField(isSearchField) {}

GUITextAreaSearchViewTextField::~GUITextAreaSearchViewTextField() = default;

void GUITextAreaSearchViewTextField::NotifyChanged() {
    // Cleared before the event, so a later key that changes nothing does not report the same edit
    // again. Nothing may touch the field after Notify, since a handler may release it.
    SetEdited(false);
    VoidEventArg arg;
    TextChanged.Notify(this, arg);
}

// The base class handles the key first, then the field decides what to report. Enter reports from
// either field, even without an edit, so it can step to the next match or replace the current one;
// other keys report only edits of the search field.
bool GUITextAreaSearchViewTextField::OnKey(const Display::KeyEventData& key) {
    if (key.action != Display::kKeyDown)
        return true;
    // A handler of TextChanged may release the field.
    const Ptr self(this, true);
    // Muted so that a change the base class reports does not reach the bar; the field reports
    // below, at most once per key.
    TextChanged.SetEnabled(false);
    GUITextField::OnKey(key);
    TextChanged.SetEnabled(true);
    const bool ctrl = (key.modifiers & KeyModifier::CTRL) != 0;
    // These keys go on to the area, so they act as if pressed in the text, and an edit is not
    // reported with them.
    if (key.key == Key::ESCAPE || key.key == Key::F3 || (ctrl && (key.key == Key::F || key.key == Key::H))) {
        GUITextArea* area = mTextArea.Get();
        return area != nullptr ? area->OnKey(key) : true;
    }
    if (key.key == Key::ENTER || key.key == Key::KEYPAD_ENTER)
        NotifyChanged();
    else if (mIsSearchField && IsEdited())
        NotifyChanged();
    return true;
}

// Searches as the text grows. The replace field stays silent until Enter, since OnFieldChanged
// would otherwise replace a match for each piece of text inserted.
void GUITextAreaSearchViewTextField::InsertText(const std::string& text) {
    const Ptr self(this, true);
    GUITextField::InsertText(text);
    if (mIsSearchField && IsEdited())
        NotifyChanged();
}

void GUITextAreaSearchViewTextField::OnFocus() {
    // FindAll selects the first match at or after this offset: with the cursor at 40 and matches
    // at 10 and 52, it selects the one at 52.
    if (GUITextArea* area = mTextArea.Get())
        area->SetSearchStart(area->GetCursorOffset());
    GUITextField::OnFocus();
}

void GUITextAreaSearchViewTextField::OnUnfocus() {
    // Leaving a field neither searches nor replaces.
    MarkCommitted();
    GUITextField::OnUnfocus();
}

// --- The bar

GUITextAreaSearchView::GUITextAreaSearchView(GUITextArea* area) : mTextArea(area) {
    ColorRGBA background = GUIStyle::Get().GetColor("panelList.header.background");
    background.a = 1.0f;
    SetBackgroundColor(background);
    SetVisible(false);
    // The height wraps the rows: two of 25 without spacing, with a padding of 1 above and below,
    // make 52.
    SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    SetLayout(Layout(new GUILayoutVertical(), {GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f}, 0.0f, 1.0f));

    mSearchRow = AddRow(this);
    mSearchField = &mSearchRow.Get()->Add<GUITextAreaSearchViewTextField>(area, true);
    GUIView* group = AddGroup(mSearchRow);
    mNextButton = AddIconButton(group, 20.0f, kIconDown, 4.0f, 3.0f);
    mPreviousButton = AddIconButton(group, 20.0f, kIconUp, 4.0f, 3.0f);
    GUIView* separator = &group->Add<GUIView>();
    separator->SetWidth(1.0f);
    separator->SetMargins(0.0f, 0.0f, 5.0f, 5.0f);
    separator->SetBackgroundColor(ColorRGBA(1.0f, 1.0f, 1.0f, 0.5f));
    mMatchCaseCheckbox = &group->Add<GUICheckbox>(area != nullptr && area->GetMatchCase());
    mMatchCaseCheckbox->SetWidth(100.0f);
    mMatchCaseCheckbox->SetMargins(3.0f, 3.0f, 0.0f, 0.0f);
    mMatchCaseCheckbox->SetText("Match Case");
    mCloseButton = AddIconButton(mSearchRow, 17.0f, kIconCross, 4.0f, 4.0f);
    // Overrides the row's default FILL width, which would give the button a share of the free
    // width.
    mCloseButton->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);

    mReplaceRow = AddRow(this);
    mReplaceField = &mReplaceRow.Get()->Add<GUITextAreaSearchViewTextField>(area, false);
    GUIView* replaceGroup = AddGroup(mReplaceRow);
    mReplaceButton = AddTextButton(replaceGroup, 80.0f, "Replace");
    mReplaceAllButton = AddTextButton(replaceGroup, 80.0f, "Replace All");
    // Lines the row up with the close button above.
    GUIView* spacer = &mReplaceRow.Get()->Add<GUIView>();
    spacer->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    spacer->SetWidth(17.0f);

    mSubscriptions += mMatchCaseCheckbox->Changed.Connect(this, &GUITextAreaSearchView::OnMatchCaseChanged);
    for (GUIButton* button : {mNextButton.Get(), mPreviousButton.Get(), mCloseButton.Get(),
                              mReplaceButton.Get(), mReplaceAllButton.Get()})
        mSubscriptions += button->Pressed.Connect(this, &GUITextAreaSearchView::OnButton);
    mSubscriptions += mSearchField->TextChanged.Connect(this, &GUITextAreaSearchView::OnFieldChanged);
    mSubscriptions += mReplaceField->TextChanged.Connect(this, &GUITextAreaSearchView::OnFieldChanged);
    // The area may go first: its subscriptions then end with nothing to do.
    if (area != nullptr) {
        mSubscriptions += area->SearchRequested.Connect(this, &GUITextAreaSearchView::OnSearchRequested);
        mSubscriptions += area->SearchClosed.Connect(this, &GUITextAreaSearchView::OnSearchClosed);
    }
}

GUITextAreaSearchView::~GUITextAreaSearchView() = default;

// Shows the bar, with the replace row only when asked for, and moves the focus into the search
// field. A selection in the area becomes the text sought.
bool GUITextAreaSearchView::OnSearchRequested(void* /*sender*/, bool& replace) {
    GUITextArea* area = mTextArea.Get();
    if (area == nullptr)
        return false;
    SetVisible(true);
    mReplaceRow->SetVisible(replace);
    // OnFocus sets this too, but without a GUI no focus is set below.
    area->SetSearchStart(area->GetCursorOffset());
    if (area->HasSelection()) {
        const std::string selected = area->GetSelectedText();
        mSearchField->SetText(selected);
        // Selects no match itself. A different text drops the old matches, so the next FindAll
        // lists them anew.
        area->SetSearchText(selected);
    }
    GUI* gui = GetGUI() != nullptr ? GetGUI() : area->GetGUI();
    if (gui != nullptr)
        gui->SetFocus(mSearchField);
    mSearchField->SelectAll();
    return false;
}

// Gives the focus back to the area only when the focused view is the bar or lies inside it; a
// focus held elsewhere stays where it is.
bool GUITextAreaSearchView::OnSearchClosed(void* /*sender*/, VoidEventArg& /*arg*/) {
    SetVisible(false);
    GUITextArea* area = mTextArea.Get();
    GUI* gui = GetGUI() != nullptr ? GetGUI() : (area != nullptr ? area->GetGUI() : nullptr);
    if (area == nullptr || gui == nullptr)
        return false;
    // A field, or a button pressed last, of the bar.
    for (const GUIView* view = gui->GetFocusedView(); view != nullptr; view = view->GetParent()) {
        if (view == this) {
            gui->SetFocus(area);
            break;
        }
    }
    return false;
}

bool GUITextAreaSearchView::OnButton(void* sender, bool& pressed) {
    GUITextArea* area = mTextArea.Get();
    if (!pressed || area == nullptr)
        return true;
    // A handler of SearchClosed may release the bar.
    const Ptr self(this, true);
    if (sender == mNextButton.Get()) {
        area->FindNext();
    } else if (sender == mPreviousButton.Get()) {
        area->FindPrevious();
    } else if (sender == mCloseButton.Get()) {
        // Raises the area's event instead of hiding the bar here, so the button and Escape run the
        // same handlers, OnSearchClosed among them.
        VoidEventArg arg;
        area->SearchClosed.Notify(area, arg);
    } else if (sender == mReplaceButton.Get()) {
        area->ReplaceCurrent(mSearchField->GetText(), mReplaceField->GetText());
    } else if (sender == mReplaceAllButton.Get()) {
        area->ReplaceAll(mSearchField->GetText(), mReplaceField->GetText());
    }
    return true;
}

// Enter in the search field sends the same text again, and FindAll then selects the next match.
// Enter in the replace field replaces the current match: in "foo foo" with the first one selected,
// "x" gives "x foo" and selects the remaining "foo".
bool GUITextAreaSearchView::OnFieldChanged(void* sender, VoidEventArg& /*arg*/) {
    GUITextArea* area = mTextArea.Get();
    if (area == nullptr)
        return true;
    if (sender == mSearchField.Get())
        area->FindAll(mSearchField->GetText());
    else if (sender == mReplaceField.Get())
        area->ReplaceCurrent(mSearchField->GetText(), mReplaceField->GetText());
    return true;
}

bool GUITextAreaSearchView::OnMatchCaseChanged(void* sender, VoidEventArg& /*arg*/) {
    GUITextArea* area = mTextArea.Get();
    if (sender != mMatchCaseCheckbox.Get() || area == nullptr)
        return true;
    // With an unchanged text and known matches, FindAll would only step to the next one. Clearing
    // the text first drops the matches, so the search runs again under the new setting: for "foo"
    // in "Foo foo", matching case leaves only the match at 4.
    area->SetSearchText(std::string());
    area->SetMatchCase(mMatchCaseCheckbox->IsChecked());
    area->FindAll(mSearchField->GetText());
    return true;
}

} // namespace v
