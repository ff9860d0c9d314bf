/*
 * Keeps a list of Monitor objects in step with the monitors GLFW reports. Refresh asks a Source
 * for the current handles, matches them through a map from handle to Monitor, adds and drops
 * objects with their events, then writes a name and a frame into each one left. GLFWSource answers
 * from GLFW itself; both constructors end in the one that takes a Source, which runs the first
 * Refresh.
 */
#include "v_display/native/v_Monitors_GLFW.h"

#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace v {

namespace {

class GLFWSource : public PdrMonitors::Source {
public:
    std::vector<GLFWmonitor*> GetMonitors() override {
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        if (monitors == nullptr || count <= 0) {
            return {};
        }
        // The array belongs to GLFW and goes stale when the monitor set changes, so the handles
        // are copied out.
        return std::vector<GLFWmonitor*>(monitors, monitors + count);
    }

    std::string GetName(GLFWmonitor* monitor) override {
        const char* name = glfwGetMonitorName(monitor);
        return name != nullptr ? std::string(name) : std::string();
    }

    void GetPosition(GLFWmonitor* monitor, int& x, int& y) override {
        x = 0;
        y = 0;
        glfwGetMonitorPos(monitor, &x, &y);
    }

    bool GetVideoMode(GLFWmonitor* monitor, int& width, int& height) override {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        // On this path width and height stay untouched; the caller must set them itself.
        if (mode == nullptr) {
            return false;
        }
        width = mode->width;
        height = mode->height;
        return true;
    }
};

} // namespace

std::size_t PdrMonitors::HandleHash::operator()(GLFWmonitor* handle) const {
    std::uint64_t value = reinterpret_cast<std::uintptr_t>(handle);
    std::uint64_t hash = 14695981039346656037ull;
    // Handle 0x1234 feeds in 0x34, then 0x12, then six zero bytes; each is XORed in before the
    // multiplication.
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

PdrMonitors::PdrMonitors(EventQueue* queue) : PdrMonitors(std::make_unique<GLFWSource>(), queue) {}

PdrMonitors::PdrMonitors(std::unique_ptr<Source> source, EventQueue* queue)
    : Monitors(queue), mSource(std::move(source)), mLogger(GetLogger("v.glfw.Monitors")) {
    Refresh();
}

PdrMonitors::~PdrMonitors() = default;

void PdrMonitors::Refresh() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Copied before new monitors are added, so only earlier ones can be stale. With A and B listed
    // and B and C reported, A is left here and the list becomes B, C.
    std::vector<Monitor*> stale = mMonitors;

    for (GLFWmonitor* handle : mSource->GetMonitors()) {
        const auto it = mByHandle.find(handle);
        if (it == mByHandle.end()) {
            Monitor* monitor = new Monitor(mQueue);
            mByHandle.emplace(handle, monitor);
            mMonitors.push_back(monitor);
            MonitorAdded.Notify(this, monitor);
        } else {
            // A handle that is still reported keeps its Monitor object, so pointers to it stay
            // good across refreshes.
            stale.erase(std::remove(stale.begin(), stale.end(), it->second), stale.end());
        }
    }

    for (Monitor* monitor : stale) {
        for (auto it = mByHandle.begin(); it != mByHandle.end(); ++it) {
            if (it->second == monitor) {
                mByHandle.erase(it);
                break;
            }
        }
        mMonitors.erase(std::remove(mMonitors.begin(), mMonitors.end(), monitor), mMonitors.end());
        // The monitor has left both the map and the list before its removal is announced, and the
        // dispose event comes last.
        MonitorRemoved.Notify(this, monitor);
        MonitorDispose.Notify(this, monitor);
    }

    // The map is visited in list order, so that events of several monitors come in a stable order.
    for (Monitor* monitor : mMonitors) {
        GLFWmonitor* handle = nullptr;
        for (const auto& [h, m] : mByHandle) {
            if (m == monitor) {
                handle = h;
                break;
            }
        }
        if (handle == nullptr) {
            continue;
        }
        const std::string name = mSource->GetName(handle);
        monitor->SetName(name.empty() ? std::string("Unknown") : name);
        int x = 0;
        int y = 0;
        mSource->GetPosition(handle, x, y);
        int width = 0;
        int height = 0;
        if (!mSource->GetVideoMode(handle, width, height)) {
            width = 0;
            height = 0;
        }
        // Known monitors are written again too, which picks up a changed position or mode; an
        // unreadable mode gives a 0 x 0 frame.
        monitor->SetFrame(x, y, width, height);
    }
}

} // namespace v
