/*
 * Checks what an undo or redo through the document view leaves behind: the current container, the
 * pager page and the selection. The fixture changes the document directly and pushes ready-made
 * actions on its undo manager, so the view is used only to step back and forth. Between a step and
 * its reversal the tests move to another container or page, which makes a restored place
 * distinguishable from one that was never left. Two further tests cover a setting that reaches a
 * view through its context's queue, and the OSC messages that selected controls have in common.
 */
#include "document/ZBControl_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUADocument.h"
#include "v_settings/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using Rect = v::Rectangle<float>;

// Calls the constructor directly instead of the factory, so a PAGER made here gets its pages from
// the caller. Frame and colour are the same for each control; only type and name differ.
ZBControl::Ptr Make(uint32_t type, const std::string& name) {
    ZBControl::Ptr control(
        new ZBControl(static_cast<ZBControlType::Type>(type), Rect(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(name);
    return control;
}

// A document with a three-page pager whose last page holds a and b, and a group beside it; the
// editor works on page 2 with a and b selected.
struct EditorFixture : ::testing::Test {
    // Must stay declared before context and view, whose initialisers use it: members are
    // initialised in declaration order.
    ZBDocument::Ptr document{new ZBDocument()};
    editortest::TestContext context{document.get()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, context)};
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, "pager");
    ZBControl::Ptr other = Make(ZBControlType::GROUP, "other");
    ZBControl::Ptr a = Make(ZBControlType::BOX, "a"), b = Make(ZBControlType::BOX, "b");
    ZBControl::Ptr page2;
    int selectionEvents = 0;

    EditorFixture() {
        for (int i = 0; i < 3; ++i)
            pager->AddChild(Make(ZBControlType::GROUP, std::to_string(i)));
        // The pages are named "0", "1" and "2" by index, so this is the last one.
        page2 = Child(pager, 2);
        page2->AddChild(a);
        page2->AddChild(b);
        document->GetRoot()->AddChild(pager);
        document->GetRoot()->AddChild(other);
        pager->SetCurrentPage(2, ZBValueSource::NONE);
        document->SetCurrentContainer(page2);
        document->GetSelection().AddAll({a, b});
        // Added after the selection is filled, so selectionEvents is still 0 when a test body
        // starts.
        document->GetSelection().AddHandler(
            v::EventHandler<EditorFixture, v::VoidEventArg>(this, &EditorFixture::OnSelection));
    }
    ~EditorFixture() override { document->Clear(); }
    bool OnSelection(void*, v::VoidEventArg&) { return ++selectionEvents, false; }

    // What the delete command records: the selection taken out of the current container.
    void DeleteSelection() {
        // A copy, so that sorting and reversing it leaves the selection's own order alone for the
        // group built below.
        ZBControl::ControlList doomed = document->GetSelection().GetControls();
        ZBControl::Ptr container = document->GetCurrentContainer();
        ZBEditorDocumentView::SortByChildOrder(doomed, container->GetChildren());
        // Children a, b at indices 0, 1 become b, a: taking out the later child first keeps the
        // indices of the earlier ones valid.
        std::reverse(doomed.begin(), doomed.end());
        ZBUAControlGroup::Ptr group(new ZBUAControlGroup(container, container->GetCurrentPage(),
                                                         document->GetSelection().GetControls(), true));
        ZBUAControlGroup::AddControlDeletes(*group, doomed, container);
        // Carried out by hand before it is pushed, so the undo manager receives a step that is
        // already done. The selection is cleared only after the group has been given its controls.
        group->Redo();
        document->GetSelection().Clear();
        document->GetUndoManager().Push(group);
    }
};

TEST_F(EditorFixture, UndoReturnsToThePageOfTheDeleteAndRedoLeavesNothingSelected) {
    DeleteSelection();
    EXPECT_TRUE(page2->GetChildren().empty());
    document->SetCurrentContainer(other);
    pager->SetCurrentPage(0, ZBValueSource::NONE);

    view->Undo();
    EXPECT_EQ(document->GetCurrentContainer(), page2);
    EXPECT_EQ(pager->GetValueInt("page"), 2);
    EXPECT_EQ(page2->GetChildren(), (ZBControl::ChildList{a, b}));
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a, b}));

    // Page 1 is neither the page of the delete nor the one used before the undo, so finding page 2
    // afterwards shows that the redo went there itself.
    document->SetCurrentContainer(other);
    pager->SetCurrentPage(1, ZBValueSource::NONE);
    view->Redo();
    EXPECT_EQ(document->GetCurrentContainer(), page2);
    EXPECT_EQ(pager->GetValueInt("page"), 2);
    EXPECT_TRUE(page2->GetChildren().empty());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

// A colour change belongs to the document, not to a container. Undoing it drops the selected c but
// stays in other and on page 1, although the fixture started on page 2.
TEST_F(EditorFixture, DocumentStepsOnlyClearTheSelection) {
    document->SetCurrentContainer(other);
    ZBControl::Ptr c = Make(ZBControlType::BOX, "c");
    other->AddChild(c);
    document->GetSelection().Add(c);
    v::UndoableAction::Ptr color(new ZBUADocumentColor(document, v::ColorRGBA(0, 0, 1, 1)));
    color->Redo();
    document->GetUndoManager().Push(color);
    pager->SetCurrentPage(1, ZBValueSource::NONE);

    view->Undo();
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(document->GetCurrentContainer(), other);
    EXPECT_EQ(pager->GetValueInt("page"), 1);
    EXPECT_EQ(document->GetColor(), v::ColorRGBA(0, 0, 0, 1));
}

TEST_F(EditorFixture, NothingToUndoOrRedoTouchesNothing) {
    view->Undo();
    view->Redo();
    // Counting events also catches a selection that was cleared and then refilled, which the count
    // of 2 below would miss.
    EXPECT_EQ(selectionEvents, 0);
    EXPECT_EQ(document->GetSelection().GetCount(), 2u);
    EXPECT_EQ(document->GetCurrentContainer(), page2);

    // A view whose document is gone does nothing either.
    ZBEditorDocumentView::Ptr orphan;
    {
        // The inner block ends the life of this pointer; the null document afterwards shows that
        // the view does not keep its document alive.
        ZBDocument::Ptr gone(new ZBDocument());
        orphan = new ZBEditorDocumentView(gone, context);
    }
    EXPECT_EQ(orphan->GetDocument(), nullptr);
    orphan->Undo();
}

TEST(ZBEditorDocumentView, CopyNameFollowsTheSettingLive) {
    {
        ZBEditorHost bare; // a host that is no environment: the key reads as absent
        ZBEditorDocumentView plain{ZBDocument::Ptr(), bare};
        EXPECT_FALSE(plain.IsCopyName());
    }
    editortest::TestContext settings;
    v::NotificationQueue& queue = settings.Queue();
    const size_t handlers = queue.CountHandlers();
    // Set and dispatched before the view exists, so the view must read the starting value itself
    // rather than learn it from a notification.
    settings.Config().SetBool("editor.auto.copy.name", true);
    queue.Dispatch();
    {
        ZBEditorDocumentView view{ZBDocument::Ptr(), settings};
        EXPECT_TRUE(view.IsCopyName());
        // The view's handler and its canvas's.
        EXPECT_EQ(queue.CountHandlers(), handlers + 2);
        settings.Config().SetBool("editor.auto.copy.name", false);
        queue.Dispatch();
        EXPECT_FALSE(view.IsCopyName());
        // A change to an unrelated key must leave the value at false.
        settings.Config().SetBool("editor.other", true);
        queue.Dispatch();
        EXPECT_FALSE(view.IsCopyName());
        settings.Config().SetBool("editor.auto.copy.name", true);
        queue.Dispatch();
        EXPECT_TRUE(view.IsCopyName());
    }
    // Back to the starting count: destroying the view has removed both handlers, so the change
    // dispatched next no longer concerns it.
    EXPECT_EQ(queue.CountHandlers(), handlers);
    settings.Config().SetBool("editor.auto.copy.name", false);
    queue.Dispatch();
}

} // namespace

namespace {

// Both controls get their messages from the factory, and the single common one is expected to
// equal the fader's first.
TEST(ZBSelectionOfNewControls, DefaultFaderAndButtonShareTheirOSCMessage) {
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    ZBControlFactory::AddOSCMessage(fader);
    ZBControlFactory::AddOSCMessage(button);
    ASSERT_FALSE(fader->GetOSCMessages().empty());
    ZBSelection selection;
    selection.AddAll({fader, button});
    const ZBControl::OSCMessageList common = selection.GetCommonOSCMessages();
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(common[0], fader->GetOSCMessages()[0]);

    // An edited message of the fader has nothing in common with the unedited button.
    fader->GetOSCMessages()[0]->GetPath().back().value = "label";
    // The message was edited in place while both controls stayed selected, so the common list has
    // to reflect the messages as they are at the time of the call.
    EXPECT_TRUE(selection.GetCommonOSCMessages().empty());
}

} // namespace
