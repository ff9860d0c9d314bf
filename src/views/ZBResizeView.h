#pragma once

// A small drag handle that changes the height of another view: dragging it up or down by some
// pixels changes the target's height by as many, kept between 100 and 800 pixels (view pixels,
// unscaled by nothing); the width stays. The target is not retained: it is reached through a view
// link, so a handle that outlives it does nothing. While hovered the handle shows the resize
// cursor of its display (vertical for a handle wider than high, else horizontal); a handle taken
// out of its parent under the pointer gives the cursor back at once. Position and size of the
// handle are its user's. Main thread only; nothing fails.

#include "v_gui/v_GUIView.h"

#include <glm/vec2.hpp>

class ZBResizeView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBResizeView>;

    /// The target's height range.
    static constexpr float kMinimumHeight = 100.0f;
    static constexpr float kMaximumHeight = 800.0f;
    /// The display's cursor kinds: vertical and horizontal resize.
    static constexpr int kVerticalResizeCursor = 8;
    static constexpr int kHorizontalResizeCursor = 7;

    /// A handle for the target (may be null); takes pointers and tracks hovering.
    explicit ZBResizeView(v::GUIView* target);
    ~ZBResizeView() override;

    v::GUIView* GetTarget() const { return mTarget.Get(); }

    /// Remembers the pointer and the target's size.
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    /// Sets the target's height to its height at the press plus the pointer's way down, clamped.
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnHoverBegin() override;
    void OnHoverEnd() override;
    /// Out of the tree the handle is no longer under the pointer: its cursor goes.
    void OnRemoved() override;
    /// A small grey dot in the middle.
    void DrawContent(v::Graphics2D& g) override;

private:
    /// Pops the resize cursor from the display it was pushed on, when it was.
    void ReleaseCursor();

    v::GUIViewLink<v::GUIView> mTarget;
    glm::vec2 mPressPoint{0.0f, 0.0f};
    glm::vec2 mPressSize{0.0f, 0.0f};
    bool mPressed = false;
    bool mCursorPushed = false;
    /// The display the cursor was pushed on: a removed handle has no GUI to find it through.
    v::Display* mCursorDisplay = nullptr;
};
