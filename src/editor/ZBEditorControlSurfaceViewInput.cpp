/*
 * Turns pointer, key and cursor events on the canvas into selection changes, moves, resizes,
 * panning, pinch zoom and links between controls. OnPointers converts the leading sample to view
 * and container coordinates, then a press picks a mode in mGestureMode, drags act by that mode and
 * a release ends it. Moves and resizes change live frames while the pointer is down; FinishDrag
 * puts the press frames back and hands the new ones to the document view as one step. The frames
 * saved at the press serve dragging, cancelling and finishing alike, so they must match the
 * dragged controls by index.
 */
#include "document/ZBDocument.h"
#include "document/ZBSelection.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControlType.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBTriggerCondition.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_display/v_Redraw.h"
#include "v_display/v_Shortcut.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Rect = v::Rectangle<float>;
using Gesture = ZBCanvasGesture;

// Cursor kinds of the main display.
constexpr int kCursorHand = 5;
constexpr int kCursorResizeHorizontal = 7;
constexpr int kCursorResizeVertical = 8;
constexpr int kCursorResizeDiagonalDown = 9; // top-left to bottom-right
constexpr int kCursorResizeDiagonalUp = 10;  // top-right to bottom-left

// All four edges count as inside, so a point shared by two adjoining frames lies in both and a
// frame without extent still contains its own corner.
bool Contains(const Rect& frame, const glm::vec2& point) {
    return frame.x <= point.x && point.x <= frame.x + frame.w && frame.y <= point.y &&
           point.y <= frame.y + frame.h;
}

// Corners and edge midpoints are computed from the frame. The default branch serves
// RESIZE_BOTTOM_RIGHT, but any mode that is no handle lands there too, so callers should pass
// resize modes only.
glm::vec2 HandlePoint(const Rect& f, int mode) {
    switch (mode) {
    case Gesture::RESIZE_TOP_LEFT:
        return {f.x, f.y};
    case Gesture::RESIZE_TOP:
        return {f.x + f.w / 2.0f, f.y};
    case Gesture::RESIZE_TOP_RIGHT:
        return {f.x + f.w, f.y};
    case Gesture::RESIZE_LEFT:
        return {f.x, f.y + f.h / 2.0f};
    case Gesture::RESIZE_RIGHT:
        return {f.x + f.w, f.y + f.h / 2.0f};
    case Gesture::RESIZE_BOTTOM_LEFT:
        return {f.x, f.y + f.h};
    case Gesture::RESIZE_BOTTOM:
        return {f.x + f.w / 2.0f, f.y + f.h};
    default:
        return {f.x + f.w, f.y + f.h};
    }
}

// Both the point and the radius must be in the frame's coordinates. Callers divide the hit radius
// by the zoom for that reason, which keeps a handle equally easy to hit at any zoom.
bool NearHandle(const Rect& frame, int mode, const glm::vec2& point, float radius) {
    return glm::distance(HandlePoint(frame, mode), point) <= radius;
}

// A corner mode answers true in one horizontal and one vertical test, so ResizeSelection can treat
// the two axes separately and needs no case per handle.
bool DragsLeft(int mode) {
    return mode == Gesture::RESIZE_TOP_LEFT || mode == Gesture::RESIZE_LEFT ||
           mode == Gesture::RESIZE_BOTTOM_LEFT;
}
bool DragsRight(int mode) {
    return mode == Gesture::RESIZE_TOP_RIGHT || mode == Gesture::RESIZE_RIGHT ||
           mode == Gesture::RESIZE_BOTTOM_RIGHT;
}
bool DragsTop(int mode) {
    return mode == Gesture::RESIZE_TOP_LEFT || mode == Gesture::RESIZE_TOP ||
           mode == Gesture::RESIZE_TOP_RIGHT;
}
bool DragsBottom(int mode) {
    return mode == Gesture::RESIZE_BOTTOM_LEFT || mode == Gesture::RESIZE_BOTTOM ||
           mode == Gesture::RESIZE_BOTTOM_RIGHT;
}

// A range test: it relies on MOVE coming first, RESIZE_BOTTOM_RIGHT last, and nothing but move and
// resize modes having values between them. A mode added inside that range would be restored and
// recorded like a drag.
bool IsDragMode(int mode) {
    return mode >= Gesture::MOVE && mode <= Gesture::RESIZE_BOTTOM_RIGHT;
}

// The control and its descendants, counted up to a little past limit.
std::size_t CountUpTo(const ZBControl& control, std::size_t limit) {
    std::size_t count = 1;
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        // Stopping here bounds the walk on large trees and also keeps limit - count below from
        // wrapping around, since both are unsigned.
        if (count > limit)
            break;
        if (!child.isNull())
            count += CountUpTo(*child, limit - count);
    }
    return count;
}

// The remainder of a coordinate's distance from the grid origin by the step, in [0, step).
float GridRemainder(float value, float origin, float step) {
    // Floor rather than truncation keeps the result non-negative left of the origin: value -3 with
    // origin 0 and step 10 gives -3 - (-1 * 10) = 7, not -3.
    const float offset = value - origin;
    return offset - std::floor(offset / step) * step;
}

} // namespace

// --- Picking and snapping

ZBControl::Ptr ZBEditorControlSurfaceView::PickChild(const ZBControl::ChildList& children,
                                                     const glm::vec2& point, bool skipLocked) {
    // Walks from the last child to the first, as later children lie on top, and tests only direct
    // children. A child inside a group is therefore never returned; the group is.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const ZBControl::Ptr& child = *it;
        if (child.isNull())
            continue;
        if (skipLocked && child->GetPropertyBool("locked", false))
            continue;
        if (Contains(child->GetFrame(), point))
            return child;
    }
    return ZBControl::Ptr();
}

// The point is in the current container's coordinates, the same ones its children's frames use.
// Without a document, or with nothing under the point, the result is a null pointer.
ZBControl::Ptr ZBEditorControlSurfaceView::PickControl(const glm::vec2& point, bool skipLocked) const {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return ZBControl::Ptr();
    const ZBControl::Ptr container = document->GetCurrentContainer();
    return PickChild(container->GetChildren(), point, skipLocked);
}

// Moves the value to the nearer grid line if that line is within mSnapDistance, and otherwise
// leaves it untouched and returns false. With step 10 and origin 0, 27 has remainder 7, so the
// distance is 3 and it becomes 30 when the snap distance allows 3.
bool ZBEditorControlSurfaceView::SnapValue(float& value, float gridOrigin) const {
    // The step the canvas keeps is never below the smallest one, so it is always positive.
    const float step = mGridStep;
    const float r = GridRemainder(value, gridOrigin, step);
    const float m = std::min(r, step - r);
    if (m > mSnapDistance)
        return false;
    value = r < step - r ? value - m : value + m;
    return true;
}

// Snaps a span by whichever of its two ends is closest to a grid line, keeping its length. With
// step 10, a start of 12 and a length of 25, the ends 12 and 37 have remainders 2 and 7; the
// shortest way up is 3 and down is 2, so the start becomes 10.
bool ZBEditorControlSurfaceView::SnapRange(float& start, float length, float gridOrigin) const {
    const float step = mGridStep;
    const float b = GridRemainder(start, gridOrigin, step);
    const float a = GridRemainder(start + length, gridOrigin, step);
    const float up = std::min(step - a, step - b);
    const float down = std::min(a, b);
    const float m = std::min(up, down);
    if (m > mSnapDistance)
        return false;
    start = up > down ? start - m : start + m;
    return true;
}

// --- Cursor

void ZBEditorControlSurfaceView::SetCursorKind(int kind) {
    // Without this check a repeated call would push the same kind again on each cursor move, and
    // the single pop below could not undo the pile.
    if (kind == mCursorKind)
        return;
    v::Display* display = mHost.GetMainDisplay();
    // Kind 0 stands for no cursor pushed by this view, so there is nothing to pop. Popping the old
    // kind before pushing the new one keeps at most one of them on the display's stack.
    if (mCursorKind != 0 && display != nullptr)
        display->PopCursor();
    mCursorKind = kind;
    if (kind != 0 && display != nullptr)
        display->PushCursor(kind);
}

bool ZBEditorControlSurfaceView::OnCursorMove(void* /*sender*/, v::Display::CursorMoveEventData& /*move*/) {
    if (!IsVisibleInTree())
        return false;
    UpdateCursor();
    // The redraw is requested only when the marker differs from the one last drawn, so cursor
    // moves that leave it in place cost no drawing.
    if (PointerMarker() != mDrawnPointerMarker) {
        mRulerDamaged = true;
        v::RedrawSchedule::Get().RequestParts();
    }
    return false;
}

// Appends the two ruler strips in GUI pixels and returns whether it added anything. The flag is
// cleared before the visibility tests, so damage noted while the rulers are hidden is dropped
// rather than kept for later.
bool ZBEditorControlSurfaceView::TakeRulerDamage(std::vector<v::Rectangle<int>>& rects) {
    const bool damaged = mRulerDamaged;
    mRulerDamaged = false;
    if (!damaged || !mRulersVisible || !IsVisibleInTree())
        return false;
    // The markers are a pixel or two wide and may stand on the far edge: the rulers reach that much
    // past the canvas.
    const float reach = 2.0f * std::ceil(GetScale());
    const float R = GetRulerThickness();
    const Rect& frame = GetFrame();
    const glm::vec2 origin = ConvertToGUI(ConvertFromLocal({0.0f, 0.0f}));
    // Rounds outwards so that partly covered pixels are included. The size comes from the rounded
    // edges, not from the width: x 10.4 and width 20.2 give left 10 and right 31, hence 21.
    const auto pixels = [](float x, float y, float w, float h) {
        const int left = static_cast<int>(std::floor(x));
        const int top = static_cast<int>(std::floor(y));
        return v::Rectangle<int>(left, top, static_cast<int>(std::ceil(x + w)) - left,
                                 static_cast<int>(std::ceil(y + h)) - top);
    };
    rects.push_back(pixels(origin.x, origin.y, frame.w + reach, R));
    // The vertical strip starts below the horizontal one, so the corner is not reported twice, and
    // its height is shortened by the same R.
    rects.push_back(pixels(origin.x, origin.y + R, R, frame.h - R + reach));
    return true;
}

// A running pan or resize fixes the cursor by its mode, wherever the handles are at that moment.
// In the idle, move and band modes the cursor depends on whether a handle of the selection block
// is near. PressSample reads the resulting mCursorKind to tell a press on a handle from one on a
// control.
void ZBEditorControlSurfaceView::UpdateCursor() {
    v::Display* display = mHost.GetMainDisplay();
    if (display == nullptr)
        return;
    const glm::vec2 parent = ConvertFromGUI({display->GetCursorX(), display->GetCursorY()});
    if (!Contains(GetFrame(), parent)) {
        mCursorKind = display->GetCursorKind();
        return;
    }
    switch (mGestureMode) {
    case Gesture::PAN:
        SetCursorKind(kCursorHand);
        return;
    case Gesture::RESIZE_TOP_LEFT:
    case Gesture::RESIZE_BOTTOM_RIGHT:
        SetCursorKind(kCursorResizeDiagonalDown);
        return;
    case Gesture::RESIZE_TOP:
    case Gesture::RESIZE_BOTTOM:
        SetCursorKind(kCursorResizeVertical);
        return;
    case Gesture::RESIZE_TOP_RIGHT:
    case Gesture::RESIZE_BOTTOM_LEFT:
        SetCursorKind(kCursorResizeDiagonalUp);
        return;
    case Gesture::RESIZE_LEFT:
    case Gesture::RESIZE_RIGHT:
        SetCursorKind(kCursorResizeHorizontal);
        return;
    // A link drag keeps whatever cursor was showing when it began.
    case Gesture::LINK:
        return;
    default:
        break;
    }
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty()) {
        SetCursorKind(0);
        return;
    }
    const glm::vec2 point = ViewToContainer(ConvertToLocal(parent));
    mSelectionOutlines.Read(document->GetSelection());
    const Rect frame = mSelectionOutlines.GetBlock();
    // The pointer was converted to container units above, so the radius must be too: at zoom 2 it
    // is half as large, which is the same distance on the screen.
    const float radius = kHandleHitRadius / mZoom;
    // The first match wins. Edge handles come before corners, so on a block small enough for their
    // circles to overlap the edge is preferred, as it also is on a press.
    static constexpr std::array<std::pair<int, int>, 8> kHandles{{
        {Gesture::RESIZE_TOP, kCursorResizeVertical},
        {Gesture::RESIZE_BOTTOM, kCursorResizeVertical},
        {Gesture::RESIZE_LEFT, kCursorResizeHorizontal},
        {Gesture::RESIZE_RIGHT, kCursorResizeHorizontal},
        {Gesture::RESIZE_TOP_LEFT, kCursorResizeDiagonalDown},
        {Gesture::RESIZE_BOTTOM_RIGHT, kCursorResizeDiagonalDown},
        {Gesture::RESIZE_BOTTOM_LEFT, kCursorResizeDiagonalUp},
        {Gesture::RESIZE_TOP_RIGHT, kCursorResizeDiagonalUp},
    }};
    int wanted = 0;
    for (const auto& [handle, kind] : kHandles) {
        if (NearHandle(frame, handle, point, radius)) {
            wanted = kind;
            break;
        }
    }
    SetCursorKind(wanted);
}

// --- Pointers

glm::vec2 ZBEditorControlSurfaceView::SampleToView(const v::Pointer& sample) const {
    // Samples arrive in GUI coordinates. ConvertFromGUI leads to the parent's space, the one
    // GetFrame uses, and ConvertToLocal from there to the view's own.
    return ConvertToLocal(ConvertFromGUI({sample.x, sample.y}));
}

// Returns the index of the lowest dragged child; that child and those above it are the ones
// affected by the drag. The size of the list means that no such split applies: no drag has moved
// yet, or too many controls would be involved. With children A, B, C, D and B and D dragged, the
// walk meets D, C, then B and returns 1.
std::size_t ZBEditorControlSurfaceView::HeldControls(const ZBControl::ChildList& children) const {
    const std::size_t all = children.size();
    if (!mDragMoved || !IsDragMode(mGestureMode) || mDraggedControls.empty() ||
        mDraggedControls.size() > kMostDrawnOver)
        return all;
    // From the top down to the lowest dragged control, while few enough are drawn over.
    std::size_t left = mDraggedControls.size();
    std::size_t counted = 0;
    for (std::size_t i = all; i-- > 0;) {
        const ZBControl::Ptr& child = children[i];
        if (child.isNull())
            continue;
        // The count never exceeds kMostDrawnOver when this line is reached, because the test below
        // returns first, so the unsigned subtraction cannot wrap.
        counted += CountUpTo(*child, kMostDrawnOver - counted);
        if (counted > kMostDrawnOver)
            return all;
        if (std::find(mDraggedControls.begin(), mDraggedControls.end(), child) != mDraggedControls.end() &&
            --left == 0)
            return i;
    }
    // A dragged control that is not the container's moves nothing the picture shows.
    return all;
}

// Writes the press frames straight to the controls rather than through the document view. It does
// nothing unless a move or resize mode is still set, so callers must run it before they change the
// mode or clear the dragged list.
void ZBEditorControlSurfaceView::RestoreDraggedFrames() {
    if (!IsDragMode(mGestureMode))
        return;
    // The lists are paired by index; the smaller size guards against reading past the end of
    // either.
    const size_t count = std::min(mDraggedControls.size(), mSavedFrames.size());
    for (size_t i = 0; i < count; ++i)
        mDraggedControls[i]->SetProperty("frame", mSavedFrames[i]);
}

void ZBEditorControlSurfaceView::CancelGesture() {
    // This has to come first: after the mode turns idle or the list is cleared, there would be
    // nothing left to restore from.
    RestoreDraggedFrames();
    mGestureMode = Gesture::IDLE;
    mDraggedControls.clear();
    mDragMoved = false;
}

bool ZBEditorControlSurfaceView::OnSelectionChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // The outlines were read from the former selection and would otherwise still describe it.
    mSelectionOutlines.Forget();
    // The band changes the selection as its work; the other gestures work on the selection of the
    // press and must not carry on with another.
    if (IsDragMode(mGestureMode) || mGestureMode == Gesture::LINK)
        CancelGesture();
    return false;
}

// The live table holds the latest sample of each pointer not yet lifted or cancelled, while
// candidates holds the press samples of at most two pointers. A third finger enters live only, and
// a pointer that merely moves without a press never becomes a candidate.
void ZBEditorControlSurfaceView::PointerTable::Update(const v::Pointer& sample) {
    if (sample.phase == v::Pointer::UP || sample.phase == v::Pointer::CANCEL) {
        candidates.erase(sample.id);
        live.erase(sample.id);
        return;
    }
    if (sample.phase == v::Pointer::DOWN && candidates.size() <= 1)
        candidates[sample.id] = sample;
    live[sample.id] = sample;
}

// Zooms and scrolls so that the container point first caught between the fingers stays between
// them. OnPointers calls this only with exactly two live pointers, which the two iterator reads
// below depend on.
void ZBEditorControlSurfaceView::Pinch() {
    PointerTable& table = mPointers;
    // A second finger cancels a move or resize: the frames go back to where the press found them.
    CancelGesture();
    const v::Pointer& first = table.live.begin()->second;
    const v::Pointer& second = std::next(table.live.begin())->second;
    const glm::vec2 a{first.x, first.y};
    const glm::vec2 b{second.x, second.y};
    v::Pointer centroid = first;
    centroid.x = (a.x + b.x) / 2.0f;
    centroid.y = (a.y + b.y) / 2.0f;
    mPointerView = SampleToView(centroid);
    const float distance = glm::distance(a, b);
    // The value -1 marks a pinch not begun yet; OnPointers sets it whenever two fingers are not
    // both down. The first call stores zoom, distance and centre, and later calls are measured
    // against these rather than against the previous sample, so errors do not add up.
    if (table.pinchDistance == -1.0f) {
        table.pinchZoom = mZoom;
        table.pinchDistance = distance;
        mPressView = mPointerView;
        mPressContainer = ViewToContainer(mPressView);
    }
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // The test avoids dividing by zero when both fingers started on the same spot; such a pinch
    // only scrolls. Otherwise a distance growing from 100 to 150 at a starting zoom of 1 gives
    // 1.5.
    if (table.pinchDistance > 0.0f)
        document->SetZoom(distance * table.pinchZoom / table.pinchDistance);
    // A container point appears at origin + zoom * point, so this solves for the origin. At zoom
    // 2, with the caught point at (50, 40) and the fingers centred on (300, 200), the origin
    // becomes (200, 120).
    ScrollTo(mPointerView - mZoom * mPressContainer);
}

void ZBEditorControlSurfaceView::OnPointers(const std::vector<v::Pointer>& pointers) {
    PointerTable& table = mPointers;
    // Every sample updates the table, also those of other fingers, but after that only the first
    // one drives a gesture.
    for (const v::Pointer& sample : pointers)
        table.Update(sample);
    if (table.candidates.size() == 2 && table.live.size() == 2) {
        Pinch();
        return;
    }
    // Ends any pinch, so the next one records a fresh distance and zoom. The finger that remains
    // does not start dragging, because Pinch left the mode idle and DragSample ignores that mode.
    table.pinchDistance = -1.0f;
    if (pointers.empty())
        return;
    const v::Pointer& sample = pointers.front();
    const bool shift = (sample.modifiers & v::KeyModifier::SHIFT) != 0;
    const bool ctrl = (sample.modifiers & v::KeyModifier::CTRL) != 0;
    const bool alt = (sample.modifiers & v::KeyModifier::ALT) != 0;
    // Both positions must be current before the phase is handled, since the press, drag and
    // release steps read them from these members instead of taking the sample.
    mPointerView = SampleToView(sample);
    mPointerContainer = ViewToContainer(mPointerView);
    switch (sample.phase) {
    case v::Pointer::DOWN:
        PressSample(pointers, shift, alt);
        break;
    case v::Pointer::MOVE:
        DragSample(shift, ctrl, alt);
        break;
    case v::Pointer::UP:
        ReleaseSample(sample);
        break;
    case v::Pointer::CANCEL:
        // An interrupted move or resize leaves nothing behind: no step is recorded for it, so
        // the frames go back to where the press found them.
        CancelGesture();
        break;
    default:
        break;
    }
}

// Settles the selection first and chooses the gesture afterwards, because the saved frames and the
// handle test must describe the selection that will be dragged. A press may end early: for
// panning, for picking a message target or for the context menu.
void ZBEditorControlSurfaceView::PressSample(const std::vector<v::Pointer>& pointers, bool shift, bool alt) {
    const v::Pointer& sample = pointers.front();
    mPressView = mPointerView;
    mPressContainer = mPointerContainer;
    mDragMoved = false;
    // Space has already set this mode in OnKey, so the press only records where the scroll starts
    // and leaves the selection alone.
    if (mGestureMode == Gesture::PAN) {
        mPanStartOrigin = mOrigin;
        UpdateLayout();
        return;
    }
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // Keeps the document while the steps below change it.
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr container = document->GetCurrentContainer();

    // PAGER tabs switch on a press, in the PAGER's parent's coordinates.
    ZBControl::Ptr under = ZBControlSurfaceView::FindControlsAt(
        container->GetChildren(), {mPressContainer.x, mPressContainer.y}, false);
    if (!under.isNull() && under->GetType() == ZBControlType::PAGER && (!mPagerTabsAltOnly || alt)) {
        glm::vec2 local = mPressContainer;
        // Subtracts the frame origin of each ancestor between the PAGER and the current container,
        // which itself is left out because the press is already in its coordinates. A press at
        // (120, 90) on a PAGER in a group at (100, 50) becomes (20, 40).
        for (const ZBControl* ancestor = under->GetParent();
             ancestor != nullptr && ancestor != container.get(); ancestor = ancestor->GetParent()) {
            const Rect frame = ancestor->GetFrame();
            local -= glm::vec2(frame.x, frame.y);
        }
        v::Pointer copy = sample;
        copy.x = local.x;
        copy.y = local.y;
        ZBControlPointerHandler::PointerPager(*under, copy);
        mHost.RefreshPanel();
    }

    const ZBControl::Ptr hit = PickControl(mPressContainer, true);
    // While a target is being picked, the press answers that request and must not alter the
    // selection. The hit may be null when the press lands on empty canvas. Holding Alt skips this
    // and goes on to the normal handling.
    if (!alt && document->IsPickingLocalTarget()) {
        if (mDocumentView != nullptr)
            mDocumentView->CompleteLocalMessagePick(hit);
        else
            document->SetLocalMessageTarget(hit);
        return;
    }

    ZBSelection& selection = document->GetSelection();
    if (selection.IsEmpty()) {
        if (!hit.isNull())
            selection.Add(hit);
    } else {
        // Handles are centred on the block's outline and so reach outside it. Without the margin,
        // a press on the outer half of a handle would count as outside and clear the selection it
        // was meant to resize.
        Rect grown = selection.GetFrame();
        const float margin = kHandleHitRadius / mZoom;
        grown = Rect(grown.x - margin, grown.y - margin, grown.w + 2.0f * margin, grown.h + 2.0f * margin);
        if (Contains(grown, mPressContainer)) {
            if (!hit.isNull()) {
                // Inside the block the selection changes only when no resize cursor shows.
                // Otherwise grabbing a handle that overlaps another control would select that
                // control. Shift toggles the hit; a plain press replaces the selection unless the
                // hit already belongs to it, which lets several controls be dragged together.
                if (shift && mCursorKind == 0) {
                    if (selection.Contains(hit))
                        selection.Remove(hit);
                    else
                        selection.Add(hit);
                } else if (!selection.Contains(hit) && mCursorKind == 0) {
                    selection.Clear();
                    selection.Add(hit);
                }
            }
        } else {
            if (!shift)
                selection.Clear();
            if (!hit.isNull())
                selection.Add(hit);
        }
    }

    // Checked after the selection is updated, so the menu opens for the control under the pointer,
    // and before any gesture is set, so none is left running.
    if (sample.button == v::Pointer::RIGHT) {
        ShowContextMenu(pointers);
        return;
    }
    if (selection.IsEmpty()) {
        mGestureMode = Gesture::BAND;
        return;
    }
    // These must be read after the last selection change above. Cancelling and finishing pair
    // mSavedFrames with mDraggedControls by index, and each resize step starts again from them.
    mSavedFrame = selection.GetFrame();
    mSavedFrames = selection.GetFrames();
    mDraggedControls = selection.GetControls();
    // The pointer's distance from the block's top left corner; subtracting it during a drag keeps
    // the grabbed spot under the pointer instead of making the block jump.
    mGrabOffset = mPressContainer - glm::vec2(mSavedFrame.x, mSavedFrame.y);
    if (alt) {
        mGestureMode = Gesture::LINK;
        return;
    }
    static constexpr std::array<int, 8> kHandleOrder{
        Gesture::RESIZE_TOP,         Gesture::RESIZE_LEFT,         Gesture::RESIZE_RIGHT,
        Gesture::RESIZE_BOTTOM,      Gesture::RESIZE_TOP_LEFT,     Gesture::RESIZE_TOP_RIGHT,
        Gesture::RESIZE_BOTTOM_LEFT, Gesture::RESIZE_BOTTOM_RIGHT,
    };
    const float radius = kHandleHitRadius / mZoom;
    for (int handle : kHandleOrder) {
        if (NearHandle(mSavedFrame, handle, mPressContainer, radius)) {
            mGestureMode = handle;
            return;
        }
    }
    // A press within the margin but neither near a handle nor inside the block starts a band.
    mGestureMode = Contains(mSavedFrame, mPressContainer) ? Gesture::MOVE : Gesture::BAND;
}

// Panning and linking come first because they need no document. The remaining modes recompute
// their result from the press position on each sample, so moving the pointer back undoes what the
// drag did.
void ZBEditorControlSurfaceView::DragSample(bool shift, bool ctrl, bool alt) {
    if (mGestureMode == Gesture::PAN) {
        // Measured in view coordinates, which scrolling does not shift; container coordinates
        // would change with the very origin being set here.
        ScrollTo(mPanStartOrigin + (mPointerView - mPressView));
        return;
    }
    if (mGestureMode == Gesture::LINK) {
        if (!alt)
            mGestureMode = Gesture::IDLE;
        return;
    }
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || mGestureMode == Gesture::IDLE)
        return;
    ZBSelection& selection = document->GetSelection();
    if (mGestureMode == Gesture::BAND) {
        const float left = std::min(mPressContainer.x, mPointerContainer.x);
        const float right = std::max(mPressContainer.x, mPointerContainer.x);
        const float top = std::min(mPressContainer.y, mPointerContainer.y);
        const float bottom = std::max(mPressContainer.y, mPointerContainer.y);
        // Without Shift the selection is rebuilt for each sample, so controls the band no longer
        // touches drop out again. With Shift it only grows.
        if (!shift)
            selection.Clear();
        const ZBControl::ChildList& children = document->GetCurrentContainer()->GetChildren();
        ZBSelection::ControlList collected;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const ZBControl::Ptr& child = *it;
            if (child.isNull() || selection.Contains(child) || child->IsLocked())
                continue;
            const Rect f = child->GetFrame();
            // Any overlap is enough, but touching is not: a band from 0 to 100 leaves out a
            // control that starts at x = 100.
            if (left < f.x + f.w && f.x < right && top < f.y + f.h && f.y < bottom)
                collected.push_back(child);
        }
        selection.AddAll(collected);
        return;
    }
    if (selection.IsEmpty())
        return;
    if (mGestureMode == Gesture::MOVE) {
        float x = mPointerContainer.x - mGrabOffset.x;
        float y = mPointerContainer.y - mGrabOffset.y;
        if (mSnapToGrid) {
            SnapRange(x, mSavedFrame.w, mGridOrigin.x);
            SnapRange(y, mSavedFrame.h, mGridOrigin.y);
        }
        // Applied after snapping, so the axis held back returns exactly to its press position even
        // if that is off the grid. A block pressed at (10, 10) and dragged to (40, 15) ends at
        // (40, 10); with equal distances both axes move.
        if (ctrl) {
            const float dx = std::abs(x - mSavedFrame.x);
            const float dy = std::abs(y - mSavedFrame.y);
            if (dx > dy)
                y = mSavedFrame.y;
            else if (dx < dy)
                x = mSavedFrame.x;
        }
        selection.MoveTo({x, y});
        mDragMoved = true;
        mHost.RefreshPanel();
        return;
    }
    ResizeSelection(shift, ctrl);
}

// Works out a size from the dragged edges, lets Ctrl and Shift adjust it, applies it, then places
// the block so that the proper edge or centre stays fixed. DragSample has already checked that
// there is a document, which this method relies on.
void ZBEditorControlSurfaceView::ResizeSelection(bool shift, bool ctrl) {
    ZBSelection& selection = mDocument.Get()->GetSelection();
    // Starts each step from the press frames. Scaling the frames left by the previous step would
    // pile up rounding and could not recover proportions lost at a tiny size.
    selection.SetFrames(mSavedFrames);
    const int mode = mGestureMode;
    const float X0 = mSavedFrame.x, Y0 = mSavedFrame.y, W0 = mSavedFrame.w, H0 = mSavedFrame.h;
    const float I = mPointerContainer.x, J = mPointerContainer.y;
    const bool left = DragsLeft(mode), right = DragsRight(mode), top = DragsTop(mode),
               bottom = DragsBottom(mode);

    // Each dragged edge follows the pointer at the grab offset, or lands on the grid line the
    // pointer snaps to.
    const auto edge = [this](float pointer, float followed, float gridOrigin) {
        float snapped = pointer;
        if (mSnapToGrid && SnapValue(snapped, gridOrigin))
            return snapped;
        return followed;
    };
    // Take a block at x 100, 50 wide, with its right edge grabbed at 152, so the grab offset is
    // 52. A pointer at 172 gives 172 - 52 + 50 = 170 and a width of 70. If the pointer snaps to a
    // line at 180 instead, the edge lands there and the width is 80.
    float w = W0, h = H0;
    if (left)
        w = X0 + W0 - edge(I, I - mGrabOffset.x, mGridOrigin.x);
    if (right)
        w = edge(I, I - mGrabOffset.x + W0, mGridOrigin.x) - X0;
    if (top)
        h = Y0 + H0 - edge(J, J - mGrabOffset.y, mGridOrigin.y);
    if (bottom)
        h = edge(J, J - mGrabOffset.y + H0, mGridOrigin.y) - Y0;

    const bool horizontal = left || right;
    const bool vertical = top || bottom;
    const bool corner = horizontal && vertical;
    // Ctrl resizes about the centre, so the change counts twice. A width going from 50 to 70
    // becomes 90, and the block from 100 to 150 then spans 80 to 170, which keeps the dragged edge
    // where the pointer put it.
    if (ctrl) {
        if (horizontal)
            w = 2.0f * w - W0;
        if (vertical)
            h = 2.0f * h - H0;
    }
    // Shift keeps the proportions. Width leads whenever a left or right edge is dragged, corners
    // included, and height leads only for the top and bottom handles: a 50 by 20 block drawn to
    // width 100 becomes 40 high.
    if (shift) {
        // A block without extent along the axis the ratio divides by keeps its other size.
        if (horizontal && W0 > 0.0f)
            h = w / W0 * H0;
        else if (!horizontal && H0 > 0.0f)
            w = h / H0 * W0;
    }
    selection.SetFrame(Rect(X0, Y0, w, h));
    // Positions are derived from the size the selection reports, not the one asked for. If a left
    // drag of a block from 100 to 150 ends 30 wide, x becomes 120 and the right edge stays at 150.
    const Rect sized = selection.GetFrame();
    float x = left ? X0 + W0 - sized.w : X0;
    float y = top ? Y0 + H0 - sized.h : Y0;
    if (ctrl) {
        if (horizontal)
            x = X0 + (W0 - sized.w) / 2.0f;
        if (vertical)
            y = Y0 + (H0 - sized.h) / 2.0f;
    }
    // With an edge handle, the axis that follows the ratio was not dragged itself, so it grows
    // evenly to both sides. A corner keeps the opposite corner fixed instead.
    if (shift && !corner) {
        if (vertical)
            x = X0 + (W0 - sized.w) / 2.0f;
        else
            y = Y0 + (H0 - sized.h) / 2.0f;
    }
    selection.MoveTo({x, y});
    mDragMoved = true;
    mHost.RefreshPanel();
}

void ZBEditorControlSurfaceView::ReleaseSample(const v::Pointer& sample) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr) {
        mGestureMode = Gesture::IDLE;
        return;
    }
    const ZBDocument::Ptr keep(document, true);
    ZBSelection& selection = document->GetSelection();
    // The drag ends first: entering a container on a double click clears the selection, and a
    // drag must never leave moved frames without a step.
    FinishDrag();
    if (sample.clickCount == 2) {
        const ZBControl::Ptr container = document->GetCurrentContainer();
        // The type test reads the first selected control, which the count of exactly 1 before it
        // makes sure exists.
        const bool containerSelected = selection.GetCount() == 1 &&
                                       (selection.GetControls().front()->GetType() == ZBControlType::GROUP ||
                                        selection.GetControls().front()->GetType() == ZBControlType::PAGER);
        if (containerSelected) {
            EnterContainer();
        } else if (container != document->GetRoot()) {
            const ZBControl::Point size = container->GetSize();
            const glm::vec2 p = mPointerContainer;
            // The pointer is in the container's coordinates, whose frame starts at (0, 0), so a
            // double click leaves the container only from beyond its bounds. The root is excluded
            // above because it has nothing to leave to.
            if (p.x < 0.0f || p.x > size.x || p.y < 0.0f || p.y > size.y)
                ExitContainer();
        }
    }

    // The mode is still LINK here because FinishDrag leaves modes other than move and resize as
    // they are.
    if (mGestureMode == Gesture::LINK) {
        mGestureMode = Gesture::IDLE;
        ZBControl::Ptr target = PickControl(mPointerContainer, true);
        // A link needs a target with at least one value, since its first entry becomes the
        // destination below, and a selected control cannot be its own target. Sources without
        // values are skipped in the loop.
        if (!target.isNull() && !selection.Contains(target) && !target->GetValueMap().empty() &&
            mDocumentView != nullptr) {
            // Each message is its own step; the steps leave the selection as it is, but a copy
            // keeps the loop safe should they not.
            const ZBSelection::ControlList sources = selection.GetControls();
            for (const ZBControl::Ptr& source : sources) {
                if (source->GetValueMap().empty())
                    continue;
                const std::string key = source->GetPrimaryValueName();
                v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
                message->SetValue(key);
                message->GetTriggers()[key] = ZBTriggerCondition::ANY;
                message->SetDstVar(target->GetValueMap().begin()->first);
                message->SetTarget(target.get());
                mDocumentView->AddLocalMessageToControl(source, message);
            }
        }
    }

    mGestureMode = Gesture::IDLE;
}

// Ends a move or resize and records it at most once. In other modes it only drops the drag state,
// leaving the mode for ReleaseSample to deal with.
void ZBEditorControlSurfaceView::FinishDrag() {
    ZBDocument* document = mDocument.Get();
    if (!IsDragMode(mGestureMode) || document == nullptr) {
        mDraggedControls.clear();
        mDragMoved = false;
        return;
    }
    // Any change of the selection since the press has ended the gesture, so the selection still
    // lists the dragged controls.
    ZBSelection& selection = document->GetSelection();
    const bool changed = !selection.IsEmpty() && !(selection.GetFrame() == mSavedFrame);
    // The new frames must be copied before they are put back. Restoring lets the document view
    // apply the change from the press state, so the recorded step covers the whole drag rather
    // than its last sample.
    const std::vector<Rect> frames = selection.GetFrames();
    if (changed)
        RestoreDraggedFrames();
    // Idle before the step is recorded: what recording does to the selection finds no gesture.
    mGestureMode = Gesture::IDLE;
    mDraggedControls.clear();
    mDragMoved = false;
    // A drag shorter than kMinDragDistance, in container units, is treated as a click: its frames
    // have been restored above and no step is recorded, so a slight shake while selecting moves
    // nothing.
    if (changed && glm::distance(mPressContainer, mPointerContainer) >= kMinDragDistance &&
        mDocumentView != nullptr)
        mDocumentView->SetSelectionFrames(frames);
}

// --- Keys

bool ZBEditorControlSurfaceView::OnKey(const v::Display::KeyEventData& key) {
    const bool down = key.action == v::Display::kKeyDown;
    ZBDocument* document = mDocument.Get();
    switch (key.key) {
    case v::Key::BACKSPACE:
    case v::Key::DELETE:
        if (down && mDocumentView != nullptr)
            mDocumentView->Delete();
        break;
    case v::Key::SPACE:
        if (down) {
            // Panning starts only from idle, so pressing Space during a drag does not replace the
            // mode that its frames need in order to be restored or recorded.
            if (mGestureMode == Gesture::IDLE)
                mGestureMode = Gesture::PAN;
        } else if (key.action == v::Display::kKeyUp && mGestureMode == Gesture::PAN) {
            mGestureMode = Gesture::IDLE;
            if (v::Display* display = mHost.GetMainDisplay())
                display->ResetCursor();
        }
        break;
    case v::Key::RIGHT:
    case v::Key::LEFT:
    case v::Key::DOWN:
    case v::Key::UP: {
        // Arrow keys move through the document view and not the selection directly, by 1 unit or 5
        // with Shift, and without snapping to the grid.
        if (!down || document == nullptr || document->GetSelection().IsEmpty() || mDocumentView == nullptr)
            break;
        const float step = (key.modifiers & v::KeyModifier::SHIFT) != 0 ? 5.0f : 1.0f;
        const Rect frame = document->GetSelection().GetFrame();
        glm::vec2 to{frame.x, frame.y};
        if (key.key == v::Key::RIGHT)
            to.x += step;
        else if (key.key == v::Key::LEFT)
            to.x -= step;
        else if (key.key == v::Key::DOWN)
            to.y += step;
        else
            to.y -= step;
        mDocumentView->MoveSelectionTo({to.x, to.y});
        break;
    }
    default:
        break;
    }
    return true;
}
