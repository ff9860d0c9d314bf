/*
 * Decides turn by turn whether a frame is drawn: requesting threads set atomic flags or lower one
 * due time, and TakeFrame clears what it serves, counting the settling frames in a plain member.
 */
#include "v_display/v_Redraw.h"

#include "v_base/v_Time.h"

#include <cmath>

namespace v {

RedrawSchedule& RedrawSchedule::Get() {
    static RedrawSchedule schedule;
    return schedule;
}

void RedrawSchedule::Request() {
    if (mRequested.exchange(true))
        return;
    if (void (*wakeUp)() = mWakeUp.load())
        wakeUp();
}

void RedrawSchedule::RequestParts() {
    if (mPartsRequested.exchange(true))
        return;
    if (void (*wakeUp)() = mWakeUp.load())
        wakeUp();
}

void RedrawSchedule::RequestBy(double dueMillis) {
    if (std::isnan(dueMillis))
        return;
    double due = mDue.load();
    // With 500 stored, 450 replaces it and 600 does nothing; a failed exchange reloads due, so the
    // comparison runs again against the newer time.
    while (dueMillis < due && !mDue.compare_exchange_weak(due, dueMillis)) {
    }
}

bool RedrawSchedule::IsDue(double nowMillis) const {
    return mRequested.load() || mPartsRequested.load() || mSettleLeft > 0 || mDue.load() <= nowMillis;
}

bool RedrawSchedule::TakeFrame(double nowMillis) {
    const bool requested = mRequested.exchange(false);
    bool due = requested;
    if (mSettleLeft > 0) {
        --mSettleLeft;
        due = true;
    }
    // Refilled after the countdown, so the requested frame does not use up its own settling frame.
    if (requested)
        mSettleLeft = kSettleFrames;
    // A due time that has come is taken; a later one stays.
    double when = mDue.load();
    while (when <= nowMillis && !mDue.compare_exchange_weak(when, kNever)) {
    }
    // A successful exchange leaves the old time in when, so this test still sees it.
    if (when <= nowMillis)
        due = true;
    const bool parts = mPartsRequested.exchange(false);
    mPartsOnly = parts && !due;
    return due || parts;
}

void RedrawSchedule::SetWakeUp(void (*wakeUp)()) {
    mWakeUp.store(wakeUp);
}

void RedrawSchedule::Reset() {
    mRequested = true;
    mPartsRequested = false;
    mPartsOnly = false;
    mDue = kNever;
    mSettleLeft = 0;
}

void RequestRedraw() {
    RedrawSchedule::Get().Request();
}

void RequestRedrawWithin(double millis) {
    RedrawSchedule::Get().RequestBy(GetMillis() + millis);
}

} // namespace v
