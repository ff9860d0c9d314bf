/*
 * Drives the editor shell, with its tabs, toolbar, menus and side views, against a host that plays
 * the application. Opening a document through the host adds it to the list, gives the shell a tab
 * and then activates it, which selects the tab and fires the event the toolbar follows. Requests
 * travel the other way too: picking or closing a tab ends in a call on the host. A document and
 * its tab share one index, and much of the testing is about keeping the two lists in step. User
 * actions are imitated by firing the events of buttons and menus directly, where a button acts on
 * the release. The settings tests build the shell themselves, because some values are read during
 * construction.
 */
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorToolbarView.h"
#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_gui/v_GUIStyle.h"
#include "v_gui/v_GUITabPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;
using Toolbar = ZBEditorToolbarView;

// The application as the shell sees it, handed to the shell: a document list whose active
// document is the context's, made in the context, selects its tab and fires the
// active-document event, closes that remove the document and its tab, a network flag, a main
// window, the settings and the posted commands.
class ShellHost : public editortest::TestContext {
public:
    // Answers null when the index lies past the end, which covers an empty list as well as the
    // moment in a close when the list has shrunk and the index has not yet been corrected.
    ZBDocument::Ptr Active() const {
        return active < documents.size() ? documents[active] : ZBDocument::Ptr();
    }
    void SetActiveDocument(size_t index) override {
        if (index >= documents.size())
            return;
        // The context's document is switched before the tab is selected and the event fired, so
        // that whoever reacts to either already finds the new document active.
        active = index;
        MakeActive(Active().get());
        if (shell != nullptr)
            shell->SelectDocumentTab(index);
        GetActiveDocumentChanged().Notify(this);
    }
    void CloseDocument(size_t index) override {
        // Recorded ahead of the range check, so the tests can see the request itself, whatever
        // becomes of it.
        closes.push_back(index);
        if (index >= documents.size())
            return;
        documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(index));
        // Makes the context let go of the removed document before the shell reacts. With three
        // documents and the last active, closing index 1 leaves the index at 2 of 2, so the
        // context has none for a moment. The call at the end then activates min(1, 1) = 1.
        MakeActive(Active().get());
        // The tab goes before a new document is activated, because the activation selects a tab by
        // index and needs both lists to agree. After the last close no further document is
        // activated.
        shell->CloseDocumentTab(index);
        if (!documents.empty())
            SetActiveDocument(std::min(index, documents.size() - 1));
    }
    bool IsEditorNetworkServer() override { return server; }
    void PostNotification(v::Notification* notification) override {
        // Keeps the name of the notification's dynamic type as a string, since the object itself
        // is released at the end and cannot be asked later.
        posted.push_back(typeid(*notification).name());
        if (auto* text = dynamic_cast<ZBTextNotification*>(notification))
            texts.push_back(text->GetText());
        // The host consumes what is posted to it, so the release comes last, after the type and
        // the text have been read.
        notification->Release();
    }
    v::Display* GetMainDisplay() override { return &display; }
    void RebuildSidePanel(v::GUIView& panel) override { rebuilt.push_back(&panel); }
    void SaveSidePanelState(v::GUIView& panel) override { saved.push_back(&panel); }

    // The active document of the context.
    void MakeActive(ZBDocument* active) { document = active; }
    // Adds a document named after the path and makes it active, as the application does.
    ZBDocument::Ptr Open(const std::string& path) {
        ZBDocument::Ptr document(new ZBDocument(*this));
        document->SetFilePath(path);
        // The order matters: the document must be in the list and its tab must exist before
        // activation, which uses the last index for both.
        documents.push_back(document);
        shell->OpenDocument(document);
        SetActiveDocument(documents.size() - 1);
        return document;
    }
    template <typename N>
    int CountPosted() const {
        // Matches the exact type only, so a notification of a class derived from N is not counted.
        int count = 0;
        for (const std::string& name : posted)
            count += name == typeid(N).name() ? 1 : 0;
        return count;
    }

    // In tab order: the document at an index belongs to the tab at the same index.
    std::vector<ZBDocument::Ptr> documents;
    size_t active = 0;
    std::vector<size_t> closes;
    std::vector<v::GUIView*> rebuilt, saved;
    bool server = false;
    std::vector<std::string> posted;
    std::vector<std::string> texts;
    // Does not own the shell. It is null until the fixture sets it, and activation checks for
    // that, while opening and closing a document rely on it being set.
    ZBEditorView* shell = nullptr;
    guitest::WindowlessDisplay<1000, 700> display;
};

struct Shell : ::testing::Test {
    // Declared before the shell, which takes a reference to it on construction and is destroyed
    // first.
    ShellHost host;
    ZBEditorView::Ptr shell{new ZBEditorView(host)};
    int clipboardEvents = 0;

    bool OnClipboard(void*, v::VoidEventArg&) {
        ++clipboardEvents;
        return false;
    }
    void SetUp() override {
        host.shell = shell.get();
        host.GetClipboardChanged().AddHandler(
            v::EventHandler<Shell, v::VoidEventArg>(this, &Shell::OnClipboard));
    }
    // Takes the handler off while the fixture still exists and gives up the shell before the
    // documents are emptied, so that its views need not follow the clearing.
    void TearDown() override {
        host.GetClipboardChanged().RemoveHandler(
            v::EventHandler<Shell, v::VoidEventArg>(this, &Shell::OnClipboard));
        shell = nullptr;
        for (auto& document : host.documents)
            document->Clear();
    }
    Toolbar& Bar() { return *shell->GetToolbar(); }
    v::GUIButton& Button(Toolbar::Button button) { return *Bar().GetButton(button); }
    void Click(Toolbar::Button button) {
        // False stands for the release, the half of a click the buttons act on. The tests that
        // pass true check that a press alone does nothing.
        bool pressed = false;
        Button(button).Pressed.Notify(&Button(button), pressed);
    }
    std::string Title(size_t index) { return shell->GetTabPanel()->GetTabBar()->GetTabTitle(index); }
    v::GUIView* CloseButton(size_t index) {
        return shell->GetTabPanel()->GetTabBar()->GetButtons()[index]->FindView("close");
    }
    // Chooses the item of the shell's Create menu with that label, as the toolbar opened it.
    void Create(const std::string& label) {
        // The menu has to be opened by the toolbar first, since it is the toolbar that receives
        // the choice. Highlighting a row and firing the event then stands for the user picking it.
        Click(Toolbar::CREATE);
        v::GUIMenu* menu = shell->GetCreateMenu();
        menu->SetHighlightedItem(menu->IndexOfItemWithText(label));
        menu->ItemSelected.Notify(menu);
    }
    ZBDocument& Active() { return *host.Active(); }
};

TEST_F(Shell, BuildsTheCreateMenuAndTheSplitArea) {
    v::GUIMenu* menu = shell->GetCreateMenu();
    // Row 0 is a disabled heading, the 13 control types take rows 2 to 14, and rows 15 and 16
    // belong to leaving a container. Hence the offset of 2 in the loop: BOX at row 2, GRID at row
    // 14.
    ASSERT_EQ(menu->GetItemCount(), 17);
    EXPECT_EQ(menu->GetItemText(0), "Create...");
    EXPECT_FALSE(menu->IsItemEnabled(0));
    const char* types[] = {"BOX",     "BUTTON", "LABEL", "TEXT",  "FADER", "XY",  "RADIAL",
                           "ENCODER", "RADAR",  "RADIO", "GROUP", "PAGER", "GRID"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(menu->GetItemText(i + 2), types[i]);
    EXPECT_EQ(menu->GetItemName(15), "ascend_sep");
    EXPECT_EQ(menu->GetItemText(16), "Exit Container");
    // The container rows exist from the start but stay hidden here, so the row numbers do not
    // shift when they are shown.
    EXPECT_FALSE(menu->IsItemVisible(15));
    EXPECT_FALSE(menu->IsItemVisible(16));

    // Toolbar over the content; tabs in the first pane, the side views in the second.
    ASSERT_EQ(shell->GetChildCount(), 2u);
    EXPECT_EQ(shell->GetChild(0), shell->GetToolbar());
    EXPECT_EQ(shell->GetSplitView()->GetFirstPane()->GetChild(0), shell->GetTabPanel());
    v::GUIView* second = shell->GetSplitView()->GetSecondPane();
    // The side panel, the file browser and the stock browser share this pane, and one of them
    // shows at a time. Opening a browser hides the other two, and closing it brings the side panel
    // back.
    EXPECT_EQ(second->GetChildCount(), 3u);
    EXPECT_TRUE(shell->GetSidePanel()->IsVisible());
    shell->ShowFileBrowser(true);
    EXPECT_FALSE(shell->GetSidePanel()->IsVisible());
    EXPECT_TRUE(shell->GetFileBrowser()->IsVisible());
    EXPECT_FALSE(shell->GetStockBrowser()->IsVisible());
    shell->ShowStockBrowser(true);
    EXPECT_FALSE(shell->GetFileBrowser()->IsVisible());
    EXPECT_TRUE(shell->GetStockBrowser()->IsVisible());
    shell->ShowStockBrowser(false);
    EXPECT_TRUE(shell->GetSidePanel()->IsVisible());
    EXPECT_FALSE(shell->GetStockBrowser()->IsVisible());
    // The side panel is rebuilt and its state stored through the application.
    shell->RefreshPanel();
    shell->SaveSplitPosition();
    EXPECT_EQ(host.rebuilt, std::vector<v::GUIView*>{shell->GetSidePanel()});
    EXPECT_EQ(host.saved, std::vector<v::GUIView*>{shell->GetSidePanel()});
}

TEST_F(Shell, TabsFollowTheDocumentsWithOneCloseButton) {
    ZBDocument::Ptr one = host.Open("/songs/One.sndr");
    ZBDocument::Ptr two = host.Open("/songs/Two.sndr");
    ASSERT_EQ(shell->GetTabCount(), 2u);
    // The title is the file name without folder and extension.
    EXPECT_EQ(Title(0), "One");
    EXPECT_EQ(Title(1), "Two");
    EXPECT_EQ(shell->GetTabPanel()->GetSelectedIndex(), 1);
    EXPECT_EQ(shell->GetActiveDocumentView()->GetDocument(), two.get());
    // The close button belongs to the selected tab. Opening the second document selected it, so
    // the first has lost its button.
    EXPECT_FALSE(CloseButton(0)->IsVisible());
    EXPECT_TRUE(CloseButton(1)->IsVisible());

    // Saved under a new name: the tab follows at once.
    one->SetFilePath("/songs/Renamed.sndr");
    one->MetaChanged.Notify(one.get());
    EXPECT_EQ(Title(0), "Renamed");

    // A tab the user picks becomes the active document.
    shell->GetTabPanel()->SelectTab(0);
    // Firing the event by hand imitates the user's pick. The shell answers by asking the host to
    // activate that index, which the host's own field confirms.
    shell->GetTabPanel()->SelectionChanged.Notify(shell->GetTabPanel());
    EXPECT_EQ(host.active, 0u);
    EXPECT_TRUE(CloseButton(0)->IsVisible());
    EXPECT_FALSE(CloseButton(1)->IsVisible());

    // Pressing the close button alone does nothing; its release closes through the application.
    auto* close = dynamic_cast<v::GUIButton*>(CloseButton(0));
    ASSERT_NE(close, nullptr);
    // Held through its event as the button holds itself while it notifies.
    const v::GUIView::Ptr hold(close, true);
    bool pressed = true;
    close->Pressed.Notify(close, pressed);
    EXPECT_TRUE(host.closes.empty());
    pressed = false;
    close->Pressed.Notify(close, pressed);
    // The host got index 0, and what had been tab 1 has moved down to take its place.
    EXPECT_EQ(host.closes, std::vector<size_t>{0});
    ASSERT_EQ(shell->GetTabCount(), 1u);
    EXPECT_EQ(Title(0), "Two");
    // A close request of the tab bar (a middle click) goes the same way.
    std::uint64_t index = 0;
    shell->GetTabPanel()->TabClose.Notify(shell->GetTabPanel(), index);
    EXPECT_EQ(host.closes, (std::vector<size_t>{0, 0}));
    EXPECT_EQ(shell->GetTabCount(), 0u);
    EXPECT_EQ(shell->GetActiveDocumentView(), nullptr);
    // A closed document's renaming reaches no tab.
    one->MetaChanged.Notify(one.get());
}

TEST_F(Shell, ClosingAMiddleTabKeepsTabsAndDocumentsInStep) {
    host.Open("/a/A.sndr");
    host.Open("/a/B.sndr");
    host.Open("/a/C.sndr");
    // C is active at index 2. With B gone, C moves to index 1 and the host activates that index,
    // so the document in use stays the same although its number changes.
    host.CloseDocument(1);
    ASSERT_EQ(shell->GetTabCount(), host.documents.size());
    for (size_t i = 0; i < host.documents.size(); ++i) {
        EXPECT_EQ(shell->GetDocumentView(i)->GetDocument(), host.documents[i].get()) << i;
        EXPECT_EQ(Title(i), host.documents[i]->GetName());
    }
    EXPECT_EQ(shell->GetActiveDocumentView()->GetDocument(), host.documents[1].get());
    // With two tabs left, index 7 is ignored by both calls: no tab goes away and the selection
    // stays where it was.
    shell->CloseDocumentTab(7); // out of range
    shell->SelectDocumentTab(7);
    EXPECT_EQ(shell->GetTabCount(), 2u);
    EXPECT_EQ(shell->GetTabPanel()->GetSelectedIndex(), 1);
}

TEST_F(Shell, SelectingATabFocusesItsCanvas) {
    v::GUI* gui = host.display.GetGUI();
    ASSERT_NE(gui, nullptr);
    // Focus belongs to a window, so the shell has to be part of one before the tabs are opened.
    gui->AddView(shell.get());
    host.gui = gui;
    host.Open("/a/A.sndr");
    host.Open("/a/B.sndr");
    EXPECT_EQ(gui->GetFocusedView(), &shell->GetDocumentView(1)->GetCanvas());
    host.SetActiveDocument(0);
    EXPECT_EQ(gui->GetFocusedView(), &shell->GetDocumentView(0)->GetCanvas());

    // The Create and grid buttons open their menus below themselves.
    shell->SetFrame(Rect(0, 0, 1000, 700));
    // The menus are placed from the button frames, which are settled only after a layout.
    shell->LayoutIfNeeded();
    Click(Toolbar::CREATE);
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], shell->GetCreateMenu());
    const Rect create = Button(Toolbar::CREATE).GetFrame();
    // Menu and button have different parents, so both left edges are converted to window
    // coordinates before they are compared. The menu may start at most one unit to the left of the
    // button.
    EXPECT_GE(shell->GetCreateMenu()->ConvertToGUI({shell->GetCreateMenu()->GetFrame().x, 0}).x,
              Button(Toolbar::CREATE).ConvertToGUI({create.x, 0}).x - 1);
    // Closed before the next button is pressed, so that the count of one refers to the grid menu
    // alone.
    gui->ClosePopups();
    Click(Toolbar::GRID);
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], Bar().GetGridMenu());
    gui->ClosePopups();
    gui->SetFocus(nullptr);
    gui->RemoveView(shell.get());
    host.gui = nullptr;
}

// A shell in a window other than the main one focuses its canvas and opens its toolbar's menus in
// its own window; the main window is left alone.
TEST_F(Shell, AShellInASecondWindowWorksInThatWindow) {
    v::GUI* main = host.display.GetGUI();
    ASSERT_NE(main, nullptr);
    // The host goes on naming the main window while the shell sits in the other. A shell that
    // asked the host for its window would focus and open menus in the wrong one, and the checks on
    // main would catch that.
    host.gui = main;
    guitest::WindowlessDisplay<1000, 700> second;
    v::GUI* own = second.GetGUI();
    ASSERT_NE(own, nullptr);
    own->AddView(shell.get());
    host.Open("/a/A.sndr");
    host.Open("/a/B.sndr");
    host.SetActiveDocument(0);
    EXPECT_EQ(own->GetFocusedView(), &shell->GetDocumentView(0)->GetCanvas());
    EXPECT_EQ(main->GetFocusedView(), nullptr);

    shell->SetFrame(Rect(0, 0, 1000, 700));
    shell->LayoutIfNeeded();
    Click(Toolbar::GRID);
    ASSERT_EQ(own->GetPopups().size(), 1u);
    EXPECT_EQ(own->GetPopups()[0], Bar().GetGridMenu());
    EXPECT_TRUE(main->GetPopups().empty());
    own->ClosePopups();
    own->SetFocus(nullptr);
    // This window is local to the test and ends before the shell does, so the shell has to be
    // taken out of it first.
    own->RemoveView(shell.get());
    host.gui = nullptr;
}

TEST_F(Shell, ForwardersReachTheSelectedTabOnly) {
    // Without a tab every command does nothing.
    EXPECT_EQ(shell->GetActiveDocumentView(), nullptr);
    shell->Undo();
    shell->Redo();
    shell->SelectAll();
    shell->Delete();
    shell->Copy();
    shell->Cut();
    shell->Paste();
    // Runs through message kinds 0 to 4. Without a tab none of these calls may fail, and none may
    // report a clipboard change.
    for (int kind = 0; kind < 5; ++kind) {
        shell->CopyMessages(kind);
        shell->CutMessages(kind);
        shell->PasteMessages(kind);
        shell->DeleteMessages(kind);
    }
    EXPECT_EQ(clipboardEvents, 0);

    ZBDocument::Ptr first = host.Open("/a/A.sndr");
    ZBDocument::Ptr second = host.Open("/a/B.sndr");
    // Copy, Cut and Paste each fire the clipboard event once, even with nothing selected.
    shell->Copy();
    EXPECT_EQ(clipboardEvents, 1);
    shell->Cut();
    EXPECT_EQ(clipboardEvents, 2);
    shell->Paste();
    EXPECT_EQ(clipboardEvents, 3);

    host.MakeActive(second.get());
    ZBEditorDocumentView& view = *shell->GetActiveDocumentView();
    view.InsertNewControl(ZBControlType::BUTTON, {0, 0});
    view.InsertNewControl(ZBControlType::BUTTON, {100, 50});
    ASSERT_EQ(second->GetRoot()->GetChildren().size(), 2u);
    shell->SelectAll();
    EXPECT_EQ(second->GetSelection().GetCount(), 2u);
    shell->Copy();
    EXPECT_EQ(host.GetControlClipboard().GetCount(), 2u);
    shell->Delete();
    EXPECT_TRUE(second->GetRoot()->GetChildren().empty());
    shell->Undo();
    EXPECT_EQ(second->GetRoot()->GetChildren().size(), 2u);
    shell->Redo();
    EXPECT_TRUE(second->GetRoot()->GetChildren().empty());
    EXPECT_TRUE(first->GetRoot()->GetChildren().empty());
    host.GetControlClipboard().Clear();
}

TEST_F(Shell, ArrangeAlignAndDistributeNotificationsActOnTheSelectedTab) {
    ZBDocument::Ptr document = host.Open("/a/A.sndr");
    host.MakeActive(document.get());
    ZBEditorDocumentView& view = *shell->GetActiveDocumentView();
    view.InsertNewControl(ZBControlType::BOX, {10, 10});
    view.InsertNewControl(ZBControlType::BOX, {100, 60});
    // A copy of the child list, unlike the references used elsewhere. Bringing a box to the front
    // reorders the live list, and children[0] has to go on meaning the box inserted first.
    const ZBControl::ChildList children = document->GetRoot()->GetChildren();
    shell->SelectAll();

    ZBAlignNotification none(6);
    shell->OnAlignNotification(&none);
    // The two inserts account for two steps. An align kind without a meaning must add none and
    // leave the second box at x 100.
    EXPECT_FALSE(document->GetUndoManager().GetStack().GetActions().size() > 2u);
    EXPECT_EQ(children[1]->GetFrame().x, 100);

    ZBAlignNotification left(0);
    shell->OnAlignNotification(&left);
    // Kind 0 lines up the left edges, so the box at 100 moves to the other's 10. Kind 3 below does
    // the same for the top edges, from 60 to 10.
    EXPECT_EQ(children[1]->GetFrame().x, 10);
    ZBAlignNotification top(3);
    shell->OnAlignNotification(&top);
    EXPECT_EQ(children[1]->GetFrame().y, 10);

    document->GetSelection().Clear();
    document->GetSelection().Add(children[0]);
    ZBArrangeNotification front(0);
    shell->OnArrangeNotification(&front);
    // Frontmost means last in the child list. Kind 0 takes the first box there, and the unknown
    // kind 4 after it changes nothing.
    EXPECT_EQ(document->GetRoot()->GetChildren().back(), children[0]);
    ZBArrangeNotification unknown(4);
    shell->OnArrangeNotification(&unknown);
    EXPECT_EQ(document->GetRoot()->GetChildren().back(), children[0]);
    ZBDistributeNotification sideways(2);
    // Counted right before the call, since the align and arrange commands above have added steps
    // of their own. The distribute request must leave the number as it is.
    const size_t steps = document->GetUndoManager().GetStack().GetActions().size();
    shell->OnDistributeNotification(&sideways);
    EXPECT_EQ(document->GetUndoManager().GetStack().GetActions().size(), steps);
}

TEST_F(Shell, ToolbarFollowsHistorySelectionAndTheCreateMenu) {
    ZBDocument::Ptr document = host.Open("/a/A.sndr");
    host.MakeActive(document.get());
    EXPECT_FALSE(Button(Toolbar::UNDO).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::REDO).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::COPY).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::PASTE).IsEnabled());

    // "+" then FADER: fader1 at (10, 10), selected; undo removes it, redo brings it back.
    Create("FADER");
    ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u);
    ZBControl::Ptr fader = document->GetRoot()->GetChildren()[0];
    EXPECT_EQ(fader->GetName(), "fader1");
    EXPECT_EQ(fader->GetFrame().x, 10);
    EXPECT_EQ(fader->GetFrame().y, 10);
    EXPECT_TRUE(Button(Toolbar::UNDO).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::REDO).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::COPY).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::DELETE).IsEnabled());
    // Undoing the insert also takes away the selection, and with it the reason for Copy to be
    // enabled.
    Click(Toolbar::UNDO);
    EXPECT_TRUE(document->GetRoot()->GetChildren().empty());
    EXPECT_FALSE(Button(Toolbar::UNDO).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::REDO).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::COPY).IsEnabled());
    Click(Toolbar::REDO);
    ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u);
    EXPECT_EQ(document->GetRoot()->GetChildren()[0]->GetName(), "fader1");
    // The number of the first fader is not handed out again after undo and redo, so the next one
    // becomes fader2.
    Create("FADER");
    ASSERT_EQ(document->GetRoot()->GetChildren().size(), 2u);
    EXPECT_EQ(document->GetRoot()->GetChildren()[1]->GetName(), "fader2");
    // The toolbar's Create menu hides the container row and keeps only its own handler.
    EXPECT_FALSE(shell->GetCreateMenu()->IsItemVisible(16));
    // The menu has been opened twice by now. Were a handler added on every opening, a single
    // choice would insert two faders.
    EXPECT_EQ(shell->GetCreateMenu()->ItemSelected.CountHandlers(), 1u);

    // Copy through the toolbar enables paste; a press alone does nothing.
    bool pressed = true;
    Button(Toolbar::COPY).Pressed.Notify(&Button(Toolbar::COPY), pressed);
    EXPECT_FALSE(Button(Toolbar::PASTE).IsEnabled());
    Click(Toolbar::COPY);
    EXPECT_TRUE(Button(Toolbar::PASTE).IsEnabled());
    // The pasted control becomes the selection, so the delete that follows removes just that one
    // and the count goes from 3 back to 2.
    Click(Toolbar::PASTE);
    EXPECT_EQ(document->GetRoot()->GetChildren().size(), 3u);
    Click(Toolbar::DELETE);
    EXPECT_EQ(document->GetRoot()->GetChildren().size(), 2u);
    host.GetControlClipboard().Clear();
}

TEST_F(Shell, ToolbarEntersAndLeavesContainersAndZooms) {
    ZBDocument::Ptr document = host.Open("/a/A.sndr");
    host.MakeActive(document.get());
    // The canvas gets a fixed size because the fit at the end of the test is computed from it.
    shell->GetActiveDocumentView()->GetCanvas().SetFrame(Rect(0, 0, 880, 500));
    Create("GROUP");
    ZBControl::Ptr group = document->GetRoot()->GetChildren()[0];
    // Entering needs a selected container, and the new group is selected after its creation. Once
    // inside, nothing is left to enter and the way out opens up.
    EXPECT_TRUE(Button(Toolbar::ENTER_CONTAINER).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::EXIT_CONTAINER).IsEnabled());
    Click(Toolbar::ENTER_CONTAINER);
    EXPECT_EQ(document->GetCurrentContainer(), group);
    EXPECT_FALSE(Button(Toolbar::ENTER_CONTAINER).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::EXIT_CONTAINER).IsEnabled());
    Click(Toolbar::EXIT_CONTAINER);
    EXPECT_EQ(document->GetCurrentContainer(), document->GetRoot());

    // Ctrl+wheel by 1 shows floor(164.87) %.
    host.display.OnKeyDown(v::Key::LEFT_CONTROL, 2);
    shell->GetActiveDocumentView()->GetCanvas().OnScroll(300, 200, 0, 1);
    host.display.OnKeyUp(v::Key::LEFT_CONTROL);
    // One wheel notch multiplies the zoom by e to the power of 0.5, about 1.6487. The document
    // keeps that exact factor, while the stepper cuts it to a whole percentage and shows 164, not
    // 165.
    EXPECT_FLOAT_EQ(document->GetZoom(), std::exp(0.5f));
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 164);
    // Typing 2000 is clamped by the stepper to 1000 %: zoom 10.
    v::GUITextField* field = Bar().GetZoomStepper()->GetTextField();
    field->SetText("2000");
    // Setting the text only fills the field. The event stands for the user committing it, which
    // makes the stepper limit the value and pass it on to the document.
    field->TextChanged.Notify(field);
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 1000);
    EXPECT_FLOAT_EQ(document->GetZoom(), 10);
    Click(Toolbar::ONE_TO_ONE);
    EXPECT_FLOAT_EQ(document->GetZoom(), 1);
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 100);
    Click(Toolbar::FIT); // 640 x 860 in 880 x 500: (500 - 80) / 860
    // The width would allow (880 - 80) / 640 = 1.25, but the height only 420 / 860, about 0.488.
    // The smaller of the two wins so that the whole page fits, and the stepper shows it as 48.
    EXPECT_FLOAT_EQ(document->GetZoom(), 420.0f / 860.0f);
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 48);
}

TEST_F(Shell, ToolbarPostsCommandsAndTintsTheNetworkButton) {
    // These three buttons need no document: each click posts one notification and leaves the rest
    // to the application.
    Click(Toolbar::PLAY);
    Click(Toolbar::CONNECTIONS);
    Click(Toolbar::NETWORK);
    EXPECT_EQ(host.CountPosted<ZBToggleEditorNotification>(), 1);
    EXPECT_EQ(host.CountPosted<ZBConnectionsDialogNotification>(), 1);
    EXPECT_EQ(host.CountPosted<ZBEditorNetworkDialogNotification>(), 1);
    EXPECT_EQ(host.posted.size(), 3u);
    EXPECT_EQ(host.texts, std::vector<std::string>{""});
    // Without a document the document buttons change nothing.
    Click(Toolbar::ONE_TO_ONE);
    Click(Toolbar::FIT);
    Click(Toolbar::ENTER_CONTAINER);
    Click(Toolbar::EXIT_CONTAINER);
    // The menu opens even without a document, but the choice has nowhere to put a control.
    Create("FADER");
    EXPECT_EQ(Bar().GetDocument(), nullptr);

    // Read from the style in use instead of being written out, so the test holds for whatever
    // colour the style gives.
    const v::ColorRGBA style = v::GUIStyle::Get().GetColor("button.background.off");
    EXPECT_EQ(Button(Toolbar::NETWORK).GetBackgroundOff(), style);
    host.server = true;
    // The event makes the toolbar read the server flag again. Both directions are checked, because
    // the tint has to give way to the style colour once the server stops.
    host.GetEditorNetworkChanged().Notify(&host);
    EXPECT_EQ(Button(Toolbar::NETWORK).GetBackgroundOff(), Toolbar::kServerColor);
    EXPECT_EQ(Button(Toolbar::NETWORK).GetBackgroundColor(), Toolbar::kServerColor);
    host.server = false;
    host.GetEditorNetworkChanged().Notify(&host);
    EXPECT_EQ(Button(Toolbar::NETWORK).GetBackgroundOff(), style);
}

TEST_F(Shell, SwitchingTabsUpdatesEveryToolbarState) {
    ZBDocument::Ptr busy = host.Open("/a/Busy.sndr");
    host.MakeActive(busy.get());
    Create("GROUP");
    // Gives this document an undo step, a selected container and a zoom of 200 %, so it differs
    // from the empty one in each state the toolbar shows.
    busy->SetZoom(2);
    ZBDocument::Ptr empty = host.Open("/a/Empty.sndr");
    EXPECT_EQ(Bar().GetDocument(), empty.get());
    EXPECT_FALSE(Button(Toolbar::UNDO).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::COPY).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::DELETE).IsEnabled());
    EXPECT_FALSE(Button(Toolbar::ENTER_CONTAINER).IsEnabled());
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 100);
    host.SetActiveDocument(0);
    EXPECT_EQ(Bar().GetDocument(), busy.get());
    EXPECT_TRUE(Button(Toolbar::UNDO).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::COPY).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::DELETE).IsEnabled());
    EXPECT_TRUE(Button(Toolbar::ENTER_CONTAINER).IsEnabled());
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 200);
    // The document no longer followed reaches the toolbar no more.
    empty->SetZoom(3);
    EXPECT_EQ(Bar().GetZoomStepper()->GetValue(), 200);
}

TEST_F(Shell, TheToolbarFollowsOneDocumentAtATime) {
    ZBDocument::Ptr first = host.Open("/a/A.sndr");
    ZBDocument::Ptr second = host.Open("/a/B.sndr");
    // Of the shell's views only the toolbar takes the undo steps: it follows the active document.
    const size_t unfollowed = first->GetUndoManager().CountHandlers();
    const size_t followed = second->GetUndoManager().CountHandlers();
    EXPECT_EQ(followed, unfollowed + 1);
    // Switching back and forth several times brings out a handler that is added on every
    // activation but never removed, as the totals would then grow from round to round.
    for (int round = 0; round < 3; ++round) {
        host.SetActiveDocument(0);
        EXPECT_EQ(first->GetUndoManager().CountHandlers(), followed);
        EXPECT_EQ(second->GetUndoManager().CountHandlers(), unfollowed);
        host.SetActiveDocument(1);
        EXPECT_EQ(first->GetUndoManager().CountHandlers(), unfollowed);
        EXPECT_EQ(second->GetUndoManager().CountHandlers(), followed);
    }
}

TEST_F(Shell, AShellGoneLeavesNoHandlerOnTheDocumentsItShowed) {
    ZBDocument::Ptr document(new ZBDocument(host));
    // Reads the six events afresh on each call, so the same list can be taken before, during and
    // after the life of the shell.
    auto counts = [&] {
        return std::vector<size_t>{
            document->ZoomChanged.CountHandlers(),      document->SizeChanged.CountHandlers(),
            document->ContainerChanged.CountHandlers(), document->MetaChanged.CountHandlers(),
            document->GetSelection().CountHandlers(),   document->GetUndoManager().CountHandlers()};
    };
    const std::vector<size_t> before = counts();
    // Does the steps of Open one by one, because the counts have to be taken before the shell
    // learns of the document.
    host.documents.push_back(document);
    shell->OpenDocument(document);
    host.SetActiveDocument(0);
    // The toolbar, the canvas and the tab follow it.
    const std::vector<size_t> shown = counts();
    // Each event must have gained a handler while the document was shown. Otherwise the equality
    // at the end would prove nothing for that event.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_GT(shown[i], before[i]) << "event " << i;

    // The host's plain pointer is cleared first, so it never refers to a shell that is gone.
    host.shell = nullptr;
    shell = nullptr;
    EXPECT_EQ(counts(), before);
    document->SetZoom(2); // reaches no view that is gone
}

// The settings the shell and the toolbar read and write live in the application's store.
struct ShellSettings : ::testing::Test {
    // Only the host is made here. Each test stores its settings first and then builds the shell,
    // which reads some of them in its constructor.
    void SetUp() override { host = std::make_unique<ShellHost>(); }
    void TearDown() override {
        // The shell refers to the host, so it has to go before it.
        shell = nullptr;
        host.reset();
    }
    void Dispatch() { host->Dispatch(); }
    v::Config& Config() { return host->Config(); }

    std::unique_ptr<ShellHost> host;
    ZBEditorView::Ptr shell;
};

TEST_F(ShellSettings, GridMenuFlipsItsSettingAndTheMarkFollowsTheNotification) {
    Config().SetBool("editor.grid", true);
    Config().SetBool("editor.grid.snap", false);
    Config().SetBool("editor.rulers", true);
    // Delivers the starting values before the shell exists, so no notification left over from the
    // setup can change the marks later.
    Dispatch();
    shell = new ZBEditorView(*host);
    v::GUIMenu* menu = shell->GetToolbar()->GetGridMenu();
    ASSERT_EQ(menu->GetItemCount(), 3);
    EXPECT_TRUE(menu->IsItemChecked(0));
    EXPECT_FALSE(menu->IsItemChecked(1));
    EXPECT_TRUE(menu->IsItemChecked(2));
    menu->SetHighlightedItem(menu->IndexOfItem("grid_show"));
    menu->ItemSelected.Notify(menu);
    EXPECT_FALSE(Config().GetValue<bool>("editor.grid", true));
    EXPECT_TRUE(menu->IsItemChecked(0)) << "the mark waits for the notification";
    // The choice writes the setting, and the mark follows only when the queued notification is
    // delivered. It shows what the store holds, whoever changed it.
    Dispatch();
    EXPECT_FALSE(menu->IsItemChecked(0));
    menu->SetHighlightedItem(menu->IndexOfItem("grid_snap"));
    menu->ItemSelected.Notify(menu);
    Dispatch();
    EXPECT_TRUE(Config().GetValue<bool>("editor.grid.snap", false));
    EXPECT_TRUE(menu->IsItemChecked(1));
    // Removed from the queue with the shell: the shell's three, the toolbar's, and each tab's two.
    const size_t handlers = host->Queue().CountHandlers();
    shell = nullptr;
    // No document is open in this test, so no tab handlers are involved and the shell's three plus
    // the toolbar's one make four.
    EXPECT_EQ(host->Queue().CountHandlers(), handlers - 4);
}

TEST_F(ShellSettings, SplitRatioIsReadAtConstructionAndStored) {
    Config().SetDouble("general.ui.window.split.1", 0.3);
    shell = new ZBEditorView(*host);
    EXPECT_FLOAT_EQ(shell->GetSplitView()->GetSplit(), 0.3f);
    shell->GetSplitView()->SetSplit(0.72f);
    shell->SaveSplitPosition();
    EXPECT_FLOAT_EQ(static_cast<float>(Config().GetValue<double>("general.ui.window.split.1", 0.0)), 0.72f);
    // The first shell is gone before the second is built, and 0.72 differs from the 0.3 stored at
    // the start, so the new shell can only have taken the value from the store.
    shell = nullptr;
    shell = new ZBEditorView(*host);
    EXPECT_FLOAT_EQ(shell->GetSplitView()->GetSplit(), 0.72f);
}

// The warning shows on the window of the view that asks, and reads and writes the setting of
// that window's context; a view in no window shows nothing.
TEST_F(ShellSettings, FeedbackWarningHonoursDontShowAgain) {
    shell = new ZBEditorView(*host);
    guitest::WindowlessDisplay<800, 600> display;
    v::GUI* gui = display.GetGUI();
    ASSERT_NE(gui, nullptr);
    // The warning finds its settings through the context of the window it is shown in, so this
    // window has to be given one.
    gui->SetContext(host.get());
    host->gui = gui;
    Config().SetBool("editor.warn.feedback", true);
    // The setting is on and the host names a window, yet the shell itself is in none. The asking
    // view alone decides where the dialog may appear.
    ZBEditorView::ShowFeedbackWarning(*shell);
    EXPECT_EQ(gui->GetModalView(), nullptr)
        << "a view in no window shows no warning, not even on the main one";
    gui->AddView(shell.get());

    // Needs no dispatch, because the setting is read from the store each time the warning is asked
    // for.
    Config().SetBool("editor.warn.feedback", false);
    ZBEditorView::ShowFeedbackWarning(*shell);
    EXPECT_EQ(gui->GetModalView(), nullptr);

    Config().SetBool("editor.warn.feedback", true);
    ZBEditorView::ShowFeedbackWarning(*shell);
    ZBDialogWarningFeedback* dialog = ZBEditorView::GetFeedbackWarning();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gui->GetModalView(), dialog);
    EXPECT_FALSE(dialog->GetCheckbox()->IsChecked());
    EXPECT_FALSE(dialog->GetCancelButton()->IsVisible());
    EXPECT_FALSE(dialog->GetOtherButton()->IsVisible());
    // Ticking the box turns the warning off.
    dialog->GetCheckbox()->SetChecked(true);
    // Setting the mark alone does not imitate the user. The event is what carries the choice over
    // into the setting.
    dialog->GetCheckbox()->Changed.Notify(dialog->GetCheckbox());
    EXPECT_FALSE(Config().GetValue<bool>("editor.warn.feedback", true));
    // Closed before asking again, so a dialog found afterwards could only come from a new showing.
    gui->CloseModal(dialog);
    ZBEditorView::ShowFeedbackWarning(*shell);
    EXPECT_EQ(gui->GetModalView(), nullptr);

    // Turned back on, the dialog shows again with the box unticked.
    Config().SetBool("editor.warn.feedback", true);
    ZBEditorView::ShowFeedbackWarning(*shell);
    EXPECT_EQ(gui->GetModalView(), dialog);
    // The same dialog object is used again. Its box was ticked when it closed, so it has to be
    // unticked on showing, or it would contradict the setting that allowed it to appear.
    EXPECT_EQ(ZBEditorView::GetFeedbackWarning(), dialog);
    EXPECT_FALSE(dialog->GetCheckbox()->IsChecked());
    gui->CloseModal(dialog);
    // The window is local to the test while shell and host live on until the teardown, so the
    // links between them are undone here.
    gui->RemoveView(shell.get());
    gui->SetContext(nullptr);
    host->gui = nullptr;
}

} // namespace
