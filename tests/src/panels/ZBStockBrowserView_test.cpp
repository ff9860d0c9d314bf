// The stock-layout browser: one row per carried layout in list order, a click that opens the
// layout and hides the browser, Cancel that only hides it, a press released outside that does
// nothing; and the editor shell showing it and the file browser in the side panel's place.

#include "panels/ZBStockBrowserView.h"

#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "files/ZBStockLayouts.h"
#include "panels/ZBFileBrowserView.h"
#include "panels/ZBPostingHost_testutil.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A host whose shell makes the real browsers, the file browser over a folder of the test's.
class BrowserHost : public paneltest::PostingHost {
public:
    v::GUIView::Ptr MakeFileBrowser(ZBEditorView& shell) override {
        ZBFileBrowserView::Environment environment;
        // The lambda reads folder at each call instead of copying its text, so a test may set
        // host.folder after making the host. It holds this, so the host has to outlive the
        // browser.
        environment.folder = [this] { return folder; };
        return v::GUIView::Ptr(new ZBFileBrowserView(*this, &shell, environment), false);
    }
    v::GUIView::Ptr MakeStockBrowser(ZBEditorView& shell) override {
        return v::GUIView::Ptr(new ZBStockBrowserView(*this, &shell), false);
    }
    std::string folder;
};

class ZBStockBrowserViewTest : public ::testing::Test {
protected:
    // Presses the button and lets go, calling its handlers directly with no hit test by a GUI. The
    // inside release lands on the button's own corner, converted to GUI space; the outside one
    // lands at (-1000, -1000), away from the button.
    void Release(v::GUIButton* button, bool inside) {
        button->OnPointerDown(0, 0, 0.0f, 0.0f);
        const v::Rectangle<float>& f = button->GetFrame();
        const glm::vec2 at = inside ? button->ConvertToGUI({f.x, f.y}) : glm::vec2(-1000.0f, -1000.0f);
        button->OnPointerUp(0, 0, at.x, at.y);
    }
    // Only the last posted notification is looked at, so the result is empty as soon as something
    // of another kind has been posted after the layout's.
    std::string Loaded() {
        auto* stock = host.Last<ZBStockMenuNotification>();
        return stock != nullptr ? stock->GetText() : std::string();
    }

    editortest::World world;
    BrowserHost host;
};

TEST_F(ZBStockBrowserViewTest, RowsFollowTheListAndAClickOpensTheLayoutThroughItsOwnHost) {
    // The browser's own host, not the fixture's, opens the layout.
    paneltest::PostingHost own;
    // There is no shell here, so the browser has to hide itself, both on Cancel and on a row
    // click.
    ZBStockBrowserView::Ptr browser(new ZBStockBrowserView(own, nullptr), false);
    const auto layouts = ZBStockLayouts::List();
    // The test clicks the second row, so that a browser that opened the first layout whatever was
    // clicked would fail.
    ASSERT_GE(layouts.size(), 2u);
    ASSERT_EQ(browser->GetList()->GetChildCount(), layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i) {
        auto* row = dynamic_cast<v::GUIButton*>(browser->GetList()->GetChild(i));
        ASSERT_NE(row, nullptr);
        // The first of each pair is what the row shows; the second is the row's name, and the same
        // text is expected in the notification after the click.
        EXPECT_EQ(row->GetLabel()->GetText(), layouts[i].first);
        EXPECT_EQ(row->GetName(), layouts[i].second);
    }
    auto* second = dynamic_cast<v::GUIButton*>(browser->GetList()->GetChild(1));
    Release(second, false);
    EXPECT_TRUE(own.posted.empty());
    EXPECT_TRUE(browser->IsVisible());
    Release(browser->GetCancelButton(), true);
    EXPECT_TRUE(own.posted.empty());
    EXPECT_FALSE(browser->IsVisible());
    // Cancel has just hidden the browser. Unless it is shown again, the last check could not tell
    // that the row click hides it too.
    browser->SetVisible(true);
    Release(second, true);
    ASSERT_NE(own.Last<ZBStockMenuNotification>(), nullptr);
    EXPECT_EQ(own.Last<ZBStockMenuNotification>()->GetText(), layouts[1].second);
    EXPECT_TRUE(host.posted.empty());
    EXPECT_FALSE(browser->IsVisible());
}

TEST_F(ZBStockBrowserViewTest, TheShellShowsEachBrowserInTheSidePanelsPlace) {
    // mkdtemp replaces the X's in place, so this must be a writable array; from then on it holds
    // the real folder's name.
    char pattern[] = "/tmp/zb_shell_browser_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    host.folder = pattern;
    // The temporary streams close at the end of their statements, so both files are on disk before
    // the browser lists the folder.
    std::ofstream(std::filesystem::path(pattern) / "one.sndr") << "x";
    std::ofstream(std::filesystem::path(pattern) / "two.png") << "x";
    ZBEditorView::Ptr shell(new ZBEditorView(host));
    auto* files = dynamic_cast<ZBFileBrowserView*>(shell->GetFileBrowser());
    ASSERT_NE(files, nullptr);

    shell->ShowFileOpen(2, v::RefPtr<ZBFileNotification>(new ZBFileNotification(0, "", 2), false));
    EXPECT_TRUE(files->IsVisible());
    EXPECT_FALSE(shell->GetSidePanel()->IsVisible());
    ASSERT_EQ(files->GetList()->GetChildCount(), 1u);
    EXPECT_EQ(files->GetList()->GetChild(0)->GetName(), "one.sndr");
    // The browser hides itself through the shell, which shows the side panel again.
    Release(files->GetCancelButton(), true);
    EXPECT_FALSE(files->IsVisible());
    EXPECT_TRUE(shell->GetSidePanel()->IsVisible());

    shell->ShowFileSave(0, "Mine", v::RefPtr<ZBFileNotification>(new ZBFileNotification(2, "", 2), false));
    EXPECT_TRUE(files->IsVisible());
    // The same folder gives two rows for saving where opening gave one. Only the count is checked
    // here, not the names.
    EXPECT_EQ(files->GetList()->GetChildCount(), 2u);
    Release(files->FindButton("save_project"), true);
    ASSERT_NE(host.Last<ZBFileNotification>(), nullptr);
    // The path is the folder, the proposed name and the added extension: "Mine" becomes Mine.sndr
    // in the test's folder.
    EXPECT_EQ(host.Last<ZBFileNotification>()->GetPath(),
              (std::filesystem::path(pattern) / "Mine.sndr").string());
    EXPECT_TRUE(shell->GetSidePanel()->IsVisible());

    shell->ShowStockBrowser(true);
    auto* stock = dynamic_cast<ZBStockBrowserView*>(shell->GetStockBrowser());
    ASSERT_NE(stock, nullptr);
    Release(dynamic_cast<v::GUIButton*>(stock->GetList()->GetChild(0)), true);
    EXPECT_EQ(Loaded(), ZBStockLayouts::List().front().second);
    EXPECT_FALSE(stock->IsVisible());
    EXPECT_TRUE(shell->GetSidePanel()->IsVisible());
    // The shell is let go while the host it refers to and the folder of its file browser still
    // exist.
    shell = nullptr;
    std::filesystem::remove_all(pattern);
}

} // namespace
