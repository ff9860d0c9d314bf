#pragma once

// The framework clock: a monotonic time base that starts at its first use in the process.
// Every interval of the program (main loop, displays, views, network timers) is measured with it;
// a change of the system's wall clock does not move it.

namespace v {

/// Microseconds since the clock's start (the first call of GetMicros or GetMillis).
double GetMicros();

/// Milliseconds since the clock's start, with a fractional part.
double GetMillis();

/// A source of microseconds that stands in for the clock.
using MicrosSource = double (*)();

/// Makes GetMicros and GetMillis answer from `source`, so tests set the time instead of sleeping;
/// null puts the monotonic clock back. Answers the source that was in use (null for the clock).
MicrosSource SetMicrosSource(MicrosSource source);

} // namespace v
