// The about box: its header, its four tabs and their texts, the pictures it registers, the copy
// button (a click copies the system description, a press slid off copies nothing), Escape closing it
// and an outside click not, and the Japanese tab titles. Clicks and keys go through the GUI.

#include "views/ZBAboutView.h"

#include "model/ZBUIText.h"
#include "views/ZBDialog_testutil.h"

#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextAreaHTML.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIImage.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_render/v_Resource.h"
#include "v_render/v_TextureResource.h"
#include "v_system/v_Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh about box built from fixed program data, so expected texts don't depend
// on the machine. Content tests read the box's views and static texts directly without showing it,
// while the input tests first hand it to Show and then check the modal view or the clipboard. The
// tests share state beyond the fixture: the resource registry, the clipboard and the interface
// language, so a test that depends on one of these sets it first or puts it back.
class AboutViewTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        about = new ZBAboutView(
            {"Sondrell", "1.2.3.4", [] { return std::string("Sondrell 1.2.3.4\nLinux\nGL3"); }});
    }
    // The base fixture is torn down while the box is still referenced, because Show was given only
    // a raw pointer. Resetting first could leave that pointer dangling during the base teardown.
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        about.reset();
    }
    std::vector<std::string> TabTitles() const {
        std::vector<std::string> titles;
        for (size_t i = 0; i < about->GetTabPanel()->GetTabCount(); ++i)
            titles.push_back(about->GetTabPanel()->GetTabBar()->GetTabTitle(i));
        return titles;
    }
    // The cast is unchecked, so the index must name a tab whose view is a text area.
    std::string TabText(int tab) const {
        return static_cast<v::GUITextArea*>(about->GetTabPanel()->GetTabView(tab))->GetText();
    }

    ZBAboutView::Ptr about;
};

TEST_F(AboutViewTest, TheHeaderShowsTheBannerTheProgramAndTheBuild) {
    // The banner must be the header's first child; a child of another type makes the cast null and
    // stops the test at the next check.
    auto* banner = dynamic_cast<v::GUIImage*>(about->FindView("root")->FindView("header")->GetChild(0));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetName(), "image");
    auto* texture = dynamic_cast<v::Texture2D*>(banner->GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 1238);
    EXPECT_EQ(texture->GetHeight(), 262);
    // The pictures are registered under their ids with their pixels.
    for (const auto& [id, w, h] : {std::tuple<const char*, int, int>{"about_header", 1238, 262},
                                   std::tuple<const char*, int, int>{"about_icon", 25, 25}}) {
        auto* resource = dynamic_cast<v::TextureResource*>(v::Resources::GetInstance().GetResource(id));
        ASSERT_NE(resource, nullptr) << id;
        EXPECT_EQ(resource->GetWidth(), w);
        EXPECT_EQ(resource->GetHeight(), h);
        // Four bytes per pixel without row padding: 25 x 25 gives 2500 bytes for the icon. This
        // has to hold before the scan below, which reads exactly that many bytes.
        ASSERT_EQ(resource->GetPixels().size, static_cast<uint64_t>(w * h * 4));
        const auto* bytes = static_cast<const unsigned char*>(resource->GetPixels().data);
        // One nonzero byte is enough; this rules out a buffer of the right size that was never
        // filled.
        EXPECT_TRUE(std::any_of(bytes, bytes + w * h * 4, [](unsigned char b) { return b != 0; })) << id;
    }
    // A second box keeps the registered pictures.
    ZBAboutView::Ptr second(new ZBAboutView());
    // The suffix has 17 characters, so finding it at size() - 17 means that the line ends with it.
    EXPECT_EQ(ZBAboutView::GetBuildLine().find("  64-bit  Release"), ZBAboutView::GetBuildLine().size() - 17);
    EXPECT_EQ(about->GetSiteLink()->GetLink(), "https://sondrell.app");
    EXPECT_EQ(about->GetSiteLink()->GetText(), "s o n d r e l l . a p p");
    // The scheme and the path are dropped and a space goes between the remaining characters, which
    // is how the link text above derives from its address.
    EXPECT_EQ(ZBAboutView::SpacedHostName("https://ab.cd/path"), "a b . c d");
    EXPECT_EQ(about->GetCopyButton()->GetLabel()->GetText(), "\xEE\xA4\xAC");
}

TEST_F(AboutViewTest, FourTabsOfTextCreditsFirst) {
    EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Credits", "License Agreement", "Privacy Policy",
                                                     "Acknowledgements"}));
    EXPECT_EQ(about->GetTabPanel()->GetSelectedIndex(), 0);
    // Nine lines; the headings dimmed.
    const std::string& credits = ZBAboutView::GetCreditsText();
    // Eight line breaks with none at the end make nine lines, so both checks are needed.
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 8);
    EXPECT_NE(credits.back(), '\n');
    EXPECT_NE(credits.find("\n\033cffffff77\033\xE2\x80\xA2 Additional content \xE2\x80\xA2\033c\033\n"),
              std::string::npos);
    EXPECT_NE(credits.find("\n\033cffffff77\033\xE2\x80\xA2 Thank you \xE2\x80\xA2\033c\033\n"),
              std::string::npos);
    // The documents are inflated and shown as text.
    EXPECT_NE(TabText(1).find("License Agreement"), std::string::npos);
    // A leftover "<h" would mean that heading tags reached the reader as plain text.
    EXPECT_EQ(TabText(1).find("<h"), std::string::npos);
    EXPECT_NE(TabText(2).find("Nothing, unless usage analytics were built in and are switched on."),
              std::string::npos);
    for (const char* name : {"POCO", "ZeroMQ", "oscpack", "Lua 5.1", "glm", "msgpack-c", "glslang",
                             "SPIRV-Cross", "FreeType", "GLFW", "libepoxy", "JUCE", "zlib", "stb", "UTF8-CPP",
                             "Ubuntu Font", "DejaVu Sans Mono", "Noto Emoji", "IcoMoon Free"})
        EXPECT_NE(TabText(3).find(name), std::string::npos) << name;
    EXPECT_TRUE(static_cast<v::GUITextAreaHTML*>(about->GetTabPanel()->GetTabView(3))->GetPreformatted());
}

TEST_F(AboutViewTest, EscapeClosesItAndAnOutsideClickDoesNot) {
    Show(about.get());
    // The point near the corner lies outside the box, and down plus up makes a complete click
    // there.
    Pointer(v::Pointer::DOWN, {2.0f, 2.0f});
    Pointer(v::Pointer::UP, {2.0f, 2.0f});
    EXPECT_EQ(gui->GetModalView(), about.get());
    Key(v::Key::ESCAPE);
    EXPECT_EQ(gui->GetModalView(), nullptr);
}

TEST(ZBAboutView, TheTabTitlesFollowTheLanguageOfTheirMaking) {
    ZBUIText::SetLanguage(1);
    ZBAboutView::Ptr about(new ZBAboutView());
    // Switching back before the titles are read shows that they were fixed at construction, and
    // leaves language 0 for later tests.
    ZBUIText::SetLanguage(0);
    std::vector<std::string> titles;
    for (size_t i = 0; i < about->GetTabPanel()->GetTabCount(); ++i)
        titles.push_back(about->GetTabPanel()->GetTabBar()->GetTabTitle(i));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"\xE3\x83\x81\xE3\x83\xBC\xE3\x83\xA0",
                                        "\xE8\xA8\xB1\xE8\xAB\xBE\xE5\xA5\x91\xE7\xB4\x84",
                                        "\xE3\x83\x97\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x90\xE3\x82\xB7\xE3\x83"
                                        "\xBC\xE3\x83\x9D\xE3\x83\xAA\xE3\x82\xB7\xE3\x83\xBC",
                                        "\xE8\xAC\x9D\xE8\xBE\x9E"}));
}

TEST_F(AboutViewTest, AClickCopiesTheSystemDescriptionAndAPressSlidOffNothing) {
    Show(about.get());
    // A known text goes in first, so an untouched clipboard can be told from one that was
    // overwritten.
    ASSERT_TRUE(v::SetClipboardText("before"));
    PressAndSlideOff(about->GetCopyButton());
    std::string text;
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "before");
    // The abandoned press must not close the box either, since the click that follows needs it
    // open.
    EXPECT_EQ(gui->GetModalView(), about.get());
    Click(about->GetCopyButton());
    ASSERT_TRUE(v::GetClipboardText(text));
    EXPECT_EQ(text, "Sondrell 1.2.3.4\nLinux\nGL3");
}

} // namespace
