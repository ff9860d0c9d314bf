#pragma once

// The editor canvas of one document view: it shows the document's current container at the
// document's zoom, scrolls it with two scroll bars and the wheel, zooms it about the pointer with
// Ctrl+wheel and the magnify gesture, and enters and leaves containers. Two coordinate spaces
// meet here: view coordinates (pixels relative to the canvas's top-left corner) and container
// coordinates (document units relative to the current container's top-left corner), with
// view = origin + zoom x container.
//
// The canvas follows the grid, ruler and navigation settings through the notification queue of
// the environment of the host its owner hands it (ZBEditorHost::GetEnvironment; none without one) and its
// document's size, zoom and container events, all delivered at once on the main thread. Every layout, scroll
// and zoom operation does nothing while the canvas has no document. A grid step outside 5..100 from the
// settings file or the command line is clamped into that range, with one log line, so the grid
// never divides by zero. Main thread only.

#include "editor/ZBEditorCanvasPicture.h"
#include "editor/ZBSelectionOutlines.h"
#include "model/ZBControl.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_display/v_Display.h"
#include "v_display/v_Pointer.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <Poco/Logger.h>

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ZBDocument;
class ZBEditorDocumentView;
class ZBEditorHost;

namespace v {
class Graphics2D;
class GUIScrollbar;
class NotificationQueue;
} // namespace v

/// What a drag on the canvas does. Drawing and the cursor depend on these values: modes below MOVE
/// show the selection's outlines and handles, MOVE to RESIZE_BOTTOM_RIGHT show dimension guides.
struct ZBCanvasGesture {
    enum Type : int {
        IDLE = 0,
        PAN = 1,
        BAND = 2,
        MOVE = 3,
        RESIZE_TOP_LEFT = 4,
        RESIZE_TOP = 5,
        RESIZE_TOP_RIGHT = 6,
        RESIZE_LEFT = 7,
        RESIZE_RIGHT = 8,
        RESIZE_BOTTOM_LEFT = 9,
        RESIZE_BOTTOM = 10,
        RESIZE_BOTTOM_RIGHT = 11,
        LINK = 12,
    };
};

class ZBEditorControlSurfaceView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorControlSurfaceView>;

    /// The lowest and the highest origin the scroll model allows, per axis.
    struct ScrollLimits {
        glm::vec2 lowest{0.0f, 0.0f};
        glm::vec2 highest{0.0f, 0.0f};
    };

    /// Grid steps outside this range are clamped into it.
    static constexpr float kMinGridStep = 5.0f;
    static constexpr float kMaxGridStep = 100.0f;
    /// Width of the vertical bar and height of the horizontal one.
    static constexpr float kScrollbarSize = 15.0f;

    /// A canvas of the owner (which may be null) showing the document (which may be null). The
    /// host (the main window's gestures and keys, the clipboard, the side panel) and its
    /// environment (settings, queue, active document) are kept by the caller for the canvas's life.
    ZBEditorControlSurfaceView(ZBEditorHost& host, ZBEditorDocumentView* owner, ZBDocument* document);
    ~ZBEditorControlSurfaceView() override;

    // --- Document

    /// Moves the canvas to another document (null: none) and recentres it.
    void SetDocument(ZBDocument* document);
    ZBDocument* GetDocument() const { return mDocument.Get(); }
    ZBEditorDocumentView* GetDocumentView() const { return mDocumentView; }

    bool OnDocumentResized(void* sender, v::VoidEventArg& arg);
    bool OnZoomChanged(void* sender, v::VoidEventArg& arg);
    bool OnContainerChanged(void* sender, v::VoidEventArg& arg);
    /// A change of the selection during a move, resize or link (an undo or redo from the keyboard
    /// while the button is held) ends the gesture as a cancel does: the dragged controls get their
    /// frames from the press back and nothing is recorded.
    bool OnSelectionChanged(void* sender, v::VoidEventArg& arg);
    /// Follows the grid, ruler and navigation settings; other keys are ignored.
    void OnConfigNotification(v::ConfigNotification* notification);

    // --- View, scrolling and zoom

    /// Places the scroll bars, the corner and the viewport for the canvas's size, then the origin
    /// from the scroll position, clamped to the scroll limits.
    void UpdateLayout();
    void OnLayout() override;
    ScrollLimits GetScrollLimits() const;
    /// Scrolls so that the container's top-left corner would lie at the view point (clamped by
    /// the next layout).
    void ScrollTo(const glm::vec2& origin);
    /// Scrolls so that the container point lies in the middle of the viewport.
    void CenterOn(const ZBControl::Point& point);
    /// The part of the container the viewport shows, in container units.
    v::Rectangle<float> GetVisibleRect() const;
    /// Scrolls to the scroll bars' positions.
    void ApplyScrollbars();
    /// Ctrl zooms about the pointer (GUI coordinates), Shift scrolls sideways, neither scrolls
    /// both ways; Ctrl and Shift together do nothing.
    void OnScroll(float x, float y, float dx, float dy) override;
    /// As Ctrl+wheel with the factor e to the amount, about the event's point.
    bool OnMagnify(void* sender, v::Display::MagnifyEventData& data);
    /// A move of the mouse with no button down over the window: the cursor follows what lies under
    /// the pointer, and a frame is asked for only when the rulers' pointer markers move with it.
    bool OnCursorMove(void* sender, v::Display::CursorMoveEventData& move);
    /// The parts of the window (GUI space) where the rulers' pointer markers moved since the last
    /// frame took them: the two rulers, added to rects. A move of the markers asks for a frame of
    /// these parts alone (v::RedrawSchedule::RequestParts). False, adding nothing, when they did not
    /// move. Every frame takes them, so that none carries over to a later one.
    bool TakeRulerDamage(std::vector<v::Rectangle<int>>& rects);

    glm::vec2 ViewToContainer(const glm::vec2& view) const { return (view - mOrigin) / mZoom; }
    glm::vec2 ContainerToView(const glm::vec2& container) const { return mOrigin + container * mZoom; }

    // --- Grid

    /// Centres the grid in the current container: half of each remainder of its size by the step.
    void UpdateGridOrigin();

    // --- Containers

    /// Makes the one selected GROUP or PAGER the current container (a PAGER on its shown page).
    void EnterContainer();
    /// Leaves the current container for its parent (a page for its PAGER's parent); the root
    /// stays current.
    void ExitContainer();

    // --- Input and gestures

    /// Two live pointers pinch-zoom about their centroid (cancelling a move or resize); otherwise
    /// the first sample pans, selects, moves, resizes, bands, links, switches PAGER tabs and
    /// enters or leaves containers. Every drag changes frames live and records one undo step on
    /// release.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;
    /// Delete and Backspace delete the selection, Space held pans, the arrows nudge the selection
    /// by 1 (5 with Shift). True for every key.
    bool OnKey(const v::Display::KeyEventData& key) override;
    /// Shows the resize or pan cursor the hover position and the gesture ask for; called at each
    /// move of the mouse and before every drawing of the canvas.
    void UpdateCursor();
    /// Keeps one pushed cursor of the main display in step with the kind (0: none pushed).
    void SetCursorKind(int kind);
    /// The topmost child whose frame holds the point (edges included), locked children passed
    /// over with skipLocked; null for none.
    static ZBControl::Ptr PickChild(const ZBControl::ChildList& children, const glm::vec2& point,
                                    bool skipLocked);
    /// PickChild over the current container's children; null without a document.
    ZBControl::Ptr PickControl(const glm::vec2& point, bool skipLocked) const;
    /// Snaps one coordinate to the nearest grid line of its axis when it lies within the snap
    /// distance (a tie moves up); true when it snapped.
    bool SnapValue(float& value, float gridOrigin) const;
    /// Snaps a range by whichever edge lies nearer to a grid line, keeping its length; true when
    /// it snapped.
    bool SnapRange(float& start, float length, float gridOrigin) const;
    /// A handle is hit within this many view pixels of its point.
    static constexpr float kHandleHitRadius = 8.0f;
    /// A drag shorter than this (container units) leaves the controls where they were.
    static constexpr float kMinDragDistance = 3.0f;
    /// A drag draws at most this many controls (their descendants counted) over the canvas's
    /// picture every frame: the ones it moves and those above them. Past it, the picture is drawn
    /// again where they were and are, with all that lies beneath and above them.
    static constexpr std::size_t kMostDrawnOver = 256;

    // --- Context menu

    /// Opens the context menu over a control under the first sample, else the editor's Create
    /// menu. The press points become the first sample's point; locked controls are not hit. The
    /// menu shows on the main window's GUI (the canvas's own without one) below the sample; with
    /// neither, or over empty space outside an editor shell, nothing is shown.
    void ShowContextMenu(const std::vector<v::Pointer>& pointers);
    /// The item-chosen handler of the canvas's six menus, and of the shell's Create menu while the
    /// canvas is the last to have shown it: carries out the sender's current item. Clipboard,
    /// delete, group and message-clipboard items post their commands through the editor host;
    /// arrangement and Lock act on the canvas's document view. Unknown items do nothing. Always
    /// true.
    bool OnContextCommand(void* sender, v::VoidEventArg& arg);
    v::GUIMenu* GetContextMenu() { return mContextMenu.get(); }
    /// The Messages submenu: one item per message-clipboard action, each opening the kind menu.
    v::GUIMenu* GetMessagesMenu() { return mMessagesMenu.get(); }
    v::GUIMenu* GetMessageKindMenu() { return mMessageKindMenu.get(); }
    v::GUIMenu* GetArrangeMenu() { return mArrangeMenu.get(); }
    v::GUIMenu* GetAlignMenu() { return mAlignMenu.get(); }
    v::GUIMenu* GetDistributeMenu() { return mDistributeMenu.get(); }

    // --- Drawing

    /// The drawing operations the canvas draws with, in the coordinates of the translation in
    /// force: the program's are those of v::Graphics2D and the canvas's own control renderer;
    /// tests put a recorder in their place.
    class DrawingTarget {
    public:
        virtual ~DrawingTarget() = default;
        virtual void PushTranslation() = 0;
        virtual void PopTranslation() = 0;
        virtual void Translate(const glm::vec2& offset) = 0;
        virtual void FillRect(const v::Rectangle<float>& rect, const v::ColorRGBA& colour) = 0;
        /// Each rectangle as FillRect fills it, in order.
        virtual void FillRects(std::span<const v::Rectangle<float>> rects, const v::ColorRGBA& colour) = 0;
        virtual void DrawRect(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour) = 0;
        /// An outline with dashes marching with the clock.
        virtual void DrawSelectionRect(const v::Rectangle<float>& rect, float width,
                                       const v::ColorRGBA& outline, const v::ColorRGBA& dash) = 0;
        /// A disc with an automatic segment count.
        virtual void FillCircle(const glm::vec2& centre, float radius, const v::ColorRGBA& colour) = 0;
        /// A ring with an automatic segment count.
        virtual void DrawCircle(const glm::vec2& centre, float radius, float width,
                                const v::ColorRGBA& colour) = 0;
        /// A line with round ends (half discs of half the width).
        virtual void DrawRoundLine(const glm::vec2& from, const glm::vec2& to, float width,
                                   const v::ColorRGBA& colour) = 0;
        /// Text aligned in rect (AlignH / AlignV codes), turned by the orientation (0..3).
        virtual void DrawText(const v::Rectangle<float>& rect, int size, const v::ColorRGBA& colour,
                              int alignH, int alignV, const std::string& text, int32_t font,
                              int orientation) = 0;
        /// Upright text with its pen start on the baseline at point, over a copy moved by the
        /// shadow offset in the shadow colour.
        virtual void DrawTextAtWithShadow(const glm::vec2& point, int size, const v::ColorRGBA& colour,
                                          const std::string& text, int32_t font,
                                          const glm::vec2& shadowOffset,
                                          const v::ColorRGBA& shadowColour) = 0;
        /// The controls through the control renderer at scale, shifted by offset, culled to clip
        /// (in the controls' own units).
        virtual void DrawControls(std::span<const ZBControl::Ptr> controls, float scale,
                                  const glm::vec2& offset, const v::Rectangle<float>& clip) = 0;
    };

    /// The container's area and background, the grid, the controls, the selection or the
    /// gesture in progress with its guides, and the rulers. Nothing without a document.
    void DrawContent(v::Graphics2D& g) override;
    void DrawContent(DrawingTarget& g);
    /// The grid in its style over the current container, drawn from a target in view
    /// coordinates. Only the grid points whose marks reach into the canvas are visited.
    void DrawGrid(v::Graphics2D& g);
    void DrawGrid(DrawingTarget& g);
    /// The selected controls' outlines, the block's outline and its eight handles, drawn from a
    /// target in view coordinates; nothing with an empty selection.
    void DrawSelection(v::Graphics2D& g);
    void DrawSelection(DrawingTarget& g);
    /// The rulers along the top and left edges with their markers, drawn from a target in the
    /// coordinates the canvas's frame lives in.
    void DrawRulers(v::Graphics2D& g);
    void DrawRulers(DrawingTarget& g);
    /// The picture the canvas keeps of its area, grid and controls between frames.
    const ZBEditorCanvasPicture& GetPicture() const { return mPicture; }
    ZBEditorCanvasPicture& GetPicture() { return mPicture; }
    /// Test seam: off, the canvas draws everything straight into its target every frame.
    void SetPictureForTesting(bool on) { mPictureOn = on; }
    /// Test seam: the gesture mode and the press and pointer points in view coordinates (their
    /// container points follow from the origin and zoom).
    void SetGestureForTesting(int mode, const glm::vec2& pressView, const glm::vec2& pointerView);

    // --- Gesture state (shared by input, drawing and the context menu)

    int GetGestureMode() const { return mGestureMode; }
    glm::vec2 GetPressPointView() const { return mPressView; }
    glm::vec2 GetPressPointContainer() const { return mPressContainer; }
    glm::vec2 GetPointerPointView() const { return mPointerView; }
    glm::vec2 GetPointerPointContainer() const { return mPointerContainer; }
    /// The kind of the cursor the canvas has pushed on the main display, 0 for none.
    int GetCursorKind() const { return mCursorKind; }

    // --- State

    glm::vec2 GetOrigin() const { return mOrigin; }
    float GetZoom() const { return mZoom; }
    const v::Rectangle<float>& GetViewport() const { return mViewport; }
    glm::vec2 GetScrollPosition() const { return mScrollPosition; }
    bool CanScroll() const { return mCanScroll; }
    bool CanScrollHorizontally() const { return mCanScrollHorizontally; }
    bool CanScrollVertically() const { return mCanScrollVertically; }
    /// 20 x the UI scale with the rulers shown, else 0.
    float GetRulerThickness() const;
    bool IsGridVisible() const { return mGridVisible; }
    int GetGridStyle() const { return mGridStyle; }
    bool IsSnapToGrid() const { return mSnapToGrid; }
    float GetGridStep() const { return mGridStep; }
    glm::vec2 GetGridOrigin() const { return mGridOrigin; }
    float GetSnapDistance() const { return mSnapDistance; }
    const v::ColorRGBA& GetGridColor() const { return mGridColor; }
    bool AreRulersVisible() const { return mRulersVisible; }
    bool IsPagerTabsAltOnly() const { return mPagerTabsAltOnly; }
    v::GUIScrollbar* GetVerticalScrollbar() const { return mVerticalBar; }
    v::GUIScrollbar* GetHorizontalScrollbar() const { return mHorizontalBar; }
    v::GUIView* GetCorner() const { return mCorner; }

private:
    /// The document's size, zoom, container and selection events for this view; none for null.
    v::Subscriptions Subscribe(ZBDocument* document);
    /// Reads every followed setting from the settings store.
    void ReadSettings();
    /// Reads editor.grid.step and clamps it.
    void ReadGridStep();
    /// Sets the document zoom to the zoom times the factor and keeps the container point under
    /// the view point.
    void ZoomAbout(const glm::vec2& view, float factor);
    bool OnScrollbarChanged(void* sender, v::VoidEventArg& arg);
    /// The layers of DrawContent. Beneath the selection: with base, the area, the grid and the
    /// controls; without, only the controls the picture, which draws the rest, does not hold
    /// (those from the index held on).
    void DrawLayers(DrawingTarget& g, bool base, std::size_t held);
    /// The container's area and background, the grid and the first held controls within part
    /// (view units, from a target in view coordinates), the controls culled to part grown by
    /// reach (container units). With from above 0, only the controls from that one to held.
    void DrawBase(DrawingTarget& g, const v::Rectangle<float>& part, float reach, std::size_t held,
                  std::size_t from = 0);
    /// How many of the container's first controls the picture holds: all but those from the
    /// lowest one a drag has moved on, when those are few (kMostDrawnOver, their descendants
    /// counted); the canvas draws them over the picture every frame while the drag goes on.
    std::size_t HeldControls(const ZBControl::ChildList& children) const;
    /// The canvas's area in container units: the clip the controls drawn are culled to.
    v::Rectangle<float> ViewClip() const;
    /// DrawGrid within part (view units).
    void DrawGrid(DrawingTarget& g, const v::Rectangle<float>& part);
    /// Draws the picture of the base layers, up to date; false where the picture cannot stand in
    /// for them and DrawContent draws them straight.
    bool DrawPicture(v::Graphics2D& g, std::size_t held);
    /// One axis of UpdateLayout: the scroll position, the origin and the bar of that axis.
    void LayoutAxis(bool horizontal, float extent, float limitLow, float limitHigh, bool canScroll);

    ZBEditorHost& mHost;
    /// Draws the controls, in the faces the host answers (ZBControlFontSource).
    ZBControlRenderer mRenderer;
    ZBEditorCanvasPicture mPicture;
    bool mPictureOn = true;
    /// The shown selection's outlines and block, forgotten when it changes or another is shown.
    ZBSelectionOutlines mSelectionOutlines;
    ZBEditorDocumentView* mDocumentView;
    v::Link<ZBDocument> mDocument;
    glm::vec2 mOrigin{100.0f, 100.0f};
    float mZoom = 1.0f;
    bool mGridVisible = true;
    int mGridStyle = 0;
    bool mSnapToGrid = true;
    float mGridStep = 20.0f;
    glm::vec2 mGridOrigin{0.0f, 0.0f};
    float mSnapDistance = 6.0f;
    v::ColorRGBA mGridColor;
    bool mRulersVisible = true;
    bool mPagerTabsAltOnly = false;
    bool mCanScroll = false;
    bool mCanScrollHorizontally = false;
    bool mCanScrollVertically = false;
    glm::vec2 mScrollPosition{0.5f, 0.5f};
    v::Rectangle<float> mViewport;
    glm::vec2 mRememberedContainerSize{0.0f, 0.0f};
    bool mRecentre = true;
    v::GUIScrollbar* mVerticalBar = nullptr;
    v::GUIScrollbar* mHorizontalBar = nullptr;
    v::GUIView* mCorner = nullptr;

    // Gesture state: the mode, the press and pointer points in view and container coordinates,
    // the origin when a pan began, the selection's frame, its controls and their frames at the
    // press, and the press point less the saved frame's origin.
    int mGestureMode = ZBCanvasGesture::IDLE;
    glm::vec2 mPressView{0.0f, 0.0f};
    glm::vec2 mPressContainer{0.0f, 0.0f};
    glm::vec2 mPointerView{0.0f, 0.0f};
    glm::vec2 mPointerContainer{0.0f, 0.0f};
    glm::vec2 mPanStartOrigin{0.0f, 0.0f};
    v::Rectangle<float> mSavedFrame;
    std::vector<v::Rectangle<float>> mSavedFrames;
    ZBControl::ControlList mDraggedControls;
    /// Whether the move or resize in progress has moved the dragged controls yet.
    bool mDragMoved = false;
    glm::vec2 mGrabOffset{0.0f, 0.0f};
    int mCursorKind = 0;

    Poco::Logger& mLogger;

    // Drawing
    /// The band or the link line of the gesture in progress.
    void DrawGesture(DrawingTarget& g);
    /// Position, height and width of the selection's block beside it while it moves or resizes.
    void DrawDimensionGuides(DrawingTarget& g);
    /// The block's shades and edge markers while a gesture holds it, else the pointer's markers.
    void DrawRulerMarkers(DrawingTarget& g, float thickness);
    /// Where the rulers mark the pointer (view coordinates); none while they are hidden, while a
    /// gesture holds the block, without a document or with the pointer outside the canvas.
    std::optional<glm::vec2> PointerMarker() const;
    /// The pointer's markers as the canvas last drew them: a move that leaves them there changes
    /// nothing the canvas shows.
    std::optional<glm::vec2> mDrawnPointerMarker;
    /// Whether the markers moved since the last frame took the rulers' damage.
    bool mRulerDamaged = false;
    /// The face of the rulers' and guides' labels: the monospaced face the host answers.
    int32_t LabelFont() const;
    /// Scratch for the grid's marks, filled together.
    std::vector<v::Rectangle<float>> mGridMarks;

    // Input and gestures
    /// The press of the first of the samples: PAGER tabs, a pending local-message target, the
    /// selection, the context menu and the gesture that starts.
    void PressSample(const std::vector<v::Pointer>& pointers, bool shift, bool alt);
    /// A move of the first sample, by gesture mode.
    void DragSample(bool shift, bool ctrl, bool alt);
    /// A RESIZE mode's move, computed from the frames at the press.
    void ResizeSelection(bool shift, bool ctrl);
    /// The release of the first sample: double click, link, and the drag's one undo step.
    void ReleaseSample(const v::Pointer& sample);
    /// During a move or resize: gives the controls selected at the press the frames they had
    /// then, each its own whatever the selection lists now.
    void RestoreDraggedFrames();
    /// Ends a gesture without a step: the frames of a move or resize go back, the mode is IDLE.
    void CancelGesture();
    /// Ends a move or resize at the release: one step with the frames it reached, or the frames
    /// put back when it changed nothing or moved less than the least drag.
    void FinishDrag();
    /// The zoom and scroll of a two-pointer gesture.
    void Pinch();
    /// The view point of a sample's window position.
    glm::vec2 SampleToView(const v::Pointer& sample) const;

    /// The pointers of this canvas, so that each window keeps its own gestures: the candidates of
    /// a pinch (at most two, entered on their press), the latest sample of every pointer that is
    /// down, and the start of a pinch in progress.
    struct PointerTable {
        std::map<int, v::Pointer> candidates;
        std::map<int, v::Pointer> live;
        float pinchDistance = -1.0f;
        float pinchZoom = 1.0f;

        /// Enters the sample: an UP or CANCEL takes its pointer out.
        void Update(const v::Pointer& sample);
    };
    PointerTable mPointers;

    // Context menu: building the menus; Lock; the canvas's menu and its five submenus; the shell's
    // Create menu while this canvas was the last to take over its item event.
    void BuildContextMenus();
    /// Locks the selected controls of the active document (this canvas's) as one step and leaves
    /// nothing selected.
    void LockSelection();
    v::GUIMenu::Ptr mContextMenu;
    v::GUIMenu::Ptr mMessagesMenu;
    v::GUIMenu::Ptr mMessageKindMenu;
    v::GUIMenu::Ptr mArrangeMenu;
    v::GUIMenu::Ptr mAlignMenu;
    v::GUIMenu::Ptr mDistributeMenu;
    v::GUIMenu::Ptr mCreateMenu;

    /// The scroll bars, the window's magnify gesture, the settings and the canvas's own menus.
    v::Subscriptions mSubscriptions;
    /// The shell's Create menu's item event, while this canvas took it over last.
    v::Subscription mCreateMenuSubscription;
    /// The shown document's events; re-assigned when the document changes.
    v::Subscriptions mDocumentSubscriptions;
};
