/*
 * Shows the properties that the selected controls have in common and turns widget changes into
 * edits of those controls. Update reads the selection through a common-properties reader and fills
 * the rows; edits come back through one handler that tells the widgets apart by sender, writes
 * through the document view or an undo group of its own, and then calls Update again. Colour takes
 * a separate path: changes are previewed directly on the controls, and the end of editing puts the
 * old colours back before recording a single edit. Every property shown must first have been asked
 * for from the reader in use.
 */
#include "panels/ZBEditorPanelControl.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "model/ZBUIText.h"
#include "v_base/v_Align.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "views/ZBTyping.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

const v::ColorRGBA kBackground{0.21f, 0.21f, 0.21f, 1.0f};
constexpr int kFrameMin = INT_MIN + 1;
constexpr int kFrameMax = INT_MAX;
// Rows of the interface text table.

int Truncate(float value) {
    // The negated test also catches NaN, which fails every ordering comparison and ends up as 0;
    // minus infinity and values at or below the bound give kFrameMin.
    if (!(value > static_cast<float>(kFrameMin)))
        return value < 0.0f ? kFrameMin : 0;
    // As a float, kFrameMax rounds up to 2147483648, one past the int range. The test therefore
    // has to include equality, since casting that value to int is undefined.
    if (value >= static_cast<float>(kFrameMax))
        return kFrameMax;
    // The cast drops the fraction towards zero: 12.9 shows as 12 and -3.7 as -3.
    return static_cast<int>(value);
}

} // namespace

// Builds the rows in display order, registers their properties with the reader and binds the
// handlers last, so values set while the widgets are being built cannot reach OnEdit.
ZBEditorPanelControl::ZBEditorPanelControl(ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)) {
    using namespace v::GUIPropertyRows;
    using Self = ZBEditorPanelControl;
    SetName("control");
    MakeColumn(this);
    SetBackgroundColor(kBackground);

    mType = AddLabelRow(this, "Type");
    mName = AddTextFieldRow(this, "Name");
    mTag = AddTextFieldRow(this, "Tag");
    mX = AddStepperRow("X", kFrameMin, kFrameMax);
    mY = AddStepperRow("Y", kFrameMin, kFrameMax);
    mW = AddStepperRow("W", kFrameMin, kFrameMax);
    mH = AddStepperRow("H", kFrameMin, kFrameMax);
    mColor = AddColorRow(this, ZBUIText::Get(ZBUITextRow::COLOR));
    mColor->GetDialog()->SetEditAlpha(true);
    mLocked = AddCheckBoxRow(this, ZBUIText::Get(ZBUITextRow::LOCKED));
    mVisible = AddCheckBoxRow(this, "Visible");
    mInteractive = AddCheckBoxRow(this, "Interactive");
    mBackground = AddCheckBoxRow(this, "Background");

    // The outline row: a fixed box, then the style pop-up filling the rest.
    v::GUICheckbox* box = nullptr;
    v::GUIView* outline = NewPair(&box);
    box->SetName("outline");
    mOutline = box;
    auto& style = outline->Add<v::GUIPopup>();
    style.SetName("outlineStyle");
    // The item's index is the stored property value (FULL 0, CORNERS 1, EDGES 2), so reordering
    // the items would change what existing controls show.
    for (const char* item : {"FULL", "CORNERS", "EDGES"})
        style.AddItem(item, std::string());
    mOutlineStyle = &style;
    AddRow(this, "Outline", outline);

    mGrabFocus = AddCheckBoxRow(this, "Grab Focus");
    mPointer = AddPopupRow(this, "Pointer", {"OLDEST", "NEWEST"});
    mCorner = AddStepperRow("Corner", 0, 10);
    // OnEdit casts the selected index straight to v::Orientation::Type, so the items must stay in
    // the order of that enum's values.
    mOrientation = AddPopupRow(this, "Orientation", {"NORTH", "EAST", "SOUTH", "WEST"});

    AskRows(*mCommon);

    for (v::GUITextField* field : {mName.Get(), mTag.Get()})
        Bind<Self>(field->TextChanged, &Self::OnEdit);
    for (v::GUIStepper<int>* stepper : {mX.Get(), mY.Get(), mW.Get(), mH.Get(), mCorner.Get()})
        Bind<Self>(stepper->ValueChanged, &Self::OnEdit);
    for (v::GUICheckbox* check : {mLocked.Get(), mVisible.Get(), mInteractive.Get(), mBackground.Get(),
                                  mOutline.Get(), mGrabFocus.Get()})
        Bind<Self>(check->Changed, &Self::OnEdit);
    for (v::GUIPopup* popup : {mOutlineStyle.Get(), mPointer.Get(), mOrientation.Get()})
        Bind<Self>(popup->SelectionChanged, &Self::OnEdit);
    Bind<Self>(mColor->ColorChanged, &Self::OnColorChanged);
    Bind<Self>(mColor->EditingEnded, &Self::OnColorFinished);
}

ZBEditorPanelControl::~ZBEditorPanelControl() = default;

// Names and types here have to agree with the Get calls in Update; a new row needs its entry in
// both places and a branch in OnEdit.
void ZBEditorPanelControl::AskRows(ZBCommonProperties& reader) {
    for (const char* name : {"name", "tag"})
        reader.Ask<std::string>(name);
    reader.Ask<v::ColorRGBA>("color");
    for (const char* name : {"locked", "visible", "interactive", "background", "outline", "grabFocus"})
        reader.Ask<bool>(name);
    for (const char* name : {"outlineStyle", "pointerPriority", "orientation"})
        reader.Ask<int32_t>(name);
    reader.Ask<float>("cornerRadius");
}

void ZBEditorPanelControl::ShareReader(std::shared_ptr<ZBCommonProperties> reader) {
    if (reader == nullptr)
        return;
    // The rows are registered before the reader is swapped in, so the next Update finds them
    // there. A null reader leaves the present one in use.
    AskRows(*reader);
    mCommon = std::move(reader);
}

void ZBEditorPanelControl::Update() {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr)
        return;
    const ZBSelection& s = document->GetSelection();
    // The Get calls below answer from this reading, so it has to come before them.
    mCommon->Read(s);
    // The side panel hides the section while nothing is selected; its rows are written again, not
    // kept as typed, when a selection shows it.
    if (s.IsEmpty()) {
        // Against an empty list the next selection compares unequal, even when it holds the very
        // controls shown before.
        mShown.clear();
        return;
    }
    // Typing in a field for the same controls stays.
    const bool same = s.GetControls() == mShown;
    // Replaced only after the comparison above, which needs the previous list.
    mShown = s.GetControls();
    mType->SetText(ZBControlType::ToString(s.GetCommonType()));
    ZBTyping::Show(*mName, mCommon->Get<std::string>("name", std::string()), same);
    ZBTyping::Show(*mTag, mCommon->Get<std::string>("tag", std::string()), same);
    const v::Rectangle<float> frame = s.GetFrame();
    ZBTyping::Show(*mX, Truncate(frame.x), same);
    ZBTyping::Show(*mY, Truncate(frame.y), same);
    ZBTyping::Show(*mW, Truncate(frame.w), same);
    ZBTyping::Show(*mH, Truncate(frame.h), same);
    mColor->SetColor(mCommon->Get<v::ColorRGBA>("color", v::ColorRGBA(0, 0, 0, 1)));
    // The second argument is the fallback for controls that disagree: with one locked and one
    // unlocked control the Locked box shows ticked, while Background in the same case shows
    // unticked.
    mLocked->SetChecked(mCommon->Get<bool>("locked", true));
    mVisible->SetChecked(mCommon->Get<bool>("visible", true));
    mInteractive->SetChecked(mCommon->Get<bool>("interactive", true));
    mBackground->SetChecked(mCommon->Get<bool>("background", false));
    mOutline->SetChecked(mCommon->Get<bool>("outline", false));
    mGrabFocus->SetChecked(mCommon->Get<bool>("grabFocus", false));
    // The fallback -1 leaves the pop-up without a selected item when the styles differ.
    mOutlineStyle->SetSelectedIndex(mCommon->Get<int32_t>("outlineStyle", -1));
    mPointer->SetSelectedIndex(mCommon->Get<int32_t>("pointerPriority", -1));
    mOrientation->SetSelectedIndex(mCommon->Get<int32_t>("orientation", -1));
    ZBTyping::Show(*mCorner, Truncate(mCommon->Get<float>("cornerRadius", 0.0f)), same);
}

// Sets one property on the given controls as one undo step, for values that OnEdit does not send
// through the view's own setters.
template <typename T>
void ZBEditorPanelControl::RecordChange(const ZBControl::ControlList& controls, const std::string& name,
                                        const T& value) {
    ZBDocument* document = ActiveDocument();
    // Skips the step when each control already holds the value. Entering 4 for radii 4 and 4
    // records nothing; for 4 and 6 it records a step.
    if (document == nullptr || controls.empty() ||
        std::all_of(controls.begin(), controls.end(), [&](const ZBControl::Ptr& control) {
            return ZBSelection::SameValue(ZBSelection::ReadProperty<T>(*control, name), value);
        }))
        return;
    // Holds a reference to the document until the step has been applied and pushed.
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    ZBUAControlGroup::Ptr group(new ZBUAControlGroup(container, container->GetCurrentPage(),
                                                     document->GetSelection().GetControls(), false));
    ZBUAControlGroup::AddPropertyChange<T>(*group, controls, name, value);
    // Redo applies the changes collected in the group, so they must be added before it; Push then
    // hands the applied group to the history.
    group->Redo();
    document->GetUndoManager().Push(group);
}

bool ZBEditorPanelControl::OnEdit(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = ActiveView();
    ZBDocument* document = ActiveDocument();
    if (view != nullptr && document != nullptr) {
        const ZBEditorDocumentView::Ptr keepView(view, true);
        // A copy, because the lock branch clears the selection before it writes to these controls.
        const ZBControl::ControlList list = document->GetSelection().GetControls();
        const auto checked = [sender](const v::GUIPart<v::GUICheckbox>& box) {
            return sender == box.Get() && box->IsChecked();
        };
        // Boxes handled by the last branch. A sender matching none of them, such as the
        // Orientation pop-up at index -1, writes nothing.
        const struct {
            v::GUICheckbox* box;
            const char* name;
        } flags[] = {{mVisible, "visible"},
                     {mInteractive, "interactive"},
                     {mBackground, "background"},
                     {mOutline, "outline"},
                     {mGrabFocus, "grabFocus"}};
        if (sender == mName.Get())
            view->SetStringProperty(list, "name", mName->GetText());
        else if (sender == mTag.Get())
            view->SetStringProperty(list, "tag", mTag->GetText());
        else if (sender == mX.Get())
            view->SetSelectionX(static_cast<float>(mX->GetValue()));
        else if (sender == mY.Get())
            view->SetSelectionY(static_cast<float>(mY->GetValue()));
        else if (sender == mW.Get())
            view->SetSelectionWidth(static_cast<float>(mW->GetValue()));
        else if (sender == mH.Get())
            view->SetSelectionHeight(static_cast<float>(mH->GetValue()));
        else if (checked(mLocked)) {
            // Locked controls cannot stay selected.
            view->ClearSelection();
            view->SetBoolProperty(list, "locked", true);
        } else if (sender == mOutlineStyle.Get())
            view->SetIntProperty(list, "outlineStyle", mOutlineStyle->GetSelectedIndex());
        else if (sender == mPointer.Get())
            view->SetIntProperty(list, "pointerPriority", mPointer->GetSelectedIndex());
        else if (sender == mCorner.Get())
            RecordChange<float>(list, "cornerRadius", static_cast<float>(mCorner->GetValue()));
        else if (sender == mOrientation.Get() && mOrientation->GetSelectedIndex() >= 0)
            RecordChange<v::Orientation::Type>(
                list, "orientation", static_cast<v::Orientation::Type>(mOrientation->GetSelectedIndex()));
        else
            for (const auto& flag : flags)
                if (sender == flag.box)
                    view->SetBoolProperty(list, flag.name, flag.box->IsChecked());
    }
    // Runs even when nothing was written, so the rows return to what the controls really hold.
    Update();
    return true;
}

bool ZBEditorPanelControl::OnColorChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr)
        return true;
    // Empty saved colours mean no preview is under way. The first change captures the selection
    // and its colours; later ones keep those targets, even if the selection has changed meanwhile.
    if (mSavedColors.empty()) {
        mLiveTargets = document->GetSelection();
        mSavedColors = mLiveTargets.GetPropertyColors("color");
    }
    mLiveTargets.SetPropertyColor("color", mColor->GetColor());
    return true;
}

bool ZBEditorPanelControl::OnColorFinished(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // A dialog closed without a change shows the fallback over controls that disagree: nothing to
    // record.
    if (mLiveTargets.IsEmpty())
        return true;
    // The old colours go back first so that the recorded edit starts from them: red dragged
    // through orange to blue becomes one step from red to blue, and undo returns to red.
    mLiveTargets.SetPropertyColors("color", mSavedColors);
    mSavedColors.clear();
    const ZBControl::ControlList targets = mLiveTargets.GetControls();
    // Targets and saved colours are both emptied before the edit is recorded, so the next colour
    // change starts a new capture. With no active view, the restored colours simply stay.
    mLiveTargets.Clear();
    if (ZBEditorDocumentView* view = ActiveView())
        view->SetColorProperty(targets, "color", mColor->GetColor());
    return true;
}
