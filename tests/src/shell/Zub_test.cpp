#include "shell/Zub.h"

#include "TestSupport.h"

#include "connections/ZBConnections.h"
#include "connections/ZBConnectionsHost.h"
#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorHost.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScript.h"
#include "panels/ZBMessageMenus.h"
#include "scriptapi/ZBPointerSource.h"
#include "shell/ZBEditorAppHost.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBControlSurfaceView.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_base/v_File.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_midi/v_MIDI.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/ZBInfoTextView.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reaches the protected steps that the framework calls.
class ZubUnderTest : public Zub {
public:
    using Zub::OnExit;
    using Zub::OnUpdate;
};

// Collects the notifications of one type that a queue delivers.
template <class N>
class Collector {
public:
    explicit Collector(v::NotificationQueue* queue) : mQueue(queue) {
        mQueue->AddHandler(v::NotificationHandler<Collector, N>(this, &Collector::On));
    }
    ~Collector() { mQueue->RemoveHandler(v::NotificationHandler<Collector, N>(this, &Collector::On)); }
    void On(N* notification) {
        notification->AddRef();
        received.emplace_back(notification);
    }
    std::vector<Poco::AutoPtr<N>> received;

private:
    v::NotificationQueue* mQueue;
};

using testsupport::ReadText;

class ZubTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        // Start-up needs a render device.
        v::gl3::CheckAndRegisterRenderDevice(true);
        mRoot.createDirectories();
        Poco::Environment::set("HOME", mRoot.path());
        Poco::Environment::set("XDG_CONFIG_HOME", mRoot.path() + "/config");
        Poco::File(mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME).createDirectories();
    }
    void TearDown() override {
        mZub.reset();
        if (mRoot.exists()) {
            mRoot.remove(true);
        }
    }
    std::string ConfigFile() const { return mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME "/app.cfg"; }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<ZubUnderTest> mZub;
};

TEST_F(ZubTest, StartUpAppliesFileAndCommandLineAndQueuesDocuments) {
    std::ofstream(ConfigFile()) << "general.ui.window.log.position.y: 321\nmcp.port: 9000\n";
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "first.sndr", "--mcp.port=9001", "--general.debug=true", "notes.txt",
                "second.sondrell"});

    EXPECT_EQ(mZub->GetConfig().GetInt("log.window.position.y", 0), 321);
    EXPECT_EQ(mZub->GetConfig().GetInt("mcp.port", 0), 9001);
    EXPECT_EQ(v::GetLogger("v").getLevel(), Poco::Message::PRIO_DEBUG);
    EXPECT_EQ(v::GetLogger("zb").getLevel(), Poco::Message::PRIO_DEBUG);
    EXPECT_TRUE(mZub->IsEditorShown());

    // The documents open in the first frame, in command-line order; the changed
    // settings are announced there too.
    Collector<v::FileNotification> files(mZub->GetNotificationQueue());
    Collector<v::ConfigNotification> changes(mZub->GetNotificationQueue());
    mZub->GetNotificationQueue()->Dispatch();
    ASSERT_EQ(files.received.size(), 2u);
    EXPECT_EQ(files.received[0]->GetPath(), "first.sndr");
    EXPECT_EQ(files.received[1]->GetPath(), "second.sondrell");
    std::vector<std::string> keys;
    for (const auto& change : changes.received) {
        keys.push_back(change->GetKey());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"log.window.position.y", "mcp.port", "general.debug",
                                              "mcp.port", "general.renderer"}));
    v::GetLogger("v").setLevel(Poco::Message::PRIO_INFORMATION);
    v::GetLogger("zb").setLevel(Poco::Message::PRIO_INFORMATION);
}

TEST_F(ZubTest, ExitResetsThePerRunSettingsSilentlyAndSavesThem) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.debug=true", "--mcp.enabled=true", "--general.ui.editor=false",
                "--general.ui.fullscreen=true", "--editor.network.state=SERVER", "--editor.grid.step=40"});
    v::GetLogger("v").setLevel(Poco::Message::PRIO_INFORMATION);
    mZub->GetNotificationQueue()->Clear();

    mZub->OnExit();
    EXPECT_TRUE(mZub->GetNotificationQueue()->IsEmpty());
    EXPECT_TRUE(mZub->GetConfig().GetNotificationsEnabled());
    // Lines of "key: value"; line ends may be LF or CR LF.
    std::string saved = "\n" + ReadText(ConfigFile());
    saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());
    for (const char* line :
         {"general.debug: false", "mcp.enabled: false", "general.ui.editor: true",
          "general.ui.fullscreen: false", "editor.network.state: ", "editor.grid.step: 40"}) {
        EXPECT_NE(saved.find("\n" + std::string(line) + "\n"), std::string::npos) << line;
    }
}

// A help text the user clicked away is hidden on every page and stays so in the next run: the
// click reaches the settings store, and the store is what quitting writes to app.cfg.
TEST_F(ZubTest, AHelpTextClickedAwayIsSavedHiddenAtExit) {
    const std::string key = "help.options.log.general";
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell"});
    mZub->GetNotificationQueue()->Dispatch();
    guitest::WindowlessDisplay<400, 300> display(mZub->GetEventQueue());
    v::GUI* gui = display.GetGUI();
    ASSERT_NE(gui, nullptr);
    ZBInfoTextView::Ptr view(
        new ZBInfoTextView(mZub->GetEditorHost().GetEnvironment(), key, "What the log page shows."));
    gui->AddView(view.get());
    view->SetFrame({0, 0, 400, 100});
    view->LayoutIfNeeded();
    EXPECT_TRUE(view->GetTextArea()->IsVisible()) << "the defaults show every help text";

    const v::GUIButton* button = view->GetToggleButton();
    const v::Rectangle<float>& frame = button->GetFrame();
    const glm::vec2 centre = button->ConvertToGUI({frame.x + frame.w / 2.0f, frame.y + frame.h / 2.0f});
    for (int phase : {v::Pointer::DOWN, v::Pointer::UP}) {
        v::Pointer pointer;
        pointer.phase = phase;
        pointer.x = centre.x;
        pointer.y = centre.y;
        gui->DeliverPointer(pointer);
    }
    mZub->GetNotificationQueue()->Dispatch();
    EXPECT_FALSE(mZub->GetConfig().GetBool(key, true));
    EXPECT_FALSE(view->GetTextArea()->IsVisible());

    mZub->OnExit();
    std::string saved = "\n" + ReadText(ConfigFile());
    saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());
    EXPECT_NE(saved.find("\n" + key + ": false\n"), std::string::npos) << saved;
    gui->RemoveView(view.get());
}

TEST_F(ZubTest, QuitRequestGoesToTheOutgoingQueue) {
    mZub = std::make_unique<ZubUnderTest>();
    v::NotificationQueue outgoing;
    Collector<v::QuitNotification> quits(&outgoing);
    mZub->SetNotificationQueue(&outgoing);
    mZub->GetNotificationQueue()->Post(new v::QuitNotification(1));
    mZub->Update();
    outgoing.Dispatch();
    ASSERT_EQ(quits.received.size(), 1u);
    EXPECT_EQ(quits.received[0]->GetKind(), 1);
    mZub->SetNotificationQueue(nullptr);
}

TEST_F(ZubTest, GamePadManagerFollowsItsSetting) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.gamepad.enable=false"});
    EXPECT_EQ(mZub->GetGamePads(false), nullptr);
    EXPECT_EQ(mZub->GetGamePads(true), nullptr);
    mZub->GetConfig().SetBool("general.gamepad.enable", true);
    EXPECT_EQ(mZub->GetGamePads(false), nullptr);
    v::GamePads* pads = mZub->GetGamePads(true);
    EXPECT_NE(pads, nullptr);
    EXPECT_EQ(mZub->GetGamePads(false), pads);
}

TEST_F(ZubTest, MIDIManagerFollowsItsSettingAndKeepsTheDeviceSetup) {
    const std::string midiFile = mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME "/midi.cfg";
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false"});
    EXPECT_EQ(mZub->GetMIDI(true), nullptr);
    mZub->SaveConfig();
    EXPECT_FALSE(Poco::File(midiFile).exists());

    // The setup of the last run is handed to the manager when it is made.
    const std::string setup = "<DEVICESETUP><input active=\"0\"><![CDATA[Gone]]></input></DEVICESETUP>";
    std::ofstream(midiFile) << setup;
    mZub->GetConfig().SetBool("general.midi.enable", true);
    EXPECT_EQ(mZub->GetMIDI(false), nullptr);
    v::MIDI* midi = mZub->GetMIDI(true);
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(mZub->GetMIDI(false), midi);
    EXPECT_EQ(v::MIDI::GetParameters().GetString("deviceSetup"), setup);

    // Saved at exit with the manager's own text.
    Poco::File(midiFile).remove();
    mZub->SaveConfig();
    EXPECT_EQ(ReadText(midiFile), midi->GetDeviceSetupXML());
}

TEST_F(ZubTest, SavingStoppedAfterTheTemporaryFilesKeepsEveryOldSettingsFileWhole) {
    const std::string folder = mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME "/";
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.gamepad.enable=false"});
    v::MIDI* midi = mZub->GetMIDI(true);
    ASSERT_NE(midi, nullptr);
    const std::string oldSetup = "<DEVICESETUP><input active=\"0\"><![CDATA[Old]]></input></DEVICESETUP>";
    std::ofstream(folder + "midi.cfg") << oldSetup;
    std::ofstream(folder + "app.cfg") << "general.debug: false\n";

    testsupport::LogCapture log("zb");
    {
        testsupport::InterruptFileReplacement interrupt;
        mZub->SaveConfig();
        // The MIDI setup, the four connection files and the settings were each complete beside their
        // target when the write stopped.
        ASSERT_EQ(interrupt.Written().size(), 6u);
        EXPECT_EQ(interrupt.Written()[0], midi->GetDeviceSetupXML());
        EXPECT_NE(interrupt.Written()[5].find("general.midi.enable: true"), std::string::npos);
    }
    EXPECT_EQ(ReadText(folder + "midi.cfg"), oldSetup);
    EXPECT_EQ(ReadText(folder + "app.cfg"), "general.debug: false\n");
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    std::sort(names.begin(), names.end());
    // No temporary file is left beside them (the log is the program's own).
    EXPECT_EQ(names, (std::vector<std::string>{"app.cfg", "app.log", "midi.cfg"}));
    EXPECT_TRUE(log.Contains("Cannot write the MIDI device setup '" + folder +
                             "midi.cfg': " + testsupport::InterruptFileReplacement::kReason));

    // Without the interruption the same save replaces the file.
    mZub->SaveConfig();
    EXPECT_EQ(ReadText(folder + "midi.cfg"), midi->GetDeviceSetupXML());
}

// The identity of a file as written: a replacement makes a new file (another inode) and a write
// changes its modification time.
struct WrittenFile {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const WrittenFile& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::map<std::string, WrittenFile> WrittenFiles(const std::string& folder) {
    std::map<std::string, WrittenFile> files;
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    for (const std::string& name : names) {
        struct stat info {};
        if (name != "app.log" && ::stat((folder + name).c_str(), &info) == 0)
            files[name] = {info.st_ino, info.st_mtim};
    }
    return files;
}

TEST_F(ZubTest, AnExitSaveRewritesOnlyTheSettingsFilesThatChanged) {
    const std::string folder = mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME "/";
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.gamepad.enable=false"});
    ASSERT_NE(mZub->GetMIDI(true), nullptr);
    mZub->SaveConfig();
    const std::map<std::string, WrittenFile> first = WrittenFiles(folder);
    // The MIDI setup, the four connection files and the settings.
    ASSERT_EQ(first.size(), 6u);

    // Nothing changed: no file is written again.
    mZub->SaveConfig();
    EXPECT_EQ(WrittenFiles(folder), first);

    // A changed setting replaces the settings file and only it, and the next run reads it.
    const int step = mZub->GetConfig().GetInt("editor.grid.step", 0) + 7;
    mZub->GetConfig().SetInt("editor.grid.step", step);
    mZub->SaveConfig();
    std::map<std::string, WrittenFile> second = WrittenFiles(folder);
    EXPECT_FALSE(second.at("app.cfg") == first.at("app.cfg"));
    second.at("app.cfg") = first.at("app.cfg");
    EXPECT_EQ(second, first);
    mZub.reset();
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.gamepad.enable=false"});
    EXPECT_EQ(mZub->GetConfig().GetInt("editor.grid.step", 0), step);
}

// How the exit save of a child process ends for one settings file.
struct KilledSaveCase {
    const char* file;    // the settings file the save is stopped at
    const char* oldText; // what the file holds before the save
    bool killed;         // killed once its temporary file is complete, or left to finish
};

void PrintTo(const KilledSaveCase& c, std::ostream* out) {
    *out << c.file << (c.killed ? " killed" : " finished");
}

class ZubKilledSaveTest : public ZubTest, public ::testing::WithParamInterface<KilledSaveCase> {
protected:
    // The save runs in a fresh process that runs this test again up to the save (a process forked
    // from this one could not open windows of its own); it finds this run's folder here.
    static constexpr const char* kFolderVariable = "SONDRELL_TEST_KILLED_SAVE_FOLDER";

    void SetUp() override {
        ZubTest::SetUp();
        if (IsSkipped())
            return;
        if (const char* folder = std::getenv(kFolderVariable)) {
            // The saving process ends without tearing down: its own folder goes now.
            mRoot.remove(true);
            mBase = folder;
            Poco::Environment::set("HOME", mBase);
            Poco::Environment::set("XDG_CONFIG_HOME", mBase + "/config");
        } else {
            mBase = mRoot.path();
            mEnv.Set(kFolderVariable, mBase);
            // The saving process makes its temporary files here, where the test sees what it left.
            Poco::File(ChildTemp()).createDirectories();
            mEnv.Set("TMPDIR", ChildTemp());
        }
    }
    std::string ChildTemp() const { return mBase + "/child-temp/"; }
    std::string mBase;
    testsupport::EnvGuard mEnv;
};

TEST_P(ZubKilledSaveTest, LeavesTheOldOrTheNewFileWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const KilledSaveCase& c = GetParam();
    const std::string folder = mBase + "/config/" SONDRELL_PRODUCT_NAME "/";
    const std::string target = folder + c.file;
    // What the temporary file of the target held when the save reached the rename, kept outside the folder.
    const std::string written = mBase + "/written";
    std::ofstream(target) << c.oldText;

    const bool killed = c.killed;
    // The program's own exit save, in a process of its own that dies where a kill would stop it.
    EXPECT_EXIT(
        {
            const std::string prefix = std::string(".") + c.file + ".";
            v::SetReplaceFileFault([&](const std::string& temporary) {
                if (Poco::Path(temporary).getFileName().rfind(prefix, 0) == 0) {
                    v::WriteFile(v::ReadFile(temporary), written);
                    if (killed)
                        ::raise(SIGKILL);
                }
                return std::string();
            });
            ZubUnderTest zub;
            zub.Init({"sondrell", "--general.gamepad.enable=false", "--general.debug=true"});
            if (zub.GetMIDI(true) == nullptr)
                ::_exit(2);
            zub.SaveConfig();
            ::_exit(3);
        },
        [killed](int status) {
            return killed ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                          : WIFEXITED(status) && WEXITSTATUS(status) == 3;
        },
        "");
    std::vector<std::string> left;
    Poco::File(ChildTemp()).list(left);
    EXPECT_TRUE(left.empty()) << "the saving process left " << left.size() << " temporary files behind";
    const std::string now = ReadText(target);
    const std::string fresh = ReadText(written);
    ASSERT_FALSE(fresh.empty()) << "the save never reached " << c.file;
    ASSERT_NE(fresh, c.oldText);

    std::vector<std::string> strays;
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    for (const std::string& name : names) {
        if (name.rfind(std::string(".") + c.file + ".", 0) == 0)
            strays.push_back(name);
    }
    if (c.killed) {
        EXPECT_EQ(now, c.oldText);
        // The complete new text is left under a hidden name of its own, never under the file's name.
        EXPECT_EQ(strays.size(), 1u);
    } else {
        EXPECT_EQ(now, fresh);
        EXPECT_TRUE(strays.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachSettingsFile, ZubKilledSaveTest,
    ::testing::Values(KilledSaveCase{"app.cfg", "general.debug: false\n", true},
                      KilledSaveCase{"default.osc.connections",
                                     "connection0.enabled: true\nconnection0.host: old\n", true},
                      KilledSaveCase{"midi.cfg", "<DEVICESETUP>\n  <!-- old -->\n</DEVICESETUP>\n", true},
                      KilledSaveCase{"app.cfg", "general.debug: false\n", false},
                      KilledSaveCase{"default.osc.connections",
                                     "connection0.enabled: true\nconnection0.host: old\n", false},
                      KilledSaveCase{"midi.cfg", "<DEVICESETUP>\n  <!-- old -->\n</DEVICESETUP>\n", false}),
    [](const ::testing::TestParamInfo<KilledSaveCase>& info) {
        std::string name = std::string(info.param.killed ? "Killed_" : "Finished_") + info.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
            '_');
        return name;
    });

TEST_F(ZubTest, StartUpOpensADocumentAndStartsTheConnectionSet) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false"});
    ASSERT_EQ(mZub->GetDocuments().size(), 1u);
    EXPECT_EQ(mZub->GetActiveDocument().get(), mZub->GetDocuments()[0].get());
    EXPECT_EQ(mZub->GetActiveDocument()->GetName(), "Untitled");
    EXPECT_FALSE(mZub->IsEditorNetworkClient());
    ASSERT_NE(mZub->GetConnections(), nullptr);
    EXPECT_TRUE(mZub->GetConnections()->IsStarted());

    // Out-of-range indexes change nothing.
    mZub->SetActiveDocument(5);
    EXPECT_EQ(mZub->GetActiveIndex(), 0u);

    // At exit the connection files are written and the set stops.
    mZub->OnExit();
    EXPECT_FALSE(mZub->GetConnections()->IsStarted());
    EXPECT_TRUE(
        Poco::File(mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME "/default.osc.connections").exists());
}

TEST_F(ZubTest, TheApplicationAnswersTheModelThroughTheContextItHandsItsDocuments) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false"});
    ZBDocument* document = mZub->GetActiveDocument().get();
    ASSERT_NE(document, nullptr);
    // The document's environment is the application's one context, its editor host.
    const ZBDocumentEnvironment& environment = document->GetEnvironment();
    EXPECT_EQ(mZub->GetEditorHost().GetEnvironment(), &environment);
    EXPECT_EQ(&document->GetRoot()->GetEnvironment(), &environment);
    EXPECT_EQ(environment.GetActiveDocument(), document);
    EXPECT_EQ(environment.GetLiveRouteIndex(), &document->GetRouter());
    // The layers below reach the application's settings, queue and version through it.
    EXPECT_EQ(environment.GetConfig(), &mZub->GetConfig());
    EXPECT_EQ(environment.GetNotificationQueue(), mZub->GetNotificationQueue());
    EXPECT_EQ(environment.GetAppVersion(), mZub->GetAppVersion());
    EXPECT_TRUE(environment.IsEditorShown());
    EXPECT_FALSE(environment.IsLoading());
    mZub->ToggleEditor();
    EXPECT_FALSE(environment.IsEditorShown());
    // The application's connection set reads its settings, and the documents send through it;
    // scripts read the surface's pointers.
    ASSERT_NE(mZub->GetConnections(), nullptr);
    EXPECT_EQ(mZub->GetConnections()->GetHost().GetConfig(), &mZub->GetConfig());
    EXPECT_EQ(document->GetEnvironment().GetConnections(), mZub->GetConnections());
    ASSERT_NE(mZub->GetControlSurfaceView(), nullptr);
    const auto* pointers = v::FindRole<const ZBPointerSourceOwner>(&document->GetEnvironment());
    ASSERT_NE(pointers, nullptr);
    EXPECT_EQ(pointers->GetPointerSource(), &mZub->GetControlSurfaceView()->GetPointerHandler());
    // The side panel's message editors pick names from the application's menus.
    ZBMessageMenusOwner* owner = v::FindRole<ZBMessageMenusOwner>(&mZub->GetEditorHost());
    ASSERT_NE(owner, nullptr);
    ZBMessageMenus* menus = owner->GetMessageMenus();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus, mZub->GetMessageMenus());
    EXPECT_NE(menus->GetValueMenu(), nullptr);
    EXPECT_NE(menus->GetPropertyMenu(), nullptr);

    // A second document made by the application answers the same context.
    mZub->NewDocument();
    ASSERT_NE(mZub->GetActiveDocument().get(), document);
    EXPECT_EQ(&mZub->GetActiveDocument()->GetEnvironment(), &environment);
    EXPECT_EQ(environment.GetActiveDocument(), mZub->GetActiveDocument().get());
    mZub->OnExit();
    mZub.reset();
}

TEST_F(ZubTest, PlayModeRunsTheActiveDocumentEachFrameWithItsRoutesAndScriptTimeLimit) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false",
                "--script.runtime.timeout=long"});
    ZBDocument::Ptr document = mZub->GetActiveDocument();
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    fader->SetName("f");
    document->GetRoot()->AddChild(fader);
    fader->GetValueMap().at("x").SetDefaultPull(50);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->SetNoDuplicates(true);
    midi->SetLastSent(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 0, 0));
    fader->GetMIDIMessages().push_back(midi);
    fader->SetValue<float>("x", 1.0f, ZBValueSource::NONE);

    // The editor runs no frames of the document.
    mZub->OnUpdate();
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 1.0f);

    mZub->ToggleEditor();
    EXPECT_FALSE(mZub->IsEditorShown());
    EXPECT_FALSE(mZub->GetConfig().GetBool("general.ui.editor", true));
    EXPECT_EQ(ZBScript::TimeLimitMs, 2000);
    EXPECT_EQ(document->GetRouter()
                  .GetMIDITree()
                  .Find(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 0, 5))
                  .size(),
              1u);
    EXPECT_EQ(midi->GetLastSent(), v::MIDIMessage()); // the pre-flight ran
    mZub->OnUpdate();
    EXPECT_LT(fader->GetValueFloat("x"), 1.0f);

    mZub->ToggleEditor();
    EXPECT_TRUE(mZub->IsEditorShown());
    EXPECT_EQ(ZBScript::TimeLimitMs, 4000);
    const float x = fader->GetValueFloat("x");
    mZub->OnUpdate();
    EXPECT_EQ(fader->GetValueFloat("x"), x);
}

TEST_F(ZubTest, OpenedDocumentsJoinTheListAndTheLastBecomesActive) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false",
                "--general.ui.editor=false"});
    EXPECT_FALSE(mZub->IsEditorShown());
    ZBDocument::Ptr saved(new ZBDocument());
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    fader->SetName("loaded");
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/loaded")});
    fader->GetOSCMessages().push_back(osc);
    saved->GetRoot()->AddChild(fader);
    const std::string path = mRoot.path() + "/saved.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(saved, path, true));

    mZub->LoadDocument(path);
    ASSERT_EQ(mZub->GetDocuments().size(), 2u);
    EXPECT_EQ(mZub->GetActiveIndex(), 1u);
    ZBDocument::Ptr document = mZub->GetActiveDocument();
    EXPECT_EQ(document->GetFilePath(), path);
    EXPECT_EQ(document->GetSavedPath(), path);
    EXPECT_FALSE(document->HasChanges());
    // Opened in play mode, its routes are in place at once.
    EXPECT_EQ(document->GetRouter().GetOSCTree().Find("/loaded").size(), 1u);

    // A file that reads as nothing, or of another kind, leaves the list alone.
    std::ofstream(mRoot.path() + "/broken.sndr") << "not a document";
    mZub->LoadDocument(mRoot.path() + "/broken.sndr");
    mZub->LoadDocument(mRoot.path() + "/notes.txt");
    EXPECT_EQ(mZub->GetDocuments().size(), 2u);
    EXPECT_FALSE(mZub->IsLoading());
}

TEST_F(ZubTest, TheInvalidScriptAccessActionFollowsItsSetting) {
    mZub = std::make_unique<ZubUnderTest>();
    mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false"});
    for (const auto& [text, action] :
         std::vector<std::pair<std::string, int>>{{"error", ZBScript::InvalidAccess::ERROR},
                                                  {"Ignore", ZBScript::InvalidAccess::IGNORE},
                                                  {"other", ZBScript::InvalidAccess::WARN}}) {
        mZub->GetConfig().SetString("script.access.invalid", text);
        mZub->GetNotificationQueue()->Dispatch();
        EXPECT_EQ(ZBScript::InvalidAccessAction, action) << text;
    }
}

} // namespace
