#include "v_app/v_App.h"

#include "v_audio/v_Audio.h"
#include "v_base/v_File.h"
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_display/v_Monitors.h"
#include "v_display/v_Redraw.h"
#include "v_net/v_Socket.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_render/v_Resource.h"
#include "v_render/v_ShaderBuiltins.h"
#include "v_settings/v_Log.h"
#include "v_system/native/v_MainThreadWake_X11.h"
#include "v_system/v_Platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/String.h>
#include <Poco/URI.h>
#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <link.h>
#include <thread>

namespace v {

namespace {

App* gInstance = nullptr;

// True while the window system runs, so that other threads may wake the main thread through it.
std::atomic<bool> gWindowSystemUp{false};
// The thread that made the application object: the one that runs the main loop.
std::thread::id gMainThread;

// Keeps the loaded GL drivers ("*_dri.so") mapped until the process ends. Closing the window system
// would unload them while what they allocated is still held, and a leak check at exit could then
// neither tell their memory from ours nor name their frames.
void KeepDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t /*size*/, void* data) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The main thread's wait and its wake-up; made once and kept to the end of the process, since a
// receive thread may still wake it while the program exits.
PdrMainThreadWake& MainThreadWake() {
    static PdrMainThreadWake* wake = new PdrMainThreadWake;
    return *wake;
}

// Events that the main thread posts itself are handled in its next turn anyway; only other threads
// need to end its wait.
void WakeMainThread() {
    if (gWindowSystemUp.load() && std::this_thread::get_id() != gMainThread)
        MainThreadWake().Wake();
}

// The reverse-domain prefix of the application ID and the maker's contact page.
constexpr const char* kAppIDPrefix = "app.sondrell.";
constexpr const char* kContactAddress = "https://sondrell.app/contact";
// The banner names the build type the program was built with; the system information keeps the
// release name its readers expect.
constexpr const char* kBuildType = SONDRELL_BUILD_TYPE;
constexpr const char* kSystemInfoBuildType = "Release";
constexpr const char* kBuildDate = __DATE__ " " __TIME__;

const std::string kSeparator(80, '/');

// The product name and version text the program carries (its version information).
std::string ProductName() {
    return SONDRELL_PRODUCT_NAME;
}
std::string ProductVersion() {
    return SONDRELL_VERSION;
}

void CreateFolder(Poco::Logger& logger, const std::string& path) {
    if (path.empty()) {
        return;
    }
    try {
        Poco::File(path).createDirectories();
    } catch (const Poco::Exception& e) {
        poco_error_f(logger, "Cannot create directories '%s': %s", path, e.displayText());
    }
}

std::string FolderOf(const std::string& base, const std::string& name) {
    if (base.empty()) {
        return std::string();
    }
    return JoinPaths(base, {name, ""});
}

// Starts the window system. A display server that is still starting, or too busy to take one more
// client at this moment, gets a few more tries spread over about three seconds before we give up.
bool StartWindowSystem(Poco::Logger& logger) {
    constexpr int kDelaysMs[] = {100, 200, 400, 800, 1500};
    for (size_t attempt = 0;; ++attempt) {
        if (glfwInit() == GLFW_TRUE) {
            return true;
        }
        const char* description = nullptr;
        glfwGetError(&description);
        const std::string reason = description != nullptr ? description : "no reason given";
        if (attempt == std::size(kDelaysMs)) {
            poco_fatal_f(logger, "ERROR: glfwInit() failed! %s", reason);
            return false;
        }
        poco_warning_f(logger, "The window system did not start (%s); trying again in %d ms", reason,
                       kDelaysMs[attempt]);
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelaysMs[attempt]));
    }
}

} // namespace

App::App()
    : mInstanceID(Poco::UUIDGenerator::defaultGenerator().create().toString()), mLogger(GetLogger("v.App")) {
    poco_information(mLogger, "Creating instance...");
    gInstance = this;

    if (!StartWindowSystem(mLogger)) {
        ShowMessageBox("Error", std::string("Failed to initialize application!\nPlease contact us at\n") +
                                    kContactAddress);
        std::exit(1);
    }
    gWindowSystemUp = true;
    gMainThread = std::this_thread::get_id();

    const std::string name = ProductName();
    mProperties["appID"] = std::string(kAppIDPrefix) + name;
    mProperties["appName"] = name;
    mProperties["appVersion"] = Version::Parse(ProductVersion());

    const std::string confPath = FolderOf(GetUserConfigFolder(), name);
    const std::string docPath = FolderOf(GetUserDocumentsFolder(), name);
    mProperties["confPath"] = confPath;
    mProperties["logPath"] = confPath;
    mProperties["docPath"] = docPath;
    mProperties["resPath"] = GetResourceFolder();

    if (!confPath.empty() && !Poco::File(confPath).exists()) {
        mProperties["FIRST_RUN"] = true;
        CreateFolder(mLogger, confPath);
    }
    CreateFolder(mLogger, GetLogPath());
    CreateFolder(mLogger, docPath);

    const std::string logFile = JoinPath(GetLogPath(), kLogFileName);
    try {
        mLogFile = CreateLogFileChannel(GetLogPath());
        AddLogChannel(mLogFile);
    } catch (const Poco::Exception& e) {
        poco_error_f(mLogger, "Cannot access log file at '%s': %s", logFile, e.displayText());
    }

    LogBanner();

    mEventQueue = new EventQueue;
    // Events posted by worker threads (incoming messages) end a wait of the main loop.
    mEventQueue->SetWakeUp(&WakeMainThread);
    // So does a change of the picture; the first turn draws.
    RedrawSchedule::Get().Reset();
    RedrawSchedule::Get().SetWakeUp(&WakeMainThread);
    mConfig.AddNotificationQueue(GetNotificationQueue());
    DisplayReleaseEvent.SetQueue(mEventQueue);
    DisplayReleaseEvent.AddHandler(EventHandler<App, Display*>(this, &App::OnDisplayRelease));
    // The monitor list outlives application objects: it raises its events on the queue of the one
    // that runs.
    Monitors::SetQueue(mEventQueue);

    poco_information(mLogger, "Creating instance... DONE!");
}

App::~App() {
    mConfig.RemoveNotificationQueue(GetNotificationQueue());
    if (mOutgoingQueue != nullptr) {
        mConfig.RemoveNotificationQueue(mOutgoingQueue);
    }
    // Displays released but not yet destroyed go first, then those still listed.
    mEventQueue->Dispatch();
    for (Display* display : mDisplays) {
        delete display;
    }
    mDisplays.clear();
    DisplayReleaseEvent.SetQueue(nullptr);
    if (gInstance == this) {
        Monitors::SetQueue(nullptr);
    }
    delete mEventQueue;
    if (gInstance == this) {
        gInstance = nullptr;
    }
    RemoveLogChannel(mLogFile);
}

App* App::GetInstance() {
    return gInstance;
}

EventQueue* GetApplicationEventQueue() {
    return gInstance != nullptr ? gInstance->GetEventQueue() : nullptr;
}

void App::LogBanner() {
    const std::string lines[] = {
        kSeparator,
        Poco::format("BUILD DATE       : %s", std::string(kBuildDate)),
        Poco::format("BUILD TYPE       : %s", std::string(kBuildType)),
        kSeparator,
        Poco::format("OS NAME          : %s (%s)", GetOSName(), Poco::Environment::osName()),
        Poco::format("OS VERSION       : %s (%s)", GetOSVersion(), Poco::Environment::osVersion()),
        Poco::format("OS ARCH          : %s", GetOSArchitecture()),
        Poco::format("OS LANG          : %s", GetLocale()),
        Poco::format("CPU COUNT        : %?d", Poco::Environment::processorCount()),
        kSeparator,
        Poco::format("APP ID           : '%s'", GetAppID()),
        Poco::format("APP NAME         : '%s'", GetAppName()),
        Poco::format("APP VERSION      : '%s'", GetAppVersionString()),
        Poco::format("CONFIG DIRECTORY : '%s'", GetConfPath()),
        Poco::format("LOG DIRECTORY    : '%s'", GetLogPath()),
        Poco::format("DOC DIRECTORY    : '%s'", GetDocPath()),
        Poco::format("RES DIRECTORY    : '%s'", GetResPath()),
        kSeparator,
    };
    for (const std::string& line : lines) {
        poco_notice(mLogger, line);
    }
}

void App::Init(const std::vector<std::string>& arguments) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    poco_notice(mLogger, "Init...");
    const EmbeddedDocument shaders = GetFrameworkShaderDocument();
    Resources::GetInstance().LoadFromMemory(shaders.data, shaders.size);
    mArguments = arguments;
    OnInit();
    poco_notice(mLogger, "Init... DONE!");
}

void App::Update() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const double now = GetMillis();
    glfwPollEvents();

    if (mLastMonitorRefresh < 0.0) {
        mLastMonitorRefresh = now;
    } else if (now - mLastMonitorRefresh > kMonitorRefreshMillis) {
        mLastMonitorRefresh = now;
        Monitors::GetInstance(true)->Refresh();
        mRefreshMicros = -1.0;
    }

    // What the update sends over UDP leaves together at its end, in as few system calls as
    // possible.
    UDPSendBatch sends;
    RunUpdateables(now);
    // Whatever a handler does may change the picture: a turn that handled something draws.
    const std::size_t notifications = GetNotificationQueue()->Dispatch();
    const std::size_t events = mEventQueue->Dispatch();
    if (notifications + events > 0)
        RedrawSchedule::Get().Request();
    OnUpdate();
}

void App::ReceiveEvents() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    UDPSendBatch sends;
    if (mEventQueue->Dispatch() > 0)
        RedrawSchedule::Get().Request();
}

double App::GetRefreshMicros() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mRefreshMicros < 0.0) {
        mRefreshMicros = 0.0;
        GLFWmonitor* monitor = gWindowSystemUp.load() ? glfwGetPrimaryMonitor() : nullptr;
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        if (mode != nullptr && mode->refreshRate > 0)
            mRefreshMicros = 1000000.0 / mode->refreshRate;
    }
    return mRefreshMicros;
}

bool App::WaitForEvents(double micros) {
    if (micros <= 0.0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Window-system input and the wake-up of a posted event end the wait at once; the wake-up does
    // not pass through the display server.
    return MainThreadWake().Wait(micros, gWindowSystemUp.load());
}

void App::WatchDescriptor(int descriptor) {
    MainThreadWake().Watch(descriptor);
}

void App::UnwatchDescriptor(int descriptor) {
    MainThreadWake().Unwatch(descriptor);
}

double App::GetNextUpdateDue(double now) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    double due = mLastMonitorRefresh < 0.0 ? now : mLastMonitorRefresh + kMonitorRefreshMillis;
    for (const Updateable* updateable : mUpdateables)
        due = std::min(due, updateable->GetNextDue(now));
    return std::min(due, OnNextUpdateDue(now));
}

void App::Render() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A frame whose picture cannot have changed is neither drawn nor presented.
    if (!RedrawSchedule::Get().TakeFrame(GetMillis()))
        return;
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false);
    if (device == nullptr) {
        return;
    }
    Display* previous = Display::GetCurrent();
    device->IncrementFrameNumber();
    device->BeginFrame();
    std::vector<DrawnDisplay> drawn;
    bool prepared = false;
    for (Display* display : mDisplays) {
        Display::SetCurrent(display);
        RenderContext* context = display->GetRenderContext();
        if (context == nullptr) {
            continue;
        }
        const bool drawable = context->BeginFrame();
        if (drawable && OnPrepareDisplay(display)) {
            context->Flush();
            prepared = true;
        }
        drawn.push_back({display, context, drawable});
    }
    // Handlers see the display that was current before the frame. What they change shows in the
    // frame as far as it is composed after them, and in the next one, which they ask for.
    Display::SetCurrent(previous);
    if (prepared) {
        ReceiveWhileRasterising(drawn);
        previous = Display::GetCurrent();
    }
    for (const DrawnDisplay& frame : drawn) {
        Display::SetCurrent(frame.display);
        if (frame.drawable) {
            if (prepared)
                frame.context->Resume();
            OnRenderDisplay(frame.display);
        }
        frame.context->EndFrame();
        frame.context->Flush();
    }
    Display::SetCurrent(previous);
    ReceiveWhileRasterising(drawn);
    Display* current = Display::GetCurrent();
    for (const DrawnDisplay& frame : drawn) {
        Display::SetCurrent(frame.display);
        frame.context->Present();
    }
    device->EndFrame();
    Display::SetCurrent(current);
}

void App::ReceiveWhileRasterising(std::vector<DrawnDisplay>& drawn) {
    // A handler may have destroyed a display or replaced its context meanwhile: only the frames
    // whose display and context are still there are presented.
    const auto gone = [this](const DrawnDisplay& frame) {
        return std::find(mDisplays.begin(), mDisplays.end(), frame.display) == mDisplays.end() ||
               frame.display->GetRenderContext() != frame.context;
    };
    for (;;) {
        ReceiveEvents();
        drawn.erase(std::remove_if(drawn.begin(), drawn.end(), gone), drawn.end());
        const bool finished = std::all_of(drawn.begin(), drawn.end(), [](const DrawnDisplay& frame) {
            return frame.context->IsFlushFinished();
        });
        if (finished)
            return;
        MainThreadWake().WaitForWake(kRasteriserPollMicros);
    }
}

void App::Exit() {
    mExiting = true;
    mLock.lock(); // held until the process ends
    poco_notice(mLogger, "Exit...");
    OnExit();
    // What the run keeps is saved: the windows leave the screen now, before anything is taken down.
    for (Display* display : mDisplays)
        display->Hide();
    if (Audio::GetInstance() != nullptr) {
        Audio::DeleteInstance();
    }
    gWindowSystemUp = false;
    // The window system's shutdown hands text of ours on the clipboard to a clipboard manager.
    // Without such text it would only take the GL driver down piece by piece (its threads joined,
    // its memory freed), which the system does at once when the process ends.
    if (ClipboardNeedsHandOver()) {
        KeepDriversLoaded();
        glfwTerminate();
    }
    poco_notice(mLogger, "Exit... DONE!");
    poco_notice(mLogger, "Calling exit()...");
    // Everything to keep is saved: the rest is left to the system.
    EndProcess(0);
}

Display* App::CreateDisplay(int width, int height) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Display* display = Display::Create(width, height, mEventQueue);
    if (display != nullptr) {
        mDisplays.push_back(display);
        RedrawSchedule::Get().Request();
    }
    return display;
}

void App::DestroyDisplay(Display* display) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto it = std::find(mDisplays.begin(), mDisplays.end(), display);
    if (it == mDisplays.end()) {
        return;
    }
    DisplayReleaseEvent.Notify(this, display);
    display->Hide();
    mDisplays.erase(it);
    if (!mDisplays.empty()) {
        mDisplays.front()->Show();
    }
    RedrawSchedule::Get().Request();
}

std::vector<Display*> App::GetDisplays() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mDisplays;
}

bool App::OnDisplayRelease(void* /*sender*/, Display*& display) {
    if (Display::GetCurrent() == display) {
        Display::SetCurrent(mDisplays.empty() ? nullptr : mDisplays.front());
    }
    delete display;
    display = nullptr;
    return true;
}

void App::AddUpdateable(Updateable* updateable) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (updateable != nullptr &&
        std::find(mUpdateables.begin(), mUpdateables.end(), updateable) == mUpdateables.end()) {
        mUpdateables.push_back(updateable);
    }
}

void App::RemoveUpdateable(Updateable* updateable) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto it = std::find(mUpdateables.begin(), mUpdateables.end(), updateable);
    if (it != mUpdateables.end()) {
        mUpdateables.erase(it);
    }
}

void App::RunUpdateables(double now) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A copy, so that an update may add or remove updateables.
    const std::vector<Updateable*> updateables = mUpdateables;
    for (Updateable* updateable : updateables) {
        updateable->UpdateIfDue(now);
    }
}

void App::SetNotificationQueue(NotificationQueue* queue) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mOutgoingQueue != nullptr) {
        mConfig.RemoveNotificationQueue(mOutgoingQueue);
    }
    mOutgoingQueue = queue;
    if (mOutgoingQueue != nullptr) {
        mConfig.AddNotificationQueue(mOutgoingQueue);
    }
}

void App::PostNotification(Notification* notification) {
    if (notification == nullptr) {
        return;
    }
    if (mOutgoingQueue != nullptr) {
        mOutgoingQueue->Post(notification);
    } else {
        notification->Release();
    }
}

std::string App::GetPropertyText(const std::string& key) const {
    const auto it = mProperties.find(key);
    if (it == mProperties.end() || it->second.isEmpty()) {
        return std::string();
    }
    return it->second.convert<std::string>();
}

std::string App::GetAppID() const {
    return GetPropertyText("appID");
}
std::string App::GetAppName() const {
    return GetPropertyText("appName");
}

Version App::GetAppVersion() const {
    const auto it = mProperties.find("appVersion");
    if (it == mProperties.end() || it->second.type() != typeid(Version)) {
        return Version();
    }
    return it->second.extract<Version>();
}

std::string App::GetAppVersionString() const {
    return GetAppVersion().ToString();
}
std::string App::GetConfPath() const {
    return GetPropertyText("confPath");
}
std::string App::GetLogPath() const {
    return GetPropertyText("logPath");
}
std::string App::GetDocPath() const {
    return GetPropertyText("docPath");
}
std::string App::GetResPath() const {
    return GetPropertyText("resPath");
}

std::string App::GetSystemInfo() const {
    std::string info = Poco::format("%s %s %s %s\n", GetAppID(), GetAppVersionString(),
                                    std::string(kSystemInfoBuildType), std::string(kBuildDate));
    info += Poco::format("%s %s %s %?d-bit %s\n", GetOSName(), GetOSVersion(), GetOSArchitecture(),
                         GetPlatformBits(), GetLocale());
    // The render device, created from the preference list when there is none yet.
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(true);
    if (device != nullptr) {
        info += Poco::format("%s %s %s %s %s", device->GetName(), device->GetInformation("VERSION"),
                             device->GetInformation("RENDERER"), device->GetInformation("MTLDevice"),
                             device->GetInformation("ADAPTER"));
    } else {
        const std::string none;
        info += Poco::format("%s %s %s %s %s", none, none, none, none, none);
    }
    return info;
}

std::string App::GetContactURL(const std::string& text) const {
    std::string hw = GetSystemInfo();
    if (!text.empty()) {
        hw = Poco::format("%s\n%s", hw, text);
    }
    Poco::URI uri(kContactAddress);
    uri.addQueryParameter("app", Poco::toLower(GetAppName()));
    uri.addQueryParameter("os", Poco::toLower(GetOSName()));
    uri.addQueryParameter("hw", hw);
    return uri.toString();
}

void App::OnQuitNotification(QuitNotification* /*notification*/) {
    PostNotification(new QuitNotification(1));
}

void App::OnContactNotification(ContactNotification* notification) {
    OpenURL(GetContactURL(notification != nullptr ? notification->GetText() : std::string()));
}

} // namespace v
