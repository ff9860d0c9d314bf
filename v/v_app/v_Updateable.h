#pragma once

#include <limits>

namespace v {

/// An object that the application updates from its per-frame update, at most once
/// per interval (milliseconds of v::GetMillis; 0 or less: every turn).
class Updateable {
public:
    explicit Updateable(double intervalMs = 0.0) : mInterval(intervalMs) {}
    virtual ~Updateable() = default;

    virtual void Update() = 0;

    double GetInterval() const { return mInterval; }
    void SetInterval(double intervalMs) { mInterval = intervalMs; }
    double GetLastUpdate() const { return mLastUpdate; }
    void SetLastUpdate(double now) { mLastUpdate = now; }

    /// True when an update is due at the given time.
    bool IsDue(double now) const { return mInterval <= 0.0 || now - mLastUpdate >= mInterval; }
    /// When the next update is due (milliseconds of v::GetMillis), so that an idle main loop sleeps
    /// until then: by default `now` with no interval (every turn), else the last update plus the
    /// interval. An updateable with nothing to do answers kNever.
    virtual double GetNextDue(double now) const { return mInterval <= 0.0 ? now : mLastUpdate + mInterval; }

    static constexpr double kNever = std::numeric_limits<double>::infinity();

    /// Runs Update when it is due and remembers the time; answers whether it ran.
    bool UpdateIfDue(double now) {
        if (!IsDue(now)) {
            return false;
        }
        mLastUpdate = now;
        Update();
        return true;
    }

private:
    double mLastUpdate = 0.0;
    double mInterval = 0.0;
};

} // namespace v
