/*
 * Lists the MIDI, OSC, local and gamepad messages of the first selected control in four panel
 * lists and turns deletes and moves of their rows into edits on the active document view. Update
 * fills the lists through Show, which makes rows on demand and uses them again for later controls.
 * A delete button opens one confirmation popup shared by all lists; the control and message asked
 * about wait in members until OnConfirm compares them with the selection of that moment. The
 * handlers edit without refilling the rows, which is left to Update.
 */
#include "panels/ZBEditorPanelMapping.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "panels/ZBMappingGamePadView.h"
#include "panels/ZBMappingLocalView.h"
#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBPanelListRows.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"

#include <string>
#include <utility>

namespace {

// Splits a 0xRRGGBB number into channels from 0 to 1 with full alpha: 0x394c4c gives 57/255,
// 76/255 and 76/255, about 0.22, 0.30 and 0.30.
v::ColorRGBA Hex(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

// What sets the four lists apart.
struct KindLook {
    const char* list;
    uint32_t header;
    const char* prefix;
    // Names the row's delete button and doubles as the key that MessageAt and OnConfirm compare to
    // find the kind, so it must differ between entries.
    const char* button;
};
// Indexed by Kind, so the entries must stand in the order of the enum's values.
const KindLook kKinds[ZBEditorPanelMapping::KIND_COUNT] = {
    {"midi", 0x394c4c, "MIDI  ", "rem_midi"},
    {"osc", 0x4c394c, "OSC  ", "rem_osc"},
    {"local", 0x4c4c39, "LOCAL  ", "rem_local"},
    {"gamepad", 0x3f3737, "GAMEPAD  ", "rem_gamepad"},
};

// The summaries the descriptions give, the first two naming the control's values.
std::string Summary(const ZBMIDIMessageDesc& message, const ZBControl& control) {
    return message.ToString(&control);
}
std::string Summary(const ZBOSCMessageDesc& message, const ZBControl& control) {
    return message.ToString(&control);
}
// Takes a control it does not need so that Show can call Summary the same way for all four message
// types.
std::string Summary(const ZBLocalMessageDesc& message, const ZBControl& /*control*/) {
    return message.ToString();
}
std::string Summary(const ZBGamePadMessageDesc& message, const ZBControl& /*control*/) {
    return message.ToString();
}

// The message a delete button of the kind names on the control, or null.
const v::RefCounted* MessageAt(const ZBControl& control, const std::string& button, size_t index) {
    // An index past the end gives null. A negative index cast to size_t by the caller turns into a
    // huge number and ends here as well.
    const auto at = [index](const auto& list) -> const v::RefCounted* {
        return index < list.size() ? list[index].get() : nullptr;
    };
    if (button == kKinds[ZBEditorPanelMapping::MIDI].button)
        return at(control.GetMIDIMessages());
    if (button == kKinds[ZBEditorPanelMapping::OSC].button)
        return at(control.GetOSCMessages());
    if (button == kKinds[ZBEditorPanelMapping::LOCAL].button)
        return at(control.GetLocalMessages());
    if (button == kKinds[ZBEditorPanelMapping::GAMEPAD].button)
        return at(control.GetGamePadMessages());
    return nullptr;
}

} // namespace

// Without menus from the caller the panel makes its own with empty arguments, because Show
// dereferences mMenus for every row view it makes. The lists are added in Kind order, which lets
// mLists and kKinds share an index.
ZBEditorPanelMapping::ZBEditorPanelMapping(int32_t iconFont, ZBDocumentViewSource source,
                                           ZBMessageMenus* menus)
    : ZBEditorPanelBase(std::move(source)), mIconFont(iconFont),
      mMenus(menus != nullptr ? ZBMessageMenus::Ptr(menus, true)
                              : ZBMessageMenus::Ptr(new ZBMessageMenus({}, {}))) {
    SetName("messages");
    ZBPanelListRows::MakeListHolder(*this);
    for (size_t k = 0; k < KIND_COUNT; ++k) {
        v::GUIPanelList& list = ZBPanelListRows::AddList(*this);
        list.SetName(kKinds[k].list);
        mLists[k] = &list;
        mSubscriptions += list.PanelMoved.Connect(this, &ZBEditorPanelMapping::OnMoved);
    }
    mConfirm = ZBPanelListRows::NewConfirmation("Delete Message...");
}

ZBEditorPanelMapping::~ZBEditorPanelMapping() = default;

// Fits the list to the messages: with 2 rows made and 4 messages, the first loop adds rows 2 and 3
// and the second fills rows 0 to 3; with 1 message next, only row 0 is filled and HideFrom takes
// rows 1 to 3. The cast to View holds only while a kind is used with one View type, so Update and
// Clear must name the same pairs.
template <class View, class List>
void ZBEditorPanelMapping::Show(Kind kind, const ZBControl::Ptr& control, const List& messages) {
    v::GUIPanelList& list = *mLists[kind];
    const KindLook& look = kKinds[kind];
    const size_t n = messages.size();
    list.SetVisible(n >= 1);
    while (list.GetPanelCount() < n) {
        // The view is looked up by the lambda at each call, since the row outlives changes of the
        // active document. Control and message start empty and are set by the loop below.
        v::RefPtr<View> editor(
            new View(mIconFont, *mMenus, [this] { return ActiveView(); }, ZBControl::Ptr(), {}));
        list.AddPanel(std::string(), editor.get());
        const size_t row = list.GetPanelCount() - 1;
        list.SetPanelOpen(row, false, false);
        v::GUIPanelHeader& header = *list.GetPanelHeader(row);
        ZBPanelListRows::Dress(header, Hex(look.header));
        v::GUIButton* button = ZBPanelListRows::AddButton(
            header, {look.button, "x", false, {0.2f, 0.1f, 0.1f, 1.0f}}, mIconFont);
        // Connected once, when the row is made; a row used again keeps this connection and only
        // gets a new index.
        mSubscriptions += button->Pressed.Connect(this, &ZBEditorPanelMapping::OnDeleteButton);
    }
    for (size_t i = 0; i < n; ++i) {
        list.SetPanelVisible(i, true);
        static_cast<View*>(list.GetPanelContent(i))->SetMessage(control, messages[i]);
        // The literals are split after \x1b because a hex escape swallows every hex digit that
        // follows, and the next character, c, is one.
        const std::string title = look.prefix +
                                  std::string("\x1b"
                                              "cffffff77\x1b") +
                                  Summary(*messages[i], *control) +
                                  "\x1b"
                                  "c\x1b";
        if (list.GetPanelHeader(i)->GetTitle() != title)
            list.SetPanelTitle(i, title);
        // The handler learns which message is meant from this index alone, so it is written on
        // every pass.
        if (v::GUIButton* button = ZBPanelListRows::FindButton(list.GetPanelHeader(i), look.button))
            ZBPanelListRows::SetIndex(*button, static_cast<int>(i));
    }
    HideFrom<View>(kind, n);
}

// Hides the rows from first on but keeps them for a later Show. Each gets a null control and an
// empty message, so it is not left on those it last showed.
template <class View>
void ZBEditorPanelMapping::HideFrom(Kind kind, size_t first) {
    v::GUIPanelList& list = *mLists[kind];
    for (size_t i = first; i < list.GetPanelCount(); ++i) {
        list.SetPanelVisible(i, false);
        static_cast<View*>(list.GetPanelContent(i))->SetMessage(ZBControl::Ptr(), {});
    }
}

void ZBEditorPanelMapping::Update() {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr || document->GetSelection().IsEmpty()) {
        Clear();
        return;
    }
    // Only the first control counts in a multiple selection; the check above guarantees that there
    // is one.
    const ZBControl::Ptr control = document->GetSelection().GetControls().front();
    Show<ZBMappingMIDIView>(MIDI, control, control->GetMIDIMessages());
    Show<ZBMappingOSCView>(OSC, control, control->GetOSCMessages());
    Show<ZBMappingLocalView>(LOCAL, control, control->GetLocalMessages());
    Show<ZBMappingGamePadView>(GAMEPAD, control, control->GetGamePadMessages());
}

void ZBEditorPanelMapping::Clear() {
    HideFrom<ZBMappingMIDIView>(MIDI, 0);
    HideFrom<ZBMappingOSCView>(OSC, 0);
    HideFrom<ZBMappingLocalView>(LOCAL, 0);
    HideFrom<ZBMappingGamePadView>(GAMEPAD, 0);
}

// Asks before deleting, and only for the event whose pressed is false. Nothing is removed here.
bool ZBEditorPanelMapping::OnDeleteButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    if (pressed || button == nullptr)
        return true;
    const std::string& name = button->GetName();
    ZBDocument* document = ActiveDocument();
    if (name.size() <= 3 || name.rfind("rem_", 0) != 0 || document == nullptr ||
        document->GetSelection().IsEmpty())
        return true;
    // The index alone could come to mean another message while the popup is open. With A, B, C
    // listed and B asked about, index 1 means C once A is gone; C is not the remembered B, so
    // OnConfirm deletes nothing. Holding a reference to B also keeps a new message from taking its
    // address and passing for it.
    mAskedControl = document->GetSelection().GetControls().front();
    mAsked = v::RefPtr<v::RefCounted>(
        const_cast<v::RefCounted*>(
            MessageAt(*mAskedControl, name, static_cast<size_t>(ZBPanelListRows::GetIndex(*button)))),
        true);
    mConfirmAnswer = ZBPanelListRows::AskBelow(*mConfirm, *button, "Delete Message...", this,
                                               &ZBEditorPanelMapping::OnConfirm);
    return true;
}

bool ZBEditorPanelMapping::OnConfirm(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = ActiveView();
    ZBDocument* document = ActiveDocument();
    const int index = ZBPanelListRows::GetIndex(*mConfirm);
    // Moved to locals and cleared before the first return, so that one question is answered at
    // most once and the members let go of both objects even when the answer is dropped.
    const ZBControl::Ptr control = mAskedControl;
    const v::RefPtr<v::RefCounted> asked = mAsked;
    mAskedControl = ZBControl::Ptr();
    mAsked = v::RefPtr<v::RefCounted>();
    if (view == nullptr || document == nullptr || index < 0 || document->GetSelection().IsEmpty())
        return true;
    // Keeps the view alive until the handler returns, whatever the edit sets off.
    const ZBEditorDocumentView::Ptr keepView(view, true);
    const std::string name = mConfirm->GetName();
    const auto i = static_cast<size_t>(index);
    // The popup outlives its selection: only the message it asked about is deleted.
    if (control.isNull() || document->GetSelection().GetControls().front() != control ||
        MessageAt(*control, name, i) != asked.get())
        return true;
    // The Remove calls are given an index but no control, which is why the first selected control
    // had to match the remembered one above.
    if (name == kKinds[MIDI].button)
        view->RemoveMIDIMessage(i);
    else if (name == kKinds[OSC].button)
        view->RemoveOSCMessage(i);
    else if (name == kKinds[LOCAL].button)
        view->RemoveLocalMessage(i);
    else if (name == kKinds[GAMEPAD].button)
        view->RemoveGamePadMessage(i);
    return true;
}

// Serves all four lists and tells them apart by the sender. Negative positions are turned away
// before the casts to size_t, where -1 would become the largest index.
bool ZBEditorPanelMapping::OnMoved(void* sender, std::pair<int, int>& move) {
    ZBEditorDocumentView* view = ActiveView();
    ZBDocument* document = ActiveDocument();
    if (view == nullptr || document == nullptr || document->GetSelection().IsEmpty() || move.first < 0 ||
        move.second < 0)
        return true;
    const ZBEditorDocumentView::Ptr keepView(view, true);
    const ZBControl::Ptr control = document->GetSelection().GetControls().front();
    const auto from = static_cast<size_t>(move.first);
    const auto to = static_cast<size_t>(move.second);
    if (sender == mLists[MIDI].Get())
        view->SwapMIDIMessages(control, from, to);
    else if (sender == mLists[OSC].Get())
        view->SwapOSCMessages(control, from, to);
    else if (sender == mLists[LOCAL].Get())
        view->SwapLocalMessages(control, from, to);
    else if (sender == mLists[GAMEPAD].Get())
        view->SwapGamePadMessages(control, from, to);
    return true;
}
