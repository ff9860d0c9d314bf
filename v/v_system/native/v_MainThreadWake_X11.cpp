#include "v_system/native/v_MainThreadWake_X11.h"

#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace v {

namespace {

// Without an X display the wait is GLFW's own, which sees neither the eventfd nor watched
// descriptors: it is cut into pieces this long, between which they are looked at.
constexpr double kLookMicros = 8333.0;

timespec TimespecOf(double micros) {
    const double clamped = std::max(0.0, micros);
    timespec time{};
    time.tv_sec = static_cast<time_t>(clamped / 1000000.0);
    time.tv_nsec = static_cast<long>(std::fmod(clamped, 1000000.0) * 1000.0);
    return time;
}

} // namespace

PdrMainThreadWake::PdrMainThreadWake() : mLogger(GetLogger("v.MainThreadWake")) {
    mEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mEvent < 0) {
        poco_error_f(mLogger, "No eventfd for the main thread's wake-up (%s): the display server carries it",
                     std::string(std::strerror(errno)));
    }
}

PdrMainThreadWake::~PdrMainThreadWake() {
    if (mEvent >= 0)
        close(mEvent);
}

void PdrMainThreadWake::Wake() {
    if (mEvent >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never in practice) still leaves the eventfd readable: the wake-up holds.
        [[maybe_unused]] const ssize_t written = write(mEvent, &one, sizeof(one));
        return;
    }
    glfwPostEmptyEvent();
}

void PdrMainThreadWake::Drain() {
    std::uint64_t count = 0;
    if (mEvent >= 0) {
        [[maybe_unused]] const ssize_t read = ::read(mEvent, &count, sizeof(count));
    }
}

bool PdrMainThreadWake::Wait(double micros, bool windowSystemUp) {
    ::Display* display = windowSystemUp && mEvent >= 0 ? glfwGetX11Display() : nullptr;
    if (display == nullptr) {
        if (windowSystemUp) {
            if (mEvent >= 0 || !mWatched.empty())
                micros = std::min(micros, kLookMicros);
            // GLFW's wait does not tell what ended it.
            glfwWaitEventsTimeout(micros / 1000000.0);
            Drain();
            return false;
        }
        return WaitForWake(micros);
    }
    // Events Xlib has already read stay in its queue, where the socket no longer shows them;
    // XPending also sends what is still buffered for the server, whose answers may be waited for.
    if (XPending(display) > 0) {
        Drain();
        return false;
    }
    std::vector<pollfd> fds = {{ConnectionNumber(display), POLLIN, 0}, {mEvent, POLLIN, 0}};
    for (const int watched : mWatched)
        fds.push_back({watched, POLLIN, 0});
    const timespec timeout = TimespecOf(micros);
    const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    Drain();
    if (ready <= 0 || (fds[1].revents & POLLIN) == 0)
        return false;
    // Only the wake-up: nothing came from the display server or a watched descriptor.
    return std::none_of(fds.begin(), fds.end(), [&fds](const pollfd& fd) {
        return &fd != &fds[1] && (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    });
}

void PdrMainThreadWake::Watch(int descriptor) {
    if (descriptor >= 0 && std::find(mWatched.begin(), mWatched.end(), descriptor) == mWatched.end())
        mWatched.push_back(descriptor);
}

void PdrMainThreadWake::Unwatch(int descriptor) {
    mWatched.erase(std::remove(mWatched.begin(), mWatched.end(), descriptor), mWatched.end());
}

bool PdrMainThreadWake::WaitForWake(double micros) {
    const timespec timeout = TimespecOf(micros);
    if (mEvent < 0) {
        // Nothing to wait for but the time.
        ppoll(nullptr, 0, &timeout, nullptr);
        return false;
    }
    pollfd fd = {mEvent, POLLIN, 0};
    const bool woken = ppoll(&fd, 1, &timeout, nullptr) > 0 && (fd.revents & POLLIN) != 0;
    if (woken)
        Drain();
    return woken;
}

} // namespace v
