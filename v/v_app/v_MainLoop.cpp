#include "v_app/v_MainLoop.h"

#include "v_settings/v_Log.h"

#include <algorithm>

namespace v {

MainLoop::MainLoop(Steps steps, bool limiter)
    : mSteps(std::move(steps)), mLimiter(limiter), mLogger(GetLogger("v")) {}

double MainLoop::FrameInterval(double refreshMicros, bool limiter) {
    const double interval = refreshMicros > 0.0 ? refreshMicros : kDefaultFrameMicros;
    return limiter ? std::max(interval, kLimiterFrameMicros) : interval;
}

double MainLoop::WaitBefore(double now, double turnStart, bool frameWanted, double nextFrame,
                            double nextDue) {
    double until = std::max(turnStart + kPaceTurnMicros, nextDue);
    if (frameWanted)
        until = std::min(until, nextFrame);
    return std::clamp(until - now, 0.0, kLongestWaitMicros);
}

bool MainLoop::FrameWanted(double now) const {
    return !mSteps.frameWanted || mSteps.frameWanted(now);
}

bool MainLoop::QuitIfRequested() {
    if (!mSteps.quitRequested || !mSteps.quitRequested()) {
        return false;
    }
    if (mSteps.quit) {
        mSteps.quit();
    }
    return true;
}

bool MainLoop::RunTurn() {
    if (QuitIfRequested()) {
        return false;
    }

    const double start = mSteps.clockMicros();
    if (mSteps.dispatchGlobalQueue) {
        mSteps.dispatchGlobalQueue();
    }
    if (mSteps.update) {
        mSteps.update();
    }
    // A quit that this turn's work asked for ends the run before the turn's frame: a frame of a
    // large document takes as long as saving it, and nobody looks at the window that goes.
    if (QuitIfRequested()) {
        return false;
    }

    if (!mSteps.canRender || mSteps.canRender()) {
        if (mPaused) {
            mPaused = false;
            if (mSteps.refreshMonitors) {
                mSteps.refreshMonitors();
            }
            poco_debug(mLogger, "Rendering resumed");
        }
        const double now = mSteps.clockMicros();
        if (now >= mNextFrame && FrameWanted(now)) {
            const double refresh = mSteps.refreshMicros ? mSteps.refreshMicros() : 0.0;
            mNextFrame = now + FrameInterval(refresh, mLimiter);
            if (mSteps.render) {
                mSteps.render();
            }
            // Presenting may have waited for the display: what came meanwhile goes out first.
            if (mSteps.receive) {
                mSteps.receive();
            }
        }
    } else if (!mPaused) {
        mPaused = true;
        poco_debug(mLogger, "Rendering paused, display unavailable");
    }

    if (mSteps.receiveHandOff) {
        mSteps.receiveHandOff();
    }

    // What ends the wait early is routed and answered at once, ahead of the next turn's work (the
    // global queue, window-system events, timers). When only that ended it, the wait goes on to
    // the turn's end: the turn's work keeps its pace however many messages come.
    while (mSteps.waitMicros) {
        // A paused loop draws nothing, so it waits for no frame.
        const double now = mSteps.clockMicros();
        const bool frameWanted = !mPaused && FrameWanted(now);
        const double due = mSteps.nextDueMicros ? mSteps.nextDueMicros() : 0.0;
        const double wait = WaitBefore(now, start, frameWanted, mNextFrame, due);
        if (wait <= 0.0) {
            break;
        }
        const bool onlyReceived = mSteps.waitMicros(wait);
        if (mSteps.receive) {
            mSteps.receive();
        }
        if (!onlyReceived) {
            break;
        }
    }
    return true;
}

void MainLoop::Run() {
    while (RunTurn()) {
    }
}

} // namespace v
