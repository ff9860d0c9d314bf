#pragma once

// A split view divides its area between two panes, side by side or stacked, with a draggable
// divider between them. The split is a ratio from 0 to 1: at 0 only the second pane shows, at 1
// only the first. Dragging the divider changes the ratio; a double click on it collapses the
// smaller side or restores the ratio from before the collapse. Owners fill the panes with their
// own views (RemoveAllViews, AddView) and may hide the second pane and the divider. Nothing here
// fails: ratios are clamped. Main thread only.

#include "v_gui/v_GUIView.h"

namespace v {

/// The divider: a black bar with a grey dot that shows a resize cursor while hovered.
class GUISplitViewSplitter : public GUIView {
public:
    using Ptr = RefPtr<GUISplitViewSplitter>;

    GUISplitViewSplitter() = default;
    ~GUISplitViewSplitter() override = default;

    /// Pushes the vertical-resize cursor (8) when wider than high, else the horizontal one (7).
    void OnHoverBegin() override;
    void OnHoverEnd() override;
    void DrawContent(Graphics2D& g) override;
};

class GUISplitView : public GUIView {
public:
    using Ptr = RefPtr<GUISplitView>;

    /// Side by side at ratio 0.5; first pane, splitter and second pane as children.
    GUISplitView();
    ~GUISplitView() override;

    /// The split view itself is hit on the visible divider, so it receives the press.
    GUIView* HitTest(const glm::vec2& point, int flag) override;
    /// A release with click count 2 on the divider collapses or restores; other batches go to
    /// the per-pointer operations.
    void OnPointers(const std::vector<Pointer>& pointers) override;
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    /// A cancelled pointer ends a drag.
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;

    /// Clamps to 0..1; 0 hides the first pane, 1 the second, anything between shares the space
    /// by weights ratio x 100 and 100 - ratio x 100.
    void SetSplit(float ratio);
    float GetSplit() const { return mRatio; }
    /// Non-zero stacks the panes; the divider becomes 9 x the view scale thick.
    void SetVertical(int vertical);
    int GetVertical() const { return mVertical; }
    /// The ratio a double click restores; 0.5 until the first collapse.
    float GetSavedSplit() const { return mSavedRatio; }
    bool IsDragging() const { return mDragging; }

    GUIView* GetFirstPane() const { return mFirstPane; }
    GUIView* GetSecondPane() const { return mSecondPane; }
    GUISplitViewSplitter* GetSplitter() const { return mSplitter; }

private:
    /// The pointer (GUI space) in this view's own coordinates.
    glm::vec2 ToLocal(float x, float y) const;
    bool OnSplitter(const glm::vec2& local) const;

    float mRatio = 0.5f;
    float mSavedRatio = 0.5f;
    GUIPart<GUIView> mFirstPane;
    GUIPart<GUIView> mSecondPane;
    GUIPart<GUISplitViewSplitter> mSplitter;
    GUISizing mFirstSizing{GUISizing::FILL, GUISizing::FILL, 50.0f, 50.0f};
    GUISizing mSecondSizing{GUISizing::FILL, GUISizing::FILL, 50.0f, 50.0f};
    bool mDragging = false;
    int mVertical = 0;
};

} // namespace v
