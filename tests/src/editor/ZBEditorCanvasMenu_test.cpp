/*
 * Tests for the canvas's right-click menus, run against a complete editor shell in a display that
 * needs no window. The fixture opens one small document and lays the shell out. Tests then either
 * press at a point of the current container or pick a menu item directly. The outcome is read from
 * the text log of posted commands, or from the document's controls, selection, current container
 * and undo position. The Create menu belongs to the shell and is shown by both toolbar and canvas,
 * so some tests also check which of the two answers it.
 */
#include "TestSupport.h"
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
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_settings/v_Notification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

// The application as the canvas sees it, handed to the shell: a main window whose GUI shows the
// popups, and the posted commands written down as text.
class MenuHost : public editortest::TestContext {
public:
    v::Display* GetMainDisplay() override { return &display; }
    // Writes the command's name followed by its numbers, so a message command with action 0 and
    // kind 2 becomes "messages 0 2". A type that no cast matches is still logged, as "other", so
    // an unexpected post breaks the exact list comparisons instead of passing unseen.
    void PostNotification(v::Notification* notification) override {
        if (auto* clipboard = dynamic_cast<v::ClipboardNotification*>(notification))
            posted.push_back("clipboard " + std::to_string(clipboard->GetAction()));
        else if (auto* messages = dynamic_cast<ZBMessageClipboardNotification*>(notification))
            posted.push_back("messages " + std::to_string(messages->GetAction()) + " " +
                             std::to_string(messages->GetKind()));
        else if (dynamic_cast<v::DeleteNotification*>(notification) != nullptr)
            posted.push_back("delete");
        else if (dynamic_cast<ZBGroupNotification*>(notification) != nullptr)
            posted.push_back("group");
        else if (dynamic_cast<ZBUngroupNotification*>(notification) != nullptr)
            posted.push_back("ungroup");
        else
            posted.push_back("other");
        // The reference that came with the post ends here, after the casts and getters above have
        // finished reading the object.
        notification->Release();
    }

    // Kept in posting order. Tests that loop over cases clear it before each choice, so comparing
    // the whole list also catches a command posted twice.
    std::vector<std::string> posted;
    guitest::WindowlessDisplay<1000, 700> display;
};

// An editor shell in the main window with one 640 x 400 document open:
//   button (10, 10, 50, 50), fader (100, 20, 50, 200), group (200, 50, 150, 150) holding
//   inner (10, 10, 40, 40), pager (400, 50, 150, 150), grid (20, 250, 150, 100).
struct CanvasMenu : ::testing::Test {
    // Declared before the shell and the document because both are constructed from it; members are
    // destroyed in reverse order, so it outlives them.
    MenuHost host;
    ZBEditorView::Ptr shell{new ZBEditorView(host)};
    ZBDocument::Ptr document{new ZBDocument(host)};
    ZBControl::Ptr root = document->GetRoot();
    ZBControl::Ptr button, fader, group, inner, pager, grid;
    // Borrowed from the shell's first document view, so it may be used only while tab 0 is open.
    ZBEditorControlSurfaceView* canvas = nullptr;
    v::GUI* gui = nullptr;

    // Appends to the parent, so the order of the calls is the child order: in root, button gets
    // index 0 and grid index 4. Controls added this way leave the undo position alone, which lets
    // tests count steps from 0.
    ZBControl::Ptr Add(ZBControl::Ptr parent, ZBControlType::Type type, const Rect& frame) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(type, document.get());
        control->SetFrame(frame);
        parent->AddChild(control);
        return control;
    }

    void SetUp() override {
        MakeActive(document.get());
        document->SetSize(640, 400);
        button = Add(root, ZBControlType::BUTTON, Rect(10, 10, 50, 50));
        fader = Add(root, ZBControlType::FADER, Rect(100, 20, 50, 200));
        group = Add(root, ZBControlType::GROUP, Rect(200, 50, 150, 150));
        inner = Add(group, ZBControlType::BOX, Rect(10, 10, 40, 40));
        pager = Add(root, ZBControlType::PAGER, Rect(400, 50, 150, 150));
        grid = Add(root, ZBControlType::GRID, Rect(20, 250, 150, 100));
        document->Init();
        document->SetCurrentContainer(root);

        // The display's GUI has to exist and the display be current before the shell is added. The
        // fatal assertion stops the setup here if there is no GUI.
        gui = host.display.GetGUI();
        ASSERT_NE(gui, nullptr);
        v::Display::SetCurrent(&host.display);
        host.gui = gui;
        gui->AddView(shell.get());
        shell->SetFrame(Rect(0, 0, 1000, 700));
        // Without settings the split gives the tabs nothing.
        shell->GetSplitView()->SetSplit(0.8f);
        shell->OpenDocument(document);
        shell->SelectDocumentTab(0);
        // Each pass lays out one more level of the tree below the shell.
        for (int pass = 0; pass < 8; ++pass)
            shell->LayoutIfNeeded();
        // The view and its canvas exist only once the document has been opened in a tab. The extra
        // layout brings the canvas up to date before tests convert points through it.
        canvas = &shell->GetDocumentView(0)->GetCanvas();
        canvas->UpdateLayout();
    }
    // Runs in the reverse direction of the setup: popups and focus go while the shell is still in
    // the GUI, then the shell is detached and released, and only then is the document emptied. The
    // display stays current until the last line.
    void TearDown() override {
        gui->ClosePopups();
        gui->SetFocus(nullptr);
        gui->RemoveView(shell.get());
        host.gui = nullptr;
        shell = nullptr;
        document->Clear();
        v::Display::SetCurrent(nullptr);
    }

    ZBEditorDocumentView& View() { return *shell->GetDocumentView(0); }
    // The active document of the context.
    void MakeActive(ZBDocument* active) { host.document = active; }
    ZBSelection& Selection() { return document->GetSelection(); }
    // Replaces the selection instead of adding to it, so cases that run one after another do not
    // inherit controls from each other.
    void Select(const ZBControl::ControlList& controls) {
        Selection().Clear();
        Selection().AddAll(controls);
    }
    // Number of steps that can be undone. The stack index points at the last applied step, so it
    // is -1 with nothing to undo and gives 0 here; an undo lowers the count and a redo raises it.
    int32_t Steps() { return document->GetUndoManager().GetStack().GetIndex() + 1; }

    // The GUI point of a point of the current container.
    glm::vec2 ToGUI(const glm::vec2& point) const {
        // Goes outward one space at a time: container to canvas content, content to the canvas's
        // frame space, and from there to the GUI. Tests can therefore use the same coordinates as
        // the control frames.
        return canvas->ConvertToGUI(canvas->ConvertFromLocal(canvas->ContainerToView(point)));
    }
    // A right-button press at the container point, shown as the canvas's menu.
    v::Pointer RightClick(const glm::vec2& point) {
        // Calls the canvas's menu method directly, so the selection is not touched by the press.
        // The last test sends the press through the GUI instead to cover that part. The returned
        // sample lets a test compare the menu's position with it.
        v::Pointer press;
        const glm::vec2 at = ToGUI(point);
        press.x = at.x;
        press.y = at.y;
        press.button = v::Pointer::RIGHT;
        press.phase = v::Pointer::DOWN;
        canvas->ShowContextMenu({press});
        return press;
    }
    // The popup opened last, which is the submenu when a chain of menus is open, or null when none
    // is.
    v::GUIView* Shown() {
        const std::vector<v::GUIView*> popups = gui->GetPopups();
        return popups.empty() ? nullptr : popups.back();
    }
    // Picks an item by its internal name without any mouse input, and the menu need not be on
    // screen. The highlight must be set before the notification, because handlers read the choice
    // from the menu. Popups are not closed here, so tests that go on to another press do that
    // themselves.
    static void Choose(v::GUIMenu* menu, const std::string& name) {
        menu->SetHighlightedItem(menu->IndexOfItem(name));
        menu->ItemSelected.Notify(menu);
    }
    // The same by visible text, used for the Create menu's control types.
    static void ChooseText(v::GUIMenu* menu, const std::string& text) {
        menu->SetHighlightedItem(menu->IndexOfItemWithText(text));
        menu->ItemSelected.Notify(menu);
    }
    // A sample of the mouse at the middle of an item's row, as the window sends it.
    void Mouse(v::GUIMenu* menu, const std::string& text, int phase) {
        // The row's frame is in its parent's coordinates and ConvertToGUI takes a point in that
        // space, so the middle is frame origin plus half the size. For a row at (0, 20) sized 90 x
        // 20 that is (45, 30) before conversion.
        const v::GUIView* row = menu->GetItemRow(menu->IndexOfItemWithText(text));
        ASSERT_NE(row, nullptr) << text;
        const Rect frame = row->GetFrame();
        const glm::vec2 at = row->ConvertToGUI({frame.x + frame.w / 2, frame.y + frame.h / 2});
        v::Pointer sample;
        sample.x = at.x;
        sample.y = at.y;
        sample.phase = phase;
        gui->DeliverPointer(sample);
    }
    // Looks at root's direct children only, so a lock on inner would not be counted.
    size_t CountLocked() {
        size_t count = 0;
        for (const auto& child : root->GetChildren())
            count += child->IsLocked() ? 1 : 0;
        return count;
    }
};

// One menu item as plain values, so that a whole menu can be written as a table and compared field
// by field.
struct Row {
    std::string text, shortcut, name;
    bool enabled;
};

std::vector<Row> Rows(v::GUIMenu& menu) {
    std::vector<Row> rows;
    for (int i = 0; i < menu.GetItemCount(); ++i)
        rows.push_back(
            {menu.GetItemText(i), menu.GetItemShortcut(i), menu.GetItemName(i), menu.IsItemEnabled(i)});
    return rows;
}

// The fatal size check leaves the function before the loop, which keeps the index valid in both
// lists. Each later mismatch prints its row number and does not stop the others from being
// compared.
void ExpectRows(v::GUIMenu& menu, const std::vector<Row>& expected) {
    const std::vector<Row> rows = Rows(menu);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
        EXPECT_EQ(rows[i].shortcut, expected[i].shortcut) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].enabled, expected[i].enabled) << i;
    }
}

// Checks the menus as built, before any press has adjusted them. That is why Group, Ungroup and
// Paste are still enabled here although nothing is selected, hit or on the clipboard.
TEST_F(CanvasMenu, BuildsTheContextMenuAndItsFiveSubmenus) {
    // Separators show no text, have an empty name and are never enabled.
    const Row separator{"", "", "", false};
    ExpectRows(*canvas->GetContextMenu(), {{"Edit...", "", "", false},
                                           separator,
                                           {"Cut", "Ctrl+X", "cut", true},
                                           {"Copy", "Ctrl+C", "copy", true},
                                           {"Paste", "Ctrl+V", "paste", true},
                                           {"Delete", "", "delete", true},
                                           separator,
                                           {"Messages", "", "", true},
                                           separator,
                                           {"Group", "Ctrl+G", "group", true},
                                           {"Ungroup", "Ctrl+Shift+G", "ungroup", true},
                                           {"Edit Container", "", "descend", true},
                                           separator,
                                           {"Arrange", "", "arrange", true},
                                           {"Align", "", "align", true},
                                           {"Distribute", "", "distribute", true},
                                           separator,
                                           {"Lock", "", "lock", true}});
    ExpectRows(*canvas->GetMessagesMenu(), {{"Cut", "", "cut", true},
                                            {"Copy", "", "copy", true},
                                            {"Paste", "", "paste", true},
                                            {"Delete", "", "delete", true}});
    ExpectRows(*canvas->GetMessageKindMenu(), {{"All", "", "all", true},
                                               separator,
                                               {"MIDI", "", "midi", true},
                                               {"OSC", "", "osc", true},
                                               {"LOCAL", "", "local", true},
                                               {"GAMEPAD", "", "gamepad", true}});
    ExpectRows(*canvas->GetArrangeMenu(), {{"Bring to Front", "", "bring_to_front", true},
                                           {"Move Forward", "", "move_forward", true},
                                           {"Move Backward", "", "move_backward", true},
                                           {"Send to Back", "", "send_to_back", true}});
    ExpectRows(*canvas->GetAlignMenu(), {{"Left", "", "left", true},
                                         {"Center", "", "center", true},
                                         {"Right", "", "right", true},
                                         separator,
                                         {"Top", "", "top", true},
                                         {"Middle", "", "middle", true},
                                         {"Bottom", "", "bottom", true}});
    ExpectRows(*canvas->GetDistributeMenu(),
               {{"Horizontal", "", "horizontal", true}, {"Vertical", "", "vertical", true}});
    EXPECT_EQ(canvas->GetMessagesMenu()->GetFrame().w, 95);
    EXPECT_EQ(canvas->GetMessageKindMenu()->GetFrame().w, 95);
    EXPECT_EQ(canvas->GetContextMenu()->GetFrame().w, 150);
}

TEST_F(CanvasMenu, OverAControlShowsTheContextMenuAtThePressWithItsItemsEnabledByHitSelectionAndClipboard) {
    // One control selected: no Group; an empty clipboard: no Paste.
    Select({button});
    // (30, 30) lies inside button, which covers 10 to 60 on both axes.
    const v::Pointer press = RightClick({30, 30});
    v::GUIMenu* menu = canvas->GetContextMenu();
    ASSERT_EQ(Shown(), menu);
    // The press is remembered in both spaces: the container point as given, and the same point
    // mapped into the view.
    EXPECT_EQ(canvas->GetPressPointContainer(), glm::vec2(30, 30));
    EXPECT_EQ(canvas->GetPressPointView(), canvas->ContainerToView({30, 30}));
    // Below the zero-size anchor at the sample: its top-left corner is the sample's point.
    EXPECT_EQ(menu->ConvertToGUI({menu->GetFrame().x, menu->GetFrame().y}), glm::vec2(press.x, press.y));
    EXPECT_FALSE(menu->IsItemEnabled(menu->IndexOfItem("group")));
    EXPECT_FALSE(menu->IsItemEnabled(menu->IndexOfItem("paste")));
    // Item 0 is "Edit...", which has no name to look it up by and stays disabled even with a
    // control under the press.
    EXPECT_FALSE(menu->IsItemEnabled(0));
    gui->ClosePopups();

    // Two selected and a control on the clipboard: both enabled.
    Select({button, fader});
    host.GetControlClipboard().Add(ZBControlFactory::CreateControl(ZBControlType::BOX));
    RightClick({120, 100});
    EXPECT_TRUE(menu->IsItemEnabled(menu->IndexOfItem("group")));
    EXPECT_TRUE(menu->IsItemEnabled(menu->IndexOfItem("paste")));
    // The clipboard belongs to the host, so it is emptied again once the Paste check is done.
    host.GetControlClipboard().Clear();
    gui->ClosePopups();

    // Ungroup follows a container under the press, Edit Container a GROUP or PAGER.
    struct Case {
        glm::vec2 at;
        const char* what;
        bool ungroup, descend;
    };
    // Each point falls on one control's own area: (300, 180) is in group, which spans 200 to 350
    // by 50 to 200, but misses inner at 210 to 250 by 60 to 100. A grid is a container that can be
    // ungrouped but not entered, and a fader is neither.
    for (const Case& c : {Case{{300, 180}, "group", true, true}, Case{{450, 150}, "pager", true, true},
                          Case{{60, 300}, "grid", true, false}, Case{{110, 100}, "fader", false, false}}) {
        RightClick(c.at);
        ASSERT_EQ(Shown(), menu) << c.what;
        EXPECT_EQ(menu->IsItemEnabled(menu->IndexOfItem("ungroup")), c.ungroup) << c.what;
        EXPECT_EQ(menu->IsItemEnabled(menu->IndexOfItem("descend")), c.descend) << c.what;
        gui->ClosePopups();
    }
    // The menu shows only what the press hit: the selection is left as it was.
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button, fader}));
}

TEST_F(CanvasMenu, MessagesCopyOscChosenWithTheMousePostsActionZeroKindTwo) {
    Select({button});
    RightClick({30, 30});
    // Moving over an item is enough to open its submenu, so no button is involved until the
    // release on the last menu. Each Shown() check must hold before the next move, since the rows
    // of the next menu are only meaningful once it is open.
    Mouse(canvas->GetContextMenu(), "Messages", v::Pointer::MOVE);
    ASSERT_EQ(Shown(), canvas->GetMessagesMenu());
    Mouse(canvas->GetMessagesMenu(), "Copy", v::Pointer::MOVE);
    ASSERT_EQ(Shown(), canvas->GetMessageKindMenu());
    Mouse(canvas->GetMessageKindMenu(), "OSC", v::Pointer::MOVE);
    Mouse(canvas->GetMessageKindMenu(), "OSC", v::Pointer::UP);
    // One post with action 0 for Copy and kind 2 for OSC, after which the whole chain of popups is
    // closed.
    EXPECT_EQ(host.posted, (std::vector<std::string>{"messages 0 2"}));
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(CanvasMenu, MessageItemsPostTheirActionAndKind) {
    struct Case {
        const char* action;
        const char* kind;
        const char* posted;
    };
    for (const Case& c : {Case{"cut", "all", "messages 2 0"}, Case{"copy", "midi", "messages 0 1"},
                          Case{"paste", "local", "messages 1 3"}, Case{"delete", "gamepad", "messages 3 4"},
                          Case{"copy", "osc", "messages 0 2"}}) {
        host.posted.clear();
        // The action is read from the item highlighted in the Messages menu at the moment a kind
        // is chosen, so it has to be set first. "cut" then "all" gives action 2 and kind 0.
        canvas->GetMessagesMenu()->SetHighlightedItem(canvas->GetMessagesMenu()->IndexOfItem(c.action));
        Choose(canvas->GetMessageKindMenu(), c.kind);
        EXPECT_EQ(host.posted, (std::vector<std::string>{c.posted})) << c.action << " " << c.kind;
    }
    // Without an action item nothing is posted.
    host.posted.clear();
    // -1 means no highlighted item, so the kind alone has no action to go with.
    canvas->GetMessagesMenu()->SetHighlightedItem(-1);
    Choose(canvas->GetMessageKindMenu(), "osc");
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(CanvasMenu, ContextItemsPostTheApplicationsCommandsOrEnterTheContainer) {
    struct Case {
        const char* name;
        const char* posted;
    };
    for (const Case& c :
         {Case{"cut", "clipboard 2"}, Case{"copy", "clipboard 0"}, Case{"paste", "clipboard 1"},
          Case{"delete", "delete"}, Case{"group", "group"}, Case{"ungroup", "ungroup"}}) {
        host.posted.clear();
        Choose(canvas->GetContextMenu(), c.name);
        EXPECT_EQ(host.posted, (std::vector<std::string>{c.posted})) << c.name;
    }
    host.posted.clear();
    // Entering a container is handled by the editor itself: group becomes the current container,
    // nothing is posted to the application, and moving between containers is not an undo step.
    Select({group});
    Choose(canvas->GetContextMenu(), "descend");
    EXPECT_EQ(document->GetCurrentContainer(), group);
    EXPECT_TRUE(host.posted.empty());
    EXPECT_EQ(Steps(), 0);
}

// Three centres in any order lie evenly spaced, to the unit the frames are rounded to.
bool EvenlySpaced(std::vector<float> centres) {
    // Sorted first because earlier cases may have moved the controls past each other. Centres 35,
    // 216, 125 sort to gaps of 90 and 91, which pass; 35, 125, 217 give 90 and 92, which do not.
    std::sort(centres.begin(), centres.end());
    return std::abs((centres[1] - centres[0]) - (centres[2] - centres[1])) <= 1.0f;
}

TEST_F(CanvasMenu, ArrangeAlignAndDistributeItemsActOnTheCanvasDocumentView) {
    using Check = std::function<bool()>;
    // The getters below read the live frames and child positions at each call, so the same check
    // can run before and after the command.
    const auto index = [this](const ZBControl::Ptr& control) { return root->IndexOfChild(control.get()); };
    const auto x = [](const ZBControl::Ptr& c) { return c->GetFrame().x; };
    const auto y = [](const ZBControl::Ptr& c) { return c->GetFrame().y; };
    const auto right = [](const ZBControl::Ptr& c) { return c->GetFrame().x + c->GetFrame().w; };
    const auto bottom = [](const ZBControl::Ptr& c) { return c->GetFrame().y + c->GetFrame().h; };
    const auto cx = [](const ZBControl::Ptr& c) { return c->GetFrame().x + c->GetFrame().w / 2; };
    const auto cy = [](const ZBControl::Ptr& c) { return c->GetFrame().y + c->GetFrame().h / 2; };
    struct Case {
        v::GUIMenu* menu;
        const char* name;
        ZBControl::ControlList selection;
        Check done;
    };
    // The cases share one document and build on each other, so their order matters. Button starts
    // at index 0 of five children: to the front is 4, one back is 3, to the back is 0, one forward
    // is 1. The alignments likewise start from wherever the previous case left the frames.
    const std::vector<Case> cases = {
        {canvas->GetArrangeMenu(), "bring_to_front", {button}, [&] { return index(button) == 4; }},
        {canvas->GetArrangeMenu(), "move_backward", {button}, [&] { return index(button) == 3; }},
        {canvas->GetArrangeMenu(), "send_to_back", {button}, [&] { return index(button) == 0; }},
        {canvas->GetArrangeMenu(), "move_forward", {button}, [&] { return index(button) == 1; }},
        {canvas->GetAlignMenu(), "left", {button, fader}, [&] { return x(button) == x(fader); }},
        {canvas->GetAlignMenu(), "center", {button, group}, [&] { return cx(button) == cx(group); }},
        {canvas->GetAlignMenu(), "right", {fader, group}, [&] { return right(fader) == right(group); }},
        {canvas->GetAlignMenu(), "top", {button, fader}, [&] { return y(button) == y(fader); }},
        {canvas->GetAlignMenu(), "middle", {fader, grid}, [&] { return cy(fader) == cy(grid); }},
        {canvas->GetAlignMenu(), "bottom", {button, grid}, [&] { return bottom(button) == bottom(grid); }},
        {canvas->GetDistributeMenu(),
         "horizontal",
         {button, fader, pager},
         [&] {
             return EvenlySpaced({cx(button), cx(fader), cx(pager)});
         }},
        {canvas->GetDistributeMenu(),
         "vertical",
         {button, group, grid},
         [&] {
             return EvenlySpaced({cy(button), cy(group), cy(grid)});
         }},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        // Without this a command that does nothing could pass, because its result might already be
        // in place from an earlier case.
        ASSERT_FALSE(c.done()) << c.name << " holds already";
        const int32_t before = Steps();
        Choose(c.menu, c.name);
        EXPECT_TRUE(c.done()) << c.name;
        // One step per command, however many controls it moved.
        EXPECT_EQ(Steps(), before + 1) << c.name;
    }
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(CanvasMenu, LockOnThreeControlsClearsTheSelectionInOneStepThatUndoReverts) {
    // The press at (30, 30) hits button, but the command covers the whole selection.
    Select({button, fader, grid});
    RightClick({30, 30});
    Choose(canvas->GetContextMenu(), "lock");
    EXPECT_TRUE(button->IsLocked());
    EXPECT_TRUE(fader->IsLocked());
    EXPECT_TRUE(grid->IsLocked());
    EXPECT_EQ(CountLocked(), 3u);
    EXPECT_TRUE(Selection().IsEmpty());
    EXPECT_EQ(Steps(), 1);

    // A single undo has to release all three locks and a single redo has to set them again, which
    // shows that they were recorded together.
    View().Undo();
    EXPECT_EQ(CountLocked(), 0u);
    EXPECT_EQ(Steps(), 0);
    View().Redo();
    EXPECT_EQ(CountLocked(), 3u);
}

TEST_F(CanvasMenu, LockActsOnlyOnTheActiveDocument) {
    Select({button});
    ZBDocument::Ptr other(new ZBDocument());
    // The canvas still shows the fixture's document while the context now names another one as
    // active. The command must then leave lock, selection and undo position as they were.
    MakeActive(other.get());
    Choose(canvas->GetContextMenu(), "lock");
    EXPECT_FALSE(button->IsLocked());
    EXPECT_EQ(Selection().GetControls(), ZBControl::ControlList{button});
    EXPECT_EQ(Steps(), 0);
    // The other document is local to this test, so the context is pointed back at the fixture's
    // document before it goes out of scope.
    MakeActive(document.get());
}

TEST_F(CanvasMenu, SetBoolPropertyRecordsAStepUnlessOneControlAlreadyHasTheValue) {
    ZBEditorDocumentView& view = View();
    // An empty list of controls records nothing.
    view.SetBoolProperty({}, "locked", true);
    EXPECT_EQ(Steps(), 0);

    // Setting the property on the control itself bypasses the undo stack, so this only prepares
    // the state and the count stays 0.
    button->SetProperty("locked", true);
    view.SetBoolProperty({button}, "locked", true);
    EXPECT_EQ(Steps(), 0);

    // Two controls that both have it still record a step.
    fader->SetProperty("locked", true);
    view.SetBoolProperty({button, fader}, "locked", true);
    EXPECT_EQ(Steps(), 1);

    // Each control's undo value is its own: undo gives button its true and grid its false back.
    view.SetBoolProperty({button, grid}, "locked", false);
    EXPECT_EQ(Steps(), 2);
    EXPECT_FALSE(button->IsLocked());
    EXPECT_FALSE(grid->IsLocked());
    grid->SetProperty("locked", false);
    view.SetBoolProperty({grid}, "locked", true);
    EXPECT_EQ(Steps(), 3);
    view.Undo();
    EXPECT_FALSE(grid->IsLocked());
    // This second undo takes back the step on button and grid: button returns to true while grid
    // stays false.
    view.Undo();
    EXPECT_TRUE(button->IsLocked());
    EXPECT_FALSE(grid->IsLocked());
}

TEST_F(CanvasMenu, ARightClickOnALockedControlOpensTheCreateMenuAndInsertsAtTheClick) {
    button->SetProperty("locked", true);
    // (25, 35) is inside button, but a locked control does not count as hit, so the press is
    // treated as one on empty canvas.
    RightClick({25, 35});
    v::GUIMenu* create = shell->GetCreateMenu();
    ASSERT_EQ(Shown(), create);
    ChooseText(create, "FADER");
    // Five controls from the setup plus the new one, which is appended and therefore last.
    ASSERT_EQ(root->GetChildren().size(), 6u);
    const ZBControl::Ptr added = root->GetChildren().back();
    EXPECT_EQ(added->GetType(), static_cast<uint32_t>(ZBControlType::FADER));
    EXPECT_EQ(added->GetFrame().x, 25);
    EXPECT_EQ(added->GetFrame().y, 35);
    EXPECT_EQ(Steps(), 1);

    // An unlocked control under a locked one is still hit.
    ZBControl::Ptr cover = Add(root, ZBControlType::BOX, Rect(100, 20, 50, 50));
    cover->SetProperty("locked", true);
    gui->ClosePopups();
    RightClick({120, 40});
    EXPECT_EQ(Shown(), canvas->GetContextMenu());
}

TEST_F(CanvasMenu, TheCreateMenuOffersExitContainerInsideAGroupAndAnswersOnlyTheLastToShowIt) {
    v::GUIMenu* create = shell->GetCreateMenu();
    // Looked up once and reused: the two entries are hidden or shown, not removed, so their
    // indexes hold for the whole test.
    const int ascend = create->IndexOfItem("ascend");
    const int separator = create->IndexOfItem("ascend_sep");

    // The toolbar shows it first with its own handler.
    bool pressed = false;
    v::GUIButton* plus = shell->GetToolbar()->GetButton(ZBEditorToolbarView::CREATE);
    plus->Pressed.Notify(plus, pressed);
    gui->ClosePopups();

    // (600, 380) is inside the 640 x 400 document but outside every control. Root is the current
    // container, so there is nothing to exit and both entries are hidden.
    RightClick({600, 380});
    ASSERT_EQ(Shown(), create);
    EXPECT_FALSE(create->IsItemVisible(ascend));
    EXPECT_FALSE(create->IsItemVisible(separator));
    // Showing the menu has to replace the toolbar's handler, not add to it; with both connected,
    // one choice would insert two controls.
    EXPECT_EQ(create->ItemSelected.CountHandlers(), 1u);
    // Only the canvas answers: one control, at the click.
    ChooseText(create, "BOX");
    ASSERT_EQ(root->GetChildren().size(), 6u);
    EXPECT_EQ(root->GetChildren().back()->GetFrame().x, 600);

    document->SetCurrentContainer(group);
    // The point now counts from group's corner. It is within the 150 x 150 frame and clear of
    // inner, which ends at 50, so the press again lands on empty space.
    RightClick({140, 140});
    ASSERT_EQ(Shown(), create);
    EXPECT_TRUE(create->IsItemVisible(ascend));
    EXPECT_TRUE(create->IsItemVisible(separator));
    EXPECT_EQ(create->GetItemText(ascend), "Exit Container");
    Choose(create, "ascend");
    EXPECT_EQ(document->GetCurrentContainer(), root);
    // Leaving the container must not also be taken for a control type to insert: group still holds
    // only inner.
    EXPECT_EQ(group->GetChildren().size(), 1u);

    // Shown by the toolbar again, the canvas no longer answers.
    gui->ClosePopups();
    plus->Pressed.Notify(plus, pressed);
    EXPECT_FALSE(create->IsItemVisible(ascend));
    ChooseText(create, "BOX");
    ASSERT_EQ(root->GetChildren().size(), 7u);
    // The box lands at x 10 instead of at a point pressed on the canvas, so it was the toolbar's
    // handler that answered.
    EXPECT_EQ(root->GetChildren().back()->GetFrame().x, 10);
}

TEST_F(CanvasMenu, AClosedCanvasLeavesTheCreateMenuWithoutItsHandler) {
    RightClick({600, 380});
    v::GUIMenu* create = shell->GetCreateMenu();
    ASSERT_EQ(create->ItemSelected.CountHandlers(), 1u);
    gui->ClosePopups();
    gui->SetFocus(nullptr);
    // Cleared before the tab is closed, because the canvas belongs to that tab and must not be
    // reached through this pointer afterwards.
    canvas = nullptr;
    shell->CloseDocumentTab(0);
    // The menu outlives the canvas in the shell, so a handler left connected would be called on a
    // canvas that is gone. Choosing an item now leaves the five original children unchanged.
    EXPECT_EQ(create->ItemSelected.CountHandlers(), 0u);
    ChooseText(create, "BOX");
    EXPECT_EQ(root->GetChildren().size(), 5u);
}

TEST_F(CanvasMenu, ARightPressThroughTheWindowSelectsTheControlAndOpensItsMenu) {
    // Unlike the fixture's RightClick, this delivers the sample to the GUI, so finding the canvas,
    // selecting the control and opening the menu all take part.
    const auto press = [this](const glm::vec2& point) {
        v::Pointer sample;
        const glm::vec2 at = ToGUI(point);
        sample.x = at.x;
        sample.y = at.y;
        sample.button = v::Pointer::RIGHT;
        sample.phase = v::Pointer::DOWN;
        gui->DeliverPointer(sample);
    };
    press({120, 100});
    EXPECT_EQ(Shown(), canvas->GetContextMenu());
    // Nothing was selected before, so the press itself put fader into the selection.
    EXPECT_EQ(Selection().GetControls(), ZBControl::ControlList{fader});
    gui->ClosePopups();

    // A locked control is empty space: the Create menu inserts where the press was.
    fader->SetProperty("locked", true);
    // The same point as before now yields the other menu, the lock being the only change to the
    // document.
    press({120, 100});
    ASSERT_EQ(Shown(), shell->GetCreateMenu());
    ChooseText(shell->GetCreateMenu(), "LABEL");
    ASSERT_EQ(root->GetChildren().size(), 6u);
    EXPECT_EQ(root->GetChildren().back()->GetFrame().x, 120);
    EXPECT_EQ(root->GetChildren().back()->GetFrame().y, 100);
}

} // namespace
