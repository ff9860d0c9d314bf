/*
 * Scrolls one content view by turning bar positions between 0 and 1 into content offsets. The bars
 * hold the scroll state: a drag, the wheel or ScrollToVisible changes a position, and
 * UpdateScrollbars derives visibility, knob sizes, margins and the content's place from it. A drag
 * gets there through the Changed event; the other two call it directly, since SetPosition notifies
 * nothing. Frame changes of the panel, container or content lead there as well.
 */
#include "v_gui/v_GUIScrollPanel.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

// NaN gives 0, because std::max keeps its first argument when the comparison is false.
float Clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

// Edges included.
bool Contains(const Rectangle<float>& r, const glm::vec2& p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

} // namespace

// --- Scrollbar

GUIScrollbar::GUIScrollbar() {
    GUIStyle& style = GUIStyle::Get();
    KnobColorOn = style.GetColor("scrollbar.cursor.on");
    KnobColorOff = style.GetColor("scrollbar.cursor.off");
    SetBackgroundColor(style.GetColor("scrollbar.background"));
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::FOCUSABLE, false);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
}

void GUIScrollbar::SetPosition(float position) {
    mPosition = Clamp01(position);
}

void GUIScrollbar::SetKnobSize(float size) {
    mKnobSize = Clamp01(size);
}

// A square bar counts as horizontal. Insets larger than the frame make the length negative, which
// the travel check in OnPointerMove catches.
float GUIScrollbar::GetTrackLength() const {
    const Rectangle<float>& f = GetFrame();
    return IsVertical() ? f.h - Insets.top - Insets.bottom : f.w - Insets.left - Insets.right;
}

// A press anywhere on the bar starts a drag and moves nothing yet. Each move is computed from the
// point and position stored here, not from the previous move, so no rounding adds up.
void GUIScrollbar::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    const glm::vec2 p = ConvertFromGUI({x, y});
    mGrab = {p.x - GetFrame().x, p.y - GetFrame().y};
    mPositionAtGrab = mPosition;
    mDragging = true;
}

void GUIScrollbar::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    if (!mDragging)
        return;
    const glm::vec2 p = ConvertFromGUI({x, y});
    const bool vertical = IsVertical();
    const float along = vertical ? p.y - GetFrame().y - mGrab.y : p.x - GetFrame().x - mGrab.x;
    const float d = GetTrackLength();
    // The part of the track the knob leaves free: a track of 200 and a knob size of 0.25 give 150,
    // so moving 30 units adds 0.2 to the position held at the press.
    const float travel = d - d * mKnobSize;
    // A knob that fills the track has nowhere to go.
    if (travel > 0.0f)
        SetPosition(along / travel + mPositionAtGrab);
    Changed.Notify(this, VoidEventArg());
}

void GUIScrollbar::OnPointerUp(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    mDragging = false;
}

void GUIScrollbar::DrawContent(Graphics2D& g) {
    const Rectangle<float>& f = GetFrame();
    const bool vertical = IsVertical();
    const float track = GetTrackLength();
    const float k = std::floor(mKnobSize * track);
    const float length = vertical ? f.h : f.w;
    const float startInset = vertical ? Insets.top : Insets.left;
    const float endInset = vertical ? Insets.bottom : Insets.right;
    // Keeps the knob between the insets. With a height of 102, insets of 1 and a knob size of
    // 0.25, the track is 100 and the knob 25; position 1 gives 75 + 1 = 76, so the knob ends at
    // 101.
    const float start = std::floor(
        std::min(length - k - endInset, std::max(startInset, (track - k) * mPosition + startInset)));
    Rectangle<float> knob;
    if (vertical)
        knob = {Insets.left, start, f.w - Insets.left - Insets.right, k};
    else
        knob = {start, Insets.top, k, f.h - Insets.top - Insets.bottom};
    g.PushTranslation();
    g.Translate({f.x, f.y});
    g.FillRect(knob, mDragging ? KnobColorOn : KnobColorOff);
    g.PopTranslation();
}

// --- Scroll panel

GUIScrollPanel::GUIScrollPanel() {
    // The parts share the panel's area; only their margins keep the container, the bars and the
    // corner apart.
    SetLayout(new GUILayoutStack());

    mContainer = &Add<GUIView>();
    mContainer->SetName("container");
    mContainer->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    auto* containerLayout = new GUILayoutStack();
    containerLayout->SetDefaultAlignment({GUIAlign::DEFAULT, GUIAlign::DEFAULT});
    mContainer->SetLayout(containerLayout);

    mVertical = &Add<GUIScrollbar>();
    mVertical->SetName("scrollbarV");
    mVertical->SetWidth(13.0f);
    // The order is top, bottom, left, right: this leaves room for the corner below the bar.
    mVertical->SetMargins(0.0f, 13.0f, 0.0f, 0.0f);
    mVertical->SetAlignment(GUIAlign::END, GUIAlign::START);
    mVertical->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    mVertical->Insets = {0.0f, 0.0f, 1.0f, 1.0f};

    mHorizontal = &Add<GUIScrollbar>();
    mHorizontal->SetName("scrollbarH");
    mHorizontal->SetHeight(13.0f);
    mHorizontal->SetMargins(0.0f, 0.0f, 0.0f, 13.0f);
    mHorizontal->SetAlignment(GUIAlign::START, GUIAlign::END);
    mHorizontal->SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
    mHorizontal->Insets = {1.0f, 1.0f, 0.0f, 0.0f};

    mCorner = &Add<GUIView>();
    mCorner->SetName("corner");
    mCorner->SetSize(13.0f, 13.0f);
    mCorner->SetAlignment(GUIAlign::END, GUIAlign::END);
    mCorner->SetBackgroundColor(mVertical->GetBackgroundColor());

    SetFlag(GUIViewFlag::FOCUSABLE, false);
    SetFlag(GUIViewFlag::KEYBOARD_FOCUS, false);
    SetFlag(GUIViewFlag::TAKES_SCROLL, false);
    // Connected once all parts exist, because the handlers run UpdateScrollbars, which uses every
    // one of them.
    mSubscriptions = Subscriptions(FrameChanged.Connect(this, &GUIScrollPanel::OnFrameChanged),
                                   mContainer->FrameChanged.Connect(this, &GUIScrollPanel::OnFrameChanged),
                                   mVertical->Changed.Connect(this, &GUIScrollPanel::OnScrollbarChanged),
                                   mHorizontal->Changed.Connect(this, &GUIScrollPanel::OnScrollbarChanged));
    UpdateScrollbars();
}

GUIScrollPanel::~GUIScrollPanel() = default;

bool GUIScrollPanel::OnFrameChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    UpdateScrollbars();
    return false;
}

bool GUIScrollPanel::OnScrollbarChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    UpdateScrollbars();
    return false;
}

GUIView* GUIScrollPanel::HitTest(const glm::vec2& point, int flag) {
    if (!Contains(GetFrame(), point))
        return nullptr;
    return GUIView::HitTest(point, flag);
}

void GUIScrollPanel::SetContentView(GUIView* view) {
    // The subscription and the pointer are cleared before the removal, so a frame change during it
    // cannot reach the old view through UpdateScrollbars.
    if (mContent != nullptr) {
        mContentSubscription.Disconnect();
        GUIView* old = mContent;
        mContent = nullptr;
        mContainer->RemoveView(old);
    }
    mContent = view;
    if (mContent != nullptr) {
        mContentSubscription = mContent->FrameChanged.Connect(this, &GUIScrollPanel::OnFrameChanged);
        const Rectangle<float>& c = mContent->GetFrame();
        const Rectangle<float>& box = mContainer->GetFrame();
        // Provisional sizes, guarded against division by zero; UpdateScrollbars computes them
        // again with the extra size.
        mVertical->SetKnobSize(c.h > 0.0f ? box.h / c.h : 0.0f);
        mHorizontal->SetKnobSize(c.w > 0.0f ? box.w / c.w : 0.0f);
        mContainer->AddView(mContent);
    }
    // The bars keep their positions, so new content that overflows too opens at the same fraction.
    UpdateScrollbars();
}

void GUIScrollPanel::SetScrollbarPolicy(int vertical, int horizontal) {
    mVerticalPolicy = vertical;
    mHorizontalPolicy = horizontal;
    UpdateScrollbars();
}

// With a container height of 200, content of 400 and an extra 20, position 1 puts the content at
// 200 - 420 = -220, leaving 20 empty units below it.
void GUIScrollPanel::SetExtraSize(float width, float height) {
    mExtraWidth = width;
    mExtraHeight = height;
    UpdateScrollbars();
}

bool GUIScrollPanel::NeedsHorizontalScroll() const {
    return mContent != nullptr && mContent->GetFrame().w > mContainer->GetFrame().w;
}

bool GUIScrollPanel::NeedsVerticalScroll() const {
    return mContent != nullptr && mContent->GetFrame().h > mContainer->GetFrame().h;
}

// Uses the container size of the last layout. A bar that appears narrows the container only in the
// next one, whose frame change runs this again: in a 300 by 200 panel, content of 300 by 400 first
// shows the vertical bar, then the container shrinks to 287 and the horizontal bar follows.
void GUIScrollPanel::UpdateScrollbars() {
    const Rectangle<float> C = mContent != nullptr ? mContent->GetFrame() : Rectangle<float>(0, 0, 0, 0);
    const float ch = mContainer->GetFrame().h;
    const float cw = mContainer->GetFrame().w;
    const float H = C.h + mExtraHeight;
    const float W = C.w + mExtraWidth;

    // A policy hides the bar, not the scrolling: the knob size and offset are still computed
    // below, so the wheel goes on working.
    const auto shown = [](int policy, bool overflows) { return policy == 0 ? overflows : policy == 1; };
    const bool vertical = shown(mVerticalPolicy, H > ch);
    const bool horizontal = shown(mHorizontalPolicy, W > cw);
    mVertical->SetVisible(vertical);
    mHorizontal->SetVisible(horizontal);
    // The corner's width also serves as the record of the bar thickness.
    const float corner = mCorner->GetFrame().w;
    const bool both = vertical && horizontal;
    mCorner->SetVisible(both);
    mVertical->SetMargins(0.0f, both ? corner : 0.0f, 0.0f, 0.0f);
    mHorizontal->SetMargins(0.0f, 0.0f, 0.0f, both ? corner : 0.0f);

    // For a height of 200 and a total of 400 the knob size is 0.5, and position 0.25 puts the
    // content at -200 * 0.25 = -50.
    if (ch < H) {
        mVertical->SetKnobSize(ch / H);
        if (mContent != nullptr)
            mContent->SetY(std::round((ch - H) * mVertical->GetPosition()));
    } else {
        // Without this reset, content that fits now and overflows later would open already
        // scrolled.
        mVertical->SetPosition(0.0f);
        mVertical->SetKnobSize(0.0f);
        if (mContent != nullptr)
            mContent->SetY(0.0f);
    }
    if (cw < W) {
        mHorizontal->SetKnobSize(cw / W);
        if (mContent != nullptr)
            mContent->SetX(std::round((cw - W) * mHorizontal->GetPosition()));
    } else {
        mHorizontal->SetPosition(0.0f);
        mHorizontal->SetKnobSize(0.0f);
        if (mContent != nullptr)
            mContent->SetX(0.0f);
    }

    mContainer->SetMargins(0.0f, horizontal ? corner : 0.0f, 0.0f, vertical ? corner : 0.0f);
    // The extra size is left out: on its own it may show a bar, but it turns on neither clipping
    // nor the wheel.
    const bool overflows = C.w > cw || C.h > ch;
    mContainer->SetFlag(GUIViewFlag::CLIP, overflows);
    SetFlag(GUIViewFlag::TAKES_SCROLL, overflows);
    InvalidateLayouts();
    mUpdated = true;
}

void GUIScrollPanel::OnLayout() {
    // Without the flag every layout would ask for another one without end; it allows a single
    // extra pass per update.
    if (!mUpdated)
        return;
    mUpdated = false;
    InvalidateLayouts();
}

void GUIScrollPanel::OnScroll(float /*x*/, float /*y*/, float /*dx*/, float dy) {
    GUIScrollbar* bar = nullptr;
    if (NeedsVerticalScroll())
        bar = mVertical;
    else if (NeedsHorizontalScroll())
        bar = mHorizontal;
    if (bar == nullptr)
        return;
    // For content of 1000 in a height of 200 the knob size is 0.2, so a dy of -1 moves the content
    // by 800 * 0.2 = 160 units.
    bar->SetPosition(bar->GetPosition() - dy * bar->GetKnobSize());
    UpdateScrollbars();
}

void GUIScrollPanel::ScrollToVisible(const glm::vec2& point) {
    if (mContent == nullptr)
        return;
    const Rectangle<float>& c = mContent->GetFrame();
    if (point.x < 0.0f || point.y < 0.0f || point.x > c.w || point.y > c.h)
        return;
    const float ch = mContainer->GetFrame().h;
    if (c.h > ch) {
        // The offset is zero or negative, so its magnitude is the first visible content
        // coordinate.
        const float o = std::fabs(c.y);
        // The divisor is negative, so points above the view step back and points below step
        // forward. With a height of 200, content of 600 and o = 100, a point at 350 gives (300 -
        // 350) / -400 = 0.125; without extra height the content moves to -150 and the point lies
        // on the bottom edge.
        float step = 0.0f;
        if (point.y < o)
            step = (o - point.y) / (ch - c.h);
        else if (point.y > o + ch)
            step = (o + ch - point.y) / (ch - c.h);
        if (step != 0.0f) {
            mVertical->SetPosition(mVertical->GetPosition() + step);
            UpdateScrollbars();
        }
    }
    const Rectangle<float>& moved = mContent->GetFrame();
    const float cw = mContainer->GetFrame().w;
    if (moved.w > cw) {
        const float o = std::fabs(moved.x);
        float step = 0.0f;
        if (point.x < o)
            step = (o - point.x) / (cw - moved.w);
        else if (point.x > o + cw)
            step = (o + cw - point.x) / (cw - moved.w);
        if (step != 0.0f) {
            mHorizontal->SetPosition(mHorizontal->GetPosition() + step);
            UpdateScrollbars();
        }
    }
}

void GUIScrollPanel::SetScrollbarSize(float size) {
    if (mCorner->GetFrame().w == size)
        return;
    mCorner->SetSize(size, size);
    mHorizontal->SetHeight(size);
    // Both margins leave room for the corner as if both bars were shown; the next UpdateScrollbars
    // fits them to the bars in view.
    mHorizontal->SetMargins(0.0f, 0.0f, 0.0f, size);
    mVertical->SetWidth(size);
    mVertical->SetMargins(0.0f, size, 0.0f, 0.0f);
}

// --- Factories

class scrollPanelViewFactory final : public RegisteredFactory<GUIView, GUIScrollPanel> {
public:
    // Code that creates the panel by name has to use this exact spelling.
    scrollPanelViewFactory() : RegisteredFactory("scrollPanel") {}
};
static scrollPanelViewFactory sScrollPanelFactory;

class scrollbarViewFactory final : public RegisteredFactory<GUIView, GUIScrollbar> {
public:
    scrollbarViewFactory() : RegisteredFactory("scrollbar") {}
};
static scrollbarViewFactory sScrollbarFactory;

} // namespace v
