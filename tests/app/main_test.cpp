// Starts the program binary with its user folders in a temporary folder and
// checks single instance, hand-off, command-line settings and the exit path.

#include "BuildPaths.h"
#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "files/ZBDocumentLoader.h"

#include <Poco/File.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/String.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

extern char** environ;

namespace {

using programtest::WaitFor;
using testsupport::ReadText;

constexpr const char* kNoProbe = "--general.renderer.noprobe=true";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a program writes to its standard output, or "" when it cannot be started.
std::string OutputOf(const std::string& program, const std::vector<std::string>& arguments) {
    try {
        Poco::Pipe out;
        Poco::ProcessHandle process = Poco::Process::launch(program, arguments, nullptr, &out, nullptr);
        Poco::PipeInputStream stream(out);
        std::stringstream text;
        text << stream.rdbuf();
        process.wait();
        return text.str();
    } catch (const Poco::Exception&) {
        return std::string();
    }
}

// The UTF-8 titles of the X server's windows whose name mentions the text.
std::vector<std::string> WindowTitles(const std::string& text) {
    std::vector<std::string> titles;
    for (const std::string& id : Lines(OutputOf("xdotool", {"search", "--name", text}))) {
        if (id.empty())
            continue;
        const std::string line = OutputOf("xprop", {"-id", id, "_NET_WM_NAME"});
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open != std::string::npos && close > open)
            titles.push_back(line.substr(open + 1, close - open - 1));
    }
    return titles;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        mRoot.createDirectories();
        for (const char* sub : {"home", "config", "runtime", "work"}) {
            Poco::File(Folder(sub)).createDirectories();
        }
        chmod(Folder("runtime").c_str(), 0700);
        mEnv["HOME"] = Folder("home");
        mEnv["XDG_CONFIG_HOME"] = Folder("config");
        mEnv["XDG_RUNTIME_DIR"] = Folder("runtime");
        mEnv["XDG_DATA_HOME"] = Folder("home") + "/.local/share";
        // The machine's buses stay out of the run: a screen saver there would pause the drawing.
        mEnv["DBUS_SYSTEM_BUS_ADDRESS"] = "";
        mEnv["DBUS_SESSION_BUS_ADDRESS"] = "";
    }

    void TearDown() override {
        for (pid_t pid : mRunning) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (mRoot.exists()) {
            mRoot.remove(true);
        }
    }

    std::string Folder(const std::string& name) const { return mRoot.path() + "/" + name; }
    std::string ConfigFolder() const { return Folder("config") + "/Sondrell"; }
    std::string LogText() const { return ReadText(ConfigFolder() + "/app.log"); }
    ::testing::AssertionResult WaitForLog(const std::string& text) const {
        return WaitFor([&] { return LogText().find(text) != std::string::npos; },
                       "the log line \"" + text + "\"");
    }

    // Starts the program in the work folder; its output goes to the file (only its error stream when
    // errorsOnly is set).
    pid_t Start(const std::vector<std::string>& arguments, const std::string& output,
                bool errorsOnly = false) {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string key = entry.substr(0, entry.find('='));
            if (mEnv.count(key) == 0) {
                envText.push_back(entry);
            }
        }
        for (const auto& [key, value] : mEnv) {
            envText.push_back(key + "=" + value);
        }
        std::vector<std::string> argText = {buildpaths::ProgramBinary()};
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : argText) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envText) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, errorsOnly ? 2 : 1, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errorsOnly)
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, Folder("work").c_str());
        pid_t pid = -1;
        const int rc =
            posix_spawn(&pid, buildpaths::ProgramBinary(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        mRunning.push_back(pid);
        return pid;
    }

    // The exit code, or -1 when the process did not end before the deadline or died of a signal.
    int WaitExit(pid_t pid) {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the program to end")) {
            return -1;
        }
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Poco::TemporaryFile mRoot;
    std::map<std::string, std::string> mEnv;
    std::vector<pid_t> mRunning;
};

TEST_F(Program, RunsOneInstanceTakesHandOffsAndSavesSettingsAtExit) {
    // Settings from an earlier run: a legacy key, a key of this run's kind and a key that is not a setting.
    Poco::File(ConfigFolder()).createDirectories();
    std::ofstream(ConfigFolder() + "/app.cfg") << "general.ui.window.log.size.width: 900\r\n"
                                               << "general.ui.editor: false\r\n"
                                               << "no.such.setting: 5\r\n"
                                               << "editor.grid.step: 30\r\n";

    // Render devices register without probing (the switch is taken out of the arguments once).
    const pid_t first =
        Start({kNoProbe, "--general.debug=true", "--mcp.enabled=true", "--general.limiter", "true",
               "--editor.network.state=SERVER", "--no.such.key=1", "--general.usage=false", kNoProbe},
              Folder("first.txt"));
    ASSERT_TRUE(WaitFor([&] { return LogText().find("[v.App] Init... DONE!") != std::string::npos; },
                        "the program to start"))
        << ReadText(Folder("first.txt"));

    // A later instance hands its first argument (a relative path) to the running one and exits.
    std::ofstream(Folder("work") + "/layout.sndr") << "x";
    const pid_t second = Start({"layout.sndr", "--general.debug=true"}, Folder("second.txt"));
    EXPECT_EQ(WaitExit(second), 0);
    const std::string handed = "Handed '" + Folder("work") + "/layout.sndr' to the running Sondrell";
    EXPECT_NE(ReadText(Folder("second.txt")).find(handed), std::string::npos)
        << ReadText(Folder("second.txt"));
    EXPECT_TRUE(WaitForLog("LoadDocument: '" + Folder("work") + "/layout.sndr'...")) << LogText();

    // A second instance without arguments sends nothing and exits as well.
    EXPECT_EQ(WaitExit(Start({}, Folder("third.txt"))), 0);
    EXPECT_NE(
        ReadText(Folder("third.txt")).find("Another process is locking named mutex 'Sondrell'. Exiting..."),
        std::string::npos);

    // The hand-off socket's file lies in the runtime folder while the program runs, and goes with it.
    EXPECT_TRUE(programtest::HandOffBound(Folder("runtime")));
    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitExit(first), 0) << ReadText(Folder("first.txt"));
    EXPECT_FALSE(programtest::HandOffBound(Folder("runtime")));

    const std::vector<std::string> log = Lines(LogText());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(EndsWith(log[0], "] " + std::string(80, '/'))) << log[0];
    for (const char* text :
         {"[v.App] Init...", "[zb] Enabled debug logging.", "[v.App] Init... DONE!",
          "[zb] Ignoring argument: Unknown option specified: no.such.key=1: '--no.such.key=1'",
          "[v.App] Exit... DONE!", "[v.App] Calling exit()..."}) {
        EXPECT_NE(LogText().find(text), std::string::npos) << text;
    }
    const std::string ignored = "Ignoring argument: Unknown option specified: general.renderer.noprobe=true";
    const std::size_t at = LogText().find(ignored);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(LogText().find(ignored, at + 1), std::string::npos);

    std::map<std::string, std::string> cfg;
    for (const std::string& line : Lines(ReadText(ConfigFolder() + "/app.cfg"))) {
        const auto colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        cfg[line.substr(0, colon)] = line.substr(colon + 2);
    }
    EXPECT_EQ(cfg.size(), 112u);
    // Per-run keys are reset at exit, whatever the command line said.
    EXPECT_EQ(cfg["general.debug"], "false");
    EXPECT_EQ(cfg["mcp.enabled"], "false");
    EXPECT_EQ(cfg["general.ui.editor"], "true");
    EXPECT_EQ(cfg["general.ui.fullscreen"], "false");
    EXPECT_EQ(cfg.at("editor.network.state"), "");
    // Other overrides and loaded values persist; the legacy name is written under the current one.
    EXPECT_EQ(cfg["general.limiter"], "true");
    EXPECT_EQ(cfg["general.usage"], "false");
    EXPECT_EQ(cfg["editor.grid.step"], "30");
    EXPECT_EQ(cfg["log.window.size.width"], "900");
    EXPECT_EQ(cfg.count("general.ui.window.log.size.width"), 0u);
    EXPECT_EQ(cfg.count("no.such.setting"), 0u);
    EXPECT_EQ(cfg.count("no.such.key"), 0u);
}

TEST_F(Program, QuitsOnInterruptOrHangUpSavingTheSettingsAndStartsAgainAfterwards) {
    const int signals[] = {SIGINT, SIGHUP};
    for (int run = 0; run < 2; ++run) {
        Poco::File settings(ConfigFolder() + "/app.cfg");
        if (settings.exists())
            settings.remove();
        const pid_t pid = Start({"--general.usage=false", kNoProbe}, Folder("run.txt"));
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string log = LogText();
                std::size_t count = 0;
                for (std::size_t at = log.find("[v.App] Init... DONE!"); at != std::string::npos;
                     at = log.find("[v.App] Init... DONE!", at + 1)) {
                    ++count;
                }
                return count == static_cast<std::size_t>(run + 1);
            },
            "this run's start in the log"))
            << ReadText(Folder("run.txt"));
        ASSERT_EQ(kill(pid, signals[run]), 0);
        // The lock died with the process, so the next run is a first instance again.
        EXPECT_EQ(WaitExit(pid), 0) << "signal " << signals[run] << ": " << ReadText(Folder("run.txt"));
        EXPECT_TRUE(settings.exists()) << "signal " << signals[run];
    }
}

TEST_F(Program, StartsCleanWithItsTitleAndFollowsTheModeAndScriptTimeoutOptions) {
    const pid_t pid = Start({"--general.usage=false", "--general.ui.editor=false", "--general.debug=true"},
                            Folder("run.txt"));
    ASSERT_TRUE(WaitForLog("[zb] Init... DONE!")) << ReadText(Folder("run.txt"));
    const std::string log = LogText();
    EXPECT_NE(log.find("[zb] Init..."), std::string::npos);
    EXPECT_NE(log.find("[zb] Setting script timeout to: 'SHORT'"), std::string::npos);
    EXPECT_EQ(log.find("][E]["), std::string::npos) << log;
    EXPECT_EQ(log.find("][F]["), std::string::npos) << log;
    auto titled = [] {
        const std::vector<std::string> titles = WindowTitles("Sondrell");
        return std::find(titles.begin(), titles.end(), "Sondrell \u03b2 - Untitled") != titles.end();
    };
    EXPECT_TRUE(WaitFor(titled, "the window's title", std::chrono::seconds(20)));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(Folder("run.txt"));
    EXPECT_NE(LogText().find("[zb] Exit... DONE!"), std::string::npos);

    // The long limit when asked for.
    const pid_t again = Start({"--general.usage=false", "--general.ui.editor=false", "--general.debug=true",
                               "--script.runtime.timeout=long"},
                              Folder("run2.txt"));
    ASSERT_TRUE(WaitForLog("Setting script timeout to: 'LONG'")) << ReadText(Folder("run2.txt"));
    ASSERT_EQ(kill(again, SIGTERM), 0);
    EXPECT_EQ(WaitExit(again), 0);
}

// A clipboard manager as a desktop runs one: it owns the CLIPBOARD_MANAGER selection and, when a
// program that ends asks it to save the clipboard (SAVE_TARGETS), takes the clipboard's text from
// that program before it answers. Pump() handles what arrived; the program waits for the answer.
class ClipboardManagerStandIn {
public:
    ClipboardManagerStandIn() : mDisplay(XOpenDisplay(nullptr)) {
        if (mDisplay == nullptr)
            return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
        mManager = XInternAtom(mDisplay, "CLIPBOARD_MANAGER", False);
        mClipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
        mText = XInternAtom(mDisplay, "UTF8_STRING", False);
        mProperty = XInternAtom(mDisplay, "SONDRELL_TEST_CLIPBOARD", False);
        XSetSelectionOwner(mDisplay, mManager, mWindow, CurrentTime);
        mOwner = XGetSelectionOwner(mDisplay, mManager) == mWindow;
    }
    ~ClipboardManagerStandIn() {
        if (mDisplay == nullptr)
            return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    ClipboardManagerStandIn(const ClipboardManagerStandIn&) = delete;
    ClipboardManagerStandIn& operator=(const ClipboardManagerStandIn&) = delete;

    bool IsManager() const { return mOwner; }
    // Asks the clipboard's owner for its text; Read() has it once the answer came.
    void AskForText() {
        XConvertSelection(mDisplay, mClipboard, mText, mProperty, mWindow, CurrentTime);
        XFlush(mDisplay);
    }
    const std::string& Read() const { return mRead; }
    // The text taken when a program asked for its clipboard to be saved.
    const std::string& Saved() const { return mSaved; }

    void Pump() {
        while (XPending(mDisplay) > 0) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == SelectionRequest && event.xselectionrequest.selection == mManager) {
                mSaveRequest = event.xselectionrequest;
                mSaving = true;
                AskForText();
            } else if (event.type == SelectionNotify && event.xselection.selection == mClipboard) {
                mRead = event.xselection.property == None ? std::string() : TakeText();
                if (mSaving) {
                    mSaved = mRead;
                    Answer();
                }
            }
        }
    }

private:
    std::string TakeText() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(mDisplay, mWindow, mProperty, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return text;
    }
    // Tells the ending program that its clipboard is saved.
    void Answer() {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = mSaveRequest.requestor;
        reply.xselection.selection = mSaveRequest.selection;
        reply.xselection.target = mSaveRequest.target;
        reply.xselection.property = mSaveRequest.property;
        reply.xselection.time = mSaveRequest.time;
        XSendEvent(mDisplay, mSaveRequest.requestor, False, NoEventMask, &reply);
        XFlush(mDisplay);
        mSaving = false;
    }

    ::Display* mDisplay = nullptr;
    Window mWindow = 0;
    Atom mManager = None, mClipboard = None, mText = None, mProperty = None;
    bool mOwner = false;
    bool mSaving = false;
    XSelectionRequestEvent mSaveRequest{};
    std::string mRead;
    std::string mSaved;
};

// Text copied from the program outlives it: at the quit the clipboard manager takes it over.
TEST_F(Program, TextCopiedToTheClipboardGoesToTheClipboardManagerAtTheQuit) {
    ClipboardManagerStandIn manager;
    ASSERT_TRUE(manager.IsManager());
    const pid_t pid = Start(programtest::WindowArguments({.width = 1000, .height = 700, .debug = false}),
                            Folder("run.txt"));
    ASSERT_TRUE(WaitForLog("[zb] Init... DONE!")) << ReadText(Folder("run.txt"));
    // Without a window manager a click does not move the keyboard focus: it is given to the window.
    ASSERT_EQ(programtest::XDoTool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid),
                                    "--name", ".", "windowfocus", "--sync"}),
              0);
    // The side panel's Width field shows the new document's 640: its text selected and copied, until
    // the clipboard holds it (the panel is laid out over the first frames).
    ASSERT_TRUE(testsupport::RepeatUntil(
        [&] {
            programtest::XDoTool({"mousemove", "900", "320", "click", "1", "key", "ctrl+a", "ctrl+c"});
            manager.AskForText();
            // Without an answer in time the next round asks again.
            (void)WaitFor(
                [&] {
                    manager.Pump();
                    return !manager.Read().empty();
                },
                "the clipboard's answer", std::chrono::seconds(2));
        },
        [&] { return manager.Read() == "640"; }, "the Width field's text on the clipboard"))
        << "the clipboard holds \"" << manager.Read() << "\"";

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    // The program waits at its end for the manager's answer.
    ASSERT_TRUE(WaitFor(
        [&] {
            manager.Pump();
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        "the program to end"));
    mRunning.erase(std::find(mRunning.begin(), mRunning.end(), pid));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(manager.Saved(), "640");
}

TEST_F(Program, OpensADocumentNamedOnTheCommandLineBesideTheFirstOne) {
    const std::string document = Folder("work") + "/a.sndr";
    ZBDocument::Ptr saved(new ZBDocument());
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(saved, document, true));
    const pid_t pid = Start({"--general.usage=false", "--general.debug=true", document}, Folder("run.txt"));
    ASSERT_TRUE(WaitForLog("LoadDocument: ... DONE!")) << ReadText(Folder("run.txt"));
    EXPECT_NE(LogText().find("LoadDocument: '" + document + "'..."), std::string::npos);
    // The opened document is the active one of two.
    auto titled = [] {
        const std::vector<std::string> titles = WindowTitles("Sondrell");
        return std::find(titles.begin(), titles.end(), "Sondrell \u03b2 - a") != titles.end();
    };
    EXPECT_TRUE(WaitFor(titled, "the window's title", std::chrono::seconds(20)));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
}

// The idle program's share of a processor is measured beside its floor, a bare program with a window
// of the same size that wakes at the main loop's fastest pace and draws nothing (idle_floor), over the same
// ten seconds. What the rest of the machine adds to their wake-ups it adds to both, so the bound is on the
// ratio: alone the program took 0.03 of a core, beside a busy machine 0.10-0.13, while a program that draws
// every turn takes a core or more. Over ten seconds on two busy cores the program took 1.2 to 1.8 times its
// floor, well inside the bound, and one that draws every turn nearly forty times.
class IdleProgram : public programtest::ProgramTest {};

// How many times its floor an idle program may spend.
constexpr double kIdleToFloor = 8.0;
// The floor counts as no less than this share of a core: on a quiet machine its few clock ticks a
// second are too coarse to divide by.
constexpr double kFloorResolution = 0.01;

TEST_F(IdleProgram, DoesNotSpin) {
    // Below the program's window, which covers it.
    const pid_t floor = Spawn(buildpaths::IdleFloorBinary(), {"0", "0", "1024", "768"}, Folder("floor.txt"));
    ASSERT_TRUE(
        WaitFor([&] { return ReadText(Folder("floor.txt")).find("floor ready") != std::string::npos; },
                "the floor's first frame"))
        << ReadText(Folder("floor.txt"));
    const pid_t pid = Spawn("",
                            {"--general.usage=false", "--general.ui.window.position.x=0",
                             "--general.ui.window.position.y=0", "--general.ui.window.size.width=1024",
                             "--general.ui.window.size.height=768"},
                            Folder("run.txt"));
    ASSERT_TRUE(WaitFor([&] { return LogText().find("[zb] Init... DONE!") != std::string::npos; },
                        "the program's start"))
        << ReadText(Folder("run.txt"));
    // The first frames compile shaders and fill caches; the idle seconds are measured once the window
    // shows them.
    ASSERT_TRUE(programtest::WaitForScreen(640, programtest::kMenuBarHeight, programtest::ShowsMenuBar,
                                           "the menu bar"))
        << "the window shows no menu bar";
    std::vector<programtest::ProcessorShare> shares = {{pid, false}, {pid, true}, {floor, false}};
    programtest::MeasureProcessorShares(shares, std::chrono::seconds(10));
    const double process = shares[0].share, loop = shares[1].share, bare = shares[2].share;
    ASSERT_GE(process, 0.0);
    ASSERT_GE(loop, 0.0);
    ASSERT_GE(bare, 0.0);
    // Drawing the editor 120 times a second in the software rasteriser took 1.8 cores for the whole
    // process; an idle program draws nothing and waits out its turns.
    EXPECT_LT(process, kIdleToFloor * std::max(bare, kFloorResolution))
        << "share of one core while idle: " << process << " (main thread " << loop << "), the floor's "
        << bare;
    RecordProperty("IdleMainThreadShare", std::to_string(loop));
    RecordProperty("IdleProcessShare", std::to_string(process));
    RecordProperty("IdleFloorShare", std::to_string(bare));
    std::printf("Idle CPU: main thread %.3f, whole process %.3f, floor %.3f of one core\n", loop, process,
                bare);
    EXPECT_EQ(Stop(pid), 0) << ReadText(Folder("run.txt"));
    EXPECT_EQ(Stop(floor), 0) << ReadText(Folder("floor.txt"));
}

TEST_F(Program, InstancesOfTwoUsersEachTakeTheirOwnHandOffs) {
    // Two users: each has a runtime folder, settings and documents of their own.
    struct User {
        std::string runtime, config, document;
        pid_t pid = -1;
    } users[] = {{Folder("runtime"), Folder("config"), Folder("work") + "/first.sndr"},
                 {Folder("runtime2"), Folder("config2"), Folder("work") + "/second.sndr"}};
    const auto become = [&](const User& user) {
        mEnv["XDG_RUNTIME_DIR"] = user.runtime;
        mEnv["XDG_CONFIG_HOME"] = user.config;
    };
    const auto logOf = [](const User& user) { return ReadText(user.config + "/Sondrell/app.log"); };
    for (const char* sub : {"runtime2", "config2"})
        Poco::File(Folder(sub)).createDirectories();
    chmod(Folder("runtime2").c_str(), 0700);
    for (User& user : users) {
        std::ofstream(user.document) << "x";
        become(user);
        user.pid = Start({"--general.usage=false", "--general.debug=true"}, user.runtime + ".txt");
        ASSERT_TRUE(WaitFor([&] { return logOf(user).find("[v.App] Init... DONE!") != std::string::npos; },
                            "the program to start"))
            << ReadText(user.runtime + ".txt");
    }
    // Each user's later instance hands its document to that user's own first instance.
    for (const User& user : users) {
        become(user);
        EXPECT_EQ(WaitExit(Start({user.document}, Folder("later.txt"))), 0);
        const std::string expected = "LoadDocument: '" + user.document + "'...";
        EXPECT_TRUE(WaitFor([&] { return logOf(user).find(expected) != std::string::npos; },
                            "the log line " + expected))
            << logOf(user);
    }
    for (const User& user : users) {
        // The socket is bound before the log file is opened: a failure would be on the error stream.
        EXPECT_EQ(ReadText(user.runtime + ".txt").find("Cannot bind hand-off socket"), std::string::npos)
            << ReadText(user.runtime + ".txt");
        const std::string log = logOf(user);
        // Nothing of the other user's reached this one.
        for (const User& other : users) {
            if (&other != &user)
                EXPECT_EQ(log.find(other.document), std::string::npos) << log;
        }
    }
    for (const User& user : users) {
        ASSERT_EQ(kill(user.pid, SIGTERM), 0);
        EXPECT_EQ(WaitExit(user.pid), 0) << ReadText(user.runtime + ".txt");
        // The socket goes with its program.
        EXPECT_FALSE(Poco::File(user.runtime + "/Sondrell.handoff").exists());
    }
}

TEST_F(Program, HandsOverTheDocumentsOfLaterInstancesFromTheStart) {
    const pid_t first = Start({"--general.usage=false", "--general.debug=true"}, Folder("first.txt"));
    // The socket is bound as soon as the program holds the lock, before it opens its log.
    ASSERT_TRUE(WaitFor([&] { return !LogText().empty(); }, "the log to open"))
        << ReadText(Folder("first.txt"));
    EXPECT_TRUE(programtest::HandOffBound(Folder("runtime")));
    // The first later instance starts while the running one is still starting; a launcher may put
    // settings before the document.
    const struct {
        std::vector<std::string> arguments;
        std::string document;
    } later[] = {
        {{"a.sndr"}, "a.sndr"},
        {{"--general.usage=false", "--general.limiter", "true", "b.sndr", "c.sndr"}, "b.sndr"},
    };
    for (const auto& [arguments, name] : later) {
        const std::string document = Folder("work") + "/" + name;
        SCOPED_TRACE(document);
        std::ofstream(document) << "x";
        EXPECT_EQ(WaitExit(Start(arguments, Folder("later.txt"))), 0) << ReadText(Folder("later.txt"));
        EXPECT_NE(ReadText(Folder("later.txt")).find("Handed '" + document + "' to the running Sondrell"),
                  std::string::npos)
            << ReadText(Folder("later.txt"));
        EXPECT_TRUE(WaitForLog("LoadDocument: '" + document + "'...")) << LogText();
    }
    EXPECT_EQ(LogText().find("Dropping hand-off"), std::string::npos) << LogText();
    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitExit(first), 0) << ReadText(Folder("first.txt"));
}

TEST_F(Program, ALaterInstanceThatCannotHandItsDocumentOverSaysSoAndFails) {
    // Another program holds the lock in a runtime folder that other users may write, where nothing is
    // handed over.
    const int lock = open((Folder("runtime") + "/Sondrell.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ASSERT_EQ(chmod(Folder("runtime").c_str(), 0777), 0);
    const std::string document = Folder("work") + "/a.sndr";
    std::ofstream(document) << "x";
    const pid_t later = Start({document}, Folder("errors.txt"), /*errorsOnly=*/true);
    EXPECT_EQ(WaitExit(later), 1);
    const std::string errors = ReadText(Folder("errors.txt"));
    EXPECT_NE(errors.find("Cannot hand over to '" + Folder("runtime") +
                          "/Sondrell.handoff': the folder is not private to this user"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("'" + document + "' was not handed to the running Sondrell"), std::string::npos)
        << errors;
    close(lock);
}

// An X server of its own whose only screen has 8-bit colour, on which no render back end finds a
// configuration; stopped with the object.
class EightBitServer {
public:
    EightBitServer() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd,   "-screen", "0",
                                         "640x480x8",     "-nolisten",  "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&mPid, "/usr/bin/Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            mPid = -1;
            ::close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (!number.empty())
            mDisplay = ":" + number;
    }
    ~EightBitServer() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

TEST_F(Program, EndsWithCodeOneWhenNoBackEndCanMakeADevice) {
    EightBitServer server;
    if (server.Display().empty()) {
        GTEST_SKIP() << "needs Xvfb";
    }
    // A fake zenity answers the message box and keeps its arguments.
    Poco::File(Folder("bin")).createDirectories();
    const std::string calls = Folder("zenity.txt");
    testsupport::WriteText(Folder("bin") + "/zenity",
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + calls +
                               "'; done\nexit 0\n");
    chmod((Folder("bin") + "/zenity").c_str(), 0755);
    mEnv["PATH"] =
        Folder("bin") + ":" + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    mEnv["DISPLAY"] = server.Display();
    const pid_t pid = Start({"--general.usage=false"}, Folder("run.txt"));
    EXPECT_EQ(WaitExit(pid), 1) << ReadText(Folder("run.txt"));
    EXPECT_NE(LogText().find("[F][zb] ERROR: RenderDevice::GetDefaultRenderDevice() failed!"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("Init... DONE!"), std::string::npos);
    const std::string shown = ReadText(calls);
    EXPECT_NE(shown.find("--title=Error\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--text=Failed to initialize renderer!\nPlease contact us at\nhttps://"),
              std::string::npos)
        << shown;
}

} // namespace
