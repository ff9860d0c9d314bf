// The pointer pass of the play-mode view: queueing, binding pointers to controls, the hit test
// and the per-control lists that the pointer handler dispatches and scripts read.

#include "surface/ZBControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBControlGeometry.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"
#include "v_base/v_Align.h"
#include "v_base/v_Time.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

using Point = ZBControl::Point;
using Rect = v::Rectangle<float>;

// Each key is a function-local static, built on the first call and reused, so the hit test does
// not construct keys for every control it visits.
const ZBPropertyKey& VisibleKey() {
    static const ZBPropertyKey key("visible");
    return key;
}

const ZBPropertyKey& PointersFrameKey() {
    static const ZBPropertyKey key("frame");
    return key;
}

const ZBPropertyKey& InteractiveKey() {
    static const ZBPropertyKey key("interactive");
    return key;
}

// A cancel counts as an end exactly like a release: either one unbinds the pointer, is filed under
// the ended samples and leaves the queue after its pass.
bool IsEnding(const v::Pointer& sample) {
    return sample.phase == v::Pointer::UP || sample.phase == v::Pointer::CANCEL;
}

// Folds a newer sample of a pointer into its queued one that no pass has seen yet. False when the
// newer one must wait for a later pass: the release (or cancel) of a press, and a press after a
// release, so that every press and every release is dispatched. A press that moves stays a press,
// at the newer place; what comes after a release other than a press is dropped.
bool FoldInto(v::Pointer& queued, const v::Pointer& sample) {
    // A true result tells the caller that the newer sample needs no place of its own. A false one
    // leaves the queued sample untouched and makes the caller append the newer one to the waiting
    // samples.
    if (queued.phase == v::Pointer::DOWN) {
        if (IsEnding(sample) || sample.phase == v::Pointer::DOWN)
            return false;
        queued = sample;
        // The assignment above also copied the phase of the move. Without putting DOWN back, the
        // press would be filed under the continuing pointers and the control would never see it
        // begin.
        queued.phase = v::Pointer::DOWN;
        return true;
    }
    if (IsEnding(queued))
        return sample.phase != v::Pointer::DOWN;
    // Over a move or a stationary sample the newest one wins outright, phase included. Positions
    // in between are lost, and a release takes effect in the very next pass.
    queued = sample;
    return true;
}

// Inside the regular polygon with n vertices in the frame of size (w, h), the first at the start
// angle, by the even-odd crossing rule.
bool InsidePolygon(int n, float startDegrees, float w, float h, float px, float py) {
    // The vertices lie on the ellipse that fits the frame, because x and y are scaled by their own
    // half sizes. A frame that is not square therefore gives a stretched polygon. With n = 3,
    // start 0 and a 100 by 100 frame they are about (100, 50), (25, 93.3) and (25, 6.7).
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    const float t0 = ZBControlGeometry::Radians(startDegrees);
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    bool inside = false;
    // The index j trails i by one and starts at the last vertex, so the edge that closes the
    // polygon is tested too.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float xi = hw + hw * std::cos(t0 + static_cast<float>(i) * step);
        const float yi = hh + hh * std::sin(t0 + static_cast<float>(i) * step);
        const float xj = hw + hw * std::cos(t0 + static_cast<float>(j) * step);
        const float yj = hh + hh * std::sin(t0 + static_cast<float>(j) * step);
        // The first test accepts only edges that straddle py, which also rules out a zero divisor.
        // In the triangle above, the point (50, 60) meets two such edges, at x = 82.7 and x = 25.
        // Only the first lies to its right, so the flag flips once and the point is inside.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The child of the GRID whose frame centre (in document space) is nearest to the point; the GRID
// itself without children.
ZBControl::Ptr NearestCell(const ZBControl::Ptr& grid, const Point& point) {
    ZBControl::Ptr best = grid;
    float bestDistance = std::numeric_limits<float>::max();
    for (const ZBControl::Ptr& cell : grid->GetChildren()) {
        const Rect frame = cell->GetPropertyRectangle(PointersFrameKey(), Rect());
        const Point centre = cell->LocalToGlobal(Point{frame.x + frame.w / 2.0f, frame.y + frame.h / 2.0f});
        const float distance = std::hypot(centre.x - point.x, centre.y - point.y);
        // The comparison is strict, so of two cells at the same distance the earlier child is
        // kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = cell;
        }
    }
    return best;
}

} // namespace

// --- Pointer pass

void ZBControlSurfaceView::OnPointers(const std::vector<v::Pointer>& pointers) {
    for (const v::Pointer& sample : pointers) {
        // Once a pointer has waiting samples, newer ones must join the end of that line, or they
        // would overtake the release ahead of them. A press, release and press arriving before one
        // pass leave DOWN pending and UP, DOWN waiting, which takes three passes to dispatch.
        if (const auto later = mLaterPointers.find(sample.id); later != mLaterPointers.end()) {
            // Reading the last element relies on waiting lists never being empty; the pass erases
            // a list as soon as it has taken its last sample.
            if (!FoldInto(later->second.back(), sample))
                later->second.push_back(sample);
            continue;
        }
        const auto pending = mPendingPointers.find(sample.id);
        if (pending == mPendingPointers.end())
            mPendingPointers.emplace(sample.id, sample);
        else if (!FoldInto(pending->second, sample))
            mLaterPointers[sample.id].push_back(sample);
    }
}

void ZBControlSurfaceView::Update() {
    ProcessPointers();
}

// Bindings are dropped without sending a release to the bound controls. The creation times stay
// behind, and the next full pass sweeps out those whose pointers are neither bound nor queued.
void ZBControlSurfaceView::ResetPointers() {
    mPendingPointers.clear();
    mLaterPointers.clear();
    mControlPointers.clear();
    mPointerCaptures.clear();
}

// The raw pointer is only compared, never followed. The queued sample of a held pointer stays, so
// the next pass binds it afresh to whatever control lies under it.
void ZBControlSurfaceView::ReleaseControlPointers(const ZBControl* control) {
    std::erase_if(mPointerCaptures, [control](const auto& entry) { return entry.second.get() == control; });
}

void ZBControlSurfaceView::ProcessPointers() {
    // Without a document or a root the queue is left as it is, and later samples go on folding
    // into it.
    ZBDocument* document = GetDocument();
    if (document == nullptr)
        return;
    const ZBControl::Ptr root = document->GetRoot();
    if (!root)
        return;
    // Up to this point the lists of the previous pass remain readable through GetControlPointers
    // and GetPointers.
    mControlPointers.clear();
    UpdateLayout();
    // The creation times of pointers that are neither bound nor queued any more are no longer
    // listed anywhere: the lists that named them went with the last pass.
    std::erase_if(mPointerCreationTimes, [this](const auto& entry) {
        return mPointerCaptures.count(entry.first) == 0 && mPendingPointers.count(entry.first) == 0;
    });

    for (const auto& [id, pending] : mPendingPointers) {
        // The work is done on a copy because a held pointer stays queued across passes. Its entry
        // must keep view coordinates, or the next pass would convert an already converted
        // position.
        v::Pointer sample = pending;
        const Point point = PointerToDocument(pending.x, pending.y);
        sample.x = point.x;
        sample.y = point.y;
        const bool ending = IsEnding(sample);

        const ZBControl::Ptr under = FindControlsAt(root->GetChildren(), point, true);
        ZBControl::Ptr captured;
        if (const auto it = mPointerCaptures.find(id); it != mPointerCaptures.end()) {
            // The control is copied out before the binding is erased, so the code below can still
            // deliver the final sample to it.
            captured = it->second;
            if (ending)
                mPointerCaptures.erase(it);
        }
        // A held pointer that touches nothing remains queued and is tried again in each pass, so
        // dragging it onto a control later binds it there.
        if (!under && !captured)
            continue;

        ZBControl::Ptr target;
        if (under == captured || !captured) {
            target = under;
        } else if (captured->GetPropertyBool("grabFocus", false)) {
            // A container that grabs the focus hands the pointer to a control inside it.
            const bool inside = under && captured->IsContainer() && captured->FindByID(under->GetID(), true);
            // A grabbing control keeps the pointer even after it slides off the frame; the only
            // way out is to a control nested inside it.
            target = inside ? under : captured;
        } else {
            // A control that does not grab lets the pointer go to whatever lies under it, unless
            // an ancestor grabs the focus. The nearest such ancestor then takes the pointer,
            // wherever it has moved.
            target = under;
            for (ZBControl* ancestor = captured->GetParent(); ancestor != nullptr;
                 ancestor = ancestor->GetParent()) {
                if (!ancestor->GetPropertyBool("grabFocus", false))
                    continue;
                // Looked up again from the root, which is no candidate itself.
                const ZBControl::Ptr found = root->FindByID(ancestor->GetID(), true);
                target = found ? found : under;
                break;
            }
        }
        // This lets a pointer slide across the cells of a grabbing grid. Moving from cell A to
        // cell B finds the grid as A's ancestor, then B as the nearest cell. Beyond the grid's
        // edge the closest cell still holds the pointer.
        if (target && target->GetType() == ZBControlType::GRID && target->GetPropertyBool("grabFocus", false))
            target = NearestCell(target, point);

        if (target && target == captured) {
            AddControlPointer(captured, sample);
            continue;
        }
        // The control being left gets a release made from the current sample, so its touch ends
        // even though the pointer is still down. Erasing by id does nothing if the ending already
        // removed the binding.
        if (captured) {
            v::Pointer left = sample;
            left.phase = v::Pointer::UP;
            AddControlPointer(captured, left);
            mPointerCaptures.erase(id);
        }
        // A pointer that ends is not bound again, so a release over another control reaches only
        // the control that held it.
        if (target && !ending) {
            // The time must be set before the sample is added, because the lists are sorted by it.
            // It restarts whenever the pointer changes control. The new control gets the sample in
            // its own phase, so a pointer sliding in is listed as continuing, not as begun.
            mPointerCreationTimes[id] = v::GetMillis();
            AddControlPointer(target, sample);
            mPointerCaptures[id] = target;
        }
    }

    // Ended pointers are not counted, so a control whose last touch was released in this pass goes
    // to 0 here.
    for (auto& [control, lists] : mControlPointers)
        control->SetTouchCount(static_cast<int32_t>(lists.began.size() + lists.continuing.size()));

    mPointerHandler.ProcessPointers(mControlPointers, mPointerCreationTimes);

    for (auto it = mPendingPointers.begin(); it != mPendingPointers.end();) {
        if (IsEnding(it->second)) {
            it = mPendingPointers.erase(it);
        } else {
            // A held pointer stays queued and is dispatched again in each pass without new input.
            // Changing its phase keeps a press from being dispatched twice.
            it->second.phase = v::Pointer::STATIONARY;
            ++it;
        }
    }
    // A sample that waited for this pass is the one of the next.
    for (auto it = mLaterPointers.begin(); it != mLaterPointers.end();) {
        std::vector<v::Pointer>& waiting = it->second;
        // Only one waiting sample per pointer moves up in each pass. It replaces the stationary
        // entry of a held pointer, or creates the entry anew if a release was just removed.
        mPendingPointers[it->first] = waiting.front();
        waiting.erase(waiting.begin());
        it = waiting.empty() ? mLaterPointers.erase(it) : std::next(it);
    }
}

void ZBControlSurfaceView::AddControlPointer(const ZBControl::Ptr& control, const v::Pointer& sample) {
    v::Pointer local = sample;
    // Samples arrive in document coordinates and are stored in the control's own, so the same
    // pointer can have different positions in the lists of two controls.
    const Point point = control->GlobalToLocal(Point{sample.x, sample.y});
    local.x = point.x;
    local.y = point.y;

    auto entry = std::find_if(mControlPointers.begin(), mControlPointers.end(),
                              [&control](const auto& item) { return item.first == control; });
    if (entry == mControlPointers.end()) {
        mControlPointers.emplace_back(control, ZBControlPointerLists());
        entry = std::prev(mControlPointers.end());
    }
    ZBControlPointerLists& lists = entry->second;
    std::vector<v::Pointer>& list = IsEnding(local)                   ? lists.ended
                                    : local.phase == v::Pointer::DOWN ? lists.began
                                                                      : lists.continuing;
    // Newest first: before the first element created earlier; equal times stay ahead.
    const double created = GetPointerCreationTime(local.id);
    // With creation times 300 and 100 in the list, a pointer created at 200 goes in front of the
    // 100, and a second one created at 300 goes behind the first.
    const auto position = std::find_if(list.begin(), list.end(), [this, created](const v::Pointer& other) {
        return GetPointerCreationTime(other.id) < created;
    });
    list.insert(position, local);
}

ZBControl::Point ZBControlSurfaceView::PointerToDocument(float x, float y) const {
    return ViewToDocument(x, y);
}

// An unknown id yields 0, which sorts it behind pointers with a real creation time.
double ZBControlSurfaceView::GetPointerCreationTime(int id) const {
    const auto it = mPointerCreationTimes.find(id);
    return it != mPointerCreationTimes.end() ? it->second : 0.0;
}

// Null means that the control had no pointer in the latest pass. The result points into the pass's
// own storage, so it must not be kept beyond the next pass or reset.
const ZBControlPointerLists* ZBControlSurfaceView::GetControlPointers(const ZBControl& control) const {
    const auto entry = std::find_if(mControlPointers.begin(), mControlPointers.end(),
                                    [&control](const auto& item) { return item.first.get() == &control; });
    return entry != mControlPointers.end() ? &entry->second : nullptr;
}

ZBPointerSource::PointerList ZBControlSurfaceView::GetPointers(const ZBControl& control) const {
    PointerList records;
    const ZBControlPointerLists* lists = GetControlPointers(control);
    if (lists == nullptr)
        return records;
    // The records come out as begun, continuing, then ended, newest first within each group. They
    // are copies and outlive the next pass.
    for (const auto* list : {&lists->began, &lists->continuing, &lists->ended}) {
        for (const v::Pointer& sample : *list)
            records.push_back(ZBPointerRecord{sample.id, sample.x, sample.y, sample.phase,
                                              GetPointerCreationTime(sample.id), sample.time});
    }
    return records;
}

// --- Hit test

ZBControl::Ptr ZBControlSurfaceView::FindControlsAt(const ZBControl::ChildList& controls,
                                                    const ZBControl::Point& point, bool interactiveOnly) {
    // Children are tried from last to first, so where siblings overlap the later one wins.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const ZBControl::Ptr& control = *it;
        // An invisible control is skipped together with its whole subtree.
        if (!control->GetPropertyBool(VisibleKey(), false))
            continue;
        const Rect frame = control->GetPropertyRectangle(PointersFrameKey(), Rect());
        // All four edges count as inside. Failing here also skips the children, so a part of a
        // child that sticks out of its container cannot be hit.
        if (point.x < frame.x || point.x > frame.x + frame.w || point.y < frame.y ||
            point.y > frame.y + frame.h)
            continue;
        if (control->IsContainer()) {
            // Child frames are relative to the container. For a container at (100, 50), the point
            // (130, 65) is tested against its children as (30, 15).
            const Point inner{point.x - frame.x, point.y - frame.y};
            ZBControl::Ptr found;
            if (control->GetType() == ZBControlType::PAGER) {
                const int page = control->GetCurrentPage();
                const ZBControl::ChildList& pages = control->GetChildren();
                // Only the current page can be hit. It is passed on as a list of one, so that its
                // own visibility and frame are tested too; an index out of range leaves just the
                // pager itself.
                if (page >= 0 && static_cast<size_t>(page) < pages.size())
                    found = FindControlsAt(ZBControl::ChildList{pages[static_cast<size_t>(page)]}, inner,
                                           interactiveOnly);
            } else {
                found = FindControlsAt(control->GetChildren(), inner, interactiveOnly);
            }
            if (found)
                return found;
        }
        // This test comes after the children, so a container that is not interactive still passes
        // hits on to the interactive controls inside it.
        if (interactiveOnly && !control->GetPropertyBool(InteractiveKey(), false))
            continue;
        // A miss in the corner of a round or pointed shape does not end the search, and siblings
        // underneath can still be hit.
        if (HitTestShape(*control, point))
            return control;
    }
    return ZBControl::Ptr();
}

bool ZBControlSurfaceView::HitTestShape(const ZBControl& control, const ZBControl::Point& point) {
    const Rect frame = control.GetPropertyRectangle(PointersFrameKey(), Rect());
    const float px = point.x - frame.x;
    const float py = point.y - frame.y;
    const float hw = frame.w / 2.0f;
    const float hh = frame.h / 2.0f;
    const float x = px - hw;
    const float y = py - hh;
    const float d = std::sqrt(x * x + y * y);
    switch (control.GetType()) {
    case ZBControlType::RADIAL: {
        // The ring runs from a quarter of the width to half of it: with a width of 200, distances
        // from 50 to 100 count. The height matters only for the centre.
        if (d < hw / 2.0f || d > hw)
            return false;
        float a = ZBControlGeometry::Degrees(std::atan2(y, x));
        // The arc tangent gives negative angles for half of the circle; adding a full turn makes
        // -90 into 270 before the gap test.
        if (a < 0.0f)
            a += ZBControlGeometry::kTurn;
        return !ZBControlGeometry::InRadialGap(control.GetOrientation(), a);
    }
    case ZBControlType::ENCODER:
        return hw / 2.0f <= d && d <= hw;
    case ZBControlType::RADAR:
        return d <= hw;
    case ZBControlType::BUTTON:
        switch (control.GetPropertyInt("shape", 0)) {
        case ZBControlShape::CIRCLE:
            return hw > 0.0f && hh > 0.0f && (y / hh) * (y / hh) + (x / hw) * (x / hw) <= 1.0f;
        case ZBControlShape::DIAMOND:
            // In a 100 by 60 frame, an offset of (25, 15) from the centre gives 0.5 + 0.5 and just
            // hits, while (30, 15) gives 1.1 and misses. The size checks come first to avoid
            // dividing by zero.
            return hw > 0.0f && hh > 0.0f && std::fabs(y) / hh + std::fabs(x) / hw <= 1.0f;
        case ZBControlShape::TRIANGLE:
            return InsidePolygon(3, ZBControlGeometry::Direction(control.GetOrientation()), frame.w, frame.h,
                                 px, py);
        case ZBControlShape::PENTAGON:
            return InsidePolygon(5, ZBControlGeometry::Direction(control.GetOrientation()), frame.w, frame.h,
                                 px, py);
        case ZBControlShape::HEXAGON:
            return InsidePolygon(6, ZBControlGeometry::Direction(control.GetOrientation()), frame.w, frame.h,
                                 px, py);
        default:
            // The whole frame counts. FindControlsAt has already tested the rectangle, which this
            // method does not do itself.
            return true;
        }
    default:
        return true;
    }
}
