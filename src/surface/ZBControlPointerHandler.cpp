/*
 * Turns the pointer samples of a frame into values of the touched controls. ProcessPointers picks
 * one sample for each touched control that is not a GRID and hands it to Dispatch, which offers it
 * to the control's script first and then to the behaviour of the control's type. The behaviours
 * map the position to "x", "y" or a page. They keep no state of their own: the driving pointer,
 * the relative start flag and the pointer reference live in the control and carry a drag from one
 * frame to the next. GRIDs only have their "touch" count written, before and after the other
 * controls are dispatched.
 */
#include "surface/ZBControlPointerHandler.h"

#include "model/ZBControlEnvironment.h"
#include "model/ZBControlGeometry.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"
#include "model/ZBScript.h"
#include "v_base/v_Align.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace {

using Rect = v::Rectangle<float>;

using Geometry = ZBControlGeometry;

// Half the cursor of faders and XY pads: the inset of the usable area on every side.
constexpr float kHalfCursor = 12.5f;
// The inset of a button's position value on every side.
constexpr float kButtonInset = 3.0f;

// What the "buttonType" property selects: MOMENTARY acts on both down and up, TOGGLE_RELEASE flips
// on up only and TOGGLE_PRESS on down only.
struct ButtonType {
    enum Type : int32_t { MOMENTARY = 0, TOGGLE_RELEASE = 1, TOGGLE_PRESS = 2 };
};
struct Response {
    enum Type : int32_t { ABSOLUTE = 0, RELATIVE = 1 };
};
// Values of "pointerPriority". The choice in ProcessPointers tests only for OLDEST, so any other
// number works like NEWEST.
struct PointerPriority {
    enum Type : int32_t { OLDEST = 0, NEWEST = 1 };
};

// The key is built on the first call and reused, so the behaviours do not build it again for every
// sample.
const ZBPropertyKey& FrameKey() {
    static const ZBPropertyKey key("frame");
    return key;
}

Rect FrameOf(const ZBControl& control) {
    return control.GetPropertyRectangle(FrameKey(), Rect());
}

// A fraction of a length that may be 0: a length without room gives the middle, so no NaN or
// infinity reaches a value.
float Fraction(float offset, float length) {
    return length > 0.0f ? offset / length : 0.5f;
}

// The position along the orientation's value axis over the rectangle; nothing for an orientation
// outside NORTH..WEST.
std::optional<float> LinearPosition(int32_t orientation, const Rect& r, float sx, float sy) {
    // The result is not clamped. For NORTH with y 100 and height 200, a sample at 150 gives 1 - 50
    // / 200 = 0.75, and one at 50, above the rectangle, gives 1.25.
    switch (orientation) {
    case v::Orientation::NORTH:
        return 1.0f - Fraction(sy - r.y, r.h);
    case v::Orientation::EAST:
        return Fraction(sx - r.x, r.w);
    case v::Orientation::SOUTH:
        return Fraction(sy - r.y, r.h);
    case v::Orientation::WEST:
        return 1.0f - Fraction(sx - r.x, r.w);
    default:
        return std::nullopt;
    }
}

Rect Inset(const Rect& r, float inset) {
    return Rect(r.x + inset, r.y + inset, std::max(r.w - 2.0f * inset, 0.0f),
                std::max(r.h - 2.0f * inset, 0.0f));
}

// The angle of the sample around the frame's centre: degrees, 0 right, 90 down, in 0..360.
float PointerAngle(const Rect& frame, const v::Pointer& sample) {
    float a = Geometry::Degrees(
        std::atan2(sample.y - (frame.y + frame.h / 2.0f), sample.x - (frame.x + frame.w / 2.0f)));
    // atan2 gives negative angles above the centre, so straight up comes as -90 and becomes 270.
    if (a < 0.0f)
        a += Geometry::kTurn;
    return a;
}

// The shared start of a relative drag with the current position (px, py): true when the caller
// moves the value from the reference, which the caller then advances. A down or a new pointer
// restarts the drag, and its first move only takes the reference.
bool RelativeDragApplies(ZBControl& control, const v::Pointer& sample, float px, float py) {
    // The reference is left as the former drag had it, so a caller may read it only after this
    // function has returned true.
    if (sample.phase == v::Pointer::DOWN || sample.id != control.GetDrivingPointer()) {
        control.SetDrivingPointer(sample.id);
        control.SetRelativeStart(true);
        return false;
    }
    // Lifting the pointer moves nothing: the value stays where the last move put it.
    if (sample.phase != v::Pointer::MOVE)
        return false;
    // Two moves are needed before a value changes: the first stores its position here, the second
    // is measured against it. Touching a control away from its value therefore causes no jump.
    if (control.IsRelativeStart()) {
        control.SetRelativeStart(false);
        control.SetPointerReference(px, py);
        return false;
    }
    return true;
}

bool IsRelative(const ZBControl& control) {
    return control.GetPropertyInt("response", Response::ABSOLUTE) == Response::RELATIVE;
}

// The factor is a percentage: 100 moves the value as far as the pointer, 50 half as far. Without
// the property the factor is 0 and a relative drag leaves the value in place.
float ResponseScale(const ZBControl& control) {
    return static_cast<float>(control.GetPropertyInt("responseFactor", 0)) * 0.01f;
}

void SetTouch(ZBControl& control, int32_t count) {
    control.SetValue("touch", count, ZBValueSource::TOUCH);
}

// The behaviour of each type; types without one are missing.
using Behaviour = void (*)(ZBControl&, const v::Pointer&);
// A type that is missing here still gets its script call and its "touch" value in Dispatch.
const std::map<uint32_t, Behaviour>& Behaviours() {
    static const std::map<uint32_t, Behaviour> table = {
        {ZBControlType::BUTTON, &ZBControlPointerHandler::PointerButton},
        {ZBControlType::FADER, &ZBControlPointerHandler::PointerFader},
        {ZBControlType::XY, &ZBControlPointerHandler::PointerXY},
        {ZBControlType::RADIAL, &ZBControlPointerHandler::PointerRadial},
        {ZBControlType::ENCODER, &ZBControlPointerHandler::PointerEncoder},
        {ZBControlType::RADAR, &ZBControlPointerHandler::PointerRadar},
        {ZBControlType::RADIO, &ZBControlPointerHandler::PointerRadio},
        {ZBControlType::PAGER, &ZBControlPointerHandler::PointerPager},
    };
    return table;
}

// The grid's own pointers and those of its direct children, so a grid touched once itself and once
// on each of two cells counts 3. Deeper descendants are not included.
int32_t GridCount(const ZBControl& grid) {
    int32_t count = grid.GetTouchCount();
    for (const ZBControl::Ptr& cell : grid.GetChildren())
        count += cell->GetTouchCount();
    return count;
}

} // namespace

ZBControlPointerHandler::PointerList ZBControlPointerHandler::GetPointers(const ZBControl& control) const {
    // Without a play view, or while the editor is shown, a control has no pointers to report.
    if (mPlayView == nullptr || control.GetEnvironment().IsEditorShown())
        return PointerList();
    return mPlayView->GetPointers(control);
}

// --- Frame

void ZBControlPointerHandler::ProcessPointers(const ZBControlPointerTable& table,
                                              const ZBPointerCreationTimes& created) {
    // The GRIDs touched in this frame, by themselves or through a cell.
    std::vector<ZBControl::Ptr> grids;
    // Enters each grid once however many of its cells are touched, so its "touch" is written once
    // per pass and not once per cell.
    const auto enter = [&grids](ZBControl* grid) {
        const bool known = std::any_of(grids.begin(), grids.end(), [grid](const ZBControl::Ptr& entered) {
            return entered.get() == grid;
        });
        if (!known)
            grids.push_back(ZBControl::Ptr(grid, true));
    };
    for (const auto& entry : table) {
        ZBControl::Ptr control = entry.first;
        if (control->GetType() == ZBControlType::GRID)
            enter(control.get());
        else if (ZBControl* parent = control->GetParent();
                 parent != nullptr && parent->GetType() == ZBControlType::GRID)
            enter(parent);
    }
    // The grids' counts go out before any cell is dispatched, so a cell's script or behaviour
    // already finds its grid touched. A count of 0 is held back for the pass after the cells.
    for (ZBControl::Ptr& grid : grids) {
        const int32_t count = GridCount(*grid);
        if (count != 0)
            SetTouch(*grid, count);
    }

    for (const auto& [entered, lists] : table) {
        ZBControl::Ptr control = entered;
        if (control->GetType() == ZBControlType::GRID)
            continue;
        // Points into the table's lists, so the table must stay unchanged until Dispatch has
        // returned.
        const v::Pointer* chosen = nullptr;
        // One sample per control and frame. If one pointer is dragging while another lands, OLDEST
        // takes the dragging one and the other setting the one that landed. Ended pointers come
        // last either way, so an up is passed on only when the control has no beginning or
        // continuing pointer in the table.
        if (control->GetPropertyInt("pointerPriority", PointerPriority::OLDEST) != PointerPriority::OLDEST) {
            for (const auto* list : {&lists.began, &lists.continuing, &lists.ended}) {
                if (chosen == nullptr && !list->empty())
                    chosen = &list->front();
            }
        } else {
            for (const auto* list : {&lists.continuing, &lists.began, &lists.ended}) {
                if (chosen == nullptr && !list->empty())
                    chosen = &list->back();
            }
        }
        if (chosen == nullptr)
            continue;
        // The creation time is passed only to the script's table; a pointer without an entry gets
        // 0.
        const auto time = created.find(chosen->id);
        Dispatch(*control, *chosen, time != created.end() ? time->second : 0.0);
    }

    // Counted afresh after the cells are done and written even when 0, which is how a grid learns
    // that its last pointer has gone.
    for (ZBControl::Ptr& grid : grids)
        SetTouch(*grid, GridCount(*grid));
}

void ZBControlPointerHandler::Dispatch(ZBControl& control, const v::Pointer& sample, double created) {
    ZBScript& script = control.GetScriptRuntime();
    // When the script's call returns true, the sample is used up: neither the type's behaviour nor
    // the writes of "touch" below take place. The script sees only the chosen sample, even if more
    // pointers are on the control.
    if (script.HasCallback(ZBScript::ON_POINTER)) {
        const PointerList dispatched{
            ZBPointerRecord{sample.id, sample.x, sample.y, sample.phase, created, sample.time}};
        const ZBControl* self = &control;
        if (script.CallWithTable(ZBScript::ON_POINTER,
                                 [&](lua_State* L) { ZBPointersToLua(L, *self, dispatched); }))
            return;
    }
    // A touch is announced before the value it changes, while a count of 0 is written only after
    // the behaviour has run. Whoever follows the values thus sees "touch" enclose the changes of
    // "x" and "y".
    if (control.GetTouchCount() != 0)
        SetTouch(control, control.GetTouchCount());
    const auto& behaviours = Behaviours();
    if (const auto it = behaviours.find(control.GetType()); it != behaviours.end())
        it->second(control, sample);
    SetTouch(control, control.GetTouchCount());
}

// --- Buttons, faders, radials, encoders

void ZBControlPointerHandler::PointerButton(ZBControl& control, const v::Pointer& sample) {
    // The value written for "on" is 1, or the pointer's position with "valuePosition". For an EAST
    // button 106 wide, a press 28 from the left gives (28 - 3) / 100 = 0.25.
    const int32_t type = control.GetPropertyInt("buttonType", ButtonType::MOMENTARY);
    float h = 1.0f;
    if (control.GetPropertyBool("valuePosition", false))
        h = LinearPosition(control.GetOrientation(), Inset(FrameOf(control), kButtonInset), sample.x,
                           sample.y)
                .value_or(1.0f);
    const float current = control.GetValueFloat("x");
    // Moves write nothing, and down and up count only with the "press" or "release" property set.
    // A momentary button with "press" alone keeps its value after the pointer is lifted. Toggles
    // take any value above 0 as on.
    if (sample.phase == v::Pointer::DOWN && control.GetPropertyBool("press", false)) {
        if (type == ButtonType::MOMENTARY)
            control.SetValue("x", h, ZBValueSource::TOUCH);
        else if (type == ButtonType::TOGGLE_PRESS)
            control.SetValue("x", current > 0.0f ? 0.0f : h, ZBValueSource::TOUCH);
    } else if (sample.phase == v::Pointer::UP && control.GetPropertyBool("release", false)) {
        if (type == ButtonType::MOMENTARY)
            control.SetValue("x", 0.0f, ZBValueSource::TOUCH);
        else if (type == ButtonType::TOGGLE_RELEASE)
            control.SetValue("x", current > 0.0f ? 0.0f : h, ZBValueSource::TOUCH);
    }
}

void ZBControlPointerHandler::PointerFader(ZBControl& control, const v::Pointer& sample) {
    Rect r = FrameOf(control);
    // With a cursor the travel ends half a cursor short of each side: a length of 225 leaves 200,
    // and a pointer 62.5 from the start of an EAST fader gives 0.25. The inset is half of
    // ZBControlMetrics::kCursorSize, so the two must change together.
    if (control.GetPropertyBool("cursor", false))
        r = Inset(r, kHalfCursor);
    const float position = LinearPosition(control.GetOrientation(), r, sample.x, sample.y).value_or(0.0f);
    if (!IsRelative(control)) {
        control.SetValue("x", position, ZBValueSource::TOUCH);
        return;
    }
    // Only the first half of the reference is used here; the second is passed back unchanged.
    if (!RelativeDragApplies(control, sample, position, control.GetPointerReferenceY()))
        return;
    // At a factor of 50, a value of 0.4 and a pointer going from 0.2 to 0.6 give 0.4 + 0.5 * 0.4 =
    // 0.6.
    const float next =
        control.GetValueFloat("x") + ResponseScale(control) * (position - control.GetPointerReferenceX());
    // The reference follows every move, so each move adds its own step only. Left at the start, it
    // would add the whole distance again each time.
    control.SetPointerReference(position, control.GetPointerReferenceY());
    control.SetValue("x", next, ZBValueSource::TOUCH);
}

void ZBControlPointerHandler::PointerRadial(ZBControl& control, const v::Pointer& sample) {
    const float a = PointerAngle(FrameOf(control), sample);
    // Turned so that the arc starts at 0 and runs to the sweep; the rest of the turn is the gap,
    // its first half nearer the end of the arc.
    constexpr float kNorthStart = Geometry::RadialStart(v::Orientation::NORTH);
    constexpr float kSweep = Geometry::kRadialSweep;
    // Measures the angle from the start of the NORTH arc, wrapped into one turn; the control's
    // rotation is then taken off and wrapped likewise.
    float b = a < kNorthStart ? a + (Geometry::kTurn - kNorthStart) : a - kNorthStart;
    b -= Geometry::Rotation(control.GetOrientation());
    if (b < 0.0f)
        b += Geometry::kTurn;
    // If the sweep were 300, b 150 would give 0.5, while in the gap 320 would hold the end at 1
    // and 340 the start at 0.
    float d = b <= kSweep ? b / kSweep : b <= (kSweep + Geometry::kTurn) / 2.0f ? 1.0f : 0.0f;
    if (control.GetPropertyBool("inverted", false))
        d = 1.0f - d;

    if (IsRelative(control)) {
        // The relative drag keeps its reference in degrees, the absolute one below as a position
        // from 0 to 1, both in the same field.
        if (!RelativeDragApplies(control, sample, b, control.GetPointerReferenceY()))
            return;
        float last = control.GetPointerReferenceX();
        if (std::fabs(b - last) > kSweep)
            last = Geometry::kTurn - last;
        const float next = control.GetValueFloat("x") + ResponseScale(control) * (b - last) / kSweep;
        control.SetPointerReference(b, control.GetPointerReferenceY());
        control.SetValue("x", next, ZBValueSource::TOUCH);
        return;
    }
    // A drag may not jump across the gap: a position more than half the arc away from the last
    // accepted one is ignored.
    if (sample.phase == v::Pointer::DOWN || sample.id != control.GetDrivingPointer())
        control.SetPointerReference(d, control.GetPointerReferenceY());
    // Set only after the test above, which needs the former pointer to notice a new one.
    control.SetDrivingPointer(sample.id);
    // With the reference at 0.95, a pointer crossing the gap to 0 is ignored and the reference
    // stays, so the drag resumes once the pointer is back at 0.45 or more. The first sample of a
    // drag has just set the reference and so passes.
    if (std::fabs(d - control.GetPointerReferenceX()) > 0.5f)
        return;
    control.SetPointerReference(d, control.GetPointerReferenceY());
    control.SetValue("x", d, ZBValueSource::TOUCH);
}

void ZBControlPointerHandler::PointerEncoder(ZBControl& control, const v::Pointer& sample) {
    float e = PointerAngle(FrameOf(control), sample) - Geometry::DirectionInTurn(control.GetOrientation());
    if (e < 0.0f)
        e += Geometry::kTurn;
    // From here on the position is a share of the full turn, starting at the orientation's
    // direction.
    e /= Geometry::kTurn;
    const float c = control.GetValueFloat("x");
    float v = e;
    if (IsRelative(control)) {
        if (!RelativeDragApplies(control, sample, e, control.GetPointerReferenceY()))
            return;
        // From 0.95 to 0.05 the plain difference is -0.9; the correction makes it 0.1, the short
        // way round.
        float g = e - control.GetPointerReferenceX();
        // A step across the zero direction.
        if (std::fabs(g) > 0.5f)
            g += g < 0.0f ? 1.0f : -1.0f;
        // The value runs round like the knob: 0.95 plus 0.1 becomes 0.05. As the step is at most
        // half a turn, one correction is enough for factors up to 200 when the value starts within
        // 0..1.
        v = c + ResponseScale(control) * g;
        if (v < 0.0f)
            v += 1.0f;
        else if (v > 1.0f)
            v -= 1.0f;
        control.SetPointerReference(e, control.GetPointerReferenceY());
    }
    control.SetValue("x", v, ZBValueSource::TOUCH);
    const float change = v - c;
    // "y" reports the direction of the turn as 1 or -1, taken from the value read before the
    // write. If nothing moved, it keeps the last direction.
    if (std::fabs(change) > 0.0f) {
        float direction = change > 0.0f ? 1.0f : -1.0f;
        // A jump across the zero direction is a step the other way.
        if (std::fabs(change) > 0.8f)
            direction = -direction;
        control.SetValue("y", direction, ZBValueSource::TOUCH);
    }
}

// --- XY pads, radars, radios, pagers

void ZBControlPointerHandler::PointerXY(ZBControl& control, const v::Pointer& sample) {
    // Inset on every side whether or not a cursor is shown, unlike the fader.
    const Rect r = Inset(FrameOf(control), kHalfCursor);
    const float u = Fraction(sample.x - r.x, r.w);
    const float w = Fraction(sample.y - r.y, r.h);
    float x = u;
    float y = w;
    // Orientation mirrors the axes and never swaps them. A pointer a quarter in from the left and
    // the top gives (0.25, 0.75) for NORTH, (0.75, 0.25) for SOUTH, (0.75, 0.75) for WEST and
    // (0.25, 0.25) otherwise.
    switch (control.GetOrientation()) {
    case v::Orientation::NORTH:
        y = 1.0f - w;
        break;
    case v::Orientation::SOUTH:
        x = 1.0f - u;
        break;
    case v::Orientation::WEST:
        x = 1.0f - u;
        y = 1.0f - w;
        break;
    default:
        break;
    }
    if (IsRelative(control)) {
        if (!RelativeDragApplies(control, sample, x, y))
            return;
        const float scale = ResponseScale(control);
        const float nextX = control.GetValueFloat("x") + scale * (x - control.GetPointerReferenceX());
        const float nextY = control.GetValueFloat("y") + scale * (y - control.GetPointerReferenceY());
        // Must come before x and y are overwritten: the reference holds pointer positions, not
        // values.
        control.SetPointerReference(x, y);
        x = nextX;
        y = nextY;
    }
    // A lock stops only the write. In a relative drag the reference moves on for the locked axis
    // too, so unlocking it midway brings no jump.
    if (!control.GetPropertyBool("lockX", false))
        control.SetValue("x", x, ZBValueSource::TOUCH);
    if (!control.GetPropertyBool("lockY", false))
        control.SetValue("y", y, ZBValueSource::TOUCH);
}

void ZBControlPointerHandler::PointerRadar(ZBControl& control, const v::Pointer& sample) {
    const Rect frame = FrameOf(control);
    const float dx = sample.x - frame.x - frame.w / 2.0f;
    const float dy = sample.y - frame.y - frame.h / 2.0f;
    // Distances in frame sizes; a frame without size has the pointer at its centre.
    const float rx = frame.w > 0.0f ? dx / frame.w : 0.0f;
    const float ry = frame.h > 0.0f ? dy / frame.h : 0.0f;
    // The frame's edge lies at 0.5, which the doubling below turns into 1. In a frame of 200 by
    // 200 a pointer 50 right of the centre gives 0.25 and "x" 0.5; a corner gives about 1.41.
    const float distance = std::sqrt(rx * rx + ry * ry);
    float angle = Geometry::Degrees(std::atan2(dy, dx));
    if (angle < 0.0f)
        angle += Geometry::kTurn;
    angle -= Geometry::DirectionInTurn(control.GetOrientation());
    if (angle < 0.0f)
        angle += Geometry::kTurn;
    if (!control.GetPropertyBool("lockX", false))
        control.SetValue("x", 2.0f * distance, ZBValueSource::TOUCH);
    if (!control.GetPropertyBool("lockY", false))
        control.SetValue("y", angle / Geometry::kTurn, ZBValueSource::TOUCH);
}

void ZBControlPointerHandler::PointerRadio(ZBControl& control, const v::Pointer& sample) {
    const int32_t steps = control.GetPropertyInt("steps", 2);
    const float position =
        LinearPosition(control.GetOrientation(), FrameOf(control), sample.x, sample.y).value_or(0.0f);
    // Truncated toward zero, then held inside 0..steps - 1 (a clamp that cannot overflow).
    const float scaled = std::trunc(static_cast<float>(steps) * position);
    // With 4 steps a position of 0.6 gives 2.4 and cell 2, while 1.0 gives 4 and is held to cell
    // 3. The bounds are tested as floats because converting a float outside the integer's range is
    // undefined.
    const int32_t index = scaled <= 0.0f                        ? 0
                          : scaled >= static_cast<float>(steps) ? steps - 1
                                                                : static_cast<int32_t>(scaled);
    control.SetValue("x", index, ZBValueSource::TOUCH);
}

void ZBControlPointerHandler::PointerPager(ZBControl& control, const v::Pointer& sample) {
    const int32_t count = static_cast<int32_t>(control.GetChildren().size());
    // With fewer than two pages there is nothing to switch to.
    if (!control.GetPropertyBool("tabbar", false) || count < 2)
        return;
    const Rect frame = FrameOf(control);
    const float px = sample.x - frame.x;
    const float py = sample.y - frame.y;
    const float size = static_cast<float>(control.GetPropertyInt("tabbarSize", 1));
    const int32_t orientation = control.GetOrientation();
    bool onBar = false;
    float t = 0.0f;
    // t counts in tabs along the bar: with 3 tabs over a width of 300, a pointer at 150 gives 1.5,
    // the second tab. An orientation outside the four leaves onBar false and changes nothing.
    switch (orientation) {
    case v::Orientation::NORTH:
        onBar = py <= size;
        t = Fraction(px, frame.w / static_cast<float>(count));
        break;
    case v::Orientation::SOUTH:
        onBar = frame.h - size <= py && py <= frame.h;
        t = Fraction(px, frame.w / static_cast<float>(count));
        break;
    case v::Orientation::EAST:
        onBar = frame.w - size <= px && px <= frame.w;
        t = Fraction(py, frame.h / static_cast<float>(count));
        break;
    case v::Orientation::WEST:
        onBar = px <= size;
        t = Fraction(py, frame.h / static_cast<float>(count));
        break;
    default:
        break;
    }
    // The phase is not asked for, so without the double tap condition below, sliding along the bar
    // switches pages too.
    if (!onBar)
        return;
    const float truncated = std::trunc(t);
    int32_t index = truncated <= 0.0f                            ? 0
                    : truncated >= static_cast<float>(count - 1) ? count - 1
                                                                 : static_cast<int32_t>(truncated);
    // A WEST bar counts from the bottom up: of 3 tabs the topmost is page 2.
    if (orientation == v::Orientation::WEST)
        index = count - 1 - index;
    const bool editor = control.GetEnvironment().IsEditorShown();
    // In the editor one tap is enough. Elsewhere "tabbarDoubleTap" asks for a click count of
    // exactly 2, so a third quick tap does not switch again.
    if (!editor && control.GetPropertyBool("tabbarDoubleTap", false) && sample.clickCount != 2)
        return;
    control.SetCurrentPage(index, ZBValueSource::TOUCH);
}
