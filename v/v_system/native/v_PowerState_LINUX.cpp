// Power notifications on Linux: sleep and wake from the login manager on the system bus, the
// display from the desktop's screen saver on the session bus, and keeping the display on through
// the screen saver's inhibit (v_PowerState_LINUX.h). The tick count is the monotonic boot clock,
// which keeps counting while the system is suspended.

#include "v_system/native/v_PowerState_LINUX.h"

#include "v_settings/v_Log.h"
#include "v_system/v_PowerState.h"

#include <Poco/File.h>
#include <Poco/Format.h>

#include <dbus/dbus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace v {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kSystemBusSocket = "/run/dbus/system_bus_socket";
/// The longest a call to a service may take on a bus thread.
constexpr int kCallTimeoutMillis = 5000;

std::atomic<bool> gKeepDisplayOn{false};

Poco::Logger& Log() {
    return GetLogger("v");
}

// The error's text, and the error freed.
std::string Take(DBusError& error) {
    std::string text = dbus_error_is_set(&error) ? std::string(error.message ? error.message : error.name)
                                                 : std::string("unknown error");
    dbus_error_free(&error);
    return text;
}

// A private connection to one bus, used by one thread only; closed with the object.
class Bus {
public:
    Bus() = default;
    ~Bus() { Close(); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Connects and says hello to the bus; false, with the library's text, when that fails.
    bool Open(const std::string& address, std::string& error) {
        Close();
        dbus_threads_init_default();
        DBusError failure;
        dbus_error_init(&failure);
        mConnection = dbus_connection_open_private(address.c_str(), &failure);
        if (mConnection == nullptr) {
            error = Take(failure);
            return false;
        }
        dbus_connection_set_exit_on_disconnect(mConnection, FALSE);
        if (!dbus_bus_register(mConnection, &failure)) {
            error = Take(failure);
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (mConnection != nullptr) {
            dbus_connection_close(mConnection);
            dbus_connection_unref(mConnection);
            mConnection = nullptr;
        }
    }

    bool IsOpen() const { return mConnection != nullptr; }

    int GetFd() const {
        int fd = -1;
        if (mConnection == nullptr || !dbus_connection_get_unix_fd(mConnection, &fd))
            return -1;
        return fd;
    }

    bool AddMatch(const std::string& rule, std::string& error) {
        DBusError failure;
        dbus_error_init(&failure);
        dbus_bus_add_match(mConnection, rule.c_str(), &failure);
        if (dbus_error_is_set(&failure)) {
            error = Take(failure);
            return false;
        }
        return true;
    }

    // Sends the call and waits for its answer (at most kCallTimeoutMillis); the answer, or null
    // with the error's text. The caller unreferences the answer.
    DBusMessage* Call(DBusMessage* call, std::string& error) {
        DBusError failure;
        dbus_error_init(&failure);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(mConnection, call, kCallTimeoutMillis, &failure);
        dbus_message_unref(call);
        if (reply == nullptr)
            error = Take(failure);
        return reply;
    }

    // The unique name that owns the well-known name now; empty when none does.
    std::string OwnerOf(const char* name) {
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "GetNameOwner");
        if (call == nullptr || !dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            return {};
        std::string error;
        DBusMessage* reply = Call(call, error);
        if (reply == nullptr)
            return {};
        const char* owner = nullptr;
        std::string result;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) &&
            owner != nullptr)
            result = owner;
        dbus_message_unref(reply);
        return result;
    }

    // Whether the message is a signal from the present owner of the name.
    bool IsFromOwnerOf(DBusMessage* message, const char* name) {
        const char* sender = dbus_message_get_sender(message);
        return sender != nullptr && OwnerOf(name) == sender;
    }

    // Makes the call and reads a boolean from its answer, given as such or as a variant (a
    // property's value); false, with the reason, when there is none.
    bool AskFlag(DBusMessage* call, bool& flag, std::string& error) {
        if (call == nullptr) {
            error = "out of memory";
            return false;
        }
        DBusMessage* reply = Call(call, error);
        if (reply == nullptr)
            return false;
        DBusMessageIter answer;
        DBusMessageIter value;
        bool read = false;
        if (dbus_message_iter_init(reply, &answer)) {
            if (dbus_message_iter_get_arg_type(&answer) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&answer, &value);
            } else {
                value = answer;
            }
            if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t basic = FALSE;
                dbus_message_iter_get_basic(&value, &basic);
                flag = basic != FALSE;
                read = true;
            }
        }
        dbus_message_unref(reply);
        if (!read)
            error = "no boolean in its answer";
        return read;
    }

    // Reads what has arrived and hands each message to the handler; false once the connection is
    // lost.
    template <class Handler>
    bool Drain(Handler&& handler) {
        dbus_connection_read_write(mConnection, 0);
        while (DBusMessage* message = dbus_connection_pop_message(mConnection)) {
            handler(message);
            dbus_message_unref(message);
        }
        return dbus_connection_get_is_connected(mConnection);
    }

private:
    DBusConnection* mConnection = nullptr;
};

// A boolean that is the signal's only argument; nothing when it has another form.
bool ReadFlag(DBusMessage* message, bool& flag) {
    dbus_bool_t value = FALSE;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID))
        return false;
    flag = value != FALSE;
    return true;
}

// The bus's notice that the owner of the name changed: true for one, with the new owner ("" when
// the name has none now). Only the bus itself sends it.
bool IsOwnerChange(DBusMessage* message, const char* name, std::string& owner) {
    const char* sender = dbus_message_get_sender(message);
    const char* changed = nullptr;
    const char* before = nullptr;
    const char* now = nullptr;
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") || sender == nullptr ||
        std::strcmp(sender, DBUS_SERVICE_DBUS) != 0 ||
        !dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING, &before,
                               DBUS_TYPE_STRING, &now, DBUS_TYPE_INVALID) ||
        std::strcmp(changed, name) != 0)
        return false;
    owner = now;
    return true;
}

// The rule that follows the owner of the name.
std::string OwnerRule(const char* name) {
    return std::string("type='signal',sender='") + DBUS_SERVICE_DBUS + "',interface='" + DBUS_INTERFACE_DBUS +
           "',member='NameOwnerChanged',arg0='" + name + "'";
}

// The login manager's call that asks whether the system is about to sleep, to that destination.
DBusMessage* SleepQuestion(const char* destination) {
    DBusMessage* call =
        dbus_message_new_method_call(destination, kLoginPath, DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = kLoginManager;
    const char* property = "PreparingForSleep";
    if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                                     &property, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return nullptr;
    }
    return call;
}

// The screen saver's call that asks whether it is active, to that destination.
DBusMessage* ActiveQuestion(const char* destination) {
    return dbus_message_new_method_call(destination, kScreenSaverPath, kScreenSaver, "GetActive");
}

// Waits until the wake-up descriptor or one of the buses has something; a bus that is not open is
// left out. Marks the wake-up read.
void WaitFor(int wake, const std::vector<Bus*>& buses) {
    std::vector<pollfd> entries{{wake, POLLIN, 0}};
    for (Bus* bus : buses) {
        const int fd = bus->IsOpen() ? bus->GetFd() : -1;
        if (fd >= 0)
            entries.push_back({fd, POLLIN, 0});
    }
    if (::poll(entries.data(), entries.size(), -1) > 0 && (entries[0].revents & POLLIN) != 0) {
        eventfd_t value = 0;
        ::eventfd_read(wake, &value);
    }
}

std::string AddressFrom(const char* variable, const std::string& standardSocket) {
    if (const char* value = std::getenv(variable))
        return value;
    try {
        if (!standardSocket.empty() && Poco::File(standardSocket).exists())
            return "unix:path=" + standardSocket;
    } catch (const Poco::Exception&) {
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Buses

PdrPowerBuses PdrPowerBuses::FromEnvironment() {
    PdrPowerBuses buses;
    buses.system = AddressFrom("DBUS_SYSTEM_BUS_ADDRESS", kSystemBusSocket);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    buses.session =
        AddressFrom("DBUS_SESSION_BUS_ADDRESS",
                    runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + "/bus" : std::string());
    return buses;
}

// ---------------------------------------------------------------------------------------------
// PdrPowerWatch

PdrPowerWatch::PdrPowerWatch(PowerState& state, const PdrPowerBuses& buses)
    : mState(state), mBuses(buses), mWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    mThread = std::thread([this] { Run(); });
}

PdrPowerWatch::~PdrPowerWatch() {
    mStopping = true;
    ::eventfd_write(mWake, 1);
    mThread.join();
    ::close(mWake);
}

void PdrPowerWatch::Run() {
    Bus system;
    Bus session;
    // Opens the bus and follows the service there: its signal and its name's owner; "" when that
    // worked, else why not.
    const auto follow = [](Bus& bus, const std::string& address, const char* service,
                           const std::string& rule) -> std::string {
        if (address.empty())
            return "no bus";
        std::string error;
        if (!bus.Open(address, error) || !bus.AddMatch(rule, error) ||
            !bus.AddMatch(OwnerRule(service), error)) {
            bus.Close();
            return error;
        }
        return {};
    };
    const std::string sleepError = follow(system, mBuses.system, kLogin,
                                          std::string("type='signal',sender='") + kLogin + "',interface='" +
                                              kLoginManager + "',member='PrepareForSleep'");
    const std::string saverError = follow(session, mBuses.session, kScreenSaver,
                                          std::string("type='signal',sender='") + kScreenSaver +
                                              "',interface='" + kScreenSaver + "',member='ActiveChanged'");
    mFollowsSleep = sleepError.empty();
    mFollowsScreenSaver = saverError.empty();
    const auto said = [](const std::string& error) {
        return error.empty() ? std::string("followed") : "not followed (" + error + ")";
    };
    const std::string summary = "PowerState: sleep on the system bus " + said(sleepError) +
                                "; screen saver on the session bus " + said(saverError);
    if (sleepError.empty() && saverError.empty()) {
        poco_debug(Log(), summary);
    } else {
        poco_information(Log(), summary);
    }
    mReady = true;

    bool warned = false;
    // A signal from anyone but the service's owner is refused, and the first one said.
    const auto refuse = [&](DBusMessage* message) {
        if (!warned) {
            warned = true;
            const char* sender = dbus_message_get_sender(message);
            poco_warning_f2(Log(), "PowerState: ignoring %s from '%s', which does not own the service",
                            std::string(dbus_message_get_member(message)), std::string(sender ? sender : ""));
        }
    };
    // A service whose owner changed: the state its old owner reported ends with it. Without an owner
    // the quiet state holds (awake, display on); a new owner is asked for its own, and one that does
    // not tell counts as quiet too. True when the service is active (about to sleep, screen saver on).
    const auto askNewOwner = [&](Bus& bus, const char* service, const std::string& owner,
                                 DBusMessage* (*question)(const char*)) {
        if (owner.empty()) {
            poco_information_f1(Log(), "PowerState: '%s' left the bus", std::string(service));
            return false;
        }
        bool active = false;
        std::string error;
        if (!bus.AskFlag(question(owner.c_str()), active, error)) {
            poco_information_f3(Log(),
                                "PowerState: '%s' now owned by '%s', which does not tell its state (%s)",
                                std::string(service), owner, error);
            return false;
        }
        poco_information_f3(Log(), "PowerState: '%s' now owned by '%s' (%s)", std::string(service), owner,
                            std::string(active ? "active" : "inactive"));
        return active;
    };
    const auto onSystem = [&](DBusMessage* message) {
        std::string owner;
        if (IsOwnerChange(message, kLogin, owner)) {
            const bool sleeping = askNewOwner(system, kLogin, owner, &SleepQuestion);
            if (sleeping != mState.IsSuspended())
                mState.OnSuspendResume(sleeping ? PowerState::kSuspend : PowerState::kResumeSuspend);
            return;
        }
        bool sleeping = false;
        if (!dbus_message_is_signal(message, kLoginManager, "PrepareForSleep") ||
            !ReadFlag(message, sleeping))
            return;
        if (!system.IsFromOwnerOf(message, kLogin))
            return refuse(message);
        mState.OnSuspendResume(sleeping ? PowerState::kSuspend : PowerState::kResumeSuspend);
    };
    const auto onSession = [&](DBusMessage* message) {
        std::string owner;
        if (IsOwnerChange(message, kScreenSaver, owner)) {
            const bool active = askNewOwner(session, kScreenSaver, owner, &ActiveQuestion);
            mState.OnDisplayState(!active);
            return;
        }
        bool active = false;
        if (!dbus_message_is_signal(message, kScreenSaver, "ActiveChanged") || !ReadFlag(message, active))
            return;
        if (!session.IsFromOwnerOf(message, kScreenSaver))
            return refuse(message);
        mState.OnDisplayState(!active);
    };
    while (!mStopping) {
        if (system.IsOpen() && !system.Drain(onSystem)) {
            poco_information(Log(), "PowerState: the system bus went away; sleep is no longer followed");
            system.Close();
        }
        if (session.IsOpen() && !session.Drain(onSession)) {
            poco_information(Log(),
                             "PowerState: the session bus went away; the screen saver is no longer followed");
            session.Close();
        }
        if (mStopping)
            break;
        WaitFor(mWake, {&system, &session});
    }
}

// ---------------------------------------------------------------------------------------------
// PdrScreenSaverInhibitor

PdrScreenSaverInhibitor::PdrScreenSaverInhibitor(std::string sessionBus)
    : mAddress(std::move(sessionBus)), mWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    mThread = std::thread([this] { Run(); });
}

PdrScreenSaverInhibitor::~PdrScreenSaverInhibitor() {
    mStopping = true;
    ::eventfd_write(mWake, 1);
    mThread.join();
    ::close(mWake);
}

void PdrScreenSaverInhibitor::Set(bool on) {
    mWanted = on;
    ++mRequests;
    ::eventfd_write(mWake, 1);
}

void PdrScreenSaverInhibitor::Run() {
    Bus bus;
    dbus_uint32_t cookie = 0;
    bool inhibited = false;
    bool said = false;
    // Says the first failure only: a desktop without the service fails every request alike.
    const auto fail = [&](const std::string& what, const std::string& error) {
        if (!said) {
            said = true;
            poco_information_f2(Log(), "SetKeepDisplayOn: %s (%s); the display may turn off", what, error);
        }
    };
    const auto inhibit = [&](std::string& error) {
        DBusMessage* message =
            dbus_message_new_method_call(kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit");
        const char* application = program_invocation_short_name;
        const char* reason = "Keeping the display on";
        if (message == nullptr || !dbus_message_append_args(message, DBUS_TYPE_STRING, &application,
                                                            DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID)) {
            error = "out of memory";
            return false;
        }
        DBusMessage* reply = bus.Call(message, error);
        if (reply == nullptr)
            return false;
        const bool granted =
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        dbus_message_unref(reply);
        if (!granted)
            error = "no cookie in its answer";
        return granted;
    };
    const auto uninhibit = [&] {
        DBusMessage* message =
            dbus_message_new_method_call(kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit");
        std::string error;
        if (message != nullptr &&
            dbus_message_append_args(message, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
            if (DBusMessage* reply = bus.Call(message, error))
                dbus_message_unref(reply);
        }
    };
    const auto apply = [&](bool wanted) {
        if (wanted == inhibited)
            return;
        std::string error;
        if (!bus.IsOpen() && (mAddress.empty() || !bus.Open(mAddress, error))) {
            fail("no session bus", mAddress.empty() ? std::string("no address") : error);
            inhibited = false;
            return;
        }
        if (wanted) {
            inhibited = inhibit(error);
            if (!inhibited)
                fail("the screen saver cannot be inhibited", error);
        } else {
            uninhibit();
            inhibited = false;
        }
    };
    while (!mStopping) {
        const std::uint64_t requests = mRequests.load();
        apply(mWanted.load());
        mInhibited = inhibited;
        mDone = requests;
        if (bus.IsOpen() && !bus.Drain([](DBusMessage*) {})) {
            // The inhibit ended with the connection.
            bus.Close();
            inhibited = false;
            mInhibited = false;
        }
        if (mStopping || mRequests.load() != requests)
            continue;
        WaitFor(mWake, {&bus});
    }
    apply(false);
    mInhibited = false;
}

// ---------------------------------------------------------------------------------------------
// PowerState on this platform

std::uint64_t PowerState::GetSystemTick() {
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool PowerState::Start() {
    if (mWatch)
        return true;
    const PdrPowerBuses buses = PdrPowerBuses::FromEnvironment();
    if (buses.system.empty() && buses.session.empty()) {
        poco_debug(Log(), "PowerState: power notifications not available");
        return false;
    }
    mWatch = std::make_shared<PdrPowerWatch>(*this, buses);
    return true;
}

void PowerState::Stop() {
    // No report reaches the flags once the watch is gone.
    mWatch.reset();
    mDisplayOn.store(true);
    mSuspended.store(false);
}

void SetKeepDisplayOn(bool on) {
    // Made on first use, ended at process exit.
    static PdrScreenSaverInhibitor inhibitor(PdrPowerBuses::FromEnvironment().session);
    if (gKeepDisplayOn.exchange(on) != on)
        inhibitor.Set(on);
}

bool GetKeepDisplayOn() {
    return gKeepDisplayOn.load();
}

} // namespace v
