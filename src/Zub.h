#pragma once

// The application object: the one v::App of the program. It owns the settings and
// runs the application's start-up, per-frame update and exit.

#include "v/v_App.h"

#include <Poco/Logger.h>

#include <string>

namespace v {
class GamePads;
class MIDI;
} // namespace v

class Zub : public v::App {
public:
    Zub();
    ~Zub() override;

    // The application object, or null before it is constructed.
    static Zub* GetInstance();

    // Open requests (a path handed over by a later instance arrives this way).
    void OnFileNotification(v::FileNotification* notification) override;
    // Asks the main loop to quit.
    void OnQuitNotification(v::QuitNotification* notification) override;

    // Writes what is persisted: "app.cfg" in the configuration folder.
    void SaveConfig();

    // Opens the documents of a file.
    void LoadDocument(const std::string& path);

    // Follows the settings that create and remove the virtual MIDI ports.
    void OnConfigNotification(v::ConfigNotification* notification) override;

    // The MIDI manager; made on the first call with create set unless
    // general.midi.enable is false (the device setup of the last run is read from
    // "midi.cfg" first). Null when there is none.
    v::MIDI* GetMIDI(bool create);

    // The gamepad manager; made on the first call with create set unless
    // general.gamepad.enable is false. Null when there is none.
    v::GamePads* GetGamePads(bool create);

    // True in EDITOR mode, false in CONTROL_SURFACE mode.
    bool IsEditorShown() const { return mEditor; }
    // True while a document is being loaded.
    bool IsLoading() const { return mLoading; }

protected:
    void OnInit() override;
    void OnUpdate() override;
    void OnRenderDisplay(v::Display* display) override;
    void OnExit() override;

private:
    void LoadSettings();

    v::MIDI* mMIDI = nullptr;
    v::GamePads* mGamePads = nullptr;
    bool mEditor = true;
    bool mLoading = false;
    Poco::Logger& mLogger;
};
