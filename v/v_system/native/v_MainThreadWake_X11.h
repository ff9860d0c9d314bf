#pragma once

// The main loop's wait and its wake-up from other threads, without a trip through the display
// server. A wake-up is a write to an eventfd that the wait polls together with the X connection's
// socket: a receive thread that hands the main thread a message costs one system call, and it
// arrives even while the display server is busy with another client (or with this program's last
// frame). Window-system input still ends the wait; GLFW then handles it (glfwPollEvents).
//
// Wake may be called from any thread, Wait and WaitForWake from the main thread only. Without an
// X display (the window system not started, or another platform of GLFW) Wait falls back to
// GLFW's own wait and Wake also posts GLFW's empty event. Failures to make the eventfd are logged
// once; then only GLFW's own wake-up remains.

#include <Poco/Logger.h>

#include <vector>

namespace v {

class PdrMainThreadWake {
public:
    PdrMainThreadWake();
    ~PdrMainThreadWake();
    PdrMainThreadWake(const PdrMainThreadWake&) = delete;
    PdrMainThreadWake& operator=(const PdrMainThreadWake&) = delete;

    /// Ends the main thread's wait, or the next one if it is not waiting. Any thread.
    void Wake();
    /// Waits up to that many microseconds for a wake-up or window-system input (GLFW's wait while
    /// `windowSystemUp` is false or there is no X display). Window events are left for
    /// glfwPollEvents, except in GLFW's wait, which handles them itself. True when a wake-up
    /// alone ended the wait: no window-system input came, and the time was not up.
    bool Wait(double micros, bool windowSystemUp);
    /// Waits up to that many microseconds for a wake-up only; window-system input waits for the
    /// next Wait or glfwPollEvents. True when woken.
    bool WaitForWake(double micros);
    /// Input on the descriptor ends Wait as window-system input does (a socket the main loop reads
    /// itself); a negative one is ignored. Main thread.
    void Watch(int descriptor);
    /// Stops watching the descriptor. Main thread.
    void Unwatch(int descriptor);

private:
    /// Takes the wake-ups written so far, so that the next wait does not end for them.
    void Drain();

    int mEvent = -1;
    std::vector<int> mWatched;
    Poco::Logger& mLogger;
};

} // namespace v
