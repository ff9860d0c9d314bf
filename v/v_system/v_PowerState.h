#pragma once

// Power and display-availability monitor: tells the main loop whether drawing
// makes sense. It follows the display state and system suspend and resume
// where the platform reports them, and records when the display last became
// available. The state lives in atomics written by notification callbacks on
// system threads and read by the main loop without a lock.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace v {

class PowerState {
public:
    /// Milliseconds of a monotonic system tick count (counting time suspended).
    using TickFunction = std::uint64_t (*)();

    /// Time after the display came back on or the system resumed before drawing restarts.
    static constexpr std::uint64_t kDisplayOnDelayMillis = 2000;
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    explicit PowerState(TickFunction tick = &GetSystemTick);
    ~PowerState();

    PowerState(const PowerState&) = delete;
    PowerState& operator=(const PowerState&) = delete;

    /// The process-wide monitor.
    static PowerState& GetInstance();

    /// Registers for the platform's notifications; true when at least one is in place.
    bool Start();
    /// Ends the registrations; then the display reads on and the system not suspended.
    void Stop();

    bool IsDisplayOn() const { return mDisplayOn.load(); }
    bool IsSuspended() const { return mSuspended.load(); }
    /// Tick count minus the time the display last came on; kNever when it never did.
    std::uint64_t GetMillisSinceDisplayOn() const;
    /// The render gate of the main loop: display on, not suspended and more
    /// than kDisplayOnDelayMillis since the display came on or the system resumed.
    bool CanRender() const;

    /// Console display state changed (dimmed counts as on).
    void OnDisplayState(bool on);
    /// Suspend (4), resume after suspend (7) or automatic resume (18); other kinds do nothing.
    void OnSuspendResume(unsigned kind);

    static constexpr unsigned kSuspend = 4;
    static constexpr unsigned kResumeSuspend = 7;
    static constexpr unsigned kResumeAutomatic = 18;

    static std::uint64_t GetSystemTick();

private:
    void StoreDisplayOnTick();

    TickFunction mTick;
    std::atomic<bool> mDisplayOn{true};
    std::atomic<bool> mSuspended{false};
    std::atomic<std::uint64_t> mDisplayOnTick{0};
    /// The platform's registrations while started; released by Stop.
    std::shared_ptr<void> mWatch;
};

/// The charge of the system's batteries in percent (0..100); nothing when there is no battery or
/// its charge is unknown. An empty source reads the system's own; on Linux a source is a folder laid
/// out like the power-supply class of sysfs.
std::optional<int> GetBatteryPercent(const std::string& source = std::string());

/// Asks the system to keep the display on (on Linux through the desktop's screen saver on the
/// session bus; the request is made on a thread of its own and never waits); no part of the
/// application calls it at present.
void SetKeepDisplayOn(bool on);
bool GetKeepDisplayOn();

} // namespace v
