/*
 * Checks how the helper handles file, quit and clipboard notifications. A test posts a
 * notification to the helper's queue and dispatches it; a file request then runs the dialog
 * program, and the helper posts the answer to the application's queue, from which AppSide collects
 * it. The dialog program is a small shell script in a temporary folder, which finds its answer in
 * one file there and leaves its arguments in another. Answer has to be called before Run, because
 * it prepares the first file and removes what an earlier dialog left in the second.
 */
#include "shell/NotificationHelperImpl.h"

#include "files/ZBFileImportNotification.h"
#include "files/ZBFileNotification.h"

#include "v_system/v_Platform.h"

#include "TestSupport.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadText;

// Collects what the helper posts to the application's queue.
struct AppSide {
    // Looked at after the dispatch has returned, hence counted pointers and not plain ones.
    std::vector<v::RefPtr<v::FileNotification>> files;
    void OnFile(v::FileNotification* n) { files.emplace_back(n, true); }
};

// Puts a stand-in for the dialog program on PATH: it records its arguments, one a line, and prints
// the prepared answer (or fails, as a cancelled dialog does, when there is none).
class NotificationHelperImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = Poco::TemporaryFile::tempName() + "/";
        Poco::File(mDir).createDirectories();
        const std::string script = mDir + "zenity";
        // The stream is a temporary, so the script is written out and closed by the end of this
        // statement, before it is made executable and run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                              << mDir
                              << "args'; done\n"
                                 "[ -f '"
                              << mDir << "answer' ] || exit 1\ncat '" << mDir << "answer'\n";
        Poco::File(script).setExecutable(true);
        const char* path = std::getenv("PATH");
        mEnv.Set("PATH", mDir + ":" + (path != nullptr ? path : ""));
        mEnv.Set("DISPLAY", std::string(":0"));
        mAppQueue.AddHandler(v::NotificationHandler<AppSide, v::FileNotification>(&mApp, &AppSide::OnFile));
    }
    void TearDown() override { Poco::File(mDir).remove(true); }
    void Answer(const std::optional<std::string>& path) {
        // Both files go first. A leftover answer would turn a cancelled dialog into a successful
        // one, and the script appends to args, so old arguments would mix with new ones.
        for (const char* name : {"answer", "args"}) {
            Poco::File file(mDir + name);
            if (file.exists())
                file.remove();
        }
        if (path)
            std::ofstream(mDir + "answer") << *path << "\n";
    }
    std::vector<std::string> DialogArgs() {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(mDir + "args"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Runs one notification through the global queue, then collects the answers.
    void Run(NotificationHelperImpl& helper, v::Notification* notification) {
        // The order matters: the helper's answer reaches the application's queue only while the
        // helper's own queue is dispatched.
        helper.GetNotificationQueue()->Post(notification);
        helper.GetNotificationQueue()->Dispatch();
        mAppQueue.Dispatch();
    }

    std::string mDir;
    testsupport::EnvGuard mEnv;
    v::NotificationQueue mAppQueue;
    AppSide mApp;
};

TEST_F(NotificationHelperImplTest, FileRequestsShowDialogsAndPostAnswers) {
    // An empty expectedArgs means that the arguments are not compared, as in the cancelled cases.
    struct Case {
        const char* what;
        int action;
        std::string path;
        int kind;
        std::optional<std::string> chosen; // none: the dialog is cancelled
        std::vector<std::string> expectedArgs;
        int answerAction;
    };
    // Action 0 opens a file and is answered with 0; actions 2 and 3 both show the save dialog and
    // are answered with 2. Only an open request of kind 2 is expected to pass a file filter. A
    // path without a folder gets the one the helper was built with: "Untitled.sndr" becomes
    // "/home/user/Documents/Sondrell/Untitled.sndr".
    const std::vector<Case> cases = {
        {"open a layout",
         0,
         "",
         2,
         "/home/user/Set.sndr",
         {"--file-selection", "--title=Open File", "--file-filter=*.sndr *.sondrell *.xml"},
         0},
        {"open without a filter", 0, "", 0, "/tmp/any.bin", {"--file-selection", "--title=Open File"}, 0},
        {"open cancelled", 0, "", 3, std::nullopt, {}, 0},
        {"save in the request's folder",
         2,
         "/home/user/docs/Set.sndr",
         2,
         "/home/user/docs/Other.sndr",
         {"--file-selection", "--title=Save File", "--save", "--confirm-overwrite",
          "--filename=/home/user/docs/Set.sndr"},
         2},
        // A request naming only the file opened its dialog in the working directory.
        {"save as a bare name, in the documents folder",
         3,
         "Untitled.sndr",
         2,
         "/x/Untitled.sndr",
         {"--file-selection", "--title=Save File", "--save", "--confirm-overwrite",
          "--filename=/home/user/Documents/Sondrell/Untitled.sndr"},
         2},
        {"save cancelled", 2, "a.xml", 0, std::nullopt, {}, 2},
    };
    NotificationHelperImpl helper(&mAppQueue, "/home/user/Documents/Sondrell/");
    for (const auto& c : cases) {
        Answer(c.chosen);
        mApp.files.clear();
        auto* request = new ZBFileNotification(c.action, c.path, c.kind);
        // The property stands for whatever the sender attached to the request; it has to come back
        // on the answer, also after a cancelled dialog.
        request->SetProperty("export_xml", true);
        Run(helper, request);
        if (!c.expectedArgs.empty()) {
            EXPECT_EQ(DialogArgs(), c.expectedArgs) << c.what;
        }
        // A cancelled dialog is answered as well, with an empty path, so there is one answer in
        // every case.
        ASSERT_EQ(mApp.files.size(), 1u) << c.what;
        auto* answer = dynamic_cast<ZBFileNotification*>(mApp.files[0].get());
        ASSERT_NE(answer, nullptr) << c.what;
        EXPECT_EQ(answer->GetAction(), c.answerAction) << c.what;
        EXPECT_EQ(answer->GetPath(), c.chosen.value_or("")) << c.what;
        EXPECT_EQ(answer->GetFileKind(), c.kind) << c.what;
        EXPECT_TRUE(answer->GetProperty("export_xml", false).convert<bool>()) << c.what;
        EXPECT_FALSE(helper.IsQuitRequested());
    }
}

TEST_F(NotificationHelperImplTest, OtherFileRequestsAreIgnored) {
    NotificationHelperImpl helper(&mAppQueue);
    // An answer is ready, so a dialog shown by mistake would succeed and be noticed, both by its
    // args file and by an answer in the application's queue.
    Answer("/never/shown");
    Run(helper, new ZBFileNotification(1, "a.sndr", 2)); // close
    Run(helper, new v::FileNotification(0, "b.sndr"));   // not an application request
    Run(helper, new ZBFileImportNotification(3));        // accepted, ignored
    EXPECT_TRUE(mApp.files.empty());
    EXPECT_FALSE(Poco::File(mDir + "args").exists()); // no dialog was shown
    // Fixes the number of handlers the helper registers, so this changes whenever a handler is
    // added or removed.
    EXPECT_EQ(helper.GetNotificationQueue()->CountHandlers(), 15u);
}

TEST_F(NotificationHelperImplTest, QuitFlagFollowsTheLastQuitKind) {
    NotificationHelperImpl helper(&mAppQueue);
    // Kind 1 sets the flag, and kinds 0 and 2 clear it. Each clearing step follows a 1, so it
    // starts from a set flag and proves that the flag really changed.
    const std::vector<std::pair<int, bool>> steps = {{1, true}, {0, false}, {1, true}, {2, false}};
    for (const auto& [kind, expected] : steps) {
        Run(helper, new v::QuitNotification(kind));
        EXPECT_EQ(helper.IsQuitRequested(), expected) << "kind " << kind;
    }
}

TEST_F(NotificationHelperImplTest, ClipboardTakesNonEmptyTextWhateverTheAction) {
    NotificationHelperImpl helper(&mAppQueue);
    Run(helper, new v::ClipboardNotification(1, "first\nline"));
    std::string text;
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "first\nline");
    // An empty text is ignored and does not clear the clipboard, so the text of the first
    // notification is still there.
    Run(helper, new v::ClipboardNotification(0, ""));
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "first\nline");
}

} // namespace
