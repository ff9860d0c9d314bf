/*
 * Runs the platform functions against a fake desktop. Small shell scripts named zenity and
 * xdg-open stand first on PATH and write their arguments to log files, which the tests read back
 * and compare with the exact argument vector expected. Variables such as DISPLAY, HOME and TMPDIR
 * point into a temporary folder or are unset to play the different surroundings. Tests of state
 * that lasts as long as the process, or of how it ends, run their code in a death test's child.
 */
#include "TestSupport.h"

#include <v_system/v_Platform.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::ReadText;
using testsupport::WriteText;

// Each part ends at its NUL, so "a" NUL "b c" NUL gives "a" and "b c", and an empty argument stays
// as an empty string. Text after the last NUL is dropped, which keeps an argument that is only
// half written out of the result.
std::vector<std::string> SplitNul(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

using testsupport::EnvGuard;

// A fake xdg-open: adds its arguments, NUL-separated, to $FAKE_OPEN_LOG.
constexpr const char* kFakeXdgOpen = "#!/bin/sh\n"
                                     "printf '%s\\0' \"$@\" > \"$FAKE_OPEN_LOG.part\"\n"
                                     "cat \"$FAKE_OPEN_LOG.part\" >> \"$FAKE_OPEN_LOG\"\n";

// A temporary home with fake zenity and xdg-open programs first on PATH. The
// fakes record their arguments, NUL-separated, so tests see the exact argument vector.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is named before TMPDIR is changed below, so it lies in the machine's usual
        // temporary folder. Its trailing slash lets the tests append names directly.
        mRoot = Poco::TemporaryFile::tempName() + "/";
        mBin = mRoot + "bin/";
        Poco::File(mBin).createDirectories();
        WriteText(mBin + "zenity", "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_ZENITY_LOG\"\n"
                                   "printf '%s' \"$FAKE_ZENITY_OUTPUT\"\n"
                                   "exit ${FAKE_ZENITY_STATUS:-0}\n");
        // This fake appends to its log, while the zenity one overwrites its log on each run.
        // Opened paths therefore add up over a test, and WaitForOpened takes a total, not the
        // number since the last call.
        WriteText(mBin + "xdg-open", kFakeXdgOpen);
        ::chmod((mBin + "zenity").c_str(), 0755);
        ::chmod((mBin + "xdg-open").c_str(), 0755);
        // The system folders stay on PATH because the fake xdg-open itself needs cat.
        mEnv.Set("PATH", mBin + ":/usr/bin:/bin");
        // The fake zenity connects to no display, so the variable only has to be set.
        // WAYLAND_DISPLAY is cleared as well, so that a test which unsets DISPLAY really has no
        // display left.
        mEnv.Set("DISPLAY", std::string(":99"));
        mEnv.Set("WAYLAND_DISPLAY", std::nullopt);
        mEnv.Set("HOME", mRoot + "home");
        // Cleared so that the folder tests start from the defaults below HOME and not from the
        // settings of whoever runs them.
        mEnv.Set("XDG_CONFIG_HOME", std::nullopt);
        mEnv.Set("XDG_DOCUMENTS_DIR", std::nullopt);
        // Temporary files made by the code under test land below the root, where TearDown removes
        // them and tests can check their path.
        mEnv.Set("TMPDIR", mRoot + "tmp/");
        Poco::File(mRoot + "tmp").createDirectories();
        Poco::File(mRoot + "home").createDirectories();
        mEnv.Set("FAKE_ZENITY_LOG", mRoot + "zenity.log");
        mEnv.Set("FAKE_OPEN_LOG", mRoot + "open.log");
    }

    void TearDown() override { Poco::File(mRoot).remove(true); }

    // The arguments of the last zenity run, without the program path.
    std::vector<std::string> ZenityArgs() { return SplitNul(ReadText(mRoot + "zenity.log")); }

    // Waits until the fake xdg-open has recorded `count` arguments in all.
    std::vector<std::string> WaitForOpened(size_t count) {
        // The opener may still be running when the call that started it returns, so its log is
        // polled. ZenityArgs needs no wait, since a dialog call has to read the program's answer
        // first. The last log contents are returned even if the wait fails, and arguments beyond
        // the count are kept, so the caller's comparison shows what is missing or too many.
        std::vector<std::string> opened;
        testsupport::RepeatUntil([] {},
                                 [&] {
                                     opened = SplitNul(ReadText(mRoot + "open.log"));
                                     return opened.size() >= count;
                                 },
                                 "the opened paths");
        return opened;
    }

    std::string mRoot;
    std::string mBin;
    EnvGuard mEnv;
};

} // namespace

TEST_F(PlatformTest, FileDialogArgumentsTable) {
    const std::string folder = mRoot + "docs";
    Poco::File(folder).createDirectories();
    // The cases fix how options turn into arguments. A folder and a name are joined with a slash,
    // a folder alone keeps a trailing slash, and with neither there is no --filename. All types go
    // into one filter: "sndr" labelled "Sondrell document" plus an unlabelled "xml" gives
    // "Sondrell document | *.sndr *.xml", while the two open types both labelled "Images" give the
    // patterns alone. Only saving asks for --confirm-overwrite.
    const struct {
        const char* name;
        bool save;
        v::FileDialogOptions options;
        std::vector<std::string> args;
    } cases[] = {
        {"save with a label and an unlabelled type",
         true,
         {{{"sndr", "Sondrell document"}, {"xml", ""}}, "My Layout.sndr", folder},
         {"--file-selection", "--title=Save File", "--save", "--confirm-overwrite",
          "--filename=" + folder + "/My Layout.sndr", "--file-filter=Sondrell document | *.sndr *.xml"}},
        {"save without labels",
         true,
         {{{"xml", ""}}, "", ""},
         {"--file-selection", "--title=Save File", "--save", "--confirm-overwrite", "--file-filter=*.xml"}},
        {"open with nothing", false, {}, {"--file-selection", "--title=Open File"}},
        {"open in a folder: the folder ends in a separator",
         false,
         {{{"png", "Images"}, {"jpg", "Images"}}, "", folder},
         {"--file-selection", "--title=Open File", "--filename=" + folder + "/",
          "--file-filter=*.png *.jpg"}},
        {"shell characters stay one argument",
         false,
         {{}, "a b;$(touch pwned)'\".sndr", ""},
         {"--file-selection", "--title=Open File", "--filename=a b;$(touch pwned)'\".sndr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output ends in a newline, which the dialog functions must strip while they keep the
        // space inside the name.
        mEnv.Set("FAKE_ZENITY_OUTPUT", std::string("/chosen/file name.sndr\n"));
        mEnv.Set("FAKE_ZENITY_STATUS", std::string("0"));
        const std::string chosen = c.save ? v::SaveFileDialog(c.options) : v::OpenFileDialog(c.options);
        EXPECT_EQ(chosen, "/chosen/file name.sndr");
        std::vector<std::string> args = ZenityArgs();
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args, c.args);
    }
    // Had a shell expanded the last case's name, touch would have made this file in the current
    // folder.
    EXPECT_FALSE(Poco::File("pwned").exists());
}

TEST_F(PlatformTest, FileDialogCancelAndUnavailable) {
    // Status 1 with no output is how zenity reports a cancelled dialog; both functions turn that
    // into an empty path.
    mEnv.Set("FAKE_ZENITY_OUTPUT", std::string(""));
    mEnv.Set("FAKE_ZENITY_STATUS", std::string("1"));
    EXPECT_EQ(v::OpenFileDialog({}), "");
    EXPECT_EQ(v::SaveFileDialog({}), "");

    // No display: no dialog is started at all.
    Poco::File(mRoot + "zenity.log").remove();
    mEnv.Set("DISPLAY", std::nullopt);
    // The fake would now succeed with a path, so an empty result can only come from the missing
    // display. The log was removed above for the same reason: if it exists again, a dialog was
    // started.
    mEnv.Set("FAKE_ZENITY_STATUS", std::string("0"));
    mEnv.Set("FAKE_ZENITY_OUTPUT", std::string("/x"));
    EXPECT_EQ(v::OpenFileDialog({}), "");
    EXPECT_FALSE(Poco::File(mRoot + "zenity.log").exists());

    // No zenity on PATH.
    mEnv.Set("DISPLAY", std::string(":99"));
    // The home folder exists but holds no programs, so the search for zenity finds nothing.
    mEnv.Set("PATH", mRoot + "home");
    EXPECT_EQ(v::SaveFileDialog({}), "");
}

// The title picks the kind of box: "Error" gives --error and "About" gives --info. --no-markup has
// to be passed because zenity otherwise reads the text as Pango markup, where "<b>" and a bare "&"
// have a meaning of their own. Without a display the message goes to stderr as title, colon and
// text.
TEST_F(PlatformTest, MessageBox) {
    v::ShowMessageBox("Error", "Failed <b>to</b> start & more");
    EXPECT_EQ(ZenityArgs(), (std::vector<std::string>{"--error", "--no-markup", "--title=Error",
                                                      "--text=Failed <b>to</b> start & more"}));
    v::ShowMessageBox("About", "text");
    EXPECT_EQ(ZenityArgs().front(), "--info");

    mEnv.Set("DISPLAY", std::nullopt);
    testing::internal::CaptureStderr();
    v::ShowMessageBox("Error", "no display here");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: no display here\n"), std::string::npos) << err;
}

TEST_F(PlatformTest, OpenURLAllowsWebMailAndExistingFiles) {
    const std::string file = mRoot + "home/readme.txt";
    WriteText(file, "x");
    const std::vector<std::string> allowed = {"https://example.com/a?b=c&d=$(e)", "HTTP://example.com",
                                              "mailto:someone@example.com", file, "file://" + file};
    std::vector<std::string> expected;
    for (const std::string& address : allowed) {
        v::OpenURL(address);
        expected.push_back(address);
        // Waiting after each address keeps the log in order; openers started together could append
        // in either order.
        EXPECT_EQ(WaitForOpened(expected.size()), expected);
    }

    const std::vector<std::string> refused = {"",
                                              "javascript:alert(1)",
                                              "ftp://example.com",
                                              "smb://host/share",
                                              "https:example.com",
                                              "https://",
                                              "https://example.com/\nsecond line",
                                              mRoot + "home/missing.txt",
                                              "file://" + mRoot + "home/missing.txt",
                                              "--help",
                                              "mailto:"};
    for (const std::string& address : refused)
        v::OpenURL(address);
    // Refused addresses start nothing: after a last allowed one only that one is new.
    v::OpenURL("https://example.com/last");
    expected.push_back("https://example.com/last");
    EXPECT_EQ(WaitForOpened(expected.size()), expected);
}

TEST_F(PlatformTest, OpenTempFileWritesOnceInAPrivateFolder) {
    v::OpenTempFile("../report.html", "first");
    std::vector<std::string> opened = WaitForOpened(1);
    ASSERT_EQ(opened.size(), 1u);
    const std::string path = opened[0];
    // Only the last component of the requested name is used, so the leading "../" cannot move the
    // file out of its folder.
    EXPECT_EQ(Poco::Path(path).getFileName(), "report.html");
    EXPECT_EQ(path.rfind(mRoot + "tmp/", 0), 0u) << path;
    EXPECT_EQ(ReadText(path), "first");
    struct stat st;
    // The mask drops the file type bits from st_mode, leaving the permissions: 0700 gives access
    // to the owner alone.
    ASSERT_EQ(::stat(Poco::Path(path).parent().toString().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing file is opened again without being rewritten.
    v::OpenTempFile("report.html", "second");
    opened = WaitForOpened(2);
    ASSERT_EQ(opened.size(), 2u);
    // "../report.html" and "report.html" come down to the same file within one process, which is
    // why the text of the first call is still there.
    EXPECT_EQ(opened[1], path);
    EXPECT_EQ(ReadText(path), "first");
}

// Writes a file named by SONDRELL_TEST_DESTROYED when destroyed: a static one shows whether the
// process ran its static destructors.
struct DestructionMark {
    ~DestructionMark() {
        // Without the variable nothing is written, so the mark has no effect outside the test that
        // sets it.
        if (const char* path = std::getenv("SONDRELL_TEST_DESTROYED"))
            WriteText(path, "destroyed");
    }
};

// The process ends with what it wrote out: a buffered stream's text reaches its file and the
// temporary file made for a viewer is gone; static objects are not destroyed one by one.
TEST(Platform, EndProcessWritesOutAndRemovesTemporaryFilesWithoutStaticDestructors) {
    // In this style the child starts the test program afresh and runs this test from its top down
    // to the death statement, so the code before that statement runs in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this body again: it works in the folder its parent made.
    EnvGuard env;
    std::string folder;
    // The variable is set only in the parent and inherited by the child. Without it the child
    // would make up a second folder, and the parent would look for the files in the wrong one.
    if (const char* given = std::getenv("SONDRELL_TEST_END_FOLDER")) {
        folder = given;
    } else {
        folder = Poco::TemporaryFile::tempName() + "/";
        Poco::File(folder + "tmp").createDirectories();
        WriteText(folder + "xdg-open", kFakeXdgOpen);
        ::chmod((folder + "xdg-open").c_str(), 0755);
        env.Set("SONDRELL_TEST_END_FOLDER", folder);
        env.Set("PATH", folder + ":/usr/bin:/bin");
        env.Set("TMPDIR", folder + "tmp/");
        env.Set("FAKE_OPEN_LOG", folder + "open.log");
        env.Set("SONDRELL_TEST_DESTROYED", folder + "destroyed");
    }
    // The stream is left open and unflushed on purpose: its text can reach the file only if
    // EndProcess writes out the stdio buffers. The mark is a static inside the statement, so it is
    // built in the child alone, and the exit code 3 shows that the argument is passed on.
    EXPECT_EXIT(
        {
            static DestructionMark mark;
            v::OpenTempFile("report.html", "shown until the end");
            std::FILE* out = std::fopen((folder + "buffered.txt").c_str(), "w");
            std::fputs("written at the end", out);
            v::EndProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadText(folder + "buffered.txt"), "written at the end");
    EXPECT_FALSE(Poco::File(folder + "destroyed").exists());
    std::vector<std::string> opened;
    // xdg-open is a process of its own and may still be writing its log after the child has ended.
    // It only records the path, so it does not matter that the file itself may be gone by then.
    ASSERT_TRUE(testsupport::RepeatUntil([] {},
                                         [&] {
                                             opened = SplitNul(ReadText(folder + "open.log"));
                                             return !opened.empty();
                                         },
                                         "the temporary file opened"));
    EXPECT_EQ(opened[0].rfind(folder + "tmp/", 0), 0u) << opened[0];
    EXPECT_FALSE(Poco::File(opened[0]).exists()) << opened[0];
    Poco::File(folder).remove(true);
}

TEST_F(PlatformTest, LocaleTable) {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset. The
    // result is the part before "_", "." or "@" in lower case: "de_DE.UTF-8" gives "de",
    // "sr@latin" gives "sr" and "C.UTF-8" gives "c".
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"", "", "en_US.UTF-8", "en"},
        {"de_DE.UTF-8", "fr_FR", "en_US", "de"},
        {"", "fr_FR", "en", "fr"},
        {"", "", "PT", "pt"},
        {"", "", "X", "x"},
        {"", "", "sr@latin", "sr"},
        {"", "", "C.UTF-8", "c"},
    };
    for (const auto& c : cases) {
        mEnv.Set("LC_ALL", std::string(c.all));
        mEnv.Set("LC_MESSAGES", std::string(c.messages));
        mEnv.Set("LANG", std::string(c.lang));
        EXPECT_EQ(v::GetLocale(), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
    }
}

TEST_F(PlatformTest, FoldersTable) {
    const std::string home = mRoot + "home";
    EXPECT_EQ(v::GetUserConfigFolder(), home + "/.config/");
    EXPECT_EQ(v::GetUserDocumentsFolder(), home + "/Documents/");

    // The user-dirs file names the documents folder relative to the home folder.
    Poco::File(home + "/.config").createDirectories();
    WriteText(home + "/.config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(v::GetUserDocumentsFolder(), home + "/Dokumente/");

    // The new config folder holds no user-dirs file, so the documents folder falls back to its
    // default although the file written above still exists below .config.
    mEnv.Set("XDG_CONFIG_HOME", mRoot + "conf");
    EXPECT_EQ(v::GetUserConfigFolder(), mRoot + "conf/");
    EXPECT_EQ(v::GetUserDocumentsFolder(), home + "/Documents/")
        << "user-dirs file is read from the config folder";
    mEnv.Set("XDG_CONFIG_HOME", std::string("relative/conf"));
    EXPECT_EQ(v::GetUserConfigFolder(), home + "/.config/") << "relative XDG paths are ignored";
    // The variable comes before the user-dirs file and the default. Its value already ends in a
    // slash and must not get a second one, while "conf" above had one added.
    mEnv.Set("XDG_DOCUMENTS_DIR", mRoot + "docs/");
    EXPECT_EQ(v::GetUserDocumentsFolder(), mRoot + "docs/");

    const std::string exe = v::GetExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    // Finding the test program itself there proves the folder, so this check depends on the
    // program being named v_test.
    EXPECT_TRUE(Poco::File(exe + "v_test").exists()) << exe;
    EXPECT_EQ(v::GetResourceFolder(), exe + "resources/");
}

TEST(Platform, Facts) {
    EXPECT_EQ(v::GetOSName(), "Linux");
    // Three dot-separated numbers.
    std::istringstream version(v::GetOSVersion());
    std::string number;
    int32_t numbers = 0;
    // A version such as "6.8.0" passes with three numbers. "6.8.0-45-generic" would fail at its
    // third part, because the part up to the end still holds other characters.
    while (std::getline(version, number, '.')) {
        EXPECT_FALSE(number.empty()) << v::GetOSVersion();
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << v::GetOSVersion();
        ++numbers;
    }
    EXPECT_EQ(numbers, 3) << v::GetOSVersion();
    EXPECT_FALSE(v::GetOSArchitecture().empty());
    EXPECT_EQ(v::GetPlatformBits(), 64);
    EXPECT_TRUE(v::IsReleaseBuild());
}

TEST(Platform, ClipboardLineEnds) {
    // Without the window system the clipboard stays inside the process.
    std::string text = "unchanged";
    // Nothing in this process may have set the clipboard before this test, or the call would
    // succeed. On failure the caller's text is left as it was.
    EXPECT_FALSE(v::GetClipboardText(text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(v::SetClipboardText("one\r\ntwo\rthree\nfour"));
    ASSERT_TRUE(v::GetClipboardText(text));
    // "\r\n" becomes one line end, not two, and a lone "\r" becomes one as well.
    EXPECT_EQ(text, "one\ntwo\nthree\nfour");

    // With the window system (under Xvfb) the text goes through the X11 clipboard.
    if (!std::getenv("DISPLAY") || glfwInit() != GLFW_TRUE)
        GTEST_SKIP() << "no display";
    EXPECT_TRUE(v::SetClipboardText("a\r\nb"));
    // Read straight from GLFW, this shows that the line ends are changed before the text is handed
    // out. The next lines go the other way: text set by someone else is changed when it is read.
    EXPECT_STREQ(glfwGetClipboardString(nullptr), "a\nb");
    glfwSetClipboardString(nullptr, "x\r\ny\rz");
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "x\ny\nz");
    glfwTerminate();
}

// Only text that went to the window system's clipboard must be handed over at the end; text kept
// inside the process while the window system is down need not. In a process of its own: the state
// lasts the process's life.
TEST(Platform, TheClipboardNeedsAHandOverOnceOurTextIsOnTheWindowSystemsClipboard) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The child starts as a fresh process, so text set by earlier tests cannot affect the first
    // value printed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports the flag at each stage on stderr, and the pattern must match all three
    // values in order. It leaves through _Exit, which runs no cleanup that could touch the
    // clipboard. If GLFW does not start there, code 2 makes the test fail instead of skipping it.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "at start %d,", v::ClipboardNeedsHandOver());
            v::SetClipboardText("inside");
            std::fprintf(stderr, " kept inside %d,", v::ClipboardNeedsHandOver());
            if (glfwInit() != GLFW_TRUE)
                std::_Exit(2);
            v::SetClipboardText("ours");
            std::fprintf(stderr, " on the clipboard %d.", v::ClipboardNeedsHandOver());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "at start 0, kept inside 0, on the clipboard 1\\.");
}
