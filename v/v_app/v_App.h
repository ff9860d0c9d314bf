#pragma once

// The framework's application base class. Exactly one object of a class derived
// from it exists per process: it fixes the run's identity and folders, opens the
// log file, owns the settings store, the event queue that carries worker-thread
// events to the main thread and the application's own notification queue, and it
// runs the framework half of every main-loop turn.

#include "v_app/v_ApplicationEventQueue.h"
#include "v_app/v_Updateable.h"
#include "v_base/v_VarMap.h"
#include "v_base/v_Version.h"
#include "v_events/v_Event.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationHelper.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Logger.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class Display;
class RenderContext;

class App : public NotificationHelper {
public:
    /// Interval of the monitor-list refresh in v::App::Update.
    static constexpr double kMonitorRefreshMillis = 3000.0;

    App();
    ~App() override;

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The process's application object (set by the constructor).
    static App* GetInstance();

    /// Start-up with the command line (program path first): stores the arguments
    /// and runs OnInit, under the application lock.
    void Init(const std::vector<std::string>& arguments);
    /// The framework half of one main-loop turn (see the source for the order).
    void Update();
    /// One frame for every display. What the frames compose but do not show themselves
    /// (OnPrepareDisplay) is handed to the driver first, and the events that arrive while it draws
    /// it are handled (as ReceiveEvents does) until it is done; then the frames are composed
    /// (OnRenderDisplay) and handed to the driver, events are handled again until it is done, and
    /// the frames are presented.
    void Render();
    /// Handles the events that arrived since the last update (incoming messages, their scripts and
    /// answers), under the application lock; the main loop calls it right after a frame, whose
    /// presenting may have waited for the display.
    void ReceiveEvents();
    /// The refresh interval of the primary monitor in microseconds, 0 when the window system
    /// tells none; read again with the monitor list.
    double GetRefreshMicros();
    /// Waits up to that many microseconds for window-system input or an event posted to the event
    /// queue by another thread, whichever comes first; what arrived is handled by the next Update.
    /// True when only a posted event ended the wait (ReceiveEvents handles it; no window-system
    /// input came and the time was not up).
    bool WaitForEvents(double micros);
    /// Input on the descriptor (a socket the main loop reads itself) ends WaitForEvents as
    /// window-system input does. Main thread.
    void WatchDescriptor(int descriptor);
    /// Stops watching the descriptor (before it is closed).
    void UnwatchDescriptor(int descriptor);
    /// When the periodic work of Update is next due (milliseconds of v::GetMillis): the monitor
    /// refresh, the updateables' and the application's own (OnNextUpdateDue), whichever is first.
    /// Input, posted events and notifications end the main loop's wait by themselves; until this
    /// time nothing else needs a turn.
    double GetNextUpdateDue(double now);
    /// Runs OnExit, which saves whatever the run must keep, takes the windows off the screen and
    /// ends the process with code 0 (EndProcess). The window system is shut down before only when
    /// our text on the clipboard must go to a clipboard manager.
    [[noreturn]] void Exit();

    /// A new display (window with its render context), appended to the list; not shown yet.
    Display* CreateDisplay(int width, int height);
    /// Hides the display and takes it off the list; it is destroyed at the next
    /// event-queue flush. The first remaining display is shown.
    void DestroyDisplay(Display* display);
    /// The displays in creation order.
    std::vector<Display*> GetDisplays() const;

    /// Carries displays to be destroyed on the main thread.
    Event<Display*> DisplayReleaseEvent;

    /// Periodic work called from Update; not owned.
    void AddUpdateable(Updateable* updateable);
    void RemoveUpdateable(Updateable* updateable);
    /// Runs every due updateable at the given time, in list order.
    void RunUpdateables(double now);

    /// Where PostNotification posts (the global queue of the entry point). The
    /// settings store posts its change notifications there too.
    void SetNotificationQueue(NotificationQueue* queue);
    NotificationQueue* GetOutgoingNotificationQueue() const { return mOutgoingQueue; }
    /// Posts to the outgoing queue, taking over the caller's reference; without one
    /// the notification is released.
    void PostNotification(Notification* notification);

    EventQueue* GetEventQueue() const { return mEventQueue; }
    Config& GetConfig() { return mConfig; }
    VarMap& GetProperties() { return mProperties; }
    const std::vector<std::string>& GetArguments() const { return mArguments; }
    const std::string& GetInstanceID() const { return mInstanceID; }
    std::recursive_mutex& GetLock() const { return mLock; }
    bool IsExiting() const { return mExiting.load(); }

    std::string GetAppID() const;
    std::string GetAppName() const;
    Version GetAppVersion() const;
    std::string GetAppVersionString() const;
    std::string GetConfPath() const;
    std::string GetLogPath() const;
    std::string GetDocPath() const;
    std::string GetResPath() const;

    /// Three lines: application, system, render device.
    std::string GetSystemInfo() const;
    /// The address that the contact request opens, with its query.
    std::string GetContactURL(const std::string& text) const;

    /// Posts a QuitNotification of kind 1 to the outgoing queue.
    void OnQuitNotification(QuitNotification* notification) override;
    /// Opens the maker's contact page with the system information.
    void OnContactNotification(ContactNotification* notification) override;

protected:
    virtual void OnInit() {}
    virtual void OnUpdate() {}
    /// When OnUpdate next has periodic work (milliseconds of v::GetMillis); by default `now`, every
    /// turn.
    virtual double OnNextUpdateDue(double now) { return now; }
    /// Draws what the display's frame will compose but not show as it is (a view's offscreen
    /// picture), before OnRenderDisplay; true when it drew anything. Handlers may run between the
    /// two: OnRenderDisplay takes what they changed as it finds it.
    virtual bool OnPrepareDisplay(Display* /*display*/) { return false; }
    virtual void OnRenderDisplay(Display* /*display*/) {}
    virtual void OnExit() {}

private:
    /// A display drawn in this frame, the context it was drawn with and whether that context
    /// took the frame.
    struct DrawnDisplay {
        Display* display;
        RenderContext* context;
        bool drawable;
    };
    /// How long the wait for the driver's frames lasts between two looks at them, in microseconds,
    /// when no event ends it first.
    static constexpr double kRasteriserPollMicros = 200.0;

    void ReceiveWhileRasterising(std::vector<DrawnDisplay>& drawn);
    void LogBanner();
    bool OnDisplayRelease(void* sender, Display*& display);
    std::string GetPropertyText(const std::string& key) const;

    std::atomic<bool> mExiting{false};
    std::string mInstanceID;
    std::vector<Display*> mDisplays;
    std::vector<Updateable*> mUpdateables;
    EventQueue* mEventQueue = nullptr;
    NotificationQueue* mOutgoingQueue = nullptr;
    Config mConfig;
    VarMap mProperties;
    std::vector<std::string> mArguments;
    mutable std::recursive_mutex mLock;
    double mLastMonitorRefresh = -1.0;
    // The primary monitor's refresh interval; negative until read.
    double mRefreshMicros = -1.0;
    Poco::Logger& mLogger;
    // The log file of this instance's folder; it leaves the log chain with the instance.
    Poco::AutoPtr<Poco::Channel> mLogFile;
};

} // namespace v
