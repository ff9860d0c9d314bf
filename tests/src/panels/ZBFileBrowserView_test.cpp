// The file browser over a folder of its own: which files it lists for each kind, what opening,
// saving, overwriting, New Document and Import post, the save names it refuses, the long press
// that opens the actions menu and the delete that removes exactly the long-pressed file, the
// active document's name in save mode, and a folder that is missing.

#include "panels/ZBFileBrowserView.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "files/ZBFileImportNotification.h"
#include "panels/ZBPostingHost_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the browser against real files in a temporary folder, with a clock the tests move by hand
// and a host that records what is posted and which errors are shown. A test shows the browser with
// ShowOpen or ShowSave, then calls the widgets' pointer and button handlers directly, so no real
// input or window is involved. Results are read from the rows, from the host's records, from the
// outgoing list that takes imports, and from the disk. The folder and the time are asked for
// through callbacks, so a test can change either after the browser is built.
class ZBFileBrowserViewTest : public g2dtest::RecordingTest {
protected:
    // Order matters here: the folder needs its files before a test lists it, and the callbacks
    // must be in the environment before the browser is constructed with it. The browser joins the
    // GUI last, once it has a frame.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        host.gui = gui;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zb_file_browser_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The names cover the listing rules between them: extensions in both cases, a hidden file
        // with a listed extension, a name without an extension, and one text file and one picture
        // for the kinds that list only those.
        for (const char* name : {"a.sndr", "B.SNDR", "c.xml", "d.sondrell", ".hidden.sndr", "notes.txt",
                                 "new_project", "picture.PNG"})
            std::ofstream(fs::path(folder) / name) << "x";
        // A directory with a document's extension, so a listing that looked only at names would
        // show it as a file.
        fs::create_directory(fs::path(folder) / "folder.sndr");
        ZBFileBrowserView::Environment environment;
        environment.folder = [this] { return folder; };
        environment.clock = [this] { return now; };
        // The false makes the pointer take over the reference that came with new instead of adding
        // one. Holding the notification here keeps it alive for the checks after the click.
        environment.postOutgoing = [this](v::Notification* notification) {
            outgoing.emplace_back(notification, false);
        };
        browser = ZBFileBrowserView::Ptr(new ZBFileBrowserView(host, nullptr, environment), false);
        browser->SetFrame({0.0f, 0.0f, 250.0f, 400.0f});
        gui->AddView(browser.get());
    }
    // A test may end with a dialog or a menu still open, so those are closed while the browser
    // behind them still exists. The browser is null when a test dropped it itself or when SetUp
    // stopped early, hence the check before RemoveView.
    void TearDown() override {
        gui->CloseModal(nullptr);
        gui->ClosePopups();
        if (browser)
            gui->RemoveView(browser.get());
        browser = nullptr;
        fs::remove_all(folder);
        g2dtest::RecordingTest::TearDown();
    }
    // The export_xml property is a marker: the browser is expected to carry the request's
    // properties into what it posts, and a test looks for it there.
    v::RefPtr<ZBFileNotification> Request(int32_t action, int32_t kind) {
        v::RefPtr<ZBFileNotification> request(new ZBFileNotification(action, "", kind), false);
        request->GetProperties()["export_xml"] = true;
        return request;
    }
    // Names come in child order, so comparing the result with a list checks the sorting as well as
    // the selection of files.
    std::vector<std::string> Rows() const {
        std::vector<std::string> names;
        for (v::GUIView* row : browser->GetList()->GetChildren())
            names.push_back(row->GetName());
        return names;
    }
    // A press and a release inside the button.
    void Click(v::GUIButton* button) {
        // A failed assertion here leaves only this helper. The calling test goes on, so later
        // expectations may fail as a consequence.
        ASSERT_NE(button, nullptr);
        button->OnPointerDown(0, 0, 0.0f, 0.0f);
        const v::Rectangle<float>& f = button->GetFrame();
        // The release has to be in GUI coordinates, while the frame is relative to the parent.
        // Converting the frame's own corner gives a point that counts as inside wherever the list
        // has placed the button.
        const glm::vec2 inside = button->ConvertToGUI({f.x, f.y});
        button->OnPointerUp(0, 0, inside.x, inside.y);
    }
    // Rows carry their file name as view name, so this reaches both rows and command buttons.
    // Where a file shares a command's name, as new_project does, FindButton gives the row, and the
    // command has to be looked up inside its own container.
    void Click(const std::string& name) { Click(browser->FindButton(name)); }
    // Hands the dialog the button as if it had been chosen, without going through pointer events.
    // The released flag is required by the call and its result is not used.
    void Answer(v::GUIDialog* dialog, v::GUIButton* button) {
        ASSERT_NE(dialog, nullptr);
        bool released = false;
        dialog->OnButton(button, released);
    }
    std::string Path(const std::string& name) const { return (fs::path(folder) / name).string(); }
    // Null when no file notification was posted, which is why tests assert on it before reading
    // the action or path.
    ZBFileNotification* LastFile() { return host.Last<ZBFileNotification>(); }

    guitest::WindowlessDisplay<400, 400> display;
    v::GUI* gui = nullptr;
    // Declared before the host because the host's initializer takes the world's document. Members
    // are destroyed in reverse order, so the browser, declared last, goes before the host, the
    // world and the display it uses.
    editortest::World world;
    // The browser's own host, apart from the world's: what the browser posts and shows reaches
    // only this one, and its active document is the world's.
    paneltest::PostingHost host{world.document.get()};
    std::string folder;
    // Milliseconds, moved only by the tests. Long presses can then be measured to the exact
    // millisecond without waiting.
    double now = 1000.0;
    std::vector<v::RefPtr<v::Notification>> outgoing;
    ZBFileBrowserView::Ptr browser;
};

TEST_F(ZBFileBrowserViewTest, EachKindListsItsFilesWithoutHiddenFilesOrFolders) {
    // Kind 9 stands for a kind the browser has no filter for: it lists the same files as kind 0
    // but offers no New Document. B.SNDR comes before a.sndr because names are compared by
    // character code, where capitals precede small letters.
    struct Case {
        int32_t kind;
        std::vector<std::string> rows;
        bool newDocument;
    };
    const Case cases[] = {
        {2, {"B.SNDR", "a.sndr", "c.xml", "d.sondrell"}, true},
        {0, {"B.SNDR", "a.sndr", "c.xml", "d.sondrell", "new_project", "notes.txt", "picture.PNG"}, true},
        {3, {"picture.PNG"}, false},
        {1, {"notes.txt"}, false},
        {4, {}, false},
        {9, {"B.SNDR", "a.sndr", "c.xml", "d.sondrell", "new_project", "notes.txt", "picture.PNG"}, false},
    };
    // One browser goes through all the kinds, so each ShowOpen must also clear the rows of the
    // kind before. Kind 4 matches nothing and must leave the list empty, not showing the picture
    // or text rows.
    for (const Case& c : cases) {
        browser->ShowOpen(c.kind, Request(v::FileNotification::OPEN, c.kind));
        EXPECT_EQ(Rows(), c.rows) << c.kind;
        EXPECT_EQ(browser->FindView("new")->IsVisible(), c.newDocument) << c.kind;
        EXPECT_TRUE(browser->FindView("import")->IsVisible());
        EXPECT_FALSE(browser->FindView("save")->IsVisible());
    }
    auto* row = browser->FindButton("a.sndr");
    EXPECT_EQ(row->GetLabel()->GetText(), "a.sndr");
    EXPECT_EQ(dynamic_cast<v::GUILabel*>(row->FindView("icon"))->GetText(), "\xee\xa4\xa4");
}

TEST_F(ZBFileBrowserViewTest, ARowClickedInOpenModeAsksToOpenItAndHides) {
    browser->ShowOpen(0, Request(v::FileNotification::OPEN, 0));
    // A file named like a command is a file.
    Click("new_project");
    ASSERT_NE(LastFile(), nullptr);
    EXPECT_EQ(LastFile()->GetAction(), v::FileNotification::OPEN);
    EXPECT_EQ(LastFile()->GetPath(), Path("new_project"));
    EXPECT_EQ(LastFile()->GetFileKind(), 0);
    // The marker set in Request arrives with the posted notification, so options given when the
    // browser was opened are not lost on the way.
    EXPECT_TRUE(LastFile()->GetProperties().at("export_xml").convert<bool>());
    EXPECT_FALSE(browser->IsVisible());

    // Showing the view again without ShowOpen keeps the open mode and the request it was given, so
    // the next click continues from the same state.
    browser->SetVisible(true);
    Click(dynamic_cast<v::GUIButton*>(browser->FindView("new")->FindView("new_project")));
    EXPECT_NE(host.Last<v::NewNotification>(), nullptr);
    EXPECT_FALSE(browser->IsVisible());
    // Import stays, and goes to the outgoing queue.
    browser->SetVisible(true);
    // The count is taken just before the click. An unchanged count together with one entry in
    // outgoing shows that the import took the other route and was not posted twice.
    const size_t posted = host.posted.size();
    Click(dynamic_cast<v::GUIButton*>(browser->FindView("import")->FindView("import_file")));
    EXPECT_EQ(host.posted.size(), posted);
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(dynamic_cast<ZBFileImportNotification*>(outgoing[0].get())->GetFileKind(), 0);
    EXPECT_TRUE(browser->IsVisible());
    Click(browser->GetCancelButton());
    EXPECT_FALSE(browser->IsVisible());
}

TEST_F(ZBFileBrowserViewTest, SavingANewNameAppendsTheExtensionAndAnExistingOneAsksFirst) {
    // With kind 2 the typed name abc has no extension, so the posted path ends in abc.sndr. No
    // such file exists, so the save is posted without a question.
    browser->ShowSave(2, "abc", Request(v::FileNotification::SAVE, 2));
    EXPECT_TRUE(browser->FindView("save")->IsVisible());
    EXPECT_FALSE(browser->FindView("new")->IsVisible());
    EXPECT_EQ(browser->GetNameField()->GetText(), "abc");
    Click("save_project");
    ASSERT_NE(LastFile(), nullptr);
    EXPECT_EQ(LastFile()->GetAction(), v::FileNotification::SAVE);
    EXPECT_EQ(LastFile()->GetPath(), Path("abc.sndr"));
    EXPECT_EQ(LastFile()->GetFileKind(), 2);
    EXPECT_FALSE(browser->IsVisible());

    // "a" is there as a.sndr: the dialog quotes the name as typed, Cancel posts nothing.
    host.posted.clear();
    browser->SetVisible(true);
    // The existence check has to be made on the completed name: a alone is not in the folder, but
    // a.sndr is.
    browser->GetNameField()->SetText("a");
    Click("save_project");
    v::GUIDialogAlert* dialog = browser->GetOverwriteDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gui->GetModalView(), dialog);
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Overwrite File");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Overwrite");
    EXPECT_EQ(
        dialog->GetMessageView()->GetText(),
        "Are you sure you want to overwrite 'a'?\n\nThe item already exists and will be replaced. You cannot "
        "undo this action.\n");
    Answer(dialog, dialog->GetCancelButton());
    EXPECT_TRUE(host.posted.empty());
    EXPECT_TRUE(browser->IsVisible());
    // The same question is raised again after Cancel. The pointer from the first time is still
    // used, so this relies on the browser keeping that dialog object between questions.
    Click("save_project");
    Answer(dialog, dialog->GetOKButton());
    ASSERT_NE(LastFile(), nullptr);
    EXPECT_EQ(LastFile()->GetPath(), Path("a.sndr"));
    EXPECT_FALSE(browser->IsVisible());

    // A listed upper-case name is saved over, not beside.
    host.posted.clear();
    // Clicking a row in save mode saves under that row's name. Its extension is recognised
    // whatever its case, so the path stays B.SNDR and does not become B.SNDR.sndr. The browser is
    // still hidden from the save above, which does not matter to handlers called directly.
    Click("B.SNDR");
    Answer(browser->GetOverwriteDialog(), browser->GetOverwriteDialog()->GetOKButton());
    ASSERT_NE(LastFile(), nullptr);
    EXPECT_EQ(LastFile()->GetPath(), Path("B.SNDR"));
}

TEST_F(ZBFileBrowserViewTest, NamesThatAreNotPlainFileNamesAreRefused) {
    browser->ShowSave(2, "x", Request(v::FileNotification::SAVE, 2));
    // An empty field is the one refused name that stays silent: nothing is posted and no error is
    // shown either.
    browser->GetNameField()->SetText("");
    Click("save_project");
    EXPECT_TRUE(host.posted.empty());
    EXPECT_TRUE(host.errors.empty());
    // The names cover path separators of both styles, an absolute path, the two dot entries,
    // leading dots with and without an extension, and blanks only. The name with a zero byte is
    // given its length of 3, because otherwise the string would end at the zero and become the
    // valid name a.
    for (const std::string& name :
         {std::string("../x"), std::string("a/b"), std::string("/etc/x"), std::string("."), std::string(".."),
          std::string("a\\b"), std::string("a\0b", 3), std::string(".hidden"), std::string(".x.sndr"),
          std::string(" "), std::string("   "), std::string(" \t ")}) {
        // Clearing the errors on each round makes the count of one below belong to this name
        // alone.
        host.errors.clear();
        browser->GetNameField()->SetText(name);
        Click("save_project");
        EXPECT_TRUE(host.posted.empty()) << name;
        ASSERT_EQ(host.errors.size(), 1u) << name;
        EXPECT_EQ(host.errors[0], "Invalid file name: '" + name + "'");
        EXPECT_EQ(gui->GetModalView(), nullptr);
        EXPECT_TRUE(browser->IsVisible());
    }
    // If the first name had been joined to the folder as it stands, ../x would have ended up as
    // x.sndr beside the test folder.
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "x.sndr"));
}

TEST_F(ZBFileBrowserViewTest, ASaveNameThatIsALinkIsRefusedAndNothingOutsideIsWritten) {
    char pattern[] = "/tmp/zb_file_browser_outside_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path outside = pattern;
    std::ofstream(outside / "target.sndr") << "outside";
    fs::create_symlink(outside / "target.sndr", Path("link.sndr"));
    // A link whose target does not exist. An existence check follows links and reports such an
    // entry as absent, so it would pass for a new name and the write would create the file at the
    // other end.
    fs::create_symlink(outside / "missing.sndr", Path("dangling.sndr"));
    // Starts with the closing quote of the name, so each expected message is the opening words,
    // the entry and this text joined together.
    const std::string refusal =
        "': it is a symbolic link, and a save here writes only inside the documents folder";

    browser->ShowSave(2, "x", Request(v::FileNotification::SAVE, 2));
    // The message names the entry on disk, not the text typed: typing link is answered with
    // link.sndr, because the check comes after the extension is added.
    struct Case {
        std::string typed;
        std::string entry;
    };
    // Typed without and with the extension, the link to a file and the one to nothing.
    for (const Case& c :
         {Case{"link", "link.sndr"}, Case{"link.sndr", "link.sndr"}, Case{"dangling", "dangling.sndr"}}) {
        host.errors.clear();
        browser->GetNameField()->SetText(c.typed);
        Click("save_project");
        EXPECT_TRUE(host.posted.empty()) << c.typed;
        ASSERT_EQ(host.errors.size(), 1u) << c.typed;
        EXPECT_EQ(host.errors[0], "Cannot save to '" + c.entry + refusal);
        EXPECT_EQ(gui->GetModalView(), nullptr) << c.typed;
        EXPECT_TRUE(browser->IsVisible());
    }
    // A listed link clicked in save mode.
    host.errors.clear();
    // The row exists because the links were made before ShowSave listed the folder. This way in
    // skips the name field and must still reach the same check.
    Click("link.sndr");
    EXPECT_TRUE(host.posted.empty());
    ASSERT_EQ(host.errors.size(), 1u);

    // The entry becomes a link while the overwrite question is shown.
    host.errors.clear();
    browser->GetNameField()->SetText("a");
    Click("save_project");
    v::GUIDialogAlert* dialog = browser->GetOverwriteDialog();
    ASSERT_NE(dialog, nullptr);
    // At the moment of the click a.sndr was an ordinary file, so the question was justified.
    // Swapping it now shows that the check is repeated when OK is given. The file has to be
    // removed first because create_symlink fails on an existing name.
    fs::remove(Path("a.sndr"));
    fs::create_symlink(outside / "target.sndr", Path("a.sndr"));
    Answer(dialog, dialog->GetOKButton());
    EXPECT_TRUE(host.posted.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Cannot save to 'a.sndr" + refusal);
    EXPECT_TRUE(browser->IsVisible());

    // The target still holds the text written at the start, so none of the attempts above wrote
    // through a link.
    std::ifstream in(outside / "target.sndr");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
    fs::remove_all(outside);
}

TEST_F(ZBFileBrowserViewTest, ALongPressOpensTheActionsAndDeleteRemovesThatFile) {
    browser->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    v::GUIButton* row = browser->FindButton("c.xml");
    row->OnPointerDown(0, 0, 0.0f, 0.0f);
    // The press began at 1000, so the clock now shows exactly the limit. The menu must stay closed
    // at the limit itself and open one millisecond later, which means the comparison is strictly
    // greater.
    now += ZBFileBrowserView::kLongPressMillis;
    browser->CheckLongPress();
    EXPECT_EQ(browser->GetActionsMenu()->GetParent(), nullptr);
    now += 1.0;
    browser->CheckLongPress();
    v::GUIMenu* menu = browser->GetActionsMenu();
    ASSERT_NE(menu->GetParent(), nullptr);
    // IndexOfItem gives a negative number for an item the menu lacks, so these lines check that
    // delete is offered and both exports are not.
    EXPECT_GE(menu->IndexOfItem("delete"), 0);
    EXPECT_LT(menu->IndexOfItem("export"), 0);
    EXPECT_LT(menu->IndexOfItem("export_xml"), 0);
    row->OnPointerCancel(0, 0, 0.0f, 0.0f);

    // Another button goes down before Delete is chosen.
    browser->FindButton("a.sndr")->OnPointerDown(0, 0, 0.0f, 0.0f);
    browser->FindButton("a.sndr")->OnPointerCancel(0, 0, 0.0f, 0.0f);
    // The handler reads the highlighted item, so it has to be set before the event is sent.
    menu->SetHighlightedItem(menu->IndexOfItem("delete"));
    v::VoidEventArg arg;
    menu->ItemSelected.Notify(menu, arg);
    v::GUIDialogAlert* dialog = browser->GetDeleteDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Delete File");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Delete");
    EXPECT_NE(dialog->GetMessageView()->GetText().find("'c.xml'"), std::string::npos);
    Answer(dialog, dialog->GetOKButton());
    EXPECT_FALSE(fs::exists(Path("c.xml")));
    EXPECT_TRUE(fs::exists(Path("a.sndr")));
    // The list is rebuilt after the delete without a call to Relist from the test.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B.SNDR", "a.sndr", "d.sondrell"}));
}

TEST_F(ZBFileBrowserViewTest, ARowHeldStillAsksForTheFrameThatOpensItsMenu) {
    browser->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    v::GUIButton* row = browser->FindButton("c.xml");
    row->OnPointerDown(0, 0, 0.0f, 0.0f);
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    // The frames the press itself asked for are drawn; then nothing moves.
    const double drawn = v::GetMillis();
    while (schedule.TakeFrame(drawn)) {
    }
    browser->CheckLongPress();
    EXPECT_EQ(browser->GetActionsMenu()->GetParent(), nullptr);
    // A frame is due by the end of the press, long before the idle refresh.
    EXPECT_TRUE(schedule.IsDue(v::GetMillis() + ZBFileBrowserView::kLongPressMillis + 1.0));
    row->OnPointerCancel(0, 0, 0.0f, 0.0f);
    // The schedule is shared by the whole process, so a frame left due here would reach later
    // tests.
    schedule.Reset();
}

TEST_F(ZBFileBrowserViewTest, APressReleasedInTimeOrOnAButtonOpensNoMenu) {
    browser->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    v::GUIButton* row = browser->FindButton("a.sndr");
    row->OnPointerDown(0, 0, 0.0f, 0.0f);
    // Far outside the row, so the press ends without a click. After that no amount of time may
    // turn it into a long press.
    row->OnPointerUp(0, 0, -100.0f, -100.0f);
    now += 5000.0;
    browser->CheckLongPress();
    EXPECT_EQ(browser->GetActionsMenu()->GetParent(), nullptr);
    // Cancel is held down and not released. Only rows have a file to act on, so holding this
    // button must not open the menu.
    browser->GetCancelButton()->OnPointerDown(0, 0, 0.0f, 0.0f);
    now += 5000.0;
    browser->CheckLongPress();
    EXPECT_EQ(browser->GetActionsMenu()->GetParent(), nullptr);
}

TEST_F(ZBFileBrowserViewTest, ARowHeldWhileTheListOrTheBrowserGoesReachesNobody) {
    // The pass that drops the browser comes last because nothing recreates it. TearDown copes with
    // the null pointer.
    for (const bool dropBrowser : {false, true}) {
        browser->ShowOpen(0, Request(v::FileNotification::OPEN, 0));
        // A row named like the New Document button.
        v::GUIButton::Ptr row(browser->FindButton("new_project"), true);
        ASSERT_TRUE(row);
        row->OnPointerDown(0, 0, 0.0f, 0.0f);
        if (dropBrowser) {
            gui->RemoveView(browser.get());
            browser = nullptr;
        } else {
            browser->Relist();
        }
        // The release would count as a click on a row still in use. Here it must post neither an
        // open request nor, because of the row's name, a new document.
        const v::Rectangle<float>& f = row->GetFrame();
        const glm::vec2 inside = row->ConvertToGUI({f.x, f.y});
        row->OnPointerUp(0, 0, inside.x, inside.y);
        EXPECT_TRUE(host.posted.empty()) << dropBrowser;
        if (!dropBrowser) {
            EXPECT_TRUE(browser->IsVisible());
            // The press was never properly ended for the browser, so Relist has to forget it.
            // Otherwise the menu would open for a row that is gone.
            now += 5000.0;
            browser->CheckLongPress();
            EXPECT_EQ(browser->GetActionsMenu()->GetParent(), nullptr);
        }
    }
}

TEST_F(ZBFileBrowserViewTest, TheActiveDocumentNamesTheSaveOnly) {
    browser->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    browser->GetNameField()->SetText("typed");
    v::VoidEventArg arg;
    host.GetActiveDocumentChanged().Notify(nullptr, arg);
    EXPECT_EQ(browser->GetNameField()->GetText(), "typed");
    browser->ShowSave(2, "typed", Request(v::FileNotification::SAVE, 2));
    // Only the text of the path matters and no such file is needed. The field takes the last part
    // without folder and extension, so this gives Live Set.
    world.document->SetFilePath("/somewhere/Live Set.sndr");
    host.GetActiveDocumentChanged().Notify(nullptr, arg);
    EXPECT_EQ(browser->GetNameField()->GetText(), "Live Set");
    // No proposed name: the active document's.
    browser->GetNameField()->SetText("other");
    browser->ShowSave(2, "", Request(v::FileNotification::SAVE, 2));
    EXPECT_EQ(browser->GetNameField()->GetText(), "Live Set");
}

TEST_F(ZBFileBrowserViewTest, AnImportOnTheApplicationsQueueRelists) {
    // No clock and no outgoing callback are set, unlike the fixture's browser, so this one runs on
    // its defaults and hears imports through the host's queue.
    ZBFileBrowserView::Environment environment;
    environment.folder = [this] { return folder; };
    ZBFileBrowserView::Ptr listening(new ZBFileBrowserView(host, nullptr, environment), false);
    listening->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    EXPECT_EQ(listening->GetList()->GetChildCount(), 4u);
    std::ofstream(fs::path(folder) / "imported.sndr") << "x";
    host.Queue().Post(new ZBFileImportNotification(0));
    // Post only queues the notification, and the listeners run in Dispatch. The new file is
    // therefore expected in the list only after this call: the four rows of kind 2 plus
    // imported.sndr, which sorts last at index 4.
    host.Dispatch();
    ASSERT_EQ(listening->GetList()->GetChildCount(), 5u);
    EXPECT_EQ(listening->GetList()->GetChild(4)->GetName(), "imported.sndr");
    // Gone with the browser: a later import reaches nobody.
    listening = nullptr;
    host.Queue().Post(new ZBFileImportNotification(0));
    host.Dispatch();
}

TEST_F(ZBFileBrowserViewTest, AMissingFolderListsNothing) {
    browser->ShowOpen(2, Request(v::FileNotification::OPEN, 2));
    // Checks that there were rows to lose, so the empty list below is the effect of the missing
    // folder.
    ASSERT_FALSE(Rows().empty());
    fs::remove_all(folder);
    browser->Relist();
    EXPECT_TRUE(Rows().empty());
    // The callback returns this new path at the next Relist. TearDown will remove this path too,
    // and remove_all accepts one that does not exist.
    folder = Path("not/there");
    browser->Relist();
    EXPECT_TRUE(Rows().empty());
}

} // namespace
