// The application object's start-up, frame, mode switch, log view, exit and its reactions to
// settings changes and to the events of its windows and of the editor network.

#include "shell/Zub.h"

#include "connections/ZBConnections.h"
#include "document/ZBDocument.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "mcp/ZBMCPServer.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ZBScript.h"
#include "model/ZBUIText.h"
#include "network/ZBEditorNetworkState.h"
#include "panels/ZBMessageMenus.h"
#include "shell/ZBApplicationFonts.h"
#include "shell/ZBConnectionsAppHost.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBEditorNetworkAppHost.h"
#include "shell/ZBMCPAppHost.h"
#include "shell/ZBMenubar.h"
#include "shell/ZBRootView.h"
#include "shell/ZBSettings.h"
#include "shell/ZBUpdater.h"
#include "surface/ZBControlRenderer.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_base/v_Rectangles.h"
#include "v_base/v_Text.h"
#include "v_display/v_Monitors.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDI.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"
#include "views/connections/ZBConnectionsOSCView.h"
#include "views/connections/ZBConnectionsView.h"
#include "views/dialogs/ZBDialogNetworkInterfaces.h"
#include "views/logs/ZBLogView.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Where the program's users reach us when it cannot start.
constexpr const char* kContactPage = "https://sondrell.app/contact";

// The five faces in the order they are opened; their ids are kept in this order too:
// UbuntuRegular, NotoSansCJKjp, NotoEmoji, DejaVuSansMono, IcoMoonFree.
constexpr const char* kFontNames[] = {"UbuntuRegular", "NotoSansCJKjp", "NotoEmoji", "DejaVuSansMono",
                                      "IcoMoonFree"};
// Positions in kFontNames and, because OpenFonts stores ids by the same position, in mFontIds.
// Reordering the names means renumbering these constants.
constexpr int kUbuntuRegular = 0;
constexpr int kNotoSansCJKjp = 1;
constexpr int kNotoEmoji = 2;
constexpr int kDejaVuSansMono = 3;
// OpenFonts walks this list, whose order differs from the one the ids are stored in:
// DejaVuSansMono is opened first, yet its id goes to mFontIds[3].
constexpr const char* kFontOpenOrder[] = {"DejaVuSansMono", "UbuntuRegular", "NotoSansCJKjp", "NotoEmoji",
                                          "IcoMoonFree"};

// The standard icon of a busy indicator.
constexpr int32_t kBusyIcon = 23;

// Bounds for the sizes read from the settings and for the windows' own minimum. A stored main
// width of 300 becomes 640, one of 9000 becomes 8000.
constexpr int kMainMinimumWidth = 640;
constexpr int kMainMinimumHeight = 480;
constexpr int kLogMinimumWidth = 600;
constexpr int kLogMinimumHeight = 300;
constexpr int kMaximumSize = 8000;

// The menu bar's shortcuts that also work in the log window.
constexpr const char* kLogWindowShortcuts[] = {"copy", "log"};

// Registers (or withdraws) the menu bar's shortcut handler with the log window for the words that
// work there.
void SetLogWindowShortcuts(v::Display& display, ZBMenubar* menubar, bool on) {
    // The menu bar is null until BuildViews has made it, and stays null if the main window has no
    // GUI; the log window then simply gets no shortcuts.
    if (menubar == nullptr)
        return;
    // Built from the same object and method whether adding or removing, so the removal names
    // exactly what the registration passed in.
    const v::EventHandler<ZBMenubar, v::Shortcut> handler(menubar, &ZBMenubar::OnShortcut);
    for (const char* name : kLogWindowShortcuts) {
        const v::Shortcut word = menubar->GetShortcut(name);
        if (on)
            display.AddShortcutHandler(word, handler);
        else
            display.RemoveShortcutHandler(word, handler);
    }
}

v::GUISizing Fill() {
    v::GUISizing sizing;
    sizing.widthMode = v::GUISizing::FILL;
    sizing.heightMode = v::GUISizing::FILL;
    sizing.widthWeight = 1.0f;
    sizing.heightWeight = 1.0f;
    return sizing;
}

// A new layout whose children fill the view, each with weight 1; the view it is given to owns it.
template <class Layout>
Layout* FillLayout() {
    Layout* layout = new Layout();
    layout->SetDefaultSizing(Fill());
    return layout;
}

// Passes a null display through as a null GUI, so callers need one test for both a window that
// does not exist and one without a GUI.
v::GUI* GUIOf(v::Display* display) {
    return display != nullptr ? display->GetGUI() : nullptr;
}

} // namespace

// Asks the editor host for the id; the mFontIds table is not consulted here.
int32_t Zub::GetIconFont() {
    return mEditorHost->GetIconFont();
}

// A linear search by exact name. The result -1 covers two cases: a name that is not in kFontNames,
// and a face that OpenFonts could not open, for which it stores -1.
int32_t Zub::GetFontId(const std::string& name) const {
    for (int i = 0; i < 5; ++i) {
        if (name == kFontNames[i])
            return mFontIds[i];
    }
    return -1;
}

ZBLogView* Zub::GetLogView() {
    return mLogView.get();
}
ZBRootView* Zub::GetRootView() {
    return mRootView.get();
}

// Pairs the proportional face with the monospaced one, in that order. Either id may be -1 if its
// face failed to open.
ZBControlFonts Zub::GetControlFonts() const {
    return ZBControlFonts{mFontIds[kUbuntuRegular], mFontIds[kDejaVuSansMono]};
}

ZBControlSurfaceView* Zub::GetControlSurfaceView() {
    return mControlSurfaceView.get();
}

ZBMessageMenus* Zub::GetMessageMenus() {
    return mMessageMenus.get();
}

ZBEditorView* Zub::GetEditorView() {
    return mEditorView.get();
}
v::GUISplitView* Zub::GetSplitView() {
    return mSplitView.get();
}
ZBMenubar* Zub::GetMenubar() {
    return mMenubar.get();
}
v::GUIMenu* Zub::GetConfirmationMenu() {
    return mConfirmationMenu.get();
}
ZBConnectionsView* Zub::GetConnectionsView() {
    return mConnectionsView.get();
}
ZBDialogNetworkInterfaces* Zub::GetNetworkInterfacesDialog() {
    return mNetworkInterfacesDialog.get();
}
v::GUIDialogAlert* Zub::GetConnectingDialog() {
    return mConnectingDialog.get();
}
v::GUIDialogAlert* Zub::GetDisconnectDialog() {
    return mDisconnectDialog.get();
}

// Tells the role, not whether a link is up; callers that need the link ask IsConnected() as well.
// The null test makes it false before OnInit has created the state and after OnExit has deleted
// it.
bool Zub::IsEditorNetworkClient() const {
    return mEditorNetworkState != nullptr && mEditorNetworkState->GetState() == ZBEditorNetworkState::CLIENT;
}

bool Zub::IsEditorNetworkServer() const {
    return mEditorNetworkState != nullptr && mEditorNetworkState->GetState() == ZBEditorNetworkState::SERVER;
}

// Sets the level of the library's logger "v" and of the application's own logger together, so both
// become verbose or quiet at once.
void Zub::SetDebugLogging(bool on) {
    const int level = on ? Poco::Message::PRIO_DEBUG : Poco::Message::PRIO_INFORMATION;
    v::GetLogger("v").setLevel(level);
    // The level changes before the message below is written, since a debug message would be
    // dropped while the logger still stood at information level.
    mLogger.setLevel(level);
    if (on) {
        poco_debug(mLogger, "Enabled debug logging.");
    } else {
        poco_information(mLogger, "Disabled debug logging.");
    }
}

// The order of the steps matters: settings, render device, window, fonts, network objects, views,
// then the handlers that use those views. The window is shown near the end, when its content,
// scale and mode are settled.
void Zub::OnInit() {
    poco_notice(mLogger, "Init...");
    LoadSettings();
    v::Config& config = GetConfig();
    // Acts on true alone; without the setting the loggers keep the level they already have.
    if (config.GetBool("general.debug", false))
        SetDebugLogging(true);
    ZBUIText::SetLanguage(config.GetInt("general.lang", 0));

    // The render device: the one asked for, then the usual back ends, then any that works.
    v::RenderDevice::PreferredRenderDevices = {config.GetString("general.renderer", ""), "GL3", "GL2", "DX9"};
    v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(true);
    // There is no window to report in at this point, so the user gets a system message box and the
    // process ends with code 1, before anything is saved.
    if (device == nullptr) {
        poco_fatal(mLogger, "ERROR: RenderDevice::GetDefaultRenderDevice() failed!");
        v::ShowMessageBox("Error", std::string("Failed to initialize renderer!\nPlease contact us at\n") +
                                       kContactPage);
        std::exit(1);
    }
    // The name of the device actually obtained replaces the wish in the settings. If GL3 was asked
    // for and GL2 was what worked, "general.renderer" now reads GL2 and GL2 is tried first next
    // time.
    mRenderDeviceName = device->GetName();
    config.SetString("general.renderer", mRenderDeviceName);
    // A default for contexts made later, so it has to be set before CreateWindowDisplay is called.
    v::RenderDevice::DefaultContextParameters["depth"] = 24;

    // The main window, on a monitor.
    int x = config.GetInt("general.ui.window.position.x", 100);
    int y = config.GetInt("general.ui.window.position.y", 50);
    // The size is clamped before the monitor test, so the test uses the rectangle the window would
    // really have.
    int width =
        std::clamp(config.GetInt("general.ui.window.size.width", 1024), kMainMinimumWidth, kMaximumSize);
    int height =
        std::clamp(config.GetInt("general.ui.window.size.height", 768), kMainMinimumHeight, kMaximumSize);
    // A stored position can lie on a monitor that has since been unplugged. If the rectangle
    // touches no monitor, or the monitors cannot be read, position and size fall back together to
    // 100, 50, 1024 by 768.
    v::Monitors* monitors = v::Monitors::GetInstance(true);
    if (monitors == nullptr || !monitors->IntersectsAnyMonitor(x, y, width, height)) {
        x = 100;
        y = 50;
        width = 1024;
        height = 768;
    }
    // Created at the minimum size and given its real place and size below. As Show() comes much
    // later, the user does not see the intermediate geometry.
    mMainDisplay = CreateWindowDisplay(kMainMinimumWidth, kMainMinimumHeight);
    if (mMainDisplay == nullptr) {
        poco_fatal(mLogger, "ERROR: Cannot create the main window!");
        v::ShowMessageBox("Error", std::string("Failed to initialize renderer!\nPlease contact us at\n") +
                                       kContactPage);
        std::exit(1);
    }
    mMainDisplay->SetMinimumSize(kMainMinimumWidth, kMainMinimumHeight);
    mMainDisplay->SetTitle("Sondrell");
    mMainDisplay->SetPosition(x, y);
    mMainDisplay->SetSize(width, height);
    // Held apart from mSubscriptions so that UnsubscribeWindows can drop the window's handlers
    // without touching the others.
    mMainDisplaySubscriptions =
        v::Subscriptions(mMainDisplay->CloseEvent.Connect(this, &Zub::OnDisplayClose),
                         mMainDisplay->ResizeEvent.Connect(this, &Zub::OnDisplayResize),
                         mMainDisplay->DropEvent.Connect(this, &Zub::OnFilesDropped),
                         mMainDisplay->OrientationEvent.Connect(this, &Zub::OnDisplayOrientation),
                         mMainDisplay->KeyEvent.Connect(this, &Zub::OnKey));

    // Has to precede BuildViews, which reads mFontIds for the default font and the fallback fonts.
    OpenFonts();

    mConnections = std::make_unique<ZBConnections>(std::make_unique<ZBConnectionsAppHost>());
    mEditorNetworkHost = std::make_unique<ZBEditorNetworkAppHost>(*this);
    // Owned through a plain pointer: OnExit deletes it, after clearing the subscriptions below and
    // the copy of the pointer that the editor host is given here.
    mEditorNetworkState = new ZBEditorNetworkState(*mEditorNetworkHost);
    mEditorHost->SetEditorNetworkState(mEditorNetworkState);
    mEditorNetworkSubscriptions =
        v::Subscriptions(mEditorNetworkState->ConnectionChanged.Connect(this, &Zub::OnEditorNetworkConnected),
                         mEditorNetworkState->ErrorOccurred.Connect(this, &Zub::OnEditorNetworkError));
    mMCPHost = std::make_unique<ZBMCPAppHost>(*this);
    mMCPServer = new ZBMCPServer(*mMCPHost);
    // Called once mMCPServer is set, because ApplyMCPSettings returns without effect while it is
    // null. This starts the server if the settings enable it.
    ApplyMCPSettings();

    BuildViews();

    // The queue is connected after BuildViews, so a request to toggle the editor or the log finds
    // the views it switches.
    v::NotificationQueue* queue = GetNotificationQueue();
    RegisterCommandHandlers();
    mSubscriptions += queue->Connect(this, &Zub::OnToggleEditorNotification);
    mSubscriptions += queue->Connect(this, &Zub::OnToggleLogNotification);
    mSubscriptions += queue->Connect(this, &Zub::OnConnectionsDialogNotification);

    mConnections->Start();

    // The interface scale; a first run takes the monitor's.
    double scale = ZBClampUIScale(config.GetDouble("general.ui.scale", 1.0));
    const auto firstRun = GetProperties().find("FIRST_RUN");
    bool isFirstRun = false;
    // An empty property is skipped here because converting it would throw. A value that cannot be
    // read as a boolean is logged and counts as not being the first run.
    if (firstRun != GetProperties().end() && !firstRun->second.isEmpty()) {
        try {
            isFirstRun = firstRun->second.convert<bool>();
        } catch (const Poco::Exception& e) {
            poco_warning_f1(mLogger, "Cannot read FIRST_RUN: %s", e.displayText());
        }
    }
    // The monitor's scale replaces whatever the settings held, and is stored so that later runs
    // start from it.
    if (isFirstRun) {
        scale = ZBClampUIScale(static_cast<double>(mMainDisplay->GetScale()));
        config.SetDouble("general.ui.scale", scale);
    }
    if (scale != 1.0) {
        poco_information_f1(mLogger, "Setting UI scale to %?f", scale);
        if (v::GUI* gui = GUIOf(mMainDisplay))
            gui->SetScale(static_cast<float>(scale));
        // Written back because the clamp may have changed the value that was read.
        config.SetDouble("general.ui.scale", scale);
    }

    // A document opened earlier in start-up is kept; a blank one is made when the list is empty,
    // so the mode switch below has something to work on.
    if (mDocuments.empty())
        NewDocument();
    // The server role is the one resumed from the settings here; any other stored value leaves the
    // state as it was created.
    if (EditorNetworkStateFromString(config.GetString("editor.network.state", "")) ==
        ZBEditorNetworkState::SERVER)
        mEditorNetworkState->SetState(ZBEditorNetworkState::SERVER);
    // Goes through ToggleEditor instead of setting the flag, so that the steps of entering play
    // mode run too: the script time limit, the routes and the visible views. It needs the document
    // made above.
    if (!config.GetBool("general.ui.editor", true))
        ToggleEditor();
    UpdateWindowTitle();
    mMainDisplay->Show();
    if (config.GetBool("general.ui.fullscreen", false))
        ToggleFullscreen();
    mUpdater = new ZBUpdater();
    // Kept in a member of its own, separate from the general list of subscriptions.
    mUpdaterSubscription = mUpdater->UpdaterEvent.Connect(this, &Zub::OnUpdaterEvent);
    poco_notice(mLogger, "Init... DONE!");
}

// Opens the embedded faces from memory and files their ids. A face that fails is logged and
// recorded as -1, and start-up goes on without it.
void Zub::OpenFonts() {
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    for (const char* name : kFontOpenOrder) {
        const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
        int32_t id = -1;
        // A face that is not found or has no data is not opened; its id stays -1 and it takes the
        // same error path as one that fails to open.
        if (font != nullptr && font->data != nullptr)
            id = resources.OpenFontMemory(name, font->data, font->size);
        if (id == -1) {
            poco_error_f1(mLogger, "Cannot open the font '%s'", std::string(name));
        }
        // Maps the opening order back to the storage order by name, as the two arrays are arranged
        // differently.
        for (int i = 0; i < 5; ++i) {
            if (std::string(name) == kFontNames[i])
                mFontIds[i] = id;
        }
    }
}

// Without a GUI nothing is built and the view members stay null, which is why the methods that use
// them test for null first.
void Zub::BuildViews() {
    v::GUI* gui = GUIOf(mMainDisplay);
    if (gui == nullptr)
        return;
    // The default size, and the default font below, are set before the first view is created, so a
    // view that reads them while being constructed gets these values.
    v::GUIDefaultFontSize = 12;
    gui->SetHoverDisabled(GetConfig().GetBool("general.ui.nohover", false));
    gui->SetLayout(FillLayout<v::GUILayoutStack>());

    const int32_t interfaceFont = mFontIds[kUbuntuRegular];
    // Both 0 and -1 count as no usable font; the library's own default then stays in force.
    if (interfaceFont != 0 && interfaceFont != -1)
        v::GUIDefaultFont = interfaceFont;
    for (int index : {kNotoSansCJKjp, kNotoEmoji, kDejaVuSansMono}) {
        if (mFontIds[index] != 0)
            v::Graphics2D::AddFallbackFont(mFontIds[index]);
    }

    mControlSurfaceView = new ZBControlSurfaceView(*mEditorHost);
    // Hidden because the window starts with the editor; ToggleEditor swaps the two views'
    // visibility.
    mControlSurfaceView->SetVisible(false);
    // The play view follows the active document and asks for the editor through the queue.
    mSubscriptions += ActiveDocumentChanged.Connect(mControlSurfaceView.get(),
                                                    &ZBControlSurfaceView::OnActiveDocumentChanged);
    mControlSurfaceView->SetToggleEditorHandler(
        [this] { GetNotificationQueue()->Post(new ZBToggleEditorNotification()); });
    // The menus the message editors pick names from, before the side panel that hands them out.
    mMenuProperties = new ZBMenuProperties(2);
    // Both of these menus must exist before ZBMessageMenus, which is handed pointers to them.
    mMenuValues = new ZBMenuValues();
    mMessageMenus = new ZBMessageMenus(mMenuValues, mMenuProperties);
    mEditorView = new ZBEditorView(*mEditorHost);
    // The host needs the view and the view needs the host, so the host is made first and receives
    // the view's pointer afterwards.
    mEditorHost->SetEditorView(mEditorView.get());

    // The main content above the docked log.
    mSplitView = new v::GUISplitView();
    mSplitView->SetVertical(1);
    mSplitView->SetSplit(0.75f);
    mSplitView->GetSecondPane()->SetBackgroundColor(v::ColorRGBA(0.05f, 1.0f));
    // The pane and the splitter are hidden as a pair until ToggleLogView docks a log there. With
    // both hidden the main content is all that shows.
    mSplitView->GetSecondPane()->SetVisible(false);
    mSplitView->GetSplitter()->SetVisible(false);
    gui->AddView(mSplitView.get());

    mRootView = new ZBRootView();
    mRootView->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mRootView->SetLayout(FillLayout<v::GUILayoutVertical>());
    // The editor and the play view are siblings in one vertical layout. ToggleEditor shows one and
    // hides the other, so the visible one has the space to itself.
    mRootView->AddView(mEditorView.get());
    mRootView->AddView(mControlSurfaceView.get());
    mSplitView->GetFirstPane()->AddView(mRootView.get());

    mConfirmationMenu = new v::GUIMenu();
    mConfirmationMenu->AddItem("Confirm...", nullptr, "");
    // The first entry serves as a heading and is disabled so that it cannot be chosen.
    mConfirmationMenu->SetItemEnabled(0, false);
    mConfirmationMenu->AddSeparator("");
    mConfirmationMenu->AddItem("OK", nullptr, "");

    mMenubar = new ZBMenubar(mEditorHost.get());
    ZBMenubar::Actions actions;
    // These callbacks capture this object, so the menu bar must not call them after the
    // application object is gone.
    actions.toggleFullscreen = [this] { ToggleFullscreen(); };
    actions.checkForUpdates = [this](bool silent) { CheckForUpdates(silent); };
    mMenubar->SetActions(actions);
    mMenubar->LoadRecentFiles();
    // Created last but inserted ahead of the editor and the play view, which puts it at the top of
    // the vertical layout.
    mRootView->AddViewFirst(mMenubar.get());
}

// One turn of the main loop. Connections are updated first, so what they bring in is already there
// when the play view and the document take their turn.
void Zub::OnUpdate() {
    if (mConnections != nullptr)
        mConnections->Update();
    // Play mode only: while the editor is shown, neither the play view nor the document's
    // per-frame pass runs.
    if (!mEditor) {
        if (mControlSurfaceView)
            mControlSurfaceView->Update();
        // The document is held for the frame: a script may close it.
        v::RefPtr<ZBDocument> document = GetActiveDocument();
        if (document)
            document->Update();
    }
    if (mEditorNetworkState != nullptr)
        mEditorNetworkState->Update();
    // Follows the update of the network state, which may have opened or closed sockets, so that
    // the loop waits on the current set.
    WatchEditorNetwork();
    if (mMCPServer != nullptr)
        mMCPServer->ProcessRequests();
}

// Brings the descriptors that wake the main loop into line with those the editor network uses now.
// Without a network state the wanted list is empty, so everything still watched is released;
// OnExit relies on this.
void Zub::WatchEditorNetwork() {
    std::vector<int> descriptors;
    if (mEditorNetworkState != nullptr)
        descriptors = mEditorNetworkState->GetDescriptors();
    // The lists are compared element by element, so a turn without a change costs no calls to
    // watch or unwatch.
    if (descriptors == mWatchedNetworkDescriptors)
        return;
    // The old set is released completely before the new one is added. Going from 5, 7 to 5, 9,
    // descriptor 5 is dropped and added again; in the reverse order it would end up unwatched.
    for (const int descriptor : mWatchedNetworkDescriptors)
        UnwatchDescriptor(descriptor);
    for (const int descriptor : descriptors)
        WatchDescriptor(descriptor);
    mWatchedNetworkDescriptors = std::move(descriptors);
}

// Returns the time, in milliseconds on the clock of the argument, at which OnUpdate must run
// again. Returning the argument itself means at once, and infinity means that nothing here sets a
// deadline.
double Zub::OnNextUpdateDue(double now) {
    // What polls or runs a pass every turn while it works: the play view's pointers and the
    // document's per-frame pass. The editor link's sockets end the loop's wait (their descriptors
    // are watched) and their heartbeats and time-outs come when due; a request to the MCP server
    // wakes the loop through its event.
    if (!mEditor) {
        if (mControlSurfaceView && mControlSurfaceView->HasPointerWork())
            return now;
        v::RefPtr<ZBDocument> document = GetActiveDocument();
        if (document && document->HasUpdateWork())
            return now;
    }
    // The nearest deadline wins. At 1000, with the connections due in 50 and the editor network in
    // 20, the result is 1020; without an editor network it would be 1050.
    double due = mConnections != nullptr ? now + mConnections->GetMillisUntilUpdate()
                                         : std::numeric_limits<double>::infinity();
    if (mEditorNetworkState != nullptr)
        due = std::min(due, now + mEditorNetworkState->GetMillisUntilUpdate());
    return due;
}

// Draws the document into its texture ahead of OnRenderDisplay. False means there was nothing to
// prepare: the editor is showing, the play view is not built yet, or the display has no graphics.
bool Zub::OnPrepareDisplay(v::Display* display) {
    // The play view's document texture, which the frame then composes: incoming messages are
    // routed while the driver draws it.
    v::GUI* gui = display != nullptr ? display->GetGUI() : nullptr;
    if (mEditor || !mControlSurfaceView || gui == nullptr || gui->GetGraphics() == nullptr)
        return false;
    // The texture is drawn at the scale of the view's frame: a view just shown (the switch to play
    // mode) or a window just resized is laid out first, so the document is drawn once, at the size
    // this frame shows, and not once more in the next.
    gui->LayoutIfNeeded();
    mControlSurfaceView->RenderDocument(display->GetRenderContext(), *gui->GetGraphics());
    return true;
}

// Settles the clear colour, lets ChooseFrame decide how much to redraw, and then either repaints
// the changed rectangles or the whole window.
void Zub::OnRenderDisplay(v::Display* display) {
    if (display == nullptr)
        return;
    v::GUI* gui = display->GetGUI();
    v::RenderContext* context = display->GetRenderContext();

    v::ColorRGBA colour(0.1f, 0.1f, 0.1f, 1.0f);
    // In play mode the background is the "color" property of the document's root. Transparent
    // black stands in when there is no document, no root or no such property.
    if (!mEditor) {
        colour = v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        v::RefPtr<ZBDocument> document = GetActiveDocument();
        if (document && document->GetRoot())
            colour = document->GetRoot()->GetPropertyColor("color", colour);
    }
    mClearState.flags = 7;
    mClearState.depth = 1.0;
    mClearState.stencil = 0;
    std::fill(std::begin(mClearState.colorMask), std::end(mClearState.colorMask), true);
    mClearState.color[0] = colour.r;
    mClearState.color[1] = colour.g;
    mClearState.color[2] = colour.b;
    mClearState.color[3] = colour.a;
    // An empty scissor makes the clear cover the whole window. The loop over changed rectangles
    // narrows it and puts it back afterwards.
    mClearState.scissor = v::ScissorState{};
    std::vector<v::Rectangle<int>> rects;
    FrameKind kind = FrameKind::WHOLE_SWAPPED;
    // Comes after the clear colour is stored, because ReadWindowLook compares that colour too. The
    // null tests here are what let the branches for the other two kinds use the context and the
    // GUI without testing again.
    if (display == mMainDisplay && context != nullptr && gui != nullptr)
        kind = ChooseFrame(*display, *context, *gui, rects);
    // The log window's frames leave this record alone, so it describes the main window.
    if (display == mMainDisplay)
        mLastFrameKind = kind;
    if (kind == FrameKind::CHANGES) {
        for (const v::Rectangle<int>& rect : rects) {
            // Where the play view's opaque picture replaces every pixel, a clear beneath it shows
            // nothing, yet costs the driver a pass of its own: the picture's texture, drawn into
            // just before, is bound after the clear, and the driver rasterises what it holds
            // before it samples a texture that a pending pass wrote.
            if (mControlSurfaceView->ReplacesBeneath(*gui->GetGraphics(), rect))
                continue;
            mClearState.scissor = {true, rect.x, rect.y, rect.w, rect.h};
            context->Clear(mClearState);
        }
        // Restored before the views are drawn, so the last rectangle's limits do not stay in the
        // clear state.
        mClearState.scissor = v::ScissorState{};
        if (!rects.empty())
            gui->RenderRects(rects);
        context->SetPresentRects(std::move(rects));
    } else {
        if (context != nullptr)
            context->Clear(mClearState);
        if (gui != nullptr)
            gui->Render();
        // Everything was drawn, but it is presented as one rectangle the size of the window, not
        // by a plain swap as for WHOLE_SWAPPED.
        if (kind == FrameKind::WHOLE_KEPT)
            context->SetPresentRects({v::Rectangle<int>(0, 0, display->GetWidth(), display->GetHeight())});
    }

    // Taken after the drawing, so the picture holds the frame just rendered.
    if (TakeScreenshotRequest())
        ExportScreenshot();
}

// Decides between three ways to show the main window's frame. On CHANGES the rectangles hold what
// must be repainted; for the other two results they are emptied, as the caller then draws
// everything.
Zub::FrameKind Zub::ChooseFrame(v::Display& display, v::RenderContext& context, v::GUI& gui,
                                std::vector<v::Rectangle<int>>& rects) {
    // Each request and count is taken every frame, so that none carries over to a later one.
    const bool requested = display.TakeWholeFrameRequest();
    // In the editor only a frame that the rulers' pointer markers alone asked for shows less than
    // the whole window: a move of the mouse over the canvas shows the rulers anew.
    ZBEditorDocumentView* editing = mEditor && mEditorView ? mEditorView->GetActiveDocumentView() : nullptr;
    // The canvas may fill the rectangles even when the second test fails, which is why the paths
    // that redraw the whole window clear them below.
    const bool rulersOnly = editing != nullptr && editing->GetCanvas().TakeRulerDamage(rects) &&
                            v::RedrawSchedule::Get().TookPartsOnly();
    std::vector<float> look;
    const bool known = !mEditor && ReadWindowLook(display, gui, look);
    const bool sameLook = known && look == mWindowLook;
    // An unknown look is stored as an empty list. The first play frame after the editor or after a
    // dialog therefore matches nothing and is drawn whole, and the frame after it can be partial.
    mWindowLook = known ? std::move(look) : std::vector<float>();
    const bool textureChanges = !mEditor && mControlSurfaceView && gui.GetGraphics() != nullptr &&
                                mControlSurfaceView->TakeWindowDamage(*gui.GetGraphics(), rects);
    // Play mode needs two things at once: the window around the document looks as it did last
    // frame, and the play view can name its changed parts. The editor depends on the ruler markers
    // alone.
    const bool changesOnly = mEditor ? rulersOnly : sameLook && textureChanges;
    if (!context.CanPresentRects() || requested || !changesOnly) {
        rects.clear();
        return FrameKind::WHOLE_SWAPPED;
    }
    // Drawing parts works only if the pixels outside them are still there from the last frame.
    // When the back buffer was not kept, the whole window has to be drawn once.
    if (!context.IsBackBufferKept()) {
        rects.clear();
        return FrameKind::WHOLE_KEPT;
    }
    // Overlaps are joined so that a pixel lying in two rectangles is not cleared and painted
    // twice, which would show where something translucent is drawn.
    v::MergeOverlapping(rects);
    return FrameKind::CHANGES;
}

// Flattens what affects the window's appearance into a list of numbers, so that two frames can be
// compared with one test. On false the list may be half filled and the caller discards it.
bool Zub::ReadWindowLook(v::Display& display, v::GUI& gui, std::vector<float>& look) {
    // Dialogs and popups have a look this list does not describe, so their presence alone forces a
    // whole frame.
    if (gui.GetModalView() != nullptr || !gui.GetPopups().empty() || !mControlSurfaceView || !mSplitView)
        return false;
    const v::GUIButton* button = mControlSurfaceView->GetButton();
    // The views whose appearance is fully covered by the numbers gathered below. The button's
    // entries may be null, which matches no view in the walk.
    const std::vector<const v::GUIView*> known = {&gui,
                                                  mSplitView.get(),
                                                  mSplitView->GetFirstPane(),
                                                  mRootView.get(),
                                                  mControlSurfaceView.get(),
                                                  button,
                                                  button != nullptr ? button->GetLabel() : nullptr};
    look.clear();
    look.insert(look.end(), {static_cast<float>(display.GetWidth()), static_cast<float>(display.GetHeight()),
                             display.GetScale()});
    // Included because a new background colour of the document changes pixels that no view
    // reports.
    look.insert(look.end(), std::begin(mClearState.color), std::end(mClearState.color));
    // The cursor position matters only while the indicator is drawn; otherwise a mere mouse move
    // would force whole frames.
    if (gui.GetPointerIndicator())
        look.insert(look.end(), {display.GetCursorX(), display.GetCursorY()});
    const v::GUIView* hovered = v::GUI::GetHoveredView();
    const auto colour = [&look](const v::ColorRGBA& c) { look.insert(look.end(), {c.r, c.g, c.b, c.a}); };
    // A walk of the view tree with an explicit stack. Its order depends on the tree alone, so an
    // unchanged tree yields the same list.
    std::vector<const v::GUIView*> pending = {&gui};
    while (!pending.empty()) {
        const v::GUIView* view = pending.back();
        pending.pop_back();
        // Tested before the lookup in the known views, so the hidden editor, menu bar and log pane
        // do not count as unknown. A hidden view's children are skipped with it.
        if (!view->IsVisible())
            continue;
        // Any other visible view, such as a docked log, may change in ways the numbers do not
        // show, so the frame must be drawn whole.
        if (std::find(known.begin(), known.end(), view) == known.end())
            return false;
        const v::Rectangle<float>& frame = view->GetFrame();
        const glm::vec2 origin = view->ConvertToGUI({frame.x, frame.y});
        // Position, size, flags and whether the mouse is over the view. The last one matters
        // because a hovered view may be painted in its hover colour without any other value
        // changing.
        look.insert(look.end(),
                    {origin.x, origin.y, frame.w, frame.h, static_cast<float>(view->GetFlags().to_ulong()),
                     view == hovered ? 1.0f : 0.0f});
        colour(view->GetBackgroundColor());
        colour(view->GetForegroundColor());
        colour(view->GetHoverColor());
        colour(view->GetOutlineColor());
        colour(view->GetHighlightColor());
        colour(view->GetHighlightOutlineColor());
        pending.insert(pending.end(), view->GetChildren().begin(), view->GetChildren().end());
    }
    return true;
}

// Switches between editing and playing. The mode flag keeps its old value until the end, so the
// first branch leaves the editor and the second returns to it, unless a connected client must
// first confirm.
void Zub::ToggleEditor() {
    v::Config& config = GetConfig();
    if (v::GUI* gui = GUIOf(mMainDisplay)) {
        // Dialogs and popups belong to the mode being left, and go first, before either branch
        // opens a dialog of its own.
        gui->CloseModal(gui->GetModalView());
        gui->ClosePopups();
    }
    if (mEditor) {
        if (mLogView && config.GetBool("log.autoclear", false))
            mLogView->Clear();
        // Scripts run under the user's limit in play mode, with "SHORT" if none is set; the editor
        // branch replaces it with a fixed 4000 ms.
        ZBScript::TimeLimitMs =
            ScriptRuntimeTimeoutFromString(config.GetString("script.runtime.timeout", "SHORT"));
        poco_debug(mLogger, Poco::format("Setting script timeout to: '%s'",
                                         ScriptRuntimeTimeoutToString(ZBScript::TimeLimitMs)));
        if (mMainDisplay != nullptr) {
            // The editor may have left a special cursor, a focus or a pressed button behind, which
            // would otherwise stay with views that are about to be hidden.
            mMainDisplay->ResetCursor();
            if (v::GUI* gui = mMainDisplay->GetGUI())
                gui->ResetInput();
        }
        if (mMenubar)
            mMenubar->SetVisible(false);
        if (mEditorView)
            mEditorView->SetVisible(false);
        if (mControlSurfaceView)
            mControlSurfaceView->SetVisible(true);
        v::RefPtr<ZBDocument> document = GetActiveDocument();
        if (document) {
            // Editing may have changed which messages go where, so the routes are built anew
            // before the document is prepared for playing.
            document->RebuildRoutes();
            document->PreFlight();
        }
        if (IsEditorNetworkClient() && !mEditorNetworkState->IsConnected())
            ShowConnectingDialog();
    } else {
        if (IsEditorNetworkClient()) {
            if (mEditorNetworkState->IsConnected()) {
                // Leaves with the mode unchanged. If the user agrees, OnDisconnectConfirmButton
                // turns the network off and calls this method again; it is then no longer a client
                // and passes through.
                ConfirmEditorNetworkDisconnect();
                return;
            }
            // A client without a link has nothing to lose, so it is switched off without asking.
            mEditorNetworkState->SetState(ZBEditorNetworkState::OFF);
        }
        ZBScript::TimeLimitMs = 4000;
        poco_debug(mLogger, Poco::format("Setting script timeout to: '%s'", std::string("EDITOR")));
        if (mMenubar)
            mMenubar->SetVisible(true);
        if (mEditorView)
            mEditorView->SetVisible(true);
        if (mControlSurfaceView) {
            mControlSurfaceView->SetVisible(false);
            // Drops the pointers still held on the play view, so that a finger down at the switch
            // is not taken as still down at the next play.
            mControlSurfaceView->ResetPointers();
        }
        // Tells the subscribers to read the document again, since playing may have changed it
        // while the editor was hidden.
        ActiveDocumentChanged.Notify(this);
    }
    mEditor = !mEditor;
    v::RequestRedraw();
    if (mMainDisplay != nullptr)
        mMainDisplay->SetPlayMode(!mEditor);
    // Records the mode for the running program; OnExit sets the value back to true before saving.
    config.SetBool("general.ui.editor", mEditor);
}

void Zub::ToggleFullscreen() {
    if (mMainDisplay != nullptr)
        mMainDisplay->SetFullscreen(!mMainDisplay->IsFullscreen());
}

// Opens the log if there is none and closes it if there is, in a window or docked depending on
// "log.window". Closing goes by where the log is now, not by the setting, which may have changed
// since it was opened.
void Zub::ToggleLogView() {
    v::RequestRedraw();
    v::Config& config = GetConfig();
    const bool inWindow = config.GetBool("log.window", false);
    // The window is made only when a log is to be opened and the setting asks for one. The other
    // branch handles closing, and falls through to the end when a docked log is to be opened.
    if (!mLogView && inWindow && mLogDisplay == nullptr) {
        int x = config.GetInt("log.window.position.x", 100);
        int y = config.GetInt("log.window.position.y", 200);
        int width = std::clamp(config.GetInt("log.window.size.width", 700), kLogMinimumWidth, kMaximumSize);
        int height =
            std::clamp(config.GetInt("log.window.size.height", 400), kLogMinimumHeight, kMaximumSize);
        v::Monitors* monitors = v::Monitors::GetInstance(true);
        if (monitors == nullptr || !monitors->IntersectsAnyMonitor(x, y, width, height)) {
            x = 100;
            y = 200;
            width = 700;
            height = 400;
        }
        mLogDisplay = CreateWindowDisplay(width, height);
        if (mLogDisplay == nullptr) {
            poco_error(mLogger, "Cannot create the log window");
            // No log view has been made yet, so a failure leaves the log closed and the next
            // toggle tries again.
            return;
        }
        mLogDisplay->SetMinimumSize(kLogMinimumWidth, kLogMinimumHeight);
        mLogDisplay->SetTitle("Log");
        mLogDisplay->SetPosition(x, y);
        mLogDisplay->SetSize(width, height);
        mLogDisplaySubscriptions =
            v::Subscriptions(mLogDisplay->ResizeEvent.Connect(this, &Zub::OnDisplayResize),
                             mLogDisplay->CloseEvent.Connect(this, &Zub::OnDisplayClose));
        SetLogWindowShortcuts(*mLogDisplay, mMenubar.get(), true);
        if (v::GUI* gui = mLogDisplay->GetGUI()) {
            gui->SetLayout(FillLayout<v::GUILayoutStack>());
            // The log window takes the scale of the main window, so text has the same size in
            // both.
            if (v::GUI* main = GUIOf(mMainDisplay))
                gui->SetScale(main->GetScale());
        }
        mLogDisplay->Show();
    } else {
        if (mLogDisplay != nullptr) {
            // The windowed geometry is stored, not the current one, so a maximised or fullscreen
            // log window does not come back at that size.
            config.SetInt("log.window.position.x", mLogDisplay->GetWindowedX());
            config.SetInt("log.window.position.y", mLogDisplay->GetWindowedY());
            config.SetInt("log.window.size.width", mLogDisplay->GetWindowedWidth());
            config.SetInt("log.window.size.height", mLogDisplay->GetWindowedHeight());
            // Handlers go before the display does, so that destroying the window cannot call back
            // into this method.
            mLogDisplaySubscriptions.Clear();
            SetLogWindowShortcuts(*mLogDisplay, mMenubar.get(), false);
            // The view is detached while its parent still exists, since mLogView keeps it alive
            // beyond the window's end.
            if (mLogView && mLogView->GetParent() != nullptr)
                mLogView->GetParent()->RemoveView(mLogView.get());
            DestroyDisplay(mLogDisplay);
            mLogDisplay = nullptr;
        }
        // The log was open, so this call was meant to close it. Both places are covered: after a
        // window was closed above, emptying the docked pane changes nothing.
        if (mLogView) {
            if (mSplitView) {
                mSplitView->GetSecondPane()->SetVisible(false);
                mSplitView->GetSplitter()->SetVisible(false);
                mSplitView->GetSecondPane()->RemoveAllViews();
            }
            mLogView = nullptr;
            return;
        }
    }
    // Reached when a log is to be opened, with either the new window ready or the docked pane
    // free. A new view is made for each opening.
    mLogView = new ZBLogView(mEditorHost.get(), GetIconFont());
    if (inWindow && mLogDisplay != nullptr) {
        if (v::GUI* gui = mLogDisplay->GetGUI())
            gui->AddView(mLogView.get());
    } else if (mSplitView) {
        mSplitView->GetSecondPane()->RemoveAllViews();
        mSplitView->GetSecondPane()->AddView(mLogView.get());
        mSplitView->GetSecondPane()->SetVisible(true);
        mSplitView->GetSplitter()->SetVisible(true);
    }
}

// Saves the settings first, then takes the network parts down. The order within each part keeps
// others from reaching an object that is about to be deleted.
void Zub::OnExit() {
    poco_information(mLogger, "Exit...");
    v::Config& config = GetConfig();
    // The values below are reset for the file alone. With notifications on, OnConfigNotification
    // would react to them, for instance by changing the log level or stopping the MCP server.
    config.SetNotificationsEnabled(false);
    config.SetBool("general.debug", false);
    config.SetString("editor.network.state", "");
    config.SetBool("mcp.enabled", false);
    config.SetBool("general.ui.editor", true);
    config.SetBool("general.ui.fullscreen", false);
    config.SetNotificationsEnabled(true);
    SaveConfig();
    if (mConnections != nullptr)
        mConnections->Stop();
    // Cleared first so that deleting the network state cannot call the handlers here, and the
    // host's copy of the pointer is removed before it would dangle.
    mEditorNetworkSubscriptions.Clear();
    mEditorHost->SetEditorNetworkState(nullptr);
    delete mEditorNetworkState;
    mEditorNetworkState = nullptr;
    // With the state now null, this stops the main loop from waiting on the sockets that have just
    // gone.
    WatchEditorNetwork();
    delete mMCPServer;
    mMCPServer = nullptr;
    poco_information(mLogger, "Exit... DONE!");
}

// Hands the editor host to the window's GUI as its context, where views can find it.
// ReleaseWindowViews recognises these windows by that same pointer.
v::Display* Zub::CreateWindowDisplay(int width, int height) {
    v::Display* display = CreateDisplay(width, height);
    if (v::GUI* gui = GUIOf(display))
        gui->SetContext(mEditorHost.get());
    return display;
}

void Zub::ReleaseWindowViews() {
    for (v::Display* display : {mLogDisplay, mMainDisplay}) {
        v::GUI* gui = GUIOf(display);
        // Skips a GUI that is not ours or was already released. Since the context is cleared
        // below, calling this twice does no harm.
        if (gui == nullptr || gui->GetContext() != mEditorHost.get())
            continue;
        gui->ClosePopups();
        gui->CloseModal(nullptr);
        gui->ResetInput();
        gui->RemoveAllViews();
        gui->SetContext(nullptr);
    }
    // The hovered view is shared by all GUIs, so it is cleared once at the end, when it might
    // point to a view just removed.
    v::GUI::SetHoveredView(nullptr);
}

// Cuts the windows' calls into this object while leaving the windows themselves in place. The
// shortcuts need a step of their own because they are not part of the subscription lists.
void Zub::UnsubscribeWindows() {
    mMainDisplaySubscriptions.Clear();
    mLogDisplaySubscriptions.Clear();
    if (mLogDisplay != nullptr)
        SetLogWindowShortcuts(*mLogDisplay, mMenubar.get(), false);
}

// --- Settings changes

void Zub::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    // The notification supplies the key; the value is read from the configuration in the branches
    // below.
    const std::string& key = notification->GetKey();
    v::Config& config = GetConfig();
    if (key == "general.debug") {
        SetDebugLogging(config.GetBool(key, false));
    } else if (key == "script.access.invalid") {
        ZBScript::InvalidAccessAction = ScriptAccessInvalidFromString(config.GetString(key, "WARN"));
        poco_debug(mLogger, Poco::format("Setting script invalid access action to: '%s'",
                                         ScriptAccessInvalidToString(ZBScript::InvalidAccessAction)));
    } else if (key == "log.window") {
        // Two toggles move an open log: the first closes it where it is, the second opens it by
        // the new setting. A docked log, for example, leaves its pane and reappears in a window. A
        // closed log stays closed.
        if (mLogView) {
            ToggleLogView();
            ToggleLogView();
        }
    } else if (key == "general.ui.nohover") {
        if (v::GUI* gui = GUIOf(mMainDisplay))
            gui->SetHoverDisabled(config.GetBool(key, false));
    } else if (key == "midi.input.create" || key == "midi.output.create") {
        v::MIDI* midi = GetMIDI(true);
        if (midi == nullptr)
            return;
        const bool on = config.GetBool(key, false);
        // The virtual ports carry the product's name.
        const std::string port = "Sondrell";
        // Creating and destroying use the same port name, which is how the port to remove is
        // found.
        if (key == "midi.input.create") {
            on ? midi->CreateInput(port) : midi->DestroyInput(port);
        } else {
            on ? midi->CreateOutput(port) : midi->DestroyOutput(port);
        }
    } else if (key == "mcp.enabled" || key == "mcp.port") {
        ApplyMCPSettings();
    }
}

void Zub::ApplyMCPSettings() {
    if (mMCPServer == nullptr)
        return;
    // Stopping first lets a changed port take effect, as the server is started again with it. If
    // the setting is off, it simply stays stopped.
    mMCPServer->Stop();
    v::Config& config = GetConfig();
    if (config.GetBool("mcp.enabled", false))
        mMCPServer->Start(config.GetInt("mcp.port", 0));
}

ZBConnectionsView& Zub::MakeConnectionsView() {
    // Made on first use and then kept, so the page's event is connected once and a click is not
    // answered twice. It needs mConnections, which OnInit creates before the views.
    if (!mConnectionsView) {
        mConnectionsView = new ZBConnectionsView(mEditorHost.get(), *mConnections, GetIconFont());
        mSubscriptions +=
            mConnectionsView->GetOSCPage()->NetworkInfoRequested.Connect(this, &Zub::OnNetworkInfoRequested);
    }
    return *mConnectionsView;
}

bool Zub::OnNetworkInfoRequested(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ShowConnections();
    return true;
}

void Zub::OnConnectionsDialogNotification(ZBConnectionsDialogNotification* notification) {
    MakeConnectionsView();
    if (notification != nullptr && !notification->GetText().empty())
        mConnectionsView->SelectPage(notification->GetText());
    v::GUI* gui = GUIOf(mMainDisplay);
    // The view may be open already, for instance when another page of it is asked for; the page is
    // then switched without opening it again.
    if (gui != nullptr && gui->GetModalView() != mConnectionsView.get())
        gui->ShowModal(mConnectionsView.get(), false, true);
}

void Zub::OnToggleEditorNotification(ZBToggleEditorNotification* /*notification*/) {
    ToggleEditor();
}

void Zub::OnToggleLogNotification(ZBToggleLogNotification* /*notification*/) {
    ToggleLogView();
}

// --- Window events

bool Zub::OnDisplayClose(void* sender, v::VoidEventArg& /*argument*/) {
    // Without the null test, an event with no sender would match the log window while there is
    // none, and would open a log.
    if (sender != nullptr && sender == mLogDisplay) {
        ToggleLogView();
    } else if (sender == mMainDisplay) {
        // Handled at once, as the quit shortcut is: a quit with nothing to save ends the main loop
        // before this turn's frame.
        GetNotificationQueue()->Deliver(new v::QuitNotification(1));
    }
    return false;
}

bool Zub::OnDisplayResize(void* sender, v::Display::ResizeEventData& size) {
    v::Display* display = nullptr;
    if (sender == mMainDisplay)
        display = mMainDisplay;
    else if (sender != nullptr && sender == mLogDisplay)
        display = mLogDisplay;
    // A sender that is neither window leaves the display null, and GUIOf turns that into no
    // action.
    if (v::GUI* gui = GUIOf(display))
        gui->SetSize(static_cast<float>(size.width), static_cast<float>(size.height));
    return false;
}

bool Zub::OnDisplayOrientation(void* /*sender*/, v::DisplayOrientation::Type& /*orientation*/) {
    return false;
}

bool Zub::OnUpdaterEvent(void* /*sender*/, v::VoidEventArg& /*argument*/) {
    // Asks the updater for its present state instead of relying on the event, so the mark also
    // disappears when no update is available any more.
    if (mMenubar)
        mMenubar->GetUpdateIndicator()->SetVisible(mUpdater != nullptr && mUpdater->IsUpdateAvailable());
    return true;
}

void Zub::CheckForUpdates(bool silent) {
    // Does nothing until OnInit has made the updater, which is its last step.
    if (mUpdater != nullptr)
        mUpdater->Check(silent);
}

// --- Editor network prompts

void Zub::ShowConnectingDialog() {
    if (!mConnectingDialog) {
        mConnectingDialog = new v::GUIDialogAlert();
        mConnectingDialog->SetTitle("Connecting...");
        // With two buttons hidden, Cancel is the way out, and the one OnConnectingDialogButton
        // acts on.
        mConnectingDialog->GetOKButton()->SetVisible(false);
        mConnectingDialog->GetOtherButton()->SetVisible(false);
        mConnectingDialog->SetIcon(kBusyIcon);
        mSubscriptions += mConnectingDialog->ButtonPressed.Connect(this, &Zub::OnConnectingDialogButton);
    }
    // Set at each showing, because OnEditorNetworkError may have left an error text in the same
    // dialog.
    mConnectingDialog->GetMessageView()->SetText("Connecting to editor network server...");
    v::GUI* gui = GUIOf(mMainDisplay);
    if (gui != nullptr && gui->GetModalView() != mConnectingDialog.get())
        gui->ShowModal(mConnectingDialog.get(), false, true);
}

bool Zub::OnConnectingDialogButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::CANCEL) {
        // Turned off before the switch, so that ToggleEditor no longer sees a client and does not
        // ask for a confirmation.
        if (mEditorNetworkState != nullptr)
            mEditorNetworkState->SetState(ZBEditorNetworkState::OFF);
        ToggleEditor();
    }
    return true;
}

// Merely asks; the disconnection and the return to the editor happen in OnDisconnectConfirmButton
// when OK is pressed.
void Zub::ConfirmEditorNetworkDisconnect() {
    if (!mDisconnectDialog) {
        mDisconnectDialog = new v::GUIDialogAlert();
        mDisconnectDialog->SetTitle("Warning");
        mDisconnectDialog->GetOtherButton()->SetVisible(false);
        mDisconnectDialog->GetMessageView()->SetText(
            "You are connected to an editor server.\nAre you sure you want to disconnect?");
        mSubscriptions += mDisconnectDialog->ButtonPressed.Connect(this, &Zub::OnDisconnectConfirmButton);
    }
    v::GUI* gui = GUIOf(mMainDisplay);
    if (gui != nullptr && gui->GetModalView() != mDisconnectDialog.get())
        gui->ShowModal(mDisconnectDialog.get(), false, true);
}

bool Zub::OnDisconnectConfirmButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    // With any other button the link stays up and the program remains in play mode, since
    // ToggleEditor returned before changing anything.
    if (button == v::GUIDialogButton::OK) {
        if (mEditorNetworkState != nullptr)
            mEditorNetworkState->SetState(ZBEditorNetworkState::OFF);
        ToggleEditor();
    }
    return true;
}

bool Zub::OnEditorNetworkConnected(void* /*sender*/, bool& connected) {
    // The dialog concerns clients alone. The server's own events, and a late one that arrives
    // after the role was switched off, are passed over.
    if (!IsEditorNetworkClient())
        return false;
    if (connected) {
        if (mConnectingDialog)
            mConnectingDialog->Close();
    } else {
        // A link lost during play brings the dialog back, until the client is connected again or
        // the user cancels.
        ShowConnectingDialog();
    }
    return false;
}

bool Zub::OnEditorNetworkError(void* /*sender*/, std::string& text) {
    if (!IsEditorNetworkClient())
        return false;
    // The client role ends here, but the dialog stays open with the reason. Pressing Cancel then
    // leads back to the editor.
    mEditorNetworkState->SetState(ZBEditorNetworkState::OFF);
    if (mConnectingDialog)
        mConnectingDialog->GetMessageView()->SetText("Connection Error!\n" + text);
    return false;
}

// --- Network information and the about page

void Zub::ShowConnections() {
    if (!mNetworkInterfacesDialog)
        mNetworkInterfacesDialog = new ZBDialogNetworkInterfaces(mEditorHost.get());
    // Takes over what was entered on the connections page before the page is closed below, so the
    // entries are not lost.
    if (mConnectionsView)
        mConnectionsView->Apply();
    v::GUI* gui = GUIOf(mMainDisplay);
    if (gui == nullptr)
        return;
    gui->CloseModal(gui->GetModalView());
    gui->ShowModal(mNetworkInterfacesDialog.get(), false, true);
    MakeConnectionsView();
    if (gui->GetModalView() != mConnectionsView.get())
        gui->ShowModal(mConnectionsView.get(), false, true);
}

void Zub::ShowAboutPage() {
    if (v::GUI* gui = GUIOf(mMainDisplay))
        gui->CloseModal(gui->GetModalView());
    // Called directly, without a notification, so that the about view exists by the time
    // GetAboutView is asked for it and its tab is selected.
    OnAboutNotification(nullptr);
    if (ZBAboutView* about = GetAboutView())
        about->GetTabPanel()->SelectTab(2);
}
