#pragma once

// The application object: the one v::App of the program. It owns the settings and
// runs the application's start-up, per-frame update and exit.

#include "shell/ZBAppEnvironment.h"
#include "v/v_App.h"
#include "v/v_Event.h"
#include "v/v_RefCounted.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <string>
#include <vector>

namespace v {
class GamePads;
class MIDI;
} // namespace v

class ZBConnections;
class ZBControlSurfaceView;
class ZBDocument;
class ZBEditorNetworkState;
class ZBEditorView;
class ZBMCPServer;
class ZBMenuProperties;
class ZBMenuValues;
class ZBMenubar;
class ZBRootView;
class ZBUpdater;

namespace v {
class Display;
class GUISplitView;
} // namespace v

class Zub : public v::App {
public:
    Zub();
    ~Zub() override;

    /// Fired after every change of the active document and when the editor is entered.
    v::Event<v::VoidEventArg> ActiveDocumentChanged;
    /// Fired after copy, cut and paste of controls.
    v::Event<v::VoidEventArg> ClipboardChanged;

    /// The application object, or null before it is constructed.
    static Zub* GetInstance();

    /// Open requests (a path handed over by a later instance arrives this way).
    void OnFileNotification(v::FileNotification* notification) override;
    /// Asks the main loop to quit.
    void OnQuitNotification(v::QuitNotification* notification) override;

    /// Writes what is persisted: "app.cfg" in the configuration folder.
    void SaveConfig();

    /// Opens the documents of a file: they join the list and the last becomes active.
    void LoadDocument(const std::string& path);
    /// Adds an empty document and makes it active.
    void NewDocument();

    /// The active document's pointer; an empty pointer when no document is open.
    v::RefPtr<ZBDocument>& GetActiveDocument();
    /// Makes the document at that index active; an index out of range changes nothing.
    void SetActiveDocument(size_t index);
    const std::vector<v::RefPtr<ZBDocument>>& GetDocuments() const { return mDocuments; }
    size_t GetActiveIndex() const { return mActiveIndex; }

    /// Switches between EDITOR and CONTROL_SURFACE mode; entering CONTROL_SURFACE mode starts the
    /// active document's routes and scripts.
    void ToggleEditor();
    /// True while this instance is a client of the editor network link (there is no link yet).
    bool IsEditorNetworkClient() const { return false; }

    /// Follows the settings that create and remove the virtual MIDI ports.
    void OnConfigNotification(v::ConfigNotification* notification) override;

    /// The MIDI manager; made on the first call with create set unless
    /// general.midi.enable is false (the device setup of the last run is read from
    /// "midi.cfg" first). Null when there is none.
    v::MIDI* GetMIDI(bool create);

    /// The gamepad manager; made on the first call with create set unless
    /// general.gamepad.enable is false. Null when there is none.
    v::GamePads* GetGamePads(bool create);

    /// True in EDITOR mode, false in CONTROL_SURFACE mode.
    bool IsEditorShown() const { return mEditor; }
    /// True while a document is being loaded.
    bool IsLoading() const { return mLoading; }

    // --- Start-up, frame, mode switch, log view, settings changes

    // --- Documents

    /// Sets the main window's title from the active document's name.
    void UpdateWindowTitle();

    // --- Commands and dialogs

    /// Shows the shared error dialog with the text.
    void ShowErrorDialog(const std::string& text);

protected:
    void OnInit() override;
    void OnUpdate() override;
    void OnRenderDisplay(v::Display* display) override;
    void OnExit() override;

private:
    void LoadSettings();

    // --- Start-up, frame, mode switch, log view, settings changes
    v::Display* mMainDisplay = nullptr;
    v::RefPtr<ZBRootView> mRootView;
    v::RefPtr<v::GUISplitView> mSplitView;
    v::RefPtr<ZBControlSurfaceView> mControlSurfaceView;
    v::RefPtr<ZBEditorView> mEditorView;
    v::RefPtr<ZBMenubar> mMenubar;
    v::RefPtr<ZBMenuProperties> mMenuProperties;
    v::RefPtr<ZBMenuValues> mMenuValues;
    ZBEditorNetworkState* mEditorNetworkState = nullptr;
    ZBMCPServer* mMCPServer = nullptr;
    ZBUpdater* mUpdater = nullptr;

    // --- Documents

    // --- Commands and dialogs

    v::MIDI* mMIDI = nullptr;
    v::GamePads* mGamePads = nullptr;
    /// The process's connection set, once start-up took it.
    ZBConnections* mConnections = nullptr;
    std::vector<v::RefPtr<ZBDocument>> mDocuments;
    size_t mActiveIndex = 0;
    /// What GetActiveDocument answers without documents.
    v::RefPtr<ZBDocument> mNoDocument;
    bool mEditor = true;
    bool mLoading = false;
    Poco::Logger& mLogger;
    // What the document model reads of the application, installed for the object's lifetime.
    ZBAppEnvironment mEnvironment;
};
