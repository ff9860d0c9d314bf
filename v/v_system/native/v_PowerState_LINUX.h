#pragma once

// The power monitor's sources on Linux, over D-Bus (libdbus):
// - sleep and wake: the signal PrepareForSleep (true before the system sleeps, false after it woke)
//   of the login manager (org.freedesktop.login1) on the system bus;
// - the display: the signal ActiveChanged of the desktop's screen saver (org.freedesktop.ScreenSaver)
//   on the session bus; while the screen saver is active the display counts as off;
// - keeping the display on: the screen saver's Inhibit and UnInhibit on the session bus.
// A signal counts only when it comes from the present owner of the service's name: the buses
// deliver a signal addressed to this program from anyone. The owner of each name is followed too:
// what an owner reported ends with it (a login manager or a desktop shell that restarts, a screen
// saver that stops while active). A name without an owner counts as awake and display on; a new
// owner is asked for its state (the login manager's property PreparingForSleep, the screen saver's
// GetActive).
//
// Each object has one thread of its own that connects to its buses (so that a slow bus never holds
// up the main thread), waits on them and is ended by the destructor. A bus that cannot be reached
// leaves that source off; the object says so in one log line on the logger "v" and the program
// runs on as without it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace v {

class PowerState;

/// The D-Bus addresses to use; an empty one stands for none.
struct PdrPowerBuses {
    std::string system;
    std::string session;

    /// From the environment: DBUS_SYSTEM_BUS_ADDRESS (an empty value for none; when unset, the
    /// system bus's standard socket where it exists) and DBUS_SESSION_BUS_ADDRESS (an empty value
    /// for none; when unset, the socket "bus" in $XDG_RUNTIME_DIR where it exists). No bus is ever
    /// started for the program.
    static PdrPowerBuses FromEnvironment();
};

/// Reports sleep and wake and the screen saver's state to a power monitor.
class PdrPowerWatch {
public:
    PdrPowerWatch(PowerState& state, const PdrPowerBuses& buses);
    /// Ends the thread; no report reaches the monitor afterwards.
    ~PdrPowerWatch();

    PdrPowerWatch(const PdrPowerWatch&) = delete;
    PdrPowerWatch& operator=(const PdrPowerWatch&) = delete;

    /// True once the thread has tried both buses; signals sent before that may be missed.
    bool IsReady() const { return mReady.load(); }
    /// Whether each source is followed (meaningful once ready).
    bool FollowsSleep() const { return mFollowsSleep.load(); }
    bool FollowsScreenSaver() const { return mFollowsScreenSaver.load(); }

private:
    void Run();

    PowerState& mState;
    PdrPowerBuses mBuses;
    int mWake = -1;
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mReady{false};
    std::atomic<bool> mFollowsSleep{false};
    std::atomic<bool> mFollowsScreenSaver{false};
    std::thread mThread;
};

/// Keeps the display on through the screen saver's inhibit on the session bus. Requests are
/// queued: Set returns at once, and the thread makes the calls in order of the latest wish. The
/// inhibit ends with the object, as it does when the program ends.
class PdrScreenSaverInhibitor {
public:
    explicit PdrScreenSaverInhibitor(std::string sessionBus);
    ~PdrScreenSaverInhibitor();

    PdrScreenSaverInhibitor(const PdrScreenSaverInhibitor&) = delete;
    PdrScreenSaverInhibitor& operator=(const PdrScreenSaverInhibitor&) = delete;

    /// Asks for the display to be kept on or let go.
    void Set(bool on);
    /// True while the screen saver has granted an inhibit (the thread's view).
    bool IsInhibited() const { return mInhibited.load(); }
    /// Requests the thread has finished, granted or not.
    std::uint64_t GetDone() const { return mDone.load(); }

private:
    void Run();

    std::string mAddress;
    int mWake = -1;
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mWanted{false};
    std::atomic<bool> mInhibited{false};
    std::atomic<std::uint64_t> mRequests{0};
    std::atomic<std::uint64_t> mDone{0};
    std::thread mThread;
};

} // namespace v
