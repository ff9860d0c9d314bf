// The editor document view's commands on what controls do: their message lists of the four kinds,
// the message clipboard, their values, and the document's shared scripts.

#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlMessages.h"
#include "editor/undo/ZBUAControlValues.h"
#include "editor/undo/ZBUADocument.h"

#include <algorithm>
#include <string>

namespace {

// Calls the function with each kind the clipboard selector names (0 all, 1 MIDI, 2 OSC, 3 local,
// 4 gamepad), in that order, and the clipboard's list of that kind.
template <typename Function>
void ForEachKind(int selector, ZBMessageClipboard& clipboard, Function function) {
    // The tests are independent, so selector 0 falls through all four while 1 to 4 match a single
    // one and any other number calls nothing. The first argument carries no data: the callback
    // reads its type with decltype to learn the kind. The callback is therefore a generic lambda,
    // instantiated once per kind with that kind's list type.
    if (selector == 0 || selector == 1)
        function(ZBMIDIMessageKind{}, clipboard.midi);
    if (selector == 0 || selector == 2)
        function(ZBOSCMessageKind{}, clipboard.osc);
    if (selector == 0 || selector == 3)
        function(ZBLocalMessageKind{}, clipboard.local);
    if (selector == 0 || selector == 4)
        function(ZBGamePadMessageKind{}, clipboard.gamepad);
}

} // namespace

// --- One message

template <typename Kind>
void ZBEditorDocumentView::AddMessage(const ZBControl::Ptr& control,
                                      const v::RefPtr<typename Kind::Description>& description) {
    // Appends a message to the control's list of the kind as one undoable step. A missing
    // document, control or description ends the call quietly, which lets the public wrappers pass
    // on whatever they get without testing it first.
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || control.isNull() || description.isNull())
        return;
    // The position is fixed now, from the list as it stands before the step runs: with three
    // messages present the new one gets index 3, the end of the list. The step keeps this number.
    const size_t index = Kind::List(*ZBControl::Ptr(control)).size();
    RecordGrowingAction(*document,
                        v::UndoableAction::Ptr(new ZBUAControlMessageAdd<Kind>(control, description, index)));
}

// Replaces the content of an existing message, which is named by its object and not by an index.
// The new content comes as a plain value and is compared with the live one first, so confirming an
// edit without a difference leaves no step in the undo history.
template <typename Kind>
void ZBEditorDocumentView::ChangeMessage(const ZBControl::Ptr& control,
                                         const v::RefPtr<typename Kind::Description>& live,
                                         const typename Kind::Description& content) {
    ZBDocument* document = mDocument.Get();
    // The null tests must stay ahead of the comparison, which dereferences the live message.
    if (document == nullptr || control.isNull() || live.isNull() || !(*live != content))
        return;
    // An edit may lengthen the message's texts.
    RecordTextAction(*document,
                     v::UndoableAction::Ptr(new ZBUAControlMessageEdit<Kind>(control, live, content)));
}

// Removes the message at the index as one undoable step. The index counts within the list of this
// kind only, so the same number means different messages for MIDI and for OSC.
template <typename Kind>
void ZBEditorDocumentView::RemoveMessage(const ZBControl::Ptr& control, size_t index) {
    ZBDocument* document = mDocument.Get();
    // With two messages, indices 0 and 1 pass and 2 is refused; an empty list refuses every index,
    // as none is below zero.
    if (document == nullptr || control.isNull() || index >= Kind::List(*ZBControl::Ptr(control)).size())
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlMessageRemove<Kind>(control, index)));
}

// Exchanges two messages of one kind. Equal positions are refused before the list is looked at,
// since such a swap would record a step without an effect.
template <typename Kind>
void ZBEditorDocumentView::SwapMessages(const ZBControl::Ptr& control, size_t from, size_t to) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || control.isNull() || from == to)
        return;
    const size_t count = Kind::List(*ZBControl::Ptr(control)).size();
    // Both positions must lie in the list: with three messages a swap of 0 and 2 is recorded, one
    // of 2 and 3 is dropped. Being unsigned, the positions need no test against zero.
    if (from >= count || to >= count)
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlMessageSwap<Kind>(control, from, to)));
}

// Works on what FirstSelected returns and not on the whole selection, even when several controls
// are selected. A null control or description is turned away in AddMessage.
void ZBEditorDocumentView::AddMIDIMessage(const v::RefPtr<ZBMIDIMessageDesc>& description) {
    AddMessage<ZBMIDIMessageKind>(FirstSelected(), description);
}

void ZBEditorDocumentView::AddOSCMessage(const v::RefPtr<ZBOSCMessageDesc>& description) {
    AddMessage<ZBOSCMessageKind>(FirstSelected(), description);
}

// Goes through AddLocalMessageToControl instead of straight to the template, so that the grid rule
// there holds for the selected control as well.
void ZBEditorDocumentView::AddLocalMessage(const v::RefPtr<ZBLocalMessageDesc>& description) {
    AddLocalMessageToControl(FirstSelected(), description);
}

void ZBEditorDocumentView::AddLocalMessageToControl(const ZBControl::Ptr& control,
                                                    const v::RefPtr<ZBLocalMessageDesc>& description) {
    // A grid takes no local message by this path. The null test guards the call of GetType; a null
    // control passes this line and is dropped by AddMessage.
    if (!control.isNull() && control->GetType() == ZBControlType::GRID)
        return;
    AddMessage<ZBLocalMessageKind>(control, description);
}

void ZBEditorDocumentView::AddGamePadMessage(const v::RefPtr<ZBGamePadMessageDesc>& description) {
    AddMessage<ZBGamePadMessageKind>(FirstSelected(), description);
}

// Unlike the variant above, this names its control, so a caller can add to one that is not
// selected.
void ZBEditorDocumentView::AddGamePadMessageToControl(const ZBControl::Ptr& control,
                                                      const v::RefPtr<ZBGamePadMessageDesc>& description) {
    AddMessage<ZBGamePadMessageKind>(control, description);
}

// The Change and Replace methods of a kind share ChangeMessage and differ in the control alone:
// Change takes the first selected one, Replace the one it is given. Use Replace when the selection
// may have moved since the message was chosen.
void ZBEditorDocumentView::ChangeMIDIMessage(const v::RefPtr<ZBMIDIMessageDesc>& live,
                                             const ZBMIDIMessageDesc& content) {
    ChangeMessage<ZBMIDIMessageKind>(FirstSelected(), live, content);
}

void ZBEditorDocumentView::ReplaceMIDIMessage(const ZBControl::Ptr& control,
                                              const v::RefPtr<ZBMIDIMessageDesc>& live,
                                              const ZBMIDIMessageDesc& content) {
    ChangeMessage<ZBMIDIMessageKind>(control, live, content);
}

void ZBEditorDocumentView::ChangeOSCMessage(const v::RefPtr<ZBOSCMessageDesc>& live,
                                            const ZBOSCMessageDesc& content) {
    ChangeMessage<ZBOSCMessageKind>(FirstSelected(), live, content);
}

void ZBEditorDocumentView::ReplaceOSCMessage(const ZBControl::Ptr& control,
                                             const v::RefPtr<ZBOSCMessageDesc>& live,
                                             const ZBOSCMessageDesc& content) {
    ChangeMessage<ZBOSCMessageKind>(control, live, content);
}

void ZBEditorDocumentView::ChangeLocalMessage(const v::RefPtr<ZBLocalMessageDesc>& live,
                                              const ZBLocalMessageDesc& content) {
    ChangeMessage<ZBLocalMessageKind>(FirstSelected(), live, content);
}

void ZBEditorDocumentView::ReplaceLocalMessage(const ZBControl::Ptr& control,
                                               const v::RefPtr<ZBLocalMessageDesc>& live,
                                               const ZBLocalMessageDesc& content) {
    ChangeMessage<ZBLocalMessageKind>(control, live, content);
}

// Ends the picking of a local message's target: the picked control is turned into an edited copy
// of the message, the picking mode is left, and the edit is recorded on the control where the pick
// began. Outside a pick the call does nothing.
void ZBEditorDocumentView::CompleteLocalMessagePick(const ZBControl::Ptr& picked) {
    ZBDocument* document = GetDocument();
    if (document == nullptr || !document->IsPickingLocalTarget())
        return;
    // The source, the message and the aimed content are all fetched before the pick is ended,
    // because they come from the document's pick state. The counted pointers keep the objects
    // alive across that change.
    const ZBControl::Ptr source = document->GetPickSource();
    const v::RefPtr<ZBLocalMessageDesc> message = document->GetPickMessage();
    const v::RefPtr<ZBLocalMessageDesc> aimed = document->AimLocalMessage(picked);
    // A null target ends the pick whether or not the aim succeeded, so a pick that gives no
    // content still leaves the mode and merely records no edit. ReplaceLocalMessage names the
    // source explicitly, so the edit does not depend on what is selected by now.
    document->SetLocalMessageTarget(ZBControl::Ptr());
    if (!aimed.isNull())
        ReplaceLocalMessage(source, message, *aimed);
}

void ZBEditorDocumentView::ChangeGamePadMessage(const v::RefPtr<ZBGamePadMessageDesc>& live,
                                                const ZBGamePadMessageDesc& content) {
    ChangeMessage<ZBGamePadMessageKind>(FirstSelected(), live, content);
}

void ZBEditorDocumentView::ReplaceGamePadMessage(const ZBControl::Ptr& control,
                                                 const v::RefPtr<ZBGamePadMessageDesc>& live,
                                                 const ZBGamePadMessageDesc& content) {
    ChangeMessage<ZBGamePadMessageKind>(control, live, content);
}

// The index refers to the first selected control's list. RemoveMessage checks it against the
// current count, so an index that has gone out of range is ignored.
void ZBEditorDocumentView::RemoveMIDIMessage(size_t index) {
    RemoveMessage<ZBMIDIMessageKind>(FirstSelected(), index);
}

void ZBEditorDocumentView::RemoveOSCMessage(size_t index) {
    RemoveMessage<ZBOSCMessageKind>(FirstSelected(), index);
}

void ZBEditorDocumentView::RemoveLocalMessage(size_t index) {
    RemoveMessage<ZBLocalMessageKind>(FirstSelected(), index);
}

// For a control the caller names, whatever the selection is; the index belongs to that control's
// local messages.
void ZBEditorDocumentView::RemoveLocalMessageFromControl(const ZBControl::Ptr& control, size_t index) {
    RemoveMessage<ZBLocalMessageKind>(control, index);
}

void ZBEditorDocumentView::RemoveGamePadMessage(size_t index) {
    RemoveMessage<ZBGamePadMessageKind>(FirstSelected(), index);
}

void ZBEditorDocumentView::RemoveGamePadMessageFromControl(const ZBControl::Ptr& control, size_t index) {
    RemoveMessage<ZBGamePadMessageKind>(control, index);
}

// The swaps take their control from the caller in all four kinds; both positions are checked in
// SwapMessages.
void ZBEditorDocumentView::SwapMIDIMessages(const ZBControl::Ptr& control, size_t from, size_t to) {
    SwapMessages<ZBMIDIMessageKind>(control, from, to);
}

void ZBEditorDocumentView::SwapOSCMessages(const ZBControl::Ptr& control, size_t from, size_t to) {
    SwapMessages<ZBOSCMessageKind>(control, from, to);
}

void ZBEditorDocumentView::SwapLocalMessages(const ZBControl::Ptr& control, size_t from, size_t to) {
    SwapMessages<ZBLocalMessageKind>(control, from, to);
}

void ZBEditorDocumentView::SwapGamePadMessages(const ZBControl::Ptr& control, size_t from, size_t to) {
    SwapMessages<ZBGamePadMessageKind>(control, from, to);
}

// --- Message clipboard

void ZBEditorDocumentView::CopyMessages(int kind) {
    // Leaves the clipboard as it was when there is no document or nothing is selected, since the
    // clearing comes after this test.
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // Sorting first makes the order of the copies follow the sorted selection and not the order in
    // which the controls were clicked.
    SortSelection();
    ZBMessageClipboard& clipboard = mHost.GetMessageClipboard();
    // Empties all four lists even when one kind is copied: after copying MIDI messages, OSC
    // messages from an earlier copy are gone.
    clipboard.Clear();
    // The copies of all selected controls run together in one list per kind, and the clipboard
    // does not remember which control each came from. If the first control holds messages a and b
    // and the second holds c, the list is a, b, c before the reversal and c, b, a after it.
    for (ZBControl::Ptr control : document->GetSelection().GetControls()) {
        ForEachKind(kind, clipboard, [&control](auto tag, auto& copies) {
            using Kind = decltype(tag);
            using Description = typename Kind::Description;
            // Each description is duplicated, so a later edit or removal of the original does not
            // reach the clipboard.
            for (const auto& description : Kind::List(*control))
                copies.emplace_back(new Description(*description));
        });
    }
    // Last first, so that pasting them all at one index restores the copied order.
    ForEachKind(0, clipboard, [](auto, auto& copies) { std::reverse(copies.begin(), copies.end()); });
}

// Copying must come first, as the deletion empties the lists it reads. The deletion alone goes
// into the undo history: undoing a cut brings the messages back and leaves the copies in the
// clipboard.
void ZBEditorDocumentView::CutMessages(int kind) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    CopyMessages(kind);
    DeleteMessages(kind);
}

// Removes the messages of the chosen kind, or of all kinds for 0, from every selected control as a
// single undo step. The group is filled completely before any of its actions runs.
void ZBEditorDocumentView::DeleteMessages(int kind) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    SortSelection();
    // This is a copy of the list, since it is reversed here and then handed back to reorder the
    // selection. The group is made after the reordering, and its actions are added in the same
    // reversed order.
    ZBControl::ControlList controls = document->GetSelection().GetControls();
    std::reverse(controls.begin(), controls.end());
    ReorderSelection(document->GetSelection(), controls);
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    // ForEachKind wants a clipboard to pass lists from. This empty one fills the parameter, so the
    // shared clipboard is left alone by a deletion.
    ZBMessageClipboard unused;
    for (const auto& control : controls) {
        ForEachKind(kind, unused, [&](auto tag, auto&) {
            using Kind = decltype(tag);
            // From the last down, so that every index stays valid.
            for (size_t i = Kind::List(*ZBControl::Ptr(control)).size(); i-- > 0;)
                group->Add(v::UndoableAction::Ptr(new ZBUAControlMessageRemove<Kind>(control, i)));
        });
    }
    // The selected controls may hold no message of the kind; an empty group would give the user an
    // undo step that does nothing.
    if (group->GetActions().empty())
        return;
    // The group is carried out here as a whole and pushed afterwards as a step already done. Until
    // this call the lists are unchanged, which is why their sizes could be read while the group
    // was being filled.
    group->Redo();
    document->GetUndoManager().Push(group);
}

// Appends the clipboard's messages to every selected control as a single undo step, with each
// control receiving the full set. The clipboard is only read, so it can be pasted again.
void ZBEditorDocumentView::PasteMessages(int kind) {
    ZBDocument* document = mDocument.Get();
    ZBMessageClipboard& clipboard = mHost.GetMessageClipboard();
    // This tests the clipboard over all kinds. A clipboard holding nothing but OSC messages passes
    // even when MIDI is asked for, and the empty group is then caught further down.
    if (document == nullptr || document->GetSelection().IsEmpty() || clipboard.IsEmpty())
        return;
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    for (const auto& control : document->GetSelection().GetControls()) {
        ForEachKind(kind, clipboard, [&](auto tag, auto& copies) {
            using Kind = decltype(tag);
            using Description = typename Kind::Description;
            // Every copy goes in at the one index: the clipboard holds them last first.
            const size_t index = Kind::List(*ZBControl::Ptr(control)).size();
            // With two messages present and the copies c, b, a, all three go in at index 2: c
            // first, then b pushes it to 3, then a pushes both on, giving a, b, c after the old
            // ones. Every control gets new duplicates, so no two controls share a description, nor
            // does one share it with the clipboard.
            for (const auto& copy : copies)
                group->Add(v::UndoableAction::Ptr(new ZBUAControlMessageAdd<Kind>(
                    control, v::RefPtr<Description>(new Description(*copy)), index)));
        });
    }
    if (group->GetActions().empty())
        return;
    // The count must be taken before the group runs, because KeepsLimits is given it as the state
    // to compare with. When that check fails, the group is not pushed and the paste leaves no undo
    // step.
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    group->Redo();
    if (!KeepsLimits(*document, before, *group))
        return;
    document->GetUndoManager().Push(group);
}

// --- Values

namespace {

// The named value of the control, null when it has none.
const ZBControlValue* FindValue(const ZBControl::Ptr& control, const std::string& name) {
    // Accepts a null control so that the setters below can look up first and test afterwards. The
    // pointer returned leads into the control's own map, so it is good only while that entry
    // stays; the setters are done with it once they record their step.
    if (control.isNull())
        return nullptr;
    const ZBControl::ValueMap& values = control->GetValueMap();
    const auto found = values.find(name);
    return found != values.end() ? &found->second : nullptr;
}

// Whether writing the text to the slot would change what the value holds: a text that does not
// convert to the value's type, or one that converts to what the slot holds, changes nothing.
bool WriteChanges(const ZBControlValue& value, int32_t slot, const std::string& text) {
    // The write is tried on a copy, so the control's value stays untouched. The current and the
    // default are both compared, whichever slot was written, so a change to either counts. For a
    // number at 0.5, the text 0.50 differs as text but converts to the same value and gives false.
    ZBControlValue written = value;
    written.Set<std::string>(text, slot, -1);
    return written.GetCurrent() != value.GetCurrent() || written.GetDefault() != value.GetDefault();
}

} // namespace

// Writes the text to the current slot of the named value as one undo step. An unknown name, a
// refused slot and a text without effect all end in silence, so the caller learns of no failure
// here.
void ZBEditorDocumentView::SetValueCurrent(const ZBControl::Ptr& control, const std::string& name,
                                           const std::string& text) {
    ZBDocument* document = mDocument.Get();
    const ZBControlValue* value = FindValue(control, name);
    // A slot the lock rules refuse would record a step that changes nothing.
    if (document == nullptr || value == nullptr || !value->AcceptsWrite(ValueField::CURRENT) ||
        !WriteChanges(*value, ValueField::CURRENT, text))
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlValueCurrentEdit(control, name, text)));
}

void ZBEditorDocumentView::SetValueDefault(const ZBControl::Ptr& control, const std::string& name,
                                           const std::string& text) {
    // The tests run from left to right, and the null test on the value must come before the two
    // that use it. This slot is checked by itself: being allowed to write the current says nothing
    // about the default.
    ZBDocument* document = mDocument.Get();
    const ZBControlValue* value = FindValue(control, name);
    if (document == nullptr || value == nullptr || !value->AcceptsWrite(ValueField::DEFAULT) ||
        !WriteChanges(*value, ValueField::DEFAULT, text))
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlValueDefaultEdit(control, name, text)));
}

void ZBEditorDocumentView::SetValueLocked(const ZBControl::Ptr& control, const std::string& name,
                                          bool locked) {
    ZBDocument* document = mDocument.Get();
    const ZBControlValue* value = FindValue(control, name);
    // Setting the flag to the state it already has records nothing, so a repeated call adds no
    // undo step.
    if (document == nullptr || value == nullptr || value->IsLocked() == locked)
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlValueLockedEdit(control, name, locked)));
}

// This flag is separate from the one SetValueLocked sets, with its own undo step; changing one
// here does not pass through the other.
void ZBEditorDocumentView::SetValueLockedDefaultCurrent(const ZBControl::Ptr& control,
                                                        const std::string& name, bool locked) {
    ZBDocument* document = mDocument.Get();
    const ZBControlValue* value = FindValue(control, name);
    if (document == nullptr || value == nullptr || value->IsLockedDefaultCurrent() == locked)
        return;
    RecordAction(*document,
                 v::UndoableAction::Ptr(new ZBUAControlValueLockedDefaultCurrentEdit(control, name, locked)));
}

// The clamp serves the comparison alone, and the step receives the number as given. With 100
// stored, a request for 120 clamps to 100 and is dropped; with 80 stored, the same request is
// recorded.
void ZBEditorDocumentView::SetValuePullDefault(const ZBControl::Ptr& control, const std::string& name,
                                               int32_t pull) {
    ZBDocument* document = mDocument.Get();
    const ZBControlValue* value = FindValue(control, name);
    // The pull is kept in 0 .. 100: a step against a bound changes nothing.
    if (document == nullptr || value == nullptr || value->GetDefaultPull() == std::clamp(pull, 0, 100))
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlValuePullDefaultEdit(control, name, pull)));
}

// --- Shared scripts

void ZBEditorDocumentView::AddScriptInclude() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // The steps on shared scripts belong to the document and not to a control, so each is handed a
    // counted pointer to the document.
    const ZBDocument::Ptr held(document, true);
    const ZBDocument::IncludeList& includes = document->GetIncludes();
    // The search starts one past the count and moves up until a name is free. With Shared Script 2
    // and 3 left after a deletion, it starts at 3, finds that taken and settles on 4; numbers
    // below the start are not reused.
    size_t number = includes.size() + 1;
    while (!ZBDocument::FindScriptInclude(includes, "Shared Script " + std::to_string(number)).isNull())
        ++number;
    ZBScriptInclude::Ptr include(new ZBScriptInclude("Shared Script " + std::to_string(number), ""));
    RecordDocumentAction(*document, v::UndoableAction::Ptr(
                                        new ZBUADocumentScriptIncludeInsert(held, include, includes.size())));
}

void ZBEditorDocumentView::DeleteScriptInclude(size_t index) {
    ZBDocument* document = mDocument.Get();
    // Without scripts every index is refused. The check also guards the list access below, which
    // hands the step both the script and its position, what an undo needs to put the same object
    // back in its place.
    if (document == nullptr || index >= document->GetIncludes().size())
        return;
    const ZBDocument::Ptr held(document, true);
    // The step reloads the controls that require the script; their record stays for its undo.
    RecordDocumentAction(*document, v::UndoableAction::Ptr(new ZBUADocumentScriptIncludeDelete(
                                        held, document->GetIncludes()[index], index)));
}

// The tests go from empty through unchanged to taken. An unchanged name is quietly accepted
// without a step, while the two refusals tell the user why.
void ZBEditorDocumentView::RenameScriptInclude(const ZBScriptInclude::Ptr& include, const std::string& name) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || include.isNull())
        return;
    ZBEditorHost& host = mHost;
    if (name.empty()) {
        host.ShowErrorDialog("Invalid script name!\n\nShared script names cannot be empty. Please choose a "
                             "different name.");
        // The panel's field still shows the text that was refused; rebuilding the panel brings
        // back the name the script really has.
        host.RefreshPanel();
        return;
    }
    if (name == include->GetName())
        return;
    const ZBScriptInclude::Ptr other = ZBDocument::FindScriptInclude(document->GetIncludes(), name);
    // A hit on the very script being renamed is no clash, so only a different script with the name
    // blocks it.
    if (!other.isNull() && other != include) {
        host.ShowErrorDialog("Shared script name already exists!\n\nShared script names need to be unique. "
                             "Please choose a different name.");
        host.RefreshPanel();
        return;
    }
    const ZBDocument::Ptr held(document, true);
    // The step reloads the controls that require the script under its old or its new name.
    RecordDocumentAction(*document,
                         v::UndoableAction::Ptr(new ZBUADocumentScriptIncludeName(held, include, name)));
}

void ZBEditorDocumentView::SetScriptIncludeSource(const ZBScriptInclude::Ptr& include,
                                                  const std::string& source) {
    ZBDocument* document = mDocument.Get();
    // An empty source is accepted, unlike an empty name; a new script starts with one. Equal text
    // records nothing.
    if (document == nullptr || include.isNull() || include->GetSource() == source)
        return;
    const ZBDocument::Ptr held(document, true);
    RecordDocumentAction(*document,
                         v::UndoableAction::Ptr(new ZBUADocumentScriptIncludeSource(held, include, source)));
}

void ZBEditorDocumentView::SwapScriptIncludes(size_t from, size_t to) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBDocument::Ptr held(document, true);
    RecordDocumentAction(*document,
                         v::UndoableAction::Ptr(new ZBUADocumentScriptIncludeSwap(held, from, to)));
}
