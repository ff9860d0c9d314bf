/*
 * Builds, shows and edits property sections from tables of rows, with one shared implementation
 * for all control types. The constructor turns each row into widgets and registers the properties
 * the row needs with the common reader. Update finds the selected controls the section applies to,
 * reads their common values and hands them to ShowRow. A widget event runs back through OnEdit to
 * EditRow, which matches the sender to a widget and writes through the active document view.
 * Colour rows take a separate path of two handlers that share saved colours and live targets. Rows
 * and widgets are parallel lists joined by index.
 */
#include "panels/ZBPanelControlSections.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "model/ZBControlShape.h"
#include "v_base/v_Align.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "views/ZBTyping.h"

#include <climits>
#include <utility>

namespace {

using Row = ZBPanelControlSection::Row;

const v::ColorRGBA kSectionsBackground{0.21f, 0.21f, 0.21f, 1.0f};
// Stands for "the controls disagree" in a common int.
constexpr int32_t kMixed = INT32_MIN;

// The order matters: these items are shown and stored by index, so ALWAYS is 0, ACTIVE 1 and
// INACTIVE 2. Reordering them would change the meaning of stored values.
const std::vector<std::string> kDisplayItems = {"ALWAYS", "ACTIVE", "INACTIVE"};
// Shapes are picked and stored by name, so the order here is free, but each text must be one that
// the ZBControlShape name conversions know.
const std::vector<std::string> kShapeItems = {"TRIANGLE", "RECTANGLE", "DIAMOND",
                                              "PENTAGON", "HEXAGON",   "CIRCLE"};

// The rows that several sections share.
Row Display(const std::string& label, const std::string& name) {
    // The int property's name is derived from the bool's: "cursor" gives the check box property
    // "cursor" and the pop-up property "cursorDisplay".
    return {label, Row::CHECK_INDEX, name, name + "Display", kDisplayItems};
}
Row Check(const std::string& label, const std::string& name) {
    return {label, Row::CHECK, name, "", {}};
}
// The item's position is the value written to the property, so new items belong at the end unless
// stored values may shift.
Row Index(const std::string& label, const std::string& name, std::vector<std::string> items) {
    return {label, Row::INDEX, name, "", std::move(items)};
}
Row Stepper(const std::string& label, const std::string& name, int minimum, int maximum) {
    return {label, Row::STEPPER, name, "", {}, minimum, maximum};
}
Row CheckStepper(const std::string& label, const std::string& bool_name, const std::string& int_name) {
    // The range 2 to 100 applies to the stepper of every row made here, the three grid rows below.
    return {label, Row::CHECK_STEPPER, bool_name, int_name, {}, 2, 100};
}
// These shared rows are built during static initialisation, in the order written, and the section
// constructors copy them. They must stay below the lists and helpers they use, and no section may
// be constructed during another file's static initialisation, when they may not exist yet.
const Row kResponse = Index("Response", "response", {"ABSOLUTE", "RELATIVE"});
const Row kFactor = Stepper("Factor", "responseFactor", 1, 100);
const Row kGrid = CheckStepper("Grid", "grid", "gridSteps");
const Row kGridXY[] = {CheckStepper("Grid X", "gridX", "gridStepsX"),
                       CheckStepper("Grid Y", "gridY", "gridStepsY")};
const Row kGridColor = {"Grid Color", Row::COLOR, "gridColor", "", {}};
const Row kShape = {"Shape", Row::SHAPE, "shape", "", kShapeItems};
// Written out in full because the last value, the initial item, comes after the range: 0 shows
// DEFAULT until the first update, where the Index helper would leave the pop-up without an item.
const Row kFont = {"Font", Row::INDEX, "font", "", {"DEFAULT", "MONOSPACED"}, 0, 0, 0};
const Row kSize = Stepper("Size", "textSize", 8, 100);
// The initial 1 goes to both pop-ups, so CENTER and MIDDLE show until the first update.
const Row kAlignment = {"Alignment", Row::ALIGNMENT, "textAlignH", "textAlignV", {}, 0, 0, 1};
const Row kTextColor = {"Color", Row::COLOR, "textColor", "", {}};
const Row kClip = Check("Clip", "textClip");

void Fill(v::GUIPopup& popup, const std::vector<std::string>& items) {
    for (const std::string& item : items)
        popup.AddItem(item, std::string());
}

v::GUIPopup* NewPopup(const std::vector<std::string>& items) {
    auto* popup = new v::GUIPopup();
    Fill(*popup, items);
    return popup;
}

// A pop-up of the items at the end of the pair.
v::GUIPopup* AddPopup(v::GUIView& pair, const std::vector<std::string>& items) {
    auto& popup = pair.Add<v::GUIPopup>();
    Fill(popup, items);
    return &popup;
}

// Asks for the properties the row shows, each as the type ShowRow reads it.
void AskRow(ZBCommonProperties& common, const Row& row) {
    // The type asked for here must match the one ShowRow gets for the same kind. A new kind needs
    // a case here, in AddRow and in ShowRow, and in EditRow if the plain int path does not suit
    // it.
    switch (row.kind) {
    case Row::CHECK:
        common.Ask<bool>(row.property);
        break;
    case Row::CHECK_INDEX:
    case Row::CHECK_STEPPER:
        common.Ask<bool>(row.property);
        common.Ask<int32_t>(row.property2);
        break;
    case Row::STEPPER_PAIR:
    case Row::ALIGNMENT:
        common.Ask<int32_t>(row.property);
        common.Ask<int32_t>(row.property2);
        break;
    case Row::COLOR:
        common.Ask<v::ColorRGBA>(row.property);
        break;
    case Row::INDEX:
    case Row::STEPPER:
    case Row::SHAPE:
    case Row::GRID_TYPE:
        common.Ask<int32_t>(row.property);
        break;
    }
    // The factor row's visibility depends on a second property that is not in its own table entry,
    // so it has to be asked for as well.
    if (row.property == "responseFactor")
        common.Ask<int32_t>("response");
}

// Shows a name pop-up: the common value's item, no item where the controls disagree; a name no
// item has leaves the pop-up as it was.
void ShowName(v::GUIPopup& popup, int32_t common, const std::string& name) {
    // The sentinel is tested first, so the name passed along with it is not used.
    if (common == kMixed)
        popup.SetSelectedIndex(-1);
    else
        popup.SelectItemByText(name);
}

} // namespace

// Each row gets its widgets and its reader request in the same pass. AddRow appends exactly one
// Widgets entry per call, which keeps mWidgets[i] belonging to mRows[i]; the update and event
// loops rely on that.
ZBPanelControlSection::ZBPanelControlSection(ZBDocumentViewSource source, ZBControlType::Type type,
                                             std::vector<Row> rows)
    : ZBEditorPanelBase(std::move(source)), mType(type), mRows(std::move(rows)) {
    SetName(ZBControlType::ToString(type));
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kSectionsBackground);
    mWidgets.reserve(mRows.size());
    for (const Row& row : mRows) {
        AddRow(row);
        AskRow(*mCommon, row);
    }
}

// Registers every row's properties with the new reader before switching to it, so the next Update
// finds them all there. A null reader leaves the current one in place.
void ZBPanelControlSection::ShareReader(std::shared_ptr<ZBCommonProperties> reader) {
    if (reader == nullptr)
        return;
    for (const Row& row : mRows)
        AskRow(*reader, row);
    mCommon = std::move(reader);
}

ZBPanelControlSection::~ZBPanelControlSection() = default;

// Creates the value view for the row's kind, puts it in a labelled row and then binds the events.
// Only the widgets the kind uses are set; the others stay null, which the binding below and
// EditRow's sender tests depend on.
void ZBPanelControlSection::AddRow(const Row& row) {
    using Self = ZBPanelControlSection;
    Widgets w;
    v::GUIView* value = nullptr;
    switch (row.kind) {
    case Row::CHECK: {
        auto* box = new v::GUICheckbox();
        box->GetIcon()->SetInsets({1.5f, 1.5f, 1.5f, 1.5f});
        w.check = box;
        value = box;
        break;
    }
    case Row::INDEX:
    case Row::SHAPE:
    case Row::GRID_TYPE:
        w.popup = NewPopup(row.items);
        // Initial items are set before any event is bound, so they cannot reach OnEdit as if the
        // user had picked them, at a time when mWidgets is still incomplete.
        w.popup->SetSelectedIndex(row.initial);
        value = w.popup;
        break;
    case Row::STEPPER:
        w.stepper = NewStepper(row.minimum, row.maximum);
        value = w.stepper;
        break;
    case Row::CHECK_INDEX:
    case Row::CHECK_STEPPER: {
        v::GUICheckbox* box = nullptr;
        // NewPair hands back the container as the row's value and the check box through the
        // pointer; the pop-up or stepper is then added after the box.
        value = NewPair(&box);
        w.check = box;
        if (row.kind == Row::CHECK_INDEX)
            w.popup = AddPopup(*value, row.items);
        else
            w.stepper = AddStepper(*value, row);
        break;
    }
    case Row::STEPPER_PAIR:
        value = NewPair();
        w.stepper = AddStepper(*value, row);
        w.stepper2 = AddStepper(*value, row);
        break;
    case Row::ALIGNMENT:
        value = NewPair();
        w.popup = AddPopup(*value, {"LEFT", "CENTER", "RIGHT"});
        w.popup2 = AddPopup(*value, {"TOP", "MIDDLE", "BOTTOM"});
        w.popup->SetSelectedIndex(row.initial);
        w.popup2->SetSelectedIndex(row.initial);
        break;
    case Row::COLOR: {
        auto* chooser = new v::GUIColorChooser();
        chooser->GetDialog()->SetEditAlpha(true);
        w.color = chooser;
        value = chooser;
        break;
    }
    }
    // The row's value view; the widgets above keep their own references.
    v::GUIPropertyRows::AddRow(this, row.label, value);
    // The row is looked up by its label, so labels within one section must differ. ShowRow needs
    // this view to hide the whole factor row, label included.
    w.row = FindView(row.label);
    if (w.check)
        Bind<Self>(w.check->Changed, &Self::OnEdit);
    // Pop-ups and steppers share one handler, which later tells them apart by the sender's
    // address.
    for (v::GUIPopup* popup : {w.popup.Get(), w.popup2.Get()})
        if (popup != nullptr)
            Bind<Self>(popup->SelectionChanged, &Self::OnEdit);
    for (v::GUIStepper<int>* stepper : {w.stepper.Get(), w.stepper2.Get()})
        if (stepper != nullptr)
            Bind<Self>(stepper->ValueChanged, &Self::OnEdit);
    if (w.color) {
        Bind<Self>(w.color->ColorChanged, &Self::OnColorChanged);
        Bind<Self>(w.color->EditingEnded, &Self::OnColorFinished);
    }
    mWidgets.push_back(std::move(w));
}

v::GUIStepper<int>* ZBPanelControlSection::AddStepper(v::GUIView& pair, const Row& row) {
    auto& stepper = pair.Add<v::GUIStepper<int>>();
    // Both steppers of a pair get the same limits, since a row holds just one range.
    SetRange(stepper, row.minimum, row.maximum);
    return &stepper;
}

// Returns a copy that is either empty or holds only controls of the section's type. Four selected
// faders fill the Fader section, while three faders and a box give every section an empty result.
ZBSelection ZBPanelControlSection::Targets() const {
    ZBSelection targets;
    ZBDocument* document = ActiveDocument();
    if (document == nullptr)
        return targets;
    // The grid section edits the grids themselves, the others the cells of selected grids.
    if (mType == ZBControlType::GRID)
        targets = document->GetSelection();
    else
        targets = document->GetSelection().GetEditTargets();
    // The emptiness test must come first, as front() needs at least one control. Once all types
    // are known to be equal, the first control speaks for the rest.
    if (targets.IsEmpty() || !targets.AllSameType() || targets.GetControls().front()->GetType() != mType)
        targets.Clear();
    return targets;
}

// A cheap test that may say yes too often but not no wrongly. With a grid of faders selected, both
// the Fader and the Box section pass here; Targets() then looks at the cells and leaves the Box
// section empty.
bool ZBPanelControlSection::MayHaveTargets() const {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr)
        return false;
    const ZBSelection& selection = document->GetSelection();
    if (selection.IsEmpty())
        return false;
    const uint32_t type = selection.GetControls().front()->GetType();
    // Selected grids stand for their cells in the other sections; only the cells tell their type.
    // The first control's type rules out the other sections before the type of every control is
    // looked at.
    return (type == mType || (type == ZBControlType::GRID && mType != ZBControlType::GRID)) &&
           selection.AllSameType();
}

// Without targets it returns early, and the rows and mShown keep what they last held.
void ZBPanelControlSection::Update() {
    if (!MayHaveTargets())
        return;
    const ZBSelection targets = Targets();
    if (targets.IsEmpty())
        return;
    // Typing in a stepper for the same controls stays.
    const bool same = targets.GetControls() == mShown;
    // Replaced only after the comparison above; the other way round every update would count as
    // the same controls and typing would survive a change of selection.
    mShown = targets.GetControls();
    mCommon->Read(targets);
    for (size_t i = 0; i < mRows.size(); ++i)
        ShowRow(*mCommon, mRows[i], mWidgets[i], same);
}

// Puts the common values into the row's widgets. A property the controls disagree on comes back as
// the fallback passed to Get, and each kind turns that into its own neutral display.
void ZBPanelControlSection::ShowRow(const ZBCommonProperties& read, const Row& row, Widgets& w, bool same) {
    const auto common = [&read](const std::string& name) { return read.Get<int32_t>(name, kMixed); };
    const auto showIndex = [](v::GUIPopup& popup, int32_t value) {
        popup.SetSelectedIndex(value == kMixed ? -1 : value);
    };
    // Disagreeing values show the lower limit: text sizes 12 and 20 in a row of 8 to 100 show 8.
    // The controls keep their values until the stepper is used.
    const auto showSteps = [same](v::GUIStepper<int>& stepper, int32_t value) {
        ZBTyping::Show(stepper, value == kMixed ? stepper.GetMin() : value, same);
    };
    switch (row.kind) {
    case Row::CHECK:
        w.check->SetChecked(read.Get<bool>(row.property, false));
        break;
    case Row::INDEX:
        showIndex(*w.popup, common(row.property));
        break;
    case Row::STEPPER:
        showSteps(*w.stepper, common(row.property));
        break;
    case Row::CHECK_INDEX:
        w.check->SetChecked(read.Get<bool>(row.property, false));
        showIndex(*w.popup, common(row.property2));
        break;
    case Row::CHECK_STEPPER:
        w.check->SetChecked(read.Get<bool>(row.property, false));
        showSteps(*w.stepper, common(row.property2));
        break;
    case Row::STEPPER_PAIR:
        showSteps(*w.stepper, common(row.property));
        showSteps(*w.stepper2, common(row.property2));
        break;
    // Shape, alignment and grid type go through names, because the item positions need not equal
    // the property's numbers.
    case Row::SHAPE: {
        const int32_t shape = common(row.property);
        ShowName(*w.popup, shape, ZBControlShape::ToString(shape));
        break;
    }
    case Row::ALIGNMENT: {
        const int32_t h = common(row.property), v = common(row.property2);
        ShowName(*w.popup, h, v::AlignH::ToString(h));
        ShowName(*w.popup2, v, v::AlignV::ToString(v));
        break;
    }
    case Row::GRID_TYPE: {
        const int32_t type = common(row.property);
        ShowName(*w.popup, type, ZBControlType::ToString(static_cast<uint32_t>(type)));
        break;
    }
    case Row::COLOR:
        w.color->SetColor(read.Get<v::ColorRGBA>(row.property, v::ColorRGBA(0, 0, 0, 0)));
        break;
    }
    // The factor of a relative response only.
    if (row.property == "responseFactor")
        w.row->SetVisible(common("response") == 1);
}

// Offers the event to every row; the one that owns the sender writes its property. The targets are
// worked out afresh from the selection rather than taken from mShown.
bool ZBPanelControlSection::OnEdit(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = ActiveView();
    const ZBSelection targets = Targets();
    if (view == nullptr || targets.IsEmpty())
        return true;
    // Holds a reference to the view so that it outlives the edits, whatever they set off.
    const ZBEditorDocumentView::Ptr keep(view, true);
    for (size_t i = 0; i < mRows.size(); ++i)
        EditRow(targets.GetControls(), mRows[i], mWidgets[i], sender);
    return true;
}

// Writes the one property behind the sender. Needs an active view, which OnEdit has checked. In
// the Cursor row, ticking the box writes the bool "cursor", while picking INACTIVE writes 2 to the
// int "cursorDisplay".
void ZBPanelControlSection::EditRow(const ZBControl::ControlList& targets, const Row& row, Widgets& w,
                                    void* sender) {
    ZBEditorDocumentView* view = ActiveView();
    if (sender == w.check.Get()) {
        view->SetBoolProperty(targets, row.property, w.check->IsChecked());
        return;
    }
    // In kinds with a check box the first property is the bool, so their int is the second one. In
    // all other kinds the first stepper or pop-up writes the first property.
    const std::string& intName =
        row.kind == Row::CHECK_INDEX || row.kind == Row::CHECK_STEPPER ? row.property2 : row.property;
    if (sender == w.stepper.Get())
        view->SetIntProperty(targets, intName, w.stepper->GetValue());
    else if (sender == w.stepper2.Get())
        view->SetIntProperty(targets, row.property2, w.stepper2->GetValue());
    else if (sender == w.popup.Get() && w.popup->GetSelectedIndex() >= 0) {
        // A pop-up with no item, as shown for disagreeing controls, has index -1 and never gets
        // here, so clearing the selection writes nothing. The kinds stored by name convert this
        // text; the rest write the index. The grid type call takes no target list.
        const std::string text = w.popup->GetSelectedText();
        if (row.kind == Row::SHAPE)
            view->SetShapeProperty(targets, row.property, ZBControlShape::FromString(text));
        else if (row.kind == Row::ALIGNMENT)
            view->SetAlignHProperty(targets, row.property,
                                    static_cast<v::AlignH::Type>(v::AlignH::FromString(text)));
        else if (row.kind == Row::GRID_TYPE)
            view->SetGridChildType(ZBControlType::FromString(text));
        else
            view->SetIntProperty(targets, intName, w.popup->GetSelectedIndex());
    } else if (sender == w.popup2.Get() && w.popup2->GetSelectedIndex() >= 0)
        view->SetAlignVProperty(
            targets, row.property2,
            static_cast<v::AlignV::Type>(v::AlignV::FromString(w.popup2->GetSelectedText())));
}

// Previews the dialog's colour directly on the controls, bypassing the view and so its undo steps.
// Saved colours and live targets exist once per section, which fits the tables below: none has
// more than one colour row.
bool ZBPanelControlSection::OnColorChanged(void* sender, v::VoidEventArg& /*arg*/) {
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (sender != mWidgets[i].color.Get())
            continue;
        // Empty saved colours mark the first change of an edit. Targets and colours are captured
        // then and kept, so later changes go to the same controls even if the selection moves on.
        if (mSavedColors.empty()) {
            mLiveTargets = Targets();
            mSavedColors = mLiveTargets.GetPropertyColors(mRows[i].property);
        }
        mLiveTargets.SetPropertyColor(mRows[i].property, mWidgets[i].color->GetColor());
    }
    return true;
}

// Closes the live edit: the old colours are put back first, then the final colour is set through
// the view. With a red and a blue control previewed green, both return to red and blue before the
// recorded step, so undoing it restores the two different colours.
bool ZBPanelControlSection::OnColorFinished(void* sender, v::VoidEventArg& /*arg*/) {
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (sender != mWidgets[i].color.Get())
            continue;
        // A dialog closed without a change shows a fallback colour over controls that disagree:
        // nothing to record.
        if (mLiveTargets.IsEmpty())
            continue;
        mLiveTargets.SetPropertyColors(mRows[i].property, mSavedColors);
        mSavedColors.clear();
        // The list is copied out before the live state is cleared, and the state is cleared before
        // the step, so whatever the step sets off finds no edit pending. Without an active view
        // the old colours stay and nothing is recorded.
        const ZBControl::ControlList targets = mLiveTargets.GetControls();
        mLiveTargets.Clear();
        if (ZBEditorDocumentView* view = ActiveView())
            view->SetColorProperty(targets, mRows[i].property, mWidgets[i].color->GetColor());
    }
    return true;
}

// --- The sections' tables

ZBPanelControlBox::ZBPanelControlBox(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::BOX, {kShape}) {}

// The type items are stored by index: Momentary is 0, Toggle Release 1 and Toggle Press 2.
ZBPanelControlButton::ZBPanelControlButton(ZBDocumentViewSource source)
    : ZBPanelControlSection(
          std::move(source), ZBControlType::BUTTON,
          {kShape, Index("Type", "buttonType", {"Momentary", "Toggle Release", "Toggle Press"}),
           Check("Press", "press"), Check("Release", "release"), Check("Value Position", "valuePosition")}) {}

ZBPanelControlEncoder::ZBPanelControlEncoder(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::ENCODER,
                            {Display("Cursor", "cursor"), kResponse, kFactor, kGrid, kGridColor}) {}

ZBPanelControlFader::ZBPanelControlFader(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::FADER,
                            {Display("Cursor", "cursor"), Display("Bar", "bar"),
                             Check("Centered", "centered"), kResponse, kFactor, kGrid, kGridColor}) {}

// The Type items are matched by name and must be names ZBControlType can convert. Start, Order and
// Naming below are stored by index, so their item order is fixed.
ZBPanelControlGrid::ZBPanelControlGrid(ZBDocumentViewSource source)
    : ZBPanelControlSection(
          std::move(source), ZBControlType::GRID,
          {{"Type",
            Row::GRID_TYPE,
            "gridType",
            "",
            {"BOX", "BUTTON", "LABEL", "TEXT", "FADER", "XY", "RADIAL", "ENCODER", "RADAR"}},
           Stepper("X", "gridX", 1, 20),
           Stepper("Y", "gridY", 1, 20),
           Index("Start", "gridStart", {"TOP LEFT", "TOP RIGHT", "BOTTOM LEFT", "BOTTOM RIGHT"}),
           Index("Order", "gridOrder", {"ROW", "COLUMN"}),
           Index("Naming", "gridNaming", {"INDEX", "COLUMN/ROW", "ROW/COLUMN"}),
           Check("Exclusive", "exclusive")}) {}

ZBPanelControlLabel::ZBPanelControlLabel(ZBDocumentViewSource source)
    : ZBPanelControlSection(
          std::move(source), ZBControlType::LABEL,
          {kFont, kSize, Stepper("Length", "textLength", 0, 200), kAlignment, kTextColor, kClip}) {}

// Uses one grid row per axis but a single grid colour, and has no response or factor row.
ZBPanelControlRadar::ZBPanelControlRadar(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::RADAR,
                            {Display("Cursor", "cursor"), Display("Lines", "lines"), Check("Lock X", "lockX"),
                             Check("Lock Y", "lockY"), kGridXY[0], kGridXY[1], kGridColor}) {}

ZBPanelControlRadial::ZBPanelControlRadial(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::RADIAL,
                            {Check("Inverted", "inverted"), Check("Centered", "centered"), kResponse, kFactor,
                             kGrid, kGridColor}) {}

ZBPanelControlRadio::ZBPanelControlRadio(ZBDocumentViewSource source)
    : ZBPanelControlSection(
          std::move(source), ZBControlType::RADIO,
          {Stepper("Steps", "steps", 2, 20), Index("Type", "radioType", {"SELECT", "METER"})}) {}

ZBPanelControlText::ZBPanelControlText(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::TEXT,
                            {kFont, kSize, kAlignment, kTextColor, kClip, Check("Wrap", "textWrap")}) {}

ZBPanelControlXY::ZBPanelControlXY(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::XY,
                            {Display("Cursor", "cursor"), Display("Lines", "lines"), Check("Lock X", "lockX"),
                             Check("Lock Y", "lockY"), kResponse, kFactor, kGridXY[0], kGridXY[1],
                             kGridColor}) {}

// The text size row holds two steppers, textSizeOff first and textSizeOn second, both limited to 8
// to 100.
ZBPanelControlPager::ZBPanelControlPager(ZBDocumentViewSource source)
    : ZBPanelControlSection(std::move(source), ZBControlType::PAGER,
                            {Check("Bar", "tabbar"),
                             Stepper("Bar Size", "tabbarSize", 10, 300),
                             Check("Double Tap", "tabbarDoubleTap"),
                             Check("Labels", "tabLabels"),
                             {"Text Size", Row::STEPPER_PAIR, "textSizeOff", "textSizeOn", {}, 8, 100}}) {}
