// The arrangement commands of the editor document view: stacking order, alignment, distribution,
// frames, and the document's colour, routing and size.

#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "editor/undo/ZBUADocument.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using Frames = std::vector<v::Rectangle<float>>;

// Moves a child one place, recording the delete and the insert, each applied at once.
void MoveChild(v::UndoableActionGroup& group, const ZBControl::Ptr& control, const ZBControl::Ptr& container,
               size_t to) {
    // The delete is applied first, so the target index counts the children left without the
    // control. With children A B C, moving A to 1 leaves B C and then gives B A C. Since both
    // actions are applied here, a caller only has to push the group, not redo it.
    v::UndoableAction::Ptr remove(new ZBUAControlDelete(control, container));
    remove->Redo();
    group.Add(remove);
    v::UndoableAction::Ptr insert(new ZBUAControlInsert(control, container, to));
    insert->Redo();
    group.Add(insert);
}

} // namespace

// --- Stacking order

void ZBEditorDocumentView::BringToFront() {
    MoveBlock(true);
}

void ZBEditorDocumentView::SendToBack() {
    MoveBlock(false);
}

// Sorts the selection into child order, stops when the block is already at its end, and otherwise
// removes the whole block and inserts it again as one delete and one insert in a single step.
void ZBEditorDocumentView::MoveBlock(bool toFront) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // The view's link to the document is weak; this reference keeps the document alive until the
    // command is finished.
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    // The place check below compares the i-th selected control with the i-th place of the block,
    // so the selection has to be in child order first.
    SortSelection();
    ZBControl::ControlList controls = document->GetSelection().GetControls();
    // Nothing when the block already fills the end it goes to, in child order.
    const int count = static_cast<int>(container->GetChildren().size());
    bool there = true;
    for (size_t i = 0; i < controls.size() && there; ++i) {
        // With five children and two selected, the front places are 5 - 2 = 3 and 5 - 1 = 4, and
        // the back places are 0 and 1.
        const int wanted = toFront ? count - static_cast<int>(controls.size() - i) : static_cast<int>(i);
        there = container->IndexOfChild(controls[i].get()) == wanted;
    }
    if (there)
        return;
    // Topmost first: inserting each at one index keeps their relative order.
    std::reverse(controls.begin(), controls.end());
    ReorderSelection(document->GetSelection(), controls);
    // With children A B C D and A and C selected, the list is now C, A. Removing both leaves B D;
    // inserting C and then A at index 2 gives B D A C, and at index 0 gives A C B D.
    v::UndoableAction::Ptr remove = ZBUAControlDelete::Create(controls, container);
    // Must run before the insert is created, because the front index is the child count without
    // the removed block.
    remove->Redo();
    v::UndoableAction::Ptr insert =
        ZBUAControlInsert::Create(controls, container, toFront ? container->GetChildren().size() : size_t{0});
    insert->Redo();
    // Both actions have taken effect by now, so the group is filled and pushed without a Redo of
    // its own.
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    group->Add(remove);
    group->Add(insert);
    document->GetUndoManager().Push(group);
}

// Moves each selected control up one place, working from the topmost down. With A B C D and A and
// B selected, B moves first (A C B D), then A (C A B D). Starting with A would swap it with B and
// then swap B back, changing nothing.
void ZBEditorDocumentView::MoveForward() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    SortSelection();
    ZBControl::ControlList controls = document->GetSelection().GetControls();
    std::reverse(controls.begin(), controls.end());
    ReorderSelection(document->GetSelection(), controls);
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    // Selected controls already filling the top places stay there.
    int limit = static_cast<int>(container->GetChildren().size()) - 1;
    // The limit is the highest place the current control may take, and it drops by one per control
    // whether or not that control moved. With B and D selected in A B C D, D is at its limit 3 and
    // stays, while B at 1 is below 2 and moves, giving A C B D.
    for (const auto& control : controls) {
        const int at = container->IndexOfChild(control.get());
        if (at >= 0 && at < limit)
            MoveChild(*group, control, container, static_cast<size_t>(at + 1));
        --limit;
    }
    // When every selected control was already at its limit the group is empty and no step is
    // recorded.
    PushIfAny(*document, group);
}

// The mirror of MoveForward: child order already has the lowest control first, so no reversal is
// needed. With B and D selected in A B C D, B goes to 0 and D to 2, giving B A D C.
void ZBEditorDocumentView::MoveBackward() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    SortSelection();
    const ZBControl::ControlList controls = document->GetSelection().GetControls();
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    // Selected controls already filling the bottom places stay there.
    for (size_t i = 0; i < controls.size(); ++i) {
        const int at = container->IndexOfChild(controls[i].get());
        // The index i is the lowest place this control may take. Passing the test means at is at
        // least 1, so at - 1 cannot go below zero; a negative index fails it.
        if (static_cast<int>(i) < at)
            MoveChild(*group, controls[i], container, static_cast<size_t>(at - 1));
    }
    PushIfAny(*document, group);
}

// --- Alignment and distribution

void ZBEditorDocumentView::AlignHorizontal(int kind) {
    Align(kind, false);
}

void ZBEditorDocumentView::AlignVertical(int kind) {
    Align(kind, true);
}

// One control is placed within the container through SetSelectionX or SetSelectionY. Several get
// new frames computed on a copy, which SetSelectionFrames then applies as one step.
void ZBEditorDocumentView::Align(int kind, bool vertical) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty() || kind < 1 || kind > 3)
        return;
    const ZBSelection& selection = document->GetSelection();
    // Reads and writes the position and the length along the axis.
    const auto pos = [vertical](v::Rectangle<float>& r) -> float& { return vertical ? r.y : r.x; };
    const auto len = [vertical](const v::Rectangle<float>& r) { return vertical ? r.h : r.w; };
    if (selection.GetCount() == 1) {
        const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
        const float room = vertical ? size.y : size.x;
        const float length = len(selection.GetControls().front()->GetFrame());
        // For a container 200 long and a control 50 long, the three kinds give 0, 75 and 150. A
        // control longer than the container gets a negative position for kinds 2 and 3.
        const float to = kind == 1 ? 0.0f : kind == 2 ? (room - length) * 0.5f : room - length;
        if (vertical)
            SetSelectionY(to);
        else
            SetSelectionX(to);
        return;
    }
    Frames frames = selection.GetFrames();
    // Not const because pos takes a mutable reference; the bounds themselves are only read.
    v::Rectangle<float> bounds = selection.GetFrame();
    float smallest = pos(frames.front()), largestEnd = pos(frames.front()) + len(frames.front());
    for (auto& frame : frames) {
        smallest = std::min(smallest, pos(frame));
        largestEnd = std::max(largestEnd, pos(frame) + len(frame));
    }
    // Lengths stay as they are and only positions along the axis change. For frames at 10 with
    // length 30 and at 50 with length 60, kind 1 puts both at 10, and kind 3, with the largest end
    // at 110, puts them at 80 and 50.
    for (auto& frame : frames) {
        if (kind == 1)
            pos(frame) = smallest;
        else if (kind == 2)
            pos(frame) = pos(bounds) + (len(bounds) - len(frame)) * 0.5f;
        else
            pos(frame) = largestEnd - len(frame);
    }
    SetSelectionFrames(frames);
}

// The outermost centres stay fixed and the controls between them are spread evenly. Fewer than
// three leave nothing between the ends, and the check also keeps the divisor n - 1 at two or more.
void ZBEditorDocumentView::Distribute(int direction) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || (direction != 0 && direction != 1) || document->GetSelection().GetCount() < 3)
        return;
    const bool vertical = direction == 1;
    ZBSelection& selection = document->GetSelection();
    ZBControl::ControlList controls = selection.GetControls();
    if (vertical)
        SortByCenterY(controls);
    else
        SortByCenterX(controls);
    // Has to come before the frames are read: SetSelectionFrames pairs frames with controls by
    // selection order, so both must follow the centre order.
    ReorderSelection(selection, controls);
    Frames frames = selection.GetFrames();
    const auto centre = [vertical](const v::Rectangle<float>& r) {
        return vertical ? r.y + r.h * 0.5f : r.x + r.w * 0.5f;
    };
    const size_t n = frames.size();
    const float first = centre(frames.front());
    // Centres at 10, 30 and 100 give a step of 45, so the middle one moves to 55; if that control
    // is 20 long, its position becomes 45.
    const float step = (centre(frames.back()) - first) / static_cast<float>(n - 1);
    for (size_t i = 1; i + 1 < n; ++i) {
        const float at = first + static_cast<float>(i) * step;
        if (vertical)
            frames[i].y = at - frames[i].h * 0.5f;
        else
            frames[i].x = at - frames[i].w * 0.5f;
    }
    SetSelectionFrames(frames);
}

// --- Frames

void ZBEditorDocumentView::MoveSelectionTo(const ZBControl::Point& point) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    const v::Rectangle<float> bounds = document->GetSelection().GetFrame();
    if (bounds.x == point.x && bounds.y == point.y)
        return;
    // The group is made before anything moves, so it records the editing context from before the
    // step.
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    // Every control gets the same offset, which keeps their arrangement. Moving bounds from (10,
    // 20) to (25, 20) shifts each by (15, 0).
    ZBUAControlGroup::AddControlPositionOffsets(*group, document->GetSelection().GetControls(),
                                                {point.x - bounds.x, point.y - bounds.y});
    group->Redo();
    document->GetUndoManager().Push(group);
}

// Passes the current y along so that only x changes. An empty selection is turned away by
// MoveSelectionTo.
void ZBEditorDocumentView::SetSelectionX(float x) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const v::Rectangle<float> bounds = document->GetSelection().GetFrame();
    if (bounds.x != x)
        MoveSelectionTo({x, bounds.y});
}

void ZBEditorDocumentView::SetSelectionY(float y) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const v::Rectangle<float> bounds = document->GetSelection().GetFrame();
    if (bounds.y != y)
        MoveSelectionTo({bounds.x, y});
}

void ZBEditorDocumentView::SetSelectionFrames(const Frames& frames) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    const ZBControl::ControlList& controls = document->GetSelection().GetControls();
    // One frame per selected control: a shorter list has no frame for some of them.
    if (frames.size() < controls.size())
        return;
    // Lets an alignment or distribution that is already in place record nothing. The comparison is
    // exact, so even a rounding difference counts as a change.
    if (frames.size() == controls.size() && document->GetSelection().GetFrames() == frames)
        return;
    ZBUAControlGroup::Ptr group = MakeGroup(*document, false);
    ZBUAControlGroup::AddControlFrames(*group, controls, frames);
    group->Redo();
    document->GetUndoManager().Push(group);
}

void ZBEditorDocumentView::SetSelectionWidth(float width) {
    SetSelectionExtent(width, false);
}

void ZBEditorDocumentView::SetSelectionHeight(float height) {
    SetSelectionExtent(height, true);
}

// Lets the selection itself work out the scaled frames for the new bounds, then hands them to
// SetSelectionFrames, which records the step.
void ZBEditorDocumentView::SetSelectionExtent(float length, bool vertical) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    ZBSelection& selection = document->GetSelection();
    v::Rectangle<float> bounds = selection.GetFrame();
    if ((vertical ? bounds.h : bounds.w) == length)
        return;
    (vertical ? bounds.h : bounds.w) = length;
    // The block is scaled in place to find the frames, then put back for the step to set them.
    const Frames saved = selection.GetFrames();
    selection.SetFrame(bounds);
    const Frames scaled = selection.GetFrames();
    // The old frames must be back before SetSelectionFrames runs. It compares the new frames with
    // the current ones, and would otherwise find them equal and record nothing.
    selection.SetFrames(saved);
    SetSelectionFrames(scaled);
}

// --- Document settings

void ZBEditorDocumentView::SetDocumentColor(const v::ColorRGBA& color) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetColor() == color)
        return;
    // The action takes a counted reference to the document, while the view itself holds only the
    // weak link.
    const ZBDocument::Ptr held(document, true);
    RecordDocumentAction(*document, v::UndoableAction::Ptr(new ZBUADocumentColor(held, color)));
}

void ZBEditorDocumentView::SetDocumentRouting(const ZBDocument::RoutingWords& routing) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetRouter().GetRouting() == routing)
        return;
    const ZBDocument::Ptr held(document, true);
    RecordDocumentAction(*document, v::UndoableAction::Ptr(new ZBUADocumentRouting(held, routing)));
}

void ZBEditorDocumentView::SetDocumentSize(float width, float height) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::Point size = document->GetSize();
    if (size.x == width && size.y == height)
        return;
    const ZBDocument::Ptr held(document, true);
    RecordDocumentAction(*document, v::UndoableAction::Ptr(new ZBUADocumentSize(held, width, height)));
}

void ZBEditorDocumentView::ZoomToFit() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const v::Rectangle<float>& view = mCanvas->GetFrame();
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    // Both sizes are divisors below, so an empty container leaves zoom and position alone.
    if (size.x <= 0 || size.y <= 0)
        return; // nothing to fit
    // The smaller ratio wins so that both axes fit. A canvas of 880 by 480 and a container of 400
    // by 300 give 800 / 400 = 2 and 400 / 300 = 1.33, so the zoom asked for is 1.33. A canvas
    // under 80 units counts as zero room, not negative.
    document->SetZoom(std::min(std::max(view.w - 80, 0.0f) / size.x, std::max(view.h - 80, 0.0f) / size.y));
    mCanvas->CenterOn({size.x * 0.5f, size.y * 0.5f});
}
