#include "shell/ZBApplicationFonts.h"

#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/v_GUIDefaults.h>
#include <v_render/v_Resource.h>
#include <v_render/v_ShaderBuiltins.h>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

// Every application face opens in the font store and maps the glyphs the program relies on.
TEST(ApplicationFonts, EveryFaceOpensAndMapsItsKeyGlyphs) {
    g2dtest::FakeDefaultDevice device(4096);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> codePoints;
        bool fixedWidth;
    };
    const std::vector<std::uint32_t> icons = {0xE90A, 0xE91B, 0xE922, 0xE924, 0xE92C, 0xE92D, 0xE92F, 0xE935,
                                              0xE94E, 0xE965, 0xE966, 0xE98B, 0xE98C, 0xE98F, 0xE9AD, 0xE9BD,
                                              0xE9CB, 0xE9CE, 0xEA10, 0xEA13, 0xEA14, 0xEA1C, 0xEA1D, 0xEA2F,
                                              0xEA3C, 0xEA3E, 0xEA52, 0xEA53, 0xEA71};
    ASSERT_EQ(icons.size(), 29u);
    const std::vector<Case> cases = {
        {"DejaVuSansMono", {'A', 0x2500}, true},
        // Latin, Latin extended, Cyrillic, Cyrillic extended, Greek, Greek extended.
        {"UbuntuRegular", {'A', 0x0150, 0x0416, 0x0490, 0x03A9, 0x1F00}, false},
        {"NotoEmoji", {0x1F600}, false},
        {"IcoMoonFree", icons, false},
        {"NotoSansCJKjp", {0x65E5, 0x3042}, false},
    };
    ASSERT_EQ(ZB::GetApplicationFonts().size(), cases.size());
    v::Graphics2DResources store;
    // The built-in face is the interface font until the application installs its own; the
    // application's faces follow it, the first with id 2.
    ASSERT_EQ(store.FindFont("font-internal"), v::GUIDefaultFont);
    int previous = v::GUIDefaultFont;
    for (const Case& c : cases) {
        const ZB::ApplicationFont* font = ZB::FindApplicationFont(c.name);
        ASSERT_NE(font, nullptr) << c.name;
        ASSERT_NE(font->data, nullptr) << c.name;
        const int id = store.OpenFontMemory(font->name, font->data, font->size);
        EXPECT_EQ(id, previous + 1) << c.name << " opens with the next id";
        previous = id;
        v::Graphics2DFont* face = store.GetFont(id);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->IsFixedWidth(), c.fixedWidth) << c.name;
        for (const std::uint32_t cp : c.codePoints) {
            EXPECT_TRUE(store.HasGlyph(face, cp)) << c.name << " U+" << std::hex << cp;
        }
    }
    // Face 0 of the CJK collection is the Japanese one.
    EXPECT_STREQ(store.GetFont(store.FindFont("NotoSansCJKjp"))->GetFace()->family_name, "Noto Sans CJK JP");
    // The icons' own view boxes: "connection" is 20 units wide, "eyedropper" 16.
    v::Graphics2DFont* icons16 = store.GetFont(store.FindFont("IcoMoonFree"));
    const v::Graphics2DGlyph* wide = store.GetGlyph(icons16, 16, 0xE91B);
    const v::Graphics2DGlyph* square = store.GetGlyph(icons16, 16, 0xE90A);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(wide->advanceX, 20.0f);
    EXPECT_EQ(square->advanceX, 16.0f);
}

TEST(ApplicationFonts, MissingMappedFileLeavesNoDataAndLogs) {
    testsupport::LogCapture log("zb");
    const ZB::ApplicationFont font = ZB::MapFontFile("NotoSansCJKjp", "/nonexistent/NotoSansCJK-Regular.ttc");
    EXPECT_EQ(font.name, "NotoSansCJKjp");
    EXPECT_EQ(font.data, nullptr);
    EXPECT_EQ(font.size, 0u);
    EXPECT_TRUE(log.Mentions("/nonexistent/NotoSansCJK-Regular.ttc"));
    // Opening it then fails and uses no id.
    g2dtest::FakeDefaultDevice device(256);
    v::Graphics2DResources store;
    EXPECT_EQ(store.OpenFontMemory(font.name, font.data, font.size), -1);
    EXPECT_EQ(store.FindFont("NotoSansCJKjp"), -1);
    EXPECT_EQ(store.GetFont(v::GUIDefaultFont + 1), nullptr);
}

} // namespace
