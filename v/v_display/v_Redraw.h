#pragma once

// When the program draws a frame. A frame whose picture cannot have changed is neither drawn nor
// presented: anything that may change the picture asks for the next frame (window-system input and
// exposes, events and notifications handled, document changes, log lines), and a view whose look
// follows the clock asks for a frame within its animation step while it draws. Nothing else draws:
// an idle program draws no frame at all. A view that knows which parts of the window its change
// reaches (and keeps them for the frame to take) asks for a frame of parts: when nothing else asked
// for that frame, the application may compose only those parts.

#include <atomic>
#include <limits>

namespace v {

class RedrawSchedule {
public:
    /// A frame drawn for a request is followed by this many more, so that what a frame's layout
    /// changes is on screen as well.
    static constexpr int kSettleFrames = 1;
    /// How far ahead a view whose look follows the clock asks for its next frame: 20 frames a
    /// second for a pulsing caret, marching dashes or a spinning icon.
    static constexpr double kAnimationStepMillis = 50.0;

    /// The process's schedule, which v::App::Render follows.
    static RedrawSchedule& Get();

    /// Any thread: the picture may have changed; the next turn draws. Wakes the main loop when the
    /// request is new.
    void Request();
    /// Any thread: a frame is wanted at the given time (milliseconds of v::GetMillis) at the latest.
    void RequestBy(double dueMillis);
    /// Main thread: the picture changed only in parts that the asker keeps for the frame. The next
    /// turn draws; no settling frames follow.
    void RequestParts();

    /// Main thread: whether the turn at that time draws a frame. When it does, the requests it
    /// serves are taken.
    bool TakeFrame(double nowMillis);
    /// Main thread: whether the frame last taken serves requests of parts alone.
    bool TookPartsOnly() const { return mPartsOnly; }
    /// Whether a frame is asked for (by a request or a due time at that time), without taking it.
    bool IsDue(double nowMillis) const;
    /// The time a frame is asked for by (milliseconds of v::GetMillis), infinity when none is: an
    /// idle main loop sleeps until then.
    double GetDueMillis() const { return mDue.load(); }

    /// Called, on the requesting thread, when a request is new; the application sets the main
    /// loop's wake-up here.
    void SetWakeUp(void (*wakeUp)());
    /// Back to the state of a new schedule: the first turn draws.
    void Reset();

private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    std::atomic<bool> mRequested{true};
    std::atomic<bool> mPartsRequested{false};
    bool mPartsOnly = false;
    std::atomic<double> mDue{kNever};
    std::atomic<void (*)()> mWakeUp{nullptr};
    int mSettleLeft = 0;
};

/// Asks the process's schedule for the next frame (any thread).
void RequestRedraw();
/// Asks the process's schedule for a frame within that many milliseconds (any thread); a view whose
/// look follows the clock calls it while it draws.
void RequestRedrawWithin(double millis);

} // namespace v
