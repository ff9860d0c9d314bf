// The application object's documents and commands with a main window under the test's X server:
// the close and quit sequence answered through the unsaved-changes prompt, saving through the
// platform's save dialog (a stand-in "zenity" on PATH), opening, the autosave restore, exports,
// screenshots and the dialogs of the commands.

#include "shell/Zub.h"

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBNotifications.h"
#include "files/ZBDocumentLoader.h"
#include "files/ZBStockLayouts.h"
#include "shell/NotificationHelperImpl.h"
#include "shell/ZBMenubar.h"
#include "shell/ZBSettings.h"
#include "v_base/v_File.h"
#include "v_display/v_Display.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/options/ZBOptionsPages.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/Zip/Compress.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadText;
using testsupport::WriteText;

class DocumentsTestZub : public Zub {
public:
    using Zub::OnExit;
};

// Keeps the quit requests that reach the outgoing queue.
struct QuitLog {
    std::vector<int> kinds;
    // Kind 1 asks the program to quit and kind 0 withdraws an earlier request, so the order of the
    // numbers tells the whole story of a quit.
    void On(v::QuitNotification* notification) { kinds.push_back(notification->GetKind()); }
};

// Empty parts are dropped, so a separator at the end or two in a row add nothing: "close;run;"
// gives two parts. The lines of a file therefore count the same with or without a final line
// break.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// A Zub started as the program starts it, with a main window under the test's X server, the
// entry point's outgoing queue and a stand-in dialog program that records its arguments and
// prints the prepared answer (or fails, as a cancelled dialog does, when there is none).
class ZubDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips before anything is created, so TearDown then meets null pointers and has to cope
        // with them.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // The user folder's variables come back when the test ends.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            mEnv.Set(name, std::getenv(name) != nullptr ? std::optional<std::string>(std::getenv(name))
                                                        : std::nullopt);
        mUser = std::make_unique<testsupport::TempUserFolder>();
        // The log is a member of the fixture and would otherwise carry the requests of an earlier
        // case into the next one.
        mQuits.kinds.clear();
        mDir = mUser->Path() + "/work/";
        mBin = mUser->Path() + "/bin/";
        Poco::File(mDir).createDirectories();
        Poco::File(mBin).createDirectories();
        Poco::File(mUser->Path() + "/config/" SONDRELL_PRODUCT_NAME).createDirectories();
        // Both scripts append one line per argument to a file named after the program and ending
        // in ".args", so the record covers all runs since the file was last removed. They share
        // one answer file, and without it they exit with 1.
        for (const char* program : {"zenity", "xdg-open"}) {
            const std::string script = mBin + program;
            // The stream is a temporary that closes at the end of the statement, so the script is
            // complete before it is made executable and run.
            std::ofstream(script) << "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                  << mBin << program << ".args'; done\n"
                                  << "[ -f '" << mBin << "answer' ] || exit 1\ncat '" << mBin << "answer'\n";
            Poco::File(script).setExecutable(true);
        }
        const char* path = std::getenv("PATH");
        mEnv.Set("PATH", mBin + ":" + (path != nullptr ? path : ""));

        // Start-up opens the main window on a render device.
        ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
        mZub = std::make_unique<DocumentsTestZub>();
        // The first element takes the place of the program name. The two options switch off
        // settings that are on by default, so start-up runs without MIDI and gamepads.
        mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false"});
        mZub->RegisterCommandHandlers();
        // The helper reads from the application's queue and brings the outgoing queue with it, so
        // it can be made only once the application exists.
        mHelper = std::make_unique<NotificationHelperImpl>(mZub->GetNotificationQueue(), mZub->GetDocPath());
        // Registered before the application gets the outgoing queue, so no quit request can pass
        // without being logged.
        mHelper->GetNotificationQueue()->AddHandler(
            v::NotificationHandler<QuitLog, v::QuitNotification>(&mQuits, &QuitLog::On));
        mZub->SetNotificationQueue(mHelper->GetNotificationQueue());
        // A window is created by hand only when start-up has opened none. The tests need one, as
        // the prompts and dialogs are modal views of its GUI.
        if (mZub->GetDisplays().empty()) {
            v::RenderDevice::PreferredRenderDevices = {"GL3"};
            ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
            ASSERT_NE(mZub->CreateDisplay(640, 480), nullptr);
        }
        v::Display::SetCurrent(mZub->GetDisplays().front());
        mGUI = mZub->GetDisplays().front()->GetGUI();
        ASSERT_NE(mGUI, nullptr);
    }
    // Takes things apart against the order of SetUp. The application must let go of the outgoing
    // queue before the helper that supplied it is destroyed, and the helper goes before the
    // application whose queue it was given. The render device is released after the application
    // and its windows, and the user folder goes last.
    void TearDown() override {
        if (mZub)
            mZub->SetNotificationQueue(nullptr);
        mHelper.reset();
        mZub.reset();
        v::Display::SetCurrent(nullptr);
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mUser.reset();
    }

    // Loop turns: the application's queue, then the outgoing queue (where the dialogs run), until
    // both are empty.
    void Run() {
        // The limit of ten turns ends the loop even if the two queues keep feeding each other. The
        // application's queue goes first, so a dialog requested there runs in the same turn, and
        // its answer is handled in the next one.
        for (int turn = 0; turn < 10; ++turn) {
            if (mZub->GetNotificationQueue()->IsEmpty() && mHelper->GetNotificationQueue()->IsEmpty())
                return;
            mZub->GetNotificationQueue()->Dispatch();
            mHelper->GetNotificationQueue()->Dispatch();
        }
    }
    // The dialog's next answer; none cancels it.
    void Answer(const std::optional<std::string>& path) {
        Poco::File answer(mBin + "answer");
        if (answer.exists())
            answer.remove();
        if (path)
            WriteText(mBin + "answer", *path + "\n");
    }
    // Lists the arguments of all runs so far, one element per line of the record. An empty result
    // means that the program was not run.
    std::vector<std::string> DialogArgs(const std::string& program = "zenity") {
        return Split(ReadText(mBin + program + ".args"), '\n');
    }
    // The dialog's argument proposing the file name in the documents folder the program reports,
    // where a request that names only the file opens its dialog.
    std::string Proposed(const std::string& name) const {
        // The expected text is built from the folder the program reports, so it follows the
        // temporary user folder of the test.
        return "--filename=" + v::JoinPath(mZub->GetDocPath(), name);
    }
    // Compares whole arguments, so a proposal in another folder or with another extension does not
    // count.
    bool DialogWasAskedFor(const std::string& argument) {
        const std::vector<std::string> args = DialogArgs();
        return std::find(args.begin(), args.end(), argument) != args.end();
    }
    // Documents from a list like "A*,B,C!": a name, '*' when modified, '!' when it belongs to a
    // file in a missing folder, '?' when it was never saved. The first reuses the start-up document.
    void MakeDocuments(const std::string& list, size_t active) {
        // Needs a freshly started program: entry i of the list is applied to the document at index
        // i, which holds only while the start-up document is the single one.
        const std::vector<std::string> specs = Split(list, ',');
        for (size_t i = 0; i < specs.size(); ++i) {
            std::string name = specs[i];
            const bool modified = name.find('*') != std::string::npos;
            const bool missingFolder = name.find('!') != std::string::npos;
            const bool neverSaved = name.find('?') != std::string::npos;
            // Without a mark the search finds nothing and the whole name is kept. "A*!" gives "A"
            // with both flags set.
            name = name.substr(0, name.find_first_of("*!?"));
            if (i > 0)
                mZub->NewDocument();
            ZBDocument::Ptr document = mZub->GetDocuments()[i];
            const std::string path = (missingFolder ? mDir + "missing/" : mDir) + name + ".sndr";
            // Only the paths are set here and no file is written, so a file appears later only if
            // the test makes the program save.
            document->SetFilePath(path);
            if (!neverSaved)
                document->SetSavedPath(path);
            // The argument becomes the answer of HasChanges. It comes after the paths, so setting
            // those cannot alter the wanted state.
            document->StoreSnapshot(modified);
        }
        // Done last, so that creating the documents has no say in which one is active.
        mZub->SetActiveDocument(active);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const ZBDocument::Ptr& document : mZub->GetDocuments())
            names.push_back(document->GetName());
        return names;
    }
    // Calls the handler of the prompt directly instead of moving a pointer over the button, so the
    // result does not depend on the layout.
    void Press(v::GUIButton* button) {
        bool pressed = false;
        mZub->GetSavePrompt()->OnButton(button, pressed);
    }
    // Runs steps separated by ';': close (the File close command), tabN (the tab's close
    // request), quit, run, save, cancel, dontsave, escape.
    void Steps(const std::string& steps) {
        // The commands "close" and "quit" are only queued and need a later "run" to take effect. A
        // "tabN" step and the buttons act at once, which lets a table row place a request exactly
        // before or after an answer.
        for (const std::string& step : Split(steps, ';')) {
            if (step == "close") {
                mZub->GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::CLOSE));
            } else if (step.rfind("tab", 0) == 0) {
                // The number counts from 0, so "tab0" closes the first document.
                mZub->CloseDocument(Zub::CLOSE, std::stoul(step.substr(3)));
            } else if (step == "quit") {
                mZub->GetNotificationQueue()->Post(new v::QuitNotification(1));
            } else if (step == "run") {
                Run();
            } else if (step == "save") {
                Press(mZub->GetSavePrompt()->GetOKButton());
            } else if (step == "cancel") {
                Press(mZub->GetSavePrompt()->GetCancelButton());
            } else if (step == "dontsave") {
                Press(mZub->GetSavePrompt()->GetOtherButton());
            } else if (step == "escape") {
                // Goes through the key input of the GUI and not through the Cancel button, so the
                // case checks that the key leads to the same answer.
                mGUI->OnDisplayKey({v::Key::ESCAPE, 2, 0, 0.0});
                mGUI->OnDisplayKey({v::Key::ESCAPE, 0, 0, 0.0});
            } else {
                // This leaves only Steps, not the test that called it, so the checks after a
                // misspelt step still run and may fail as well.
                FAIL() << "unknown step " << step;
            }
        }
    }
    // The document the prompt asks about, empty while it is not shown.
    std::string PromptedFor() {
        // The prompt counts as shown only while it is the modal view, because the object may exist
        // without being on the screen.
        v::GUIDialogAlert* prompt = mZub->GetSavePrompt();
        if (prompt == nullptr || mGUI->GetModalView() != prompt)
            return std::string();
        // The text view keeps a line end after the last line.
        std::string text = prompt->GetMessageView()->GetText();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const std::string head = "The document '";
        const std::string tail = "' has been modified!\nDo you want to save your changes?";
        // The length is checked before the comparison, so that the start of the tail cannot fall
        // below zero. For "The document 'B' has been modified!" and the question after it, what
        // remains is "B".
        if (text.rfind(head, 0) != 0 || text.size() < head.size() + tail.size() ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
            return "unexpected text: " + text;
        return text.substr(head.size(), text.size() - head.size() - tail.size());
    }

    std::unique_ptr<testsupport::TempUserFolder> mUser;
    // Lives as long as the fixture, while TearDown already releases mUser, so the saved variables
    // are put back after the temporary user folder is gone.
    testsupport::EnvGuard mEnv;
    std::string mDir;
    std::string mBin;
    QuitLog mQuits;
    std::unique_ptr<DocumentsTestZub> mZub;
    std::unique_ptr<NotificationHelperImpl> mHelper;
    // Borrowed from the first window, so it is good only until TearDown destroys the application.
    v::GUI* mGUI = nullptr;
};

// --- Closing and quitting

struct CloseCase {
    const char* what;
    const char* documents;
    size_t active;
    // Read by Steps, so a row that ends without "run" shows the state while something may still be
    // queued.
    const char* steps;
    // Names in tab order after the steps. A quit closes nothing, so the documents are still listed
    // after it.
    std::vector<std::string> remaining;
    std::string activeName;
    // QUIT remains set after a quit has gone through. Cancelling the prompt or failing to save
    // brings it back to NONE.
    Zub::PendingCloseAction pending;
    std::vector<int> quits;    // kinds on the outgoing queue, in order
    std::string promptedFor;   // the prompt's document, empty when none is shown
    std::vector<bool> changes; // HasChanges of the remaining documents
};

// Each row starts a new program, builds the documents, runs the steps and compares the whole
// visible state: names, active document, pending action, quit requests, prompt and change marks.
// Comparing all of it shows side effects too, such as a withdrawn quit that leaves the active
// document where the prompt had moved it.
TEST_F(ZubDocumentsTest, CloseAndQuitFollowTheStateTable) {
    // Take "quit;run;dontsave;dontsave;run" with A clean and B and C modified. The quit activates
    // B and prompts for it, the first answer clears its mark and moves on to C, and the second
    // leaves nothing to ask about, so kind 1 is sent while all three documents stay open. In the
    // row with two close requests, the later ones are dropped while the first prompt waits, so no
    // second prompt is queued.
    const std::vector<CloseCase> cases = {
        {"an unmodified document closes at once",
         "A,B",
         0,
         "close;run",
         {"B"},
         "B",
         Zub::NONE,
         {},
         "",
         {false}},
        {"a modified document prompts",
         "A*,B",
         0,
         "close;run",
         {"A", "B"},
         "A",
         Zub::CLOSE,
         {},
         "A",
         {true, false}},
        {"a close request while the close prompt shows is ignored",
         "A*,B*",
         0,
         "close;run;tab1;close;run",
         {"A", "B"},
         "A",
         Zub::CLOSE,
         {},
         "A",
         {true, true}},
        {"Don't Save closes the document",
         "A*,B",
         0,
         "close;run;dontsave;run",
         {"B"},
         "B",
         Zub::NONE,
         {},
         "",
         {false}},
        {"Save writes the file and closes",
         "A*,B",
         0,
         "close;run;save;run",
         {"B"},
         "B",
         Zub::NONE,
         {},
         "",
         {false}},
        {"Cancel keeps the document",
         "A*,B",
         0,
         "close;run;cancel;run",
         {"A", "B"},
         "A",
         Zub::NONE,
         {},
         "",
         {true, false}},
        {"Escape answers Cancel",
         "A*,B",
         0,
         "close;run;escape;run",
         {"A", "B"},
         "A",
         Zub::NONE,
         {},
         "",
         {true, false}},
        {"a quit without changes quits at once",
         "A,B",
         1,
         "quit;run",
         {"A", "B"},
         "B",
         Zub::QUIT,
         {1},
         "",
         {false, false}},
        {"a quit prompts for the first modified document",
         "A,B*,C*",
         0,
         "quit;run",
         {"A", "B", "C"},
         "B",
         Zub::QUIT,
         {},
         "B",
         {false, true, true}},
        {"Don't Save on a quit goes on with the next modified document",
         "A,B*,C*",
         0,
         "quit;run;dontsave",
         {"A", "B", "C"},
         "C",
         Zub::QUIT,
         {},
         "C",
         {false, false, true}},
        {"the quit goes through when none is left, closing nothing",
         "A,B*,C*",
         0,
         "quit;run;dontsave;dontsave;run",
         {"A", "B", "C"},
         "C",
         Zub::QUIT,
         {1},
         "",
         {false, false, false}},
        {"Cancel withdraws the quit",
         "A*,B*",
         1,
         "quit;run;cancel;run",
         {"A", "B"},
         "A",
         Zub::NONE,
         {0},
         "",
         {true, true}},
        {"a quit while the close prompt shows becomes the quit",
         "A,B*",
         1,
         "close;run;quit;run;dontsave;run",
         {"A", "B"},
         "B",
         Zub::QUIT,
         {1},
         "",
         {false, false}},
        {"a saved document lets the quit go on",
         "A*",
         0,
         "quit;run;save;run",
         {"A"},
         "A",
         Zub::QUIT,
         {1},
         "",
         {false}},
        {"a failed save ends the quit and keeps the document modified",
         "A*!",
         0,
         "quit;run;save;run",
         {"A"},
         "A",
         Zub::NONE,
         {0},
         "",
         {true}},
        // Closing tabs with A, B, C open.
        {"closing A with C active keeps C",
         "A,B,C",
         2,
         "tab0",
         {"B", "C"},
         "C",
         Zub::NONE,
         {},
         "",
         {false, false}},
        {"closing the active C activates B",
         "A,B,C",
         2,
         "tab2",
         {"A", "B"},
         "B",
         Zub::NONE,
         {},
         "",
         {false, false}},
        {"closing a document before the active one keeps it active",
         "A,B,C,D",
         2,
         "tab0",
         {"B", "C", "D"},
         "C",
         Zub::NONE,
         {},
         "",
         {false, false, false}},
        {"closing the active A activates B",
         "A,B,C",
         0,
         "tab0",
         {"B", "C"},
         "B",
         Zub::NONE,
         {},
         "",
         {false, false}},
        {"closing the only document leaves an untitled one",
         "A",
         0,
         "tab0",
         {"Untitled"},
         "Untitled",
         Zub::NONE,
         {},
         "",
         {false}},
        {"an index beyond the list drops the close", "A*", 0, "tab3", {"A"}, "A", Zub::NONE, {}, "", {true}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp before the body, so every case first takes that
        // program down. The last one is left for the framework's own TearDown.
        TearDown();
        SetUp();
        MakeDocuments(c.documents, c.active);
        Steps(c.steps);
        EXPECT_EQ(Names(), c.remaining);
        // Stops here when there is no active document, as the next line reads its name.
        ASSERT_TRUE(mZub->GetActiveDocument());
        EXPECT_EQ(mZub->GetActiveDocument()->GetName(), c.activeName);
        EXPECT_EQ(mZub->GetPendingCloseAction(), c.pending);
        EXPECT_EQ(mQuits.kinds, c.quits);
        EXPECT_EQ(PromptedFor(), c.promptedFor);
        // No prompt waits behind the one shown.
        EXPECT_EQ(mGUI->GetModalQueueSize(), 0u);
        // Collected into one list, so that a failure shows the marks of all documents together.
        std::vector<bool> changes;
        for (const ZBDocument::Ptr& document : mZub->GetDocuments())
            changes.push_back(document->HasChanges());
        EXPECT_EQ(changes, c.changes);
    }
}

// The quit shortcut acts where it was typed (the menu bar delivers it to the application at
// once); its answer reaches the entry point's helper within the same turn, before the main loop
// looks for a quit, so the loop draws no frame of the window that goes. Cancel's withdrawal
// follows the same road, so the two keep their order.
TEST_F(ZubDocumentsTest, TheQuitAnswerReachesTheLoopsOwnerWithinTheTurn) {
    MakeDocuments("A*,B", 0);
    // Deliver calls the handlers at once instead of queueing. This test never calls Run, so
    // whatever is logged below got there without a turn of the loop.
    mZub->GetNotificationQueue()->Deliver(new v::QuitNotification(1));
    EXPECT_EQ(mQuits.kinds, std::vector<int>{}) << "a modified document prompts first";
    Press(mZub->GetSavePrompt()->GetCancelButton());
    // The withdrawal is sent even though no request had gone out yet, since the quit was held back
    // by the prompt.
    EXPECT_EQ(mQuits.kinds, std::vector<int>{0});
    EXPECT_FALSE(mHelper->IsQuitRequested());

    ZBDocument::Ptr first = mZub->GetDocuments()[0];
    // Clears the change mark so that the second quit has nothing to ask about.
    first->StoreSnapshot(false);
    mZub->GetNotificationQueue()->Deliver(new v::QuitNotification(1));
    EXPECT_EQ(mQuits.kinds, (std::vector<int>{0, 1}));
    EXPECT_TRUE(mHelper->IsQuitRequested());
    // The request was already handled by the helper. If it had been queued instead, the loop would
    // learn of it only in its next turn.
    EXPECT_TRUE(mHelper->GetNotificationQueue()->IsEmpty()) << "nothing waits for the next dispatch";
}

TEST_F(ZubDocumentsTest, AFailedSaveKeepsThePathsAndTheChanges) {
    // The mark for a missing folder makes the write fail, while the saved path is set, so Save
    // tries that path without asking for a file.
    MakeDocuments("A*!,B", 0);
    const std::string path = mDir + "missing/A.sndr";
    Steps("close;run;save;run");
    // Index 0 is still the same document, because a close whose save fails does not go on to
    // remove it.
    const ZBDocument::Ptr document = mZub->GetDocuments()[0];
    EXPECT_EQ(document->GetFilePath(), path);
    // The saved path was already set before the attempt, so this shows that a failure does not
    // clear it.
    EXPECT_EQ(document->GetSavedPath(), path);
    EXPECT_TRUE(document->HasChanges());
    EXPECT_EQ(mZub->GetPendingCloseAction(), Zub::NONE);
    EXPECT_FALSE(Poco::File(path).exists());
}

// --- Saving through the dialog

struct SaveAsCase {
    const char* what;
    // Held relative, because each case runs SetUp again and gets a new folder. The full path can
    // be put together only after that.
    std::optional<std::string> answer; // inside the test's folder; none cancels
    std::string written;               // inside the test's folder; empty when nothing is
    std::vector<int> quits;
};

// Reaches the save dialog by way of a quit, so each row also shows what the outcome of the dialog
// does to the waiting quit: a written file lets it through as 1, a cancelled dialog withdraws it
// as 0.
TEST_F(ZubDocumentsTest, SaveAsProposesTheNameAndAppendsTheExtension) {
    const std::vector<SaveAsCase> cases = {
        {"a bare name gets the extension", "x", "x.sndr", {1}},
        {"the extension is found in any letter case, so a listed name is saved over",
         "X.SNDR",
         "X.SNDR",
         {1}},
        {"a name with the extension is kept", "y.sndr", "y.sndr", {1}},
        {"a cancelled dialog withdraws the quit", std::nullopt, "", {0}},
    };
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Created after SetUp, so messages from start-up are not in it.
        testsupport::LogCapture log("zb");
        // The start-up document was never saved: Save on the quit prompt asks for a file.
        mZub->GetActiveDocument()->StoreSnapshot(true);
        Answer(c.answer ? std::optional<std::string>(mDir + *c.answer) : std::nullopt);
        Steps("quit;run;save;run");
        // In the documents folder the program reports, not in its working directory.
        EXPECT_TRUE(DialogWasAskedFor(Proposed("Untitled.sndr")));
        EXPECT_EQ(mQuits.kinds, c.quits);
        const ZBDocument::Ptr document = mZub->GetActiveDocument();
        // An empty name stands for the cancelled dialog. The document must then look as if Save
        // had not been pressed.
        if (c.written.empty()) {
            EXPECT_TRUE(log.Contains("OnFileNotification: CANCEL"));
            EXPECT_EQ(mZub->GetPendingCloseAction(), Zub::NONE);
            EXPECT_TRUE(document->GetSavedPath().empty());
            EXPECT_TRUE(document->HasChanges());
        } else {
            const std::string target = mDir + c.written;
            const std::string bytes = ReadText(target);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78); // a zlib stream
            // Both paths move to the file as it was written, including an extension that was
            // added: the answer "x" ends in "x.sndr".
            EXPECT_EQ(document->GetFilePath(), target);
            EXPECT_EQ(document->GetSavedPath(), target);
            EXPECT_FALSE(document->HasChanges());
        }
    }
}

TEST_F(ZubDocumentsTest, SaveWritesADocumentOfItsOwnFileWithoutAsking) {
    MakeDocuments("A*", 0);
    // Command 2 is Save. The document has a saved path, so it is written there although no such
    // file exists yet.
    mZub->GetNotificationQueue()->Post(new ZBFileMenuNotification(2));
    Run();
    EXPECT_TRUE(DialogArgs().empty());
    EXPECT_FALSE(mZub->GetActiveDocument()->HasChanges());
    // Reads the file back through the loader, which shows that it is a complete document and not
    // merely present.
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLFile(mDir + "A.sndr").size(), 1u);

    // Save as always asks, proposing the document's name.
    Answer(std::nullopt);
    mZub->GetNotificationQueue()->Post(new ZBFileMenuNotification(3));
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed("A.sndr")));
}

// --- Opening

TEST_F(ZubDocumentsTest, AMissingFileShowsTheErrorAndChangesNothing) {
    const std::string text = "Error opening document.\nThe file might be corrupted or can't be accessed.";
    // Two missing files with extensions the program opens and one with another extension. All
    // three must end in the same message.
    for (const std::string& path : {mDir + "gone.sndr", mDir + "notes.txt", mDir + "gone.sondrell"}) {
        SCOPED_TRACE(path);
        mZub->GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::OPEN, path));
        Run();
        // Only the start-up document is left, so a failed open adds no empty tab.
        EXPECT_EQ(Names(), std::vector<std::string>{"Untitled"});
        EXPECT_FALSE(mZub->IsLoading());
        v::GUIDialogAlert* error = mZub->GetErrorDialog();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(mGUI->GetModalView(), error);
        EXPECT_EQ(error->GetTitleLabel()->GetText(), "Error");
        // The text view adds a line end after the last line, hence the one in the expected text.
        EXPECT_EQ(error->GetMessageView()->GetText(), text + "\n");
        EXPECT_FALSE(error->GetCancelButton()->IsVisible());
        EXPECT_FALSE(error->GetOtherButton()->IsVisible());
        EXPECT_TRUE(error->GetOKButton()->IsVisible());
        // Closed before the next path, so that its check cannot be met by the dialog of this one.
        mGUI->CloseModal(nullptr);
    }
    // The program goes on: a new document still opens.
    mZub->GetNotificationQueue()->Post(new v::NewNotification());
    Run();
    EXPECT_EQ(mZub->GetDocuments().size(), 2u);
}

// Covers the three messages about files: a warning with the document still opened, a failed save
// and a failed load. Each must appear as a modal view of the window while Update and Render keep
// working.
TEST_F(ZubDocumentsTest, TheLoadersMessagesShowInTheAppsAlertWhileFramesGoOn) {
    // The version number 7 is what draws the warning. The second file is cut off inside a tag, so
    // it cannot be parsed whatever its version says.
    WriteText(mDir + "newer.sndr", "<zubml version='7'><node type='FADER'/></zubml>");
    WriteText(mDir + "broken.sndr", "<zubml version='6'><node");
    struct Case {
        const char* what;
        std::function<void()> act;
        // A function and not a pointer, because the alert may not exist until the act of the case
        // has run.
        std::function<v::GUIDialogAlert*()> alert;
        const char* title;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"a document of a newer version",
         [&] {
             mZub->GetNotificationQueue()->Post(
                 new v::FileNotification(v::FileNotification::OPEN, mDir + "newer.sndr"));
             Run();
         },
         [&] { return mZub->GetWarningDialog(); }, "Warning",
         "This document was created with a newer version of Sondrell and might not load properly."},
        {"a failed save", [&] { mZub->SaveDocument(mDir + "missing/A.sndr"); },
         [&] { return mZub->GetErrorDialog(); }, "Error", "The document could not be saved to '"},
        {"a failed load",
         [&] {
             mZub->GetNotificationQueue()->Post(
                 new v::FileNotification(v::FileNotification::OPEN, mDir + "broken.sndr"));
             Run();
         },
         [&] { return mZub->GetErrorDialog(); }, "Error", "Error opening document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the alert of the previous case. Otherwise the new one could wait behind it and
        // the modal check would see the wrong view.
        mGUI->CloseModal(nullptr);
        c.act();
        v::GUIDialogAlert* alert = c.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(mGUI->GetModalView(), alert);
        EXPECT_EQ(alert->GetTitleLabel()->GetText(), c.title);
        // Only the beginning is compared, since the message about a failed save goes on with the
        // path.
        EXPECT_EQ(alert->GetMessageView()->GetText().rfind(c.shown, 0), 0u)
            << alert->GetMessageView()->GetText();
        EXPECT_FALSE(alert->GetCancelButton()->IsVisible());
        EXPECT_FALSE(alert->GetOtherButton()->IsVisible());
        // No message box program ran beside the loop.
        EXPECT_TRUE(DialogArgs().empty());
        // The loop goes on: frames are drawn with the alert shown.
        for (int frame = 0; frame < 3; ++frame) {
            mZub->Update();
            mZub->Render();
        }
        EXPECT_EQ(mGUI->GetModalView(), alert);
        // A width above zero shows that the alert was laid out by the frames and is not merely
        // registered as modal.
        EXPECT_GT(alert->GetFrame().w, 0.0f);
    }
    mGUI->CloseModal(nullptr);
}

TEST_F(ZubDocumentsTest, AnOpenFileIsShownInsteadOfReadAgain) {
    MakeDocuments("A,B", 1);
    const std::string path = mDir + "A.sndr";
    // MakeDocuments sets only the paths, so the file has to be written for the program to find it
    // on disk.
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(mZub->GetDocuments()[0], path, true));
    // Kept as a plain address to compare identity. A document read again would have the same name
    // but another address.
    const ZBDocument* first = mZub->GetDocuments()[0].get();

    // The same file by its path and by another spelling of it.
    for (const std::string& spelling : {path, mDir + "../work/A.sndr"}) {
        SCOPED_TRACE(spelling);
        // Makes B active before each load, so that the move to A can be seen.
        mZub->SetActiveDocument(1);
        mZub->LoadDocument(spelling);
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(mZub->GetActiveDocument().get(), first);
    }

    // A copy of it elsewhere is another file.
    Poco::File(mDir + "copy").createDirectories();
    // Copying to a folder keeps the file name, so the new document is also called "A" and only its
    // folder tells the two apart.
    Poco::File(path).copyTo(mDir + "copy/");
    mZub->LoadDocument(mDir + "copy/A.sndr");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(mZub->GetActiveIndex(), 2u);
}

// A path relative to the working directory went into Open Recent as written: the list named one
// file twice, and the relative entry failed from another directory.
TEST_F(ZubDocumentsTest, OpenRecentKeepsTheAbsolutePathOfAFileOpenedByARelativeOne) {
    MakeDocuments("A", 0);
    const std::string path = mDir + "A.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(mZub->GetDocuments()[0], path, true));
    // Relative to the working directory of the test process, the same base the program uses to
    // make it absolute.
    const std::string relative = std::filesystem::relative(path).string();
    // These two checks make sure that the test starts from a truly relative path, without which
    // the rest would prove nothing.
    ASSERT_NE(relative, path);
    ASSERT_FALSE(Poco::Path(relative).isAbsolute());
    mZub->LoadDocument(relative);
    ASSERT_NE(mZub->GetMenubar(), nullptr);
    ASSERT_FALSE(mZub->GetMenubar()->GetRecentFiles().empty());
    // The newest entry is at the front, and it must be the absolute form although the relative one
    // was passed in.
    EXPECT_EQ(mZub->GetMenubar()->GetRecentFiles().front(), path);
    EXPECT_EQ(mZub->GetActiveDocument()->GetFilePath(), path);
    // Opening the file again by its full path must not add a second entry, which the count below
    // confirms.
    mZub->LoadDocument(path);
    const std::vector<std::string>& recent = mZub->GetMenubar()->GetRecentFiles();
    EXPECT_EQ(std::count(recent.begin(), recent.end(), path), 1);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), relative), 0);
}

TEST_F(ZubDocumentsTest, TheAutosaveFileRestoresModifiedDocumentsWithoutTheirMarks) {
    std::vector<ZBDocument::Ptr> saved;
    for (const char* name : {"One", "Two"}) {
        ZBDocument::Ptr document(new ZBDocument());
        // One autosave file holds several documents, so each carries its own path and the active
        // mark as properties of its root. They are marks for restoring only and must be gone from
        // the opened documents.
        document->GetRoot()->SetProperty("metaFilePath", std::string("/home/user/") + name + ".sndr");
        document->GetRoot()->SetProperty("metaActive", std::string(name) == "Two");
        saved.push_back(document);
    }
    const std::string autosave = mUser->Path() + "/config/" SONDRELL_PRODUCT_NAME "/autosave.sndr";
    // The restore applies to the program's own autosave path, so the test first makes sure that it
    // writes to exactly that one.
    ASSERT_EQ(autosave, v::JoinPath(mZub->GetConfPath(), "autosave.sndr"));
    ASSERT_TRUE(ZBDocumentLoader::SaveToXML(saved, autosave, true));

    mZub->LoadDocument(autosave);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Untitled", "One", "Two"}));
    // "Two" carries the active mark and stands after the start-up document and "One", which makes
    // its index 2.
    EXPECT_EQ(mZub->GetActiveIndex(), 2u);
    for (size_t i : {1u, 2u}) {
        const ZBDocument::Ptr document = mZub->GetDocuments()[i];
        EXPECT_TRUE(document->HasChanges());
        // Changed and without a saved path, a restored document makes Save ask for a file instead
        // of writing over the original unasked.
        EXPECT_TRUE(document->GetSavedPath().empty());
        EXPECT_FALSE(document->GetRoot()->HasProperty("metaFilePath"));
        EXPECT_FALSE(document->GetRoot()->HasProperty("metaActive"));
    }
    // The old path is still known as the file path, so the document keeps its name.
    EXPECT_EQ(mZub->GetDocuments()[1]->GetFilePath(), "/home/user/One.sndr");
}

TEST_F(ZubDocumentsTest, AFileOfTwoDocumentsOpensBothAndActivatesTheLast) {
    // Switched on here, so that the missing dialog below is due to the number of documents and not
    // to the setting.
    mZub->GetConfig().SetBool("general.comments.show", true);
    std::vector<ZBDocument::Ptr> saved{new ZBDocument(), new ZBDocument()};
    saved[0]->GetRoot()->SetProperty("metaComments", std::string("read me"));
    const std::string path = mDir + "Pair.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveToXML(saved, path, true));
    mZub->LoadDocument(path);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Untitled", "Pair", "Pair"}));
    EXPECT_EQ(mZub->GetActiveIndex(), 2u);
    for (size_t i : {1u, 2u}) {
        // Both documents point to the one file they came from.
        EXPECT_EQ(mZub->GetDocuments()[i]->GetSavedPath(), path);
        EXPECT_FALSE(mZub->GetDocuments()[i]->HasChanges());
    }
    // Two documents: the comments are not offered.
    Run();
    EXPECT_EQ(mZub->GetCommentsDialog(), nullptr);

    // One document with comments offers them.
    const std::string single = mDir + "Single.sndr";
    // Writes the same commented document to a file of its own, so the only difference from the
    // load above is the number of documents.
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(saved[0], single, true));
    mZub->LoadDocument(single);
    Run();
    ASSERT_NE(mZub->GetCommentsDialog(), nullptr);
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetCommentsDialog());

    // A file whose document names its creator opens the dialog only while the setting is on.
    mGUI->CloseModal(nullptr);
    ZBDocument::Ptr creatorDocument(new ZBDocument());
    creatorDocument->GetRoot()->SetProperty("metaCreator", std::string("Bob"));
    const std::string byBob = mDir + "ByBob.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(creatorDocument, byBob, true));
    mZub->GetConfig().SetBool("general.comments.show", false);
    mZub->LoadDocument(byBob);
    Run();
    // No modal view at all, although the comments dialog already exists from the load before.
    EXPECT_EQ(mGUI->GetModalView(), nullptr);
    mZub->GetConfig().SetBool("general.comments.show", true);
    // Needs another file name, because loading a file that is already open only activates its
    // document and would not offer the dialog.
    const std::string byBobAgain = mDir + "ByBobAgain.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(creatorDocument, byBobAgain, true));
    mZub->LoadDocument(byBobAgain);
    Run();
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetCommentsDialog());
}

// Builds a file of the old format in memory, a zip archive with one "index.xml", and opens it by
// dropping it on the window.
TEST_F(ZubDocumentsTest, ALegacyLayoutOpensUnderItsNewNameAndSaveAsksForAFile) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><layout version=\"8\">"
                            "<tabpage name=\"1\"><control name=\"f\" type=\"faderh\"/></tabpage></layout>";
    std::ostringstream zip;
    {
        // The second argument says that the output can seek, which holds for a string stream.
        Poco::Zip::Compress compress(zip, true);
        std::istringstream in(xml);
        compress.addFile(in, Poco::DateTime(), Poco::Path("index.xml", Poco::Path::PATH_UNIX),
                         Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_NORMAL);
        // Closing writes the directory at the end of the archive, so it must happen before the
        // bytes are taken from the stream.
        compress.close();
    }
    WriteText(mDir + "Live.sondrell", zip.str());

    // Dropped on the window, with a file that is no document.
    std::vector<std::string> dropped{mDir + "Live.sondrell", mDir + "nothing.sndr"};
    // The second path names no file. It must not add a document or stop the first one from
    // opening.
    EXPECT_FALSE(mZub->OnFilesDropped(nullptr, dropped));
    ASSERT_EQ(Names(), (std::vector<std::string>{"Untitled", "Live"}));
    const ZBDocument::Ptr document = mZub->GetActiveDocument();
    // The document takes the new extension, "Live.sondrell" becoming "Live.sndr", but it has no
    // saved path and nothing is written. Save therefore has to ask, as the end of the test shows.
    EXPECT_EQ(document->GetFilePath(), mDir + "Live.sndr");
    EXPECT_TRUE(document->GetSavedPath().empty());
    EXPECT_FALSE(Poco::File(mDir + "Live.sndr").exists());

    Answer(std::nullopt);
    // Clears the window of an alert left by the drop, so that the command starts without a modal
    // view.
    mGUI->CloseModal(nullptr);
    mZub->GetNotificationQueue()->Post(new ZBFileMenuNotification(2));
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed("Live.sndr")));
}

TEST_F(ZubDocumentsTest, AStockLayoutOpensUnderTheDocumentsFolderWithoutAFile) {
    const std::vector<std::string> names = ZBStockLayouts::GetFileNames();
    ASSERT_FALSE(names.empty());
    mZub->GetNotificationQueue()->Post(new ZBStockMenuNotification(names.front()));
    // Queued right behind the valid one, so the checks below cover both: the unknown name must add
    // no document and leave no loading state behind.
    mZub->GetNotificationQueue()->Post(new ZBStockMenuNotification("No Such Layout.sndr"));
    Run();
    ASSERT_EQ(mZub->GetDocuments().size(), 2u);
    const ZBDocument::Ptr document = mZub->GetActiveDocument();
    // The path combines the documents folder and the name of the layout. It gives the document its
    // name, while the empty saved path keeps Save from writing there unasked.
    EXPECT_EQ(document->GetFilePath(), v::JoinPath(mZub->GetDocPath(), names.front()));
    EXPECT_TRUE(document->GetSavedPath().empty());
    EXPECT_FALSE(document->HasChanges());
    EXPECT_FALSE(mZub->IsLoading());

    Answer(std::nullopt);
    mZub->GetNotificationQueue()->Post(new ZBFileMenuNotification(2));
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed(document->GetName() + ".sndr")));
}

// --- Exports

TEST_F(ZubDocumentsTest, ExportsProposeTheirNamesAndWriteWithoutTouchingTheDocument) {
    // XML: the document's name, written plain, paths and saved state unchanged.
    Answer(mDir + "plain.xml");
    // Command 1 exports XML. The result starts with "<", unlike a saved document, which is
    // compressed, and the loader reads both forms.
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(1));
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed("Untitled.xml")));
    const std::string xml = ReadText(mDir + "plain.xml");
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(xml[0], '<');
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLFile(mDir + "plain.xml").size(), 1u);
    // An export is no save, so the start-up document still has no path.
    EXPECT_TRUE(mZub->GetActiveDocument()->GetFilePath().empty());
    EXPECT_TRUE(mZub->GetActiveDocument()->GetSavedPath().empty());

    // The mapping overview: nothing without the dialog.
    Poco::File(mBin + "zenity.args").remove();
    MakeDocuments("Live", 0);
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(2));
    Run();
    EXPECT_TRUE(DialogArgs().empty());

    // From the OSC tab: the name, the kind and ".csv"; the visible table is written, LF between
    // lines and none after the last.
    for (const char* name : {"fader", "xy"}) {
        // Two controls with one OSC message each give the table two rows, which with the header
        // makes the three lines counted below.
        ZBControl::Ptr control = ZBControlFactory::CreateControl(ZBControlType::FADER);
        control->SetName(name);
        mZub->GetActiveDocument()->GetRoot()->AddChild(control);
        ZBControlFactory::AddOSCMessage(control);
    }
    mZub->GetNotificationQueue()->Post(new ZBMappingOverviewDialogNotification());
    Run();
    ZBDialogMappingOverview* overview = mZub->GetMappingOverviewDialog();
    ASSERT_NE(overview, nullptr);
    // The tab decides which table is exported and the word in the proposed name, here "osc".
    overview->SetCurrentTab(1);
    Answer(mDir + "map.csv");
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(2));
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed("Live-osc.csv")));
    const std::string csv = ReadText(mDir + "map.csv");
    // Compared with the text of the dialog itself, so the file must hold the table that is shown.
    // The checks below then fix the header, both rows and the missing line end.
    EXPECT_EQ(csv, overview->ToCSV());
    EXPECT_EQ(Split(csv, '\n').size(), 3u);
    EXPECT_EQ(csv.rfind("Control;Trg.;Address;Arguments;Con.\n/fader;", 0), 0u);
    EXPECT_NE(csv.find("\n/xy;"), std::string::npos);
    EXPECT_NE(csv.back(), '\n');
    // The extension for documents must not be added to the name of an export.
    EXPECT_FALSE(Poco::File(mDir + "map.csv.sndr").exists());

    // A file that cannot be replaced is named in the Error alert and keeps its old bytes.
    const v::ReplaceFileFault previous =
        v::SetReplaceFileFault([](const std::string&) { return std::string("write failed: disk full"); });
    WriteText(mDir + "map.csv", "old;bytes\r\n");
    mGUI->CloseModal(nullptr);
    Answer(mDir + "map.csv");
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(2));
    Run();
    // Put back before the checks, because a failed assertion returns from the test and would leave
    // the hook active for the tests that follow.
    v::SetReplaceFileFault(previous);
    EXPECT_EQ(ReadText(mDir + "map.csv"), "old;bytes\r\n");
    ASSERT_NE(mZub->GetErrorDialog(), nullptr);
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetErrorDialog());
    EXPECT_NE(mZub->GetErrorDialog()->GetMessageView()->GetText().find(mDir + "map.csv"), std::string::npos);
    mGUI->CloseModal(nullptr);

    // The dialog's own export button, pressed while the dialog shows, asks for the same.
    mZub->GetNotificationQueue()->Post(new ZBMappingOverviewDialogNotification());
    Run();
    ASSERT_EQ(mGUI->GetModalView(), overview);
    // Selected again after reopening, so the expected name does not depend on the tab the dialog
    // opens with.
    overview->SetCurrentTab(1);
    Poco::File(mBin + "zenity.args").remove();
    Answer(std::nullopt);
    bool pressed = false;
    overview->OnButton(overview->GetOtherButton(), pressed);
    Run();
    EXPECT_TRUE(DialogWasAskedFor(Proposed("Live-osc.csv")));
    // The cancelled dialog wrote nothing.
    EXPECT_EQ(ReadText(mDir + "map.csv"), "old;bytes\r\n");
}

TEST_F(ZubDocumentsTest, ScreenshotsGetNamesOfTheirOwnInTheDocumentsFolder) {
    const std::string folder = mZub->GetDocPath();
    // The folder is removed first, so the first picture also shows that it is created when
    // missing.
    Poco::File(folder).remove(true);
    // Four pixels of four bytes for a picture of 2 by 2. The last one is partly transparent, so a
    // lost or premultiplied alpha channel would change its bytes.
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(mZub->WriteScreenshot(pixels, 2, 2));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(path.empty());
        // Both sides go through the path class, so they are written the same way, with a slash at
        // the end.
        EXPECT_EQ(Poco::Path(path).parent().toString(), Poco::Path(folder + "/").toString());
        EXPECT_EQ(Poco::Path(path).getFileName().rfind("Sondrell ", 0), 0u);
        const std::string png = ReadText(path);
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(v::DecodePNG(png.data(), png.size(), width, height, rgba));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(rgba, pixels);
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    EXPECT_NE(paths[0], paths[2]);
    // Two shots in one second: the second is numbered.
    const std::string first = paths[0].substr(0, paths[0].size() - 4);
    // The clock can move on between the shots, and then the names differ without a number. Only
    // when the stem is the same must the second end in " (2).png".
    if (paths[1].rfind(first, 0) == 0) {
        EXPECT_EQ(paths[1], first + " (2).png");
    }
}

TEST_F(ZubDocumentsTest, AScreenshotIsTheActiveDocumentAtItsOwnSize) {
    const std::string folder = mZub->GetDocPath();
    // Emptied so that the one file listed below must be the new picture.
    if (Poco::File(folder).exists())
        Poco::File(folder).remove(true);
    // The window is not the document's size: the picture still is.
    mZub->ExportScreenshot();
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    ASSERT_EQ(names.size(), 1u);
    const std::string png = ReadText(folder + "/" + names[0]);
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(v::DecodePNG(png.data(), png.size(), width, height, rgba));
    // 640 by 860 is the default size of a new document, which the start-up document has.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 860);
}

TEST_F(ZubDocumentsTest, AScreenshotWithoutPixelsOrPlaceIsReportedAndWritesNothing) {
    // The slash at the end is made certain first and then cut off, because the last case needs the
    // bare name to put a plain file in place of the folder.
    const std::string folder = Poco::Path(mZub->GetDocPath()).makeDirectory().toString();
    ASSERT_EQ(folder.back(), '/');
    const std::string asFile = folder.substr(0, folder.size() - 1);
    struct Case {
        const char* what;
        std::function<std::string()> shoot;
        const char* shown;
    };
    // The first case goes through the whole export, which returns no path, so its function gives
    // back an empty string itself. The second passes 12 bytes where 2 by 2 pixels need 16. The
    // third puts a file where the folder belongs and must stay last, as it is not undone.
    const std::vector<Case> cases = {
        {"the play view gives no pixels",
         [&] {
             // Larger than any render texture: the play view refuses to read it back.
             mZub->GetActiveDocument()->GetRoot()->SetFrame(v::Rectangle<float>(0, 0, 50000, 50000));
             mZub->ExportScreenshot();
             return std::string();
         },
         "The screenshot could not be taken."},
        {"fewer pixels than the size",
         [&] { return mZub->WriteScreenshot(std::vector<uint8_t>(12, 0), 2, 2); },
         "The screenshot could not be taken."},
        {"the documents folder cannot be made",
         [&] {
             Poco::File(folder).remove(true);
             WriteText(asFile, "a file in the way");
             return mZub->WriteScreenshot(std::vector<uint8_t>(16, 0), 2, 2);
         },
         "The screenshot could not be saved to '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log("zb");
        // Closes the alert of the case before, so that the one checked below belongs to this case.
        mGUI->CloseModal(nullptr);
        EXPECT_EQ(c.shoot(), "");
        ASSERT_NE(mZub->GetErrorDialog(), nullptr);
        EXPECT_EQ(mGUI->GetModalView(), mZub->GetErrorDialog());
        EXPECT_EQ(mZub->GetErrorDialog()->GetMessageView()->GetText().rfind(c.shown, 0), 0u);
        EXPECT_TRUE(log.Mentions("screenshot") || log.Mentions("Screenshot"));
        std::vector<std::string> names;
        // Listing works only on a folder. In the last case a plain file stands there, and the list
        // then stays empty.
        if (Poco::File(asFile).exists() && Poco::File(asFile).isDirectory())
            Poco::File(asFile).list(names);
        EXPECT_TRUE(names.empty());
    }
}

TEST_F(ZubDocumentsTest, TheScreenshotRequestLastsUntilTaken) {
    EXPECT_FALSE(mZub->TakeScreenshotRequest());
    // Command 0 asks for a screenshot. Command 7 is unknown and must neither open a dialog nor
    // clear the waiting request.
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(0));
    mZub->GetNotificationQueue()->Post(new ZBExportNotification(7));
    Run();
    // Taking the request also clears it, so the second call finds none and one command leads to
    // one picture.
    EXPECT_TRUE(mZub->TakeScreenshotRequest());
    EXPECT_FALSE(mZub->TakeScreenshotRequest());
    EXPECT_TRUE(DialogArgs().empty());
}

// --- Commands

TEST_F(ZubDocumentsTest, DialogCommandsShowEachDialogModalAndKeepIt) {
    struct Case {
        const char* what;
        // Makes a new notification on each call, because a case posts twice and each post gets an
        // object of its own.
        std::function<v::Notification*()> make;
        std::function<v::GUIView*()> dialog;
    };
    const std::vector<Case> cases = {
        {"about", [] { return new v::AboutNotification(); }, [&] { return mZub->GetAboutView(); }},
        {"options", [] { return new v::PreferencesNotification(); }, [&] { return mZub->GetOptionsView(); }},
        {"mapping overview", [] { return new ZBMappingOverviewDialogNotification(); },
         [&] { return mZub->GetMappingOverviewDialog(); }},
        {"font viewer", [] { return new ZBFontViewerDialogNotification(); },
         [&] { return mZub->GetFontViewerDialog(); }},
        {"routing", [] { return new ZBRoutingDialogNotification(); },
         [&] { return mZub->GetRoutingDialog(); }},
        {"comments", [] { return new ZBCommentsDialogNotification(); },
         [&] { return mZub->GetCommentsDialog(); }},
        {"editor network", [] { return new ZBEditorNetworkDialogNotification(); },
         [&] { return mZub->GetEditorNetworkView(); }},
        {"file error", [] { return new ZBFileErrorNotification("Cannot read 'x'."); },
         [&] { return mZub->GetErrorDialog(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog does not exist before its first request.
        EXPECT_EQ(c.dialog(), nullptr);
        mZub->GetNotificationQueue()->Post(c.make());
        Run();
        v::GUIView* shown = c.dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(mGUI->GetModalView(), shown);
        // Escape closes it; the next request shows the same object.
        mGUI->OnDisplayKey({v::Key::ESCAPE, 2, 0, 0.0});
        mGUI->OnDisplayKey({v::Key::ESCAPE, 0, 0, 0.0});
        EXPECT_EQ(mGUI->GetModalView(), nullptr);
        mZub->GetNotificationQueue()->Post(c.make());
        Run();
        // Compares addresses: the dialog is kept when it closes and shown again, so state inside
        // it lasts from one showing to the next.
        EXPECT_EQ(c.dialog(), shown);
        EXPECT_EQ(mGUI->GetModalView(), shown);
        mGUI->CloseModal(nullptr);
    }
    // The error case ran last and shows that the text of the notification reaches the dialog.
    EXPECT_EQ(mZub->GetErrorDialog()->GetMessageView()->GetText(), "Cannot read 'x'.\n");
    // The about view opens on its first tab.
    mZub->GetAboutView()->GetTabPanel()->SelectTab(2);
    mZub->GetNotificationQueue()->Post(new v::AboutNotification());
    Run();
    EXPECT_EQ(mZub->GetAboutView()->GetTabPanel()->GetSelectedIndex(), 0);
    EXPECT_GE(mZub->GetAboutView()->GetTabPanel()->GetTabCount(), 3u);
}

TEST_F(ZubDocumentsTest, ThePrivacyLinkLeavesTheOptionsForTheAboutPolicyAndTheyReopenAsLeft) {
    mZub->GetNotificationQueue()->Post(new v::PreferencesNotification());
    Run();
    ZBOptionsView* options = mZub->GetOptionsView();
    ASSERT_NE(options, nullptr);
    auto* general = dynamic_cast<ZBOptionsGeneralView*>(options->GetPage(ZBOptionsView::GENERAL));
    ASSERT_NE(general, nullptr);
    v::VoidEventArg arg;
    // Fires the click event of the link directly. The about view must appear without a call to
    // Run, so the handler shows it at once.
    general->GetPrivacyLink()->Clicked.Notify(general->GetPrivacyLink(), arg);
    ASSERT_NE(mZub->GetAboutView(), nullptr);
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetAboutView());
    EXPECT_EQ(mZub->GetAboutView()->GetTabPanel()->GetSelectedIndex(), ZBAboutView::PRIVACY);
    mGUI->CloseModal(nullptr);
    mZub->GetNotificationQueue()->Post(new v::PreferencesNotification());
    Run();
    // The same options object comes back with its General page still selected, although it was
    // left through a link and not closed by the user.
    EXPECT_EQ(mGUI->GetModalView(), options);
    EXPECT_EQ(options->GetTabPanel()->GetSelectedIndex(), ZBOptionsView::GENERAL);
    mGUI->CloseModal(nullptr);
}

// The pages show the program's defaults and the command line's values, which stay in the store as
// given until a widget changes them.
TEST_F(ZubDocumentsTest, TheOptionsShowTheDefaultsAndTheCommandLine) {
    v::Config& config = mZub->GetConfig();
    // Sets the defaults once more, so that values from start-up do not mix with the two overrides
    // loaded next.
    ZBSetConfigDefaults(config);
    config.LoadFromString(ZBParseCommandLine({"--import.osc.touch=true", "--log.lines=0"}).overrides, {});
    mZub->GetNotificationQueue()->Post(new v::PreferencesNotification());
    Run();
    ZBOptionsView* options = mZub->GetOptionsView();
    ASSERT_NE(options, nullptr);
    auto* import = dynamic_cast<ZBOptionsPage*>(options->GetPage(ZBOptionsView::IMPORT));
    ASSERT_NE(import, nullptr);
    std::vector<std::string> ticked;
    // Collects the ticked keys in the order of the page's own list, which the expected list has to
    // follow.
    for (const std::string& key : ZBOptionsImportView::GetKeys()) {
        if (static_cast<v::GUICheckbox*>(import->GetWidget(key))->IsChecked())
            ticked.push_back(key);
    }
    // Five of these are on by default, and "import.osc.touch" is added by the command line.
    EXPECT_EQ(ticked,
              (std::vector<std::string>{"import.osc.vibrate", "import.osc.touch", "import.osc.visibility",
                                        "import.osc.position", "import.osc.size", "import.osc.color"}));
    auto* log = dynamic_cast<ZBOptionsPage*>(options->GetPage(ZBOptionsView::LOG));
    ASSERT_NE(log, nullptr);
    // The stepper shows 1 for a stored 0, as that lies below what it accepts. The next line makes
    // sure that showing the page did not write the 1 back.
    EXPECT_EQ(static_cast<v::GUIStepper<int>*>(log->GetWidget("log.lines"))->GetValue(), 1);
    EXPECT_EQ(config.GetInt("log.lines", -1), 0);
    mGUI->CloseModal(nullptr);
}

TEST_F(ZubDocumentsTest, ARegistrationMadeTwiceHandlesACommandOnce) {
    // SetUp has already registered the handlers, so this is the second time.
    mZub->RegisterCommandHandlers();
    mZub->GetNotificationQueue()->Post(new ZBFileErrorNotification("once"));
    Run();
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetErrorDialog());
    // A second handler would have queued the dialog a second time.
    EXPECT_EQ(mGUI->GetModalQueueSize(), 0u);
}

TEST_F(ZubDocumentsTest, TheActiveDocumentChangesAreAnnouncedAndTheSlotCanBeReplaced) {
    struct Counter {
        int count = 0;
        // Counts the events. It returns false for each of them, so the count rests only on how
        // often the event is raised.
        bool On(void*, v::VoidEventArg&) {
            ++count;
            return false;
        }
    } changes;
    mZub->ActiveDocumentChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&changes, &Counter::On));
    MakeDocuments("A,B", 0);
    // Building the documents changes the active one too, so counting starts afresh here.
    changes.count = 0;
    mZub->SetActiveDocument(1);
    EXPECT_EQ(changes.count, 1);
    // With two documents the valid indices are 0 and 1, so this call must change nothing and
    // announce nothing.
    mZub->SetActiveDocument(2);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(mZub->GetActiveIndex(), 1u);

    // Holds a reference of its own, which keeps the document alive after it has left the slot and
    // lets the test look at it.
    ZBDocument::Ptr replaced = mZub->GetActiveDocument();
    // Gives the document a child, so that clearing it on replacement would show in the number of
    // children.
    replaced->GetRoot()->AddChild(ZBControlFactory::CreateControl(ZBControlType::FADER));
    ZBDocument::Ptr other(new ZBDocument());
    other->SetFilePath(mDir + "Other.sndr");
    mZub->ReplaceActiveDocument(other);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Other"}));
    EXPECT_EQ(mZub->GetActiveDocument().get(), other.get());
    // The document that left the slot was released, not cleared.
    EXPECT_EQ(replaced->GetRefCount(), 1);
    EXPECT_EQ(replaced->GetRoot()->GetChildren().size(), 1u);
    // Replacing a document with itself must not release it on the way.
    mZub->ReplaceActiveDocument(mZub->GetActiveDocument());
    EXPECT_EQ(mZub->GetActiveDocument().get(), other.get());
    // An equal handler, made from the same object and method, finds the one to remove. It must go
    // before the local counter does, as the application lives on until TearDown.
    mZub->ActiveDocumentChanged.RemoveHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&changes, &Counter::On));
}

TEST_F(ZubDocumentsTest, ATextFieldWithTheFocusTakesTheEditingCommandsFirst) {
    // The reference keeps the field alive for the whole test, whatever the GUI does with its view.
    v::RefPtr<v::GUITextField> field(new v::GUITextField());
    mGUI->AddView(field.get());
    // The focus decides who gets the editing commands, so it is set and checked before any of them
    // is sent.
    mGUI->SetFocus(field.get());
    ASSERT_EQ(mGUI->GetFocusedView(), field.get());
    field->SetText("abc");
    const auto run = [&](v::Notification* notification) {
        mZub->GetNotificationQueue()->Post(notification);
        Run();
    };
    // The commands build on each other: Delete needs the selection, Undo brings back "abc" and
    // Redo removes it again. They are posted to the application's queue, so the test covers the
    // routing to the field as well.
    run(new v::SelectAllNotification());
    EXPECT_EQ(field->GetSelectedText(), "abc");
    run(new v::DeleteNotification());
    EXPECT_EQ(field->GetText(), "");
    run(new v::UndoNotification());
    EXPECT_EQ(field->GetText(), "abc");
    run(new v::RedoNotification());
    EXPECT_EQ(field->GetText(), "");
    // The documents are left alone.
    EXPECT_EQ(mZub->GetDocuments().size(), 1u);
}

TEST_F(ZubDocumentsTest, AnErrorShownWhileTheDialogShowsTakesItsTextAndShowsAgain) {
    mZub->ShowErrorDialog("first");
    mZub->ShowErrorDialog("second");
    EXPECT_EQ(mGUI->GetModalView(), mZub->GetErrorDialog());
    EXPECT_EQ(mZub->GetErrorDialog()->GetMessageView()->GetText(), "second\n");
    // The second call queues the same dialog behind itself, so it comes up once more after being
    // closed, by then with the second text.
    EXPECT_EQ(mGUI->GetModalQueueSize(), 1u);
}

TEST_F(ZubDocumentsTest, EditingCommandsActOnlyInTheEditor) {
    mZub->GetNotificationQueue()->Post(new v::NewNotification());
    Run();
    EXPECT_EQ(mZub->GetDocuments().size(), 2u);
    // Leaves the editor. The same New command that has just added a document must now do nothing.
    mZub->ToggleEditor();
    mZub->GetNotificationQueue()->Post(new v::NewNotification());
    Run();
    EXPECT_EQ(mZub->GetDocuments().size(), 2u);
    // The File close command is an editing command too.
    mZub->GetNotificationQueue()->Post(new v::FileNotification(v::FileNotification::CLOSE));
    Run();
    EXPECT_EQ(mZub->GetDocuments().size(), 2u);
}

TEST_F(ZubDocumentsTest, HelpAndContactOpenTheirWebPages) {
    // The browser is started on its own; wait for it to report.
    const auto opened = [&] {
        std::vector<std::string> args;
        testsupport::RepeatUntil([] {},
                                 [&] {
                                     args = DialogArgs("xdg-open");
                                     return !args.empty();
                                 },
                                 "xdg-open to be run");
        // Removes the record, so the next call waits for the next page and does not return the
        // address of this one.
        Poco::File log(mBin + "xdg-open.args");
        if (log.exists())
            log.remove();
        return args;
    };
    mZub->GetNotificationQueue()->Post(new v::HelpNotification());
    Run();
    std::vector<std::string> args = opened();
    ASSERT_EQ(args.size(), 1u);
    // Only the scheme and the end of the address are fixed here, which leaves the host open.
    EXPECT_EQ(args[0].substr(args[0].size() - std::string("/sondrell/manual").size()), "/sondrell/manual");
    EXPECT_EQ(args[0].rfind("https://", 0), 0u);

    mZub->GetNotificationQueue()->Post(new v::ContactNotification());
    Run();
    args = opened();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], mZub->GetContactURL(""));
}

TEST_F(ZubDocumentsTest, EscapeEndsALocalMessageTargetPick) {
    ZBDocument::Ptr document = mZub->GetActiveDocument();
    ZBControl::Ptr source = document->GetRoot();
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    // Puts the document into the state where the next click would choose the target of a local
    // message.
    document->BeginLocalMessageTarget(source, message);
    ASSERT_TRUE(document->IsPickingLocalTarget());
    v::Display::KeyEventData other{v::Key::ENTER, 2, 0, 0.0};
    // Another key must leave the pick running, so that ending it is tied to Escape and not to any
    // key.
    EXPECT_FALSE(mZub->OnKey(nullptr, other));
    EXPECT_TRUE(document->IsPickingLocalTarget());
    v::Display::KeyEventData escape{v::Key::ESCAPE, 2, 0, 0.0};
    // The result is false for both keys, so only the state of the document tells whether the pick
    // has ended.
    EXPECT_FALSE(mZub->OnKey(nullptr, escape));
    EXPECT_FALSE(document->IsPickingLocalTarget());
}

} // namespace
