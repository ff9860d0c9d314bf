#pragma once

// The turn of the program's main loop: quit check, global notification queue,
// application update, the render gate, the hand-off receive and the pacing
// sleep. Every step is a function, so that the entry point wires the real
// services and tests can drive the loop by hand.

#include <Poco/Logger.h>

#include <functional>

namespace v {

class MainLoop {
public:
    /// A turn that took at most this long is followed by a sleep when pacing is on.
    static constexpr double kPaceTurnMicros = 8333.0;
    static constexpr int kPaceSleepMillis = 8;

    struct Steps {
        /// True when a quit was requested.
        std::function<bool()> quitRequested;
        /// Ends the run (need not return).
        std::function<void()> quit;
        std::function<void()> dispatchGlobalQueue;
        std::function<void()> update;
        /// The render gate: display on, not suspended, long enough since it came on.
        std::function<bool()> canRender;
        std::function<void()> refreshMonitors;
        std::function<void()> render;
        std::function<void()> receiveHandOff;
        std::function<void(int)> sleepMillis;
        /// Waits up to that many microseconds; returns early when something arrives for the main
        /// thread. Used when the limiter does not pace: a turn that ended early (presenting did not
        /// wait for the display) waits out the rest of its kPaceTurnMicros.
        std::function<void(double)> waitMicros;
        /// A monotonic clock in microseconds.
        std::function<double()> clockMicros;
    };

    MainLoop(Steps steps, bool limiter);

    /// Runs one turn; false when the quit step ran instead.
    bool RunTurn();
    /// Runs turns until the quit step ran.
    void Run();

    bool IsPaused() const { return mPaused; }
    bool IsLimiterOn() const { return mLimiter; }

    /// Whether a turn of that length sleeps afterwards.
    static bool ShouldPace(bool limiter, bool paused, double turnMicros);
    /// How long a turn of that length waits afterwards when it does not sleep: the rest of
    /// kPaceTurnMicros, or 0.
    static double WaitAfter(double turnMicros);

private:
    Steps mSteps;
    bool mLimiter;
    bool mPaused = false;
    Poco::Logger& mLogger;
};

} // namespace v
