#pragma once

// The turn of the program's main loop: quit check, global notification queue, application update,
// the quit check again (a quit the turn's work asked for draws no frame), the render gate, the
// hand-off receive and the wait for the next turn. Every step is a function,
// so that the entry point wires the real services and tests can drive the loop by hand, with a
// clock and a wait of their own.
//
// Incoming messages never wait for a frame. The loop waits on two things at once: the time of the
// next frame or of the next periodic work that is due (an idle loop sleeps until then, not for a
// pace of its own) and the arrival of something for the main thread (the wait step ends early when
// a receive thread posts an event). A message that ends the wait is routed at once, right after it,
// before the next turn's work, and the wait then goes on to the turn's end: the turn's work keeps
// its pace however many messages come, while window-system input ends the turn; frames are drawn no more
// often than the frame interval and only when the picture may have changed, so a burst of value changes
// between two frames costs one frame. While the driver carries out a frame's drawing, the render step
// receives what arrives before it presents the frame. Presenting may block (waiting for the display's
// refresh); what arrived meanwhile is received right after it, before anything else of the loop.
//
// Main thread only.

#include <Poco/Logger.h>

#include <functional>

namespace v {

class MainLoop {
public:
    /// The shortest time between the starts of two turns that no input or frame asks for: periodic
    /// work that is due every turn (updateables, scripts' update callbacks, animations) runs 120
    /// times a second.
    static constexpr double kPaceTurnMicros = 8333.0;
    /// The longest wait of an idle loop, when nothing is due before: the wait's own bound, not a
    /// pace; what needs a turn says when (nextDueMicros) or wakes the loop.
    static constexpr double kLongestWaitMicros = 1000000.0;
    /// The frame interval where the display tells no refresh rate: 60 frames a second.
    static constexpr double kDefaultFrameMicros = 16667.0;
    /// The shortest frame interval with the frame limiter on: 120 frames a second.
    static constexpr double kLimiterFrameMicros = 8333.0;

    struct Steps {
        /// True when a quit was requested.
        std::function<bool()> quitRequested;
        /// Ends the run (need not return).
        std::function<void()> quit;
        std::function<void()> dispatchGlobalQueue;
        /// Handles what arrived (window-system input, incoming messages, notifications) and runs
        /// the application's periodic work.
        std::function<void()> update;
        /// The render gate: display on, not suspended, long enough since it came on.
        std::function<bool()> canRender;
        /// Runs when rendering resumes after a pause (the display came back).
        std::function<void()> refreshMonitors;
        /// Draws and presents one frame, receiving what arrives while the driver draws it; presenting
        /// may block until the display's refresh.
        std::function<void()> render;
        /// Whether the picture may have changed by that time (microseconds of clockMicros), so that
        /// a frame is wanted. Unset: every turn may draw.
        std::function<bool(double)> frameWanted;
        /// The display's refresh interval in microseconds; 0 when the display tells none.
        std::function<double()> refreshMicros;
        /// Handles the incoming messages that arrived while a frame was drawn and presented, or that
        /// ended the wait.
        std::function<void()> receive;
        std::function<void()> receiveHandOff;
        /// Waits up to that many microseconds; returns early when something arrives for the main
        /// thread. True when only something for the receive step ended it (no window-system
        /// input, which the update handles, and the time not up).
        std::function<bool(double)> waitMicros;
        /// A monotonic clock in microseconds.
        std::function<double()> clockMicros;
        /// When periodic work next needs a turn (microseconds of clockMicros): a due timer, a
        /// running animation, a poll; infinity when nothing is due, so that an idle loop sleeps
        /// until input, a posted event or a wanted frame wakes it. Turns due this way come at most
        /// every kPaceTurnMicros. Unset: every turn is due (the pace).
        std::function<double()> nextDueMicros;
    };

    MainLoop(Steps steps, bool limiter);

    /// Runs one turn; false when the quit step ran instead.
    bool RunTurn();
    /// Runs turns until the quit step ran.
    void Run();

    bool IsPaused() const { return mPaused; }
    bool IsLimiterOn() const { return mLimiter; }

    /// The shortest time between the starts of two frames, for a display refresh interval (0 when
    /// unknown): the refresh, kDefaultFrameMicros without one, and with the limiter on never less
    /// than kLimiterFrameMicros.
    static double FrameInterval(double refreshMicros, bool limiter);
    /// How long a turn that started at `turnStart` waits at `now`: until the next frame when one
    /// is wanted (at once when it is due), otherwise until the periodic work is due (`nextDue`),
    /// but not before kPaceTurnMicros from the turn's start nor longer than kLongestWaitMicros;
    /// 0 when that time has passed. With `nextDue` 0 (due at once) the wait is the rest of the
    /// pace.
    static double WaitBefore(double now, double turnStart, bool frameWanted, double nextFrame,
                             double nextDue = 0.0);

private:
    bool FrameWanted(double now) const;
    /// Runs the quit step when a quit was requested: true when it ran.
    bool QuitIfRequested();

    Steps mSteps;
    bool mLimiter;
    bool mPaused = false;
    /// The earliest start of the next frame, in microseconds of the clock.
    double mNextFrame = 0.0;
    Poco::Logger& mLogger;
};

} // namespace v
