#pragma once

// A scroll panel shows one content view through a clipping container and moves it with a
// vertical bar on the right and a horizontal bar at the bottom, with a corner square where they
// meet. The content is moved by setting its position to whole units; nothing is drawn offset.
// A scrollbar is a track with a knob whose position and size are fractions from 0 to 1, dragged
// relative to where the press began. Positions and knob sizes are always clamped to 0..1; nothing
// here fails or logs. Main thread only.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <glm/vec2.hpp>

namespace v {

class GUIScrollbar : public GUIView {
public:
    using Ptr = RefPtr<GUIScrollbar>;

    /// Takes pointers and hover, no focus on click; background "scrollbar.background".
    GUIScrollbar();
    ~GUIScrollbar() override = default;

    /// Notified with the bar as sender on every drag move, also when the position stays.
    Event<VoidEventArg> Changed;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerCancel(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) override {}
    void OnLayout() override {}
    void DrawContent(Graphics2D& g) override;

    /// Clamps to 0..1 and stores; notifies nothing.
    void SetPosition(float position);
    float GetPosition() const { return mPosition; }
    /// Clamps to 0..1 and stores.
    void SetKnobSize(float size);
    float GetKnobSize() const { return mKnobSize; }
    bool IsDragging() const { return mDragging; }
    /// Taller than wide; decided anew at every use.
    bool IsVertical() const { return GetFrame().h > GetFrame().w; }
    /// The length of the track the knob travels along.
    float GetTrackLength() const;

    /// Space between the bar's edges and its track.
    GUIInsets Insets{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA KnobColorOn;
    ColorRGBA KnobColorOff;

private:
    glm::vec2 mGrab{0.0f, 0.0f};
    float mPositionAtGrab = 0.0f;
    float mPosition = 0.0f;
    float mKnobSize = 0.1f;
    bool mDragging = false;
};

class GUIScrollPanel : public GUIView {
public:
    using Ptr = RefPtr<GUIScrollPanel>;

    /// Container, vertical bar, horizontal bar and corner, both policies 0 (when needed).
    GUIScrollPanel();
    ~GUIScrollPanel() override;

    /// Null when the point lies outside the panel (edges included), so content scrolled out of
    /// sight is never hit; otherwise the base hit test.
    GUIView* HitTest(const glm::vec2& point, int flag) override;
    /// The vertical delta moves the vertical bar when the content is taller, else the horizontal
    /// one when it is wider, by one knob length per unit; positive moves toward the start.
    void OnScroll(float x, float y, float dx, float dy) override;
    /// Bars updated while the panel was being laid out changed margins the finished layout has
    /// already taken as valid: the panel and its parent are laid out once more.
    void OnLayout() override;

    /// Replaces the content view (null: none) and updates the bars.
    void SetContentView(GUIView* view);
    GUIView* GetContentView() const { return mContent; }
    /// 0 shown when needed, 1 always, any other value never.
    void SetScrollbarPolicy(int vertical, int horizontal);
    int GetVerticalPolicy() const { return mVerticalPolicy; }
    int GetHorizontalPolicy() const { return mHorizontalPolicy; }
    /// Shows, hides and sizes the bars and the corner, moves the content to the bars' positions
    /// and keeps flag 10 (takes scroll) equal to whether the content overflows.
    void UpdateScrollbars();
    /// Scrolls just far enough that the point (content coordinates) comes into view.
    void ScrollToVisible(const glm::vec2& point);
    /// Whether the content is wider (taller) than the container, extra size not added.
    bool NeedsHorizontalScroll() const;
    bool NeedsVerticalScroll() const;
    /// Thickness of both bars and size of the corner.
    void SetScrollbarSize(float size);
    /// Added to the content's size when overflow and knob sizes are computed.
    void SetExtraSize(float width, float height);

    GUIView* GetContainer() const { return mContainer; }
    GUIScrollbar* GetVerticalScrollbar() const { return mVertical; }
    GUIScrollbar* GetHorizontalScrollbar() const { return mHorizontal; }
    GUIView* GetCorner() const { return mCorner; }

private:
    bool OnFrameChanged(void* sender, VoidEventArg& arg);
    bool OnScrollbarChanged(void* sender, VoidEventArg& arg);

    GUIPart<GUIView> mContent;
    GUIPart<GUIView> mContainer;
    GUIPart<GUIScrollbar> mVertical;
    GUIPart<GUIScrollbar> mHorizontal;
    GUIPart<GUIView> mCorner;
    int mVerticalPolicy = 0;
    int mHorizontalPolicy = 0;
    float mExtraWidth = 0.0f;
    float mExtraHeight = 0.0f;
    bool mUpdated = false;
    Subscriptions mSubscriptions;
    /// The content's frame event, replaced with the content.
    Subscription mContentSubscription;
};

} // namespace v
