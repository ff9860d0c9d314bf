/*
 * Holds the state of a display that does not depend on the platform and turns reports from its
 * window into events. Key, text, pointer, scroll and drop reports are wrapped as one variant type
 * and sent through mInput; OnInputReport unwraps each and raises the matching event, which keeps
 * them in order. Focus and frame reports update the stored state first and then notify. The
 * current display, the GUI hooks and the window icon are shared by the whole process.
 */
#include "v_display/v_Display.h"

#include "v_base/v_Time.h"
#include "v_display/native/v_Display_GLFW.h"
#include "v_render/v_RenderContext.h"

namespace v {

namespace {

Display* gCurrentDisplay = nullptr;

// A static inside a function is built on first use, so hooks can be installed during static
// initialisation in any order of translation units.
Display::GUIHooks& HooksSlot() {
    static Display::GUIHooks hooks;
    return hooks;
}

Display::WindowIcon& WindowIconImage() {
    static Display::WindowIcon icon;
    return icon;
}

} // namespace

bool Display::WindowIcon::IsUsable() const {
    // The window system reads width x height RGBA pixels.
    return width > 0 && height > 0 && !pixels.empty() &&
           pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}

Display::Display(int width, int height, EventQueue* queue)
    : mWidth(width), mHeight(height), mWindowedWidth(width), mWindowedHeight(height) {
    FocusEvent.SetQueue(queue);
    ResizeEvent.SetQueue(queue);
    // Keys, characters, shortcuts, pointers, scrolls and drops share one queued event, which raises
    // theirs in arrival order.
    mInput.SetQueue(queue);
    // The sole subscriber added here. The events it raises get no queue of their own, as a second
    // queueing could break their common order.
    mInput.AddHandler(EventHandler<Display, InputReport>(this, &Display::OnInputReport));
    TextEditEvent.SetQueue(queue);
    OrientationEvent.SetQueue(queue);
    CloseEvent.SetQueue(queue);
    mShortcutEvents.max_load_factor(1.0f);
}

// The platform part is already destroyed at this point, so an ApplyCursor call made from the
// release hook runs the empty base version.
Display::~Display() {
    // The GUI unsubscribes from the events, which are still alive here.
    if (mGUI != nullptr && HooksSlot().release != nullptr) {
        HooksSlot().release(mGUI);
    }
    mGUI = nullptr;
    // Cleared only when it points here; another display that is current stays so.
    if (gCurrentDisplay == this) {
        gCurrentDisplay = nullptr;
    }
}

Display* Display::Create(int width, int height, EventQueue* queue) {
    return new PdrDisplay(width, height, queue);
}

void Display::SetCurrent(Display* display) {
    gCurrentDisplay = display;
}

Display* Display::GetCurrent() {
    return gCurrentDisplay;
}

void Display::SetWindowIcon(const WindowIcon& icon) {
    WindowIconImage() = icon;
}

const Display::WindowIcon& Display::GetWindowIcon() {
    return WindowIconImage();
}

void Display::SetGUIHooks(const GUIHooks& hooks) {
    HooksSlot() = hooks;
}

const Display::GUIHooks& Display::GetGUIHooks() {
    return HooksSlot();
}

GUI* Display::GetGUI() {
    // While no hook is installed, or when it returns null, the next call tries again. mGUI is set
    // only after make returns, so make must not call GetGUI on this display.
    if (mGUI == nullptr && HooksSlot().make != nullptr) {
        mGUI = HooksSlot().make(this);
    }
    return mGUI;
}

void Display::PushCursor(int kind) {
    mCursorStack.push_back(kind);
    mCursorKind = kind;
    ApplyCursor();
}

bool Display::PopCursorKind() {
    if (mCursorStack.empty()) {
        return false;
    }
    mCursorStack.pop_back();
    // After pushes of 3 and 5, the first pop gives 3 and the second gives 1.
    mCursorKind = mCursorStack.empty() ? kDefaultCursor : mCursorStack.back();
    return true;
}

void Display::PopCursor() {
    if (PopCursorKind()) {
        ApplyCursor();
    }
}

void Display::ResetCursor() {
    while (PopCursorKind()) {
        ApplyCursor();
    }
}

void Display::OnFocusChanged(bool focused) {
    // mFocused starts as false, so a loss reported before any gain is dropped here as well.
    if (focused == mFocused) {
        return;
    }
    mFocused = focused;
    if (!focused) {
        GUI* gui = GetGUI();
        if (gui != nullptr && HooksSlot().focusLost != nullptr) {
            HooksSlot().focusLost(gui);
        }
        // Runs after the focusLost hook, so cursors that the hook leaves pushed are dropped too.
        ResetCursor();
    }
    FocusEvent.Notify(this, focused);
}

void Display::OnMoved(int x, int y) {
    mX = x;
    mY = y;
    // The windowed frame freezes while full screen: a window at 100, 100 that then reports 0, 0
    // keeps 100, 100 as its windowed place. mFullscreen must therefore be set before the
    // full-screen frame is reported.
    if (!mFullscreen) {
        mWindowedX = x;
        mWindowedY = y;
    }
    ResizeEvent.Notify(this, ResizeEventData{mX, mY, mWidth, mHeight});
}

void Display::OnResized(int width, int height) {
    mWidth = width;
    mHeight = height;
    if (!mFullscreen) {
        mWindowedWidth = width;
        mWindowedHeight = height;
    }
    ResizeEvent.Notify(this, ResizeEventData{mX, mY, mWidth, mHeight});
}

void Display::RaiseOrientation(DisplayOrientation::Type orientation) {
    OrientationEvent.Notify(this, orientation);
}

int Display::IsKeyDown(int key) const {
    // GLFW reports an unknown key as -1, which must not index the table.
    if (key < 0 || key >= kKeyCount) {
        return kKeyUp;
    }
    return mKeyStates[static_cast<std::size_t>(key)];
}

// Clears the table silently; no release events are raised for keys that were down.
void Display::ResetKeys() {
    mKeyStates.fill(kKeyUp);
}

void Display::OnKeyDown(int key, int modifiers) {
    if (key < 0 || key >= kKeyCount) {
        return;
    }
    // No delivery runs while keys are reported, so retired shortcut events can go now.
    mRetiredShortcutEvents.clear();
    // The state changes before the report goes out, so a key handler that asks IsKeyDown does not
    // see the state from before the press.
    mKeyStates[static_cast<std::size_t>(key)] = kKeyDown;
    mInput.Notify(this, InputReport(KeyEventData{key, kKeyDown, modifiers, GetMillis()}));
    const bool functionKey = key >= Key::F1 && key <= Key::F25;
    // Shift alone does not make a shortcut: Shift+A stops here, while Ctrl+S and a bare F5 go on.
    // Repeats pass through as well, so a held shortcut is reported again.
    if ((modifiers & (KeyModifier::CTRL | KeyModifier::ALT | KeyModifier::CMD)) == 0 && !functionKey) {
        return;
    }
    const Shortcut shortcut = Shortcut::FromModifiers(modifiers, key);
    // Words without a handler send no report. OnInputReport looks the word up again, since its
    // handlers may leave in between.
    if (mShortcutEvents.count(shortcut) != 0) {
        mInput.Notify(this, InputReport(shortcut));
    }
}

void Display::OnKeyUp(int key) {
    if (key < 0 || key >= kKeyCount) {
        return;
    }
    mKeyStates[static_cast<std::size_t>(key)] = kKeyUp;
    mInput.Notify(this, InputReport(KeyEventData{key, kKeyUp, 0, GetMillis()}));
}

void Display::OnText(const std::string& text) {
    mInput.Notify(this, InputReport(text));
}

void Display::OnPointers(const std::vector<Pointer>& pointers) {
    // The report holds its own copy of the pointers, so the caller may reuse its vector
    // afterwards.
    mInput.Notify(this, InputReport(PointerReport{pointers}));
}

void Display::OnScroll(const ScrollEventData& scroll) {
    mInput.Notify(this, InputReport(scroll));
}

void Display::MoveCursor(float x, float y) {
    // Stored first, so handlers that read GetCursorX and GetCursorY get the new position.
    SetCursorPosition(x, y);
    CursorMoveEventData move{x, y};
    CursorMoveEvent.Notify(this, move);
}

void Display::OnDrop(const std::vector<std::string>& paths) {
    mInput.Notify(this, InputReport(DropReport{paths}));
}

bool Display::OnInputReport(void* /*sender*/, InputReport& report) {
    if (auto* key = std::get_if<KeyEventData>(&report)) {
        KeyEvent.Notify(this, *key);
    } else if (auto* text = std::get_if<std::string>(&report)) {
        TextEvent.Notify(this, *text);
    } else if (auto* shortcut = std::get_if<Shortcut>(&report)) {
        // The word's handlers as they stand now: one that left since the press is not called.
        const auto it = mShortcutEvents.find(*shortcut);
        // The iterator must not be used after Notify: a handler may remove the word and erase this
        // entry.
        if (it != mShortcutEvents.end())
            it->second->Notify(this, *shortcut);
    } else if (auto* pointers = std::get_if<PointerReport>(&report)) {
        PointerEvent.Notify(this, pointers->pointers);
    } else if (auto* scroll = std::get_if<ScrollEventData>(&report)) {
        ScrollEvent.Notify(this, *scroll);
    } else {
        // The last branch takes what remains. A new report type needs its own branch above,
        // because std::get throws for anything but a DropReport.
        DropEvent.Notify(this, std::get<DropReport>(report).paths);
    }
    return true;
}

void Display::AddShortcutHandler(const Shortcut& shortcut, const AbstractEventHandler<Shortcut>& handler) {
    auto it = mShortcutEvents.find(shortcut);
    if (it == mShortcutEvents.end()) {
        // Immediate: the input queue raises it in its place among the keys and characters.
        auto event = std::make_unique<Event<Shortcut>>();
        it = mShortcutEvents.emplace(shortcut, std::move(event)).first;
    }
    it->second->AddHandler(handler);
}

void Display::RemoveShortcutHandler(const Shortcut& shortcut, const AbstractEventHandler<Shortcut>& handler) {
    const auto it = mShortcutEvents.find(shortcut);
    if (it == mShortcutEvents.end()) {
        return;
    }
    it->second->RemoveHandler(handler);
    if (it->second->CountHandlers() == 0) {
        // A handler may remove itself while its event delivers: the event object must
        // outlive that delivery, so it is only retired here.
        mRetiredShortcutEvents.push_back(std::move(it->second));
        // The entry now holds a null pointer and has to go, or the next lookup of the word would
        // dereference it. Adding a handler later makes a new event.
        mShortcutEvents.erase(it);
    }
}

// The map keeps ownership. Once the word's last handler is removed, the pointer lasts only until
// the next OnKeyDown with a valid key, so it should not be stored.
Event<Shortcut>* Display::GetShortcutEvent(const Shortcut& shortcut) const {
    const auto it = mShortcutEvents.find(shortcut);
    return it != mShortcutEvents.end() ? it->second.get() : nullptr;
}

} // namespace v
