#pragma once

// The list of monitors attached to the system, one v::Monitor per monitor with its
// name and its area on the virtual desktop. Appearing, disappearing, renamed and
// moved or resized monitors are reported through events bound to the queue the
// process-wide list is given (none until then, and again once it is taken back): the
// application object hands its own over while it runs, as the list outlives it.

#include "v_base/v_VarMap.h"
#include "v_events/v_Event.h"

#include <mutex>
#include <string>
#include <vector>

namespace v {

class Monitor {
public:
    /// Both events are bound to the queue (none: immediate delivery).
    explicit Monitor(EventQueue* queue);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    /// Raised with the monitor as sender when the name or the area changes.
    Event<VoidEventArg> NameChanged;
    Event<VoidEventArg> FrameChanged;

    /// Stores the value and raises NameChanged / FrameChanged when it differs.
    void SetName(const std::string& name);
    void SetFrame(int x, int y, int width, int height);

    const std::string& GetName() const { return mName; }
    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    VarMap& GetParameters() { return mParameters; }

private:
    VarMap mParameters;
    std::string mName = "Unknown";
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

class Monitors {
public:
    virtual ~Monitors();
    Monitors(const Monitors&) = delete;
    Monitors& operator=(const Monitors&) = delete;

    /// The process-wide list; constructed on the first call with create set.
    static Monitors* GetInstance(bool create = true);
    /// Binds the process-wide list's events and those of its monitors, the ones it finds later
    /// included, to the queue (none: immediate delivery), whether or not the list is made yet.
    static void SetQueue(EventQueue* queue);

    /// Brings the list up to date with the window system.
    virtual void Refresh() {}

    /// A copy of the list, in order of appearance.
    std::vector<Monitor*> GetMonitors() const;
    /// True when the rectangle overlaps some monitor's area (touching edges do not overlap).
    bool IntersectsAnyMonitor(int x, int y, int width, int height) const;
    /// True when some monitor's area holds the point (edges included).
    bool ContainsPoint(int x, int y) const;
    /// Raises MonitorAdded for every monitor in list order.
    void AnnounceAll();

    Event<Monitor*> MonitorAdded;
    Event<Monitor*> MonitorRemoved;
    /// Its first handler deletes the monitor; later handlers never see it.
    Event<Monitor*> MonitorDispose;

protected:
    /// The list's events and those of the monitors it makes are bound to the queue.
    explicit Monitors(EventQueue* queue);

    bool OnDispose(void* sender, Monitor*& monitor);
    /// Binds the list's and every monitor's events to the queue, and the monitors made later.
    void BindQueue(EventQueue* queue);

    std::vector<Monitor*> mMonitors;
    /// The queue of the list's events and of those of the monitors it makes (under the lock).
    EventQueue* mQueue;
    mutable std::recursive_mutex mLock;
};

} // namespace v
