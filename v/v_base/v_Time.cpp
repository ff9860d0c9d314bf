/*
 * Answers elapsed time from the steady clock, or from a replacement function held in one atomic
 * pointer. GetMillis goes through GetMicros, so a replacement governs both.
 */
#include "v_base/v_Time.h"

#include <atomic>
#include <chrono>

namespace v {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point GetStart() {
    // Function-local static: thread-safe one-time initialisation at the first call.
    static const Clock::time_point start = Clock::now();
    return start;
}

std::atomic<MicrosSource> gSource{nullptr};

} // namespace

MicrosSource SetMicrosSource(MicrosSource source) {
    return gSource.exchange(source);
}

double GetMicros() {
    if (const MicrosSource source = gSource.load(std::memory_order_relaxed)) {
        return source();
    }
    // Fetched before the clock is read again, so the first call cannot give a negative time.
    const Clock::time_point start = GetStart();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double GetMillis() {
    return GetMicros() / 1000.0;
}

} // namespace v
