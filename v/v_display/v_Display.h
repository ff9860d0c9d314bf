#pragma once

// A display: one top-level window of the application with its render context, its GUI
// root and the events its window produces. v::Display keeps the platform-independent
// state and defines the virtual interface; the platform part (v::PdrDisplay) drives one
// native window. Every event except the magnify and cursor-move events is bound to the queue the
// display is made with (the application's: delivered at its flush of the same main-loop turn). Key presses,
// typed characters and the shortcuts the presses make travel that queue together, in the order
// they arrived, and are raised as the key, text and shortcut events there: a frame's keys,
// characters and shortcuts reach their handlers interleaved as they were typed.

#include "v_base/v_Rectangle.h"
#include "v_base/v_VarMap.h"
#include "v_display/v_Key.h"
#include "v_display/v_Pointer.h"
#include "v_display/v_Shortcut.h"
#include "v_events/v_Event.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace v {

class GUI;
class RenderContext;

class DisplayOrientation {
public:
    enum Type : std::int32_t {
        UNKNOWN = 0,
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_LEFT = 3,
        LANDSCAPE_RIGHT = 4,
    };
};

class Display {
public:
    /// Key codes kept in the key table (v::Key codes 0 to Right Super) and their states.
    static constexpr int kKeyCount = Key::RIGHT_SUPER + 1;
    static constexpr int kKeyDown = 2;
    static constexpr int kKeyUp = 0;
    /// Cursor kinds 0 (hidden) to 10; kind 1 is the default arrow.
    static constexpr int kCursorKindCount = 11;
    static constexpr int kDefaultCursor = 1;

    struct KeyEventData {
        /// A v::Key code.
        int key = 0;
        /// 2 for a press and every auto-repeat, 0 for a release.
        int action = 0;
        /// Modifier bits at a press or repeat; 0 at a release.
        int modifiers = 0;
        /// Milliseconds of v::GetMillis.
        double time = 0.0;
    };
    struct ScrollEventData {
        /// Cursor position when the scroll arrived.
        float x = 0.0f;
        float y = 0.0f;
        /// Wheel offsets times 0.1: one notch gives 0.1.
        float dx = 0.0f;
        float dy = 0.0f;
    };
    struct ResizeEventData {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct MagnifyEventData {
        float x = 0.0f;
        float y = 0.0f;
        /// Logarithmic step: a zoom is multiplied by e to the power of amount about (x, y).
        float amount = 0.0f;
        std::int32_t reserved = 0;
    };
    /// Where the mouse moved with no button down, in window coordinates.
    struct CursorMoveEventData {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct TextEditEventData {
        /// The text an input method is composing.
        std::string text;
        int cursor = 0;
        int selectionLength = 0;
    };
    /// The image every window shows as its icon: RGBA, 4 bytes per pixel, rows top first.
    struct WindowIcon {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> pixels;
        /// True when the image can be handed to the window system.
        bool IsUsable() const;
    };

    /// The events are bound to the queue (none: immediate delivery).
    Display(int width, int height, EventQueue* queue);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /// The virtual interface; the base does nothing unless said otherwise.
    virtual void Show() {}
    virtual void Hide() {}
    /// Device pixels per drawing unit: 1.0.
    virtual float GetScale() const { return 1.0f; }
    virtual void SetSize(int /*width*/, int /*height*/) {}
    virtual void SetMinimumSize(int /*width*/, int /*height*/) {}
    virtual void SetMaximumSize(int /*width*/, int /*height*/) {}
    virtual void SetPosition(int /*x*/, int /*y*/) {}
    virtual void SetTitle(const std::string& /*title*/) {}
    /// Replaces the render context, and with it the window.
    virtual void CreateRenderContext() = 0;
    /// Hooks of input-method composition; no composition exists on this platform.
    virtual void CommitComposition() {}
    virtual void ResetComposition() {}
    virtual void SetFullscreen(bool /*on*/) {}
    virtual void SetCloseEventEnabled(bool enabled) { mCloseEventEnabled = enabled; }
    virtual void SetPlayMode(bool on) { mPlayMode = on; }
    /// Shows the system cursor of the current cursor kind.
    virtual void ApplyCursor() {}

    /// A new platform display of that size whose events are bound to the queue (only
    /// v::App::CreateDisplay calls it, with the application's).
    static Display* Create(int width, int height, EventQueue* queue);

    /// The display that GUI code addresses when it has no display at hand.
    static void SetCurrent(Display* display);
    static Display* GetCurrent();

    /// The process-wide window icon, applied by every window made after it is set.
    static void SetWindowIcon(const WindowIcon& icon);
    static const WindowIcon& GetWindowIcon();

    /// How displays make, reset and release their GUI roots. The GUI toolkit installs these when
    /// it is linked in; without them a display has no GUI.
    struct GUIHooks {
        GUI* (*make)(Display* display) = nullptr;
        /// Closes the popups and resets the input after the window lost the focus.
        void (*focusLost)(GUI* gui) = nullptr;
        /// Drops the display's reference.
        void (*release)(GUI* gui) = nullptr;
    };
    static void SetGUIHooks(const GUIHooks& hooks);
    static const GUIHooks& GetGUIHooks();

    /// The display's GUI root, made on first use; null when no GUI toolkit is linked in.
    GUI* GetGUI();

    /// Cursor stack: push makes the kind current, pop returns to the kind below (1 when the
    /// stack becomes empty), reset pops everything; each step applies the cursor.
    void PushCursor(int kind);
    void PopCursor();
    void ResetCursor();
    int GetCursorKind() const { return mCursorKind; }
    std::size_t GetCursorStackSize() const { return mCursorStack.size(); }

    /// Focus bookkeeping: on a loss, closes the GUI's popups, resets its input and empties
    /// the cursor stack; then raises the focus event. A report of the stored state is ignored.
    void OnFocusChanged(bool focused);
    /// Frame bookkeeping: the current frame always, the windowed frame unless full screen;
    /// both raise the resize event.
    void OnMoved(int x, int y);
    void OnResized(int width, int height);
    void SetIconified(bool iconified) { mIconified = iconified; }
    /// The next frame composes and shows the whole window, not only what changed: the window
    /// system reported a change of what the window shows (an expose, a resize, a move, the focus,
    /// an iconification). The window's callbacks ask for it.
    void RequestWholeFrame() { mWholeFrameRequested = true; }
    /// Whether a whole frame was asked for since the last call, which takes the request.
    bool TakeWholeFrameRequest() { return std::exchange(mWholeFrameRequested, false); }
    void RaiseOrientation(DisplayOrientation::Type orientation);

    /// Key table: 2 while down, 0 while up; 0 for codes outside 0 to 347.
    int IsKeyDown(int key) const;
    void ResetKeys();
    /// A press or repeat: state 2, the key event, then the key's shortcut when it has a
    /// handler and Ctrl, Alt or Cmd is held or the key is F1 to F25. The shortcut is raised in
    /// its place among the frame's input: a handler acts after the keys and characters typed
    /// before it and before those typed after it.
    void OnKeyDown(int key, int modifiers);
    /// A release: state 0 and the key event with modifiers 0.
    void OnKeyUp(int key);
    /// A typed character (UTF-8): the text event, in order with the key events.
    void OnText(const std::string& text);
    /// A pointer report: the pointer event, in order with the keys, characters, scrolls and drops.
    void OnPointers(const std::vector<Pointer>& pointers);
    /// A scroll report: the scroll event, in order with the other input.
    void OnScroll(const ScrollEventData& scroll);
    /// Files dropped on the window: the drop event, in order with the other input.
    void OnDrop(const std::vector<std::string>& paths);

    /// Shortcut events, one per registered word, raised from the display's one queue of input
    /// (handlers run at once there, in the order the shortcuts were typed among the other input).
    void AddShortcutHandler(const Shortcut& shortcut, const AbstractEventHandler<Shortcut>& handler);
    void RemoveShortcutHandler(const Shortcut& shortcut, const AbstractEventHandler<Shortcut>& handler);
    /// The word's event, or null when none is registered.
    Event<Shortcut>* GetShortcutEvent(const Shortcut& shortcut) const;

    /// Latest mouse position in window coordinates, kept even without a button down.
    void SetCursorPosition(float x, float y) {
        mCursorX = x;
        mCursorY = y;
    }
    /// A move of the mouse with no button down: the position is kept, then the cursor-move event is
    /// raised at once. Such a move asks for no frame: it changes the picture only where a view's
    /// look follows the pointer (a hover colour, a marker at the pointer), and that view asks for
    /// the frame that shows it.
    void MoveCursor(float x, float y);
    /// Where an input method should place its window, in window coordinates; the focused text
    /// view keeps it current. GLFW offers no way to hand it on, so it is only stored.
    void SetTextInputRect(const Rectangle<int>& rect) { mTextInputRect = rect; }
    const Rectangle<int>& GetTextInputRect() const { return mTextInputRect; }
    float GetCursorX() const { return mCursorX; }
    float GetCursorY() const { return mCursorY; }

    RenderContext* GetRenderContext() const { return mRenderContext.get(); }
    VarMap& GetParameters() { return mParameters; }
    const VarMap& GetParameters() const { return mParameters; }

    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetWindowedX() const { return mWindowedX; }
    int GetWindowedY() const { return mWindowedY; }
    int GetWindowedWidth() const { return mWindowedWidth; }
    int GetWindowedHeight() const { return mWindowedHeight; }
    int GetMinimumWidth() const { return mMinimumWidth; }
    int GetMinimumHeight() const { return mMinimumHeight; }
    int GetMaximumWidth() const { return mMaximumWidth; }
    int GetMaximumHeight() const { return mMaximumHeight; }
    const std::string& GetTitle() const { return mTitle; }
    bool IsFullscreen() const { return mFullscreen; }
    bool IsFocused() const { return mFocused; }
    bool IsIconified() const { return mIconified; }
    bool IsCloseEventEnabled() const { return mCloseEventEnabled; }
    bool IsPlayMode() const { return mPlayMode; }

    Event<bool> FocusEvent;
    Event<ResizeEventData> ResizeEvent;
    /// Raised with the text, shortcut, pointer, scroll and drop events from the display's one queue
    /// of input (OnKeyDown, OnKeyUp, OnText, OnPointers, OnScroll, OnDrop), in the order they were
    /// reported: a click, keys, then a click in one turn of the loop arrive as they happened.
    /// Notified directly, each of these six runs its handlers at once.
    Event<KeyEventData> KeyEvent;
    Event<ScrollEventData> ScrollEvent;
    /// Immediate: not bound to the event queue.
    Event<MagnifyEventData> MagnifyEvent;
    /// Raised by MoveCursor. Immediate: not bound to the event queue, since a handled queued event
    /// asks for a frame.
    Event<CursorMoveEventData> CursorMoveEvent;
    /// Raised with the key event from the display's one queue of input.
    Event<std::string> TextEvent;
    Event<TextEditEventData> TextEditEvent;
    Event<std::vector<Pointer>> PointerEvent;
    Event<DisplayOrientation::Type> OrientationEvent;
    Event<VoidEventArg> CloseEvent;
    Event<std::vector<std::string>> DropEvent;

protected:
    /// Pops one kind without applying the cursor; false on an empty stack.
    bool PopCursorKind();

    VarMap mParameters;
    float mCursorX = 0.0f;
    float mCursorY = 0.0f;
    std::unique_ptr<RenderContext> mRenderContext;
    int mX = 100;
    int mY = 100;
    int mWidth;
    int mHeight;
    int mWindowedX = 100;
    int mWindowedY = 100;
    int mWindowedWidth;
    int mWindowedHeight;
    int mMinimumWidth = 0;
    int mMinimumHeight = 0;
    int mMaximumWidth = 20000;
    int mMaximumHeight = 20000;
    std::string mTitle;
    bool mFullscreen = false;
    bool mFocused = false;
    bool mIconified = false;
    bool mCloseEventEnabled = true;
    bool mPlayMode = false;
    // A new window shows nothing of ours yet.
    bool mWholeFrameRequested = true;
    std::array<int, kKeyCount> mKeyStates{};
    std::unordered_map<Shortcut, std::unique_ptr<Event<Shortcut>>, Shortcut::Hash> mShortcutEvents;
    int mCursorKind = kDefaultCursor;
    std::vector<int> mCursorStack;
    GUI* mGUI = nullptr;
    Rectangle<int> mTextInputRect;

private:
    struct PointerReport {
        std::vector<Pointer> pointers;
    };
    struct DropReport {
        std::vector<std::string> paths;
    };
    /// One key report, typed text, shortcut, pointer report, scroll or drop.
    using InputReport =
        std::variant<KeyEventData, std::string, Shortcut, PointerReport, ScrollEventData, DropReport>;
    /// Raises the key, text, shortcut, pointer, scroll or drop event for one queued report.
    bool OnInputReport(void* sender, InputReport& report);

    /// The window system's input in arrival order, bound to the event queue.
    Event<InputReport> mInput;
    /// Shortcut events whose last handler left; kept until no delivery can be running them.
    std::vector<std::unique_ptr<Event<Shortcut>>> mRetiredShortcutEvents;
};

} // namespace v
