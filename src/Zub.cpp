/*
 * Runs the application's life cycle: it layers the settings at startup, reacts to file, quit and
 * settings notifications, and stores the settings on exit. OnInit calls LoadSettings, which also
 * turns documents named on the command line into OPEN notifications; these reach LoadDocument
 * through OnFileNotification. The MIDI and gamepad objects are fetched on first demand and cached,
 * provided the settings enable them. OnExit resets the settings that belong to one run before
 * SaveConfig writes the files.
 */
#include "Zub.h"

#include "ZBSettings.h"

#include "v/native/v_MIDI_JUCE.h"
#include "v/v_Audio.h"
#include "v/v_File.h"
#include "v/v_GamePad.h"
#include "v/v_Log.h"
#include "v/v_MIDI.h"
#include "v/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

namespace {

// The name of the application's virtual MIDI ports.
constexpr const char* kVirtualPortName = "Sondrell";

} // namespace

Zub::Zub() : mLogger(v::GetLogger("zb")) {
    mLogger.information("CONSTRUCTOR");
    // The audio device is set up without channels.
    v::Audio::GetParameters()["inputChannels"] = 0;
    v::Audio::GetParameters()["outputChannels"] = 0;
}

Zub::~Zub() = default;

Zub* Zub::GetInstance() {
    // Gives null when there is no application or it is of another class.
    return dynamic_cast<Zub*>(v::App::GetInstance());
}

void Zub::OnInit() {
    mLogger.notice("Init...");
    // Must come before the debug test, so that both the stored file and the command line can
    // switch debug logging on.
    LoadSettings();
    if (GetConfig().GetBool("general.debug", false)) {
        v::GetLogger("v").setLevel(Poco::Message::PRIO_DEBUG);
        mLogger.setLevel(Poco::Message::PRIO_DEBUG);
        poco_debug(mLogger, "Enabled debug logging.");
    }
    mEditor = true;
    mLogger.notice("Init... DONE!");
}

void Zub::LoadSettings() {
    v::Config& config = GetConfig();
    // The order sets the precedence: defaults first, then the stored file, and the command-line
    // overrides last.
    ZBSetConfigDefaults(config);
    config.Load(v::JoinPath(GetConfPath(), "app.cfg"), ZBGetConfigLegacyKeys());

    // The program path comes first; the rest are options and documents.
    const std::vector<std::string>& all = GetArguments();
    // The empty case is split off because begin() + 1 is not valid on an empty vector. The
    // arguments {"zub", "a"} leave {"a"}.
    const std::vector<std::string> arguments(all.empty() ? all.end() : all.begin() + 1, all.end());
    const ZBCommandLine commandLine = ZBParseCommandLine(arguments);
    for (const std::string& document : commandLine.documents) {
        GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::OPEN, document));
    }
    for (const std::string& text : commandLine.ignored) {
        mLogger.warning(text);
    }
    config.LoadFromString(commandLine.overrides, {});
}

void Zub::OnUpdate() {}

void Zub::OnRenderDisplay(v::Display* display) {}

void Zub::OnExit() {
    mLogger.information("Exit...");
    v::Config& config = GetConfig();
    // Notifications are off during the resets so that the shutdown does not set off settings
    // handlers. The resets must precede SaveConfig: a run started with general.debug on is then
    // stored with it off, and the next start is not affected.
    config.SetNotificationsEnabled(false);
    config.SetBool("general.debug", false);
    config.SetString("editor.network.state", "");
    config.SetBool("mcp.enabled", false);
    config.SetBool("general.ui.editor", true);
    config.SetBool("general.ui.fullscreen", false);
    config.SetNotificationsEnabled(true);
    SaveConfig();
    mLogger.information("Exit... DONE!");
}

void Zub::SaveConfig() {
    poco_debug(mLogger, "Save Config...");
    // Passing false avoids starting MIDI just to save it. If it was not used in this run, midi.cfg
    // stays as it is.
    if (v::MIDI* midi = GetMIDI(false)) {
        const std::string path = v::JoinPath(GetConfPath(), "midi.cfg");
        try {
            Poco::File file(path);
            // Creates a missing file and leaves an existing one untouched, so that canWrite has a
            // file to test.
            file.createFile();
            if (file.canWrite()) {
                v::WriteFileText(midi->GetDeviceSetupXML(), path);
            }
        } catch (const Poco::Exception&) {
            // The MIDI setup is not essential; the settings are still saved.
        }
    }
    GetConfig().Save(v::JoinPath(GetConfPath(), "app.cfg"));
    poco_debug(mLogger, "Save Config... DONE!");
}

void Zub::OnFileNotification(v::FileNotification* notification) {
    if (notification == nullptr) {
        return;
    }
    const int action = notification->GetAction();
    // CLOSE is the one action that may come without a path; for the others an empty path counts as
    // a cancelled choice.
    if (action != v::FileNotification::CLOSE && notification->GetPath().empty()) {
        poco_debug(mLogger, "OnFileNotification: CANCEL");
        return;
    }
    if (action == v::FileNotification::OPEN) {
        LoadDocument(notification->GetPath());
    }
}

void Zub::LoadDocument(const std::string& path) {
    poco_debug(mLogger, Poco::format("LoadDocument: '%s'...", path));
    mLoading = true;
    // No document reader is part of this program yet, so every file gives no document.
    mLogger.error("Error opening document.\nThe file might be corrupted or can't be accessed.");
    poco_debug(mLogger, "LoadDocument: ... DONE!");
    mLoading = false;
}

void Zub::OnQuitNotification(v::QuitNotification* notification) {
    // With no document holding unsaved changes the quit goes through at once.
    PostNotification(new v::QuitNotification(1));
}

v::GamePads* Zub::GetGamePads(bool create) {
    // The setting is read only while nothing is cached, so switching it off later does not take
    // back an instance already handed out. With create false the result stays null until another
    // call has created it.
    if (mGamePads == nullptr && create && GetConfig().GetBool("general.gamepad.enable", true)) {
        mGamePads = v::GamePads::GetInstance();
    }
    return mGamePads;
}

v::MIDI* Zub::GetMIDI(bool create) {
    // After the first success neither the setting nor midi.cfg is read again.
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
            // The stored setup has to be in the parameters before GetInstance is called below,
            // since nothing passes it on afterwards.
            v::MIDI::GetParameters()["deviceSetup"] = v::ReadFileText(path);
        }
    } catch (const Poco::Exception&) {
        // Without the setup of the last run every endpoint is enabled.
    }
    mMIDI = v::MIDI::GetInstance();
    return mMIDI;
}

void Zub::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr) {
        return;
    }
    const std::string& key = notification->GetKey();
    if (key == "midi.input.create" || key == "midi.output.create") {
        // Creates the MIDI object if needed, even when the port is being switched off. With
        // general.midi.enable off it is null, and the change has no effect on ports.
        v::MIDI* midi = GetMIDI(true);
        if (midi == nullptr) {
            return;
        }
        // A missing key counts as off. Input and output ports share one name but are switched
        // separately, each by its own key.
        const bool on = GetConfig().GetBool(key, false);
        if (key == "midi.input.create") {
            on ? midi->CreateInput(kVirtualPortName) : midi->DestroyInput(kVirtualPortName);
        } else {
            on ? midi->CreateOutput(kVirtualPortName) : midi->DestroyOutput(kVirtualPortName);
        }
    }
}
