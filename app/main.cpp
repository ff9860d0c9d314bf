// The program's entry point: one instance per user, a document path handed to the
// running instance by a later one, start-up of the application object and the
// main loop.

#include "WindowIcon.h"
#include "shell/NotificationHelperImpl.h"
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
        if (arguments.size() >= 2) {
            v::SendHandOff(userFolder, handOffName, HandOffText(arguments[1]));
        }
        poco_information_f1(v::GetLogger("v"), "Another process is locking named mutex '%s'. Exiting...",
                            product);
        return 0;
    }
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

    static v::HandOffReceiver handOff;
    handOff.Bind(userFolder, handOffName);
    v::PowerState& power = v::PowerState::GetInstance();
    power.Start();

    v::MainLoop::Steps steps;
    steps.quitRequested = [global] { return global->IsQuitRequested() || gQuitSignal.load(); };
    steps.quit = [app, &power] {
        power.Stop();
        v::Analytics::GetInstance().Stop(true);
        app->Exit();
    };
    steps.dispatchGlobalQueue = [global] {
        // A dialog's answer or a settings change handled here may change the picture.
        if (global->GetNotificationQueue()->Dispatch() > 0)
            v::RequestRedraw();
    };
    steps.update = [app] { app->Update(); };
    steps.canRender = [&power] { return power.CanRender(); };
    steps.refreshMonitors = [] { v::Monitors::GetInstance(true)->Refresh(); };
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

    v::MainLoop loop(std::move(steps), limiter);
    loop.Run();
    return 0;
}
