// The menu bar's shortcuts as a user meets them: the program starts under Xvfb with its own user
// folders and a stand-in "zenity" first on PATH that keeps its arguments and answers with a path.
// xdotool presses the keys over the window; the log, the files written and the settings saved at
// exit show what each shortcut did. Captures are kept as PNG for people to look at
// (buildpaths::PlayCaptureDir).

#include "BuildPaths.h"
#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "files/ZBDocumentLoader.h"
#include "v_base/v_File.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Timestamp.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

extern char** environ;

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Differences;
using programtest::RunTool;
using programtest::ShowsMenuBar;
using programtest::WaitFor;
using programtest::WaitForScreen;
using testsupport::ReadText;

constexpr int kWidth = 1280;
constexpr int kHeight = 1000;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Presses keys with the pointer over the window, so that the window has the keyboard focus.
int Keys(const std::string& keys) {
    return RunTool("xdotool", {"mousemove", std::to_string(kWidth / 2), std::to_string(kHeight / 2), "key",
                               "--delay", "80", keys});
}

// The screen of the X display as a PNG in the capture folder.
void SaveScreen(const std::string& name) {
    programtest::SaveCapture(CaptureScreen(kWidth, kHeight), name);
}

// The whole screen below the window too.
Capture WholeScreen() {
    return CaptureScreen(kWidth, kHeight + 24);
}

// Reads the whole screen until the condition holds for it; the last capture goes to last.
::testing::AssertionResult WaitForWholeScreen(const std::function<bool(const Capture&)>& condition,
                                              const std::string& what, Capture* last = nullptr) {
    return WaitForScreen(kWidth, kHeight + 24, condition, what, last);
}

// The PNG files under a folder, at any depth.
std::vector<std::string> PNGFiles(const std::string& folder) {
    std::vector<std::string> found;
    if (!Poco::File(folder).exists())
        return found;
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
        try {
            if (it->isDirectory()) {
                const std::vector<std::string> inner = PNGFiles(it->path());
                found.insert(found.end(), inner.begin(), inner.end());
            } else if (it.name().size() > 4 && it.name().substr(it.name().size() - 4) == ".png") {
                found.push_back(it->path());
            }
        } catch (const Poco::FileNotFoundException&) {
            // Gone since the folder was listed: a file the program writes through a temporary.
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Width and height from a PNG's header; zeros when it is not one.
std::pair<uint32_t, uint32_t> PNGSize(const std::string& path) {
    const std::string data = ReadText(path);
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0)
        return {0, 0};
    const auto word = [&data](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<uint8_t>(data[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

class MenubarProgram : public programtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        Poco::File(Folder("bin")).createDirectories();
        // The stand-in dialog keeps each argument on a line and answers with the prepared path.
        const std::string zenity = Folder("bin") + "/zenity";
        std::ofstream(zenity) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                              << Folder("bin") << "/zenity.args'; done\n"
                              << "[ -f '" << Folder("bin") << "/answer' ] || exit 1\ncat '" << Folder("bin")
                              << "/answer'\n";
        chmod(zenity.c_str(), 0755);
        const char* path = std::getenv("PATH");
        mEnv["PATH"] = Folder("bin") + ":" + (path != nullptr ? path : "");
    }

    std::vector<std::string> DialogArgs() const { return Lines(ReadText(Folder("bin") + "/zenity.args")); }

    pid_t Start(const std::vector<std::string>& extra) {
        const std::vector<std::string> argText = programtest::WindowArguments({kWidth, kHeight}, extra);
        const std::string output = Folder("program.txt");
        // The log keeps the lines of earlier starts: wait for one more.
        const size_t startedBefore = Count(LogText(), "[v.App] Init... DONE!");
        const pid_t pid = Spawn("", argText, output, true);
        EXPECT_TRUE(WaitFor([&] { return Count(LogText(), "[v.App] Init... DONE!") > startedBefore; },
                            "the program to start"))
            << ReadText(output);
        // Keys are pressed once the window shows its menu bar.
        EXPECT_TRUE(WaitForWholeScreen(ShowsMenuBar, "the menu bar")) << ReadText(output);
        return pid;
    }

    // The exit code, or -1 when the process did not end before the deadline or died of a signal.
    int WaitExit(pid_t pid, std::chrono::milliseconds deadline = programtest::kProgramDeadline) {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the program to end", deadline))
            return -1;
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::map<std::string, std::string> SavedSettings() const {
        std::map<std::string, std::string> cfg;
        for (const std::string& line : Lines(ReadText(ConfigFolder() + "/app.cfg"))) {
            const auto colon = line.find(": ");
            if (colon != std::string::npos)
                cfg[line.substr(0, colon)] = line.substr(colon + 2);
        }
        return cfg;
    }
};

TEST_F(MenubarProgram, SaveRewritesTheOpenedFileAndItBecomesTheFirstRecentFile) {
    const std::string document = Folder("work") + "/a.sndr";
    ZBDocument::Ptr saved(new ZBDocument());
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(saved, document, true));
    // An old time stamp that only a rewrite of the file changes.
    Poco::File(document).setLastModified(Poco::Timestamp::fromEpochTime(946684800));
    const pid_t pid = Start({document});
    ASSERT_TRUE(WaitFor([&] { return LogText().find("LoadDocument: ... DONE!") != std::string::npos; },
                        "the document to load"))
        << LogText();
    ASSERT_EQ(Keys("ctrl+s"), 0);
    ASSERT_TRUE(WaitFor([&] { return LogText().find("SaveDocument: ... DONE") != std::string::npos; },
                        "the document to be saved", std::chrono::seconds(30)))
        << LogText();
    EXPECT_NE(LogText().find("SaveDocument: '" + document + "'..."), std::string::npos) << LogText();
    EXPECT_GT(Poco::File(document).getLastModified().epochTime(), 946684800);
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLFile(document).size(), 1u);
    SaveScreen("menubar-saved");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(Folder("program.txt"));
    EXPECT_EQ(SavedSettings()["general.recent.0"], document);
}

TEST_F(MenubarProgram, SaveAsAsksTheDialogAndScreenshotsHaveTheDocumentsSizeInEitherMode) {
    const pid_t pid = Start({});
    const std::string target = Folder("work") + "/b.sndr";
    std::ofstream(Folder("bin") + "/answer") << target << "\n";
    ASSERT_EQ(Keys("ctrl+shift+s"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return Poco::File(target).exists(); }, "the exported file", std::chrono::seconds(30)))
        << LogText();
    const std::vector<std::string> args = DialogArgs();
    EXPECT_NE(std::find(args.begin(), args.end(), "--save"), args.end());
    EXPECT_TRUE(std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a.find("Untitled.sndr") != std::string::npos;
    })) << ReadText(Folder("bin") + "/zenity.args");
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLFile(target).size(), 1u);

    // A screenshot in the editor, then Ctrl+E to play and another: both of the new document's size.
    const std::string pictures = Folder("home");
    ASSERT_EQ(Keys("ctrl+alt+s"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return PNGFiles(pictures).size() == 1; }, "one picture", std::chrono::seconds(30)))
        << LogText();
    const size_t playEntries = Count(LogText(), "Setting script timeout to: 'SHORT'");
    ASSERT_EQ(Keys("ctrl+e"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return Count(LogText(), "Setting script timeout to: 'SHORT'") == playEntries + 1; },
                "play mode's script timeout", std::chrono::seconds(30)))
        << LogText();
    // The document plays in the whole window, without the menu bar.
    Capture play;
    EXPECT_TRUE(WaitForWholeScreen([](const Capture& shown) { return !ShowsMenuBar(shown); },
                                   "play mode without the menu bar", &play));
    programtest::SaveCapture(play, "menubar-play");
    ASSERT_EQ(Keys("ctrl+alt+s"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return PNGFiles(pictures).size() == 2; }, "two pictures", std::chrono::seconds(30)))
        << LogText();
    const std::vector<std::string> shots = PNGFiles(pictures);
    for (size_t i = 0; i < shots.size(); ++i) {
        const std::string name = Poco::Path(shots[i]).getFileName();
        EXPECT_EQ(name.rfind("Sondrell ", 0), 0u) << name;
        EXPECT_NE(name.find(" at "), std::string::npos) << name;
        EXPECT_EQ(PNGSize(shots[i]), (std::pair<uint32_t, uint32_t>(640, 860))) << shots[i];
        Poco::File(buildpaths::PlayCaptureDir()).createDirectories();
        Poco::File(shots[i]).copyTo(std::string(buildpaths::PlayCaptureDir()) + "/menubar-screenshot-" +
                                    std::to_string(i) + ".png");
    }
    // Back to the editor.
    const size_t editorEntries = Count(LogText(), "Setting script timeout to: 'EDITOR'");
    ASSERT_EQ(Keys("ctrl+e"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return Count(LogText(), "Setting script timeout to: 'EDITOR'") == editorEntries + 1; },
                "the editor's script timeout", std::chrono::seconds(30)))
        << LogText();
    Capture editor;
    EXPECT_TRUE(WaitForWholeScreen(ShowsMenuBar, "the editor's menu bar", &editor));
    programtest::SaveCapture(editor, "menubar-editor");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(Folder("program.txt"));
}

} // namespace

namespace {

TEST_F(MenubarProgram, FileMenuOpensOnAClickAndItsQuitItemEndsTheProgram) {
    const pid_t pid = Start({});
    // Where the menu drops down: the editor's toolbar and canvas before the click.
    const Capture closed = WholeScreen();
    ASSERT_EQ(RunTool("xdotool", {"mousemove", "29", "12", "click", "1"}), 0);
    Capture open;
    ASSERT_TRUE(WaitForWholeScreen(
        [&](const Capture& shown) { return Differences(closed, shown, 0, 30, 190, 230) > 1000; },
        "the file menu", &open));
    programtest::SaveCapture(open, "menubar-file-menu");
    // "Quit Sondrell" is the menu's last item.
    ASSERT_EQ(RunTool("xdotool", {"mousemove", "56", "215", "click", "1"}), 0);
    EXPECT_EQ(WaitExit(pid, std::chrono::seconds(30)), 0) << ReadText(Folder("program.txt"));
    EXPECT_NE(LogText().find("[v.App] Exit... DONE!"), std::string::npos) << LogText();
}

TEST_F(MenubarProgram, WithTheSecondLanguageTheMenuTitlesChange) {
    pid_t pid = Start({});
    const Capture english = WholeScreen();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(WaitExit(pid), 0);
    pid = Start({"--general.lang=1"});
    Capture japanese;
    EXPECT_TRUE(WaitForWholeScreen(
        [&](const Capture& shown) { return Differences(english, shown, 0, 0, 320, 24) > 100; },
        "the titles in Japanese", &japanese));
    programtest::SaveCapture(japanese, "menubar-japanese");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
}

TEST_F(MenubarProgram, OpenAsksTheDialogAndF11FillsTheScreen) {
    const std::string document = Folder("work") + "/c.sndr";
    ZBDocument::Ptr saved(new ZBDocument());
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(saved, document, true));
    const pid_t pid = Start({});
    std::ofstream(Folder("bin") + "/answer") << document << "\n";
    ASSERT_EQ(Keys("ctrl+o"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return LogText().find("LoadDocument: '" + document + "'...") != std::string::npos; },
                "the document to load", std::chrono::seconds(30)))
        << LogText();
    const std::vector<std::string> args = DialogArgs();
    EXPECT_FALSE(args.empty());
    EXPECT_EQ(std::find(args.begin(), args.end(), "--save"), args.end());

    // Below the window (1000 rows of a 1024-row screen) only the bare screen shows until F11.
    const Capture below = WholeScreen();
    ASSERT_EQ(Keys("F11"), 0);
    Capture full;
    EXPECT_TRUE(WaitForWholeScreen(
        [&](const Capture& shown) {
            return Differences(below, shown, 0, kHeight + 4, kWidth, kHeight + 20) > 1000;
        },
        "the window over the whole screen", &full));
    programtest::SaveCapture(full, "menubar-fullscreen");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(Folder("program.txt"));
}

} // namespace
