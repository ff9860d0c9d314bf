/*
 * Edits one MIDI message of a control: its type, channel, data values, scale ranges and raw hex
 * text. The panel editor owns the header rows plus a value view and a range view for each of three
 * slots, and gives all six the same commit callback. A widget event copies the current
 * description, edits the copy and hands it on, so the displayed description is never altered here.
 * A new message comes back through SetMessage on every child and then one Refresh, in that order,
 * because each child reads the reference it holds.
 */
#include "panels/ZBMappingMIDIView.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ZBControlType.h"
#include "model/ZBMessagePartSource.h"
#include "panels/ZBMessageMenus.h"
#include "routing/ZBRouter.h"
#include "v_base/v_Text.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_midi/v_MIDIMessage.h"
#include "views/ZBTyping.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const v::ColorRGBA kEditorBackground{0.21f, 0.21f, 0.21f, 1.0f};
// Index i here names the status at index i of ZBMappingMIDIView::kStatuses, so both lists must
// keep the same order and length. The strings also fill the Type popup, and StatusOf finds the
// status again by exact text.
const char* const kTypeNames[] = {"NOTE_OFF",      "NOTE_ON",         "POLYPRESSURE", "CONTROLCHANGE",
                                  "PROGRAMCHANGE", "CHANNELPRESSURE", "PITCHBEND",    "SYSTEMEXCLUSIVE"};
// Refresh selects these items by the text from ZBMessagePartSource::ToString and OnChange parses
// them with FromString, so the spelling must match on both sides.
const char* const kSources[] = {"CONSTANT", "INDEX", "VALUE", "PROPERTY"};
constexpr int32_t kPitchBend = 224;
constexpr int32_t kSysex = 240;
// Caps scale bounds when a message stops being a pitch bend, whose bounds may reach 16383.
constexpr uint32_t kSevenBits = 127;

/// A line whose children fill it with equal weight, spacing 1.
void MakeLine(v::GUIView* line) {
    line->SetBackgroundColor(v::ColorRGBA::transparent);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetSpacing(1.0f, 1.0f);
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    line->SetLayout(layout);
}

v::GUIStepper<int>& AddStepper(v::GUIView& line) {
    auto& stepper = line.Add<v::GUIStepper<int>>();
    stepper.SetStep(1);
    return stepper;
}

void SetRange(v::GUIStepper<int>* stepper, int minimum, int maximum) {
    stepper->SetMin(minimum);
    stepper->SetMax(maximum);
}

// Channels are stored from 0 and shown from 1, so stored 9 reads 10. Data bytes are shown as
// stored, and a slot other than CHANNEL or DATA1 reads the second data byte.
int TemplateNumber(const v::MIDIMessage& message, int slot) {
    switch (slot) {
    case ZBMIDIMessageDesc::CHANNEL:
        return message.GetChannel() + 1;
    case ZBMIDIMessageDesc::DATA1:
        return message.GetData1();
    default:
        return message.GetData2();
    }
}

/// The shown number of a stored scale bound, and back.
int ShownBound(uint32_t stored, int slot) {
    return static_cast<int>(stored) + (slot == ZBMIDIMessageDesc::CHANNEL ? 1 : 0);
}
// The inverse of ShownBound: channel 16 is stored as 15, while a data bound of 64 stays 64. A
// channel bound of 0 would wrap to 4294967295 in the unsigned result, which is why the channel
// range starts at 1.
uint32_t StoredBound(int shown, int slot) {
    return static_cast<uint32_t>(shown - (slot == ZBMIDIMessageDesc::CHANNEL ? 1 : 0));
}

// Returns null for a status missing from kStatuses; Refresh then leaves the Type popup's selection
// as it was.
const char* TypeName(int32_t status) {
    const auto* it =
        std::find(std::begin(ZBMappingMIDIView::kStatuses), std::end(ZBMappingMIDIView::kStatuses), status);
    return it == std::end(ZBMappingMIDIView::kStatuses)
               ? nullptr
               : kTypeNames[std::distance(std::begin(ZBMappingMIDIView::kStatuses), it)];
}

// Returns 0 for an unknown name, which OnMessageChange takes as no change. Zero cannot be mistaken
// for a type, since MIDI status bytes start at 128.
int32_t StatusOf(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i) {
        if (name == kTypeNames[i])
            return ZBMappingMIDIView::kStatuses[i];
    }
    return 0;
}

/// The labels of the Data1 and Data2 rows for a status; null keeps a label.
std::pair<const char*, const char*> DataLabels(int32_t status) {
    switch (status) {
    case 128:
    case 144:
    case 160:
        return {"Note", "Velocity"};
    case 176:
        return {"Controller", "Value"};
    case 192:
    case 208:
    case kPitchBend:
        return {"Value", nullptr};
    case kSysex:
        return {nullptr, nullptr};
    default:
        return {"Data1", "Data2"};
    }
}

// A null caption keeps the present text, which suits a row that is hidden for the current type. A
// row without a label child named "label" is left alone.
void SetRowCaption(v::GUIView* row, const char* caption) {
    if (caption == nullptr)
        return;
    if (auto* label = dynamic_cast<v::GUILabel*>(row->FindView("label")))
        label->SetText(caption);
}

// Must be called right after a row is added, because it takes the newest child. The column must
// not be empty, or the index becomes -1.
v::GUIView* LastRow(v::GUIView* column) {
    return column->GetChild(column->GetChildCount() - 1);
}

} // namespace

// --- ZBMIDIValueView

ZBMIDIValueView::ZBMIDIValueView(ZBMessageMenus& menus, ZBControl::Ptr control,
                                 v::RefPtr<ZBMIDIMessageDesc> description, int slot,
                                 ZBMIDIMessageCommit commit)
    : mMenus(&menus, true), mControl(std::move(control)), mDescription(std::move(description)), mSlot(slot),
      mCommit(std::move(commit)) {
    MakeLine(this);
    mStepper = &AddStepper(*this);
    mKey = &Add<v::GUIButton>();
    mKey->SetName("key");
    mKey->SetToggleMode(true);
    mSource = &Add<v::GUIPopup>();
    mSource->SetName("source");
    for (const char* source : kSources)
        mSource->AddItem(source, source);
    mSubscriptions = v::Subscriptions(mStepper->ValueChanged.Connect(this, &ZBMIDIValueView::OnChange),
                                      mSource->SelectionChanged.Connect(this, &ZBMIDIValueView::OnChange),
                                      mKey->Pressed.Connect(this, &ZBMIDIValueView::OnButton));
    Refresh();
}

ZBMIDIValueView::~ZBMIDIValueView() = default;

// The comparison has to come before the two moves, which overwrite the old references and empty
// the parameters. An empty description never counts as the same message. Nothing is redrawn here;
// the new values appear with the next Refresh.
void ZBMIDIValueView::SetMessage(ZBControl::Ptr control, v::RefPtr<ZBMIDIMessageDesc> description) {
    mSameMessage = !description.isNull() && description == mDescription && control == mControl;
    mControl = std::move(control);
    mDescription = std::move(description);
}

// Shared by the value steppers and the scale steppers, so both cover the same numbers. A channel
// is 1 to 16 for any type; a data slot is 0 to 127, or 0 to 16383 for a pitch bend, whose two data
// bytes form one 14-bit value.
void ZBMIDIValueView::ShownRange(const ZBMIDIMessageDesc& description, int slot, int& minimum, int& maximum) {
    if (slot == ZBMIDIMessageDesc::CHANNEL) {
        minimum = 1;
        maximum = 16;
        return;
    }
    minimum = 0;
    maximum = description.GetMessage().GetType() == kPitchBend ? 16383 : 127;
}

void ZBMIDIValueView::Refresh() {
    if (!mControl || !mDescription)
        return;
    const ZBMIDIMessageValue& value = mDescription->GetValues()[static_cast<std::size_t>(mSlot)];
    mSource->SelectItemByText(ZBMessagePartSource::ToString(value.type));
    // A constant and an index both appear in the stepper, but only the constant can be edited, as
    // the index comes from the control. For a value or a property the key button takes the
    // stepper's place.
    const bool number =
        value.type == ZBMessagePartSource::CONSTANT || value.type == ZBMessagePartSource::INDEX;
    mStepper->SetVisible(number);
    mStepper->SetEnabled(value.type == ZBMessagePartSource::CONSTANT);
    mKey->SetVisible(!number);
    int minimum = 0;
    int maximum = 0;
    ShownRange(*mDescription, mSlot, minimum, maximum);
    // The range is set before the number is shown, so that a pitch bend value such as 8192 meets
    // the maximum of 16383 and not a 127 left from the previous type.
    SetRange(mStepper, minimum, maximum);
    const int offset = mSlot == ZBMIDIMessageDesc::CHANNEL ? 1 : 0;
    switch (value.type) {
    case ZBMessagePartSource::CONSTANT:
        ZBTyping::Show(*mStepper, TemplateNumber(mDescription->GetMessage(), mSlot), mSameMessage);
        break;
    case ZBMessagePartSource::INDEX:
        // A grid shows the first number of the slot, 1 for the channel and 0 for data, instead of
        // its own index. Another control with index 4 shows 5 in the channel row and 4 in a data
        // row.
        ZBTyping::Show(*mStepper,
                       mControl->GetType() == ZBControlType::GRID ? offset : mControl->GetIndex() + offset,
                       mSameMessage);
        break;
    default:
        mKey->GetLabel()->SetText(value.key);
        break;
    }
}

// The single way out for edits in this view. The edit works on a copy and the commit callback
// receives the result; without a control, a description or a callback the edit is dropped.
void ZBMIDIValueView::Change(const std::function<void(ZBMIDIMessageDesc&)>& edit) {
    if (!mControl || !mDescription || !mCommit)
        return;
    ZBMIDIMessageDesc copy(*mDescription);
    edit(copy);
    mCommit(copy);
}

bool ZBMIDIValueView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    const auto slot = static_cast<std::size_t>(mSlot);
    if (sender == static_cast<void*>(mSource.Get())) {
        // A new source type needs a key that fits it: the control's primary value for VALUE,
        // "name" for PROPERTY, and an empty key for CONSTANT and INDEX. Type and key are written
        // in the same copy, so no commit carries the new type with the old key.
        const ZBMessagePartSource::Type type = ZBMessagePartSource::FromString(mSource->GetSelectedText());
        std::string key;
        if (type == ZBMessagePartSource::VALUE && mControl)
            key = mControl->GetPrimaryValueName();
        else if (type == ZBMessagePartSource::PROPERTY)
            key = "name";
        Change([&](ZBMIDIMessageDesc& copy) {
            copy.GetValues()[slot].type = type;
            copy.GetValues()[slot].key = key;
        });
    } else if (sender == static_cast<void*>(mStepper.Get())) {
        // A constant is kept in the template message itself, not in the slot's value entry. The
        // channel goes back to counting from 0, so a shown 10 is stored as 9.
        const int shown = mStepper->GetValue();
        Change([&](ZBMIDIMessageDesc& copy) {
            v::MIDIMessage& message = copy.GetMessage();
            if (mSlot == ZBMIDIMessageDesc::CHANNEL)
                message.SetChannel(shown - 1);
            else if (mSlot == ZBMIDIMessageDesc::DATA1)
                message.SetData1(shown);
            else
                message.SetData2(shown);
        });
    }
    return false;
}

bool ZBMIDIValueView::OnButton(void* /*sender*/, bool& down) {
    // Acts on the event that reports the button as up and ignores the one that reports it as down.
    if (down || !mControl || !mDescription)
        return false;
    v::GUIMenu* menu = nullptr;
    if (mDescription->GetValues()[static_cast<std::size_t>(mSlot)].type == ZBMessagePartSource::VALUE) {
        ZBMenuValues* values = mMenus->GetValueMenu();
        if (values == nullptr)
            return false;
        // The menu is shared between editors, so it is pointed at this control and its answers are
        // taken over before it opens.
        values->SetControl(mControl.get());
        mMenuAnswers.Take(*mMenus, values->ItemPicked, this, &ZBMIDIValueView::OnMenuItem);
        menu = values;
    } else {
        ZBMenuProperties* properties = mMenus->GetPropertyMenu();
        if (properties == nullptr)
            return false;
        // A grid that has children offers the properties of its first child; an empty grid offers
        // its own.
        ZBControl::Ptr target = mControl;
        if (target->GetType() == ZBControlType::GRID && !target->GetChildren().empty())
            target = target->GetChildren().front();
        properties->SetControl(target.get());
        mMenuAnswers.Take(*mMenus, properties->ItemPicked, this, &ZBMIDIValueView::OnMenuItem);
        menu = properties;
    }
    ZBMessageHeaderRows::ShowMenuBelow(menu, mKey);
    return false;
}

// The picked name is checked against the control and the source type held now, not those at the
// time the menu opened. A name that OffersKey refuses changes nothing.
bool ZBMIDIValueView::OnMenuItem(void* /*sender*/, std::string& name) {
    const auto slot = static_cast<std::size_t>(mSlot);
    if (!mControl || !mDescription ||
        !ZBMessageHeaderRows::OffersKey(*mControl, mDescription->GetValues()[slot].type, name))
        return false;
    Change([&](ZBMIDIMessageDesc& copy) { copy.GetValues()[slot].key = name; });
    return false;
}

// --- ZBMIDIValueRangeView

ZBMIDIValueRangeView::ZBMIDIValueRangeView(v::RefPtr<ZBMIDIMessageDesc> description, int slot,
                                           ZBMIDIMessageCommit commit)
    : mDescription(std::move(description)), mSlot(slot), mCommit(std::move(commit)) {
    MakeLine(this);
    mMinimum = &AddStepper(*this);
    mMinimum->SetName("minimum");
    mMaximum = &AddStepper(*this);
    mMaximum->SetName("maximum");
    for (v::GUIStepper<int>* stepper : {mMinimum.Get(), mMaximum.Get()})
        mSubscriptions += stepper->ValueChanged.Connect(this, &ZBMIDIValueRangeView::OnChange);
    Refresh();
}

ZBMIDIValueRangeView::~ZBMIDIValueRangeView() = default;

// Sameness is worked out before the old reference is replaced, and Refresh passes it on with both
// bounds.
void ZBMIDIValueRangeView::SetMessage(v::RefPtr<ZBMIDIMessageDesc> description) {
    mSameMessage = !description.isNull() && description == mDescription;
    mDescription = std::move(description);
}

void ZBMIDIValueRangeView::Refresh() {
    if (!mDescription)
        return;
    int minimum = 0;
    int maximum = 0;
    ZBMIDIValueView::ShownRange(*mDescription, mSlot, minimum, maximum);
    // Both steppers get the slot's full range; neither bound limits the other.
    SetRange(mMinimum, minimum, maximum);
    SetRange(mMaximum, minimum, maximum);
    const ZBMIDIMessageValue& value = mDescription->GetValues()[static_cast<std::size_t>(mSlot)];
    ZBTyping::Show(*mMinimum, ShownBound(value.scaleMin, mSlot), mSameMessage);
    ZBTyping::Show(*mMaximum, ShownBound(value.scaleMax, mSlot), mSameMessage);
}

// Writes just the bound whose stepper sent the event, converted back to its stored form. Another
// sender returns before the commit, so no unchanged copy is handed on.
bool ZBMIDIValueRangeView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (!mDescription || !mCommit)
        return false;
    ZBMIDIMessageDesc copy(*mDescription);
    ZBMIDIMessageValue& value = copy.GetValues()[static_cast<std::size_t>(mSlot)];
    if (sender == static_cast<void*>(mMinimum.Get()))
        value.scaleMin = StoredBound(mMinimum->GetValue(), mSlot);
    else if (sender == static_cast<void*>(mMaximum.Get()))
        value.scaleMax = StoredBound(mMaximum->GetValue(), mSlot);
    else
        return false;
    mCommit(copy);
    return false;
}

// --- ZBMappingMIDIView

ZBMappingMIDIView::ZBMappingMIDIView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                                     ZBControl::Ptr control, v::RefPtr<ZBMIDIMessageDesc> description)
    : ZBMappingMessageView(menus, std::move(source), std::move(control), std::move(description)) {
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kEditorBackground);
    mHeader = std::make_unique<ZBMessageHeaderRows>(this, iconFont);
    mHeader->AddTestRow();
    mHeader->AddFlagRows();
    mHeader->AddConnectionsRow(10);
    mHeader->AddTriggerRows();
    // The header rows only report which widget was used; OnChange and OnButton turn that into an
    // edit. Both callbacks hold this view's pointer, so the header must not outlive the view.
    mHeader->Bind([this](void* sender) { OnChange(sender); }, [this](void* sender) { OnButton(sender); });

    std::vector<std::string> types(std::begin(kTypeNames), std::end(kTypeNames));
    mType = v::GUIPropertyRows::AddPopupRow(this, "Type", types);
    // The six child views keep copies of this callback, which routes their edits through the
    // editor's own Commit. It captures the view's pointer and must not be called once the editor
    // is gone.
    const ZBMIDIMessageCommit commit = [this](const ZBMIDIMessageDesc& copy) { Commit(copy); };
    const char* captions[3] = {"Channel", "Data1", "Data2"};
    for (int slot = 0; slot < 3; ++slot) {
        auto* value = new ZBMIDIValueView(Menus(), GetControl(), GetMessage(), slot, commit);
        mValues[slot] = value;
        v::GUIPropertyRows::AddRow(this, captions[slot], value);
        // The whole row is kept, not just the value view, so that Refresh can hide or rename it
        // together with its label. It has to be fetched before the Scale row is added, which then
        // becomes the last child.
        mValueRows[slot] = LastRow(this);
        auto* range = new ZBMIDIValueRangeView(GetMessage(), slot, commit);
        mRanges[slot] = range;
        v::GUIPropertyRows::AddRow(this, "Scale", range);
        mRangeRows[slot] = LastRow(this);
    }
    mMessageText = v::GUIPropertyRows::AddTextAreaRow(this, "Message");
    mMessageText->SetPlaceholder("F0F7");
    mMessageRow = LastRow(this);
    mSubscriptions =
        v::Subscriptions(mType->SelectionChanged.Connect(this, &ZBMappingMIDIView::OnMessageChange),
                         mMessageText->TextChanged.Connect(this, &ZBMappingMIDIView::OnMessageChange));
}

ZBMappingMIDIView::~ZBMappingMIDIView() {
    // The events are disconnected first and the header is released next, while the rest of the
    // view still exists, since both can call back into it.
    mSubscriptions.Clear();
    mHeader.reset();
}

// Every child receives the new references before Refresh runs, because Refresh also refreshes the
// children and they would otherwise draw the previous message.
void ZBMappingMIDIView::ShowMessage() {
    for (int slot = 0; slot < 3; ++slot) {
        mValues[slot]->SetMessage(GetControl(), GetMessage());
        mRanges[slot]->SetMessage(GetMessage());
    }
    Refresh();
}

void ZBMappingMIDIView::Refresh() {
    if (!HasMessage())
        return;
    const ZBMIDIMessageDesc& desc = *GetMessage();
    mHeader->ShowFlags(ZBMessageHeaderRows::FlagsOf(desc));
    mHeader->ShowConnections(desc.GetConnections());
    mHeader->ShowTriggers(*GetControl(), desc.GetTriggers());
    const v::MIDIMessage& message = desc.GetMessage();
    const int32_t status = message.GetType();
    if (const char* name = TypeName(status))
        mType->SelectItemByText(name);
    // A text being typed for this message stays until the user commits it.
    if (!(IsSameMessage() && mMessageText->IsFocused() && mMessageText->GetText() != mShownText)) {
        mMessageText->SetText(v::BytesToHexString(message.GetSysex()));
        // The text is read back from the widget, so the later test for a typed change compares
        // against the form the text area holds, even if that differs from the string passed in.
        mShownText = mMessageText->GetText();
    }
    for (int slot = 0; slot < 3; ++slot) {
        mValues[slot]->Refresh();
        mRanges[slot]->Refresh();
    }
    const bool sysex = status == kSysex;
    // A pitch bend has three bytes but is edited as one number in the Data1 row, so it is excluded
    // by type. Other types show Data2 only when the message has a second data byte: a note on with
    // three bytes does, a program change with two does not.
    const bool data2 = !sysex && status != kPitchBend && message.GetSize() >= 3;
    const bool shown[3] = {!sysex, !sysex, data2};
    for (std::size_t slot = 0; slot < 3; ++slot) {
        mValueRows[slot]->SetVisible(shown[slot]);
        // A scale applies only to a slot whose number comes from the control. With Data1 set to
        // INDEX and Data2 to CONSTANT, a note on shows both data rows but just the Scale row under
        // Data1.
        mRangeRows[slot]->SetVisible(shown[slot] &&
                                     desc.GetValues()[slot].type != ZBMessagePartSource::CONSTANT);
    }
    mMessageRow->SetVisible(sysex);
    const auto [data1Label, data2Label] = DataLabels(status);
    // Only the two data rows change their captions with the type; the channel row keeps the one it
    // was built with.
    SetRowCaption(mValueRows[1], data1Label);
    SetRowCaption(mValueRows[2], data2Label);
}

void ZBMappingMIDIView::OnChange(void* sender) {
    Change([&](ZBMIDIMessageDesc& copy) {
        mHeader->ApplyFlagOrTrigger(sender, copy, [this] { ZBEditorView::ShowFeedbackWarning(*this); });
    });
}

void ZBMappingMIDIView::OnButton(void* sender) {
    if (!HasMessage())
        return;
    // TEST is handled before Change, so it runs the message without producing an edited copy.
    if (sender == static_cast<void*>(mHeader->GetTestButton())) {
        Test();
        return;
    }
    Change([&](ZBMIDIMessageDesc& copy) {
        // ApplyConnection reports whether the sender was one of its buttons; the trigger rows are
        // tried only when it was not.
        if (!mHeader->ApplyConnection(sender, copy.GetConnections()))
            mHeader->ApplyTrigger(sender, copy.GetTriggers());
    });
}

bool ZBMappingMIDIView::OnMessageChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (sender == static_cast<void*>(mType.Get())) {
        const int32_t status = StatusOf(mType->GetSelectedText());
        if (status == 0)
            return false;
        Change([&](ZBMIDIMessageDesc& copy) {
            // The old type must be read before SetMessage replaces it. On leaving pitch bend,
            // bounds above 127 are cut to 127 while lower ones stay: 0 to 16383 becomes 0 to 127,
            // and 20 to 100 is unchanged.
            if (copy.GetMessage().GetType() == kPitchBend) {
                for (ZBMIDIMessageValue& value : copy.GetValues()) {
                    value.scaleMin = std::min(value.scaleMin, kSevenBits);
                    value.scaleMax = std::min(value.scaleMax, kSevenBits);
                }
            }
            // The new template keeps the channel and starts with both data bytes at 0. The slots'
            // sources and keys are not touched, so a slot fed by a value remains so under the new
            // type.
            copy.SetMessage(v::MIDIMessage(copy.GetMessage().GetChannel(), status, 0, 0));
        });
    } else if (sender == static_cast<void*>(mMessageText.Get())) {
        // Text that yields an empty message leaves the stored one as it is. Otherwise the parsed
        // message replaces the whole template, not just its data bytes.
        const v::MIDIMessage parsed = v::MIDIMessage::FromHexString(mMessageText->GetText());
        if (parsed.IsEmpty())
            return false;
        Change([&](ZBMIDIMessageDesc& copy) { copy.SetMessage(parsed); });
    }
    return false;
}
