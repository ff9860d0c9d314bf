#pragma once

// A D-Bus message bus of a test's own (dbus-daemon with a configuration that lets anyone own any
// name, listening in a folder of the test), and a peer on it that stands in for a service: it owns
// a name, sends signals and answers the screen saver's Inhibit and UnInhibit. Nothing here
// touches the machine's own buses.

#include "TestSupport.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <dbus/dbus.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testbus {

class PrivateBus {
public:
    PrivateBus() {
        mFolder.createDirectories();
        const std::string config = mFolder.path() + "/bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir="
            << mFolder.path()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // What the daemon says (it cannot raise its descriptor limit, say) stays beside its folder.
        const std::string said = mFolder.path() + "/daemon.log";
        posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string configArgument = "--config-file=" + config;
        char program[] = "dbus-daemon";
        char noFork[] = "--nofork";
        char print[] = "--print-address=1";
        char* argv[] = {program, configArgument.data(), noFork, print, nullptr};
        if (posix_spawnp(&mPid, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The daemon prints its address once it listens.
        std::string text;
        bool ended = mPid <= 0;
        testsupport::RepeatUntil(
            [&] {
                pollfd entry{out[0], POLLIN, 0};
                if (ended || ::poll(&entry, 1, 100) <= 0)
                    return;
                char buffer[256];
                const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
                if (n <= 0)
                    ended = true;
                else
                    text.append(buffer, static_cast<std::size_t>(n));
            },
            [&] { return ended || text.find('\n') != std::string::npos; }, "the daemon's address");
        ::close(out[0]);
        if (text.find('\n') != std::string::npos)
            mAddress = text.substr(0, text.find('\n'));
    }

    ~PrivateBus() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
        mFolder.remove(true);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    /// Empty when the daemon did not start.
    const std::string& GetAddress() const { return mAddress; }

private:
    Poco::TemporaryFile mFolder;
    pid_t mPid = -1;
    std::string mAddress;
};

/// One connection to a bus, standing in for a service or for anyone else.
class Peer {
public:
    explicit Peer(const std::string& address) {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        mConnection = dbus_connection_open_private(address.c_str(), &error);
        if (mConnection != nullptr) {
            dbus_connection_set_exit_on_disconnect(mConnection, FALSE);
            if (!dbus_bus_register(mConnection, &error)) {
                Close();
            }
        }
        dbus_error_free(&error);
    }

    ~Peer() {
        mServing = false;
        if (mThread.joinable())
            mThread.join();
        Close();
    }

    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool IsOpen() const { return mConnection != nullptr; }
    std::string GetName() const { return mConnection ? dbus_bus_get_unique_name(mConnection) : ""; }

    /// True when the peer became the name's owner.
    bool Own(const char* name) {
        return dbus_bus_request_name(mConnection, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }

    /// Sends a signal with one boolean, to everyone who follows it or to one destination.
    void Emit(const char* path, const char* interface, const char* member, bool flag,
              const std::string& destination = std::string()) {
        DBusMessage* message = dbus_message_new_signal(path, interface, member);
        dbus_bool_t value = flag ? TRUE : FALSE;
        dbus_message_append_args(message, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
        if (!destination.empty())
            dbus_message_set_destination(message, destination.c_str());
        dbus_connection_send(mConnection, message, nullptr);
        dbus_connection_flush(mConnection);
        dbus_message_unref(message);
    }

    /// The unique names of the bus's other connections.
    std::vector<std::string> Others() {
        std::vector<std::string> names;
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "ListNames");
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(mConnection, call, 30000, nullptr);
        dbus_message_unref(call);
        if (reply == nullptr)
            return names;
        char** list = nullptr;
        int count = 0;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, &count,
                                  DBUS_TYPE_INVALID)) {
            for (int i = 0; i < count; ++i) {
                if (list[i][0] == ':' && GetName() != list[i])
                    names.push_back(list[i]);
            }
            dbus_free_string_array(list);
        }
        dbus_message_unref(reply);
        return names;
    }

    /// The state the peer tells when asked (see Serve).
    void SetActive(bool active) { mActive = active; }

    /// Answers the services' calls on a thread of its own: the screen saver's Inhibit with the cookie
    /// 7, UnInhibit with nothing and GetActive with the state of SetActive, and a property's Get (the
    /// login manager's PreparingForSleep) with that state as well; each call is recorded as its
    /// member and arguments.
    void Serve() {
        mServing = true;
        mThread = std::thread([this] {
            while (mServing) {
                dbus_connection_read_write(mConnection, 50);
                while (DBusMessage* message = dbus_connection_pop_message(mConnection)) {
                    Answer(message);
                    dbus_message_unref(message);
                }
            }
        });
    }

    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }

private:
    void Answer(DBusMessage* message) {
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return;
        const std::string member = dbus_message_get_member(message);
        DBusMessage* reply = dbus_message_new_method_return(message);
        std::string call = member;
        if (member == "Inhibit") {
            const char* application = nullptr;
            const char* reason = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING,
                                      &reason, DBUS_TYPE_INVALID))
                call += std::string(" ") + application + " '" + reason + "'";
            dbus_uint32_t cookie = 7;
            dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        } else if (member == "UnInhibit") {
            dbus_uint32_t cookie = 0;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID))
                call += " " + std::to_string(cookie);
        } else if (member == "GetActive") {
            dbus_bool_t active = mActive ? TRUE : FALSE;
            dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &active, DBUS_TYPE_INVALID);
        } else if (member == "Get") {
            const char* interface = nullptr;
            const char* property = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                      &property, DBUS_TYPE_INVALID))
                call += std::string(" ") + interface + " " + property;
            DBusMessageIter answer;
            DBusMessageIter variant;
            dbus_bool_t active = mActive ? TRUE : FALSE;
            dbus_message_iter_init_append(reply, &answer);
            dbus_message_iter_open_container(&answer, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                             &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &active);
            dbus_message_iter_close_container(&answer, &variant);
        }
        {
            std::lock_guard<std::mutex> lock(mLock);
            mCalls.push_back(call);
        }
        dbus_connection_send(mConnection, reply, nullptr);
        dbus_connection_flush(mConnection);
        dbus_message_unref(reply);
    }

    void Close() {
        if (mConnection != nullptr) {
            dbus_connection_close(mConnection);
            dbus_connection_unref(mConnection);
            mConnection = nullptr;
        }
    }

    DBusConnection* mConnection = nullptr;
    std::atomic<bool> mServing{false};
    std::atomic<bool> mActive{false};
    std::thread mThread;
    mutable std::mutex mLock;
    std::vector<std::string> mCalls;
};

} // namespace testbus
