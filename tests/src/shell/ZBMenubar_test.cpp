/*
 * Checks the menu bar's commands, item states and recent files against an application object that
 * is never started and a display with no window behind it. Tests pick items, press keys or change
 * the document, selection and clipboard, then look at what the bar did. Commands arrive as
 * notifications, which a Recorder on each of two queues collects and Describe turns into
 * comparable text; other effects go through callbacks that fill counters and lists in the fixture.
 * Key presses wait in the application's event queue until it is dispatched, and picked items wait
 * in the notification queue until Take dispatches it.
 */
#include "shell/ZBMenubar.h"

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBNotifications.h"
#include "files/ZBFileNotification.h"
#include "files/ZBStockLayouts.h"
#include "model/ZBControl.h"
#include "model/ZBUIText.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBSettings.h"
#include "shell/Zub.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_base/v_UndoableAction.h"
#include "v_display/v_Display.h"
#include "v_display/v_Key.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Keeps every notification a queue delivers.
class Recorder {
public:
    // The queue is used again by the destructor, so it must outlive the recorder. Registering for
    // the base class lets the derived notifications through too.
    explicit Recorder(v::NotificationQueue* queue) : mQueue(queue) {
        mQueue->AddHandler(v::NotificationHandler<Recorder, v::Notification>(this, &Recorder::On));
    }
    ~Recorder() {
        mQueue->RemoveHandler(v::NotificationHandler<Recorder, v::Notification>(this, &Recorder::On));
    }
    void On(v::Notification* notification) {
        // The reference taken here belongs to the stored pointer and keeps the notification alive
        // after the queue has finished with it.
        notification->AddRef();
        received.emplace_back(notification);
    }
    std::vector<v::RefPtr<v::Notification>> Take() {
        // Dispatching first brings in what is still queued. The swap then leaves the list empty,
        // so that a call answers just what came since the one before, and a stray command would
        // show up in the next comparison.
        mQueue->Dispatch();
        std::vector<v::RefPtr<v::Notification>> taken;
        taken.swap(received);
        return taken;
    }
    // Open to the tests, because one of them has to see what was delivered without the dispatch
    // that Take makes.
    std::vector<v::RefPtr<v::Notification>> received;

private:
    v::NotificationQueue* mQueue;
};

// A step that does nothing, for the undo history.
class NoStep : public v::UndoableAction {
public:
    // True reports success, which is enough for the history to move the step between its undo and
    // redo sides without a document being changed.
    bool Undo() override { return true; }
    bool Redo() override { return true; }
};

// A notification's class and its payload in one text: "ZBAlignNotification 2".
std::string Describe(v::Notification* n) {
    int status = 0;
    // The demangled name is a malloc buffer that the caller frees, or null on failure. In that
    // case the mangled name is used, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(typeid(*n).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : typeid(*n).name();
    std::free(demangled);
    // The checks are independent and not a chain of else branches, so a class that fits several of
    // them gets each payload in this order. A close with no path reads "v::FileNotification 1 ''".
    if (auto* f = dynamic_cast<v::FileNotification*>(n))
        name += " " + std::to_string(f->GetAction()) + " '" + f->GetPath() + "'";
    if (auto* k = dynamic_cast<ZBKindNotification*>(n))
        name += " " + std::to_string(k->GetKind());
    if (auto* t = dynamic_cast<ZBTextNotification*>(n))
        name += " '" + t->GetText() + "'";
    // Only the action is written, not the text a paste carries, since that depends on the system
    // clipboard.
    if (auto* c = dynamic_cast<v::ClipboardNotification*>(n))
        name += " " + std::to_string(c->GetAction());
    if (auto* q = dynamic_cast<v::QuitNotification*>(n))
        name += " " + std::to_string(q->GetKind());
    if (auto* p = dynamic_cast<v::PreferencesNotification*>(n))
        name += " '" + p->GetText() + "'";
    // The action comes before the kind: pasting MIDI messages reads
    // "ZBMessageClipboardNotification 1 1" and deleting all kinds reads
    // "ZBMessageClipboardNotification 3 0".
    if (auto* m = dynamic_cast<ZBMessageClipboardNotification*>(n))
        name += " " + std::to_string(m->GetAction()) + " " + std::to_string(m->GetKind());
    return name;
}

std::vector<std::string> Describe(const std::vector<v::RefPtr<v::Notification>>& list) {
    std::vector<std::string> texts;
    for (const auto& n : list)
        texts.push_back(Describe(const_cast<v::Notification*>(n.get())));
    // A const list hands out const pointers while the overload above takes a plain one; it does
    // nothing but read, so the cast changes nothing in the list.
    return texts;
}

class MenubarTestZub : public Zub {};

// An application object without start-up, a window without a window system behind it, and the bar
// with its shortcuts registered there. Needs the X display for the key names.
class ZBMenubarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // After this skip the members are still null and TearDown runs all the same, which is why
        // it tests zub before using it.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // Made before the application and removed after it, so that the temporary folder is in
        // place for the application's whole life.
        folder = std::make_unique<testsupport::TempUserFolder>();
        zub = std::make_unique<MenubarTestZub>();
        ZBSetConfigDefaults(zub->GetConfig());
        outgoing = std::make_unique<v::NotificationQueue>();
        // This second queue is separate from the one GetNotificationQueue answers. Requests the
        // application passes outward land here, such as the file request behind Ctrl+O, and they
        // get a recorder of their own.
        zub->SetNotificationQueue(outgoing.get());
        // The display puts its key and text events into the application's event queue, which is
        // why Press dispatches that queue and not one of the display's.
        display = std::make_unique<guitest::WindowlessDisplay<800, 600>>(zub->GetEventQueue());
        recorder = std::make_unique<Recorder>(zub->GetNotificationQueue());
        outgoingRecorder = std::make_unique<Recorder>(outgoing.get());
    }
    void TearDown() override {
        // The bar goes first because it was built on the display. The recorders follow while their
        // queues still exist, since their destructors unregister there, and the application is
        // detached from the outgoing queue before that queue is destroyed.
        bar = nullptr;
        recorder.reset();
        outgoingRecorder.reset();
        display.reset();
        if (zub)
            zub->SetNotificationQueue(nullptr);
        zub.reset();
        outgoing.reset();
        folder.reset();
        ZBUIText::SetLanguage(0);
    }
    void MakeBar() {
        // Tests that want the bar's built-in behaviour construct it themselves and leave out the
        // actions set below.
        bar = new ZBMenubar(display.get());
        ZBMenubar::Actions actions;
        actions.toggleFullscreen = [this] { ++fullscreens; };
        actions.checkForUpdates = [this](bool silent) { checks.push_back(silent); };
        actions.loadStock = [this](const std::string& name) { stocks.push_back(name); };
        // The bar is told a number the test controls, so paste can be tried without any control on
        // a clipboard.
        actions.controlClipboardCount = [this] { return clipboard; };
        actions.openURL = [this](const std::string& address) { urls.push_back(address); };
        bar->SetActions(actions);
    }
    // Picks an item as the menu does: highlighted while its event fires.
    void Pick(v::GUIMenu* menu, const std::string& name) {
        const int index = menu->IndexOfItem(name);
        // A failed assertion leaves this helper but not the test that called it; it keeps a
        // negative index from being highlighted.
        ASSERT_GE(index, 0) << name;
        // The highlight has to be set before the event, because the bar finds out which item was
        // picked from it.
        menu->SetHighlightedItem(index);
        menu->ItemSelected.Notify(menu);
    }
    void PickAt(v::GUIMenu* menu, int index) {
        // For rows that cannot be found by name, such as the recent files, whose item names are
        // empty.
        menu->SetHighlightedItem(index);
        menu->ItemSelected.Notify(menu);
    }
    // Presses a key on the window and delivers its shortcut event.
    void Press(int key, int modifiers) {
        display->OnKeyDown(key, modifiers);
        display->OnKeyUp(key);
        // Until this dispatch the key is merely queued and no shortcut has reached the bar.
        zub->GetEventQueue()->Dispatch();
    }
    bool Enabled(v::GUIMenu* menu, const std::string& name) {
        return menu->IsItemEnabled(menu->IndexOfItem(name));
    }
    std::string Shortcut(v::GUIMenu* menu, const std::string& name) {
        return menu->GetItemShortcut(menu->IndexOfItem(name));
    }
    std::string TempFile(const std::string& relative) {
        const std::string path = folder->Path() + "/" + relative;
        Poco::File(Poco::Path(path).parent()).createDirectories();
        // The stream is a temporary and closes at the end of the statement, so the file is on disk
        // when the path is returned.
        std::ofstream(path) << "x";
        return path;
    }

    std::unique_ptr<testsupport::TempUserFolder> folder;
    std::unique_ptr<MenubarTestZub> zub;
    std::unique_ptr<v::NotificationQueue> outgoing;
    std::unique_ptr<guitest::WindowlessDisplay<800, 600>> display;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<Recorder> outgoingRecorder;
    v::RefPtr<ZBMenubar> bar;
    int fullscreens = 0;
    // The silent argument of each update check in call order; false means the check may show its
    // interface.
    std::vector<bool> checks;
    std::vector<std::string> stocks;
    std::vector<std::string> urls;
    // A new value here is not noticed by itself: the bar reads it after ClipboardChanged is
    // raised.
    std::size_t clipboard = 0;
};

TEST_F(ZBMenubarTest, ItemsShowTheShortcutTextsOfTheCurrentLayout) {
    MakeBar();
    // The modifiers are written in the fixed order Shift, Alt, Ctrl, so Ctrl+Shift+S reads
    // "Shift+Ctrl+S".
    EXPECT_EQ(Shortcut(bar->GetFileMenu(), "save_as"), "Shift+Ctrl+S");
    EXPECT_EQ(Shortcut(bar->GetExportMenu(), "export_img"), "Alt+Ctrl+S");
    EXPECT_EQ(Shortcut(bar->GetFileMenu(), "quit"), "Alt+F4");
    EXPECT_EQ(Shortcut(bar->GetAlignMenu(), "left"), "Shift+Alt+Ctrl+L");
    EXPECT_EQ(Shortcut(bar->GetViewMenu(), "fullscreen"), "F11");
    EXPECT_EQ(Shortcut(bar->GetArrangeMenu(), "move_forward"), "Ctrl+]");
    EXPECT_EQ(Shortcut(bar->GetFileMenu(), "new"), "Ctrl+N");
    // No shortcut, a text of the application's own key, and the word no key produces.
    EXPECT_EQ(Shortcut(bar->GetEditMenu(), "delete"), "");
    EXPECT_EQ(Shortcut(bar->GetSelectMenu(), "select_none"), "ESC");
    EXPECT_EQ(Shortcut(bar->GetEditMenu(), "preferences"), "");
    EXPECT_EQ(Shortcut(bar->GetExportMenu(), "export_xml"), "");
}

TEST_F(ZBMenubarTest, ShortcutCharactersFollowTheLayoutAndFallBackToTheUSCode) {
    // A layout whose "z" and "y" sit on each other's keys and that has no brackets at all.
    std::map<int, std::string> names;
    // Maps a key code to the character it types. It starts with each letter on its own code, and
    // the two lines after the loop exchange y and z.
    for (int key = 'A'; key <= 'Z'; ++key)
        names[key] = std::string(1, static_cast<char>(key - 'A' + 'a'));
    names['Z'] = "y";
    names['Y'] = "z";
    // Counting the questions shows that rows with a fixed key code do not consult the layout.
    int asked = 0;
    const ZBMenubar::KeyResolver fake = [&](const std::string& text, int fallback) {
        ++asked;
        // Searches the key codes upward for one that types the text. For "z" it finds 'Y', while
        // "]" is in no entry and ends at the fallback.
        for (int key = 32; key <= 347; ++key) {
            const auto it = names.find(key);
            if (it != names.end() && it->second == text)
                return key;
        }
        return fallback;
    };
    const auto words = ZBMenubar::BuildShortcuts(fake);
    EXPECT_EQ(asked, 30) << "F4, F11 and the empty word have no character";
    // Undo asks for "z", which this layout has on the key with the code 'Y', so the word is built
    // from 'Y' and the user still presses the key marked z.
    EXPECT_EQ(words[7], v::Shortcut::FromModifiers(v::KeyModifier::CTRL, 'Y')) << "undo follows the z";
    EXPECT_EQ(words[8], v::Shortcut::FromModifiers(v::KeyModifier::CTRL, 'Z')) << "redo follows the y";
    // 93 and 91 are the codes of ] and [ on a US keyboard, which are kept as the layout has no
    // such characters.
    EXPECT_EQ(words[15], v::Shortcut::FromModifiers(v::KeyModifier::CTRL, 93));
    EXPECT_EQ(words[16], v::Shortcut::FromModifiers(v::KeyModifier::CTRL, 91));
    EXPECT_EQ(words[28], v::Shortcut::FromModifiers(v::KeyModifier::CTRL | v::KeyModifier::ALT, 93));
    // 293 and 300 are GLFW's codes for F4 and F11; they are put into the words without asking the
    // resolver.
    EXPECT_EQ(words[6], v::Shortcut::FromModifiers(v::KeyModifier::ALT, 293));
    EXPECT_EQ(words[30], v::Shortcut::FromModifiers(0, 300));
    // The word 0 stands for no key and no modifiers. The preferences row has it, so its item shows
    // no shortcut text.
    EXPECT_EQ(words[26].GetWord(), 0u);

    // The bar takes its words from the resolver it is given.
    bar = new ZBMenubar(display.get(), fake);
    EXPECT_EQ(bar->GetShortcuts(), words);
    // The item's text comes from the resolved word too, so on this layout it names the key code Y
    // for undo.
    EXPECT_EQ(Shortcut(bar->GetEditMenu(), "undo"),
              v::Shortcut::FromModifiers(v::KeyModifier::CTRL, 'Y').ToString());
}

TEST_F(ZBMenubarTest, EveryShortcutPostsItsCommandWhateverTheItemsStates) {
    MakeBar();
    // No document: undo, group and the rest are disabled; the shortcuts post all the same.
    ASSERT_FALSE(Enabled(bar->GetEditMenu(), "group"));
    // These two assertions make sure the items really are disabled, as otherwise the presses below
    // would prove nothing about shortcuts passing over the item states.
    ASSERT_FALSE(Enabled(bar->GetEditMenu(), "undo"));
    const int C = v::KeyModifier::CTRL, S = v::KeyModifier::SHIFT, A = v::KeyModifier::ALT;
    const struct {
        int key;
        int modifiers;
        const char* expected; // empty: nothing on the application's queue
    } presses[] = {
        {'N', C, "v::NewNotification"},
        {'W', C, "v::FileNotification 1 ''"},
        {'S', C, "ZBFileMenuNotification 2"},
        {'S', C | S, "ZBFileMenuNotification 3"},
        {'S', C | A, "ZBExportNotification 0"},
        {293, A, "v::QuitNotification 1"},
        {'Z', C, "v::UndoNotification"},
        {'Y', C, "v::RedoNotification"},
        {'X', C, "v::ClipboardNotification 2"},
        {'C', C, "v::ClipboardNotification 0"},
        {'G', C, "ZBGroupNotification"},
        {'G', C | S, "ZBUngroupNotification"},
        {93, C | S, "ZBArrangeNotification 0"},
        {93, C, "ZBArrangeNotification 1"},
        {91, C, "ZBArrangeNotification 2"},
        {91, C | S, "ZBArrangeNotification 3"},
        {'L', C | A | S, "ZBAlignNotification 0"},
        {'E', C | A | S, "ZBAlignNotification 1"},
        {'R', C | A | S, "ZBAlignNotification 2"},
        {'T', C | A | S, "ZBAlignNotification 3"},
        {'M', C | A | S, "ZBAlignNotification 4"},
        {'B', C | A | S, "ZBAlignNotification 5"},
        {'H', C | A | S, "ZBDistributeNotification 0"},
        {'V', C | A | S, "ZBDistributeNotification 1"},
        {'A', C, "v::SelectAllNotification"},
        {93, C | A, "ZBSelectNextNotification"},
        {91, C | A, "ZBSelectPrevNotification"},
        {'E', C, "ZBToggleEditorNotification"},
        {'L', C | S, "ZBToggleLogNotification"},
        {300, 0, ""},
        {'Q', C, ""},
    };
    for (const auto& p : presses) {
        Press(p.key, p.modifiers);
        // Taking after each press ties the notifications to that key.
        const std::vector<std::string> got = Describe(recorder->Take());
        if (p.expected[0] == '\0') {
            EXPECT_TRUE(got.empty()) << p.key;
        } else {
            // Comparing whole lists also catches a shortcut that posts its command twice.
            EXPECT_EQ(got, std::vector<std::string>{p.expected}) << p.key << " " << p.modifiers;
        }
    }
    EXPECT_EQ(fullscreens, 1) << "F11 toggles full screen without a notification";

    // Ctrl+V carries the clipboard text (none here: whatever the system clipboard holds is text).
    Press('V', C);
    // Paste is kept out of the table because its text varies from system to system; its count and
    // its action 1 are checked.
    const auto pasted = recorder->Take();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(dynamic_cast<const v::ClipboardNotification*>(pasted[0].get())->GetAction(), 1);
    // Ctrl+O asks the outgoing queue's owner for a file (the application passed the quit on there).
    outgoingRecorder->Take();
    Press('O', C);
    // Opening a file needs a chooser, so nothing may show on the application's own queue and the
    // request is looked for on the outgoing one.
    EXPECT_TRUE(recorder->Take().empty());
    EXPECT_EQ(Describe(outgoingRecorder->Take()), std::vector<std::string>{"ZBFileNotification 0 ''"});
    // Preferences has the word no key makes; a word of no row is handled and does nothing.
    v::Shortcut none;
    // A default shortcut has the word 0, the same as the preferences row, so it posts the
    // preferences command. The key events cannot lead here, which is why OnShortcut is called
    // directly, with no sender.
    EXPECT_TRUE(bar->OnShortcut(nullptr, none));
    v::Shortcut unknown = v::Shortcut::FromModifiers(C, 'K');
    EXPECT_TRUE(bar->OnShortcut(nullptr, unknown));
    // Both direct calls came before this Take, so a single entry shows that Ctrl+K, which has no
    // row, posted nothing.
    EXPECT_EQ(Describe(recorder->Take()), std::vector<std::string>{"v::PreferencesNotification ''"});
}

// Characters and shortcuts typed in one frame: each shortcut's command reaches the application's
// handlers between the characters typed before and after it, not after the whole frame.
TEST_F(ZBMenubarTest, AShortcutsCommandActsBetweenTheCharactersTypedAroundIt) {
    MakeBar();
    // Every character as it arrives, after the commands that arrived before it.
    struct Typed {
        Recorder* recorder;
        std::vector<std::string> order;
        void TakeCommands() {
            // Reads the received list and not Take, because Take would dispatch the queue itself
            // and hide whether the commands had arrived on their own.
            for (const std::string& command : Describe(recorder->received))
                order.push_back(command);
            recorder->received.clear();
        }
        bool OnText(void*, std::string& text) {
            TakeCommands();
            order.push_back(text);
            // False reports the text as not handled, so this observer does not claim the
            // characters.
            return false;
        }
    } typed{recorder.get(), {}};
    // Kept in a variable so that the same handler can be removed before the local typed goes out
    // of scope.
    const v::EventHandler<Typed, std::string> handler(&typed, &Typed::OnText);
    display->TextEvent.AddHandler(handler);
    const int C = v::KeyModifier::CTRL;
    display->OnText("a");
    display->OnKeyDown('A', C);
    display->OnKeyUp('A');
    display->OnText("x");
    display->OnKeyDown('Z', C);
    display->OnKeyUp('Z');
    display->OnText("y");
    display->OnKeyDown('S', C);
    display->OnKeyUp('S');
    EXPECT_TRUE(typed.order.empty() && recorder->received.empty()) << "all of it waits for the frame";
    // One dispatch handles the whole frame: by the time "x" is delivered, the command of Ctrl+A
    // must already have reached the recorder.
    zub->GetEventQueue()->Dispatch();
    // No character follows Ctrl+S, so its command has to be collected here by hand.
    typed.TakeCommands();
    display->TextEvent.RemoveHandler(handler);
    EXPECT_EQ(typed.order,
              (std::vector<std::string>{"a", "v::SelectAllNotification", "x", "v::UndoNotification", "y",
                                        "ZBFileMenuNotification 2"}));
    // A picked item still posts its command, which the queue's next dispatch delivers.
    Pick(bar->GetEditMenu(), "undo");
    EXPECT_TRUE(recorder->received.empty());
    EXPECT_EQ(Describe(recorder->Take()), std::vector<std::string>{"v::UndoNotification"});
}

TEST_F(ZBMenubarTest, ItemsPostLikeTheirShortcutsAndTheHelpItemsCallTheApplication) {
    MakeBar();
    // An item need not post the same class as its shortcut: close gives ZBFileNotification 1 here,
    // while Ctrl+W gives v::FileNotification 1. The numbers and texts are written by Describe.
    const struct {
        v::GUIMenu* menu;
        const char* name;
        const char* expected;
    } picks[] = {
        {bar->GetFileMenu(), "close", "ZBFileNotification 1 ''"},
        {bar->GetFileMenu(), "save", "ZBFileMenuNotification 2"},
        {bar->GetExportMenu(), "export_xml", "ZBExportNotification 1"},
        {bar->GetFileMenu(), "quit", "v::QuitNotification 1"},
        {bar->GetEditMenu(), "delete", "v::DeleteNotification"},
        {bar->GetEditMenu(), "editor_network", "ZBEditorNetworkDialogNotification"},
        {bar->GetEditMenu(), "connections", "ZBConnectionsDialogNotification ''"},
        {bar->GetEditMenu(), "preferences", "v::PreferencesNotification ''"},
        {bar->GetSelectMenu(), "select_none", "ZBSelectNoneNotification"},
        {bar->GetAlignMenu(), "bottom", "ZBAlignNotification 5"},
        {bar->GetViewMenu(), "messages", "ZBMappingOverviewDialogNotification"},
        {bar->GetViewMenu(), "fonts", "ZBFontViewerDialogNotification"},
        {bar->GetHelpMenu(), "help", "v::HelpNotification"},
        {bar->GetHelpMenu(), "contact", "v::ContactNotification"},
        {bar->GetHelpMenu(), "about", "v::AboutNotification"},
        // A submenu's own item fires nothing.
        {bar->GetEditMenu(), "messages", ""},
    };
    for (const auto& p : picks) {
        Pick(p.menu, p.name);
        const std::vector<std::string> got = Describe(recorder->Take());
        if (p.expected[0] == '\0')
            EXPECT_TRUE(got.empty()) << p.name;
        else
            EXPECT_EQ(got, std::vector<std::string>{p.expected}) << p.name;
    }
    // These four act through the callbacks given in MakeBar, so their effect is read from the
    // fixture's counter and lists, and the queue must stay empty.
    Pick(bar->GetViewMenu(), "fullscreen");
    Pick(bar->GetHelpMenu(), "update");
    Pick(bar->GetHelpMenu(), "script");
    Pick(bar->GetHelpMenu(), "releases");
    EXPECT_EQ(fullscreens, 1);
    // One check with silent false: a user who picks the item wants to see an answer even when
    // there is nothing new.
    EXPECT_EQ(checks, std::vector<bool>{false});
    EXPECT_EQ(urls, (std::vector<std::string>{"https://sondrell.app/sondrell/manual/script",
                                              "https://sondrell.app/sondrell/releases"}));
    EXPECT_TRUE(recorder->Take().empty());
}

TEST_F(ZBMenubarTest, TheMessageKindsActThroughTheHighlightedMessagesItem) {
    MakeBar();
    v::GUIMenu* messages = bar->GetMessagesMenu();
    v::GUIMenu* kinds = bar->GetMessageKindsMenu();
    // The four actions share one menu of kinds. The action is taken from the highlighted Messages
    // item and the kind from the picked item, so paste followed by midi gives "1 1", and cut
    // followed by gamepad gives "2 4".
    messages->SetHighlightedItem(messages->IndexOfItem("paste"));
    Pick(kinds, "midi");
    messages->SetHighlightedItem(messages->IndexOfItem("delete"));
    Pick(kinds, "all");
    messages->SetHighlightedItem(messages->IndexOfItem("cut"));
    Pick(kinds, "gamepad");
    messages->SetHighlightedItem(messages->IndexOfItem("copy"));
    Pick(kinds, "osc");
    EXPECT_EQ(Describe(recorder->Take()), (std::vector<std::string>{"ZBMessageClipboardNotification 1 1",
                                                                    "ZBMessageClipboardNotification 3 0",
                                                                    "ZBMessageClipboardNotification 2 4",
                                                                    "ZBMessageClipboardNotification 0 2"}));
    // Reached through no item of the Messages menu: nothing.
    messages->SetHighlightedItem(-1);
    Pick(kinds, "local");
    EXPECT_TRUE(recorder->Take().empty());
}

TEST_F(ZBMenubarTest, EditItemsFollowTheSelectionTheHistoryAndTheClipboard) {
    MakeBar();
    v::GUIMenu* edit = bar->GetEditMenu();
    const std::vector<std::string> selectionItems = {"cut",     "copy",  "delete",    "messages",
                                                     "arrange", "align", "distribute"};
    // These items need at least one selected control, whatever its type, so they are checked
    // together after each change of the selection.
    auto expectSelectionItems = [&](bool on, const char* what) {
        for (const std::string& name : selectionItems)
            EXPECT_EQ(Enabled(edit, name), on) << name << " " << what;
        EXPECT_EQ(Enabled(bar->GetSelectMenu(), "select_none"), on) << what;
    };
    expectSelectionItems(false, "without a document");
    EXPECT_FALSE(Enabled(edit, "paste"));
    // Passes as well when the Edit menu has no such item, since IndexOfItem then answers a
    // negative number.
    EXPECT_TRUE(Enabled(edit, "select_all") || edit->IndexOfItem("select_all") < 0);
    EXPECT_TRUE(Enabled(bar->GetSelectMenu(), "select_all"));
    EXPECT_TRUE(Enabled(edit, "preferences"));

    zub->NewDocument();
    // The event is raised by hand, as nothing here runs the application; it is what makes the bar
    // look at the new active document.
    zub->ActiveDocumentChanged.Notify(zub.get());
    // Holding a reference keeps this first document usable after another one has become active
    // further down.
    v::RefPtr<ZBDocument> document = zub->GetActiveDocument();
    ZBControl::Ptr root = document->GetRoot();
    auto make = [&](uint32_t type) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
        root->AddChild(control);
        return control;
    };
    const ZBControl::Ptr group = make(ZBControlType::GROUP), pager = make(ZBControlType::PAGER),
                         grid = make(ZBControlType::GRID), fader = make(ZBControlType::FADER);
    ZBSelection& selection = document->GetSelection();
    // Group is expected for two selected controls but not for one. Ungroup is expected for a
    // single group or pager, and not for a grid, a fader or the pair of group and fader.
    const struct {
        std::vector<ZBControl::Ptr> selected;
        bool group;
        bool ungroup;
    } cases[] = {
        {{group}, false, true},  {{pager}, false, true},        {{grid}, false, false},
        {{fader}, false, false}, {{group, fader}, true, false}, {{}, false, false},
    };
    for (const auto& c : cases) {
        // The bar is not told about the change by the test; it has to follow the selection's own
        // events.
        selection.Clear();
        selection.AddAll(c.selected);
        EXPECT_EQ(Enabled(edit, "group"), c.group) << c.selected.size();
        EXPECT_EQ(Enabled(edit, "ungroup"), c.ungroup) << c.selected.size();
        expectSelectionItems(!c.selected.empty(), "with a selection");
    }

    // Undo and redo follow the history.
    EXPECT_FALSE(Enabled(edit, "undo"));
    EXPECT_FALSE(Enabled(edit, "redo"));
    ZBUndoManager& history = document->GetUndoManager();
    // One step makes undo available. Taking it back leaves nothing to undo and one step to redo,
    // so both items change places.
    history.Push(v::UndoableAction::Ptr(new NoStep()));
    EXPECT_TRUE(Enabled(edit, "undo"));
    EXPECT_FALSE(Enabled(edit, "redo"));
    history.Undo();
    EXPECT_FALSE(Enabled(edit, "undo"));
    EXPECT_TRUE(Enabled(edit, "redo"));
    history.GetStack().SetEnabled(false);
    history.Clear();
    EXPECT_FALSE(Enabled(edit, "undo"));
    history.GetStack().SetEnabled(true);

    // Copy fills the clipboard.
    clipboard = 1;
    // Changing the number alone leaves the item as it was; this event makes the bar ask for the
    // count again.
    zub->ClipboardChanged.Notify(zub.get());
    EXPECT_TRUE(Enabled(edit, "paste"));

    // Another document becomes active: the first one's selection no longer counts.
    selection.AddAll({group});
    EXPECT_TRUE(Enabled(edit, "ungroup"));
    zub->NewDocument();
    zub->ActiveDocumentChanged.Notify(zub.get());
    EXPECT_FALSE(Enabled(edit, "ungroup"));
    EXPECT_FALSE(Enabled(edit, "copy"));
    // The old selection still holds the group, so adding the fader makes two controls, which would
    // enable group if the bar still listened to that document.
    selection.AddAll({fader});
    EXPECT_FALSE(Enabled(edit, "group")) << "the old document's events are not followed";
    EXPECT_TRUE(Enabled(edit, "paste")) << "the clipboard belongs to no document";
}

TEST_F(ZBMenubarTest, PasteFollowsTheEditorsControlClipboardByDefault) {
    // Without SetActions the bar counts the controls on the editor host's clipboard itself.
    bar = new ZBMenubar(display.get());
    // The running application's context, the bar being handed none.
    ZBSelection& clipboard = zub->GetEditorHost().GetControlClipboard();
    ASSERT_TRUE(clipboard.IsEmpty());
    EXPECT_FALSE(Enabled(bar->GetEditMenu(), "paste"));
    clipboard.Add(ZBControlFactory::CreateControl(ZBControlType::BUTTON));
    zub->ClipboardChanged.Notify(zub.get());
    EXPECT_TRUE(Enabled(bar->GetEditMenu(), "paste"));
    clipboard.Clear();
    zub->ClipboardChanged.Notify(zub.get());
    EXPECT_FALSE(Enabled(bar->GetEditMenu(), "paste"));
}

TEST_F(ZBMenubarTest, AnExampleOpensItsStockLayoutInTheApplication) {
    bar = new ZBMenubar(display.get());
    const auto stock = ZBStockLayouts::List();
    ASSERT_FALSE(stock.empty());
    ASSERT_TRUE(zub->GetDocuments().empty());
    // A stock entry is a pair: the second part is the item's name and tells the application what
    // to load, and the first is the name the opened document gets.
    Pick(bar->GetExamplesMenu(), stock.front().second);
    ASSERT_EQ(zub->GetDocuments().size(), 1u);
    EXPECT_EQ(zub->GetActiveDocument()->GetName(), stock.front().first);
}

TEST_F(ZBMenubarTest, RecentFilesMoveToTheFrontAndKeepTen) {
    MakeBar();
    v::GUIMenu* recent = bar->GetRecentMenu();
    // Empty: only a disabled "Clear Menu".
    ASSERT_EQ(recent->GetItemCount(), 1);
    EXPECT_EQ(recent->GetItemText(0), "Clear Menu");
    EXPECT_FALSE(recent->IsItemEnabled(0));

    for (const char* path : {"/p/a.sndr", "/p/b.sndr", "/p/c.sndr"})
        bar->AddRecentFile(path);
    // A path already in the list is moved and not added again: c, b, a becomes a, c, b.
    bar->AddRecentFile("/p/a.sndr");
    EXPECT_EQ(bar->GetRecentFiles(), (std::vector<std::string>{"/p/a.sndr", "/p/c.sndr", "/p/b.sndr"}));
    // The menu: file names, a separator, then an enabled "Clear Menu".
    ASSERT_EQ(recent->GetItemCount(), 5);
    EXPECT_EQ(recent->GetItemText(0), "a.sndr");
    // File rows have no item name, so a picked one is identified by its position in the list.
    EXPECT_EQ(recent->GetItemName(0), "");
    EXPECT_EQ(recent->GetItemText(3), "");
    EXPECT_EQ(recent->GetItemName(4), "clear");
    EXPECT_TRUE(recent->IsItemEnabled(4));

    // Ten new paths fill the list and push out the three from before. The newest stands first, so
    // 9 is at the front and 0 at the back.
    for (int i = 0; i < 10; ++i)
        bar->AddRecentFile("/q/" + std::to_string(i) + ".sndr");
    ASSERT_EQ(bar->GetRecentFiles().size(), 10u);
    EXPECT_EQ(bar->GetRecentFiles().front(), "/q/9.sndr");
    EXPECT_EQ(bar->GetRecentFiles().back(), "/q/0.sndr");
    bar->AddRecentFile("/q/new.sndr");
    EXPECT_EQ(bar->GetRecentFiles().size(), 10u);
    EXPECT_EQ(bar->GetRecentFiles().back(), "/q/1.sndr") << "the oldest went";

    // Picking an entry opens its own full path; one name in two folders shows twice.
    bar->ClearRecentFiles();
    bar->AddRecentFile("/one/same.sndr");
    bar->AddRecentFile("/two/same.sndr");
    EXPECT_EQ(recent->GetItemText(0), recent->GetItemText(1));
    // The later path is put in front, so row 1 is the one in folder one. Both rows show the same
    // text, and the position decides which path is opened.
    PickAt(recent, 1);
    PickAt(recent, 2); // the separator: past the entries
    EXPECT_EQ(Describe(recorder->Take()), std::vector<std::string>{"v::FileNotification 0 '/one/same.sndr'"});
    Pick(recent, "clear");
    EXPECT_TRUE(bar->GetRecentFiles().empty());
    EXPECT_EQ(recent->GetItemCount(), 1);
}

TEST_F(ZBMenubarTest, RecentFilesLoadWhatExistsAndSaveTenKeys) {
    const std::string a = TempFile("a/doc.sndr");
    const std::string p = TempFile("p/doc.sndr");
    const std::string gone = TempFile("gone.sndr");
    v::Config& config = zub->GetConfig();
    config.SetString("general.recent.0", a);
    config.SetString("general.recent.1", p);
    config.SetString("general.recent.2", "");
    config.SetString("general.recent.3", p);
    config.SetString("general.recent.4", gone);
    // A number is read as the text "7", which names no file, so the entry is dropped like a
    // deleted one.
    config.SetInt("general.recent.5", 7);
    // Key 9 is the last of the ten. The unset keys 6 to 8 before it must not end the loading
    // early.
    config.SetString("general.recent.9", folder->Path() + "/a");
    // The file had to be created first to get its path; removing it before the load makes the
    // entry stale.
    Poco::File(gone).remove();
    MakeBar();
    bar->LoadRecentFiles();
    // A duplicate loads twice, a deleted file and a number naming nothing are dropped, a folder stays.
    EXPECT_EQ(bar->GetRecentFiles(), (std::vector<std::string>{a, p, p, folder->Path() + "/a"}));
    EXPECT_EQ(bar->GetRecentMenu()->GetItemText(3), "a");
    // The list a, p, p, folder loses its first p and gets p at the front, which gives p, a, p,
    // folder.
    bar->AddRecentFile(p);
    EXPECT_EQ(bar->GetRecentFiles(), (std::vector<std::string>{p, a, p, folder->Path() + "/a"}))
        << "only the first copy is taken out";

    bar->SaveRecentFiles();
    EXPECT_EQ(config.GetString("general.recent.0", "?"), p);
    EXPECT_EQ(config.GetString("general.recent.3", "?"), folder->Path() + "/a");
    // The unused keys are overwritten with empty texts, so the folder once stored under key 9 is
    // not loaded again from there. The default "?" tells a key that is missing from one that is
    // empty.
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(config.GetString("general.recent." + std::to_string(i), "?"), "") << i;
}

TEST_F(ZBMenubarTest, TheBarHoldsFiveTitlesASpacerAndAHiddenUpdateIndicator) {
    MakeBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* titles[] = {"File", "Edit", "Select", "View", "Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetTitle(i)->GetText(), titles[i]);
    EXPECT_EQ(bar->GetMenu(1), bar->GetEditMenu());
    v::GUIButton* indicator = bar->GetUpdateIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->IsVisible());
    EXPECT_EQ(indicator->GetLabel()->GetText(), "Update available");
    EXPECT_EQ(indicator->GetFrame().w, 140);

    // A press does nothing yet; the release is the click: hidden, and a check with interface.
    indicator->SetVisible(true);
    // The event passes its value by reference, so a variable is needed. True stands for the press
    // and false for the release.
    bool down = true;
    indicator->Pressed.Notify(indicator, down);
    EXPECT_TRUE(indicator->IsVisible());
    down = false;
    indicator->Pressed.Notify(indicator, down);
    EXPECT_FALSE(indicator->IsVisible());
    // The single entry shows that the press started no check and the release started one that is
    // not silent.
    EXPECT_EQ(checks, std::vector<bool>{false});

    // Examples lists the stock layouts and opens them by file name.
    const auto stock = ZBStockLayouts::List();
    ASSERT_FALSE(stock.empty());
    v::GUIMenu* examples = bar->GetExamplesMenu();
    ASSERT_EQ(examples->GetItemCount(), static_cast<int>(stock.size()));
    EXPECT_EQ(examples->GetItemText(0), stock[0].first);
    // The callback receives the second part of the pair, the file name, although the row shows the
    // first.
    Pick(examples, stock.back().second);
    EXPECT_EQ(stocks, std::vector<std::string>{stock.back().second});
}

TEST_F(ZBMenubarTest, JapaneseLabelsKeepTheirDotsAndTheFixedTexts) {
    // Set before the bar is built, since the labels take the language that holds at that time;
    // TearDown sets it back.
    ZBUIText::SetLanguage(1);
    MakeBar();
    EXPECT_EQ(bar->GetTitle(0)->GetText(), "ファイル");
    EXPECT_EQ(bar->GetTitle(4)->GetText(), "ヘルプ");
    v::GUIMenu* file = bar->GetFileMenu();
    // The three dots are added to the translated word and are not part of the text row, so they
    // survive in each language. Close opens no dialog and has none.
    EXPECT_EQ(file->GetItemText(file->IndexOfItem("open")), ZBUIText::Get(ZBUITextRow::OPEN) + "...");
    EXPECT_EQ(file->GetItemText(file->IndexOfItem("quit")), "Sondrellを終了");
    EXPECT_EQ(file->GetItemText(file->IndexOfItem("close")), ZBUIText::Get(ZBUITextRow::CLOSE));
    EXPECT_EQ(bar->GetEditMenu()->GetItemText(bar->GetEditMenu()->IndexOfItem("connections")), "接続設定");
    // This label is a fixed text that stays English when the language is Japanese.
    EXPECT_EQ(bar->GetEditMenu()->GetItemText(bar->GetEditMenu()->IndexOfItem("group")), "Group");
    EXPECT_EQ(bar->GetRecentMenu()->GetItemText(0), "メニューをクリア");
}

} // namespace
