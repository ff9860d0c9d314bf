/*
 * Places a document's current container in a scrolled, zoomed canvas view and keeps its
 * scrollbars, grid origin and settings in step. The scroll state is mScrollPosition, the fraction
 * of the container lying at the viewport's centre; UpdateLayout derives the viewport, the limits,
 * mOrigin and the bars from it. Wheel, scrollbar, pinch and CenterOn input is turned into a wanted
 * origin, which ScrollTo converts back into that fraction before laying out again. A view
 * coordinate is mOrigin plus mZoom times a container coordinate. The document owns the zoom and
 * the current container, and its events bring the view's copies up to date.
 */
#include "editor/ZBEditorControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBControlType.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Wheel zoom: the zoom is multiplied by e to the delta times this.
constexpr float kWheelZoomRate = 0.5f;
// At most this much of the container (in pixels at UI scale 1) must stay inside the viewport.
constexpr float kKeepInView = 128.0f;
// Rulers are this thick at UI scale 1.
constexpr float kRulerThickness = 20.0f;

// The fallback covers both a host without a config and a key the config lacks, so callers need no
// null check of their own.
template <typename T>
T ReadSetting(const ZBEditorHost& host, const char* key, const T& fallback) {
    const v::Config* config = host.GetEnvironmentConfig();
    return config != nullptr ? config->GetValue<T>(key, fallback) : fallback;
}

// Without a display the keys count as up, so a modifier is never taken as held.
bool IsDown(const v::Display* display, int left, int right) {
    return display != nullptr && (display->IsKeyDown(left) != 0 || display->IsKeyDown(right) != 0);
}

} // namespace

// The order matters: the settings are read before UpdateGridOrigin, which divides by the grid
// step, and UpdateLayout is not called here because it uses the bars and the corner without
// checking that they exist.
ZBEditorControlSurfaceView::ZBEditorControlSurfaceView(ZBEditorHost& host, ZBEditorDocumentView* owner,
                                                       ZBDocument* document)
    : mHost(host), mDocumentView(owner), mDocument(document),
      mLogger(v::GetLogger("zb.EditorControlSurfaceView")) {
    SetBackgroundColor(v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(v::GUIViewFlag::TAKES_SCROLL, true);
    SetFlag(v::GUIViewFlag::FOCUSABLE, true);
    SetFlag(v::GUIViewFlag::CLIP, true);
    SetLayout(new v::GUILayoutStack());
    ReadSettings();
    if (document != nullptr)
        mZoom = document->GetZoom();
    mDocumentSubscriptions = Subscribe(document);
    UpdateGridOrigin();
    BuildContextMenus();

    mVerticalBar = &Add<v::GUIScrollbar>();
    mVerticalBar->SetWidth(kScrollbarSize);
    mVerticalBar->SetSizing(0, 0, 1.0f, 1.0f);
    mVerticalBar->SetAlignment(v::GUIAlign::END, v::GUIAlign::DEFAULT);
    // Both bars and the corner start hidden; UpdateLayout shows them once the frame and the
    // container have a size.
    mVerticalBar->SetVisible(false);
    mHorizontalBar = &Add<v::GUIScrollbar>();
    mHorizontalBar->SetHeight(kScrollbarSize);
    mHorizontalBar->SetSizing(0, 0, 1.0f, 1.0f);
    mHorizontalBar->SetAlignment(v::GUIAlign::DEFAULT, v::GUIAlign::END);
    mHorizontalBar->SetVisible(false);
    mCorner = &Add<v::GUIView>();
    mCorner->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    mCorner->SetSize(kScrollbarSize, kScrollbarSize);
    mCorner->SetAlignment(v::GUIAlign::END, v::GUIAlign::END);
    mCorner->SetVisible(false);
    for (v::GUIScrollbar* bar : {mVerticalBar, mHorizontalBar})
        mSubscriptions += bar->Changed.Connect(this, &ZBEditorControlSurfaceView::OnScrollbarChanged);

    if (v::Display* display = mHost.GetMainDisplay()) {
        mSubscriptions += display->MagnifyEvent.Connect(this, &ZBEditorControlSurfaceView::OnMagnify);
        mSubscriptions += display->CursorMoveEvent.Connect(this, &ZBEditorControlSurfaceView::OnCursorMove);
    }
    if (v::NotificationQueue* queue = mHost.GetEnvironmentQueue())
        mSubscriptions += queue->Connect(this, &ZBEditorControlSurfaceView::OnConfigNotification);
}

ZBEditorControlSurfaceView::~ZBEditorControlSurfaceView() {
    // A menu still shown, and the shell's Create menu, outlive the canvas: none may call it later.
    mSubscriptions.Clear();
    mDocumentSubscriptions.Clear();
    mCreateMenuSubscription.Disconnect();
}

// --- Document

v::Subscriptions ZBEditorControlSurfaceView::Subscribe(ZBDocument* document) {
    if (document == nullptr)
        return {};
    return v::Subscriptions(
        document->SizeChanged.Connect(this, &ZBEditorControlSurfaceView::OnDocumentResized),
        document->ZoomChanged.Connect(this, &ZBEditorControlSurfaceView::OnZoomChanged),
        document->ContainerChanged.Connect(this, &ZBEditorControlSurfaceView::OnContainerChanged),
        document->GetSelection().Connect(this, &ZBEditorControlSurfaceView::OnSelectionChanged));
}

// Also takes null: the subscriptions to the former document are replaced by empty ones, the zoom
// stays as it was, and the layout and grid calls return early. The request to recentre then waits
// for the next document.
void ZBEditorControlSurfaceView::SetDocument(ZBDocument* document) {
    mDocument.Reset();
    mDocument.Set(document);
    mDocumentSubscriptions = Subscribe(document);
    mSelectionOutlines.Forget();
    if (document != nullptr)
        mZoom = document->GetZoom();
    mRecentre = true;
    UpdateLayout();
    UpdateGridOrigin();
}

bool ZBEditorControlSurfaceView::OnDocumentResized(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    UpdateLayout();
    UpdateGridOrigin();
    return false;
}

bool ZBEditorControlSurfaceView::OnZoomChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // mZoom is a copy of the document's zoom and has to be refreshed before UpdateLayout, which
    // computes the extents and limits from it.
    if (ZBDocument* document = mDocument.Get())
        mZoom = document->GetZoom();
    UpdateLayout();
    UpdateGridOrigin();
    return false;
}

bool ZBEditorControlSurfaceView::OnContainerChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    if (ZBDocument* document = mDocument.Get()) {
        const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
        // Entering a container of the size last centred keeps the scroll position.
        if (size.x != mRememberedContainerSize.x || size.y != mRememberedContainerSize.y)
            mRecentre = true;
    }
    UpdateLayout();
    UpdateGridOrigin();
    return false;
}

void ZBEditorControlSurfaceView::ReadSettings() {
    mGridVisible = ReadSetting<bool>(mHost, "editor.grid", true);
    mGridStyle = ReadSetting<int>(mHost, "editor.grid.style", 0);
    ReadGridStep();
    mSnapToGrid = ReadSetting<bool>(mHost, "editor.grid.snap", true);
    mGridColor =
        v::ColorRGBA::FromHexString(ReadSetting<std::string>(mHost, "editor.grid.color", "FFFFFF33"));
    mRulersVisible = ReadSetting<bool>(mHost, "editor.rulers", true);
    mPagerTabsAltOnly = ReadSetting<bool>(mHost, "editor.nav.group.alt", false);
}

void ZBEditorControlSurfaceView::ReadGridStep() {
    const int step = ReadSetting<int>(mHost, "editor.grid.step", 20);
    // UpdateGridOrigin divides by this step, so a configured value outside the range is replaced
    // by the nearest bound, with a warning, instead of being used as it is.
    const float clamped = std::clamp(static_cast<float>(step), kMinGridStep, kMaxGridStep);
    if (clamped != static_cast<float>(step)) {
        poco_warning(mLogger, Poco::format("Grid step %d is outside %d..%d; using %d.", step,
                                           static_cast<int>(kMinGridStep), static_cast<int>(kMaxGridStep),
                                           static_cast<int>(clamped)));
    }
    mGridStep = clamped;
}

// Reads the changed setting again from the config, with the same fallback as ReadSettings; a
// default changed in one place must be changed in the other. Values that others are derived from
// need a further step: the grid step moves the grid origin, and the rulers resize the viewport.
void ZBEditorControlSurfaceView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    const std::string& key = notification->GetKey();
    if (key == "editor.grid") {
        mGridVisible = ReadSetting<bool>(mHost, "editor.grid", true);
    } else if (key == "editor.grid.style") {
        mGridStyle = ReadSetting<int>(mHost, "editor.grid.style", 0);
    } else if (key == "editor.grid.step") {
        ReadGridStep();
        UpdateGridOrigin();
    } else if (key == "editor.grid.snap") {
        mSnapToGrid = ReadSetting<bool>(mHost, "editor.grid.snap", true);
    } else if (key == "editor.grid.color") {
        mGridColor =
            v::ColorRGBA::FromHexString(ReadSetting<std::string>(mHost, "editor.grid.color", "FFFFFF33"));
    } else if (key == "editor.rulers") {
        mRulersVisible = ReadSetting<bool>(mHost, "editor.rulers", true);
        UpdateLayout();
    } else if (key == "editor.nav.group.alt") {
        mPagerTabsAltOnly = ReadSetting<bool>(mHost, "editor.nav.group.alt", false);
    }
}

// --- View, scrolling and zoom

float ZBEditorControlSurfaceView::GetRulerThickness() const {
    return mRulersVisible ? kRulerThickness * GetScale() : 0.0f;
}

void ZBEditorControlSurfaceView::OnLayout() {
    UpdateLayout();
}

// Steps build on each other: bar visibility decides the viewport, the viewport decides the scroll
// limits, and the limits decide origin and knobs. Must run after anything that changes the frame,
// zoom, container or rulers.
void ZBEditorControlSurfaceView::UpdateLayout() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const float W = GetFrame().w;
    const float H = GetFrame().h;
    const float Z = mZoom;
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    const float R = GetRulerThickness();

    // An axis scrolls whenever both the view and the zoomed container have a length on it, even if
    // the container fits, because it may be pushed about until only the part kept in view remains.
    mCanScrollHorizontally = W > 0.0f && Z * size.x > 0.0f;
    mCanScrollVertically = H > 0.0f && Z * size.y > 0.0f;
    mCanScroll = mCanScrollHorizontally || mCanScrollVertically;
    mHorizontalBar->SetVisible(mCanScrollHorizontally);
    mVerticalBar->SetVisible(mCanScrollVertically);
    mVerticalBar->SetMargins(R, 0.0f, 0.0f, 0.0f);
    mHorizontalBar->SetMargins(0.0f, 0.0f, R, 0.0f);
    // With both bars shown, each stops short of the corner piece so that they do not overlap where
    // they meet.
    if (mCanScrollHorizontally && mCanScrollVertically) {
        mCorner->SetVisible(true);
        mVerticalBar->SetHeight(H - R - mCorner->GetFrame().h);
        mHorizontalBar->SetWidth(W - R - mCorner->GetFrame().w);
    } else {
        mCorner->SetVisible(false);
        mVerticalBar->SetHeight(H - R);
        mHorizontalBar->SetWidth(W - R);
    }
    const float v = mVerticalBar->IsVisible() ? mVerticalBar->GetFrame().w : 0.0f;
    const float h = mHorizontalBar->IsVisible() ? mHorizontalBar->GetFrame().h : 0.0f;
    // What is left between rulers and bars, never negative. With a frame 800 wide, rulers of 20
    // and a vertical bar of 10, it starts at x 20 and is 770 wide.
    mViewport = v::Rectangle<float>(R, R, std::max(0.0f, W - v - R), std::max(0.0f, H - h - R));

    // A request to recentre stays pending until there is something to scroll, so one made before
    // the view has a size is not lost. The size remembered here is what OnContainerChanged
    // compares with.
    if (mRecentre && mCanScroll) {
        mRecentre = false;
        mRememberedContainerSize = {size.x, size.y};
        mScrollPosition = {0.5f, 0.5f};
    }
    // Has to come after mViewport is set, since the limits are measured from it.
    const ScrollLimits limits = GetScrollLimits();
    LayoutAxis(true, Z * size.x, limits.lowest.x, limits.highest.x, mCanScrollHorizontally);
    LayoutAxis(false, Z * size.y, limits.lowest.y, limits.highest.y, mCanScrollVertically);
}

// Works out one axis from the stored fraction. For a viewport from 20 with length 800, an extent
// of 1000, position 0.5 and limits -852 and 692, the wanted origin is 20 + 400 - 500 = -80. It
// lies within the limits, so the bar goes to (692 + 80) / 1544 = 0.5 with a knob of 800 / 2344,
// about 0.34.
void ZBEditorControlSurfaceView::LayoutAxis(bool horizontal, float extent, float limitLow, float limitHigh,
                                            bool canScroll) {
    const float start = horizontal ? mViewport.x : mViewport.y;
    const float length = horizontal ? mViewport.w : mViewport.h;
    float& position = horizontal ? mScrollPosition.x : mScrollPosition.y;
    float& origin = horizontal ? mOrigin.x : mOrigin.y;
    v::GUIScrollbar* bar = horizontal ? mHorizontalBar : mVerticalBar;
    const float wanted = start + length / 2.0f - extent * position;
    // The upper limit wins should the limits cross.
    const float clamped = std::min(std::max(wanted, limitLow), limitHigh);
    if (canScroll) {
        // The fraction is taken back from the clamped origin, so scrolling past a limit does not
        // build up a hidden distance. It uses the value before rounding down, so repeated layouts
        // do not drift. canScroll guarantees an extent above zero for the division.
        position = (start + length / 2.0f - clamped) / extent;
        origin = std::floor(clamped);
        const float range = limitHigh - limitLow;
        bar->SetKnobSize(length / (range + length));
        // The range is zero when the viewport and the extent are equal and no longer than the part
        // kept in view, for example both 100; the bar then rests in the middle instead of dividing
        // by zero.
        bar->SetPosition(range != 0.0f ? (limitHigh - clamped) / range : 0.5f);
    } else {
        bar->SetPosition(0.0f);
        // An axis that cannot scroll centres the container in the viewport and leaves the stored
        // fraction untouched.
        origin = start + std::floor((length - extent) / 2.0f);
    }
}

ZBEditorControlSurfaceView::ScrollLimits ZBEditorControlSurfaceView::GetScrollLimits() const {
    ScrollLimits limits;
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return limits;
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    // The part kept in view can be no larger than the viewport or the container itself. At scale
    // 1, a viewport from 20 with width 800 and a container 1000 wide when zoomed keep 128, so the
    // origin may run from 20 + 128 - 1000 = -852 to 20 + 800 - 128 = 692.
    const float keepX = std::min({mViewport.w, mZoom * size.x, kKeepInView * GetScale()});
    const float keepY = std::min({mViewport.h, mZoom * size.y, kKeepInView * GetScale()});
    limits.lowest = {mViewport.x + keepX - mZoom * size.x, mViewport.y + keepY - mZoom * size.y};
    limits.highest = {mViewport.x + mViewport.w - keepX, mViewport.y + mViewport.h - keepY};
    return limits;
}

// The inverse of the wanted origin in LayoutAxis: with the viewport's centre at 420 and an extent
// of 1000, origin -80 gives position 0.5. UpdateLayout then applies the limits, so the origin
// reached may differ from the one asked for. An axis that cannot scroll ignores its coordinate,
// which also keeps a zero extent out of the division.
void ZBEditorControlSurfaceView::ScrollTo(const glm::vec2& origin) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    if (mCanScrollHorizontally)
        mScrollPosition.x = (mViewport.x + mViewport.w / 2.0f - origin.x) / (size.x * mZoom);
    if (mCanScrollVertically)
        mScrollPosition.y = (mViewport.y + mViewport.h / 2.0f - origin.y) / (size.y * mZoom);
    UpdateLayout();
}

// The point is in container units. The scroll limits still hold, so in a narrow viewport a point
// near the container's edge may not reach the centre.
void ZBEditorControlSurfaceView::CenterOn(const ZBControl::Point& point) {
    ScrollTo({mViewport.x + mViewport.w / 2.0f - mZoom * point.x,
              mViewport.y + mViewport.h / 2.0f - mZoom * point.y});
}

// The viewport in container units: from 20 with width 800, at origin -80 and zoom 2, it starts at
// 50 and is 400 wide. It is not cut to the container, so it can start below zero or reach past the
// far edge.
v::Rectangle<float> ZBEditorControlSurfaceView::GetVisibleRect() const {
    return v::Rectangle<float>((mViewport.x - mOrigin.x) / mZoom, (mViewport.y - mOrigin.y) / mZoom,
                               mViewport.w / mZoom, mViewport.h / mZoom);
}

void ZBEditorControlSurfaceView::ApplyScrollbars() {
    if (mDocument.Get() == nullptr)
        return;
    const ScrollLimits limits = GetScrollLimits();
    // Undoes the bar formula of LayoutAxis: position 0 is the highest origin, showing the
    // container's start, and 1 the lowest. With limits -852 and 692, position 0.5 gives 692 - 772
    // = -80.
    const glm::vec2 target{
        limits.highest.x - (limits.highest.x - limits.lowest.x) * mHorizontalBar->GetPosition(),
        limits.highest.y - (limits.highest.y - limits.lowest.y) * mVerticalBar->GetPosition()};
    ScrollTo(target);
}

bool ZBEditorControlSurfaceView::OnScrollbarChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ApplyScrollbars();
    return true;
}

void ZBEditorControlSurfaceView::ZoomAbout(const glm::vec2& view, float factor) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // Example: at view 420 with origin -80 and zoom 1, the point under the pointer is 500.
    // Doubling the zoom asks for origin 420 - 1000 = -580, and -580 + 2 * 500 is 420 again.
    const float before = mZoom;
    // The zoom event brings the canvas's zoom and origin along at once: the point under the
    // pointer is taken from the origin before it.
    const glm::vec2 under = (view - mOrigin) / before;
    document->SetZoom(before * factor);
    // Uses mZoom as OnZoomChanged left it, not before * factor, so the origin fits the zoom the
    // document really has. Near a scroll limit the point may still shift.
    ScrollTo(view - under * mZoom);
}

void ZBEditorControlSurfaceView::OnScroll(float x, float y, float dx, float dy) {
    const v::Display* display = mHost.GetMainDisplay();
    const bool shift = IsDown(display, v::Key::LEFT_SHIFT, v::Key::RIGHT_SHIFT);
    const bool ctrl = IsDown(display, v::Key::LEFT_CONTROL, v::Key::RIGHT_CONTROL);
    // Control takes the wheel for zooming, even where nothing can scroll; with shift held as well
    // the event is dropped. The exponential makes opposite turns cancel: a delta of 1 multiplies
    // by about 1.65 and -1 by about 0.61.
    if (ctrl) {
        if (!shift)
            ZoomAbout(ConvertToLocal(ConvertFromGUI({x, y})), std::exp(dy * kWheelZoomRate));
        return;
    }
    if (!mCanScroll)
        return;
    // Shift sends the vertical wheel to the horizontal bar. Steps are scaled by the knob size, so
    // they shrink on the bar as the container grows against the viewport. A positive delta lowers
    // the position, which moves towards the container's start.
    if (shift) {
        mHorizontalBar->SetPosition(mHorizontalBar->GetPosition() - dy * mHorizontalBar->GetKnobSize());
    } else {
        mVerticalBar->SetPosition(mVerticalBar->GetPosition() - dy * mVerticalBar->GetKnobSize());
        mHorizontalBar->SetPosition(mHorizontalBar->GetPosition() - dx * mHorizontalBar->GetKnobSize());
    }
    ApplyScrollbars();
}

bool ZBEditorControlSurfaceView::OnMagnify(void* /*sender*/, v::Display::MagnifyEventData& data) {
    // Uses the gesture's amount as the exponent directly, without the wheel's rate; opposite
    // amounts cancel here too.
    ZoomAbout(ConvertToLocal(ConvertFromGUI({data.x, data.y})), std::exp(data.amount));
    return false;
}

// --- Grid

void ZBEditorControlSurfaceView::UpdateGridOrigin() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    const float s = mGridStep;
    // Half of what is left over after whole cells, in container units, so the cut cells at both
    // edges are equally wide. A width of 110 with step 20 leaves 10, so the origin is 5 and the
    // lines run from 5 to 105. An exact multiple gives 0.
    mGridOrigin = {(size.x / s - std::floor(size.x / s)) * s / 2.0f,
                   (size.y / s - std::floor(size.y / s)) * s / 2.0f};
}

// --- Containers

void ZBEditorControlSurfaceView::EnterContainer() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().GetCount() != 1)
        return;
    // Held by its own pointer, so it does not depend on the selection's list staying as it is
    // while the container changes.
    const ZBControl::Ptr control = document->GetSelection().GetControls().front();
    const uint32_t type = control->GetType();
    if (type != ZBControlType::GROUP && type != ZBControlType::PAGER)
        return;
    // Keeps the document referenced through the calls below, as changing the container runs
    // handlers, OnContainerChanged among them.
    const ZBDocument::Ptr keep(document, true);
    document->SetCurrentContainer(control);
    // A PAGER is entered in two steps, first itself and then its current page, so the container
    // changes twice. With no pages or a page index out of range, the PAGER itself stays the
    // container.
    if (type == ZBControlType::PAGER) {
        const int page = control->GetCurrentPage();
        const ZBControl::ControlList& pages = control->GetChildren();
        if (page >= 0 && static_cast<size_t>(page) < pages.size())
            document->SetCurrentContainer(pages[static_cast<size_t>(page)]);
    }
}

void ZBEditorControlSurfaceView::ExitContainer() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr current = document->GetCurrentContainer();
    ZBControl* target = current->GetParent();
    // A container without a parent has nothing above it to go to, so the document's root is set.
    if (target == nullptr) {
        document->SetCurrentContainer(document->GetRoot());
        return;
    }
    // Leaving a page leaves its PAGER too.
    if (target->GetType() == ZBControlType::PAGER && target->GetParent() != nullptr)
        target = target->GetParent();
    const ZBControl::Ptr root = document->GetRoot();
    // The parent is a plain pointer, while SetCurrentContainer is given a Ptr, so the control is
    // looked up by its ID from the root. The root is compared first, and is also used when the
    // lookup finds nothing.
    ZBControl::Ptr found = root->GetID() == target->GetID() ? root : root->FindByID(target->GetID(), true);
    document->SetCurrentContainer(found.isNull() ? root : found);
}
