/*
 * Shows the values of the first selected control as a list of collapsible rows and writes edits
 * back through the document view. Update picks the control, appends rows until there is one per
 * value name, and hands each row its control and key with SetValue, which copies the value into
 * the widgets. A widget's event goes the other way: OnEdit or OnLockButton finds the view through
 * the source and calls the matching value command. The control and key held by a row decide what
 * its events change, so a hidden row is given neither.
 */
#include "panels/ZBEditorPanelValues.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBUIText.h"
#include "panels/ZBPanelListRows.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStyle.h"
#include "views/ZBTyping.h"

#include <utility>

namespace {

const v::ColorRGBA kValuesBackground{0.21f, 0.21f, 0.21f, 1.0f};
const v::ColorRGBA kValuesHeader{0x37 / 255.0f, 0x48 / 255.0f, 0x5A / 255.0f, 1.0f};
// Serves as the lock button's background in both states, so that only its glyph shows.
const v::ColorRGBA kClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kLockWidth = 24.0f;
constexpr int32_t kLockFontSize = 11;
constexpr int kPullStep = 20;
constexpr int kPullMaximum = 100;
// The row "Locked" of the interface text table.

// The text as the user typed it: without the line end the area adds after the last line.
std::string WithoutAreaLineEnd(std::string text) {
    // Takes off one line end at most, so blank lines the user typed at the end survive: "a\n\n"
    // becomes "a\n".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// --- One value

ZBEditorPanelValue::ZBEditorPanelValue(int32_t iconFont, ZBDocumentViewSource source)
    : mSource(std::move(source)) {
    using namespace v::GUIPropertyRows;
    SetName("value");
    MakeColumn(this);
    SetBackgroundColor(kValuesBackground);
    mLocked = AddCheckBoxRow(this, ZBUIText::Get(ZBUITextRow::LOCKED));
    mType = AddLabelRow(this, "Type");

    auto& pair = Add<v::GUIView>();
    pair.SetName("contents");
    pair.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    pair.SetLayout(layout);
    auto& column = pair.Add<v::GUIView>();
    MakeColumn(&column);
    mDefaultField = AddTextFieldRow(&column, "Default");
    mCurrentField = AddTextFieldRow(&column, "Current");
    // These two titles differ from those of the field rows by a trailing space. Both pairs are
    // built for each row, and SetValue shows one of them.
    mDefaultArea = AddTextAreaRow(&column, "Default ");
    mCurrentArea = AddTextAreaRow(&column, "Current ");

    auto& lock = pair.Add<v::GUIButton>();
    lock.SetName("lock");
    lock.SetWidth(kLockWidth);
    lock.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    lock.GetLabel()->SetText("\xee\xa6\x8f");
    lock.GetLabel()->SetFont(iconFont);
    lock.GetLabel()->SetFontSize(kLockFontSize);
    lock.SetToggleMode(true);
    lock.SetFlag(v::GUIViewFlag::SHADING, false);
    lock.SetFlag(v::GUIViewFlag::HOVER_TRACKING, false);
    lock.SetBackgroundOff(kClear);
    lock.SetBackgroundOn(kClear);
    // The reverse of a plain button: bright while unlocked.
    v::GUIStyle& style = v::GUIStyle::Get();
    lock.SetForegroundOn(style.GetColor("button.foreground.off"));
    lock.SetForegroundColor(style.GetColor("button.foreground.on"));
    lock.UpdateColors();
    mLockButton = &lock;

    // The stepper runs from 0 to 100 in steps of 20, which gives the six values 0, 20, 40, 60, 80
    // and 100.
    auto* pull = new v::GUIStepper<int>();
    pull->SetMin(0);
    pull->SetMax(kPullMaximum);
    pull->SetStep(kPullStep);
    pull->SetValue(0);
    AddRow(this, "Default Pull", pull);
    mPull = pull;

    using Self = ZBEditorPanelValue;
    // Connected last, so the starting values set above do not arrive in OnEdit as edits.
    mSubscriptions = v::Subscriptions(mLocked->Changed.Connect(this, &Self::OnEdit),
                                      mDefaultField->TextChanged.Connect(this, &Self::OnEdit),
                                      mCurrentField->TextChanged.Connect(this, &Self::OnEdit),
                                      mDefaultArea->TextChanged.Connect(this, &Self::OnEdit),
                                      mCurrentArea->TextChanged.Connect(this, &Self::OnEdit),
                                      mPull->ValueChanged.Connect(this, &Self::OnEdit),
                                      mLockButton->Pressed.Connect(this, &Self::OnLockButton));
}

ZBEditorPanelValue::~ZBEditorPanelValue() = default;

void ZBEditorPanelValue::SetValue(const ZBControl::Ptr& control, const std::string& key) {
    // Typing in a field for the same value stays.
    const bool same = !control.isNull() && control == mControl && key == mKey;
    mControl = control;
    mKey = key;
    // An idle row returns before its widgets are touched. They keep their old contents, but OnEdit
    // and OnLockButton refuse to act without a control and a key.
    if (mControl.isNull() || mKey.empty())
        return;
    const ZBControl::ValueMap& values = std::as_const(*mControl).GetValueMap();
    const auto found = values.find(mKey);
    if (found == values.end())
        return;
    const ZBControlValue& value = found->second;
    const std::string defaults = value.ToString(ValueField::DEFAULT, -1);
    const std::string current = value.ToString(ValueField::CURRENT, -1);
    mLocked->SetChecked(value.IsLocked());
    mType->SetText(ValueType::ToString(value.GetType()));
    ZBTyping::Show(*mDefaultField, defaults, same);
    ZBTyping::Show(*mCurrentField, current, same);
    // Leaves an area alone while the user is typing in it for the same value. Otherwise it stores
    // what the area returns after the new text, not the text itself: "a" may come back as "a\n",
    // and comparing with "a" would turn the next focus loss into an edit.
    const auto showArea = [same](v::GUITextArea& area, std::string& shown, const std::string& text) {
        if (same && area.IsFocused() && area.GetText() != shown)
            return;
        area.SetText(text);
        shown = area.GetText();
    };
    // The areas show a text control's string only; they are written when they are shown.
    const bool areas = mControl->GetType() == ZBControlType::TEXT && value.GetType() == ValueType::STRING;
    if (areas) {
        showArea(*mDefaultArea, mShownDefault, defaults);
        showArea(*mCurrentArea, mShownCurrent, current);
    }
    mLockButton->SetOn(value.IsLockedDefaultCurrent());
    ZBTyping::Show(*mPull, value.GetDefaultPull(), same);

    // The parent of a field or area is its whole row, so the title goes with it. Each pass sets
    // both pairs, since the row may have shown a value of the other kind before.
    for (v::GUIView* row : {mDefaultField->GetParent(), mCurrentField->GetParent()})
        row->SetVisible(!areas);
    for (v::GUIView* row : {mDefaultArea->GetParent(), mCurrentArea->GetParent()})
        row->SetVisible(areas);
    mPull->GetParent()->SetVisible(value.GetType() == ValueType::FLOAT);
}

// One handler serves the row's editing widgets and tells them apart by the sender. An area that
// still returns its shown text matches no branch, so edited turns false and neither the grid mark
// nor the refill below happens.
bool ZBEditorPanelValue::OnEdit(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    if (mControl.isNull() || mKey.empty() || view == nullptr)
        return true;
    // Held: the step rebuilds the panel, which may show this row another value.
    const ZBEditorDocumentView::Ptr keepView(view, true);
    const ZBControl::Ptr control = mControl;
    const std::string key = mKey;
    bool edited = true;
    if (sender == mLocked.Get()) {
        view->SetValueLocked(control, key, mLocked->IsChecked());
    } else if (sender == mDefaultField.Get()) {
        view->SetValueDefault(control, key, mDefaultField->GetText());
    } else if (sender == mCurrentField.Get()) {
        view->SetValueCurrent(control, key, mCurrentField->GetText());
    } else if (sender == mDefaultArea.Get() && mDefaultArea->GetText() != mShownDefault) {
        view->SetValueDefault(control, key, WithoutAreaLineEnd(mDefaultArea->GetText()));
    } else if (sender == mCurrentArea.Get() && mCurrentArea->GetText() != mShownCurrent) {
        view->SetValueCurrent(control, key, WithoutAreaLineEnd(mCurrentArea->GetText()));
    } else if (sender == mPull.Get()) {
        view->SetValuePullDefault(control, key, mPull->GetValue());
    } else {
        edited = false;
    }
    // The edited control is a grid's cell here. The mark makes the next Update of the section call
    // UpdateGrid before it reads the cell again.
    ZBControl* parent = control->GetParent();
    if (edited && parent != nullptr && parent->GetType() == ZBControlType::GRID)
        parent->SetChanged(true);
    // An edit that changed nothing (a text the value's type cannot take, a step against a bound)
    // records no step and so rebuilds nothing: the row shows what the value holds again.
    if (edited && mControl == control && mKey == key)
        SetValue(control, key);
    return true;
}

bool ZBEditorPanelValue::OnLockButton(void* /*sender*/, bool& pressed) {
    // The press only records which value it began on; the step is made on the release.
    if (pressed) {
        mPressedControl = mControl;
        mPressedKey = mKey;
        return true;
    }
    // A click whose press began on another value (the row was shown another one meanwhile) does
    // nothing.
    const bool same = mPressedControl == mControl && mPressedKey == mKey;
    // Cleared on each release, so one press serves for one click and the row does not hold on to
    // the control.
    mPressedControl = ZBControl::Ptr();
    mPressedKey.clear();
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    if (!same || mControl.isNull() || mKey.empty() || view == nullptr)
        return true;
    const ZBControl::ValueMap& values = std::as_const(*mControl).GetValueMap();
    const auto found = values.find(mKey);
    if (found == values.end())
        return true;
    const ZBControl::Ptr control = mControl;
    // The new state is the reverse of what the value holds, not of what the toggle button shows.
    view->SetValueLockedDefaultCurrent(control, mKey, !found->second.IsLockedDefaultCurrent());
    return true;
}

// --- The list of values

ZBEditorPanelValues::ZBEditorPanelValues(ZBEditorHost& host, ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)), mHost(host) {
    SetName("values");
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kValuesBackground);
    v::GUIPanelList& list = ZBPanelListRows::AddList(*this);
    // The rows follow the order of the value names, and Update assigns them by index, so the user
    // may not drag them.
    list.SetReorderable(false);
    mList = &list;
    mSubscriptions += list.PanelToggled.Connect(this, &ZBEditorPanelValues::OnToggle);
}

ZBEditorPanelValues::~ZBEditorPanelValues() = default;

ZBEditorPanelValue* ZBEditorPanelValues::GetRow(size_t index) const {
    return index < mList->GetPanelCount() ? dynamic_cast<ZBEditorPanelValue*>(mList->GetPanelContent(index))
                                          : nullptr;
}

// Hides the rows but keeps them for the next selection. Each one lets go of its control, so a
// hidden row neither edits it nor holds a reference to it.
void ZBEditorPanelValues::HideAll() {
    for (size_t i = 0; i < mList->GetPanelCount(); ++i) {
        mList->SetPanelVisible(i, false);
        GetRow(i)->SetValue(ZBControl::Ptr(), std::string());
    }
}

void ZBEditorPanelValues::Update() {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr || document->GetSelection().IsEmpty()) {
        HideAll();
        return;
    }
    ZBControl::Ptr control = document->GetSelection().GetControls().front();
    if (control->GetType() == ZBControlType::GRID) {
        // Brought up to date before the children are read, because the template cell is taken from
        // them just below.
        if (control->IsChanged())
            control->UpdateGrid();
        // A grid without cells has no template to edit, so the list itself is hidden too; the next
        // control with values makes it visible again.
        if (control->GetChildren().empty()) {
            HideAll();
            mList->SetVisible(false);
            return;
        }
        control = control->GetChildren().front();
    }
    const std::vector<std::string> names = control->GetValueNames();
    const size_t n = names.size();
    mList->SetVisible(n > 0);
    // Grows the list to the largest number of values seen so far: with 3 rows and 5 names it
    // appends 2. mOpen grows in step, so it has an entry for each row.
    while (mList->GetPanelCount() < n) {
        mOpen.push_back(false);
        ZBEditorPanelValue::Ptr row(
            new ZBEditorPanelValue(mHost.GetIconFont(), [this] { return ActiveView(); }));
        mList->AddPanel(std::string(), row.get());
        ZBPanelListRows::Dress(*mList->GetPanelHeader(mList->GetPanelCount() - 1), kValuesHeader);
    }
    for (size_t j = 0; j < n; ++j) {
        GetRow(j)->SetValue(control, names[j]);
        if (mList->GetPanelHeader(j)->GetTitle() != names[j])
            mList->SetPanelTitle(j, names[j]);
        mList->SetPanelVisible(j, true);
        // The open state is looked up by position: if the user opened the second row, the second
        // value of the next control is open as well.
        mList->SetPanelOpen(j, mOpen[j], false);
    }
    // Rows left over from a control with more values: with 5 rows and 2 names, those at index 2, 3
    // and 4 are hidden and emptied.
    for (size_t j = n; j < mList->GetPanelCount(); ++j) {
        mList->SetPanelVisible(j, false);
        GetRow(j)->SetValue(ZBControl::Ptr(), std::string());
    }
}

bool ZBEditorPanelValues::OnToggle(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    const size_t k = mList->GetLastToggled();
    // Remembers the state that the next Update applies again; an index outside mOpen is ignored.
    if (k < mOpen.size())
        mOpen[k] = mList->IsPanelOpen(k);
    return true;
}
