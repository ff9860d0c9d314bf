// The document tree on a small document in the editor, in a windowless display: rows and titles
// that follow every step and its undo and their control whatever id it has, toggles on one or
// several controls, clicks with Ctrl and Shift, the sync of a selection made elsewhere, the
// local-target pick, page moves, the toggles' width limit, steps the rows cannot mirror, which
// rebuild them, and row views made only around the visible part, reached by scrolling as a user
// does.

#include "panels/ZBEditorPanelDocumentTree.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIScrollPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Makes the rows of every branch not opened yet, leaving each open or closed.
void MakeAll(ZBTreeViewNode* row) {
    row->MakeChildren();
    for (size_t i = 0; i < row->GetChildNodeCount(); ++i)
        MakeAll(row->GetChildNode(i));
}

// The rows as text: each title, children between brackets; made rows only.
std::string Outline(const ZBTreeViewNode* row) {
    std::string text = row->GetText();
    if (row->GetChildNodeCount() == 0)
        return text;
    text += "[";
    for (size_t i = 0; i < row->GetChildNodeCount(); ++i)
        text += (i > 0 ? "," : "") + Outline(row->GetChildNode(i));
    return text + "]";
}

// The same text from the document: rows for the children of groups and pagers only.
std::string Expected(const ZBControl& control, const std::string& title) {
    std::string text = title;
    if (!control.IsGroupOrPager() || control.GetChildren().empty())
        return text;
    text += "[";
    for (size_t i = 0; i < control.GetChildren().size(); ++i) {
        const ZBControl& child = *control.GetChildren()[i];
        text += (i > 0 ? "," : "") + Expected(child, ZBEditorPanelDocumentTree::RowTitle(child));
    }
    return text + "]";
}

// An action of a kind the tree knows nothing of that moves a control into a group, as a later
// layer's own step might.
class MoveIntoAction : public v::UndoableAction {
public:
    MoveIntoAction(ZBControl::Ptr control, ZBControl::Ptr group)
        : mControl(std::move(control)), mGroup(std::move(group)), mFrom(mControl->GetParent(), true) {
        mIndex = mFrom->IndexOfChild(mControl.get());
    }
    bool Redo() override {
        mFrom->RemoveChild(mControl.get());
        mGroup->AddChild(mControl);
        return true;
    }
    bool Undo() override {
        mGroup->RemoveChild(mControl.get());
        mFrom->InsertChild(mControl, static_cast<size_t>(mIndex));
        return true;
    }

private:
    ZBControl::Ptr mControl;
    ZBControl::Ptr mGroup;
    ZBControl::Ptr mFrom;
    int mIndex = 0;
};

// Counts the changes of a selection while it lives.
struct SelectionChanges {
    explicit SelectionChanges(ZBSelection& watched) : selection(watched) {
        selection.AddHandler(v::EventHandler<SelectionChanges, v::VoidEventArg>(this, &SelectionChanges::On));
    }
    ~SelectionChanges() {
        selection.RemoveHandler(
            v::EventHandler<SelectionChanges, v::VoidEventArg>(this, &SelectionChanges::On));
    }
    bool On(void*, v::VoidEventArg&) { return ++count, false; }

    ZBSelection& selection;
    int count = 0;
};

class ZBEditorPanelDocumentTreeTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        world.host.gui = gui;
        gui->AddView(world.view.get());
        world.view->SetFrame({0.0f, 0.0f, 10.0f, 10.0f});
        panel = ZBEditorPanelDocumentTree::Ptr(
            new ZBEditorPanelDocumentTree(world.host, [this] { return world.view.get(); }), false);
        panel->SetFrame({0.0f, 0.0f, 250.0f, 155.0f});
        gui->AddView(panel.get());
        Layout();
    }
    void TearDown() override {
        if (panel)
            gui->RemoveView(panel.get());
        gui->RemoveView(world.view.get());
        panel = nullptr;
        g2dtest::RecordingTest::TearDown();
    }
    void Layout() {
        for (int pass = 0; pass < 8; ++pass)
            panel->LayoutIfNeeded();
    }
    ZBTreeViewNode* Root() const { return panel->GetDocumentRow(); }
    // Every row made, as text.
    std::string All() const {
        MakeAll(Root());
        return Outline(Root());
    }
    ZBTreeViewNode* Row(const ZBControl::Ptr& control) const {
        MakeAll(Root());
        return panel->FindRow(Root(), control->GetID());
    }
    // The view of the control's row (null: the document's), reached as a user does: its
    // ancestors opened and the row scrolled into view.
    ZBTreeViewRow* View(const ZBControl::Ptr& control) const {
        ZBTreeViewNode* row = control.isNull() ? Root() : Row(control);
        if (row == nullptr)
            return nullptr;
        for (ZBTreeViewNode* up = row->GetParentNode(); up != nullptr; up = up->GetParentNode())
            up->SetExpanded(true);
        return panel->GetTreeView()->ScrollToNode(row);
    }
    v::GUIButton* Toggle(const ZBControl::Ptr& control, const char* name) const {
        ZBTreeViewRow* view = View(control);
        if (view == nullptr)
            return nullptr;
        auto* accessory = dynamic_cast<ZBDocumentTreeAccessoryView*>(view->FindView("accessoryView"));
        return accessory != nullptr ? accessory->GetToggle(name) : nullptr;
    }
    // A click on the row as the tree view reports it.
    void ClickRow(const ZBControl::Ptr& control, bool ctrl = false, bool shift = false, int button = 0) {
        ZBTreeView::EventData data;
        data.pointer.button = button;
        data.pointer.phase = v::Pointer::UP;
        data.ctrl = ctrl;
        data.shift = shift;
        data.node = control.isNull() ? Root() : Row(control);
        ASSERT_NE(data.node, nullptr);
        panel->GetTreeView()->Clicked.Notify(panel->GetTreeView(), data);
    }
    // A press and a release on a toggle through the GUI.
    void ClickToggle(const ZBControl::Ptr& control, const char* name) {
        v::GUIButton* toggle = Toggle(control, name);
        ASSERT_NE(toggle, nullptr);
        Layout();
        ASSERT_TRUE(toggle->IsVisibleInTree());
        const v::Rectangle<float>& f = toggle->GetFrame();
        const glm::vec2 at = toggle->ConvertToGUI({f.x + f.w / 2.0f, f.y + f.h / 2.0f});
        v::Pointer p;
        p.x = at.x;
        p.y = at.y;
        p.phase = v::Pointer::DOWN;
        gui->DeliverPointer(p);
        p.phase = v::Pointer::UP;
        gui->DeliverPointer(p);
    }
    std::string DocumentOutline() const { return Expected(*world.root, world.document->GetName()); }
    std::vector<ZBTreeViewNode*> Highlighted() const { return panel->GetTreeView()->GetSelection(); }

    guitest::WindowlessDisplay<400, 400> display;
    v::GUI* gui = nullptr;
    editortest::World world;
    ZBEditorPanelDocumentTree::Ptr panel;
};

TEST_F(ZBEditorPanelDocumentTreeTest, RowsShowTheControlTreeWithoutPageTogglesOrGridCells) {
    EXPECT_EQ(All(), "Untitled[button1,fader1,group1[box1],pager1[1,2,3],grid1]");
    EXPECT_EQ(All(), DocumentOutline());
    EXPECT_TRUE(Root()->IsExpanded());
    EXPECT_FALSE(Row(world.group)->IsExpanded());
    EXPECT_FALSE(Row(world.pager)->IsExpanded());
    ASSERT_NE(View(nullptr), nullptr);
    EXPECT_EQ(View(nullptr)->FindView("accessoryView"), nullptr);
    for (const auto& page : world.pager->GetChildren()) {
        ASSERT_NE(View(page), nullptr);
        EXPECT_EQ(View(page)->FindView("accessoryView"), nullptr);
    }
    for (const auto& control : {world.button, world.box, world.pager, world.grid}) {
        ASSERT_NE(Toggle(control, "visible"), nullptr);
        EXPECT_EQ(Toggle(control, "visible")->IsOn(), control->GetPropertyBool("visible", false));
        EXPECT_FALSE(Toggle(control, "locked")->IsOn());
    }
    ASSERT_FALSE(world.grid->GetChildren().empty());
    EXPECT_EQ(Row(world.grid)->GetChildNodeCount(), 0u);
}

TEST_F(ZBEditorPanelDocumentTreeTest, AClosedBranchMakesItsRowsFromTheDocumentWhenOpened) {
    // Nothing below the group and the pager is made yet; they show a closed expand button.
    EXPECT_EQ(Outline(Root()), "Untitled[button1,fader1,group1,pager1,grid1]");
    ZBTreeViewNode* group = panel->FindRow(Root(), world.group->GetID());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->HasChildren());
    // Steps inside closed branches change the document only.
    world.view->SetControlStringProperty(world.box, "name", "renamed");
    world.view->AddPage(world.pager);
    EXPECT_EQ(Outline(group), "group1");
    EXPECT_EQ(Outline(Root()), "Untitled[button1,fader1,group1,pager1,grid1]");
    group->SetExpanded(true);
    EXPECT_EQ(Outline(group), "group1[renamed]");
    world.view->Undo();
    ZBTreeViewNode* pager = panel->FindRow(Root(), world.pager->GetID());
    pager->SetExpanded(true);
    EXPECT_EQ(Outline(pager), "pager1[1,2,3]");
    world.view->Redo();
    EXPECT_EQ(Outline(pager), "pager1[1,2,3,4]");
    pager->SetExpanded(false);
    // A selection inside a closed branch makes and opens it.
    ZBControl::Ptr page = world.pager->GetChildren()[2];
    ZBControl::Ptr inside =
        editortest::Add(page, ZBControlType::BUTTON, "deep", editortest::Rect(0, 0, 5, 5));
    panel->RebuildTree();
    pager = panel->FindRow(Root(), world.pager->GetID());
    ASSERT_TRUE(pager->HasPendingChildren());
    world.Select({inside});
    EXPECT_TRUE(pager->IsExpanded());
    ASSERT_EQ(Highlighted().size(), 1u);
    EXPECT_EQ(Highlighted()[0]->GetText(), "deep");
    EXPECT_EQ(All(), DocumentOutline());
}

TEST_F(ZBEditorPanelDocumentTreeTest, AnUnnamedFaderReadsItsTypeAndRenamesFollowUndo) {
    world.view->SetControlStringProperty(world.fader, "name", "");
    EXPECT_EQ(Row(world.fader)->GetText(), "(fader)");
    world.view->SetControlStringProperty(world.fader, "name", "Volume");
    EXPECT_EQ(Row(world.fader)->GetText(), "Volume");
    world.view->Undo();
    EXPECT_EQ(Row(world.fader)->GetText(), "(fader)");
    world.view->Redo();
    EXPECT_EQ(Row(world.fader)->GetText(), "Volume");
}

// A control whose id changed keeps its row: a selection made elsewhere highlights it, a click on it
// selects the control, a rename shows on it and a delete and its undo take it away and back.
TEST_F(ZBEditorPanelDocumentTreeTest, ARowFollowsItsControlAfterItsIdChanged) {
    ZBTreeViewNode* row = Row(world.fader);
    ASSERT_NE(row, nullptr);
    world.fader->SetID("renamed-" + world.fader->GetID());
    EXPECT_EQ(Row(world.fader), row);
    world.Select({world.fader});
    EXPECT_EQ(Highlighted(), std::vector<ZBTreeViewNode*>{row});

    world.Selection().Clear();
    ClickRow(world.fader);
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.fader});
    world.view->SetControlStringProperty(world.fader, "name", "Volume");
    EXPECT_EQ(row->GetText(), "Volume");

    world.view->Delete();
    EXPECT_EQ(Row(world.fader), nullptr);
    EXPECT_EQ(All(), DocumentOutline());
    world.view->Undo();
    ASSERT_NE(Row(world.fader), nullptr);
    EXPECT_EQ(Row(world.fader)->GetText(), "Volume");
    EXPECT_EQ(All(), DocumentOutline());
}

TEST_F(ZBEditorPanelDocumentTreeTest, ATogglesEditIsOneStepOnTheSelectionAndLockingDeselects) {
    // One control not selected: only it, and the toggle follows the step and its undo.
    const bool visible = world.grid->GetPropertyBool("visible", false);
    ClickToggle(world.grid, "visible");
    EXPECT_EQ(world.Steps(), 1);
    EXPECT_EQ(world.grid->GetPropertyBool("visible", false), !visible);
    EXPECT_EQ(Toggle(world.grid, "visible")->IsOn(), !visible);
    world.view->Undo();
    EXPECT_EQ(Toggle(world.grid, "visible")->IsOn(), visible);
    EXPECT_EQ(world.grid->GetPropertyBool("visible", false), visible);

    // One of several selected: all of them in one step, locking clears the selection.
    world.Select({world.button, world.fader});
    ClickToggle(world.fader, "locked");
    EXPECT_EQ(world.Steps(), 1);
    EXPECT_TRUE(world.button->IsLocked());
    EXPECT_TRUE(world.fader->IsLocked());
    EXPECT_TRUE(Toggle(world.button, "locked")->IsOn());
    EXPECT_TRUE(world.Selection().IsEmpty());
    world.view->Undo();
    EXPECT_FALSE(world.button->IsLocked());
    EXPECT_FALSE(Toggle(world.fader, "locked")->IsOn());

    // A selected control alone leaves the selection when locked.
    world.Select({world.grid});
    ClickToggle(world.grid, "locked");
    EXPECT_TRUE(world.grid->IsLocked());
    EXPECT_TRUE(world.Selection().IsEmpty());
}

TEST_F(ZBEditorPanelDocumentTreeTest, AToggleHeldWhileItsRowOrThePanelGoesReachesNobody) {
    for (const bool dropPanel : {false, true}) {
        v::GUIButton::Ptr toggle(Toggle(world.grid, "locked"), true);
        ASSERT_TRUE(toggle);
        toggle->OnPointerDown(0, 0, 0.0f, 0.0f);
        if (dropPanel) {
            gui->RemoveView(panel.get());
            panel = nullptr;
        } else {
            panel->RebuildTree();
        }
        const v::Rectangle<float>& f = toggle->GetFrame();
        const glm::vec2 inside = toggle->ConvertToGUI({f.x + 1.0f, f.y + 1.0f});
        toggle->OnPointerUp(0, 0, inside.x, inside.y);
        EXPECT_EQ(world.Steps(), 0) << dropPanel;
        EXPECT_FALSE(world.grid->IsLocked());
    }
}

TEST_F(ZBEditorPanelDocumentTreeTest, ShiftAddsTheUnlockedSiblingsBetweenAndNothingAcrossContainers) {
    world.fader->SetProperty<bool>("locked", true, -1);
    world.Select({world.grid});
    ClickRow(world.button, false, true);
    // The range is added in child order after the control that was selected.
    EXPECT_EQ(world.Selection().GetControls(),
              (ZBControl::ControlList{world.grid, world.button, world.group, world.pager}));
    EXPECT_EQ(Highlighted().size(), 4u);

    world.Select({world.button});
    ClickRow(world.box, false, true);
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.button});
    ClickRow(world.box, true, false);
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.button});

    // Ctrl toggles one sibling in and out.
    ClickRow(world.group, true, false);
    EXPECT_EQ(world.Selection().GetCount(), 2u);
    ClickRow(world.group, true, false);
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.button});
}

TEST_F(ZBEditorPanelDocumentTreeTest, ACanvasSelectionOpensAndScrollsARowClickDoesNot) {
    // Enough rows to scroll: twenty more controls in the group.
    for (int i = 0; i < 20; ++i)
        editortest::Add(world.group, ZBControlType::BOX, "more" + std::to_string(i),
                        editortest::Rect(0, 0, 5, 5));
    ZBControl::Ptr last = world.group->GetChildren().back();
    panel->RebuildTree();
    Layout();
    ASSERT_FALSE(Row(world.group)->IsExpanded());
    world.document->SetCurrentContainer(world.group);
    world.Select({last});
    Layout();
    EXPECT_TRUE(Row(world.group)->IsExpanded());
    ASSERT_EQ(Highlighted(), std::vector<ZBTreeViewNode*>{Row(last)});
    const float scrolled = panel->GetTreeView()->GetContentView()->GetFrame().y;
    EXPECT_LT(scrolled, 0.0f);

    // Clicking the row of a control near the top does not scroll to it.
    ClickRow(world.box);
    Layout();
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.box});
    EXPECT_EQ(Highlighted(), std::vector<ZBTreeViewNode*>{Row(world.box)});
    EXPECT_EQ(panel->GetTreeView()->GetContentView()->GetFrame().y, scrolled);
}

TEST_F(ZBEditorPanelDocumentTreeTest, TheDocumentRowFollowsTheDocumentsName) {
    world.document->SetFilePath("/somewhere/Live Set.sndr");
    EXPECT_EQ(Root()->GetText(), "Untitled");
    v::VoidEventArg arg;
    world.document->MetaChanged.Notify(world.document.get(), arg);
    EXPECT_EQ(Root()->GetText(), "Live Set");
}

TEST_F(ZBEditorPanelDocumentTreeTest, TheDocumentRowMakesTheRootCurrent) {
    world.document->SetCurrentContainer(world.group);
    ClickRow(nullptr);
    EXPECT_EQ(world.document->GetCurrentContainer(), world.root);
}

TEST_F(ZBEditorPanelDocumentTreeTest, DuringATargetPickAControlRowPicksAndAPageRowSelects) {
    const auto& local = world.button->GetLocalMessages().front();
    world.document->BeginLocalMessageTarget(world.button, local);
    ClickRow(world.box);
    EXPECT_FALSE(world.document->IsPickingLocalTarget());
    EXPECT_EQ(world.button->GetLocalMessages().front()->GetTarget(), world.box.get());
    EXPECT_TRUE(world.Selection().IsEmpty());

    world.document->BeginLocalMessageTarget(world.button, world.button->GetLocalMessages().front());
    const ZBControl::Ptr page = world.pager->GetChildren()[1];
    ClickRow(page);
    // The page is shown and edited into, as a click without a pick does; the pick goes on.
    EXPECT_EQ(world.document->GetCurrentContainer(), page);
    EXPECT_EQ(world.pager->GetCurrentPage(), 1);
    EXPECT_TRUE(world.document->IsPickingLocalTarget());
}

TEST_F(ZBEditorPanelDocumentTreeTest, PageMovesAndStructureStepsKeepTheRowsInStep) {
    world.view->SwapPages(world.pager, 0, 2);
    EXPECT_EQ(Outline(Row(world.pager)), "pager1[2,3,1]");
    world.view->Undo();
    EXPECT_EQ(Outline(Row(world.pager)), "pager1[1,2,3]");
    world.view->AddPage(world.pager);
    world.view->DeletePage(world.pager, 0);
    EXPECT_EQ(All(), DocumentOutline());
    world.view->Undo();
    world.view->Undo();
    EXPECT_EQ(All(), DocumentOutline());

    // Grouping, arranging, deleting, pasting and their undo.
    world.Select({world.button, world.fader});
    world.view->Group();
    EXPECT_EQ(All(), DocumentOutline());
    world.view->Undo();
    world.Select({world.button});
    world.view->BringToFront();
    EXPECT_EQ(All(), DocumentOutline());
    world.Select({world.grid, world.group});
    world.view->Copy();
    world.view->Delete();
    EXPECT_EQ(All(), DocumentOutline());
    world.view->Paste();
    EXPECT_EQ(All(), DocumentOutline());
    for (int i = 0; i < 4; ++i) {
        world.view->Undo();
        EXPECT_EQ(All(), DocumentOutline()) << "undo " << i;
    }
}

TEST_F(ZBEditorPanelDocumentTreeTest, StepsTheRowsCannotMirrorRebuildThem) {
    // A grid's new cell type takes every cell out and a new one in.
    world.Select({world.grid});
    world.view->SetGridChildType(ZBControlType::FADER);
    EXPECT_EQ(All(), DocumentOutline());
    EXPECT_EQ(Row(world.grid)->GetChildNodeCount(), 0u);
    world.view->Undo();
    EXPECT_EQ(All(), DocumentOutline());

    // A step of a class the rows do not know.
    v::UndoableAction::Ptr move(new MoveIntoAction(world.button, world.group));
    move->Redo();
    world.document->GetUndoManager().Push(move);
    EXPECT_EQ(All(), "Untitled[fader1,group1[box1,button1],pager1[1,2,3],grid1]");
    world.document->GetUndoManager().Undo();
    EXPECT_EQ(All(), DocumentOutline());
    EXPECT_EQ(Row(world.button)->GetParentNode(), Root());
}

// Steps that change no row, on a control or on the document, leave every row as it is, done and
// undone: none is made anew.
TEST_F(ZBEditorPanelDocumentTreeTest, StepsThatChangeNoRowKeepEveryRow) {
    const ZBTreeViewNode::Ptr row(Row(world.fader), true);
    ASSERT_FALSE(row.isNull());
    struct Step {
        const char* what;
        std::function<void()> apply;
    } steps[] = {
        {"a frame",
         [&] {
             world.Select({world.fader});
             world.view->SetSelectionX(7);
         }},
        {"a current value", [&] { world.view->SetValueCurrent(world.fader, "x", "0.5"); }},
        {"a default", [&] { world.view->SetValueDefault(world.fader, "x", "0.25"); }},
        {"a value's lock", [&] { world.view->SetValueLocked(world.fader, "x", true); }},
        {"the document colour", [&] { world.view->SetDocumentColor(v::ColorRGBA(0, 0, 1, 1)); }},
        {"the document size", [&] { world.view->SetDocumentSize(500, 400); }},
        {"a shared script", [&] { world.view->AddScriptInclude(); }},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(Row(world.fader), row.get()) << step.what;
        world.view->Undo();
        EXPECT_EQ(Row(world.fader), row.get()) << step.what << " undone";
    }
}

TEST_F(ZBEditorPanelDocumentTreeTest, NarrowRowsHideTheToggles) {
    v::GUIButton* toggle = Toggle(world.button, "visible");
    auto* accessory = dynamic_cast<ZBDocumentTreeAccessoryView*>(toggle->GetParent());
    ASSERT_NE(accessory, nullptr);
    for (const auto& [width, shown] : {std::pair{33.0f, true}, {32.0f, false}, {60.0f, true}}) {
        accessory->SetWidth(width);
        accessory->OnLayout();
        EXPECT_EQ(toggle->IsVisible(), shown) << width;
        EXPECT_EQ(accessory->GetToggle("locked")->IsVisible(), shown) << width;
    }
    accessory->SetScale(2.0f);
    accessory->SetWidth(60.0f);
    accessory->OnLayout();
    EXPECT_FALSE(toggle->IsVisible());
}

TEST_F(ZBEditorPanelDocumentTreeTest, RightClickShowsTheCanvasMenuForTheRowsControl) {
    ClickRow(world.group, false, false, v::Pointer::RIGHT);
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.group});
    v::GUIMenu* menu = world.view->GetCanvas().GetContextMenu();
    EXPECT_TRUE(menu->IsItemEnabled(menu->IndexOfItem("descend")));
    EXPECT_TRUE(menu->IsItemEnabled(menu->IndexOfItem("ungroup")));
    EXPECT_FALSE(menu->IsItemEnabled(menu->IndexOfItem("group")));
    EXPECT_NE(menu->GetParent(), nullptr);
}

TEST_F(ZBEditorPanelDocumentTreeTest, AnotherActiveDocumentRebuildsTheRows) {
    ZBDocument::Ptr other(new ZBDocument());
    editortest::Add(other->GetRoot(), ZBControlType::LABEL, "", editortest::Rect(0, 0, 5, 5));
    world.MakeActive(other.get());
    v::VoidEventArg arg;
    world.host.GetActiveDocumentChanged().Notify(nullptr, arg);
    EXPECT_EQ(All(), "Untitled[(label)]");
    // The old document's steps no longer reach the rows.
    world.view->SetControlStringProperty(world.button, "name", "gone");
    EXPECT_EQ(All(), "Untitled[(label)]");
    world.MakeActive(world.document.get());
    world.host.GetActiveDocumentChanged().Notify(nullptr, arg);
    other->Clear();
}

} // namespace

namespace {

// The controls that have rows below the control, depth first: children of the root, of groups and
// of pagers.
void CollectRowed(const ZBControl& control, ZBControl::ControlList& out) {
    if (control.GetParent() != nullptr && !control.IsGroupOrPager())
        return;
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        out.push_back(child);
        CollectRowed(*child, out);
    }
}

} // namespace

// Steps that place many siblings name their container once per control (a paste, a delete of
// scattered siblings and its undo, a move to the back, a group): the container's rows follow each
// whole step in the document's order, done, undone and redone, the rows of the controls the step
// leaves alone stay the rows they were (nothing is rebuilt), and the selection's rows, only they,
// are highlighted. On the root, in a group and on a page; the second paste's copies carry the
// names of the first's and of their originals.
TEST_F(ZBEditorPanelDocumentTreeTest, StepsOnManySiblingsKeepTheRowsInStepWithoutARebuild) {
    const ZBControl::Ptr page = world.pager->GetChildren().front();
    for (const ZBControl::Ptr& parent : {world.root, world.group, page}) {
        SCOPED_TRACE(parent == page ? "page" : parent->GetName());
        ZBControl::ControlList many;
        for (int i = 0; i < 12; ++i)
            many.push_back(editortest::Add(parent, ZBControlType::FADER, "many" + std::to_string(i),
                                           editortest::Rect(i * 10, 0, 5, 5)));
        panel->RebuildTree();
        world.document->SetCurrentContainer(parent);
        const ZBControl::ControlList scattered = {many[1], many[4], many[5], many[10]};
        struct Step {
            const char* what;
            ZBControl::ControlList selected;
            int times;
            std::function<void()> apply;
        } steps[] = {
            {"paste", many, 2, [&] { world.view->Paste(); }},
            {"delete", scattered, 1, [&] { world.view->Delete(); }},
            {"send to back", scattered, 1, [&] { world.view->SendToBack(); }},
            {"group", scattered, 1, [&] { world.view->Group(); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            world.Select(step.selected);
            world.view->Copy();
            ZBControl::ControlList rowed;
            CollectRowed(*world.root, rowed);
            std::vector<std::pair<ZBControl::Ptr, ZBTreeViewNode*>> kept;
            for (const ZBControl::Ptr& control : rowed)
                if (std::find(step.selected.begin(), step.selected.end(), control) == step.selected.end())
                    kept.emplace_back(control, Row(control));
            const auto check = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_EQ(All(), DocumentOutline());
                for (const auto& [control, row] : kept)
                    EXPECT_EQ(Row(control), row) << control->GetName();
                std::vector<ZBTreeViewNode*> rows;
                for (const ZBControl::Ptr& control : world.Selection().GetControls())
                    rows.push_back(Row(control));
                EXPECT_EQ(Highlighted(), rows);
            };
            for (int i = 0; i < step.times; ++i) {
                step.apply();
                check("done");
            }
            for (int i = 0; i < step.times; ++i) {
                world.view->Undo();
                check("undone");
            }
            for (int i = 0; i < step.times; ++i) {
                world.view->Redo();
                check("redone");
            }
            for (int i = 0; i < step.times; ++i)
                world.view->Undo();
            check("undone again");
        }
    }
}

// A shift-click across a few hundred siblings, some locked, in a group and on the root: the unlocked
// ones between join the selection in their order as one change, every one of their rows is
// highlighted and no other; a later selection made elsewhere leaves only its own rows highlighted.
TEST_F(ZBEditorPanelDocumentTreeTest, AShiftClickedRangeOfManySiblingsIsOneChangeWithTheirRowsHighlighted) {
    for (const ZBControl::Ptr& parent : {world.group, world.root}) {
        SCOPED_TRACE(parent->GetName());
        ZBControl::ControlList added;
        for (int i = 0; i < 300; ++i) {
            added.push_back(editortest::Add(parent, ZBControlType::FADER, "many" + std::to_string(i),
                                            editortest::Rect(i, 0, 5, 5)));
            if (i % 7 == 3)
                added.back()->SetProperty<bool>("locked", true, -1);
        }
        panel->RebuildTree();
        world.document->SetCurrentContainer(parent);
        world.Select({added.front()});
        ZBControl::ControlList expected;
        for (const ZBControl::Ptr& control : added)
            if (!control->IsLocked())
                expected.push_back(control);

        SelectionChanges changes(world.Selection());
        ClickRow(added.back(), false, true);
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(world.Selection().GetControls(), expected);
        std::vector<ZBTreeViewNode*> rows;
        for (const ZBControl::Ptr& control : expected)
            rows.push_back(Row(control));
        EXPECT_EQ(Highlighted(), rows);
        for (const ZBControl::Ptr& control : added)
            EXPECT_EQ(View(control)->GetBackgroundColor(),
                      control->IsLocked() ? v::ColorRGBA::transparent : ZBTreeView::kSelectionColour);

        world.Select({added[1], added[2]});
        EXPECT_EQ(Highlighted(), (std::vector<ZBTreeViewNode*>{Row(added[1]), Row(added[2])}));
        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ(View(added[i])->GetBackgroundColor(),
                      i == 1 || i == 2 ? ZBTreeView::kSelectionColour : v::ColorRGBA::transparent);
    }
}

// A document of a few hundred controls, faders on the root and in groups of 20: a click on any
// row, plain, with Ctrl or with Shift, reaches the row's own control, also after the rows of a
// group were put out of the document's order behind the panel's back, and a toggle edits its row's
// control.
TEST_F(ZBEditorPanelDocumentTreeTest, EveryRowsClickAndToggleReachItsOwnControl) {
    ZBControl::ControlList groups;
    ZBControl::ControlList faders;
    for (int g = 0; g < 10; ++g) {
        groups.push_back(editortest::Add(world.root, ZBControlType::GROUP, "g" + std::to_string(g),
                                         editortest::Rect(g * 30, 300, 25, 25)));
        for (int f = 0; f < 20; ++f)
            faders.push_back(editortest::Add(groups.back(), ZBControlType::FADER,
                                             "g" + std::to_string(g) + "f" + std::to_string(f),
                                             editortest::Rect(f, 0, 5, 5)));
        faders.push_back(editortest::Add(world.root, ZBControlType::FADER, "top" + std::to_string(g),
                                         editortest::Rect(g * 30, 400, 5, 5)));
    }
    panel->RebuildTree();
    const auto clickEach = [&](const std::string& when) {
        SCOPED_TRACE(when);
        for (const ZBControl::Ptr& fader : faders) {
            world.Selection().Clear();
            ClickRow(fader);
            ASSERT_EQ(world.Selection().GetControls(), ZBControl::ControlList{fader}) << fader->GetName();
            ASSERT_EQ(Highlighted(), std::vector<ZBTreeViewNode*>{Row(fader)}) << fader->GetName();
        }
        // Ctrl and Shift among the siblings of a group: the second, then the range to the sixth.
        const ZBControl::ControlList& siblings = groups[3]->GetChildren();
        world.document->SetCurrentContainer(groups[3]);
        world.Select({siblings[0]});
        ClickRow(siblings[1], true, false);
        ClickRow(siblings[5], false, true);
        EXPECT_EQ(world.Selection().GetControls(),
                  ZBControl::ControlList(siblings.begin(), siblings.begin() + 6));
        // The groups' rows on the root.
        world.document->SetCurrentContainer(world.root);
        world.Select({groups[1]});
        ClickRow(groups[4], false, true);
        EXPECT_EQ(world.Selection().GetControls(),
                  (ZBControl::ControlList{groups[1], faders[41], groups[2], faders[62], groups[3], faders[83],
                                          groups[4]}));
    };
    clickEach("rows in the document's order");

    // The rows of the fourth group in reverse order, as no step leaves them.
    ZBTreeViewNode* reversed = Row(groups[3]);
    std::vector<ZBTreeViewNode*> order;
    for (size_t i = reversed->GetChildNodeCount(); i > 0; --i)
        order.push_back(reversed->GetChildNode(i - 1));
    ASSERT_TRUE(reversed->ReorderChildren(order));
    ASSERT_EQ(reversed->GetChildNode(0)->GetText(), "g3f19");
    clickEach("the rows of one group reversed");

    // The release of the first row's lock toggle, as its button reports it.
    world.Selection().Clear();
    bool pressed = false;
    panel->OnToggle(Toggle(groups[3]->GetChildren().back(), "locked"), pressed);
    EXPECT_TRUE(groups[3]->GetChildren().back()->IsLocked());
    EXPECT_FALSE(groups[3]->GetChildren().front()->IsLocked());
}

namespace {

// What a row view shows, as text: title, depth, highlight and the two toggles ("-" without).
std::string Shown(const ZBTreeViewRow& view) {
    const v::Rectangle<float>& f = view.GetFrame();
    const int depth = static_cast<int>(std::lround((f.x - 5.0f) / 18.0f));
    std::string text = view.GetLabel()->GetText() + " @" + std::to_string(depth);
    text += view.GetBackgroundColor() == ZBTreeView::kSelectionColour ? " selected" : "";
    auto* accessory = dynamic_cast<ZBDocumentTreeAccessoryView*>(view.FindView("accessoryView"));
    if (accessory == nullptr)
        return text + " -";
    return text + (accessory->GetToggle("visible")->IsOn() ? " visible" : " hidden") +
           (accessory->GetToggle("locked")->IsOn() ? " locked" : " free");
}

// The same text for every row the document has with every branch open, top to bottom.
void ExpectedRows(const ZBControl& control, int depth, const ZBSelection& selection,
                  std::vector<std::string>& rows) {
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        std::string text = ZBEditorPanelDocumentTree::RowTitle(*child) + " @" + std::to_string(depth);
        text += selection.Contains(child) ? " selected" : "";
        if (child->IsPage())
            text += " -";
        else
            text += std::string(child->GetPropertyBool("visible", false) ? " visible" : " hidden") +
                    (child->GetPropertyBool("locked", false) ? " locked" : " free");
        rows.push_back(text);
        if (child->IsGroupOrPager())
            ExpectedRows(*child, depth + 1, selection, rows);
    }
}

void OpenAll(ZBTreeViewNode* row) {
    row->SetExpanded(true);
    for (size_t i = 0; i < row->GetChildNodeCount(); ++i)
        OpenAll(row->GetChildNode(i));
}

} // namespace

// A document of a few hundred controls, faders flat on the root or in groups of 20, every branch
// open and some rows selected, locked or hidden: scrolling the tree from top to bottom shows every
// row once in the document's order with its control's title, depth, highlight and toggles, while no
// more row views are bound than the view holds and a few either side; a click, a shift-click and a
// rename on rows reached by scrolling act on their own control.
TEST_F(ZBEditorPanelDocumentTreeTest, ScrollingShowsEveryRowOfTheDocumentWithRowViewsOnlyAroundTheView) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "flat");
        ZBControl::ControlList faders;
        for (int i = 0; i < 300; ++i) {
            ZBControl::Ptr parent = world.root;
            if (nested && i % 20 == 0)
                editortest::Add(world.root, ZBControlType::GROUP, "set" + std::to_string(i / 20),
                                editortest::Rect(i, 500, 25, 25));
            if (nested)
                parent = world.root->GetChildren().back();
            faders.push_back(editortest::Add(parent, ZBControlType::FADER,
                                             (nested ? "n" : "f") + std::to_string(i),
                                             editortest::Rect(i, 0, 5, 5)));
            if (i % 7 == 3)
                faders.back()->SetProperty<bool>("locked", true, -1);
            if (i % 5 == 1)
                faders.back()->SetProperty<bool>("visible", false, -1);
        }
        panel->RebuildTree();
        // Every third of a group's (or the root's) faders selected.
        const ZBControl::Ptr parent = faders[40]->GetParent() == world.root.get()
                                          ? world.root
                                          : ZBControl::Ptr(faders[40]->GetParent(), true);
        world.document->SetCurrentContainer(parent);
        ZBControl::ControlList chosen;
        for (const ZBControl::Ptr& sibling : parent->GetChildren())
            if (sibling->GetIndex() % 3 == 0 && !sibling->IsLocked())
                chosen.push_back(sibling);
        world.Select(chosen);
        MakeAll(Root());
        OpenAll(Root());
        Layout();

        std::vector<std::string> expected{world.document->GetName() + " @0 -"};
        ExpectedRows(*world.root, 1, world.Selection(), expected);
        ZBTreeView* tree = panel->GetTreeView();
        ASSERT_EQ(tree->GetRowCount(), expected.size());
        v::GUIScrollPanel* scroll = tree->GetScrollPanel();
        const float visible = scroll->GetContainer()->GetFrame().h;
        const size_t limit =
            static_cast<size_t>(visible / ZBTreeViewNode::kRowHeight) + 2 + 2 * ZBTreeView::kMarginRows;
        const float range = tree->GetContentView()->GetFrame().h - visible;
        ASSERT_GT(range, 0.0f);
        std::vector<std::string> seen(expected.size());
        // Three rows a step, from the top to the bottom.
        for (float at = 0.0f; at < 1.0f + 3.0f * ZBTreeViewNode::kRowHeight / range;
             at += 3.0f * ZBTreeViewNode::kRowHeight / range) {
            scroll->GetVerticalScrollbar()->SetPosition(at);
            scroll->UpdateScrollbars();
            Layout();
            const float top = -tree->GetContentView()->GetFrame().y;
            size_t bound = 0;
            std::vector<bool> now(expected.size(), false);
            for (v::GUIView* child : tree->GetContentView()->GetChildren()) {
                auto* view = dynamic_cast<ZBTreeViewRow*>(child);
                if (view == nullptr || !view->IsVisible() || view->GetNode() == nullptr)
                    continue;
                ++bound;
                const auto index =
                    static_cast<size_t>(std::lround(view->GetFrame().y / ZBTreeViewNode::kRowHeight));
                ASSERT_LT(index, expected.size());
                EXPECT_EQ(view->GetNode()->GetRow(), view);
                EXPECT_EQ(Shown(*view), expected[index]) << "row " << index << " at " << top;
                seen[index] = Shown(*view);
                now[index] = true;
            }
            EXPECT_LE(bound, limit) << top;
            // Every row in view has its view.
            for (auto i = static_cast<size_t>(top / ZBTreeViewNode::kRowHeight);
                 i < expected.size() && static_cast<float>(i) * ZBTreeViewNode::kRowHeight < top + visible;
                 ++i)
                EXPECT_TRUE(now[i]) << "row " << i << " at " << top;
        }
        EXPECT_EQ(seen, expected);
        EXPECT_LE(tree->GetContentView()->GetChildCount(), limit + 1);

        // A click on a row far down, reached by scrolling, selects its control.
        const auto clickView = [&](const ZBControl::Ptr& control, int modifiers) {
            ZBTreeViewRow* view = View(control);
            ASSERT_NE(view, nullptr) << control->GetName();
            Layout();
            ASSERT_EQ(view->GetNode(), Row(control));
            const v::Rectangle<float>& f = view->GetFrame();
            const glm::vec2 at = view->ConvertToGUI({f.x + 40.0f, f.y + f.h / 2.0f});
            v::Pointer p;
            p.x = at.x;
            p.y = at.y;
            p.modifiers = modifiers;
            p.phase = v::Pointer::DOWN;
            gui->DeliverPointer(p);
            p.phase = v::Pointer::UP;
            gui->DeliverPointer(p);
        };
        world.Selection().Clear();
        clickView(faders[280], 0);
        EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{faders[280]});
        clickView(faders[270], 0);
        EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{faders[270]});
        // Shift to a sibling further down: the unlocked ones between join.
        clickView(faders[nested ? 279 : 299], v::KeyModifier::SHIFT);
        ZBControl::ControlList between;
        for (int i = 270; i <= (nested ? 279 : 299); ++i)
            if (!faders[static_cast<size_t>(i)]->IsLocked())
                between.push_back(faders[static_cast<size_t>(i)]);
        EXPECT_EQ(world.Selection().GetControls(), between);
        for (const ZBControl::Ptr& fader : between)
            EXPECT_EQ(View(fader)->GetBackgroundColor(), ZBTreeView::kSelectionColour) << fader->GetName();

        // A rename of a row out of view shows when it is scrolled to, one in view at once.
        ASSERT_NE(View(faders[0]), nullptr);
        world.view->SetControlStringProperty(faders[290], "name", "far");
        world.view->SetControlStringProperty(faders[1], "name", "near");
        ASSERT_NE(Row(faders[1])->GetRow(), nullptr);
        EXPECT_EQ(Row(faders[1])->GetRow()->GetLabel()->GetText(), "near");
        EXPECT_EQ(View(faders[290])->GetLabel()->GetText(), "far");
        // Their undo, the second out of view again.
        world.view->Undo();
        EXPECT_EQ(View(faders[1])->GetLabel()->GetText(), nested ? "n1" : "f1");
        world.view->Undo();
        EXPECT_EQ(View(faders[290])->GetLabel()->GetText(), nested ? "n290" : "f290");
        world.Selection().Clear();
        world.document->SetCurrentContainer(world.root);
    }
}
