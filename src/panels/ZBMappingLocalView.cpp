/*
 * Builds the rows that edit one local message of a control: its source, its target on another
 * control, triggers, scale and conversion. Refresh shows the message, and the handlers answer
 * edits by altering a copy inside Change. One value menu and one property menu serve both sides,
 * so TakeMenu marks a menu with the side it is opened for and OnMenuItem reads that mark to know
 * which fields to write. Picking the target control is state of the document, not of this view:
 * the pick button starts or ends it there, and Refresh reads it back into the button.
 */
#include "panels/ZBMappingLocalView.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ValueType.h"
#include "panels/ZBMessageMenus.h"
#include "routing/ZBRouter.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBTyping.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const v::ColorRGBA kEditorBackground{0.21f, 0.21f, 0.21f, 1.0f};
// Black on yellow is the pick button's look while it is on, that is, while the document is picking
// a target for this message.
const v::ColorRGBA kPickOnBackground{1.0f, 1.0f, 0.0f, 1.0f};
const v::ColorRGBA kPickOnText{0.0f, 0.0f, 0.0f, 1.0f};
/// U+E90A of the icon font: the pick glyph.
constexpr const char* kPickGlyph = "\xEE\xA4\x8A";
constexpr float kPickWidth = 24.0f;
constexpr float kTargetMenuWidth = 140.0f;
// Unscaled; OnButton multiplies it by the GUI's scale before comparing it with the key button's
// frame.
constexpr float kTargetMenuMinimum = 110.0f;
// Refresh selects an item by the text that ZBMessagePartSource::ToString gives and OnChange reads
// it back with FromString, so the spelling must agree with both.
const char* const kSources[] = {"CONSTANT", "INDEX", "VALUE", "PROPERTY"};
const char* const kConversions[] = {"BOOLEAN", "INTEGER", "FLOAT", "STRING"};
/// The view property of the shared menus that tells which side of the message they pick for.
const char* const kSideProperty = "local";

// Whether the menu was last taken for that side. A null menu, a menu without the mark and a mark
// that is not a string all answer false; the tests run in this order so that the string is
// extracted only once it is known to be there.
bool IsMenuMarked(const v::GUIMenu* menu, const char* side) {
    if (menu == nullptr)
        return false;
    const auto it = menu->Properties.find(kSideProperty);
    return it != menu->Properties.end() && it->second.isString() && it->second.extract<std::string>() == side;
}

} // namespace

ZBMappingLocalView::ZBMappingLocalView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                                       ZBControl::Ptr control, v::RefPtr<ZBLocalMessageDesc> message)
    : ZBMappingMessageView(menus, std::move(source), std::move(control), std::move(message)) {
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kEditorBackground);
    mHeader = std::make_unique<ZBMessageHeaderRows>(this, iconFont);
    mHeader->AddTestRow();
    mHeader->AddEnabledRow();
    mHeader->AddTriggerRows();
    mHeader->Bind([this](void* sender) { OnHeaderChange(sender); },
                  [this](void* sender) { OnHeaderClick(sender); });

    // The lines are not linked yet: sizes set on their children are unscaled ones.
    v::GUIView* sourceLine = ZBMessageHeaderRows::MakeLine();
    mSourceKey = &ZBMessageHeaderRows::AddPopupButton(*sourceLine);
    mSourceKey->SetName("key");
    // The field and the key button share the line's place: Refresh shows the button for VALUE and
    // PROPERTY and the field for the other kinds.
    mSourceField = &sourceLine->Add<v::GUITextField>();
    mSourceField->SetName("text");
    mSourceField->SetTextAlignment({v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    mSourceKind = &sourceLine->Add<v::GUIPopup>();
    mSourceKind->SetName("kind");
    for (const char* kind : kSources)
        mSourceKind->AddItem(kind, kind);
    v::GUIPropertyRows::AddRow(this, "Source", sourceLine);

    v::GUIView* targetLine = ZBMessageHeaderRows::MakeLine();
    mTargetKey = &ZBMessageHeaderRows::AddPopupButton(*targetLine);
    mTargetKey->SetName("key");
    v::GUIView& controlLine = ZBMessageHeaderRows::AddLine(*targetLine);
    mTargetControl = &controlLine.Add<v::GUIButton>();
    mTargetControl->SetName("control");
    mPick = &controlLine.Add<v::GUIButton>();
    mPick->SetName("pick");
    mPick->SetToggleMode(true);
    mPick->GetLabel()->SetText(kPickGlyph);
    mPick->GetLabel()->SetFont(iconFont);
    mPick->SetBackgroundOn(kPickOnBackground);
    mPick->SetForegroundOn(kPickOnText);
    mPick->UpdateColors();
    mPick->SetWidth(kPickWidth);
    mPick->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    v::GUIPropertyRows::AddRow(this, "Target", targetLine);

    // Its two items open the shared value and property menus as submenus. Picks are therefore
    // answered through those menus' own ItemPicked events, and nothing is connected to this menu
    // itself.
    mTargetMenu = new v::GUIMenu();
    mTargetMenu->SetWidth(kTargetMenuWidth);
    mTargetMenu->AddItem("VALUE", Menus().GetValueMenu(), "");
    mTargetMenu->AddItem("PROPERTY", Menus().GetPropertyMenu(), "");

    ZBMessageHeaderRows::AddScaleRow(this, mScaleMin, mScaleMax);
    mConversion = v::GUIPropertyRows::AddPopupRow(
        this, "Conversion", std::vector<std::string>(std::begin(kConversions), std::end(kConversions)));

    using Self = ZBMappingLocalView;
    // The assignment starts the list with the five widgets whose edits go to OnChange; the four
    // buttons are appended below and go to OnButton.
    mSubscriptions = v::Subscriptions(mSourceField->TextChanged.Connect(this, &Self::OnChange),
                                      mSourceKind->SelectionChanged.Connect(this, &Self::OnChange),
                                      mConversion->SelectionChanged.Connect(this, &Self::OnChange),
                                      mScaleMin->ValueChanged.Connect(this, &Self::OnChange),
                                      mScaleMax->ValueChanged.Connect(this, &Self::OnChange));
    for (v::GUIButton* button : {mSourceKey.Get(), mTargetKey.Get(), mTargetControl.Get(), mPick.Get()})
        mSubscriptions += button->Pressed.Connect(this, &Self::OnButton);
    Refresh();
}

// Clearing the subscriptions first keeps widget events from reaching a view that is being
// destroyed; the header follows because its callbacks hold this.
ZBMappingLocalView::~ZBMappingLocalView() {
    mSubscriptions.Clear();
    mHeader.reset();
}

void ZBMappingLocalView::ShowMessage() {
    Refresh();
}

void ZBMappingLocalView::Refresh() {
    if (!HasMessage())
        return;
    const ZBLocalMessageDesc& message = *GetMessage();
    mHeader->ShowEnabled(message.IsEnabled());
    mHeader->ShowTriggers(*GetControl(), message.GetTriggers());

    const ZBMessagePartSource::Type type = message.GetType();
    mSourceKind->SelectItemByText(ZBMessagePartSource::ToString(type));
    // A named source holds the name of a value or property, which is picked from a menu rather
    // than typed.
    const bool named = type == ZBMessagePartSource::VALUE || type == ZBMessagePartSource::PROPERTY;
    mSourceField->SetVisible(!named);
    mSourceKey->SetVisible(named);
    if (named) {
        mSourceKey->GetLabel()->SetText(message.GetValue());
    } else {
        // For INDEX the field is only a display: a control with index 3 shows "3" in a disabled
        // field, whatever value the message stores. Other unnamed kinds show the stored value and
        // can be edited.
        const bool index = type == ZBMessagePartSource::INDEX;
        mSourceField->SetEnabled(!index);
        ZBTyping::Show(*mSourceField, index ? std::to_string(GetControl()->GetIndex()) : message.GetValue(),
                       IsSameMessage());
    }

    ZBControl* target = message.GetTarget();
    // Without a target there is neither a key to choose nor a control to go to, so both buttons
    // are disabled and their texts emptied.
    mTargetKey->SetEnabled(target != nullptr);
    mTargetControl->SetEnabled(target != nullptr);
    mTargetKey->GetLabel()->SetText(target != nullptr ? message.GetDstVar() : "");
    mTargetControl->GetLabel()->SetText(target != nullptr ? target->GetPropertyString("name", "") : "");

    ZBTyping::Show(*mScaleMin, message.GetScaleMin(), IsSameMessage());
    ZBTyping::Show(*mScaleMax, message.GetScaleMax(), IsSameMessage());
    const std::string conversion = ValueType::ToString(message.GetConversion());
    if (std::find(std::begin(kConversions), std::end(kConversions), conversion) != std::end(kConversions))
        mConversion->SelectItemByText(conversion);
    ZBEditorDocumentView* view = ActiveView();
    const ZBDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    // On only when the pick under way is for this control and this message, so a pick begun from
    // another message's editor does not light this button. Without an active document view it is
    // off.
    mPick->SetOn(document != nullptr &&
                 document->IsPickingLocalTargetFor(GetControl().get(), GetMessage().get()));
}

void ZBMappingLocalView::OnHeaderChange(void* sender) {
    Change([&](ZBLocalMessageDesc& copy) {
        bool enabled = copy.IsEnabled();
        // The enabled box is tried first; a sender that ApplyEnabled does not take is passed on as
        // a trigger widget.
        if (mHeader->ApplyEnabled(sender, enabled))
            copy.SetEnabled(enabled);
        else
            mHeader->ApplyTrigger(sender, copy.GetTriggers());
    });
}

void ZBMappingLocalView::OnHeaderClick(void* sender) {
    if (!HasMessage())
        return;
    // The test button is handled apart and returns before Change, because running a test is not an
    // edit of the message.
    if (sender == static_cast<void*>(mHeader->GetTestButton())) {
        Test();
        Refresh();
        return;
    }
    Change([&](ZBLocalMessageDesc& copy) { mHeader->ApplyTrigger(sender, copy.GetTriggers()); });
}

bool ZBMappingLocalView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    Change([&](ZBLocalMessageDesc& copy) {
        if (sender == static_cast<void*>(mSourceField.Get())) {
            copy.SetValue(mSourceField->GetText());
        } else if (sender == static_cast<void*>(mSourceKind.Get())) {
            const ZBMessagePartSource::Type type =
                ZBMessagePartSource::FromString(mSourceKind->GetSelectedText());
            copy.SetType(type);
            // The value's meaning depends on the kind, so the old one is not kept. Going from
            // VALUE to CONSTANT, for example, leaves an empty text instead of the former value's
            // name, while PROPERTY starts at "name".
            if (type == ZBMessagePartSource::VALUE)
                copy.SetValue(GetControl()->GetPrimaryValueName());
            else if (type == ZBMessagePartSource::PROPERTY)
                copy.SetValue("name");
            else
                copy.SetValue("");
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

// Must run before the menu is shown. The mark overwrites the one from the last opening, so the
// same menu can serve the source now and the target later, with both picks arriving in OnMenuItem.
void ZBMappingLocalView::TakeMenu(v::GUIMenu& menu, v::Event<std::string>& picked, const char* side) {
    menu.Properties[kSideProperty] = std::string(side);
    AnswerMenu(picked, this, &ZBMappingLocalView::OnMenuItem);
}

bool ZBMappingLocalView::OnButton(void* sender, bool& down) {
    if (!HasMessage())
        return true;
    ZBEditorDocumentView* view = ActiveView();
    ZBDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    // The pick button acts on the press, the other three on the release. A press while this
    // message is already being picked for hands the document an empty control instead of beginning
    // again.
    if (down) {
        if (sender == static_cast<void*>(mPick.Get()) && document != nullptr) {
            if (document->IsPickingLocalTargetFor(GetControl().get(), GetMessage().get()))
                document->SetLocalMessageTarget(ZBControl::Ptr());
            else
                document->BeginLocalMessageTarget(GetControl(), GetMessage());
        }
        // Sets the pick button from the document's state, so it stays off when no document could
        // begin the pick.
        Refresh();
        return true;
    }
    ZBMenuValues* values = Menus().GetValueMenu();
    ZBMenuProperties* properties = Menus().GetPropertyMenu();
    if (sender == static_cast<void*>(mSourceKey.Get())) {
        // The source's kind is fixed by its popup, so just the one matching menu is opened; if
        // that menu is missing, nothing opens.
        if (GetMessage()->GetType() == ZBMessagePartSource::VALUE && values != nullptr) {
            values->SetControl(GetControl().get());
            TakeMenu(*values, values->ItemPicked, "source");
            ZBMessageHeaderRows::ShowMenuBelow(values, mSourceKey);
        } else if (GetMessage()->GetType() != ZBMessagePartSource::VALUE && properties != nullptr) {
            properties->SetControl(GetControl().get());
            TakeMenu(*properties, properties->ItemPicked, "source");
            ZBMessageHeaderRows::ShowMenuBelow(properties, mSourceKey);
        }
    } else if (sender == static_cast<void*>(mTargetKey.Get())) {
        // Both menus are prepared, since the user chooses the kind inside the target menu. They
        // list the target's keys, not those of the control being edited.
        ZBControl* target = GetMessage()->GetTarget();
        if (values != nullptr) {
            values->SetControl(target);
            TakeMenu(*values, values->ItemPicked, "target");
        }
        if (properties != nullptr) {
            properties->SetControl(target);
            TakeMenu(*properties, properties->ItemPicked, "target");
        }
        const v::GUI* gui = mTargetKey->GetGUI();
        // At least as wide as the key button, but not below the scaled minimum: at scale 2 a
        // button 180 wide gives max(180, 220) = 220, and one 300 wide gives 300.
        mTargetMenu->SetWidth(std::max(mTargetKey->GetFrame().w,
                                       kTargetMenuMinimum * (gui != nullptr ? gui->GetScale() : 1.0f)));
        ZBMessageHeaderRows::ShowMenuBelow(mTargetMenu.get(), mTargetKey);
    } else if (sender == static_cast<void*>(mTargetControl.Get())) {
        ZBControl* target = GetMessage()->GetTarget();
        if (target != nullptr && view != nullptr) {
            // A pick still under way is ended before the selection moves to the target control.
            if (document != nullptr)
                document->SetLocalMessageTarget(ZBControl::Ptr());
            view->SelectControlByID(target->GetID());
        }
    }
    Refresh();
    return true;
}

bool ZBMappingLocalView::OnMenuItem(void* sender, std::string& name) {
    if (!HasMessage())
        return true;
    ZBMenuValues* values = Menus().GetValueMenu();
    ZBMenuProperties* properties = Menus().GetPropertyMenu();
    // The null test matters when a menu is missing: its pointer is null too and would otherwise
    // equal a null sender.
    const bool fromValues = sender != nullptr && sender == static_cast<void*>(values);
    const bool fromProperties = sender != nullptr && sender == static_cast<void*>(properties);
    if (!fromValues && !fromProperties)
        return true;
    const v::GUIMenu* menu =
        fromValues ? static_cast<v::GUIMenu*>(values) : static_cast<v::GUIMenu*>(properties);
    const auto kind = fromValues ? ZBMessagePartSource::VALUE : ZBMessagePartSource::PROPERTY;
    Change([&](ZBLocalMessageDesc& copy) {
        // A target pick writes kind and name together, because the target menu offers both kinds.
        if (IsMenuMarked(menu, "target")) {
            // A name the target lacks comes from a menu made for another control.
            ZBControl* target = copy.GetTarget();
            // Returning here leaves only the inner function, with the copy unaltered.
            if (target != nullptr && !ZBMessageHeaderRows::OffersKey(*target, kind, name))
                return;
            copy.SetDstType(kind);
            copy.SetDstVar(name);
        } else if (ZBMessageHeaderRows::OffersKey(*GetControl(), copy.GetType(), name)) {
            copy.SetValue(name);
        }
    });
    return true;
}
