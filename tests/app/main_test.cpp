// Starts the program binary with its user folders in a temporary folder and
// checks single instance, hand-off, command-line settings and the exit path.

#include "TestSupport.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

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

// Waits for a condition up to a generous deadline; a deadline is not a timing assertion.
bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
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

    // Starts the program in the work folder; its output goes to the file.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& output) {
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
        std::vector<std::string> argText = {SONDRELL_BINARY};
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
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, Folder("work").c_str());
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, SONDRELL_BINARY, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        mRunning.push_back(pid);
        return pid;
    }

    // The exit code, or -1 when the process did not end before the deadline or died of a signal.
    int WaitExit(pid_t pid, int seconds = 60) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended) {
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
    ASSERT_TRUE(WaitFor([&] { return LogText().find("[v.App] Init... DONE!") != std::string::npos; }))
        << ReadText(Folder("first.txt"));

    // A later instance hands its first argument (a relative path) to the running one and exits.
    std::ofstream(Folder("work") + "/layout.sndr") << "x";
    // The hand-off socket is bound just after start-up; a datagram sent before that is lost, so retry.
    const std::string expected = "LoadDocument: '" + Folder("work") + "/layout.sndr'...";
    bool handedOver = false;
    for (int attempt = 0; attempt < 10 && !handedOver; ++attempt) {
        const pid_t second = Start({"layout.sndr", "--general.debug=true"}, Folder("second.txt"));
        EXPECT_EQ(WaitExit(second), 0);
        EXPECT_NE(ReadText(Folder("second.txt"))
                      .find("Another process is locking named mutex 'Sondrell'. Exiting..."),
                  std::string::npos);
        handedOver = WaitFor([&] { return LogText().find(expected) != std::string::npos; }, 3);
    }
    EXPECT_TRUE(handedOver) << LogText();

    // A second instance without arguments sends nothing and exits as well.
    EXPECT_EQ(WaitExit(Start({}, Folder("third.txt"))), 0);

    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitExit(first), 0) << ReadText(Folder("first.txt"));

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
        ASSERT_TRUE(WaitFor([&] {
            const std::string log = LogText();
            std::size_t count = 0;
            for (std::size_t at = log.find("[v.App] Init... DONE!"); at != std::string::npos;
                 at = log.find("[v.App] Init... DONE!", at + 1)) {
                ++count;
            }
            return count == static_cast<std::size_t>(run + 1);
        })) << ReadText(Folder("run.txt"));
        ASSERT_EQ(kill(pid, signals[run]), 0);
        // The lock died with the process, so the next run is a first instance again.
        EXPECT_EQ(WaitExit(pid), 0) << "signal " << signals[run] << ": " << ReadText(Folder("run.txt"));
        EXPECT_TRUE(settings.exists()) << "signal " << signals[run];
    }
}

} // namespace
