// Views find the editor host of the window that shows them, and none outside a window.

#include "editor/ZBEditorHost.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUIView.h"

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
    EXPECT_EQ(ZBEditorHost::Find(*first), &firstHost);
    EXPECT_EQ(ZBEditorHost::Find(*a), &firstHost);
    EXPECT_EQ(ZBEditorHost::Find(*inner), &firstHost);
    EXPECT_EQ(ZBEditorHost::Find(*b), &secondHost);

    // A view moved to the other window finds that window's host.
    first->RemoveView(a.get());
    second->AddView(a.get());
    EXPECT_EQ(ZBEditorHost::Find(*inner), &secondHost);

    // So does a view in the other window's modal view.
    v::GUIView::Ptr dialog = NewView("dialog");
    v::GUIView::Ptr field = NewView("field");
    dialog->AddView(field.get());
    first->ShowModal(dialog.get(), false, false);
    EXPECT_EQ(ZBEditorHost::Find(*field), &firstHost);
    first->CloseModal(dialog.get());
}

TEST_F(TwoWindows, AViewOutsideAWindowWithAnEditorHostFindsNone) {
    struct OtherContext : v::GUIContext {};
    OtherContext other;
    v::GUIView::Ptr loose = NewView("loose");
    EXPECT_EQ(ZBEditorHost::Find(*loose), nullptr) << "never added";
    first->RemoveView(a.get());
    EXPECT_EQ(ZBEditorHost::Find(*a), nullptr) << "removed";
    second->SetContext(&other);
    EXPECT_EQ(ZBEditorHost::Find(*b), nullptr) << "a context that is no editor host";
    second->SetContext(nullptr);
    EXPECT_EQ(ZBEditorHost::Find(*b), nullptr) << "no context";
}

} // namespace
