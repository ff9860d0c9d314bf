/*
 * Turns editing commands on a control document into undoable steps and keeps the selection in line
 * with them. A structural edit first puts the selection into child order, then gathers its actions
 * in a ZBUAControlGroup, which also takes the current container, page and selection. The actions
 * are run before they are pushed, so the undo manager receives changes that are already in the
 * document. An edit that can grow the document is measured against the limits in between; a
 * refused one is undone, reported to the user and not pushed. Undo and redo first return to the
 * container and page stored in the group, then move the history.
 */
#include "editor/ZBEditorDocumentView.h"

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorHost.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlPages.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControlEnvironment.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUILayout.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Used both for reading the setting and for recognising its change notification, so the two cannot
// drift apart.
const char* const kCopyNameKey = "editor.auto.copy.name";

// A bool setting; the fallback without an application or without the key.
bool ReadSetting(const ZBEditorHost& host, const char* key, bool fallback) {
    const v::Config* config = host.GetEnvironmentConfig();
    return config != nullptr ? config->GetValue<bool>(key, fallback) : fallback;
}

bool ReadCopyName(const ZBEditorHost& host) {
    return ReadSetting(host, kCopyNameKey, false);
}

// Each key is computed once, then the list is put in ascending key order.
template <typename Key>
void SortBy(ZBControl::ControlList& list, Key key) {
    using K = decltype(key(list.front()));
    // The pairs hold references of their own, so overwriting the list entries below cannot release
    // a control that is still to be written back. K comes from an unevaluated call, so an empty
    // list does no harm.
    std::vector<std::pair<K, ZBControl::Ptr>> keyed;
    keyed.reserve(list.size());
    for (const auto& control : list)
        keyed.emplace_back(key(control), control);
    // Stable, so controls with equal keys keep the order they had: A, B, C with keys 2, 1, 2
    // become B, A, C.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].second;
}

} // namespace

// The document pointer may be null, and the editing commands test for that. The copy-name setting
// is read once here because notifications report later changes alone; on a host without a queue it
// keeps this first value.
ZBEditorDocumentView::ZBEditorDocumentView(const ZBDocument::Ptr& document, ZBEditorHost& host)
    : mHost(host), mDocument(const_cast<ZBDocument*>(document.get())) {
    // The canvas covers the whole view.
    SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    v::GUILayoutHorizontal* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
    mCanvas = &Add<ZBEditorControlSurfaceView>(mHost, this, mDocument.Get());
    mCopyName = ReadCopyName(mHost);
    if (v::NotificationQueue* queue = mHost.GetEnvironmentQueue())
        mConfigSubscription = queue->Connect(this, &ZBEditorDocumentView::OnConfigNotification);
}

// The subscription calls into this object, so it is cut before anything else is torn down.
ZBEditorDocumentView::~ZBEditorDocumentView() {
    mConfigSubscription.Disconnect();
    mDocument.Reset();
}

// The value is read again from the configuration, not from the notification, so the fallback also
// applies after a change.
void ZBEditorDocumentView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification != nullptr && notification->GetKey() == kCopyNameKey)
        mCopyName = ReadCopyName(mHost);
}

// View and canvas must point to the same document, so both are switched here. The clipboard
// belongs to the host and the copied container size is left as it is, so a copy made before the
// switch can be pasted after it.
void ZBEditorDocumentView::SetDocument(const ZBDocument::Ptr& document) {
    mDocument.Reset();
    mDocument.Set(const_cast<ZBDocument*>(document.get()));
    mCanvas->SetDocument(mDocument.Get());
}

// --- Recording

ZBUAControlGroup::Ptr ZBEditorDocumentView::MakeGroup(ZBDocument& document, bool noRestoreOnRedo) const {
    // Container, page and selection are taken at the moment of the call, so its place in an edit
    // matters: call it before the selection is cleared, or Step() has nothing to select on undo.
    // With noRestoreOnRedo set, a redo leaves the selection empty.
    const ZBControl::Ptr container = document.GetCurrentContainer();
    return ZBUAControlGroup::Ptr(new ZBUAControlGroup(
        container, container->GetCurrentPage(), document.GetSelection().GetControls(), noRestoreOnRedo));
}

// A group without actions would add an undo entry that changes nothing. The result tells the
// caller whether a step was recorded.
bool ZBEditorDocumentView::PushIfAny(ZBDocument& document, const ZBUAControlGroup::Ptr& group) {
    if (group->GetActions().empty())
        return false;
    document.GetUndoManager().Push(group);
    return true;
}

// For changes that need no limit check. The group is made after the action has run, so it stores
// the page and selection as the action left them. The action must not have been applied yet.
void ZBEditorDocumentView::RecordAction(ZBDocument& document, v::UndoableAction::Ptr action) {
    action->Redo();
    ZBUAControlGroup::Ptr group = MakeGroup(document, false);
    group->Add(action);
    document.GetUndoManager().Push(group);
}

// The tally has to be taken before Redo(), because the limit check compares the document with its
// state before the step. When the check refuses, the action has already been undone and nothing is
// pushed.
void ZBEditorDocumentView::RecordGrowingAction(ZBDocument& document, v::UndoableAction::Ptr action) {
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(document);
    action->Redo();
    if (!KeepsLimits(document, before, *action))
        return;
    ZBUAControlGroup::Ptr group = MakeGroup(document, false);
    group->Add(action);
    document.GetUndoManager().Push(group);
}

// The revision is read before Redo(), so it marks a point before the change. Growth and revision
// are passed on as a pair; without a known growth the check is given the document alone.
void ZBEditorDocumentView::RecordTextAction(ZBDocument& document, v::UndoableAction::Ptr action,
                                            const std::optional<ZBDocumentLimits::Growth>& grown) {
    const std::uint64_t since = ZBControl::GetLatestRevision();
    action->Redo();
    if (!KeepsTextLimits(document, *action,
                         grown ? std::optional<TextStep>(TextStep{*grown, since}) : std::nullopt))
        return;
    ZBUAControlGroup::Ptr group = MakeGroup(document, false);
    group->Add(action);
    document.GetUndoManager().Push(group);
}

// Expects an action that has already been applied, since a refusal calls its Undo(). On false the
// caller must drop the step and not push it.
bool ZBEditorDocumentView::KeepsLimits(ZBDocument& document, const ZBDocumentLimits::Tally& before,
                                       v::UndoableAction& applied) {
    return Accepts(applied, ZBDocumentLoader::CheckStep(document, before));
}

bool ZBEditorDocumentView::KeepsTextLimits(ZBDocument& document, v::UndoableAction& applied,
                                           const std::optional<TextStep>& step) {
    return Accepts(applied, step ? ZBDocumentLoader::CheckTexts(document, step->grown, step->since)
                                 : ZBDocumentLoader::CheckTexts(document));
}

// An empty refusal text means the change is accepted. Otherwise the undo comes before the dialog,
// so the document is back in its earlier state by the time the user reads the message.
bool ZBEditorDocumentView::Accepts(v::UndoableAction& applied, const std::string& refusal) {
    if (refusal.empty())
        return true;
    applied.Undo();
    mHost.ShowErrorDialog("Document limit reached!\n\n" + refusal);
    return false;
}

// Pushes the bare action without a ZBUAControlGroup. Step() therefore finds no stored container,
// page or selection for it and stays in the current container, with the selection cleared.
void ZBEditorDocumentView::RecordDocumentAction(ZBDocument& document, v::UndoableAction::Ptr action) {
    action->Redo();
    if (!KeepsTextLimits(document, *action))
        return;
    document.GetUndoManager().Push(action);
}

// Follows the order of the selection list, not the child order: right after a paste the first
// entry is the topmost copy. The result is a null pointer without a document or selection.
ZBControl::Ptr ZBEditorDocumentView::FirstSelected() const {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return ZBControl::Ptr();
    return document->GetSelection().GetControls().front();
}

// --- Structure

void ZBEditorDocumentView::InsertNewControl(ZBControlType::Type type, const ZBControl::Point& position) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    const uint32_t containerType = container->GetType();
    // The condition states what is refused: a PAGER refuses everything but a GROUP, a GROUP or
    // GRID accepts any type here, and a container of another type accepts nothing.
    if (containerType == ZBControlType::PAGER
            ? type != ZBControlType::GROUP
            : containerType != ZBControlType::GROUP && containerType != ZBControlType::GRID)
        return;
    // Counted before the insert, so that the control and the messages added to it afterwards both
    // fall into the growth that is checked.
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    ZBControl::Ptr control = ZBControlFactory::CreateControl(type, document);
    control->SetPosition(position);
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    // The child count as index puts the control behind its siblings: with 4 children it becomes
    // child 4.
    group->Add(
        v::UndoableAction::Ptr(new ZBUAControlInsert(control, container, container->GetChildren().size())));
    group->Redo();
    // Made once the control is in place: the default OSC address names its parent.
    if (ReadSetting(mHost, "editor.auto.create.midi", true))
        ZBControlFactory::AddMIDIMessages(control);
    // The messages get no action of their own. They belong to the control that the group inserts,
    // and they must be present before the limit check below so that they are counted.
    if (ReadSetting(mHost, "editor.auto.create.osc", true))
        ZBControlFactory::AddOSCMessage(control);
    if (!KeepsLimits(*document, before, *group))
        return;
    document->GetUndoManager().Push(group);
    // The group already holds the earlier selection, and Step() brings that one back on undo and
    // on redo. The new control is selected here and not by the history.
    ZBSelection& selection = document->GetSelection();
    selection.Clear();
    selection.Add(control);
}

void ZBEditorDocumentView::Delete() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    const ZBDocument::Ptr keep(document, true);
    ZBSelection& selection = document->GetSelection();
    // Highest index first, so that every remembered index stays valid.
    SortSelection();
    // A copy, because ReorderSelection() replaces the list inside the selection.
    ZBControl::ControlList controls = selection.GetControls();
    // With children 1 and 3 selected, 3 is deleted first and the other one is still at 1 when its
    // turn comes.
    std::reverse(controls.begin(), controls.end());
    ReorderSelection(selection, controls);
    // Made after the reordering and before the clearing, so it stores the controls being deleted.
    // The flag is true because a redo takes these controls out again and must not leave them
    // selected.
    ZBUAControlGroup::Ptr group = MakeGroup(*document, true);
    ZBUAControlGroup::AddControlDeletes(*group, controls, document->GetCurrentContainer());
    group->Redo();
    // The step keeps the selection it was made with. The removed controls leave the selection
    // before the step is announced: the side panel rebuilds on the announcement, and would read
    // every removed control's properties once more for a section the next moment hides.
    selection.Clear();
    document->GetUndoManager().Push(group);
}

void ZBEditorDocumentView::Copy() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // Paste() compares this size with that of the target container to decide whether the block has
    // to move.
    mCopyContainerSize = document->GetCurrentContainer()->GetSize();
    // Puts the clipboard into child order, so that pasted copies are stacked like their sources.
    SortSelection();
    ZBSelection& clipboard = mHost.GetControlClipboard();
    clipboard = document->GetSelection().Clone();
    const ZBControl::ControlList& sources = document->GetSelection().GetControls();
    const ZBControl::ControlList& copies = clipboard.GetControls();
    // Selection and clipboard are walked in parallel, so entry i of one must be the source of
    // entry i of the other. Without this pass a copied message would still point at the source
    // control when its target was copied along.
    for (size_t i = 0; i < sources.size(); ++i)
        RemapCopiedLocalMessages(sources, sources[i], copies, copies[i]);
}

void ZBEditorDocumentView::Cut() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // Copy() has to run first, since Delete() empties the selection it reads.
    Copy();
    Delete();
}

void ZBEditorDocumentView::Paste() {
    ZBDocument* document = mDocument.Get();
    const ZBSelection& clipboard = mHost.GetControlClipboard();
    if (document == nullptr || clipboard.IsEmpty())
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    const ZBControl::ControlList& sources = clipboard.GetControls();
    const ZBControl::ControlList clones = ZBControlFactory::CloneControls(sources);
    // Runs over the full list of clones, before the unsuitable ones are dropped: the remapping
    // relies on sources and clones matching index by index.
    for (size_t i = 0; i < sources.size(); ++i)
        RemapCopiedLocalMessages(sources, sources[i], clones, clones[i]);
    // Only what the container takes is pasted (a PAGER takes GROUP pages alone).
    ZBControl::ControlList pasted;
    for (const auto& clone : clones)
        if (container->AcceptsChild(*clone))
            pasted.push_back(clone);
    // Nothing is recorded and the selection stays as it is when the container takes none of the
    // copies.
    if (pasted.empty())
        return;
    const ZBControl::Point size = container->GetSize();
    const ZBControl::Point copied = mCopyContainerSize;
    // Moves the block only when the source container was larger in both directions. From 800 x 600
    // into 400 x 300, a block at (200, 100) goes to (100, 50). From 800 x 300 into 400 x 300 it
    // keeps its position, as the heights are equal.
    if (copied.x > size.x && copied.y > size.y) {
        ZBSelection block;
        block.AddAll(pasted);
        const v::Rectangle<float> bounds = block.GetFrame();
        block.MoveTo({bounds.x * size.x / copied.x, bounds.y * size.y / copied.y});
    }
    if (mCopyName)
        for (const auto& clone : pasted)
            ZBControlFactory::AssignUniqueName(document, clone);
    // Each copy goes in after the one before it, at the end: no insert shifts the copies already
    // in, and undo takes each from the end again.
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    const size_t end = container->GetChildren().size();
    // With 4 children and 3 copies the indices are 4, 5 and 6. They hold only if the actions run
    // in this order.
    for (size_t i = 0; i < pasted.size(); ++i)
        group->Add(v::UndoableAction::Ptr(new ZBUAControlInsert(pasted[i], container, end + i)));
    group->Redo();
    // The selection is cleared further down, so a refused paste leaves the user's selection
    // untouched.
    if (!KeepsLimits(*document, before, *group))
        return;
    // The selection before the paste is let go before the step is announced, as a delete's is.
    ZBSelection& selection = document->GetSelection();
    selection.Clear();
    document->GetUndoManager().Push(group);
    // The last pasted, the topmost, comes first in the selection.
    std::reverse(pasted.begin(), pasted.end());
    selection.AddAll(pasted);
}

// Redirects message targets so that links inside the copied set connect the copies with each
// other. S and D are the matching top-level lists and are handed down unchanged, so a link from
// one copied branch into another is found at any depth; s and d are the matching pair being worked
// on. The sources are not modified.
void ZBEditorDocumentView::RemapCopiedLocalMessages(const ZBControl::ControlList& S, const ZBControl::Ptr& s,
                                                    const ZBControl::ControlList& D,
                                                    const ZBControl::Ptr& d) {
    ZBControl::Ptr copy = d;
    const ZBControl::LocalMessageList& sourceMessages = s->GetLocalMessages();
    const ZBControl::LocalMessageList& copyMessages = copy->GetLocalMessages();
    // The shorter length bounds the loop, so a difference between the two lists cannot lead to
    // reading past the end.
    const size_t count = std::min(sourceMessages.size(), copyMessages.size());
    for (size_t i = 0; i < count; ++i) {
        ZBControl* target = sourceMessages[i]->GetTarget();
        if (target == nullptr)
            continue;
        v::RefPtr<ZBLocalMessageDesc> copyMessage = copyMessages[i];
        // A message to its own control maps straight to the copy, without searching the source
        // trees.
        if (target == s.get()) {
            copyMessage->SetTarget(copy.get());
            continue;
        }
        // Gives the entry of S that holds the target and the child indices leading down to it. If
        // the target is child 1 of child 0 of S[2], the entry is 2 and the path is 0, 1; the same
        // walk from D[2] finds its copy. An empty path means the entry itself.
        const auto [entry, path] = ZBControlFactory::LocateControl(S, ZBControl::Ptr(target, true));
        if (entry < 0 || static_cast<size_t>(entry) >= D.size())
            continue; // outside the copied set: the copy keeps the target
        ZBControl::Ptr mapped = D[static_cast<size_t>(entry)];
        if (!path.empty())
            mapped = mapped->GetChildByIndexPath(std::vector<uint64_t>(path.begin(), path.end()));
        // If the copied tree has nothing at that path, the message keeps the target it has.
        if (!mapped.isNull())
            copyMessage->SetTarget(mapped.get());
    }
    if (!s->IsGroupOrPager())
        return;
    const size_t children = std::min(s->GetChildren().size(), d->GetChildren().size());
    // Children are paired by index, so source and copy must have their children in the same order.
    for (size_t j = 0; j < children; ++j)
        RemapCopiedLocalMessages(S, s->GetChildren()[j], D, d->GetChildren()[j]);
}

void ZBEditorDocumentView::Group() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().GetCount() < 2)
        return;
    const ZBDocument::Ptr keep(document, true);
    ZBSelection& selection = document->GetSelection();
    const ZBControl::Ptr container = document->GetCurrentContainer();
    SortSelection();
    ZBControl::ControlList controls = selection.GetControls();
    std::reverse(controls.begin(), controls.end());
    ReorderSelection(selection, controls);
    // After the reversal the front entry has the highest index among the selected children.
    const int topmost = container->IndexOfChild(controls.front().get());

    const v::Rectangle<float> bounds = selection.GetFrame();
    // A margin of 5 on each side: bounds at (100, 100) sized 50 x 40 give a frame at (95, 95)
    // sized 60 x 50.
    const v::Rectangle<float> requested(bounds.x - 5, bounds.y - 5, bounds.w + 10, bounds.h + 10);
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP, document);
    group->SetColor(v::ColorRGBA(0, 0, 0, 0));
    group->SetFrame(requested);
    // Read back instead of assumed, since the group may end up with another frame than the one
    // requested. The offset below makes up for the difference.
    const v::Rectangle<float> frame = group->GetFrame();

    // The frames inside the new group, found by moving the block and putting it back.
    const std::vector<v::Rectangle<float>> oldFrames = selection.GetFrames();
    // Positions inside the group count from its corner. If the group sits where requested, the
    // block goes to (5, 5). If it sits at x = 96 instead of 95, the block goes to x = 4, and 96 +
    // 4 is still the old 100.
    selection.MoveTo({requested.x - frame.x + 5, requested.y - frame.y + 5});
    const std::vector<v::Rectangle<float>> newFrames = selection.GetFrames();
    // The controls must be back in their old frames before the step is built: the step applies the
    // new frames itself, and AddControlFrames() is not given the old ones.
    selection.SetFrames(oldFrames);

    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    ZBUAControlGroup::Ptr step = MakeGroup(*document, true);
    // The group goes in first, while the index found above still holds. With B and D selected
    // among A, B, C, D, it is inserted at 4; the deletes then take out 3 and 1, which leaves A, C
    // and the group. The controls leave the container before they are inserted into the group.
    step->Add(
        v::UndoableAction::Ptr(new ZBUAControlInsert(group, container, static_cast<size_t>(topmost + 1))));
    ZBUAControlGroup::AddControlFrames(*step, controls, newFrames);
    ZBUAControlGroup::AddControlDeletes(*step, controls, container);
    ZBUAControlGroup::AddControlInserts(*step, controls, group, 0);
    step->Redo();
    if (!KeepsLimits(*document, before, *step))
        return;
    // The old selection would list controls that now live inside the new group and no longer in
    // the current container.
    selection.Clear();
    document->GetUndoManager().Push(step);
    selection.Add(group);
}

void ZBEditorDocumentView::Ungroup() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    ZBSelection& selection = document->GetSelection();
    // Refers to the live list and serves the checks alone. SortSelection() replaces that list, so
    // the loop below works on a copy taken after sorting.
    const ZBControl::ControlList& listed = selection.GetControls();
    if (listed.empty() || !std::all_of(listed.begin(), listed.end(),
                                       [](const ZBControl::Ptr& control) { return control->IsContainer(); }))
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    SortSelection();
    const ZBControl::ControlList controls = selection.GetControls();
    ZBUAControlGroup::Ptr step = MakeGroup(*document, true);
    // The indices are all read before anything runs, so the actions must not upset one another.
    // Going from the highest index down ensures this: with groups at 1 and 3, the children of the
    // second go in at 4 and the group at 3 is removed, which leaves index 1 as it was.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        ZBControl::Ptr parent = *it;
        // Runs before the frame and the children are read, so both are taken in the state it
        // leaves behind.
        parent->UpdateGrid();
        const int index = container->IndexOfChild(parent.get());
        const v::Rectangle<float> origin = parent->GetFrame();
        // Reversed, so the deletes take the highest child index first.
        ZBControl::ControlList children(parent->GetChildren().rbegin(), parent->GetChildren().rend());
        if (!children.empty()) {
            ZBUAControlGroup::AddControlDeletes(*step, children, parent);
            ZBUAControlGroup::AddControlInserts(*step, children, container, static_cast<size_t>(index + 1));
            // Child positions count from the parent's corner, so the parent's position is added to
            // keep the children where they appear: a child at (10, 5) in a parent at (50, 20)
            // moves to (60, 25).
            ZBUAControlGroup::AddControlPositionOffsets(*step, children, {origin.x, origin.y});
        }
        // Added after the moves, so the container is empty by the time it is removed. One that had
        // no children to begin with is simply deleted.
        step->Add(v::UndoableAction::Ptr(new ZBUAControlDelete(parent, container)));
    }
    // No limit check follows, because the step moves existing controls and removes their
    // containers without creating new ones.
    step->Redo();
    selection.Clear();
    document->GetUndoManager().Push(step);
}

void ZBEditorDocumentView::SetGridChildType(ZBControlType::Type type) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    ZBSelection& selection = document->GetSelection();
    if (selection.IsEmpty() || !selection.AllSameType() ||
        selection.GetControls().front()->GetType() != ZBControlType::GRID)
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    ZBUAControlGroup::Ptr step = MakeGroup(*document, false);
    // Runs an action at once and then records it, because later actions depend on the grid as the
    // earlier ones left it. The finished step has therefore been applied already and must not be
    // redone before it is pushed.
    const auto apply = [&step](v::UndoableAction* action) {
        v::UndoableAction::Ptr held(action);
        held->Redo();
        step->Add(held);
    };
    for (ZBControl::Ptr grid : selection.GetControls()) {
        const int32_t old = grid->GetPropertyInt("gridType", 0);
        // Grids that already have this type are passed over, so their cells are not replaced.
        if (old == static_cast<int32_t>(type))
            continue;
        // Every cell goes, the template last, as recorded steps: undo brings the very cells back,
        // so links to them stay whole. The grid makes new cells from the new template.
        for (size_t i = grid->GetChildren().size(); i-- > 0;)
            apply(new ZBUAControlDelete(grid->GetChildren()[i], grid));
        // The grid is empty at this point, so the new control takes index 0, the template's place.
        apply(new ZBUAControlInsert(ZBControlFactory::CreateControl(type, document), grid, 0));
        apply(new ZBUAControlProperty<int32_t>(grid, "gridType", old, static_cast<int32_t>(type)));
    }
    // A refusal undoes the whole step, including the grids that were changed before the limit was
    // reached.
    if (!KeepsLimits(*document, before, *step))
        return;
    document->GetUndoManager().Push(step);
}

void ZBEditorDocumentView::AddPage(const ZBControl::Ptr& pager) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || pager.isNull() || pager->GetType() != ZBControlType::PAGER)
        return;
    // A new page adds to the document, so the step goes through the limit check.
    RecordGrowingAction(*document, v::UndoableAction::Ptr(new ZBUAControlPageAdd(pager, document)));
}

void ZBEditorDocumentView::DeletePage(const ZBControl::Ptr& pager, size_t index) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || pager.isNull() || pager->GetType() != ZBControlType::PAGER ||
        index >= pager->GetChildren().size())
        return;
    // Removing a page cannot enlarge the document, so no tally is taken.
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlPageDelete(pager, index)));
}

void ZBEditorDocumentView::SwapPages(const ZBControl::Ptr& pager, size_t from, size_t to) {
    ZBDocument* document = mDocument.Get();
    // Both indices must name existing pages; otherwise nothing is done or recorded.
    if (document == nullptr || pager.isNull() || pager->GetType() != ZBControlType::PAGER ||
        from >= pager->GetChildren().size() || to >= pager->GetChildren().size())
        return;
    RecordAction(*document, v::UndoableAction::Ptr(new ZBUAControlPageSwap(pager, from, to)));
}

// --- Selection

void ZBEditorDocumentView::ReorderSelection(ZBSelection& selection, const ZBControl::ControlList& controls) {
    // AddAll() works on a local selection, so whatever it announces does not come from the
    // document's own selection. The assignment then only changes the order as far as the callers
    // here go, since they pass the same controls back.
    ZBSelection ordered;
    ordered.AddAll(controls);
    selection = ordered; // takes the list without firing
}

void ZBEditorDocumentView::SortSelection() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // Sorts a copy and then swaps it in. Afterwards the front entry has the lowest child index and
    // the back entry the highest, which the structural edits and SelectNeighbour() build on.
    // References into the old list must not be kept across this call.
    ZBControl::ControlList controls = document->GetSelection().GetControls();
    SortByChildOrder(controls, document->GetCurrentContainer()->GetChildren());
    ReorderSelection(document->GetSelection(), controls);
}

// Expects a document to be set, which the caller has to check.
void ZBEditorDocumentView::SelectOnly(const ZBControl::Ptr& control) {
    ZBSelection& selection = mDocument.Get()->GetSelection();
    selection.Clear();
    selection.Add(control);
}

void ZBEditorDocumentView::SelectAll() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::ChildList& children = document->GetCurrentContainer()->GetChildren();
    if (children.empty())
        return;
    ZBControl::ControlList unlocked;
    for (const auto& child : children)
        if (!child->IsLocked())
            unlocked.push_back(child);
    // If the children are all locked, the list is empty and the selection ends up empty too.
    ZBSelection& selection = document->GetSelection();
    selection.Clear();
    selection.AddAll(unlocked);
}

void ZBEditorDocumentView::SelectNext() {
    SelectNeighbour(true);
}

void ZBEditorDocumentView::SelectPrevious() {
    SelectNeighbour(false);
}

void ZBEditorDocumentView::CommitFocusedText() {
    // The text views that edit the document live in the view's own window.
    v::GUI* gui = GetGUI();
    if (gui == nullptr)
        gui = mHost.GetMainGUI();
    if (gui == nullptr)
        return;
    v::GUIView* focused = gui->GetFocusedView();
    // With nothing focused the pointer is null, both casts give null, and the method returns here
    // as it does for other kinds of view.
    if (dynamic_cast<v::GUITextField*>(focused) == nullptr &&
        dynamic_cast<v::GUITextArea*>(focused) == nullptr)
        return;
    // Losing the focus commits a pending edit; the view gets the focus straight back.
    const v::GUIView::Ptr keep(focused, true);
    gui->SetFocus(nullptr);
    gui->SetFocus(focused);
}

void ZBEditorDocumentView::SelectNeighbour(bool next) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::Ptr container = document->GetCurrentContainer();
    const ZBControl::ChildList& children = container->GetChildren();
    if (children.empty())
        return;
    // With nothing selected, next starts at the first child and previous at the last.
    if (document->GetSelection().IsEmpty()) {
        SelectOnly(next ? children.front() : children.back());
        return;
    }
    // Done before the selection moves on, so a pending text is committed while the controls it was
    // typed for are still selected.
    CommitFocusedText();
    SortSelection();
    // Taken after sorting, because the sort replaces the list this refers to.
    const ZBControl::ControlList& selected = document->GetSelection().GetControls();
    const int count = static_cast<int>(children.size());
    // After the last selected child or before the first one, wrapping around.
    if (next) {
        const int last = container->IndexOfChild(selected.back().get());
        // With 5 children and the last selected at 4, 4 + 1 is not below 5, so child 0 comes next.
        // An index of -1 for a control that is not a child also leads to child 0.
        SelectOnly(children[last + 1 < count ? static_cast<size_t>(last + 1) : 0]);
        return;
    }
    const int first = container->IndexOfChild(selected.front().get());
    // Going back has no sensible start if the control is not a child of this container, so the
    // selection stays.
    if (first < 0)
        return;
    // With 5 children, index 3 leads to 2 and index 0 wraps around to 4.
    SelectOnly(children[first > 0 ? static_cast<size_t>(first - 1) : children.size() - 1]);
}

void ZBEditorDocumentView::ClearSelection() {
    if (ZBDocument* document = mDocument.Get())
        document->GetSelection().Clear();
}

void ZBEditorDocumentView::SelectControlByID(const std::string& id) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBDocument::Ptr keep(document, true);
    // Cleared before the search, so an unknown ID leaves nothing selected and the current
    // container as it was.
    document->GetSelection().Clear();
    const ZBControl::Ptr root = document->GetRoot();
    // The root is handled separately because the code below relies on the control having a parent.
    if (root->GetID() == id) {
        document->SetCurrentContainer(root);
        return;
    }
    ZBControl::Ptr control = root->FindByID(id, true);
    if (control.isNull())
        return;
    ZBControl::Ptr parent(control->GetParent(), true);
    // A page is entered itself, while for a control lying on a page that page is entered. In both
    // cases the page is made current before it becomes the container, so the user sees what is
    // being edited.
    if (control->IsPage()) {
        control->SetCurrentPage(control->GetIndex(), ZBValueSource::NONE);
        document->SetCurrentContainer(control);
    } else if (parent->IsPage()) {
        parent->SetCurrentPage(parent->GetIndex(), ZBValueSource::NONE);
        document->SetCurrentContainer(parent);
    } else {
        document->SetCurrentContainer(parent);
    }
    // For a locked control or a page the view still goes to the right container, but nothing is
    // selected.
    if (!control->IsLocked() && !control->IsPage())
        document->GetSelection().Add(control);
}

// --- Properties

bool ZBEditorDocumentView::Holds(const ZBControl& control) const {
    const ZBDocument* document = mDocument.Get();
    return document != nullptr && document->Holds(control);
}

// Common path of the setters that take a list of controls. The changes are gathered in one group,
// so a single undo reverts them together. The entries must not be null, as they are dereferenced
// in the first filter.
template <typename T>
void ZBEditorDocumentView::RecordProperty(const ZBControl::ControlList& listed, const std::string& name,
                                          const T& value, Recording recording) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    ZBControl::ControlList controls;
    controls.reserve(listed.size());
    // The caller's list may be older than the document's present state, so controls the document
    // does not hold are left out.
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(controls),
                 [this](const ZBControl::Ptr& control) { return Holds(*control); });
    if (controls.empty())
        return;
    const auto holds = [&name, &value](const ZBControl::Ptr& control) {
        return ZBSelection::SameValue(ZBSelection::ReadProperty<T>(*control, name), value);
    };
    // SEVERAL_ALWAYS skips the step only for a single control that already has the value;
    // ANY_DIFFERS skips it whenever all of them have it. Setting true on two controls that are
    // both true is thus recorded in the first mode and not in the second.
    if (recording == Recording::SEVERAL_ALWAYS ? controls.size() == 1 && holds(controls.front())
                                               : std::all_of(controls.begin(), controls.end(), holds))
        return;
    const ZBDocument::Ptr keep(document, true);
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    ZBUAControlGroup::AddPropertyChange<T>(*group, controls, name, value);
    // Only a text can grow the saved document, set or set back.
    TextStep step{ZBDocumentLimits::Growth(), 0};
    // The old lengths must be read before Redo() overwrites the texts. Setting 10 bytes on
    // controls holding 4 and 0 bytes adds up the changes from 4 to 10 and from 0 to 10.
    if constexpr (std::is_same_v<T, std::string>) {
        for (const ZBControl::Ptr& control : controls)
            step.grown += ZBDocumentLimits::TextChange(ZBSelection::ReadProperty<T>(*control, name).size(),
                                                       value.size());
    }
    // Read immediately before Redo(), so changes made by this step come after the mark.
    step.since = ZBControl::GetLatestRevision();
    group->Redo();
    if constexpr (std::is_same_v<T, std::string>) {
        if (!KeepsTextLimits(*document, *group, step))
            return;
    }
    document->GetUndoManager().Push(group);
}

// The variant for a single control, which may be null and need not be selected. It records nothing
// if the document does not hold the control or the value is already set.
template <typename T>
void ZBEditorDocumentView::RecordControlProperty(const ZBControl::Ptr& control, const std::string& name,
                                                 const T& value) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || control.isNull() || !Holds(*control))
        return;
    // Needed twice: to detect a change that is none, and as the value the action puts back on
    // undo.
    const T old = ZBSelection::ReadProperty<T>(*control, name);
    if (ZBSelection::SameValue(old, value))
        return;
    const ZBDocument::Ptr keep(document, true);
    v::UndoableAction::Ptr action(new ZBUAControlProperty<T>(control, name, old, value));
    // The branch is chosen at compile time because old.size() does not exist for types such as
    // bool, so an ordinary if would not compile.
    if constexpr (std::is_same_v<T, std::string>)
        RecordTextAction(*document, action, ZBDocumentLimits::TextChange(old.size(), value.size()));
    else
        RecordAction(*document, action);
}

void ZBEditorDocumentView::SetBoolProperty(const ZBControl::ControlList& controls, const std::string& name,
                                           bool value) {
    // Bool and int values use SEVERAL_ALWAYS, the other list setters ANY_DIFFERS.
    RecordProperty<bool>(controls, name, value, Recording::SEVERAL_ALWAYS);
}

void ZBEditorDocumentView::SetIntProperty(const ZBControl::ControlList& controls, const std::string& name,
                                          int32_t value) {
    RecordProperty<int32_t>(controls, name, value, Recording::SEVERAL_ALWAYS);
}

void ZBEditorDocumentView::SetStringProperty(const ZBControl::ControlList& controls, const std::string& name,
                                             const std::string& text) {
    RecordProperty<std::string>(controls, name, text, Recording::ANY_DIFFERS);
}

void ZBEditorDocumentView::SetColorProperty(const ZBControl::ControlList& controls, const std::string& name,
                                            const v::ColorRGBA& color) {
    RecordProperty<v::ColorRGBA>(controls, name, color, Recording::ANY_DIFFERS);
}

void ZBEditorDocumentView::SetAlignHProperty(const ZBControl::ControlList& controls, const std::string& name,
                                             v::AlignH::Type value) {
    RecordProperty<v::AlignH::Type>(controls, name, value, Recording::ANY_DIFFERS);
}

void ZBEditorDocumentView::SetAlignVProperty(const ZBControl::ControlList& controls, const std::string& name,
                                             v::AlignV::Type value) {
    RecordProperty<v::AlignV::Type>(controls, name, value, Recording::ANY_DIFFERS);
}

void ZBEditorDocumentView::SetShapeProperty(const ZBControl::ControlList& controls, const std::string& name,
                                            ZBControlShape::Type value) {
    RecordProperty<ZBControlShape::Type>(controls, name, value, Recording::ANY_DIFFERS);
}

void ZBEditorDocumentView::SetSelectionIntProperty(const std::string& name, int32_t value) {
    // Passes a copy of the list, so a selection that changes while the step runs cannot alter the
    // list being read.
    if (ZBDocument* document = mDocument.Get())
        SetIntProperty(ZBControl::ControlList(document->GetSelection().GetControls()), name, value);
}

void ZBEditorDocumentView::SetSelectionBoolProperty(const std::string& name, bool value) {
    if (ZBDocument* document = mDocument.Get())
        SetBoolProperty(ZBControl::ControlList(document->GetSelection().GetControls()), name, value);
}

void ZBEditorDocumentView::SetControlStringProperty(const ZBControl::Ptr& control, const std::string& name,
                                                    const std::string& text) {
    RecordControlProperty<std::string>(control, name, text);
}

void ZBEditorDocumentView::SetControlColorProperty(const ZBControl::Ptr& control, const std::string& name,
                                                   const v::ColorRGBA& color) {
    RecordControlProperty<v::ColorRGBA>(control, name, color);
}

void ZBEditorDocumentView::SetControlBoolProperty(const ZBControl::Ptr& control, const std::string& name,
                                                  bool value) {
    RecordControlProperty<bool>(control, name, value);
}

// --- Undo and redo

void ZBEditorDocumentView::Undo() {
    Step(Direction::UNDO);
}

void ZBEditorDocumentView::Redo() {
    Step(Direction::REDO);
}

void ZBEditorDocumentView::Step(Direction direction) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // The document may be dropped by what the step runs; hold it to the end.
    const ZBDocument::Ptr keep(document, true);
    ZBUndoManager& history = document->GetUndoManager();
    const bool undo = direction == Direction::UNDO;
    if (undo ? !history.CanUndo() : !history.CanRedo())
        return;
    ZBSelection& selection = document->GetSelection();
    // Emptied before the container changes, so no control of the old container stays selected.
    selection.Clear();
    // Fetched before the history moves, since afterwards the history's current undo or redo action
    // is another one.
    const v::UndoableAction::Ptr action = undo ? history.GetUndoAction() : history.GetRedoAction();
    // An action pushed without a group, as RecordDocumentAction() does, fails this cast, so
    // container and page stay as they are.
    if (const auto* group = dynamic_cast<const ZBUAControlGroup*>(action.get())) {
        document->SetCurrentContainer(group->GetContainer());
        ZBControl::Ptr container = document->GetCurrentContainer();
        container->SetCurrentPage(group->GetPage(), ZBValueSource::NONE);
        // An undo selects what was selected when the step was made. A redo does the same unless
        // the step takes those controls out of the container, as deleting, grouping and ungrouping
        // do.
        if (undo || !group->IsNoRestoreOnRedo())
            selection.AddAll(group->GetSelection());
    }
    // The history moves last, when container, page and selection are already in place.
    if (undo)
        history.Undo();
    else
        history.Redo();
}

// --- List orderings

void ZBEditorDocumentView::SortByChildOrder(ZBControl::ControlList& list,
                                            const ZBControl::ControlList& reference) {
    // The listed controls' positions, found in one pass over the reference that ends once every
    // one is found; a control listed twice in the reference sorts by its first place, one absent
    // from it after all others.
    const size_t absent = reference.size();
    std::unordered_map<const ZBControl*, size_t> positions;
    positions.reserve(list.size());
    for (const ZBControl::Ptr& control : list)
        positions.emplace(control.get(), absent);
    // Counts distinct controls, because the map keeps one entry for a control listed twice. For
    // the reference A, B, C, D and the list D, X, B the positions become 3, 4 and 1, which gives
    // B, D, X.
    size_t unplaced = positions.size();
    for (size_t i = 0; i < reference.size() && unplaced > 0; ++i) {
        const auto found = positions.find(reference[i].get());
        // A position still equal to absent has not been found yet, as i stays below it. The test
        // keeps the first place of a repeated control and stops it from being counted down twice.
        if (found != positions.end() && found->second == absent) {
            found->second = i;
            --unplaced;
        }
    }
    // The lookup cannot fail, since each control of the list was entered into the map above.
    SortBy(list,
           [&positions](const ZBControl::Ptr& control) { return positions.find(control.get())->second; });
}

// Sorts by the middle and not by the left edge: a frame at x = 12 with width 4 has its centre at
// 14 and comes before one at x = 10 with width 20, whose centre is at 20.
void ZBEditorDocumentView::SortByCenterX(ZBControl::ControlList& list) {
    SortBy(list, [](const ZBControl::Ptr& control) {
        const v::Rectangle<float> frame = control->GetFrame();
        return frame.x + 0.5f * frame.w;
    });
}

// The same for the vertical middle; controls at equal height keep their previous order.
void ZBEditorDocumentView::SortByCenterY(ZBControl::ControlList& list) {
    SortBy(list, [](const ZBControl::Ptr& control) {
        const v::Rectangle<float> frame = control->GetFrame();
        return frame.y + 0.5f * frame.h;
    });
}
