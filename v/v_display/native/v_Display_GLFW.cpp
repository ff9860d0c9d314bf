/*
 * Puts a Display on a GLFW window that is made by its render context and goes away with it. The
 * window's user pointer leads back to the display: static callbacks fetch it, then pass window
 * changes to the display and mouse, key, text, drop and touch events to mInput, which polls keys,
 * cursor and time through WindowSource. Title, size limits and the windowed rectangle live in
 * members, so a replacement window can be given the same state. The window pointer may be null,
 * and code that uses it checks first. A window must be detached before its context is released,
 * and set up again after a new one is attached.
 */
#include "v_display/native/v_Display_GLFW.h"

#include "v_display/native/v_DisplayTouch_GLFW.h"
#include "v_display/v_Redraw.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace v {

namespace {

// Displays made in this process; the first one is number 1.
std::atomic<int> gDisplayCounter{0};

// What the input translation reads from a display's window.
class WindowSource : public DisplayInput::Source {
public:
    // Runs while the display is still being constructed, before it has a window, so it may only
    // store the pointer.
    explicit WindowSource(PdrDisplay* display) : mDisplay(display) {}

    // The window is looked up on each call, so the source keeps working after CreateRenderContext
    // has replaced it. Without a window no key counts as pressed.
    bool IsKeyPressed(int key) override {
        GLFWwindow* window = mDisplay->GetWindow();
        return window != nullptr && glfwGetKey(window, key) == GLFW_PRESS;
    }
    // Both outputs are set first, so without a window the caller gets 0, 0 and not uninitialised
    // values.
    void GetCursorPosition(double& x, double& y) override {
        x = 0.0;
        y = 0.0;
        if (GLFWwindow* window = mDisplay->GetWindow()) {
            glfwGetCursorPos(window, &x, &y);
        }
    }
    double GetTime() override { return glfwGetTime(); }

private:
    // Not owned: the display hands this source to its own mInput.
    PdrDisplay* mDisplay;
};

// A 16 x 16 double arrow along a diagonal, black with a white outline: from the top left
// to the bottom right, or mirrored from the top right to the bottom left.
constexpr int kCursorImageSize = 16;

// Returns 16 * 16 * 4 = 1024 bytes of RGBA, rows from the top. Pixels that are neither arrow nor
// outline keep alpha 0 and stay transparent.
std::vector<unsigned char> DiagonalArrowImage(bool mirrored) {
    constexpr int n = kCursorImageSize;
    // The shaft runs from (2,2) to (13,13), and each head is two arms of six pixels. Keeping to
    // 2..13 leaves room for the one-pixel outline at 1 and 14.
    auto isArrow = [](int x, int y) {
        const bool shaft = x == y && x >= 2 && x <= 13;
        const bool topLeftHead = (y == 2 && x >= 2 && x <= 7) || (x == 2 && y >= 2 && y <= 7);
        const bool bottomRightHead = (y == 13 && x >= 8 && x <= 13) || (x == 13 && y >= 8 && y <= 13);
        return shaft || topLeftHead || bottomRightHead;
    };
    std::vector<unsigned char> pixels(static_cast<std::size_t>(n * n * 4), 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Mirroring changes only the column that is looked up: at x = 13, y = 2 the mirrored
            // image reads sx = 2, the top left corner of the arrow, which so appears at the top
            // right.
            const int sx = mirrored ? n - 1 - x : x;
            bool black = isArrow(sx, y);
            bool outline = false;
            // A pixel outside the arrow turns white when one of its eight neighbours is in the
            // arrow: (1,1) touches (2,2) and is white, (0,0) touches nothing and stays
            // transparent. The break leaves only the inner loop, so the outer condition tests
            // outline as well.
            for (int dy = -1; dy <= 1 && !black && !outline; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = sx + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < n && ny < n && isArrow(nx, ny)) {
                        outline = true;
                        break;
                    }
                }
            }
            unsigned char* p = &pixels[static_cast<std::size_t>((y * n + x) * 4)];
            if (black || outline) {
                const unsigned char value = black ? 0 : 255;
                p[0] = value;
                p[1] = value;
                p[2] = value;
                p[3] = 255;
            }
        }
    }
    return pixels;
}

// Makes a new cursor object on each call; GetCursor keeps the results so that each kind is made
// once. Kinds 4 to 6 share the hand shape, 9 is the diagonal from top left to bottom right, 10 the
// other one. Null stands for the default cursor.
GLFWcursor* CreateCursor(int kind) {
    switch (kind) {
    case 2:
        return glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    case 3:
        return glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    case 4:
    case 5:
    case 6:
        return glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    case 7:
        return glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    case 8:
        return glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    case 9:
    case 10: {
#if defined(GLFW_RESIZE_NWSE_CURSOR)
        return glfwCreateStandardCursor(kind == 9 ? GLFW_RESIZE_NWSE_CURSOR : GLFW_RESIZE_NESW_CURSOR);
#else
        // This GLFW has no diagonal resize cursors: draw them.
        std::vector<unsigned char> pixels = DiagonalArrowImage(kind == 10);
        GLFWimage image{kCursorImageSize, kCursorImageSize, pixels.data()};
        // The hot spot is the centre, (8,8). GLFW copies the pixels before returning, so the local
        // vector may go out of scope.
        return glfwCreateCursor(&image, kCursorImageSize / 2, kCursorImageSize / 2);
#endif
    }
    default:
        return nullptr;
    }
}

} // namespace

PdrDisplay::PdrDisplay(int width, int height, EventQueue* queue)
    : Display(width, height, queue), mLogger(GetLogger("v.glfw.PdrDisplay")),
      mInput(*this, std::make_unique<WindowSource>(this)) {
    // Full-screen windows stay on their monitor when they lose the focus.
    glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
    // The hint above affects only windows created after it, so it has to be set before this call.
    AttachRenderContext();
    ApplyWindowTheme();
    // The callbacks are already installed here, so these changes can come back through
    // OnPositionCallback and OnSizeCallback.
    if (mWindow != nullptr) {
        glfwSetWindowPos(mWindow, mWindowedX, mWindowedY);
        glfwSetWindowSize(mWindow, mWindowedWidth, mWindowedHeight);
        glfwSetWindowTitle(mWindow, mTitle.c_str());
        glfwSetWindowSizeLimits(mWindow, mMinimumWidth, mMinimumHeight, mMaximumWidth, mMaximumHeight);
    }
    SetCurrent(this);
    // Pre-increment gives the first display number 1. ApplySwapInterval reads this parameter, so
    // it must be set before that call.
    mParameters["displayNumber"] = ++gDisplayCounter;
    ApplySwapInterval();
}

// Detaching comes first, while the window still exists; callbacks that fire during its destruction
// then find no display and leave this object alone.
PdrDisplay::~PdrDisplay() {
    DetachWindow();
    // The window goes with its render context.
    mRenderContext.reset();
    mWindow = nullptr;
}

// Looks for a "window" entry holding the handle as an integer, in the properties first and then in
// the parameters. A missing, empty or unconvertible value moves on to the next map; a value of 0
// converts and ends the search with null.
GLFWwindow* PdrDisplay::GetContextWindow(const RenderContext* context) {
    if (context == nullptr) {
        return nullptr;
    }
    for (const VarMap* map : {&context->GetProperties(), &context->GetParameters()}) {
        const auto it = map->find("window");
        if (it == map->end() || it->second.isEmpty()) {
            continue;
        }
        try {
            const auto handle = it->second.convert<Poco::Int64>();
            return reinterpret_cast<GLFWwindow*>(static_cast<std::intptr_t>(handle));
        } catch (const Poco::Exception&) {
            continue;
        }
    }
    return nullptr;
}

// Index of the first area containing the point, or -1. Right and bottom edges are exclusive: an
// area at x = 0 with width 1920 covers 0 to 1919, and 1920 belongs to a neighbour starting there.
int PdrDisplay::FindMonitorAt(const std::vector<MonitorArea>& areas, int x, int y) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const MonitorArea& a = areas[i];
        if (x >= a.x && x <= a.x + a.width - 1 && y >= a.y && y <= a.y + a.height - 1) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Failure is logged and leaves mWindow null instead of throwing, so callers must test mWindow
// afterwards. The pointer is only borrowed from the context.
void PdrDisplay::AttachRenderContext() {
    mWindow = nullptr;
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(true);
    if (device == nullptr) {
        poco_error(mLogger, "No render device: the display has no window");
        return;
    }
    mRenderContext.reset(device->CreateRenderContext(VarMap()));
    mWindow = GetContextWindow(mRenderContext.get());
    if (mWindow == nullptr) {
        poco_error(mLogger, "The render context has no window");
    }
}

// Needs a window that is still alive. The touch callback sits in a map keyed by window pointer
// outside GLFW, so its entry would outlast the window if it were not removed here. mWindow itself
// is left for the caller to reset.
void PdrDisplay::DetachWindow() {
    if (mWindow == nullptr) {
        return;
    }
    glfwSetWindowUserPointer(mWindow, nullptr);
    PdrSetTouchCallback(mWindow, nullptr);
}

// User pointer, icon, callbacks and input modes belong to the window, so this has to run again for
// each new one.
void PdrDisplay::ApplyWindowTheme() {
    if (mWindow == nullptr) {
        return;
    }
    glfwSetWindowUserPointer(mWindow, this);

    const WindowIcon& icon = GetWindowIcon();
    if (icon.IsUsable()) {
        // GLFWimage wants a non-const pointer, but GLFW only reads the pixels and copies them
        // during the call.
        GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.pixels.data())};
        glfwSetWindowIcon(mWindow, 1, &image);
    }

    glfwSetWindowCloseCallback(mWindow, &PdrDisplay::OnCloseCallback);
    glfwSetWindowFocusCallback(mWindow, &PdrDisplay::OnFocusCallback);
    glfwSetWindowSizeCallback(mWindow, &PdrDisplay::OnSizeCallback);
    glfwSetWindowPosCallback(mWindow, &PdrDisplay::OnPositionCallback);
    glfwSetWindowIconifyCallback(mWindow, &PdrDisplay::OnIconifyCallback);
    glfwSetWindowRefreshCallback(mWindow, &PdrDisplay::OnRefreshCallback);
    glfwSetMouseButtonCallback(mWindow, &PdrDisplay::OnMouseButtonCallback);
    glfwSetCursorPosCallback(mWindow, &PdrDisplay::OnCursorPositionCallback);
    glfwSetScrollCallback(mWindow, &PdrDisplay::OnScrollCallback);
    glfwSetKeyCallback(mWindow, &PdrDisplay::OnKeyCallback);
    glfwSetCharModsCallback(mWindow, &PdrDisplay::OnCharacterCallback);
    glfwSetDropCallback(mWindow, &PdrDisplay::OnDropCallback);
    PdrSetTouchCallback(mWindow, &PdrDisplay::OnTouchCallback);

    // Key reports carry the Caps Lock and Num Lock bits.
    glfwSetInputMode(mWindow, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    // The X11 touch layer refuses every request to turn touch on, so there this message is logged
    // for each new window.
    if (!PdrSetTouchInput(mWindow, true)) {
        poco_debug(mLogger, "No touch input: the pointer is the mouse only");
    }
    // The window manager draws the frame in the desktop's own theme.
}

// Replaces context and window, the old pair going before the new one is made, then reapplies the
// stored title, limits and windowed rectangle.
void PdrDisplay::CreateRenderContext() {
    DetachWindow();
    mRenderContext.reset();
    AttachRenderContext();
    if (mWindow != nullptr) {
        glfwSetWindowTitle(mWindow, mTitle.c_str());
        glfwSetWindowSizeLimits(mWindow, mMinimumWidth, mMinimumHeight, mMaximumWidth, mMaximumHeight);
        glfwSetWindowPos(mWindow, mWindowedX, mWindowedY);
        glfwSetWindowSize(mWindow, mWindowedWidth, mWindowedHeight);
    }
    ApplyWindowTheme();
    SetCurrent(this);
    ApplySwapInterval();
    // The new window starts out windowed. With the flag still set, SetFullscreen(true) would
    // return at once and do nothing.
    mFullscreen = false;
}

// Does nothing for a window without an OpenGL context, where GLFW would report an error.
void PdrDisplay::SetSwapInterval(int interval) {
    if (mWindow == nullptr || glfwGetWindowAttrib(mWindow, GLFW_CLIENT_API) == GLFW_NO_API) {
        return;
    }
    // The interval belongs to the window's context: set it there and return to the
    // context that was current.
    GLFWwindow* previous = glfwGetCurrentContext();
    if (previous != mWindow) {
        glfwMakeContextCurrent(mWindow);
    }
    glfwSwapInterval(interval);
    // The previous context may be null; making null current detaches this window's context again,
    // which restores the earlier state.
    if (previous != mWindow) {
        glfwMakeContextCurrent(previous);
    }
}

// Only display number 1 waits for the vertical blank when it swaps; later displays, or one without
// a number, use 0 and do not wait.
void PdrDisplay::ApplySwapInterval() {
    SetSwapInterval(mParameters.GetInt("displayNumber", 0) == 1 ? 1 : 0);
}

void PdrDisplay::Show() {
    SetCurrent(this);
    if (mWindow == nullptr) {
        return;
    }
    glfwShowWindow(mWindow);
    glfwFocusWindow(mWindow);
}

void PdrDisplay::Hide() {
    if (mWindow != nullptr) {
        glfwHideWindow(mWindow);
    }
}

// Only asks the window for the size; the resulting size comes back through OnSizeCallback.
void PdrDisplay::SetSize(int width, int height) {
    if (mWindow != nullptr) {
        glfwSetWindowSize(mWindow, width, height);
    }
}

// Stores the limits for later windows too, then grows the current size where needed: with a
// minimum width of 400, a width of 300 becomes 400 and 500 stays.
void PdrDisplay::SetMinimumSize(int width, int height) {
    mMinimumWidth = width;
    mMinimumHeight = height;
    if (mWindow != nullptr) {
        glfwSetWindowSizeLimits(mWindow, mMinimumWidth, mMinimumHeight, mMaximumWidth, mMaximumHeight);
    }
    SetSize(std::max(mWidth, mMinimumWidth), std::max(mHeight, mMinimumHeight));
}

void PdrDisplay::SetMaximumSize(int width, int height) {
    mMaximumWidth = width;
    mMaximumHeight = height;
    if (mWindow != nullptr) {
        glfwSetWindowSizeLimits(mWindow, mMinimumWidth, mMinimumHeight, mMaximumWidth, mMaximumHeight);
    }
    SetSize(std::min(mWidth, mMaximumWidth), std::min(mHeight, mMaximumHeight));
}

void PdrDisplay::SetPosition(int x, int y) {
    if (mWindow != nullptr) {
        glfwSetWindowPos(mWindow, x, y);
    }
}

// The title is kept even without a window, and CreateRenderContext gives it to the next one.
void PdrDisplay::SetTitle(const std::string& title) {
    if (title == mTitle) {
        return;
    }
    mTitle = title;
    if (mWindow != nullptr) {
        glfwSetWindowTitle(mWindow, mTitle.c_str());
    }
}

// The flag changes before the window does, so size and position reports caused by the switch
// already find the new mode.
void PdrDisplay::SetFullscreen(bool on) {
    if (on == mFullscreen) {
        return;
    }
    mFullscreen = on;
    if (mWindow == nullptr) {
        return;
    }
    if (!on) {
        glfwSetWindowMonitor(mWindow, nullptr, mWindowedX, mWindowedY, mWindowedWidth, mWindowedHeight,
                             GLFW_DONT_CARE);
        // Going back to a window ends the interval of 1 that full screen uses on every display.
        ApplySwapInterval();
        return;
    }

    // The monitor is chosen by the centre of the windowed rectangle: a window at x = 1800 with
    // width 400 has its centre at 2000, so it goes to a second monitor starting at 1920.
    const int centreX = mWindowedX + mWindowedWidth / 2;
    const int centreY = mWindowedY + mWindowedHeight / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::vector<MonitorArea> areas;
    for (int i = 0; monitors != nullptr && i < count; ++i) {
        MonitorArea area;
        glfwGetMonitorPos(monitors[i], &area.x, &area.y);
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
            area.width = mode->width;
            area.height = mode->height;
        }
        // Added even when the video mode is unknown, so that an index into areas is also the index
        // into monitors.
        areas.push_back(area);
    }
    const int index = FindMonitorAt(areas, centreX, centreY);
    // A centre that lies on no monitor, as with a window mostly off the screen, falls back to the
    // primary one.
    GLFWmonitor* monitor = index >= 0 ? monitors[index] : glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) {
        poco_warning(mLogger, "No monitor to go full screen on");
        // The window has not changed, so the flag goes back and a later call can try again.
        mFullscreen = false;
        return;
    }
    glfwSetWindowMonitor(mWindow, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    SetSwapInterval(1);
}

// The range check also protects the index into mCursors. Cursors are made on first use and stored
// through the reference; a failed creation leaves null there and is tried again next time.
GLFWcursor* PdrDisplay::GetCursor(int kind) {
    if (kind < 2 || kind >= kCursorKindCount) {
        return nullptr; // the default cursor
    }
    GLFWcursor*& cursor = mCursors[static_cast<std::size_t>(kind)];
    if (cursor == nullptr) {
        cursor = CreateCursor(kind);
    }
    return cursor;
}

// Kind 0 hides the pointer through the input mode, as a null cursor would only show the default
// arrow. Other kinds set the mode back to normal, which ends an earlier hiding.
void PdrDisplay::ApplyCursor() {
    if (mWindow == nullptr) {
        return;
    }
    glfwSetCursor(mWindow, GetCursor(mCursorKind));
    glfwSetInputMode(mWindow, GLFW_CURSOR, mCursorKind == 0 ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
}

// Null once DetachWindow has run, so each callback checks the result.
PdrDisplay* PdrDisplay::FromWindow(GLFWwindow* window) {
    return static_cast<PdrDisplay*>(glfwGetWindowUserPointer(window));
}

void PdrDisplay::OnCloseCallback(GLFWwindow* window) {
    // Whatever the window system reports may change the picture.
    RequestRedraw();
    PdrDisplay* display = FromWindow(window);
    // Closing is only announced: nothing here hides or destroys the window, so that is up to the
    // listeners of CloseEvent.
    if (display != nullptr && display->IsCloseEventEnabled()) {
        display->CloseEvent.Notify(display);
    }
}

void PdrDisplay::OnFocusCallback(GLFWwindow* window, int focused) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->RequestWholeFrame();
        display->OnFocusChanged(focused == GLFW_TRUE);
    }
}

void PdrDisplay::OnSizeCallback(GLFWwindow* window, int width, int height) {
    RequestRedraw();
    PdrDisplay* display = FromWindow(window);
    if (display != nullptr)
        display->RequestWholeFrame();
    // A minimised window can report a size of 0 x 0; skipping reports while iconified keeps that
    // out of the display's size.
    if (display != nullptr && !display->IsIconified()) {
        display->OnResized(width, height);
    }
}

void PdrDisplay::OnPositionCallback(GLFWwindow* window, int x, int y) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->RequestWholeFrame();
        display->OnMoved(x, y);
    }
}

void PdrDisplay::OnIconifyCallback(GLFWwindow* window, int iconified) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->RequestWholeFrame();
        // Sets the state that OnSizeCallback tests before it passes a size on.
        display->SetIconified(iconified == GLFW_TRUE);
    }
}

void PdrDisplay::OnRefreshCallback(GLFWwindow* window) {
    // The window system lost what the window showed (an expose): the next frame shows all of it.
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window))
        display->RequestWholeFrame();
}

void PdrDisplay::OnMouseButtonCallback(GLFWwindow* window, int button, int action, int) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnMouseButton(button, action);
    }
}

void PdrDisplay::OnCursorPositionCallback(GLFWwindow* window, double x, double y) {
    // The input translation asks for the frame of a drag; a hover asks for one only where it
    // changes what a view shows.
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnCursorPosition(x, y);
    }
}

void PdrDisplay::OnScrollCallback(GLFWwindow* window, double dx, double dy) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnScroll(dx, dy);
    }
}

void PdrDisplay::OnKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnKey(key, scancode, action, mods);
    }
}

void PdrDisplay::OnCharacterCallback(GLFWwindow* window, unsigned int codepoint, int) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnCharacter(codepoint);
    }
}

// GLFW owns the path strings and keeps them valid only until this callback returns, so OnDrop must
// copy what it needs for longer.
void PdrDisplay::OnDropCallback(GLFWwindow* window, int count, const char** paths) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnDrop(count, paths);
    }
}

// Called by the touch layer, not by GLFW; action is 1 for down, 3 for move and 0 for up, and is
// passed on unchanged.
void PdrDisplay::OnTouchCallback(GLFWwindow* window, int touch, int action, double x, double y) {
    RequestRedraw();
    if (PdrDisplay* display = FromWindow(window)) {
        display->mInput.OnTouch(touch, action, x, y);
    }
}

} // namespace v
