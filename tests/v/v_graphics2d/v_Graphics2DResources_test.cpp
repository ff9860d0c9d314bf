/*
 * Checks the store behind text and atlas drawing: opening fonts, line metrics, the glyph cache,
 * packed images, the texture atlas and the start-up log. The tests of the store build their own
 * one over a fake device, which has to exist first because the atlas size follows the device's
 * largest texture. Requests go from a font id to a font, then to a size record or to a glyph with
 * a place in the atlas. Glyphs and images share that atlas, so a side of 256 is small enough for a
 * test to fill it and watch the caches being cleared. The fallback font list is static and is
 * tested without a store.
 */
#include "v/v_graphics2d/v_Graphics2DFaces_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_graphics2d/v_TextureAtlas.h>

#include <Poco/Format.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

using rendertest::LogCapture;

// A fresh font store over the fake device (atlas 256 unless said otherwise).
class FontStore : public testing::Test {
protected:
    void SetUp() override { g2dtest::LoadFrameworkShaders(); }
    // Built with the fixture, so it is in place before a test makes its store and outlives that
    // store.
    g2dtest::FakeDefaultDevice mDevice{256};
};

TEST_F(FontStore, IdsStartAtOneAndOnlySuccessfulOpensUseThem) {
    LogCapture log("v.Graphics2DResources");
    v::Graphics2DResources store;
    // The constructor has already opened the built-in font as id 1, so the first file opened below
    // gets 2.
    EXPECT_EQ(store.FindFont("font-internal"), 1);
    ASSERT_NE(store.GetFont(1), nullptr);
    const int first = store.OpenFontFile(g2dtest::TestFacePath());
    EXPECT_EQ(first, 2);
    const char junk[] = "not a font at all";
    EXPECT_EQ(store.OpenFontMemory("junk", junk, sizeof(junk)), -1);
    EXPECT_TRUE(log.Contains("Could not open font from memory: 'junk'"));
    EXPECT_EQ(store.OpenFontFile("/nonexistent/face.ttf"), -1);
    EXPECT_TRUE(log.Contains("Could not open font file: '/nonexistent/face.ttf'"));
    // The two failed opens before this used up no id, so the next success is 3.
    EXPECT_EQ(store.OpenFontFile(g2dtest::TestFaceWithoutQuestionMarkPath()), 3);
    // Ids outside 1 to 3 give null: zero, one past the last, and a negative one.
    EXPECT_EQ(store.GetFont(0), nullptr);
    EXPECT_EQ(store.GetFont(4), nullptr);
    EXPECT_EQ(store.GetFont(-1), nullptr);

    // A known name gives its id back whatever the data.
    EXPECT_EQ(store.OpenFontMemory("font-internal", junk, sizeof(junk)), 1);
    // A file is known by its path, so opening it again gives the first id back.
    EXPECT_EQ(store.OpenFontFile(g2dtest::TestFacePath()), first);
    EXPECT_EQ(store.OpenFontMemory("junk", nullptr, 0), -1) << "a failed name is not remembered";
}

// The built-in face carries printable ASCII, Latin-1, the ellipsis and the replacement
// character, and none of the rest of the face it is cut from.
TEST_F(FontStore, BuiltInFaceCarriesItsSubsetOnly) {
    v::Graphics2DResources store;
    v::Graphics2DFont* internal = store.GetFont(store.FindFont("font-internal"));
    ASSERT_NE(internal, nullptr);
    struct Range {
        // Both ends are included, so a single code point is written with first equal to last.
        std::uint32_t first, last;
    };
    for (const Range r :
         {Range{0x20, 0x7E}, Range{0xA0, 0xFF}, Range{0x2026, 0x2026}, Range{0xFFFD, 0xFFFD}}) {
        for (std::uint32_t cp = r.first; cp <= r.last; ++cp) {
            EXPECT_TRUE(store.HasGlyph(internal, cp)) << std::hex << "U+" << cp;
        }
    }
    // All of these are in the full face.
    for (const std::uint32_t cp : {0x100u, 0x152u, 0x3A9u, 0x416u, 0x2022u, 0x2025u, 0x20ACu, 0x2122u}) {
        // 0x100 and 0x2025 lie right beside the carried 0xFF and 0x2026, so a subset that is one
        // step too wide shows.
        EXPECT_FALSE(store.HasGlyph(internal, cp)) << std::hex << "U+" << cp;
    }
}

// Line metrics are the design values scaled by size / units per em, not hinted ones.
TEST_F(FontStore, MetricsAreDesignValuesScaledBySize) {
    v::Graphics2DResources store;
    const int test = store.OpenFontFile(g2dtest::TestFacePath());
    struct Case {
        int font;
        int size;
        // The descender is negative, and the gap is what the height leaves over: 2500 - 1900 - 500
        // = 100 units, which at size 16 is 100 * 16 / 2048 = 0.78125. At size 2048 the scale is 1,
        // so the last case shows the design values themselves.
        float lineHeight, ascender, descender, lineGap;
    };
    // The test face: 2048 units, ascender 1900, descender -500, height 2500. The built-in face:
    // 2048 units, ascender 1901, descender -483, no line gap.
    for (const Case c : {Case{test, 16, 19.53125f, 14.84375f, -3.90625f, 0.78125f},
                         Case{test, 20, 24.4140625f, 18.5546875f, -4.8828125f, 0.9765625f},
                         Case{1, 16, 18.625f, 14.8515625f, -3.7734375f, 0.0f},
                         Case{1, 2048, 2384.0f, 1901.0f, -483.0f, 0.0f}}) {
        v::Graphics2DFontSize* metrics = store.GetFontSize(store.GetFont(c.font), c.size);
        ASSERT_NE(metrics, nullptr);
        EXPECT_FLOAT_EQ(metrics->lineHeight, c.lineHeight) << c.font << " at " << c.size;
        EXPECT_FLOAT_EQ(metrics->ascender, c.ascender) << c.font << " at " << c.size;
        EXPECT_FLOAT_EQ(metrics->descender, c.descender) << c.font << " at " << c.size;
        EXPECT_FLOAT_EQ(metrics->lineGap, c.lineGap) << c.font << " at " << c.size;
        EXPECT_EQ(store.GetFontSize(store.GetFont(c.font), c.size), metrics) << "computed once";
    }
    EXPECT_EQ(store.GetFontSize(nullptr, 16), nullptr);
}

TEST_F(FontStore, GlyphsAreRenderedOnceAndMissingOnesAreNotCached) {
    v::Graphics2DResources store;
    v::Graphics2DFont* font = store.GetFont(store.OpenFontFile(g2dtest::TestFacePath()));
    ASSERT_NE(font, nullptr);
    const v::Graphics2DGlyph* a = store.GetGlyph(font, 20, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advanceX, 10.0f);
    EXPECT_EQ(a->advanceY, 0.0f);
    EXPECT_GT(a->width, 0);
    EXPECT_GT(a->height, 0);
    // The bitmap sits inside its atlas gap and its coordinates are its pixel edges.
    const float s = static_cast<float>(store.GetAtlas()->GetWidth());
    // The atlas is square, so its width divides the vertical coordinates too. A glyph at atlasX 20
    // that is 12 wide would end at 32 / 256 = 0.125.
    EXPECT_FLOAT_EQ(a->uMin, static_cast<float>(a->atlasX) / s);
    EXPECT_FLOAT_EQ(a->uMax, static_cast<float>(a->atlasX + a->width) / s);
    EXPECT_FLOAT_EQ(a->vMax, static_cast<float>(a->atlasY + a->height) / s);
    EXPECT_EQ(store.GetGlyph(font, 20, 'A'), a) << "served from the cache";
    EXPECT_EQ(font->GetPixelSize(), 20);

    // A space has an empty bitmap and still takes an entry.
    const v::Graphics2DGlyph* space = store.GetGlyph(font, 20, ' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(space->advanceX, 10.0f);

    // Asked twice, because an entry left behind by the first miss could be returned by the second
    // request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(store.GetGlyph(font, 20, 0x65E5), nullptr);
    }
    EXPECT_EQ(store.GetFontSize(font, 20)->glyphs.count(0x65E5), 0u);
    EXPECT_EQ(store.GetGlyph(nullptr, 20, 'A'), nullptr);

    v::Graphics2DFont* noq = store.GetFont(store.OpenFontFile(g2dtest::TestFaceWithoutQuestionMarkPath()));
    EXPECT_TRUE(store.HasGlyph(font, '?'));
    EXPECT_FALSE(store.HasGlyph(noq, '?'));
    // Shows that this face did open, so the false for '?' above comes from the missing glyph and
    // not from a missing font.
    EXPECT_TRUE(store.HasGlyph(noq, 'A'));
    EXPECT_FALSE(store.HasGlyph(nullptr, 'A'));
}

// A full atlas: the request returns null, every size record goes, the white block comes back
// at the same place, and the next request renders into the emptied atlas.
TEST_F(FontStore, FullAtlasClearsTheCachesAndKeepsTheWhiteTexel) {
    LogCapture log("v.Graphics2DResources");
    v::Graphics2DResources store;
    v::Graphics2DFont* font = store.GetFont(store.OpenFontFile(g2dtest::TestFacePath()));
    const glm::vec2 white = store.GetWhiteTexel();
    // Column 3 lies inside the white block, which starts at 2 and is 3 wide.
    EXPECT_FLOAT_EQ(white.x, 3.0f / 256.0f);
    // Leaves a size record for 16, so the clearing below has more to drop than the size being
    // asked for.
    ASSERT_NE(store.GetGlyph(font, 16, 'B'), nullptr);
    // Fill the atlas with 8 x 8 images: no hole left can take the 20 px glyph's 10 x 16 cell.
    const int image = store.AddImage(nullptr, 8, 8);
    ASSERT_GT(image, 0);
    // Ends when AddImage reports failure, which here means that no 8 x 8 place is left.
    while (store.AddImage(nullptr, 8, 8) > 0) {
    }
    // Forgets what was logged while filling, so the counts below cover the glyph requests alone.
    log.Clear();

    // The failing request does the clearing but does not try again by itself; the caller has to
    // repeat it, as the test does further down.
    EXPECT_EQ(store.GetGlyph(font, 20, 'A'), nullptr);
    EXPECT_EQ(log.Count("Texture atlas FULL!"), 1);
    EXPECT_TRUE(font->GetSizes().empty()) << "every size record is dropped";
    EXPECT_EQ(store.GetAtlas()->GetRect(0), (v::RectPacker::Region{2, 2, 3, 3})) << "white block first again";
    EXPECT_EQ(store.GetWhiteTexel(), white);
    EXPECT_NE(store.FindImage(image), nullptr) << "images stay registered";
    EXPECT_EQ(store.FindFont("font-internal"), 1);

    EXPECT_NE(store.GetGlyph(font, 20, 'A'), nullptr);
    EXPECT_EQ(log.Count("Texture atlas FULL!"), 1);
}

// A glyph larger than an empty atlas could ever hold would clear every cache on each request;
// it is refused on its own instead, with one log line.
TEST_F(FontStore, GlyphLargerThanTheAtlasIsRefusedWithoutClearing) {
    LogCapture log("v.Graphics2DResources");
    v::Graphics2DResources store;
    v::Graphics2DFont* font = store.GetFont(store.OpenFontFile(g2dtest::TestFacePath()));
    const v::Graphics2DGlyph* small = store.GetGlyph(font, 20, 'B');
    ASSERT_NE(small, nullptr);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // At 400 px the letter is too large for a 256 atlas even when that is empty. Three
        // requests are made to show that the refusal is logged once and not per request.
        EXPECT_EQ(store.GetGlyph(font, 400, 'A'), nullptr);
    }
    EXPECT_EQ(store.GetGlyph(font, 20, 'B'), small) << "the cache survives";
    EXPECT_EQ(log.Count("Texture atlas FULL!"), 0);
    int oversize = 0;
    // The message is matched by a fragment, so the rest of its wording does not matter here.
    for (const std::string& line : log.Lines()) {
        oversize += line.find("cannot fit the texture atlas") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(oversize, 1);
}

TEST_F(FontStore, ImagesArePackedAndFoundById) {
    v::Graphics2DResources store;
    const unsigned char pixels[4] = {10, 20, 30, 40};
    const int first = store.AddImage(pixels, 2, 2);
    // The same pixels get a second place and an id of their own; images are not merged by content.
    const int second = store.AddImage(pixels, 2, 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const v::Graphics2DImage* image = store.FindImage(second);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_FLOAT_EQ(image->uMin, static_cast<float>(image->x) / 256.0f);
    // 300 is wider than the 256 atlas. The lookup of id 3 below confirms that the refused image
    // was not registered.
    EXPECT_EQ(store.AddImage(pixels, 300, 2), -1);
    EXPECT_EQ(store.FindImage(3), nullptr);
}

// A device limit and the atlas side expected from it, where 0 means that no atlas is made.
struct AtlasSizeCase {
    int maxTexture;
    int atlas;
};

class AtlasSize : public testing::TestWithParam<AtlasSizeCase> {};

// The atlas follows the device's largest texture, capped at 4096; under 256 there is none.
TEST_P(AtlasSize, FollowsTheDevice) {
    g2dtest::LoadFrameworkShaders();
    // Made in the test body because its size is the test's parameter. The store reads the device
    // and logs while it is being constructed, so the device and the log capture are declared
    // before it and destroyed after it.
    g2dtest::FakeDefaultDevice device(GetParam().maxTexture);
    LogCapture log("v.Graphics2DResources");
    v::Graphics2DResources store;
    // Without an atlas the store can still be built and called: lookups give null, and AddImage
    // and ClearGlyphCaches return -1.
    if (GetParam().atlas == 0) {
        EXPECT_EQ(store.GetAtlas(), nullptr);
        EXPECT_EQ(store.GetAtlasTexture(), nullptr);
        EXPECT_TRUE(log.Mentions("No texture atlas"));
        EXPECT_EQ(store.GetGlyph(store.GetFont(1), 12, 'A'), nullptr);
        EXPECT_EQ(store.AddImage(nullptr, 1, 1), -1);
        EXPECT_EQ(store.ClearGlyphCaches(), -1);
        return;
    }
    ASSERT_NE(store.GetAtlas(), nullptr);
    EXPECT_EQ(store.GetAtlas()->GetWidth(), GetParam().atlas);
    EXPECT_EQ(store.GetAtlas()->GetHeight(), GetParam().atlas);
    EXPECT_TRUE(log.Contains(Poco::format("Created texture atlas of size %d", GetParam().atlas)));
    EXPECT_EQ(store.ClearGlyphCaches(), 0);
}

// Covers a limit above the cap, at the cap, below it, at the smallest usable size, one under that,
// and zero.
INSTANTIATE_TEST_SUITE_P(Sizes, AtlasSize,
                         testing::Values(AtlasSizeCase{8192, 4096}, AtlasSizeCase{4096, 4096},
                                         AtlasSizeCase{2048, 2048}, AtlasSizeCase{256, 256},
                                         AtlasSizeCase{255, 0}, AtlasSizeCase{0, 0}));

TEST_F(FontStore, StartUpLogsItsStepsAndTheLinkedFreeTypeVersion) {
    LogCapture log("v.Graphics2DResources");
    // Both captures are set up before the store, since the lines come from its constructor. The
    // one on the parent logger sees the font's line with the logger's name in front.
    LogCapture framework("v");
    v::Graphics2DResources store;
    const std::vector<std::string> notices = g2dtest::NoticeLines(log);
    // The whole list is compared, so order counts: fonts are set up before the atlas. NoticeLines
    // drops other priorities, which is why the FreeType and CONSTRUCT lines are looked up
    // separately.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"InitFontSystem...", "Creating internal fonts...",
                                        "Creating internal fonts... DONE!", "InitFontSystem... DONE!",
                                        "InitRenderResources...", "Created texture atlas of size 256",
                                        "InitRenderResources... DONE!"}));
    // The expected numbers are macros from the FreeType headers, so this also fails if the store
    // logs a version other than the one the test was compiled against.
    EXPECT_TRUE(log.Contains(
        Poco::format("Init FreeType: %d.%d.%d...", FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH)));
    EXPECT_TRUE(log.ContainsPrefix("CONSTRUCT: ID["));
    EXPECT_TRUE(framework.ContainsPrefix("v.Graphics2DFont: CONSTRUCT: ID["));
}

TEST(FallbackFonts, IgnoresNoFontAndKeepsDuplicates) {
    // The list belongs to the whole process, so the test compares with a copy taken first instead
    // of expecting an empty list.
    const std::vector<std::int32_t> before = v::Graphics2D::GetFallbackFonts();
    // -1 is what a failed open returns, so such a result can be passed on without adding an entry.
    v::Graphics2D::AddFallbackFont(-1);
    EXPECT_EQ(v::Graphics2D::GetFallbackFonts(), before);
    // No font with id 7 is opened here: the id is stored as given, and the second call stores it
    // again.
    v::Graphics2D::AddFallbackFont(7);
    v::Graphics2D::AddFallbackFont(7);
    std::vector<std::int32_t> expected = before;
    expected.push_back(7);
    expected.push_back(7);
    EXPECT_EQ(v::Graphics2D::GetFallbackFonts(), expected);
}

} // namespace
