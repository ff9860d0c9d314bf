#pragma once

// What the tests of the side panel's list sections share: the small document in the editor, a
// section shown on a windowless display's GUI (so clicks, drags and popups go through the GUI's
// input path) with the document's host opening popups there, a host of the GUI's own apart from
// the editor's, and the user's choice of a menu item.
// The side panel rebuilds its sections after every step; these tests call Update where it would.

#include "editor/ZBEditorCommands_testutil.h"
#include "panels/ZBMessageEditor_testutil.h"
#include "views/ZBDialog_testutil.h"
#include "views/ZBDocumentViewSource.h"

#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace paneltest {

/// The value widget of a section's row, or the widget of the index inside a row of two widgets.
template <typename T>
T* RowWidget(const v::GUIView& section, const std::string& row, int index = -1) {
    v::GUIView* found = section.FindView(row);
    found = found != nullptr ? found->FindView("value") : nullptr;
    if (found != nullptr && index >= 0)
        found = index < static_cast<int>(found->GetChildren().size()) ? found->GetChildren()[index] : nullptr;
    T* widget = dynamic_cast<T*>(found);
    EXPECT_NE(widget, nullptr) << row << " " << index;
    return widget;
}

class SectionFixture : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        world = std::make_unique<editortest::World>();
        world->host.gui = gui;
        windowHost.gui = gui;
        windowHost.document = world->document.get();
        gui->SetContext(&windowHost);
    }
    void TearDown() override {
        gui->ClosePopups();
        if (shown != nullptr)
            gui->RemoveView(shown.get());
        shown = nullptr;
        gui->SetContext(nullptr);
        world.reset();
        dialogtest::DialogFixture::TearDown();
    }
    ZBDocumentViewSource Source() {
        return [this] { return world != nullptr ? world->view.get() : nullptr; };
    }
    /// Puts the view on the GUI, tall enough for its rows, and lays it out.
    void Place(v::GUIView* view) {
        shown = v::GUIView::Ptr(view, true);
        view->SetFrame({0.0f, 0.0f, 250.0f, 590.0f});
        gui->AddView(view);
        Render();
    }
    /// The item's choice as the menu reports it.
    static void Choose(v::GUIMenu* menu, const std::string& name) {
        menu->SetHighlightedItem(menu->IndexOfItem(name));
        v::VoidEventArg arg;
        menu->ItemSelected.Notify(menu, arg);
    }
    /// The popup the GUI shows, or null.
    v::GUIView* Popup() const {
        const std::vector<v::GUIView*> popups = gui->GetPopups();
        return popups.empty() ? nullptr : popups.back();
    }
    /// Drags the header of row from far enough to reorder, then to the centre of row to, and lets
    /// go there.
    void DragHeader(v::GUIPanelList* list, size_t from, size_t to) {
        const glm::vec2 start = Centre(list->GetPanelHeader(from));
        const glm::vec2 end = Centre(list->GetPanelHeader(to));
        const float direction = end.y > start.y ? 1.0f : -1.0f;
        Pointer(v::Pointer::DOWN, start);
        Pointer(v::Pointer::MOVE, {start.x, start.y + direction * 12.0f});
        for (int step = 1; step <= 8; ++step) {
            Pointer(
                v::Pointer::MOVE,
                {start.x, start.y + (end.y - start.y) * static_cast<float>(step) / 8.0f + direction * 4.0f});
            Render();
        }
        Pointer(v::Pointer::UP, {end.x, end.y + direction * 4.0f});
        Render();
    }

    std::unique_ptr<editortest::World> world;
    /// What the section's window carries: what a section asks of the window that shows it lands
    /// here, not with the editor's host. Its active document is the world's, as the application's
    /// window's is the document it shows.
    editortest::TestContext windowHost;
    v::GUIView::Ptr shown;
};

} // namespace paneltest
