/*
 * Shows one OSC message as editable rows and turns widget events into edits of it. An event
 * handler passes a lambda to Change, which runs it on a copy and commits the copy, while Refresh
 * carries the description's state back to the widgets. The rows for constant, scale and conversion
 * belong to one selected part, found through a list flag and an index kept in the description, so
 * both must be kept in step with the two lists. Adding a part takes two events: the button opens a
 * shared menu and notes the list meant, and the later menu answer appends to that list.
 */
#include "panels/ZBMappingOSCView.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ValueType.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"
#include "panels/ZBMessageMenus.h"
#include "routing/ZBRouter.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIBubbleView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBTyping.h"

#include <algorithm>

namespace {

const v::ColorRGBA kEditorBackground{0.21f, 0.21f, 0.21f, 1.0f};
const v::ColorRGBA kAddButtonBackground{0.1f, 0.17f, 0.1f, 1.0f};
const v::ColorRGBA kAddButtonHover{0.15f, 0.255f, 0.15f, 1.0f};
constexpr float kLineHeight = 24.0f;
constexpr float kBubbleHeight = 18.0f;
constexpr int32_t kAddButtonFontSize = 15;
// These texts are both shown and parsed: Refresh selects an entry through ValueType::ToString and
// OnWidgetChange reads it back through ValueType::FromString, so the spelling must match what
// those two use.
const char* const kConversions[] = {"BOOLEAN", "INTEGER", "FLOAT", "STRING"};
/// The add-part menu's view name: which list its choices go to.
const char* const kAddressList = "address";
const char* const kArgumentList = "arguments";

// Needs a column with at least one child, and gives the wanted row only when called right after
// that row was added.
v::GUIView* LastRow(v::GUIView* column) {
    return column->GetChild(column->GetChildCount() - 1);
}

} // namespace

// Rows are added to the column in the order of these calls, and each LastRow call must directly
// follow its own row. Events are connected once all the widgets they use exist.
ZBMappingOSCView::ZBMappingOSCView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                                   ZBControl::Ptr control, v::RefPtr<ZBOSCMessageDesc> description)
    : ZBMappingMessageView(menus, std::move(source), std::move(control), std::move(description)) {
    Menus().GetAddPartMenu();
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kEditorBackground);
    mHeader = std::make_unique<ZBMessageHeaderRows>(this, iconFont);
    mHeader->AddTestRow();
    mHeader->AddFlagRows();
    mHeader->AddConnectionsRow(10);
    mHeader->AddTriggerRows();
    mHeader->Bind([this](void* sender) { OnChange(sender); }, [this](void* sender) { OnButton(sender); });

    AddPartsRow("Address", mPathBubbles, mPathAdd);
    AddPartsRow("Arguments", mArgumentBubbles, mArgumentAdd);
    mConstant = v::GUIPropertyRows::AddTextFieldRow(this, "Constant");
    mConstantRow = LastRow(this);

    mScaleRow = ZBMessageHeaderRows::AddScaleRow(this, mScaleMin, mScaleMax);
    mConversion = v::GUIPropertyRows::AddPopupRow(
        this, "Conversion", std::vector<std::string>(std::begin(kConversions), std::end(kConversions)));
    mConversionRow = LastRow(this);

    using Self = ZBMappingOSCView;
    for (v::GUIBubbleView* bubbles : {mPathBubbles.Get(), mArgumentBubbles.Get()}) {
        mSubscriptions += bubbles->SelectionChanged.Connect(this, &Self::OnWidgetChange);
        mSubscriptions += bubbles->DeleteRequested.Connect(this, &Self::OnDeletePart);
        mSubscriptions += bubbles->BubbleMoved.Connect(this, &Self::OnMovePart);
    }
    mSubscriptions += mConstant->TextChanged.Connect(this, &Self::OnWidgetChange);
    mSubscriptions += mConversion->SelectionChanged.Connect(this, &Self::OnWidgetChange);
    mSubscriptions += mScaleMin->ValueChanged.Connect(this, &Self::OnWidgetChange);
    mSubscriptions += mScaleMax->ValueChanged.Connect(this, &Self::OnWidgetChange);
    for (v::GUIButton* add : {mPathAdd.Get(), mArgumentAdd.Get()})
        mSubscriptions += add->Pressed.Connect(this, &Self::OnAddButton);
    // With an empty control or description this returns at once, and the widgets stay as built
    // until SetMessage brings both.
    Refresh(true, true);
}

// Disconnects the widget events first, then drops the header, whose bound callbacks hold this,
// while the members those callbacks use still exist.
ZBMappingOSCView::~ZBMappingOSCView() {
    mSubscriptions.Clear();
    mHeader.reset();
}

// Builds the line of bubbles and button, fills the two references passed in with them, and then
// adds the line as a captioned row. The row is found again through LastRow to change its sizing.
v::GUIView* ZBMappingOSCView::AddPartsRow(const std::string& caption, v::GUIPart<v::GUIBubbleView>& bubbles,
                                          v::GUIPart<v::GUIButton>& add) {
    // The line is not linked yet: sizes set on its children are unscaled ones.
    auto* line = new v::GUIView();
    line->SetBackgroundColor(v::ColorRGBA::transparent);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetSpacing(1.0f, 1.0f);
    line->SetLayout(layout);
    line->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    bubbles = &line->Add<v::GUIBubbleView>();
    bubbles->SetBubbleHeight(kBubbleHeight);
    bubbles->SetReorderable(true);
    bubbles->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    add = &line->Add<v::GUIButton>();
    add->SetName("add");
    add->GetLabel()->SetText("+");
    add->GetLabel()->SetFontSize(kAddButtonFontSize);
    add->SetSize(kLineHeight, kLineHeight);
    add->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    add->SetAlignment(v::GUIAlign::END, v::GUIAlign::START);
    add->SetBackgroundOff(kAddButtonBackground);
    add->SetHoverColor(kAddButtonHover);
    add->UpdateColors();
    v::GUIPropertyRows::AddRow(this, caption, line);
    v::GUIView* row = LastRow(this);
    row->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    // The caption keeps the height of one line at the start of the row, like the add button, when
    // the bubbles make the row taller.
    if (v::GUIView* label = row->FindView("label")) {
        label->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
        label->SetHeight(kLineHeight);
        label->SetAlignment(v::GUIAlign::START, v::GUIAlign::START);
        if (auto* text = dynamic_cast<v::GUILabel*>(label))
            text->SetTextAlignment({v::GUIAlign::START, v::GUIAlign::START});
    }
    return row;
}

// Both bubble rows are refilled even for the message already shown, because a committed step may
// have changed its parts.
void ZBMappingOSCView::ShowMessage() {
    Refresh(true, true);
}

// The pointer goes into the description's own list, so it holds only until that list changes. With
// two parts, indexes 0 and 1 give a part, while -1 and 2 give null.
const ZBOSCMessagePart* ZBMappingOSCView::SelectedPart(const ZBOSCMessageDesc& description) const {
    const std::vector<ZBOSCMessagePart>& list =
        description.IsSelectedIsArgument() ? description.GetArguments() : description.GetPath();
    const int32_t index = description.GetSelectedIndex();
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

// The selected index is read from the message and not from the parts passed in, so the caller may
// pass true only for the list the selection belongs to.
void ZBMappingOSCView::FillBubbles(v::GUIBubbleView& bubbles, const std::vector<ZBOSCMessagePart>& parts,
                                   bool selected) {
    bubbles.SetSelectedIndex(-1);
    bubbles.RemoveAllBubbles();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bubbles.AddBubble(parts[i].GetText());
        bubbles.SetBubbleColor(static_cast<int>(i), parts[i].GetColor());
    }
    if (selected)
        bubbles.SetSelectedIndex(GetMessage()->GetSelectedIndex());
}

// The conversion is tested first, so a constant converted to INTEGER counts as numeric too;
// Refresh leaves constants out by itself. A value name the control does not have is not numeric.
bool ZBMappingOSCView::IsNumeric(const ZBControl& control, const ZBOSCMessagePart& part) {
    if (part.conversion == ValueType::INTEGER || part.conversion == ValueType::FLOAT)
        return true;
    if (part.type == ZBMessagePartSource::VALUE) {
        // The cast is only there to reach the value map through a const control; the map is just
        // read.
        const ZBControl::ValueMap& values = const_cast<ZBControl&>(control).GetValuesForUpdate();
        const auto it = values.find(part.value);
        return it != values.end() && it->second.GetCurrent().IsNumeric();
    }
    if (part.type == ZBMessagePartSource::PROPERTY)
        return control.GetProperty(part.value).IsNumeric();
    return false;
}

// Bubbles are refilled only on request, but the header and the rows of the selected part are set
// on each call that has a message.
void ZBMappingOSCView::Refresh(bool rebuildPath, bool rebuildArguments) {
    if (!HasMessage())
        return;
    const ZBOSCMessageDesc& desc = *GetMessage();
    mHeader->ShowFlags(ZBMessageHeaderRows::FlagsOf(desc));
    mHeader->ShowConnections(desc.GetConnections());
    mHeader->ShowTriggers(*GetControl(), desc.GetTriggers());
    const ZBOSCMessagePart* part = SelectedPart(desc);
    if (rebuildPath)
        FillBubbles(*mPathBubbles, desc.GetPath(), part != nullptr && !desc.IsSelectedIsArgument());
    if (rebuildArguments)
        FillBubbles(*mArgumentBubbles, desc.GetArguments(), part != nullptr && desc.IsSelectedIsArgument());
    // Without a selected part all three rows are hidden and the fields keep their old contents.
    mConstantRow->SetVisible(part != nullptr);
    mScaleRow->SetVisible(part != nullptr);
    mConversionRow->SetVisible(part != nullptr);
    if (part == nullptr)
        return;
    // A constant in the address shows only its text, and a constant argument shows text and
    // conversion. An index part converted to INTEGER shows scale and conversion in either list.
    const bool constant = part->type == ZBMessagePartSource::CONSTANT;
    mConstantRow->SetVisible(constant);
    mScaleRow->SetVisible(!constant && IsNumeric(*GetControl(), *part));
    mConversionRow->SetVisible(desc.IsSelectedIsArgument() || !constant);
    // The list flag belongs to the comparison: going from address part 0 to argument 0 keeps the
    // index, yet the fields must take the new part's contents.
    const std::pair<bool, int32_t> shown{desc.IsSelectedIsArgument(), desc.GetSelectedIndex()};
    const bool same = IsSameMessage() && shown == mShownPart;
    mShownPart = shown;
    ZBTyping::Show(*mConstant, part->value, same);
    mConversion->SelectItemByText(ValueType::ToString(part->conversion));
    ZBTyping::Show(*mScaleMin, part->scaleMin, same);
    ZBTyping::Show(*mScaleMax, part->scaleMax, same);
}

// Change runs the edit before it returns, so the lambdas here and below may capture locals and
// parameters by reference.
void ZBMappingOSCView::OnChange(void* sender) {
    Change([&](ZBOSCMessageDesc& copy) {
        mHeader->ApplyFlagOrTrigger(sender, copy, [this] { ZBEditorView::ShowFeedbackWarning(*this); });
    });
}

// Serves two sorts of sender. A bubble row only moves the selection, written straight to the live
// description; a field of the selected part edits a copy that is committed.
bool ZBMappingOSCView::OnWidgetChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (!HasMessage())
        return false;
    const bool path = sender == static_cast<void*>(mPathBubbles.Get());
    if (path || sender == static_cast<void*>(mArgumentBubbles.Get())) {
        // One selection spans both rows, so choosing in one clears the other.
        v::GUIBubbleView* chosen = path ? mPathBubbles.Get() : mArgumentBubbles.Get();
        (path ? mArgumentBubbles : mPathBubbles)->SetSelectedIndex(-1);
        GetMessage()->SetSelectedIsArgument(!path);
        GetMessage()->SetSelectedIndex(chosen->GetSelectedIndex());
        // The bubbles must not be refilled here, as that would remove them while their own event
        // is being handled.
        Refresh(false, false);
        return false;
    }
    if (SelectedPart(*GetMessage()) == nullptr)
        return false;
    Change([&](ZBOSCMessageDesc& copy) {
        // Not null: the live message was tested above, and the copy has the same lists and
        // selection. The cast is sound because the copy itself is not const.
        auto* part = const_cast<ZBOSCMessagePart*>(SelectedPart(copy));
        if (sender == static_cast<void*>(mConstant.Get()))
            part->value = mConstant->GetText();
        else if (sender == static_cast<void*>(mConversion.Get()))
            part->conversion = ValueType::FromString(mConversion->GetSelectedText());
        else if (sender == static_cast<void*>(mScaleMin.Get()))
            part->scaleMin = mScaleMin->GetValue();
        else if (sender == static_cast<void*>(mScaleMax.Get()))
            part->scaleMax = mScaleMax->GetValue();
    });
    return false;
}

void ZBMappingOSCView::OnButton(void* sender) {
    if (!HasMessage())
        return;
    // Testing must leave before Change, since it sends the live message and edits nothing.
    if (sender == static_cast<void*>(mHeader->GetTestButton())) {
        Test();
        return;
    }
    Change([&](ZBOSCMessageDesc& copy) {
        // A sender that ApplyConnection does not accept is tried as a trigger button.
        if (!mHeader->ApplyConnection(sender, copy.GetConnections()))
            mHeader->ApplyTrigger(sender, copy.GetTriggers());
    });
}

// Acts when down is false, which is the release of the button, and not on the press.
bool ZBMappingOSCView::OnAddButton(void* sender, bool& down) {
    if (!down && HasMessage())
        OpenAddMenu(sender == static_cast<void*>(mArgumentAdd.Get()));
    return false;
}

// The menus are shared between editors, so each opening points them at this control again and
// takes over their answers.
void ZBMappingOSCView::OpenAddMenu(bool arguments) {
    if (ZBMenuValues* values = Menus().GetValueMenu()) {
        values->SetControl(GetControl().get());
        AnswerMenu(values->ItemPicked, this, &ZBMappingOSCView::OnMenuItem);
    }
    if (ZBMenuProperties* properties = Menus().GetPropertyMenu()) {
        ZBControl::Ptr target = GetControl();
        // For a grid the properties offered are those of its first child; a grid without children
        // offers its own.
        if (target->GetType() == ZBControlType::GRID && !target->GetChildren().empty())
            target = target->GetChildren().front();
        properties->SetControl(target.get());
        AnswerMenu(properties->ItemPicked, this, &ZBMappingOSCView::OnMenuItem);
    }
    v::GUIMenu* menu = Menus().GetAddPartMenu();
    menu->SetName(arguments ? kArgumentList : kAddressList);
    // Kept for AddPart, which runs only when a choice arrives and has no other way to know the
    // list.
    mAddToArguments = arguments;
    AnswerMenu(menu->ItemSelected, this, &ZBMappingOSCView::OnAddMenu);
    // Both buttons open the menu below the address's button.
    ZBMessageHeaderRows::ShowMenuBelow(menu, mPathAdd);
}

// A constant starts as the text "constant" with conversion STRING and scale 0 to 1; an index
// starts as INTEGER with scale 1 to 2. Another name would give an empty FLOAT constant, which is
// why OnAddMenu filters the names first.
ZBOSCMessagePart ZBMappingOSCView::MakePart(const std::string& item) {
    ZBOSCMessagePart part(ZBMessagePartSource::CONSTANT, "", ValueType::FLOAT, 0.0f, 1.0f);
    if (item == "constant") {
        part.value = "constant";
        part.conversion = ValueType::STRING;
    } else if (item == "index") {
        part.type = ZBMessagePartSource::INDEX;
        part.conversion = ValueType::INTEGER;
        part.scaleMin = 1.0f;
        part.scaleMax = 2.0f;
    }
    return part;
}

// The conversion starts as the type the value or property has now. If the name is not found it
// stays FLOAT, and the part is still returned.
ZBOSCMessagePart ZBMappingOSCView::MakePart(const ZBControl& control, ZBMessagePartSource::Type source,
                                            const std::string& name) {
    ZBOSCMessagePart part(source, name, ValueType::FLOAT, 0.0f, 1.0f);
    if (source == ZBMessagePartSource::VALUE) {
        const ZBControl::ValueMap& values = const_cast<ZBControl&>(control).GetValuesForUpdate();
        const auto it = values.find(name);
        if (it != values.end())
            part.conversion = it->second.GetCurrent().GetScriptType();
    } else {
        const ZBControl* owner = nullptr;
        std::string property;
        int component = -1;
        // The path may lead to another control, so the property is looked up on the owner it
        // resolves to and not on the control passed in.
        if (control.ResolvePropertyPath(name, owner, property, component) && owner != nullptr &&
            owner->HasProperty(property))
            part.conversion = owner->GetProperty(property).GetScriptType(component);
    }
    return part;
}

// The selection is set in the same copy as the new part, so both land in one step. Appending to a
// list of two gives three parts and selects index 2.
void ZBMappingOSCView::AddPart(const ZBOSCMessagePart& part) {
    Change([&](ZBOSCMessageDesc& copy) {
        std::vector<ZBOSCMessagePart>& list = mAddToArguments ? copy.GetArguments() : copy.GetPath();
        list.push_back(part);
        copy.SetSelectedIsArgument(mAddToArguments);
        copy.SetSelectedIndex(static_cast<int32_t>(list.size()) - 1);
    });
}

bool ZBMappingOSCView::OnAddMenu(void* sender, v::VoidEventArg& /*arg*/) {
    auto* menu = static_cast<v::GUIMenu*>(sender);
    if (!HasMessage() || menu == nullptr)
        return false;
    const std::string item = menu->GetItemName(menu->GetHighlightedItem());
    // Other entries are ignored here; picks of a value or property name arrive through OnMenuItem.
    if (item == "constant" || item == "index")
        AddPart(MakePart(item));
    return false;
}

bool ZBMappingOSCView::OnMenuItem(void* sender, std::string& name) {
    if (!HasMessage())
        return false;
    // Both menus share this handler, and the sender alone tells which kind of name was picked.
    const auto source = sender == static_cast<void*>(Menus().GetValueMenu()) ? ZBMessagePartSource::VALUE
                                                                             : ZBMessagePartSource::PROPERTY;
    // A name from a menu made for another control changes nothing.
    if (!ZBMessageHeaderRows::OffersKey(*GetControl(), source, name))
        return false;
    AddPart(MakePart(*GetControl(), source, name));
    return false;
}

bool ZBMappingOSCView::OnDeletePart(void* sender, int& index) {
    const bool path = sender == static_cast<void*>(mPathBubbles.Get());
    Change([&](ZBOSCMessageDesc& copy) {
        std::vector<ZBOSCMessagePart>& list = path ? copy.GetPath() : copy.GetArguments();
        if (index >= 0 && static_cast<std::size_t>(index) < list.size())
            list.erase(list.begin() + index);
        // Later parts move down by one, so a kept index could name a different part: after
        // deleting index 1 of a, b, c, index 1 would be c.
        copy.SetSelectedIndex(-1);
    });
    return false;
}

// The target index counts in the list after the part was taken out. Moving 0 to 2 in a, b, c
// leaves b, c, inserts at 2 and gives b, c, a with index 2 selected. A negative target becomes 0,
// and one past the end becomes the end.
bool ZBMappingOSCView::OnMovePart(void* sender, std::pair<int, int>& move) {
    const bool path = sender == static_cast<void*>(mPathBubbles.Get());
    Change([&](ZBOSCMessageDesc& copy) {
        std::vector<ZBOSCMessagePart>& list = path ? copy.GetPath() : copy.GetArguments();
        const auto [from, to] = move;
        // This leaves only the edit: the unchanged copy is still committed, and equal content
        // records no step.
        if (from < 0 || static_cast<std::size_t>(from) >= list.size())
            return;
        // Copied by value, because a reference into the list would not survive the erase.
        const ZBOSCMessagePart part = list[static_cast<std::size_t>(from)];
        list.erase(list.begin() + from);
        const std::size_t at = std::min(static_cast<std::size_t>(std::max(to, 0)), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), part);
        copy.SetSelectedIsArgument(!path);
        copy.SetSelectedIndex(static_cast<int32_t>(at));
    });
    return false;
}
