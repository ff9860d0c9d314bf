#include "shell/Zub.h"

#include "connections/ZBConnections.h"
#include "document/ZBDocument.h"
#include "editor/ZBEditorView.h"
#include "files/ZBDocumentLoaderLegacy.h"
#include "mcp/ZBMCPServer.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScript.h"
#include "network/ZBEditorNetworkState.h"
#include "panels/ZBMessageMenus.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBEditorNetworkAppHost.h"
#include "shell/ZBMCPAppHost.h"
#include "shell/ZBMenubar.h"
#include "shell/ZBRootView.h"
#include "shell/ZBSettings.h"
#include "shell/ZBUpdater.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_audio/v_Audio.h"
#include "v_base/v_File.h"
#include "v_base/v_Scope.h"
#include "v_base/v_Text.h"
#include "v_display/v_Display.h"
#include "v_gamepad/v_GamePad.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/v_MIDI.h"
#include "v_settings/v_Log.h"
#include "views/connections/ZBConnectionsView.h"
#include "views/dialogs/ZBDialogNetworkInterfaces.h"
#include "views/logs/ZBLogView.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>

Zub::Zub() : mLogger(v::GetLogger("zb")) {
    poco_information(mLogger, "CONSTRUCTOR");
    mEditorHost = std::make_unique<ZBEditorAppHost>(*this);
    // The audio device is set up without channels.
    v::Audio::GetParameters()["inputChannels"] = 0;
    v::Audio::GetParameters()["outputChannels"] = 0;
}

Zub::~Zub() {
    mEditorHost->SetEditorNetworkState(nullptr);
    // The program never destroys its application object; a test that does leaves no socket of
    // the connection set bound to this object's queues.
    if (mConnections != nullptr)
        mConnections->Stop();
    mUpdaterSubscription.Disconnect();
    delete mUpdater;
    UnsubscribeWindows();
    ReleaseWindowViews();
    mEditorNetworkSubscriptions.Clear();
    delete mEditorNetworkState;
    mEditorNetworkState = nullptr;
    // The main loop's wait outlives this object: it no longer waits on the link's closed sockets.
    WatchEditorNetwork();
    delete mMCPServer;
    // Forgotten once deleted: what is released after this body finds no server.
    mMCPServer = nullptr;
    // The connection set goes after the view that edits it.
    mConnectionsView = nullptr;
    mConnections.reset();
}

Zub* Zub::GetInstance() {
    return dynamic_cast<Zub*>(v::App::GetInstance());
}

void Zub::LoadSettings() {
    v::Config& config = GetConfig();
    ZBSetConfigDefaults(config);
    config.Load(v::JoinPath(GetConfPath(), "app.cfg"), ZBGetConfigLegacyKeys());

    // The program path comes first; the rest are options and documents.
    const std::vector<std::string>& all = GetArguments();
    const std::vector<std::string> arguments(all.empty() ? all.end() : all.begin() + 1, all.end());
    const ZBCommandLine commandLine = ZBParseCommandLine(arguments);
    for (const std::string& document : commandLine.documents) {
        GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::OPEN, document));
    }
    for (const std::string& text : commandLine.ignored) {
        poco_warning(mLogger, text);
    }
    config.LoadFromString(commandLine.overrides, {});
}

void Zub::SaveConfig() {
    poco_debug(mLogger, "Save Config...");
    if (mMenubar)
        mMenubar->SaveRecentFiles();
    if (v::MIDI* midi = GetMIDI(false)) {
        // The MIDI setup is not essential; the other settings are saved all the same.
        const std::string path = v::JoinPath(GetConfPath(), "midi.cfg");
        std::string reason;
        if (!v::ReplaceFileIfChanged(path, midi->GetDeviceSetupXML(), reason)) {
            poco_error_f2(mLogger, "Cannot write the MIDI device setup '%s': %s", path, reason);
        }
    }
    if (mConnections != nullptr)
        mConnections->Save();
    if (mEditorView)
        mEditorView->SaveSplitPosition();
    GetConfig().Save(v::JoinPath(GetConfPath(), "app.cfg"));
    poco_debug(mLogger, "Save Config... DONE!");
}

v::GamePads* Zub::GetGamePads(bool create) {
    if (mGamePads == nullptr && create && GetConfig().GetBool("general.gamepad.enable", true)) {
        mGamePads = v::GamePads::GetInstance();
    }
    return mGamePads;
}

v::MIDI* Zub::GetMIDI(bool create) {
    if (mMIDI != nullptr || !create) {
        return mMIDI;
    }
    if (!GetConfig().GetBool("general.midi.enable", true)) {
        return nullptr;
    }
    const std::string path = v::JoinPath(GetConfPath(), "midi.cfg");
    try {
        Poco::File file(path);
        if (file.exists() && file.canRead()) {
            v::MIDI::GetParameters()["deviceSetup"] = v::ReadFileText(path);
        }
    } catch (const Poco::Exception& e) {
        // Without the setup of the last run every endpoint is enabled.
        poco_error_f2(mLogger, "Cannot read the MIDI device setup '%s': %s", path, e.displayText());
    }
    mMIDI = v::MIDI::GetInstance();
    return mMIDI;
}
