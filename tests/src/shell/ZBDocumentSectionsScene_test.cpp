// The side panel's document tree and navigator for a document with a group and a pager, and the
// file and stock-layout browsers, drawn on a real GL3 context under Xvfb with the application's
// faces and written as PNG for people to look at.

#include "editor/ZBEditorCommands_testutil.h"
#include "panels/ZBEditorPanelDocumentTree.h"
#include "panels/ZBEditorPanelNavigator.h"
#include "panels/ZBFileBrowserView.h"
#include "panels/ZBStockBrowserView.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"

#include "shell/ZBShellScene_testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

testing::Environment* const kDocumentSectionsWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using SectionsScene = zbtest::ShellScene<250, 320>;

TEST_F(SectionsScene, TheDocumentTreeAndTheNavigator) {
    UseApplicationFaces();
    editortest::World world;
    zbtest::SceneIconHost host(OpenApplicationFont("IcoMoonFree"));
    host.document = world.document.get();
    world.root->SetColor(v::ColorRGBA(0.1f, 0.2f, 0.4f, 1.0f));
    world.fader->SetName("");

    ZBEditorPanelDocumentTree::Ptr tree(
        new ZBEditorPanelDocumentTree(host, [&world] { return world.view.get(); }), false);
    world.Select({world.box});
    ZBTreeViewNode* pagerRow = tree->FindRow(tree->GetDocumentRow(), world.pager->GetID());
    ASSERT_NE(pagerRow, nullptr);
    pagerRow->SetExpanded(true);
    const g2dtest::Scene rows = Render("document-tree", *tree);
    // The panel's grey over black, the selected row's colour and the white titles.
    EXPECT_GT(CountPixels(rows, 72, 72, 72), 20000);
    const v::ColorRGBA selected = ZBTreeView::kSelectionColour;
    EXPECT_GT(CountPixels(rows, static_cast<int>(selected.r * selected.a * 255.0f + 0.5f),
                          static_cast<int>(selected.g * selected.a * 255.0f + 0.5f),
                          static_cast<int>(selected.b * selected.a * 255.0f + 0.5f)) +
                  BrightPixels(rows, 180),
              300);

    // The canvas shows the top left part of the document.
    world.view->SetFrame({0.0f, 0.0f, 400.0f, 300.0f});
    world.view->LayoutIfNeeded();
    world.view->GetCanvas().UpdateLayout();
    world.view->GetCanvas().ScrollTo({15.0f, 15.0f});
    ZBEditorPanelNavigator::Ptr navigator(new ZBEditorPanelNavigator([&world] { return world.view.get(); }),
                                          false);
    // The navigator draws the active document of the window that shows it.
    guitest::WindowlessDisplay<250, 200> window;
    ASSERT_NE(window.GetGUI(), nullptr);
    window.GetGUI()->SetContext(&host);
    window.GetGUI()->AddView(navigator.get());
    const g2dtest::Scene thumbnail = Render("navigator", *navigator, v::Rectangle<float>(0, 0, 250, 200));
    ASSERT_TRUE(navigator->GetPicture().drawn);
    EXPECT_FALSE(navigator->GetPicture().shades.empty());
    // The grey around the thumbnail, the root's blue, its shaded half and the white outline.
    EXPECT_GT(CountPixels(thumbnail, 64, 64, 64), 5000);
    EXPECT_GT(CountPixels(thumbnail, 26, 51, 102), 1000);
    EXPECT_GT(CountPixels(thumbnail, 13, 26, 51), 1000);
    EXPECT_GT(CountPixels(thumbnail, 255, 255, 255), 100);
}

TEST_F(SectionsScene, TheFileAndStockBrowsers) {
    UseApplicationFaces();
    editortest::World world;
    zbtest::SceneIconHost host(OpenApplicationFont("IcoMoonFree"));
    char pattern[] = "/tmp/zb_browser_scene_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    for (const char* name : {"Live Set.sndr", "Rehearsal.SNDR", "Studio.xml", "notes.txt"})
        std::ofstream(std::filesystem::path(pattern) / name) << "x";
    ZBFileBrowserView::Environment environment;
    const std::string folder = pattern;
    environment.folder = [folder] { return folder; };
    ZBFileBrowserView::Ptr files(new ZBFileBrowserView(host, nullptr, environment), false);
    files->ShowSave(2, "Live Set", v::RefPtr<ZBFileNotification>(new ZBFileNotification(2, "", 2), false));
    ASSERT_EQ(files->GetList()->GetChildCount(), 3u);
    const g2dtest::Scene list = Render("file-browser", *files);
    // The browser's dark grey, the buttons' grey and the names in white.
    EXPECT_GT(CountPixels(list, 54, 54, 54), 20000);
    EXPECT_GT(CountPixels(list, 64, 64, 64), 1000);
    EXPECT_GT(BrightPixels(list, 180), 200);
    std::filesystem::remove_all(pattern);

    ZBStockBrowserView::Ptr stock(new ZBStockBrowserView(host, nullptr), false);
    const g2dtest::Scene layouts = Render("stock-browser", *stock);
    EXPECT_GT(CountPixels(layouts, 54, 54, 54), 20000);
    EXPECT_GT(BrightPixels(layouts, 180), 200);
}

} // namespace
