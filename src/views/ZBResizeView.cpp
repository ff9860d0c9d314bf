/*
 * Turns a drag into a height change of the linked view. The press records the pointer and the
 * target's size, and each move computes the height from those, not from the previous move.
 * Separately, hovering pushes a resize cursor, which ReleaseCursor pops once, whether the hover
 * ends or the handle is removed first.
 */
#include "views/ZBResizeView.h"

#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"

#include <algorithm>

namespace {

constexpr float kDotRadius = 2.5f;
const v::ColorRGBA kDotColour{0.5f, 0.5f, 0.5f, 0.5f};

v::Display* DisplayOf(const v::GUIView& view) {
    v::GUI* gui = view.GetGUI();
    return gui != nullptr ? gui->GetDisplay() : nullptr;
}

} // namespace

ZBResizeView::ZBResizeView(v::GUIView* target) : mTarget(target) {
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(v::GUIViewFlag::HOVER_TRACKING, true);
}

ZBResizeView::~ZBResizeView() = default;

void ZBResizeView::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    v::GUIView* target = mTarget.Get();
    mPressed = target != nullptr;
    if (!mPressed)
        return;
    mPressPoint = {x, y};
    mPressSize = {target->GetFrame().w, target->GetFrame().h};
}

void ZBResizeView::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float y) {
    v::GUIView* target = mTarget.Get();
    if (!mPressed || target == nullptr)
        return;
    // Pressed at y 5 with a height of 300, a move to y 45 gives 340; a move to y 605 would give
    // 900 and is held at 800.
    target->SetSize(mPressSize.x,
                    std::clamp(mPressSize.y + y - mPressPoint.y, kMinimumHeight, kMaximumHeight));
}

void ZBResizeView::OnHoverBegin() {
    v::Display* display = DisplayOf(*this);
    // Cursors are pushed and popped in pairs, so a second push before the pop would leave one
    // behind.
    if (display == nullptr || mCursorPushed)
        return;
    const v::Rectangle<float>& frame = GetFrame();
    display->PushCursor(frame.w > frame.h ? kVerticalResizeCursor : kHorizontalResizeCursor);
    mCursorPushed = true;
    mCursorDisplay = display;
}

void ZBResizeView::OnHoverEnd() {
    ReleaseCursor();
}

void ZBResizeView::OnRemoved() {
    v::GUIView::OnRemoved();
    ReleaseCursor();
}

void ZBResizeView::ReleaseCursor() {
    v::Display* display = mCursorDisplay;
    if (!mCursorPushed || display == nullptr)
        return;
    // The state is cleared first, so a second call, such as a hover end after the removal, pops
    // nothing.
    mCursorPushed = false;
    mCursorDisplay = nullptr;
    display->PopCursor();
}

void ZBResizeView::DrawContent(v::Graphics2D& g) {
    const v::Rectangle<float>& frame = GetFrame();
    g.FillCircle({frame.x + frame.w / 2.0f, frame.y + frame.h / 2.0f}, kDotRadius * GetScale(), kDotColour);
}
