#pragma once

// The display over one GLFW window. The window comes from the display's render context
// (its property "window"); the display positions, sizes, titles and shows it, turns its
// callbacks into the display's events and shows the cursor of the current cursor kind.

#include "v_display/v_Display.h"
#include "v_display/v_DisplayInput.h"

#include <Poco/Logger.h>

#include <array>
#include <vector>

struct GLFWcursor;
struct GLFWwindow;

namespace v {

class PdrDisplay : public Display {
public:
    /// An area of a monitor on the virtual desktop.
    struct MonitorArea {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    PdrDisplay(int width, int height, EventQueue* queue);
    ~PdrDisplay() override;

    void Show() override;
    void Hide() override;
    void SetSize(int width, int height) override;
    void SetMinimumSize(int width, int height) override;
    void SetMaximumSize(int width, int height) override;
    void SetPosition(int x, int y) override;
    void SetTitle(const std::string& title) override;
    void CreateRenderContext() override;
    void SetFullscreen(bool on) override;
    void ApplyCursor() override;

    /// Window set-up: user pointer, icon, callbacks and input modes.
    void ApplyWindowTheme();

    /// The native window; null when no render context could make one.
    GLFWwindow* GetWindow() const { return mWindow; }
    DisplayInput& GetInput() { return mInput; }
    /// Modifier bits of the latest input report.
    int GetModifiers() const { return mInput.GetModifiers(); }

    /// The first area that holds the point (x from the area's x to x + width - 1, y
    /// likewise), or -1 when none does.
    static int FindMonitorAt(const std::vector<MonitorArea>& areas, int x, int y);
    /// The GLFW window of a render context: its property "window" (or parameter of that
    /// name) as a 64-bit integer; null when there is none.
    static GLFWwindow* GetContextWindow(const RenderContext* context);

private:
    /// Makes a render context through the default render device and takes its window.
    void AttachRenderContext();
    /// Disconnects the window from this display before it goes.
    void DetachWindow();
    /// Swap interval 1 for the first display of the process, 0 for the others.
    void ApplySwapInterval();
    void SetSwapInterval(int interval);
    GLFWcursor* GetCursor(int kind);

    static PdrDisplay* FromWindow(GLFWwindow* window);
    static void OnCloseCallback(GLFWwindow* window);
    static void OnFocusCallback(GLFWwindow* window, int focused);
    static void OnSizeCallback(GLFWwindow* window, int width, int height);
    static void OnPositionCallback(GLFWwindow* window, int x, int y);
    static void OnIconifyCallback(GLFWwindow* window, int iconified);
    static void OnRefreshCallback(GLFWwindow* window);
    static void OnMouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void OnCursorPositionCallback(GLFWwindow* window, double x, double y);
    static void OnScrollCallback(GLFWwindow* window, double dx, double dy);
    static void OnKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnCharacterCallback(GLFWwindow* window, unsigned int codepoint, int mods);
    static void OnDropCallback(GLFWwindow* window, int count, const char** paths);
    static void OnTouchCallback(GLFWwindow* window, int touch, int action, double x, double y);

    Poco::Logger& mLogger;
    GLFWwindow* mWindow = nullptr;
    std::array<GLFWcursor*, kCursorKindCount> mCursors{};
    DisplayInput mInput;
};

} // namespace v
