// The program's entry point: one instance per user, a document path handed to the
// running instance by a later one, start-up of the application object and the
// main loop.

#include "WindowIcon.h"
#include "shell/NotificationHelperImpl.h"
#include "shell/ZBSettings.h"
#include "shell/Zub.h"

#include "v_app/v_Analytics.h"
#include "v_app/v_MainLoop.h"
#include "v_base/v_File.h"
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_display/v_Monitors.h"
#include "v_display/v_Redraw.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Log.h"
#include "v_system/native/v_CrashReport_LINUX.h"
#include "v_system/native/v_InstanceLock_LINUX.h"
#include "v_system/v_HandOff.h"
#include "v_system/v_Platform.h"
#include "v_system/v_PowerState.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr const char* kNoProbeArgument = "--general.renderer.noprobe=true";
constexpr int kHeartbeatMillis = 1800000;
/// How long a later instance waits for the running one to take its document: while that one has
/// not bound its socket yet, or has a full queue because it is still starting.
constexpr int kHandOffWaitMillis = 20000;

// Set by SIGTERM, SIGINT and SIGHUP (the terminal went away); the main loop then quits through its
// normal path, which saves the settings.
std::atomic<bool> gQuitSignal{false};

void OnQuitSignal(int) {
    gQuitSignal.store(true);
}

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// The running instance may work in another folder: a relative path to an
// existing file is handed over as an absolute one.
std::string HandOffText(const std::string& argument) {
    try {
        Poco::Path path(argument);
        if (path.isRelative() && Poco::File(argument).exists()) {
            return path.absolute().toString();
        }
    } catch (const Poco::Exception&) {
    }
    return argument;
}

// Decodes the built-in icon that every window shows.
void LoadWindowIcon() {
    v::Display::WindowIcon icon;
    if (!v::DecodePNG(kWindowIconPNG, sizeof(kWindowIconPNG), icon.width, icon.height, icon.pixels))
        return;
    v::Display::SetWindowIcon(icon);
}

// A later instance's part: hands the first argument that is not a setting (settings mean nothing to
// the running instance) over and ends. The running instance may still be starting: the hand-off
// waits for it up to kHandOffWaitMillis. A document that cannot be handed over is said on the error
// stream and ends the run with a failure.
int HandOver(const std::vector<std::string>& arguments, const std::string& product, const std::string& folder,
             const std::string& socketName) {
    Poco::Logger& logger = v::GetLogger("v");
    const std::vector<std::string> plain =
        ZBParseCommandLine(std::vector<std::string>(arguments.begin() + 1, arguments.end())).plain;
    if (plain.empty()) {
        poco_information_f1(logger, "Another process is locking named mutex '%s'. Exiting...", product);
        return 0;
    }
    const std::string document = HandOffText(plain.front());
    if (!v::SendHandOff(folder, socketName, document, kHandOffWaitMillis)) {
        poco_error_f2(logger, "'%s' was not handed to the running %s", document, product);
        return 1;
    }
    poco_information_f2(logger, "Handed '%s' to the running %s", document, product);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    v::RetainFreedMemory();
    std::vector<std::string> arguments(argv, argv + argc);
    const std::string product = SONDRELL_PRODUCT_NAME;
    // The lock and the hand-off socket lie in the user's own folder: each user has an instance of
    // their own, and only the user's instances hand paths to it.
    const std::string userFolder = v::PdrInstanceLock::GetDefaultFolder();
    const std::string handOffName = product + ".handoff";

    // Held for the whole run; the system drops it when the process ends.
    static v::PdrInstanceLock instanceLock(v::PdrInstanceLock::GetDefaultPath(product));
    if (!instanceLock.TryLock()) {
        return HandOver(arguments, product, userFolder, handOffName);
    }
    // Bound at once: a later instance started while this one starts hands its document over, and
    // the datagram waits in the socket until the main loop takes it.
    static v::HandOffReceiver handOff;
    handOff.Bind(userFolder, handOffName);
    InstallQuitSignals();
    LoadWindowIcon();

    Zub* app = new Zub;
    v::PdrCrashReport::Init("quimbo", app->GetAppName(), app->GetAppVersionString(), app->GetLogPath());

    const auto noProbe = std::find(arguments.begin(), arguments.end(), kNoProbeArgument);
    const bool probingOff = noProbe != arguments.end();
    if (probingOff) {
        arguments.erase(noProbe);
    }
    // The render back ends of this platform, in order of preference when none is asked for.
    v::gl2::CheckAndRegisterRenderDevice(probingOff);
    v::gl3::CheckAndRegisterRenderDevice(probingOff);
    v::es2::CheckAndRegisterRenderDevice(probingOff);
    v::es3::CheckAndRegisterRenderDevice(probingOff);
    v::dx9::CheckAndRegisterRenderDevice();

    NotificationHelperImpl* global =
        new NotificationHelperImpl(app->GetNotificationQueue(), app->GetDocPath());
    app->SetNotificationQueue(global->GetNotificationQueue());

    app->Init(arguments);

    const bool usage = app->GetConfig().GetBool("general.usage", false);
    const bool limiter = app->GetConfig().GetBool("general.limiter", false);

    if (usage) {
        v::Analytics::Options options;
        options.appKey = v::Analytics::GetBuildAppKey();
        options.isDebug = !v::IsReleaseBuild();
        options.flushInterval = 0;
        options.heartbeatInterval = kHeartbeatMillis;
        v::Analytics::GetInstance().Start(options);
    }

    v::PowerState& power = v::PowerState::GetInstance();
    power.Start();

    v::MainLoop::Steps steps;
    steps.quitRequested = [global] { return global->IsQuitRequested() || gQuitSignal.load(); };
    steps.quit = [app, &power] {
        power.Stop();
        v::Analytics::GetInstance().Stop(true);
        // The process ends inside Exit without static destructors: the socket's file goes now.
        handOff.Close();
        app->Exit();
    };
    steps.dispatchGlobalQueue = [global] {
        // A dialog's answer or a settings change handled here may change the picture.
        if (global->GetNotificationQueue()->Dispatch() > 0)
            v::RequestRedraw();
    };
    steps.update = [app] { app->Update(); };
    steps.canRender = [&power] { return power.CanRender(); };
    steps.refreshMonitors = [] {
        v::Monitors::GetInstance(true)->Refresh();
        // The display came back: what it shows is drawn again, whether or not anything changed.
        v::RequestRedraw();
    };
    steps.render = [app] { app->Render(); };
    steps.frameWanted = [](double micros) { return v::RedrawSchedule::Get().IsDue(micros / 1000.0); };
    steps.refreshMicros = [app] { return app->GetRefreshMicros(); };
    steps.receive = [app] { app->ReceiveEvents(); };
    steps.receiveHandOff = [app] {
        std::string path;
        if (handOff.Receive(path)) {
            app->GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::OPEN, path));
        }
    };
    steps.waitMicros = [app](double micros) { return app->WaitForEvents(micros); };
    steps.clockMicros = [] { return v::GetMicros(); };
    // An idle program sleeps until its periodic work, a frame asked for by a time or the monitor
    // refresh is due; input, posted events and a hand-off wake it. While rendering waits for the
    // display, the gate is looked at every turn.
    steps.nextDueMicros = [app, &power] {
        if (!power.CanRender())
            return 0.0;
        const double now = v::GetMillis();
        return std::min(app->GetNextUpdateDue(now), v::RedrawSchedule::Get().GetDueMillis()) * 1000.0;
    };
    app->WatchDescriptor(handOff.GetDescriptor());

    v::MainLoop loop(std::move(steps), limiter);
    loop.Run();
    return 0;
}
