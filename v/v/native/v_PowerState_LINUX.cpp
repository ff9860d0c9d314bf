// Power notifications on Linux: the system offers no console display-state or
// suspend/resume notifications to an X11 program, so the monitor never
// registers and rendering is never paused by it. The tick count is the
// monotonic boot clock, which keeps counting while the system is suspended.

#include "v/v_PowerState.h"

#include "v/v_Log.h"

#include <atomic>
#include <time.h>

namespace v {
namespace {
std::atomic<bool> gKeepDisplayOn{false};
} // namespace

std::uint64_t PowerState::GetSystemTick() {
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool PowerState::Start() {
    if (mRegistered)
        return true;
    poco_debug(GetLogger("v"), "PowerState: power notifications not available");
    return false;
}

void PowerState::Stop() {
    mRegistered = false;
    mDisplayOn.store(true);
    mSuspended.store(false);
}

void SetKeepDisplayOn(bool on) {
    if (gKeepDisplayOn.exchange(on) != on) {
        poco_debug_f1(GetLogger("v"), "SetKeepDisplayOn: %s (not supported on this platform)",
                      std::string(on ? "on" : "off"));
    }
}

bool GetKeepDisplayOn() {
    return gKeepDisplayOn.load();
}

} // namespace v
