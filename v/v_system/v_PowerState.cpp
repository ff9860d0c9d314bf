// The state half of the power and display-availability monitor; registration
// with the system's notifications lives in the platform's back end
// (native/v_PowerState_<SYSTEM>.cpp).

#include "v_system/v_PowerState.h"

#include "v_settings/v_Log.h"

namespace v {

PowerState::PowerState(TickFunction tick) : mTick(tick ? tick : &GetSystemTick) {}

PowerState::~PowerState() {
    Stop();
}

PowerState& PowerState::GetInstance() {
    static PowerState instance;
    return instance;
}

std::uint64_t PowerState::GetMillisSinceDisplayOn() const {
    std::uint64_t since = mDisplayOnTick.load();
    if (since == 0)
        return kNever;
    std::uint64_t now = mTick();
    return now >= since ? now - since : 0;
}

bool PowerState::CanRender() const {
    return IsDisplayOn() && !IsSuspended() && GetMillisSinceDisplayOn() > kDisplayOnDelayMillis;
}

void PowerState::StoreDisplayOnTick() {
    // 0 stands for "never"; a tick of 0 is stored as 1.
    std::uint64_t now = mTick();
    mDisplayOnTick.store(now == 0 ? 1 : now);
}

void PowerState::OnDisplayState(bool on) {
    bool was = mDisplayOn.exchange(on);
    if (!was && on)
        StoreDisplayOnTick();
    if (was != on) {
        poco_debug_f1(GetLogger("v"), "PowerState: display %s", std::string(on ? "on" : "off"));
    }
}

void PowerState::OnSuspendResume(unsigned kind) {
    switch (kind) {
    case kSuspend:
        mSuspended.store(true);
        poco_debug(GetLogger("v"), "PowerState: suspend");
        break;
    case kResumeSuspend:
    case kResumeAutomatic:
        if (mSuspended.exchange(false)) {
            poco_debug(GetLogger("v"), "PowerState: resume");
        }
        StoreDisplayOnTick();
        break;
    default:
        break;
    }
}

} // namespace v
