// The font viewer on the program's faces: the lists of characters (the charmap walk gives what asking
// for every code point gives), the cells, paging by buttons, keys, wheel and scroll bar, copying a
// character on the press, "Copied!" fading, the fallback setting, the monospaced page filled on
// first use, and fonts with one page or no character at all. Input goes through the GUI.

#include "BuildPaths.h"
#include "views/dialogs/ZBDialogFontViewer.h"

#include "views/ZBDialog_testutil.h"

#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_system/v_Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFallbackKey = "general.fontviewer.fallback";

std::int32_t OpenFont(const std::string& path) {
    const std::int32_t id = v::Graphics2DResources::GetInstance().OpenFontFile(path);
    EXPECT_NE(id, -1) << path;
    return id;
}

// The program's faces, opened once for the binary; the CJK and emoji faces are fallbacks, as in the
// program.
struct Faces {
    std::int32_t ubuntu = -1;
    std::int32_t mono = -1;
    std::int32_t cjk = -1;
    std::int32_t emoji = -1;
    static const Faces& Get() {
        static const Faces faces = [] {
            Faces f;
            f.ubuntu = OpenFont(std::string(buildpaths::FontDir()) + "/UbuntuRegular.ttf");
            f.mono = OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
            f.cjk = OpenFont("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
            f.emoji = OpenFont(buildpaths::EmojiFont());
            for (std::int32_t id : {f.cjk, f.emoji})
                v::Graphics2D::AddFallbackFont(id);
            return f;
        }();
        return faces;
    }
};

// What asking for every code point from U+0020 to U+10FFFE gives, filled up to whole pages.
std::vector<std::uint32_t> ScanWithHasGlyph(v::Graphics2D& g, std::int32_t font, bool fallback) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t c = 0x20; c <= 0x10FFFE; ++c) {
        if (g.HasGlyph(c, font, fallback))
            list.push_back(c);
    }
    list.resize((list.size() + 24) / 25 * 25, 0u);
    return list;
}

class FontViewerTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        faces = &Faces::Get();
        dialog = new ZBDialogFontViewer(&context, faces->ubuntu, faces->mono);
    }
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        dialog.reset();
    }
    ZBFontView& Page() const { return *dialog->GetDefaultPage(); }
    std::string Glyph(const ZBFontView& page, std::size_t cell) const {
        return page.GetCell(cell)->GetButton()->GetLabel()->GetText();
    }
    std::string Code(const ZBFontView& page, std::size_t cell) const {
        return page.GetCell(cell)->GetCodeLabel()->GetText();
    }
    void KeyOn(int key, int action = v::Display::kKeyDown) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = action;
        gui->OnDisplayKey(data);
    }
    void Wheel(const ZBFontView& page, float dy) {
        v::Display::ScrollEventData scroll;
        const glm::vec2 at = Centre(&page);
        scroll.x = at.x;
        scroll.y = at.y;
        scroll.dy = dy;
        gui->OnDisplayScroll(scroll);
    }
    float CopiedAlpha() const { return dialog->GetCopiedLabel()->GetForegroundColor().a; }

    const Faces* faces = nullptr;
    editortest::TestContext* settings = &context;
    ZBDialogFontViewer::Ptr dialog;
};

TEST_F(FontViewerTest, TheDefaultPageStartsAtTheSpaceAndHoldsWholePages) {
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Font Viewer");
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(0), "Default");
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(1), "Monospaced");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Done");
    const std::vector<std::uint32_t>& list = Page().GetCodePoints();
    ASSERT_GT(list.size(), 25u);
    EXPECT_EQ(list.size() % 25, 0u);
    EXPECT_EQ(Code(Page(), 0), "32");
    EXPECT_EQ(Glyph(Page(), 0), " ");
    const auto zero = std::find(list.begin(), list.end(), 0x30u);
    ASSERT_LT(zero - list.begin(), 25);
    EXPECT_EQ(Code(Page(), static_cast<std::size_t>(zero - list.begin())), "48");
    EXPECT_EQ(Glyph(Page(), static_cast<std::size_t>(zero - list.begin())), "0");
    // The monospaced page is not filled before its tab is chosen.
    EXPECT_EQ(dialog->GetMonospacedPage()->GetFont(), -1);
    EXPECT_TRUE(dialog->GetMonospacedPage()->GetCodePoints().empty());
}

TEST_F(FontViewerTest, TheCharmapWalkListsWhatAskingForEveryCodePointFinds) {
    v::Graphics2D g(64, 64, 64, 64);
    for (const std::int32_t font : {faces->ubuntu, faces->mono}) {
        for (const bool fallback : {false, true}) {
            SCOPED_TRACE(std::to_string(font) + (fallback ? " with fallbacks" : ""));
            EXPECT_EQ(ZBFontView::ListCodePoints(font, fallback), ScanWithHasGlyph(g, font, fallback));
        }
    }
}

TEST_F(FontViewerTest, PagingStopsAtBothEndsAndTheScrollBarFollows) {
    Show(dialog.get());
    ZBFontView& page = Page();
    const std::size_t length = page.GetCodePoints().size();
    const std::string first = Code(page, 0);
    // On the first page every way up changes nothing and keeps the bar at 0.
    Click(page.GetUpButton());
    KeyOn(v::Key::UP);
    KeyOn(v::Key::PAGE_UP);
    Wheel(page, 1.0f);
    EXPECT_EQ(page.GetFirstIndex(), 0u);
    EXPECT_EQ(Code(page, 0), first);
    EXPECT_EQ(page.GetScrollbar()->GetPosition(), 0.0f);
    // Down by each way: button, key, repeat, page key, wheel.
    Click(page.GetDownButton());
    EXPECT_EQ(page.GetFirstIndex(), 25u);
    KeyOn(v::Key::DOWN);
    KeyOn(v::Key::DOWN, 2);
    KeyOn(v::Key::PAGE_DOWN);
    Wheel(page, -1.0f);
    EXPECT_EQ(page.GetFirstIndex(), 125u);
    EXPECT_EQ(Code(page, 0), std::to_string(page.GetCodePoints()[125]));
    // The scroll bar's end is the last page; its middle the page floor(last x 0.5).
    const std::size_t last = length / 25 - 1;
    page.GetScrollbar()->SetPosition(1.0f);
    v::VoidEventArg arg;
    page.GetScrollbar()->Changed.Notify(page.GetScrollbar(), arg);
    EXPECT_EQ(page.GetFirstIndex(), last * 25);
    Click(page.GetDownButton());
    KeyOn(v::Key::PAGE_DOWN);
    EXPECT_EQ(page.GetFirstIndex(), last * 25);
    EXPECT_EQ(page.GetScrollbar()->GetPosition(), 1.0f);
    page.GetScrollbar()->SetPosition(0.5f);
    page.GetScrollbar()->Changed.Notify(page.GetScrollbar(), arg);
    EXPECT_EQ(page.GetFirstIndex(), last / 2 * 25);
    // Other keys and key releases pass.
    KeyOn(v::Key::DOWN, v::Display::kKeyUp);
    KeyOn(v::Key::A);
    EXPECT_EQ(page.GetFirstIndex(), last / 2 * 25);
}

TEST_F(FontViewerTest, APressCopiesTheCharacterAtOnceAndCopiedFadesOver67Frames) {
    Show(dialog.get());
    EXPECT_EQ(CopiedAlpha(), 0.0f);
    ZBFontView& page = Page();
    const auto zero = std::find(page.GetCodePoints().begin(), page.GetCodePoints().end(), 0x30u);
    const std::size_t cell = static_cast<std::size_t>(zero - page.GetCodePoints().begin());
    ASSERT_LT(cell, 25u);
    ASSERT_TRUE(v::SetClipboardText("before"));
    Pointer(v::Pointer::DOWN, Centre(page.GetCell(cell)->GetButton()));
    std::string text;
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "0");
    EXPECT_EQ(CopiedAlpha(), 1.0f);
    Pointer(v::Pointer::UP, Centre(page.GetCell(cell)->GetButton()));
    EXPECT_EQ(gui->GetFocusedView(), &page);
    int frames = 0;
    while (CopiedAlpha() > 0.0f && frames < 100) {
        gui->Render();
        ++frames;
    }
    EXPECT_EQ(frames, 67);
    // Shown again, "Copied!" is hidden.
    Pointer(v::Pointer::DOWN, Centre(page.GetCell(cell)->GetButton()));
    Pointer(v::Pointer::UP, Centre(page.GetCell(cell)->GetButton()));
    Key(v::Key::ESCAPE);
    Show(dialog.get());
    EXPECT_EQ(CopiedAlpha(), 0.0f);

    // A blank cell of the last page copies the empty text and still says "Copied!".
    const std::size_t length = page.GetCodePoints().size();
    ASSERT_EQ(page.GetCodePoints().back(), 0u) << "the test needs a last page with blank cells";
    while (page.GetFirstIndex() + 25 < length)
        page.NextPage();
    Render();
    Pointer(v::Pointer::DOWN, Centre(page.GetCell(24)->GetButton()));
    Pointer(v::Pointer::UP, Centre(page.GetCell(24)->GetButton()));
    ASSERT_TRUE(v::GetClipboardText(text) || text.empty());
    EXPECT_EQ(text, "");
    EXPECT_EQ(Code(page, 24), "");
    EXPECT_EQ(CopiedAlpha() > 0.9f, true);
}

TEST_F(FontViewerTest, TheFallbackSettingAddsCJKAndEmojiAndReturnsToPageOne) {
    Show(dialog.get());
    ZBFontView& page = Page();
    const std::vector<std::uint32_t> own = page.GetCodePoints();
    page.NextPage();
    ASSERT_EQ(page.GetFirstIndex(), 25u);
    Click(dialog->GetFallbackCheckbox());
    EXPECT_TRUE(settings->Config().GetBool(kFallbackKey, false));
    settings->Dispatch();
    const std::vector<std::uint32_t>& withFallbacks = page.GetCodePoints();
    EXPECT_GT(withFallbacks.size(), own.size());
    for (const std::uint32_t c : {0x4E00u /* CJK ideograph */, 0x1F600u /* grinning face */}) {
        EXPECT_EQ(std::count(own.begin(), own.end(), c), 0) << c;
        EXPECT_EQ(std::count(withFallbacks.begin(), withFallbacks.end(), c), 1) << c;
    }
    EXPECT_EQ(page.GetFirstIndex(), 0u);
    EXPECT_EQ(page.GetScrollbar()->GetPosition(), 0.0f);
    // Off again from elsewhere: the box and the list follow.
    settings->Config().SetBool(kFallbackKey, false);
    settings->Dispatch();
    EXPECT_FALSE(dialog->GetFallbackCheckbox()->IsChecked());
    EXPECT_EQ(page.GetCodePoints(), own);
    // A page never filled stays unfilled.
    EXPECT_EQ(dialog->GetMonospacedPage()->GetFont(), -1);
}

TEST_F(FontViewerTest, MonospacedFillsAtFirstUseAndEachPageKeepsItsPosition) {
    Show(dialog.get());
    Page().NextPage();
    Click(dialog->GetTabPanel()->GetTabBar()->GetButton(1));
    ZBFontView& mono = *dialog->GetMonospacedPage();
    EXPECT_EQ(mono.GetFont(), faces->mono);
    EXPECT_EQ(Code(mono, 0), "32");
    Render();
    EXPECT_EQ(gui->GetFocusedView(), &mono);
    KeyOn(v::Key::DOWN);
    KeyOn(v::Key::DOWN);
    EXPECT_EQ(mono.GetFirstIndex(), 50u);
    Click(dialog->GetTabPanel()->GetTabBar()->GetButton(0));
    EXPECT_EQ(Page().GetFirstIndex(), 25u);
    Click(dialog->GetTabPanel()->GetTabBar()->GetButton(1));
    EXPECT_EQ(mono.GetFirstIndex(), 50u);
}

// A face with exactly one page, a face with no character from U+0020 on, and a font id that names
// no face: nothing pages, the scroll bar stays at its start, nothing breaks.
TEST_F(FontViewerTest, AFontWithOnePageOrNoCharacterPagesNothing) {
    const std::int32_t onePage = OpenFont(std::string(buildpaths::TestFaces()) + "/one-page.ttf");
    const std::int32_t noText = OpenFont(std::string(buildpaths::TestFaces()) + "/no-text.ttf");
    for (const std::int32_t font : {onePage, noText, std::int32_t{12345}}) {
        SCOPED_TRACE(font);
        ZBFontView::Ptr page(new ZBFontView(&context));
        page->SetFont(font);
        EXPECT_EQ(page->GetCodePoints().size(), font == onePage ? 25u : 0u);
        EXPECT_EQ(Code(*page, 0), font == onePage ? "65" : "");
        EXPECT_EQ(Code(*page, 24), font == onePage ? "89" : "");
        for (int i = 0; i < 3; ++i) {
            page->NextPage();
            EXPECT_EQ(page->GetScrollbar()->GetPosition(), 0.0f);
            page->PreviousPage();
            EXPECT_EQ(page->GetScrollbar()->GetPosition(), 0.0f);
        }
        v::VoidEventArg arg;
        page->GetScrollbar()->SetPosition(1.0f);
        page->GetScrollbar()->Changed.Notify(page->GetScrollbar(), arg);
        EXPECT_EQ(page->GetFirstIndex(), 0u);
        page->UpdateCells();
        EXPECT_EQ(Code(*page, 0), font == onePage ? "65" : "");
    }
}

} // namespace
