/*
 * Builds the rows that edit one gamepad message of a control and keeps rows and message in step.
 * Refresh carries the message's fields into the widgets; the handlers go the other way, each
 * handing Change a function that alters a copy of the message. The popups, steppers and name
 * button reach their handlers through one subscription list, the header rows through two
 * callbacks. The target name comes from shared menus, so a menu is given this control and this
 * view's handler before it is shown, and a picked name is checked before it is taken.
 */
#include "panels/ZBMappingGamePadView.h"

#include "editor/ZBEditorDocumentView.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ValueType.h"
#include "panels/ZBMessageMenus.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBTyping.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const v::ColorRGBA kEditorBackground{0.21f, 0.21f, 0.21f, 1.0f};
// Inputs run from 0 to 20; the popup's list and the range check in Refresh both rest on this
// count.
constexpr int32_t kInputCount = 21;
// The spelling must match ZBMessagePartSource::ToString, since Refresh selects an item by that
// text and OnChange turns it back into a type.
const char* const kTargetKinds[] = {"VALUE", "PROPERTY"};
const char* const kConversions[] = {"BOOLEAN", "INTEGER", "FLOAT", "STRING"};

} // namespace

ZBMappingGamePadView::ZBMappingGamePadView(int32_t iconFont, ZBMessageMenus& menus,
                                           ZBDocumentViewSource source, ZBControl::Ptr control,
                                           v::RefPtr<ZBGamePadMessageDesc> message)
    : ZBMappingMessageView(menus, std::move(source), std::move(control), std::move(message)) {
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kEditorBackground);
    mHeader = std::make_unique<ZBMessageHeaderRows>(this, iconFont);
    mHeader->AddEnabledRow();
    mHeader->AddConnectionsRow(4);
    mHeader->Bind([this](void* sender) { OnHeaderChange(sender); },
                  [this](void* sender) { OnHeaderClick(sender); });

    std::vector<std::string> inputs;
    for (int32_t input = 0; input < kInputCount; ++input)
        inputs.push_back(v::GamePadInput::ToString(input));
    mInput = v::GUIPropertyRows::AddPopupRow(this, "Input", inputs);

    v::GUIView* target = ZBMessageHeaderRows::MakeLine();
    mTargetName = &ZBMessageHeaderRows::AddPopupButton(*target);
    mTargetName->SetName("name");
    mTargetKind = &target->Add<v::GUIPopup>();
    mTargetKind->SetName("kind");
    for (const char* kind : kTargetKinds)
        mTargetKind->AddItem(kind, kind);
    v::GUIPropertyRows::AddRow(this, "Target", target);

    ZBMessageHeaderRows::AddScaleRow(this, mScaleMin, mScaleMax);
    mConversion = v::GUIPropertyRows::AddPopupRow(
        this, "Conversion", std::vector<std::string>(std::begin(kConversions), std::end(kConversions)));

    using Self = ZBMappingGamePadView;
    for (v::GUIPopup* popup : {mInput.Get(), mTargetKind.Get(), mConversion.Get()})
        mSubscriptions += popup->SelectionChanged.Connect(this, &Self::OnChange);
    mSubscriptions += mScaleMin->ValueChanged.Connect(this, &Self::OnChange);
    mSubscriptions += mScaleMax->ValueChanged.Connect(this, &Self::OnChange);
    mSubscriptions += mTargetName->Pressed.Connect(this, &Self::OnButton);
    Refresh();
}

// The widgets' events are cut first, then the header goes, whose callbacks capture this; both
// happen before the base class is torn down.
ZBMappingGamePadView::~ZBMappingGamePadView() {
    mSubscriptions.Clear();
    mHeader.reset();
}

void ZBMappingGamePadView::ShowMessage() {
    Refresh();
}

void ZBMappingGamePadView::Refresh() {
    if (!HasMessage())
        return;
    const ZBGamePadMessageDesc& message = *GetMessage();
    mHeader->ShowEnabled(message.IsEnabled());
    mHeader->ShowConnections(message.GetConnections());
    // An input outside the list leaves the popup's selection alone: 20 selects the last entry,
    // while -1 and 21 select nothing.
    if (message.GetType() >= 0 && message.GetType() < kInputCount)
        mInput->SelectItemByText(v::GamePadInput::ToString(message.GetType()));
    const ZBMessagePartSource::Type kind = message.GetTargetType();
    mTargetKind->SelectItemByText(ZBMessagePartSource::ToString(kind));
    if (kind == ZBMessagePartSource::VALUE || kind == ZBMessagePartSource::PROPERTY)
        mTargetName->GetLabel()->SetText(message.GetTargetVar());
    ZBTyping::Show(*mScaleMin, message.GetScaleMin(), IsSameMessage());
    ZBTyping::Show(*mScaleMax, message.GetScaleMax(), IsSameMessage());
    const std::string conversion = ValueType::ToString(message.GetConversion());
    // The searched text is a std::string, so the comparison is by characters, not by pointer. A
    // conversion outside the four leaves the selection as it was.
    if (std::find(std::begin(kConversions), std::end(kConversions), conversion) != std::end(kConversions))
        mConversion->SelectItemByText(conversion);
}

void ZBMappingGamePadView::OnHeaderChange(void* sender) {
    Change([&](ZBGamePadMessageDesc& copy) {
        bool enabled = copy.IsEnabled();
        if (mHeader->ApplyEnabled(sender, enabled))
            copy.SetEnabled(enabled);
    });
}

void ZBMappingGamePadView::OnHeaderClick(void* sender) {
    Change([&](ZBGamePadMessageDesc& copy) { mHeader->ApplyConnection(sender, copy.GetConnections()); });
    // Shows the message's own connections again, also when the change was dropped for want of an
    // active document view.
    Refresh();
}

bool ZBMappingGamePadView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    // Only the field of the widget that sent the event is written; the rest of the copy keeps the
    // message's values.
    Change([&](ZBGamePadMessageDesc& copy) {
        if (sender == static_cast<void*>(mInput.Get())) {
            copy.SetType(v::GamePadInput::FromString(mInput->GetSelectedText()));
        } else if (sender == static_cast<void*>(mTargetKind.Get())) {
            const ZBMessagePartSource::Type kind =
                ZBMessagePartSource::FromString(mTargetKind->GetSelectedText());
            copy.SetTargetType(kind);
            // The old name belonged to the old kind, so it is replaced: VALUE starts at the
            // control's primary value, PROPERTY at the property "name".
            copy.SetTargetVar(kind == ZBMessagePartSource::VALUE ? GetControl()->GetPrimaryValueName()
                                                                 : "name");
        } else if (sender == static_cast<void*>(mConversion.Get())) {
            copy.SetConversion(ValueType::FromString(mConversion->GetSelectedText()));
        } else if (sender == static_cast<void*>(mScaleMin.Get())) {
            copy.SetScaleMin(mScaleMin->GetValue());
        } else if (sender == static_cast<void*>(mScaleMax.Get())) {
            copy.SetScaleMax(mScaleMax->GetValue());
        }
    });
    return true;
}

bool ZBMappingGamePadView::OnButton(void* /*sender*/, bool& down) {
    // The event comes for both press and release; the menu opens on release.
    if (down || !HasMessage())
        return true;
    v::GUIMenu* menu = nullptr;
    // Kinds other than VALUE get the property menu. A missing value menu does not fall back to it,
    // as the else belongs to the outer test.
    if (GetMessage()->GetTargetType() == ZBMessagePartSource::VALUE) {
        if (ZBMenuValues* values = Menus().GetValueMenu()) {
            values->SetControl(GetControl().get());
            AnswerMenu(values->ItemPicked, this, &ZBMappingGamePadView::OnMenuItem);
            menu = values;
        }
    } else if (ZBMenuProperties* properties = Menus().GetPropertyMenu()) {
        properties->SetControl(GetControl().get());
        AnswerMenu(properties->ItemPicked, this, &ZBMappingGamePadView::OnMenuItem);
        menu = properties;
    }
    ZBMessageHeaderRows::ShowMenuBelow(menu, mTargetName);
    Refresh();
    return true;
}

bool ZBMappingGamePadView::OnMenuItem(void* sender, std::string& name) {
    // A menu getter may return null, and a null sender would then match the missing menu below.
    if (!HasMessage() || sender == nullptr)
        return true;
    ZBMessagePartSource::Type kind;
    if (sender == static_cast<void*>(Menus().GetValueMenu()))
        kind = ZBMessagePartSource::VALUE;
    else if (sender == static_cast<void*>(Menus().GetPropertyMenu()))
        kind = ZBMessagePartSource::PROPERTY;
    else
        return true;
    // A name from a menu made for another control changes nothing.
    if (!ZBMessageHeaderRows::OffersKey(*GetControl(), kind, name))
        return true;
    // The kind follows the menu that was picked from and is written together with the name, so the
    // two agree within one step.
    Change([&](ZBGamePadMessageDesc& copy) {
        copy.SetTargetType(kind);
        copy.SetTargetVar(name);
    });
    return true;
}
