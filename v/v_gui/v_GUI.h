#pragma once

// The root view of one display. It owns the display's 2D drawing context, turns the display's
// input events into calls of the views' slots and keeps the display's input state: the focused
// view, the pointer captures, the modal view with its queue and the popup stack. For the whole
// process it also keeps the hovered view, which follows the pointer at each move; a move asks for
// a frame only when it changes a view's look. Main thread only.

#include "v_base/v_Rectangle.h"
#include "v_display/v_Display.h"
#include "v_display/v_Pointer.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace v {

class GUIContext;
class Graphics2D;

class GUI : public GUIView {
public:
    using Ptr = RefPtr<GUI>;

    /// Subscribes to the display's input events and takes the display's size as its frame.
    explicit GUI(Display* display);
    ~GUI() override;

    /// Fired in view-pick mode with the view a press found.
    Event<GUIView*> ViewPicked;

    /// Draws the tree, the modal view over a dimmed tree and the popups, and tracks the hovered
    /// view. Nothing while the GUI is hidden.
    void Render();
    /// The same drawing as Render within these rectangles (GUI space) only, each scissored, for a
    /// frame that keeps the rest of the window as the last one drew it: a view wholly outside a
    /// rectangle draws nothing for it (its children still may, unless it clips them). What lies
    /// beneath the GUI in each rectangle is the caller's to clear first.
    void RenderRects(const std::vector<Rectangle<int>>& rects);

    /// Shows a view over the tree, or queues it while another is shown. The GUI holds a
    /// reference to the shown and to every queued view.
    void ShowModal(GUIView* view, bool closeOnOutsideClick, bool closeOnEscape);
    /// Closes the given modal view (null: the current one) and shows the next queued one.
    void CloseModal(GUIView* view);
    /// Shows a view as a popup next to the anchor (GUI space). Placement 0 beside, 1 below,
    /// other values at (0, 0); the popup is kept inside the GUI.
    void ShowPopup(GUIView* view, GUIView* owner, const Rectangle<float>& anchor, int placement,
                   bool forwardToOwner);
    void ClosePopups();
    void CloseTopPopup();
    /// Focuses a view with the focusable flag, or nobody with null; other views are refused.
    void SetFocus(GUIView* view);
    /// Sends cancel to every captured view and forgets the captures.
    void CancelPointers();
    /// Cancels every captured pointer and clears the keyboard focus.
    void ResetInput();
    /// Undo, redo, select, select all, delete and clipboard commands for a focused text
    /// responder; true when handled.
    bool OnNotification(const Notification& notification);
    /// True when the focused view is an editable text responder in keyboard mode composing text.
    bool HasComposition() const;
    void SetScale(float scale) override;

    /// Routes one pointer sample as the display's pointer event does.
    void DeliverPointer(const Pointer& pointer);
    /// The key handler of the display; true when the key was handled.
    bool OnDisplayKey(const Display::KeyEventData& key);
    /// The text and composition handlers of the display; true when the event was handled.
    bool OnDisplayText(const std::string& text);
    bool OnDisplayTextEdit(const Display::TextEditEventData& edit);
    void OnDisplayScroll(const Display::ScrollEventData& scroll);
    /// Moves the focus to the next (or previous) Tab stop of the focused view's scope.
    void TabNavigate(bool forward);

    /// The application's context for the views this GUI shows (see GUIView::GetGUIContext); not
    /// owned: whoever sets it keeps it alive while it is set and sets null before it dies. None
    /// until set.
    void SetContext(GUIContext* context) { mContext = context; }
    GUIContext* GetContext() const { return mContext; }
    /// Opens the link of a hyperlink this GUI shows.
    using LinkOpener = std::function<void(const std::string& link)>;
    /// What opens the links clicked in this GUI's hyperlinks; empty (the default): the platform's
    /// OpenURL.
    void SetLinkOpener(LinkOpener opener) { mLinkOpener = std::move(opener); }
    const LinkOpener& GetLinkOpener() const { return mLinkOpener; }

    Display* GetDisplay() const { return mDisplay; }
    Graphics2D* GetGraphics() const { return mGraphics.get(); }
    GUIView* GetModalView() const { return const_cast<GUIView*>(mModal.get()); }
    std::size_t GetModalQueueSize() const { return mModalQueue.size(); }
    GUIView* GetFocusedView() const { return const_cast<GUIView*>(mFocused.get()); }
    bool IsKeyboardMode() const { return mKeyboardMode; }
    std::vector<GUIView*> GetPopups() const;
    GUIView* GetPopupRoot() const { return const_cast<GUIView*>(mPopupRoot.get()); }
    /// The view that owns the pointer id, or null.
    GUIView* GetCapture(uint32_t id) const;

    void SetViewPickMode(bool on) { mViewPickMode = on; }
    bool GetViewPickMode() const { return mViewPickMode; }
    void SetViewPickKey(const std::string& key) { mViewPickKey = key; }
    const std::string& GetViewPickKey() const { return mViewPickKey; }
    void SetHoverDisabled(bool on) { mHoverDisabled = on; }
    bool GetHoverDisabled() const { return mHoverDisabled; }
    void SetPointerIndicator(bool on) { mPointerIndicator = on; }
    bool GetPointerIndicator() const { return mPointerIndicator; }

    // The hovered view is shared by every GUI of the process.

    /// The view under the pointer, or null.
    static GUIView* GetHoveredView();
    /// Makes the view the hovered view, holding a reference to it and releasing the previous one.
    /// No hover calls are made.
    static void SetHoveredView(GUIView* view);
    /// Clears the hovered view without releasing it when it is this view, which is being destroyed.
    static void ForgetHoveredView(const GUIView* view);

    // The event handlers below share their names with the view's input calls, which stay in reach.
    using GUIView::OnKey;
    using GUIView::OnPointers;
    using GUIView::OnScroll;
    using GUIView::OnTextEdit;

private:
    /// Render and RenderRects: everything within the rectangles, or everything without them.
    void Compose(const std::vector<Rectangle<int>>* rects);
    /// The tree, the modal view over it and the popups, and the pointer indicator.
    void DrawLayers(Graphics2D& g);
    /// Follows the view under the cursor, as a frame does after drawing and a hover does at once;
    /// true when that changes a look (a view drawn with its hover colour gained or lost the hover).
    bool TrackHover();
    /// A hover: the hovered view follows the pointer, and a frame is asked for only when a look
    /// changes with it or the pointer's indicator is drawn.
    bool OnCursorMove(void* sender, Display::CursorMoveEventData& move);
    struct QueuedModal {
        GUIView::Ptr view;
        bool closeOnOutsideClick = false;
        bool closeOnEscape = false;
    };

    bool OnOwnFrameChanged(void* sender, VoidEventArg& arg);
    bool OnOrientation(void* sender, DisplayOrientation::Type& orientation);
    bool OnKey(void* sender, Display::KeyEventData& key);
    bool OnText(void* sender, std::string& text);
    bool OnTextEdit(void* sender, Display::TextEditEventData& edit);
    bool OnScroll(void* sender, Display::ScrollEventData& scroll);
    bool OnPointers(void* sender, std::vector<Pointer>& pointers);

    /// The root of pointer hit tests: the modal view when one is shown, else the GUI.
    GUIView* GetTreeRoot();
    void Deliver(GUIView* view, const Pointer& pointer, int phase);
    void Capture(uint32_t id, GUIView* view);
    void PresentModal(const QueuedModal& entry);
    /// Drops a focused view that is no longer visible; true when it was dropped.
    bool DropInvisibleFocus();
    /// The focused view that typed and composed text reach, held; empty without a focused view in
    /// keyboard mode, or when the focused view was dropped for being hidden.
    GUIView::Ptr TextTarget();
    void FitModal(bool fillModes);

    Display* mDisplay;
    GUIContext* mContext = nullptr;
    LinkOpener mLinkOpener;
    std::unique_ptr<Graphics2D> mGraphics;
    bool mViewPickMode = false;
    std::string mViewPickKey;
    bool mHoverDisabled = false;
    bool mPointerIndicator = false;
    std::deque<QueuedModal> mModalQueue;
    GUIView::Ptr mModal;
    bool mModalClosesOnOutsideClick = false;
    bool mModalClosesOnEscape = false;
    std::vector<GUIView::Ptr> mPopups;
    GUIView::Ptr mPopupRoot;
    /// Empty once the owner dies while its popups are shown.
    GUIViewLink<GUIView> mPopupOwner;
    bool mForwardToOwner = false;
    bool mPopupPointerDown = false;
    GUIView::Ptr mFocused;
    bool mKeyboardMode = false;
    bool mEscapeDown = false;
    std::map<uint32_t, GUIView::Ptr> mCaptures;
    /// Its own frame's and the display's events.
    Subscriptions mSubscriptions;
};

} // namespace v
