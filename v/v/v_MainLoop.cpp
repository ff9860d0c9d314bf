/*
 * Drives the program turn by turn through functions supplied by its owner. Each turn checks for
 * quitting, dispatches and updates, renders if allowed, takes a hand-off, and then sleeps or waits
 * according to the time spent. Steps may be left empty except clockMicros, which is called
 * unchecked.
 */
#include "v/v_MainLoop.h"

#include "v/v_Log.h"

namespace v {

MainLoop::MainLoop(Steps steps, bool limiter)
    : mSteps(std::move(steps)), mLimiter(limiter), mLogger(GetLogger("v")) {}

// While paused, pacing applies even with the limiter off. A turn of 5000 microseconds sleeps; one
// of 9000 does not.
bool MainLoop::ShouldPace(bool limiter, bool paused, double turnMicros) {
    return (limiter || paused) && turnMicros <= kPaceTurnMicros;
}

double MainLoop::WaitAfter(double turnMicros) {
    // A turn of 5000 leaves 3333 to wait.
    return turnMicros < kPaceTurnMicros ? kPaceTurnMicros - turnMicros : 0.0;
}

bool MainLoop::RunTurn() {
    if (mSteps.quitRequested && mSteps.quitRequested()) {
        if (mSteps.quit) {
            mSteps.quit();
        }
        return false;
    }

    const double start = mSteps.clockMicros();
    if (mSteps.dispatchGlobalQueue) {
        mSteps.dispatchGlobalQueue();
    }
    if (mSteps.update) {
        mSteps.update();
    }

    // mPaused changes only on a transition, so monitors are refreshed once on resuming, before the
    // first render. Updates and hand-offs go on while paused.
    if (!mSteps.canRender || mSteps.canRender()) {
        if (mPaused) {
            mPaused = false;
            if (mSteps.refreshMonitors) {
                mSteps.refreshMonitors();
            }
            poco_debug(mLogger, "Rendering resumed");
        }
        if (mSteps.render) {
            mSteps.render();
        }
    } else if (!mPaused) {
        mPaused = true;
        poco_debug(mLogger, "Rendering paused, display unavailable");
    }

    if (mSteps.receiveHandOff) {
        mSteps.receiveHandOff();
    }

    const double turn = mSteps.clockMicros() - start;
    if (ShouldPace(mLimiter, mPaused, turn)) {
        if (mSteps.sleepMillis)
            mSteps.sleepMillis(kPaceSleepMillis);
    } else if (mSteps.waitMicros && WaitAfter(turn) > 0.0) {
        // An idle program never spins: where presenting does not block, the turn is filled up.
        mSteps.waitMicros(WaitAfter(turn));
    }
    return true;
}

void MainLoop::Run() {
    while (RunTurn()) {
    }
}

} // namespace v
