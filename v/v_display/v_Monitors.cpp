/*
 * Keeps the process-wide list of monitors, answers geometry questions about it and reports changes
 * through events bound to an EventQueue. Monitors owns the Monitor objects in its list, and its
 * own MonitorDispose handler deletes those sent for disposal. SetQueue takes the instance lock and
 * then the list lock, so code holding the list lock must not call GetInstance or SetQueue.
 */
#include "v_display/v_Monitors.h"

#include "v_display/native/v_Monitors_GLFW.h"

namespace v {

namespace {

// The process-wide list and the queue it is to use, under one lock.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}
Monitors* gInstance = nullptr;
EventQueue* gInstanceQueue = nullptr;

} // namespace

Monitor::Monitor(EventQueue* queue) : NameChanged(queue), FrameChanged(queue) {}

void Monitor::SetName(const std::string& name) {
    if (name == mName) {
        return;
    }
    // Stored before notifying, so a handler reads the new name.
    mName = name;
    NameChanged.Notify(this);
}

void Monitor::SetFrame(int x, int y, int width, int height) {
    if (x == mX && y == mY && width == mWidth && height == mHeight) {
        return;
    }
    // All four are stored before a single event, so a handler sees a complete frame.
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    FrameChanged.Notify(this);
}

Monitors::Monitors(EventQueue* queue)
    : MonitorAdded(queue), MonitorRemoved(queue), MonitorDispose(queue), mQueue(queue) {
    MonitorDispose.AddHandler(EventHandler<Monitors, Monitor*>(this, &Monitors::OnDispose));
}

Monitors::~Monitors() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A monitor sent to MonitorDispose must have left this list, or it would be deleted twice.
    for (Monitor* monitor : mMonitors) {
        delete monitor;
    }
    mMonitors.clear();
}

Monitors* Monitors::GetInstance(bool create) {
    std::lock_guard<std::mutex> lock(InstanceLock());
    // Without create the result may be null.
    if (gInstance == nullptr && create) {
        gInstance = new PdrMonitors(gInstanceQueue);
    }
    return gInstance;
}

void Monitors::SetQueue(EventQueue* queue) {
    std::lock_guard<std::mutex> lock(InstanceLock());
    // Remembered even without an instance, for the one created later.
    gInstanceQueue = queue;
    if (gInstance != nullptr) {
        gInstance->BindQueue(queue);
    }
}

std::vector<Monitor*> Monitors::GetMonitors() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The list is a copy, but the monitors stay owned here.
    return mMonitors;
}

bool Monitors::IntersectsAnyMonitor(int x, int y, int width, int height) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const Monitor* m : mMonitors) {
        // Strict comparisons: a window at x = 1920 only touches a monitor spanning 0 to 1920.
        if (x < m->GetX() + m->GetWidth() && m->GetX() < x + width && y < m->GetY() + m->GetHeight() &&
            m->GetY() < y + height) {
            return true;
        }
    }
    return false;
}

bool Monitors::ContainsPoint(int x, int y) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const Monitor* m : mMonitors) {
        // Edges count as inside here, unlike in IntersectsAnyMonitor.
        if (m->GetX() <= x && x <= m->GetX() + m->GetWidth() && m->GetY() <= y &&
            y <= m->GetY() + m->GetHeight()) {
            return true;
        }
    }
    return false;
}

void Monitors::AnnounceAll() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (Monitor* monitor : mMonitors) {
        MonitorAdded.Notify(this, monitor);
    }
}

void Monitors::BindQueue(EventQueue* queue) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mQueue = queue;
    MonitorAdded.SetQueue(queue);
    MonitorRemoved.SetQueue(queue);
    MonitorDispose.SetQueue(queue);
    // Each monitor's events hold their own queue, so they are rebound too.
    for (Monitor* monitor : mMonitors) {
        monitor->NameChanged.SetQueue(queue);
        monitor->FrameChanged.SetQueue(queue);
    }
}

bool Monitors::OnDispose(void* /*sender*/, Monitor*& monitor) {
    delete monitor;
    // Clears the caller's pointer through the reference.
    monitor = nullptr;
    return true;
}

} // namespace v
