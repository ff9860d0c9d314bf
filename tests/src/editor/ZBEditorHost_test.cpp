// Views find the editor host and the environment of the window that shows them, and none
// outside a window; views handed a context read their own.

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorToolbarView.h"
#include "editor/ZBEditorView.h"
#include "model/ZBControlEnvironment.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_base/v_Role.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Config.h"

#include <gtest/gtest.h>

namespace {

using Window = guitest::WindowlessDisplay<400, 300>;

v::GUIView::Ptr NewView(const char* name) {
    v::GUIView::Ptr view(new v::GUIView(), false);
    view->SetName(name);
    return view;
}

// Two windows, each with a host of its own, and a view in each.
struct TwoWindows : ::testing::Test {
    ZBEditorHost firstHost;
    ZBEditorHost secondHost;
    Window firstWindow;
    Window secondWindow;
    v::GUI* first = firstWindow.GetGUI();
    v::GUI* second = secondWindow.GetGUI();
    v::GUIView::Ptr a = NewView("a");
    v::GUIView::Ptr b = NewView("b");

    void SetUp() override {
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        first->SetContext(&firstHost);
        second->SetContext(&secondHost);
        first->AddView(a.get());
        second->AddView(b.get());
    }
    void TearDown() override {
        first->RemoveAllViews();
        second->RemoveAllViews();
        first->SetContext(nullptr);
        second->SetContext(nullptr);
    }
};

TEST_F(TwoWindows, EachViewFindsTheHostOfTheWindowThatShowsIt) {
    v::GUIView::Ptr inner = NewView("inner");
    a->AddView(inner.get());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(first), &firstHost);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(a.get()), &firstHost);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(inner.get()), &firstHost);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(b.get()), &secondHost);

    // A view moved to the other window finds that window's host.
    first->RemoveView(a.get());
    second->AddView(a.get());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(inner.get()), &secondHost);

    // So does a view in the other window's modal view.
    v::GUIView::Ptr dialog = NewView("dialog");
    v::GUIView::Ptr field = NewView("field");
    dialog->AddView(field.get());
    first->ShowModal(dialog.get(), false, false);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(field.get()), &firstHost);
    first->CloseModal(dialog.get());
}

TEST_F(TwoWindows, AViewOutsideAWindowWithAnEditorHostFindsNone) {
    struct OtherContext : v::GUIContext {};
    OtherContext other;
    v::GUIView::Ptr loose = NewView("loose");
    EXPECT_EQ(v::FindRole<ZBEditorHost>(loose.get()), nullptr) << "never added";
    first->RemoveView(a.get());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(a.get()), nullptr) << "removed";
    second->SetContext(&other);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(b.get()), nullptr) << "a context that is no editor host";
    second->SetContext(nullptr);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(b.get()), nullptr) << "no context";
}

// Two windows whose GUIs carry contexts that are both host and environment, as the
// application's does, each with an active document and settings of its own.
struct TwoContexts : ::testing::Test {
    ZBDocument::Ptr firstDocument{new ZBDocument()};
    ZBDocument::Ptr secondDocument{new ZBDocument()};
    editortest::TestContext firstContext{firstDocument.get()};
    editortest::TestContext secondContext{secondDocument.get()};
    Window firstWindow;
    Window secondWindow;
    v::GUI* first = firstWindow.GetGUI();
    v::GUI* second = secondWindow.GetGUI();

    void SetUp() override {
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        first->SetContext(&firstContext);
        second->SetContext(&secondContext);
    }
    void TearDown() override {
        for (v::GUI* gui : {first, second}) {
            if (v::GUIView* modal = gui->GetModalView())
                gui->CloseModal(modal);
            gui->RemoveAllViews();
            gui->SetContext(nullptr);
        }
    }
};

TEST_F(TwoContexts, EachViewFindsTheEnvironmentOfItsWindow) {
    v::GUIView::Ptr a = NewView("a");
    v::GUIView::Ptr b = NewView("b");
    v::GUIView::Ptr inner = NewView("inner");
    a->AddView(inner.get());
    first->AddView(a.get());
    second->AddView(b.get());
    const ZBControlEnvironment* firstEnvironment = &firstContext;
    const ZBDocumentEnvironment* secondEnvironment = &secondContext;
    EXPECT_EQ(v::FindRole<const ZBControlEnvironment>(inner.get()), firstEnvironment);
    EXPECT_EQ(v::FindRole<const ZBControlEnvironment>(b.get()),
              static_cast<const ZBControlEnvironment*>(secondEnvironment));
    ASSERT_NE(v::FindRole<const ZBDocumentEnvironment>(inner.get()), nullptr);
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(inner.get())->GetActiveDocument(),
              firstDocument.get());
    ASSERT_NE(v::FindRole<const ZBDocumentEnvironment>(b.get()), nullptr);
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(b.get())->GetActiveDocument(), secondDocument.get());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(b.get()), &secondContext);
    EXPECT_EQ(secondContext.GetEnvironment(), secondEnvironment);

    // A host that is no environment is found as a host only.
    ZBEditorHost bare;
    second->SetContext(&bare);
    EXPECT_EQ(v::FindRole<ZBEditorHost>(b.get()), &bare);
    EXPECT_EQ(v::FindRole<const ZBControlEnvironment>(b.get()), nullptr);
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(b.get()), nullptr);
    EXPECT_EQ(bare.GetEnvironment(), nullptr);
    EXPECT_EQ(bare.GetEnvironmentConfig(), nullptr);
    EXPECT_EQ(bare.GetEnvironmentQueue(), nullptr);
    EXPECT_EQ(bare.GetEnvironmentDocument(), nullptr);
    second->SetContext(&secondContext);

    // Outside a window there is none.
    first->RemoveView(a.get());
    EXPECT_EQ(v::FindRole<const ZBControlEnvironment>(inner.get()), nullptr);
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(inner.get()), nullptr);
}

TEST_F(TwoContexts, ShellsReadTheSettingsAndTheDocumentOfTheirOwnContext) {
    firstContext.Config().SetDouble("general.ui.window.split.1", 0.25);
    secondContext.Config().SetDouble("general.ui.window.split.1", 0.6);
    firstDocument->SetZoom(2.0f);
    secondDocument->SetZoom(0.5f);
    ZBEditorView::Ptr one(new ZBEditorView(firstContext));
    ZBEditorView::Ptr two(new ZBEditorView(secondContext));
    EXPECT_FLOAT_EQ(one->GetSplitView()->GetSplit(), 0.25f);
    EXPECT_FLOAT_EQ(two->GetSplitView()->GetSplit(), 0.6f);
    EXPECT_EQ(one->GetToolbar()->GetZoomStepper()->GetValue(), 200);
    EXPECT_EQ(two->GetToolbar()->GetZoomStepper()->GetValue(), 50);

    // Each toolbar follows the grid setting of its own context.
    secondContext.Config().SetBool("editor.grid", false);
    firstContext.Config().SetBool("editor.grid", true);
    firstContext.Dispatch();
    secondContext.Dispatch();
    v::GUIMenu* firstGrid = one->GetToolbar()->GetGridMenu();
    v::GUIMenu* secondGrid = two->GetToolbar()->GetGridMenu();
    EXPECT_TRUE(firstGrid->IsItemChecked(firstGrid->IndexOfItem("grid_show")));
    EXPECT_FALSE(secondGrid->IsItemChecked(secondGrid->IndexOfItem("grid_show")));

    // The feedback warning shows in the window whose context asks for it.
    first->AddView(one.get());
    second->AddView(two.get());
    firstContext.Config().SetBool("editor.warn.feedback", false);
    secondContext.Config().SetBool("editor.warn.feedback", true);
    ZBEditorView::ShowFeedbackWarning(*one);
    EXPECT_EQ(first->GetModalView(), nullptr);
    EXPECT_EQ(second->GetModalView(), nullptr);
    ZBEditorView::ShowFeedbackWarning(*two);
    EXPECT_EQ(first->GetModalView(), nullptr);
    ASSERT_NE(ZBEditorView::GetFeedbackWarning(), nullptr);
    EXPECT_EQ(second->GetModalView(), ZBEditorView::GetFeedbackWarning());
}

// A host posts its commands on the queue of the environment it serves, never on another host's:
// its own object's as the application's, or another object's it is handed. A host alone has no
// queue and drops them.
TEST(ZBEditorHost, CommandsGoToTheQueueOfTheEnvironmentTheHostServes) {
    struct HostAndEnvironment : ZBTestEnvironment, ZBEditorHost {
        HostAndEnvironment() : ZBEditorHost(static_cast<const ZBDocumentEnvironment&>(*this)) {}
    };
    HostAndEnvironment first;
    ZBTestEnvironment elsewhere;
    ZBEditorHost second(elsewhere);
    EXPECT_EQ(first.GetEnvironment(), &first);
    EXPECT_EQ(second.GetEnvironment(), &elsewhere);
    EXPECT_EQ(second.GetEnvironmentConfig(), &elsewhere.Config());
    first.LoadStock("a.xml");
    EXPECT_EQ(elsewhere.Queue().Dispatch(), 0u);
    EXPECT_EQ(first.Queue().Dispatch(), 1u);
    second.LoadStock("b.xml");
    second.LoadStock("c.xml");
    EXPECT_EQ(first.Queue().Dispatch(), 0u);
    EXPECT_EQ(elsewhere.Queue().Dispatch(), 2u);
    ZBEditorHost alone;
    alone.LoadStock("d.xml");
    EXPECT_EQ(first.Queue().Dispatch(), 0u);
    EXPECT_EQ(elsewhere.Queue().Dispatch(), 0u);
}

} // namespace
