#pragma once

// The framework clock: a monotonic time base that starts at its first use in the process.
// Every interval of the program (main loop, displays, views, network timers) is measured with it;
// a change of the system's wall clock does not move it.

namespace v {

// Microseconds since the clock's start (the first call of GetMicros or GetMillis).
double GetMicros();

// Milliseconds since the clock's start, with a fractional part.
double GetMillis();

} // namespace v
