#include "v/v_graphics2d/v_Graphics2DFaces_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_base/v_Align.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_graphics2d/v_TextureAtlas.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using Vertex = v::Graphics2D::Vertex;

const v::ColorRGBA kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const std::string kEsc = "\x1b";

// A drawing context on the recording context with the test face opened (every printing ASCII
// glyph advances 10 px at pixel size 20, 9 at 18, 8 at 16).
class Graphics2DText : public g2dtest::RecordingTest {
public:
    explicit Graphics2DText(int maxTextureSize = 8192) : RecordingTest(maxTextureSize) {}

protected:
    void SetUp() override {
        RecordingTest::SetUp();
        g = std::make_unique<v::Graphics2D>(640, 480, 16384, 65536);
        g->Begin();
        face = Store().OpenFontFile(g2dtest::TestFacePath());
        ASSERT_GT(face, 1);
    }
    void TearDown() override {
        g.reset();
        RecordingTest::TearDown();
    }
    static v::Graphics2DResources& Store() { return v::Graphics2DResources::GetInstance(); }
    // The pixel sizes the font has looked anything up at.
    static std::set<int> SizesUsed(int font) {
        std::set<int> sizes;
        for (const auto& [size, record] : Store().GetFont(font)->GetSizes()) {
            sizes.insert(size);
        }
        return sizes;
    }
    static const v::Graphics2DGlyph& Glyph(int font, int pixelSize, char32_t c) {
        const v::Graphics2DGlyph* glyph =
            Store().GetGlyph(Store().GetFont(font), pixelSize, static_cast<std::uint32_t>(c));
        EXPECT_NE(glyph, nullptr);
        static const v::Graphics2DGlyph none;
        return glyph != nullptr ? *glyph : none;
    }
    std::vector<Vertex> Layout(const std::string& text, float* width = nullptr, int size = 20,
                               int orientation = 0, float maxWidth = 0.0f, int font = 0) {
        std::vector<Vertex> quads;
        float w = -1.0f;
        g->LayoutText(quads, w, size, kGreen, text, font != 0 ? font : face, orientation, maxWidth);
        if (width != nullptr) {
            *width = w;
        }
        return quads;
    }
    // The bytes of vertices, compared bit for bit.
    static std::vector<unsigned char> Bits(const std::vector<Vertex>& vertices) {
        std::vector<unsigned char> out(vertices.size() * sizeof(Vertex));
        std::memcpy(out.data(), vertices.data(), out.size());
        return out;
    }
    // The vertices that reach the buffers for the text drawn left and middle at a fractional
    // translation.
    std::vector<Vertex> DrawnAtAFraction(const std::string& text, int size) {
        mContext->draws.clear();
        g->Begin();
        g->Translate({0.3f, -0.6f});
        g->DrawText({10.4f, 20.5f, 300.0f, 50.0f}, size, kGreen, v::AlignH::LEFT, v::AlignV::MIDDLE, text,
                    face);
        g->Flush();
        return mContext->draws.empty() ? std::vector<Vertex>{} : mContext->draws[0].DrawnVertices();
    }

    std::unique_ptr<v::Graphics2D> g;
    int face = -1;
};

TEST_F(Graphics2DText, PixelSizeIsSizeTimesScaleTruncatedAndWidthsComeBackInUnits) {
    struct Case {
        float scale;
        int size;
        int pixelSize;
    };
    for (const Case c : {Case{1.5f, 12, 18}, Case{1.25f, 13, 16}, Case{1.0f, 20, 20}}) {
        SCOPED_TRACE(testing::Message() << c.scale << " x " << c.size);
        g->SetScale(c.scale);
        EXPECT_EQ(g->GetPixelSize(c.size), c.pixelSize);
        const float advance = Glyph(face, c.pixelSize, 'A').advanceX;
        EXPECT_FLOAT_EQ(advance, static_cast<float>(c.pixelSize) / 2.0f);
        EXPECT_FLOAT_EQ(g->GetTextWidth(c.size, "AB", face), 2.0f * advance / c.scale);
        float width = 0.0f;
        const std::vector<Vertex> quads = Layout("AB", &width, c.size);
        ASSERT_EQ(quads.size(), 8u);
        EXPECT_FLOAT_EQ(width, 2.0f * advance / c.scale);
        // The second glyph starts one advance (in units) after the first.
        EXPECT_FLOAT_EQ(quads[4].x - quads[0].x, advance / c.scale);
        EXPECT_FLOAT_EQ(g->GetAscender(c.size, face),
                        1900.0f * static_cast<float>(c.pixelSize) / 2048.0f / c.scale);
        EXPECT_FLOAT_EQ(g->GetLineHeight(c.size, face),
                        2500.0f * static_cast<float>(c.pixelSize) / 2048.0f / c.scale);
    }
    EXPECT_TRUE(SizesUsed(face).contains(18));
    EXPECT_TRUE(SizesUsed(face).contains(16));
    EXPECT_FALSE(SizesUsed(face).contains(17));
}

// One quad per glyph in the order TL, TR, BL, BR, from the glyph's bearing and bitmap.
TEST_F(Graphics2DText, UprightQuadFollowsTheGlyphBitmap) {
    const std::vector<Vertex> quads = Layout("A");
    ASSERT_EQ(quads.size(), 4u);
    const v::Graphics2DGlyph& a = Glyph(face, 20, 'A');
    ASSERT_GT(a.width, 0);
    const float l = static_cast<float>(a.bearingX);
    const float r = static_cast<float>(a.bearingX + a.width);
    const float t = static_cast<float>(-a.bearingY);
    const float b = static_cast<float>(a.height - a.bearingY);
    const float expected[4][4] = {
        {l, t, a.uMin, a.vMin}, {r, t, a.uMax, a.vMin}, {l, b, a.uMin, a.vMax}, {r, b, a.uMax, a.vMax}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(quads[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(quads[k].y, expected[k][1]);
        EXPECT_FLOAT_EQ(quads[k].u, expected[k][2]);
        EXPECT_FLOAT_EQ(quads[k].v, expected[k][3]);
        EXPECT_EQ(quads[k].g, 255);
        EXPECT_EQ(quads[k].r, 0);
    }
    // The slant moves only the top edge, by the bitmap height times tan 10 degrees.
    const std::vector<Vertex> slanted = Layout(kEsc + "i" + kEsc + "A");
    ASSERT_EQ(slanted.size(), 4u);
    const float s = 0.17633049f * static_cast<float>(a.height);
    EXPECT_FLOAT_EQ(slanted[0].x, l + s);
    EXPECT_FLOAT_EQ(slanted[1].x, r + s);
    EXPECT_FLOAT_EQ(slanted[2].x, l);
    EXPECT_FLOAT_EQ(slanted[3].x, r);
}

// Orientations turn the corner offsets and the pen's direction; 1 and 3 swap the middle corners.
TEST_F(Graphics2DText, OrientationsTurnQuadsAndPen) {
    const std::vector<Vertex> up = Layout("AB");
    ASSERT_EQ(up.size(), 8u);
    struct Case {
        int orientation;
        // (dx, dy) of the upright offsets turned, and the corner order.
        float xx, xy, yx, yy;
        int order[4];
    };
    for (const Case c : {Case{1, 0, -1, 1, 0, {0, 2, 1, 3}}, Case{2, -1, 0, 0, -1, {0, 1, 2, 3}},
                         Case{3, 0, 1, -1, 0, {0, 2, 1, 3}}}) {
        SCOPED_TRACE(c.orientation);
        float width = 0.0f;
        const std::vector<Vertex> turned = Layout("AB", &width, 20, c.orientation);
        ASSERT_EQ(turned.size(), 8u);
        EXPECT_FLOAT_EQ(width, 20.0f);
        for (int q = 0; q < 2; ++q) {
            for (int k = 0; k < 4; ++k) {
                const Vertex& from = up[static_cast<std::size_t>(q * 4 + c.order[k])];
                const Vertex& to = turned[static_cast<std::size_t>(q * 4 + k)];
                EXPECT_FLOAT_EQ(to.x, c.xx * from.x + c.xy * from.y) << q << "/" << k;
                EXPECT_FLOAT_EQ(to.y, c.yx * from.x + c.yy * from.y) << q << "/" << k;
                EXPECT_FLOAT_EQ(to.u, from.u);
            }
        }
    }
}

TEST_F(Graphics2DText, ColourCommandsChangeTheColourAndAreNotMeasured) {
    const std::string text = "A" + kEsc + "cFF0000FF" + kEsc + "B" + kEsc + "c" + kEsc + "C";
    float width = 0.0f;
    const std::vector<Vertex> quads = Layout(text, &width);
    ASSERT_EQ(quads.size(), 12u);
    const v::Graphics2D::Color8 expected[3] = {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
    for (int q = 0; q < 3; ++q) {
        for (int k = 0; k < 4; ++k) {
            const Vertex& vx = quads[static_cast<std::size_t>(q * 4 + k)];
            EXPECT_EQ((v::Graphics2D::Color8{vx.r, vx.g, vx.b, vx.a}), expected[q]) << q;
        }
    }
    EXPECT_FLOAT_EQ(width, 30.0f);
    EXPECT_FLOAT_EQ(g->GetTextWidth(20, text, face), 30.0f);

    // Not a colour: everything after it is transparent until the next colour command.
    const std::vector<Vertex> hidden =
        Layout("A" + kEsc + "cGG0000FF" + kEsc + "BC" + kEsc + "c" + kEsc + "D");
    ASSERT_EQ(hidden.size(), 16u);
    EXPECT_EQ(hidden[0].a, 255);
    for (std::size_t k = 4; k < 12; ++k) {
        EXPECT_EQ((v::Graphics2D::Color8{hidden[k].r, hidden[k].g, hidden[k].b, hidden[k].a}),
                  (v::Graphics2D::Color8{0, 0, 0, 0}))
            << k;
    }
    EXPECT_EQ(hidden[12].g, 255);
    EXPECT_EQ(hidden[12].a, 255);
    // A "c" with another number of characters, an empty command and unknown ones change nothing.
    for (const std::string& command :
         {std::string("cFF0000"), std::string(""), std::string("x12"), std::string("cFF0000FF00")}) {
        const std::vector<Vertex> same = Layout(kEsc + command + kEsc + "A");
        ASSERT_EQ(same.size(), 4u) << command;
        EXPECT_EQ(same[0].g, 255) << command;
        EXPECT_EQ(same[0].r, 0) << command;
    }
}

TEST_F(Graphics2DText, SizeCommandsChangeTheDrawnSizeButNotTheMeasuredOne) {
    float width = 0.0f;
    const std::string text = kEsc + "s+4" + kEsc + "X" + kEsc + "s" + kEsc + "Y";
    const std::vector<Vertex> quads = Layout(text, &width);
    ASSERT_EQ(quads.size(), 8u);
    const v::Graphics2DGlyph& big = Glyph(face, 24, 'X');
    const v::Graphics2DGlyph& normal = Glyph(face, 20, 'Y');
    EXPECT_FLOAT_EQ(quads[2].y - quads[0].y, static_cast<float>(big.height));
    EXPECT_FLOAT_EQ(quads[6].y - quads[4].y, static_cast<float>(normal.height));
    EXPECT_GT(big.height, normal.height);
    EXPECT_FLOAT_EQ(width, big.advanceX + normal.advanceX);
    EXPECT_FLOAT_EQ(g->GetTextWidth(20, text, face), 20.0f);
    std::int64_t count = 0;
    float fitted = 0.0f;
    bool truncated = true;
    g->FitText(20, text, 100.0f, count, fitted, truncated, 0, face);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(fitted, 20.0f);
    EXPECT_FALSE(truncated);
}

// The size a command reaches stays within 1..min(512, atlas side - 4); a number that does not fit
// an int changes nothing.
TEST_F(Graphics2DText, SizeCommandsAreClampedAndOverlongNumbersIgnored) {
    struct Case {
        std::string commands;
        int pixelSize;
    };
    const Case cases[] = {
        {"s+100000", 512},
        {"s-30", 1},
        {"s-15" + kEsc + kEsc + "s-15", 1},
        {"s+99999999999", 20},
        {"s-99999999999", 20},
        {"s+1,0", 30},
        {"s  -2", 18},
        {"s+", 20},
        {"s4x", 20},
        {"s+2147483647", 512},
        {"s-2147483648", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        const std::vector<Vertex> quads = Layout(kEsc + c.commands + kEsc + "X");
        ASSERT_EQ(quads.size(), 4u);
        EXPECT_FLOAT_EQ(quads[2].y - quads[0].y, static_cast<float>(Glyph(face, c.pixelSize, 'X').height));
    }
    EXPECT_EQ(SizesUsed(face), (std::set<int>{1, 18, 20, 30, 512}));
}

// A device with a small atlas lowers the largest size a command can reach.
class Graphics2DTextSmallAtlas : public Graphics2DText {
public:
    Graphics2DTextSmallAtlas() : Graphics2DText(256) {}
};

TEST_F(Graphics2DTextSmallAtlas, SizeCommandsStayBelowTheAtlasSide) {
    ASSERT_EQ(Store().GetAtlas()->GetWidth(), 256);
    const std::vector<Vertex> quads = Layout(kEsc + "s+1000" + kEsc + "X");
    EXPECT_EQ(quads.size(), 4u);
    EXPECT_EQ(SizesUsed(face), (std::set<int>{252}));
}

// Plain text with more glyphs than the atlas holds empties the caches while it is laid out: every
// glyph still gets a quad, and the last one the glyph the atlas holds now.
TEST_F(Graphics2DTextSmallAtlas, PlainTextOutgrowingTheAtlasKeepsEveryGlyph) {
    ASSERT_EQ(Store().GetAtlas()->GetWidth(), 256);
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::uint64_t generation = Store().GetGeneration();
        const std::vector<Vertex> quads = Layout(text, nullptr, 100);
        EXPECT_NE(Store().GetGeneration(), generation) << "the atlas was refilled";
        ASSERT_EQ(quads.size(), 4u * text.size());
        EXPECT_EQ(quads.back().u, Glyph(face, 100, 'n').uMax);
        EXPECT_EQ(quads.back().v, Glyph(face, 100, 'n').vMax);
        g->Begin();
        g->DrawText({0.0f, 0.0f, 5000.0f, 120.0f}, 100, kGreen, v::AlignH::LEFT, v::AlignV::TOP, text, face);
        EXPECT_EQ(g->GetVertexCount(), 4u * text.size());
    }
    // A face without '?' skips the glyph that found the atlas full and goes on.
    const int noQuestion = Store().OpenFontFile(g2dtest::TestFaceWithoutQuestionMarkPath());
    ASSERT_GT(noQuestion, 0);
    const std::uint64_t generation = Store().GetGeneration();
    const std::vector<Vertex> quads = Layout(text, nullptr, 100, 0, 0.0f, noQuestion);
    EXPECT_NE(Store().GetGeneration(), generation);
    EXPECT_GT(quads.size(), 0u);
    EXPECT_LT(quads.size(), 4u * text.size());
}

TEST_F(Graphics2DText, UnclosedCommandHidesTheRest) {
    float width = 0.0f;
    const std::vector<Vertex> quads = Layout("AB" + kEsc + "c12CD", &width);
    EXPECT_EQ(quads.size(), 8u);
    EXPECT_FLOAT_EQ(width, 20.0f);
    EXPECT_FLOAT_EQ(g->GetTextWidth(20, "AB" + kEsc + "c12CD", face), 20.0f);
}

TEST_F(Graphics2DText, InvalidTextOrUnknownFontLaysOutAndMeasuresNothing) {
    for (const std::string& bad : {std::string("A\xff"
                                               "B"),
                                   std::string("\xc3"), std::string("A\xed\xa0\x80"), std::string()}) {
        float width = -1.0f;
        EXPECT_TRUE(Layout(bad, &width).empty());
        EXPECT_EQ(width, -1.0f) << "the width is not written";
        EXPECT_EQ(g->GetTextWidth(20, bad, face), 0.0f);
        EXPECT_EQ(g->GetCharacterIndexAtPosition(20, 100.0f, bad, face), 0);
        EXPECT_EQ(g->DrawTextAt({10, 10}, 20, kGreen, bad, face), 0);
    }
    float width = -1.0f;
    EXPECT_TRUE(Layout("AB", &width, 20, 0, 0.0f, 99).empty());
    EXPECT_EQ(width, -1.0f);
    EXPECT_EQ(g->GetTextWidth(20, "AB", 99), 0.0f);
    EXPECT_EQ(g->GetAscender(20, 99), 0.0f);
    EXPECT_EQ(g->GetDescender(20, 99), 0.0f);
    EXPECT_EQ(g->GetLineHeight(20, 99), 0.0f);
    EXPECT_EQ(g->GetLineGap(20, 99), 0.0f);
    EXPECT_FALSE(g->IsFixedWidthFont(99));
    EXPECT_FALSE(g->HasGlyph('A', 99, true));
    g->DrawText({0, 0, 100, 100}, 20, kGreen, 1, 1, "AB", 99);
    EXPECT_EQ(g->GetVertexCount(), 0u);

    // FitText stops at the invalid sequence with what it had.
    std::int64_t count = 0;
    float fitted = 0.0f;
    bool truncated = true;
    g->FitText(20,
               "AB\xff"
               "CD",
               100.0f, count, fitted, truncated, 0, face);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(fitted, 20.0f);
    EXPECT_FALSE(truncated);
}

TEST_F(Graphics2DText, MaxWidthStopsBeforeTheGlyphThatWouldExceedIt) {
    struct Case {
        float maxWidth;
        std::size_t quads;
    };
    for (const Case c : {Case{0.0f, 5}, Case{25.0f, 2}, Case{30.0f, 3}, Case{9.9f, 0}, Case{50.0f, 5}}) {
        float width = 0.0f;
        EXPECT_EQ(Layout("ABCDE", &width, 20, 0, c.maxWidth).size(), 4 * c.quads) << c.maxWidth;
        EXPECT_FLOAT_EQ(width, 10.0f * static_cast<float>(c.quads)) << c.maxWidth;
    }
}

TEST_F(Graphics2DText, FitTextModes) {
    struct Case {
        float maxWidth;
        int mode;
        std::int64_t count;
        float width;
        bool truncated;
    };
    const Case cases[] = {
        {25, 0, 2, 20, true}, {25, 1, 3, 30, true},  {25, 2, 2, 20, true},  {26, 0, 2, 20, true},
        {26, 1, 3, 30, true}, {26, 2, 3, 30, true},  {30, 0, 3, 30, false}, {30, 1, 3, 30, true},
        {30, 2, 3, 30, true}, {40, 0, 3, 30, false}, {40, 1, 3, 30, false}, {40, 2, 3, 30, false},
        {25, 3, 0, 0, false}, {25, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxWidth << " mode " << c.mode);
        std::int64_t count = -1;
        float width = -1.0f;
        bool truncated = !c.truncated;
        g->FitText(20, "ABC", c.maxWidth, count, width, truncated, c.mode, face);
        EXPECT_EQ(count, c.count);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_EQ(truncated, c.truncated);
    }
    // Commands before the cut are not counted.
    std::int64_t count = -1;
    float width = -1.0f;
    bool truncated = false;
    g->FitText(20, kEsc + "cFF0000FF" + kEsc + "ABC", 25.0f, count, width, truncated, 0, face);
    EXPECT_EQ(count, 2);
    g->FitText(20, "", 25.0f, count, width, truncated, 0, face);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(truncated);
}

TEST_F(Graphics2DText, CharacterIndexTakesTheBoundaryBeforeAGlyphUpTo49Percent) {
    struct Case {
        std::string text;
        float x;
        std::int64_t index;
    };
    const Case cases[] = {
        {"AB", 4.9f, 0},
        {"AB", 5.0f, 1},
        {"AB", 14.9f, 1},
        {"AB", 15.0f, 2},
        {"AB", 100.0f, 2},
        {"AB", 0.0f, 0},
        {"AB", -3.0f, 0},
        {"", 5.0f, 0},
        // Commands count as code points but take no room.
        {kEsc + "c" + kEsc + "AB", 5.0f, 4},
        {"A" + kEsc + "c" + kEsc + "B", 14.9f, 4},
        // Multi-byte characters count once.
        {"\xc3\xa9"
         "AB",
         100.0f, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g->GetCharacterIndexAtPosition(20, c.x, c.text, face), c.index) << c.text << " at " << c.x;
    }
}

// DrawText aligns by the free space, the ascender and the line height, then rounds the pen.
TEST_F(Graphics2DText, DrawTextAlignsInTheRectangle) {
    const float asc = g->GetAscender(20, face);
    const float lh = g->GetLineHeight(20, face);
    const v::Graphics2DGlyph& a = Glyph(face, 20, 'A');
    struct Case {
        int alignH, alignV;
        float penX, penY;
    };
    const v::Rectangle<float> rect{10.4f, 20.0f, 100.0f, 50.0f};
    const Case cases[] = {
        {v::AlignH::LEFT, v::AlignV::TOP, 10.0f, std::round(20.0f + asc)},
        {v::AlignH::CENTER, v::AlignV::TOP, 45.0f, std::round(20.0f + asc)},
        {v::AlignH::RIGHT, v::AlignV::TOP, 80.0f, std::round(20.0f + asc)},
        {v::AlignH::CENTER, v::AlignV::MIDDLE, 45.0f, std::round(20.0f + asc + (50.0f - lh) / 2.0f)},
        {v::AlignH::NONE, v::AlignV::BOTTOM, 10.0f, std::round(20.0f + asc + (50.0f - lh))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignH << "/" << c.alignV);
        g->Begin();
        g->DrawText(rect, 20, kGreen, c.alignH, c.alignV, "AAA", face);
        mContext->draws.clear();
        g->Flush();
        ASSERT_EQ(mContext->draws.size(), 1u);
        const std::vector<Vertex> drawn = mContext->draws[0].DrawnVertices();
        ASSERT_EQ(drawn.size(), 18u);
        EXPECT_FLOAT_EQ(drawn[0].x, c.penX + static_cast<float>(a.bearingX));
        EXPECT_FLOAT_EQ(drawn[0].y, c.penY - static_cast<float>(a.bearingY));
        EXPECT_EQ(mContext->draws[0].fragmentShader, g->GetDefaultFragmentShader());
        EXPECT_EQ(mContext->draws[0].texture, g->GetAtlasTexture());
    }
    // Turned text starts from the corner its orientation names.
    struct Turned {
        int orientation;
        float penX, penY;
    };
    for (const Turned t : {Turned{1, 10.0f + 100.0f - asc, 20.0f}, Turned{2, 110.0f, 20.0f + 50.0f - asc},
                           Turned{3, 10.0f + asc, 70.0f}}) {
        SCOPED_TRACE(t.orientation);
        g->Begin();
        g->DrawText(rect, 20, kGreen, 1, 1, "A", face, t.orientation);
        const std::span<const Vertex> quads = g->GetTextQuads();
        ASSERT_EQ(quads.size(), 4u);
        mContext->draws.clear();
        g->Flush();
        ASSERT_EQ(mContext->draws.size(), 1u);
        EXPECT_FLOAT_EQ(mContext->draws[0].DrawnVertices()[0].x, std::round(t.penX) + quads[0].x);
        EXPECT_FLOAT_EQ(mContext->draws[0].DrawnVertices()[0].y, std::round(t.penY) + quads[0].y);
    }
    // A rectangle outside the clip draws nothing.
    g->Begin();
    g->PushClipRectAbsolute({200, 200, 50, 50});
    g->DrawText(rect, 20, kGreen, 1, 1, "AAA", face);
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

TEST_F(Graphics2DText, ShadowPassComesFirstInItsColourOrTheTextsOwn) {
    const v::ColorRGBA black{0.0f, 0.0f, 0.0f, 0.5f};
    g->DrawTextWithShadow({0, 0, 100, 40}, 20, kGreen, 1, 1, "AB", face, 0, {2.0f, 3.0f}, &black);
    EXPECT_EQ(g->DrawTextAtWithShadow({0, 80}, 20, kGreen, "AB", face, 0, {1.0f, -1.0f}, nullptr), 2);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    const std::vector<Vertex> drawn = mContext->draws[0].DrawnVertices();
    ASSERT_EQ(drawn.size(), 4u * 2u * 6u);
    // Each glyph's six indices start at its TL vertex: shadow A, shadow B, A, B, then the same
    // for the second call.
    struct Pass {
        std::size_t shadow, text;
        float dx, dy;
        std::uint8_t green, alpha;
    };
    for (const Pass p : {Pass{0, 12, 2.0f, 3.0f, 0, 128}, Pass{24, 36, 1.0f, -1.0f, 255, 255}}) {
        SCOPED_TRACE(p.shadow);
        EXPECT_FLOAT_EQ(drawn[p.shadow].x - drawn[p.text].x, p.dx);
        EXPECT_FLOAT_EQ(drawn[p.shadow].y - drawn[p.text].y, p.dy);
        EXPECT_EQ(drawn[p.shadow].g, p.green);
        EXPECT_EQ(drawn[p.shadow].a, p.alpha);
        EXPECT_EQ(drawn[p.shadow + 6].g, p.green);
        EXPECT_EQ(drawn[p.text].g, 255);
        EXPECT_EQ(drawn[p.text + 6].g, 255);
    }
}

// Glyphs wholly left of the clip take no buffer space but count; other orientations never cull.
TEST_F(Graphics2DText, PenIsThePointRoundedHalfAwayFromZero) {
    // The glyph written at a point equals the one written at the point rounded as std::round
    // rounds, also for the float just below a half, halves of both signs and the last halves
    // below 2^23.
    const auto written = [&](glm::vec2 at) {
        g->Begin();
        g->DrawTextAt(at, 20, kGreen, "A", face);
        mContext->draws.clear();
        g->Flush();
        EXPECT_FALSE(mContext->draws.empty());
        return mContext->draws.empty() ? std::vector<Vertex>{}
                                       : std::vector<Vertex>(mContext->draws.back().vertices.begin(),
                                                             mContext->draws.back().vertices.begin() + 4);
    };
    const float below = std::nextafter(0.5f, 0.0f);
    const float points[] = {
        below,   0.5f,   1.5f,       2.5f,       -0.5f,      -below, std::nextafter(1.5f, 0.0f),
        100.25f, -3.75f, 4194303.5f, 8388607.5f, -8388607.5f};
    for (const float p : points) {
        const auto at = written({p, -p});
        const auto rounded = written({std::round(p), std::round(-p)});
        ASSERT_EQ(at.size(), 4u);
        ASSERT_EQ(rounded.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(at[k].x, rounded[k].x) << p;
            EXPECT_EQ(at[k].y, rounded[k].y) << p;
        }
    }
}

TEST_F(Graphics2DText, DrawTextAtCullsGlyphsLeftOfTheClip) {
    const v::Graphics2DGlyph& a = Glyph(face, 20, 'A');
    const float right = static_cast<float>(a.bearingX + a.width);
    int culled = 0;
    for (int k = 0; k < 8; ++k) {
        culled += 50.0f > 10.0f * static_cast<float>(k) + right ? 1 : 0;
    }
    ASSERT_GT(culled, 0);
    g->PushClipRectAbsolute({50, 0, 200, 100});
    EXPECT_EQ(g->DrawTextAt({0.2f, 30.0f}, 20, kGreen, "AAAAAAAA", face), 8);
    EXPECT_EQ(g->GetVertexCount(), 4u * static_cast<std::uint32_t>(8 - culled));
    EXPECT_EQ(g->GetIndexCount(), 6u * static_cast<std::uint32_t>(8 - culled));
    g->Begin();
    g->PushClipRectAbsolute({50, 0, 200, 100});
    EXPECT_EQ(g->DrawTextAt({80.0f, 30.0f}, 20, kGreen, "AAAAAAAA", face, 2), 8);
    EXPECT_EQ(g->GetVertexCount(), 32u);
    g->Begin();
    EXPECT_EQ(g->DrawTextAt({0.0f, 30.0f}, 20, kGreen, "AAAAAAAA", face), 8);
    EXPECT_EQ(g->GetVertexCount(), 32u) << "no culling without a clip";
}

TEST_F(Graphics2DText, OtherOrientationsMeasureButDrawNothingVisible) {
    float width = 0.0f;
    const std::vector<Vertex> quads = Layout("ABC", &width, 20, 5);
    ASSERT_EQ(quads.size(), 12u);
    EXPECT_FLOAT_EQ(width, 30.0f);
    for (const Vertex& vx : quads) {
        EXPECT_EQ(vx.x, 0.0f);
        EXPECT_EQ(vx.y, 0.0f);
        EXPECT_EQ(vx.u, 0.0f);
        EXPECT_EQ(vx.g, 255);
    }
    g->DrawText({10, 10, 100, 40}, 20, kGreen, 2, 2, "ABC", face, 5);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    const std::vector<Vertex> drawn = mContext->draws[0].DrawnVertices();
    for (const Vertex& vx : drawn) {
        EXPECT_EQ(vx.x, drawn[0].x);
        EXPECT_EQ(vx.y, drawn[0].y);
    }
}

TEST_F(Graphics2DText, MissingGlyphsFallBackInListOrderThenToQuestionMark) {
    // Without fallbacks 'é' is drawn as the face's '?'.
    const std::vector<Vertex> question = Layout("\xc3\xa9");
    ASSERT_EQ(question.size(), 4u);
    EXPECT_FLOAT_EQ(question[0].u, Glyph(face, 20, '?').uMin);
    EXPECT_FLOAT_EQ(question[0].v, Glyph(face, 20, '?').vMin);

    // Two copies of the built-in face: the first in the list answers.
    const v::EmbeddedFont internal = v::GetInternalFont();
    const int first = Store().OpenFontMemory("copy-one", internal.data, internal.size);
    const int second = Store().OpenFontMemory("copy-two", internal.data, internal.size);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int noQuestion = Store().OpenFontFile(g2dtest::TestFaceWithoutQuestionMarkPath());
    v::Graphics2D::AddFallbackFont(99);         // names no font: passed over
    v::Graphics2D::AddFallbackFont(noQuestion); // lacks 'é' too
    v::Graphics2D::AddFallbackFont(second);
    v::Graphics2D::AddFallbackFont(first);
    const std::vector<Vertex> fallback = Layout("\xc3\xa9");
    ASSERT_EQ(fallback.size(), 4u);
    const v::Graphics2DGlyph& fromSecond = Glyph(second, 20, U'\u00e9');
    EXPECT_FLOAT_EQ(fallback[0].u, fromSecond.uMin);
    EXPECT_FLOAT_EQ(fallback[0].v, fromSecond.vMin);
    EXPECT_TRUE(Store().GetFont(first)->GetSizes().empty()) << "the later copy in the list was asked";
    EXPECT_TRUE(g->HasGlyph(0xE9, face, true));
    EXPECT_FALSE(g->HasGlyph(0xE9, face, false));
    EXPECT_TRUE(g->HasGlyph(0xE9, second, false));

    // A face without '?' skips what nobody has: no quad, no width.
    float width = -1.0f;
    EXPECT_EQ(Layout("A\xe4\xb8\x80"
                     "B",
                     &width, 20, 0, 0.0f, noQuestion)
                  .size(),
              8u);
    EXPECT_FLOAT_EQ(width, 20.0f);
    EXPECT_FLOAT_EQ(g->GetTextWidth(20,
                                    "A\xe4\xb8\x80"
                                    "B",
                                    noQuestion),
                    20.0f);
    std::int64_t count = 0;
    float fitted = 0.0f;
    bool truncated = false;
    g->FitText(20,
               "A\xe4\xb8\x80"
               "BC",
               25.0f, count, fitted, truncated, 0, noQuestion);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(truncated);
}

TEST_F(Graphics2DText, HasGlyphRefusesSurrogatesAndCodePointsBeyondUnicode) {
    v::Graphics2D::AddFallbackFont(1);
    for (const std::uint32_t cp : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(g->HasGlyph(cp, face, true)) << cp;
        EXPECT_FALSE(g->HasGlyph(cp, 1, true)) << cp;
    }
    EXPECT_TRUE(g->HasGlyph('A', face, false));
    EXPECT_FALSE(g->HasGlyph(0x4E00, face, true));
    EXPECT_TRUE(g->HasGlyph(0xE9, face, true));
}

// The drawing context keeps the last font size record it used; emptying the glyph caches drops
// every record, so text after that finds the new ones (under ASan a kept record would be read
// after it was freed).
TEST_F(Graphics2DText, TextAfterTheCachesWereEmptiedUsesTheNewRecords) {
    float before = 0.0f;
    ASSERT_EQ(Layout("AB", &before).size(), 8u);
    EXPECT_FLOAT_EQ(g->GetAscender(20, face), Store().GetFontSize(Store().GetFont(face), 20)->ascender);
    Store().ClearGlyphCaches();
    EXPECT_TRUE(SizesUsed(face).empty());
    float after = 0.0f;
    const std::vector<Vertex> quads = Layout("AB", &after);
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(quads[0].u, Glyph(face, 20, 'A').uMin);
    EXPECT_EQ(g->GetTextWidth(20, "AB", face), before);
    EXPECT_GT(g->GetAscender(20, face), 0.0f);
    EXPECT_EQ(SizesUsed(face), (std::set<int>{20}));
}

TEST_F(Graphics2DText, MetricsAndFixedWidth) {
    EXPECT_FLOAT_EQ(g->GetDescender(20, face), -500.0f * 20.0f / 2048.0f);
    EXPECT_FLOAT_EQ(g->GetLineGap(20, face), (2500.0f - 1900.0f - 500.0f) * 20.0f / 2048.0f);
    EXPECT_FALSE(g->IsFixedWidthFont(1));
}

// Quads go into the buffers in chunks that may fill them exactly; a full buffer is flushed.
TEST_F(Graphics2DText, QuadsAreWrittenInChunksUpToTheLimits) {
    g = std::make_unique<v::Graphics2D>(640, 480, 40, 1000);
    g->Begin();
    g->FillRect({0, 0, 5, 5}, kGreen);
    EXPECT_EQ(g->DrawTextAt({0, 30}, 20, kGreen, std::string(15, 'A'), face), 15);
    // 4 vertices used: 9 quads fit exactly, the rest after a flush.
    EXPECT_EQ(mContext->draws.size(), 1u);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 2u);
    EXPECT_EQ(mContext->draws[0].count, 6 + 9 * 6);
    EXPECT_EQ(mContext->draws[1].count, 6 * 6);
    const std::vector<Vertex> tail = mContext->draws[1].DrawnVertices();
    EXPECT_FLOAT_EQ(tail[0].x - mContext->draws[0].DrawnVertices()[6].x, 90.0f);

    // DrawText of left-aligned text (whose pen is known before the layout) is cut the same way.
    mContext->draws.clear();
    g->Begin();
    g->FillRect({0, 0, 5, 5}, kGreen);
    g->DrawText({0, 0, 400, 40}, 20, kGreen, v::AlignH::LEFT, v::AlignV::TOP, std::string(15, 'A'), face);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 2u);
    EXPECT_EQ(mContext->draws[0].count, 6 + 9 * 6);
    EXPECT_EQ(mContext->draws[1].count, 6 * 6);
}

// Text whose pen does not depend on its width is written while it is laid out when the buffers
// have room for every byte of it, else laid out first and then written: the same vertices.
TEST_F(Graphics2DText, LeftAlignedTextGivesTheSameVerticesWithOrWithoutRoom) {
    const std::string text = "A" + kEsc + "cFF0000FF" + kEsc + "B" + kEsc + "i" + kEsc + "C" + kEsc + "s+4" +
                             kEsc + "D" + kEsc + "c" + kEsc + "\xc3\xa9";
    const auto draw = [&](std::uint32_t vertexLimit, int alignV, int orientation) {
        mContext->draws.clear();
        g = std::make_unique<v::Graphics2D>(640, 480, vertexLimit, 65536);
        g->Begin();
        g->Translate({0.3f, 0.6f});
        g->DrawText({10.4f, 20.2f, 100.0f, 50.0f}, 20, kGreen, v::AlignH::LEFT, alignV, text, face,
                    orientation);
        const std::vector<Vertex> laidOut(g->GetTextQuads().begin(), g->GetTextQuads().end());
        g->Flush();
        EXPECT_EQ(mContext->draws.size(), 1u);
        std::vector<Vertex> drawn;
        for (const auto& d : mContext->draws) {
            const std::vector<Vertex> vs = d.DrawnVertices();
            drawn.insert(drawn.end(), vs.begin(), vs.end());
        }
        return std::make_pair(drawn, laidOut);
    };
    const auto same = [](const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const Vertex& x, const Vertex& y) {
                   return x.x == y.x && x.y == y.y && x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a &&
                          x.u == y.u && x.v == y.v;
               });
    };
    for (int orientation = 0; orientation < 5; ++orientation) {
        for (const int alignV : {v::AlignV::TOP, v::AlignV::MIDDLE, v::AlignV::BOTTOM}) {
            SCOPED_TRACE(testing::Message() << orientation << "/" << alignV);
            // 40 vertices hold 10 quads: fewer than the text has bytes, more than it has glyphs.
            const auto [direct, directQuads] = draw(16384, alignV, orientation);
            const auto [twoPass, twoPassQuads] = draw(40, alignV, orientation);
            ASSERT_EQ(direct.size(), 5u * 6u) << "five glyphs, drawn through their indices";
            EXPECT_TRUE(same(direct, twoPass));
            EXPECT_TRUE(same(directQuads, twoPassQuads));
        }
    }
}

// Text without commands takes a shorter way through the layout; an empty command ("ESC ESC")
// changes nothing but sends the same text the general way: both give the same bits.
TEST_F(Graphics2DText, PlainTextLaysOutBitForBitAsTheGeneralWay) {
    struct Case {
        float scale;
        int size;
        std::string plain;
        float maxWidth;
    };
    // '\x01' has no glyph in the test face and falls back to '?'. Size 16 at scale 1 meets the
    // pixel size 16 that size 13 had at scale 1.25, at another scale. Plain text takes the four-lane
    // loop and, where the processor has them, the eight-lane one.
    for (const bool wide : {false, true}) {
        v::Graphics2D::UseWideTextLanes(wide);
        for (const Case& c : {Case{1.0f, 13, "Ag!", 0.0f}, Case{1.25f, 13, "Wide text, 0-9.", 0.0f},
                              Case{1.5f, 13,
                                   "A\x01"
                                   "B",
                                   0.0f},
                              Case{1.25f, 13, "ABCDEFGH", 33.0f}, Case{1.0f, 16, "Wide text, 0-9.", 0.0f}}) {
            SCOPED_TRACE(testing::Message()
                         << (wide ? "wide " : "narrow ") << c.scale << " " << c.size << " " << c.plain);
            g->SetScale(c.scale);
            const std::string general = c.plain.substr(0, 1) + kEsc + kEsc + c.plain.substr(1);
            float plainWidth = 0.0f;
            float generalWidth = 0.0f;
            const std::vector<Vertex> plain = Layout(c.plain, &plainWidth, c.size, 0, c.maxWidth);
            const std::vector<Vertex> other = Layout(general, &generalWidth, c.size, 0, c.maxWidth);
            ASSERT_FALSE(plain.empty());
            EXPECT_EQ(Bits(plain), Bits(other));
            EXPECT_EQ(plainWidth, generalWidth);
            // Drawn at a fractional translation both ways, the same vertices reach the buffers.
            EXPECT_EQ(Bits(DrawnAtAFraction(c.plain, c.size)), Bits(DrawnAtAFraction(general, c.size)));
        }
    }
    v::Graphics2D::UseWideTextLanes(true);
}

// Highlighted code, ASCII with colour commands, takes the shorter way too, each stretch in the
// colour its command set; an empty command in front sends the same text the general way: both
// give the same bits, also where the width cuts the text, a command is left open or a glyph falls
// back to '?'. Other commands, and colour commands of other lengths, go the general way.
TEST_F(Graphics2DText, ColouredTextLaysOutBitForBitAsTheGeneralWay) {
    const std::string red = kEsc + "cFF0000FF" + kEsc;
    const std::string blue = kEsc + "c0000FFFF" + kEsc;
    const std::string reset = kEsc + "c" + kEsc;
    struct Case {
        float scale;
        int size;
        std::string text;
        float maxWidth;
    };
    const std::vector<Case> cases = {
        {1.0f, 13, "Wide " + red + "x" + reset + ", " + blue + "0.9" + reset + "-", 0.0f},
        {1.25f, 13, red + "Wide" + blue + " text, 0-9." + reset, 0.0f},
        {1.0f, 16, "A" + red + "B" + red + "C" + reset + reset + "D", 0.0f},
        {1.25f, 13, red + "ABCD" + blue + "EFGH", 33.0f},
        {1.0f, 13, "AB" + red + "CD" + kEsc + "c00FF00FF", 0.0f},
        {1.5f, 13, "A" + red + "\x01" + "B", 0.0f},
        {1.0f, 13, "A" + kEsc + "c12" + kEsc + "B" + red + "C", 0.0f},
        {1.0f, 13, "A" + red + "B" + kEsc + "i" + kEsc + "C" + kEsc + "s+4" + kEsc + "D", 0.0f},
    };
    for (const bool wide : {false, true}) {
        v::Graphics2D::UseWideTextLanes(wide);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (wide ? "wide " : "narrow ") << c.scale << " " << c.size << " " << c.text);
            g->SetScale(c.scale);
            const std::string general = kEsc + kEsc + c.text;
            float colouredWidth = 0.0f;
            float generalWidth = 0.0f;
            const std::vector<Vertex> coloured = Layout(c.text, &colouredWidth, c.size, 0, c.maxWidth);
            const std::vector<Vertex> other = Layout(general, &generalWidth, c.size, 0, c.maxWidth);
            ASSERT_FALSE(coloured.empty());
            EXPECT_EQ(Bits(coloured), Bits(other));
            EXPECT_EQ(colouredWidth, generalWidth);
            EXPECT_EQ(Bits(DrawnAtAFraction(c.text, c.size)), Bits(DrawnAtAFraction(general, c.size)));
        }
    }
    v::Graphics2D::UseWideTextLanes(true);

    // The colours themselves: "Wide " in the text's colour, "x" red, ", " back, "0.9" blue, "-" back.
    g->SetScale(1.0f);
    const std::vector<Vertex> quads = Layout(cases[0].text, nullptr, 13);
    ASSERT_EQ(quads.size(), 4u * 12u);
    const auto colourOf = [&](std::size_t glyph) {
        const Vertex& q = quads[4 * glyph];
        return std::vector<int>{q.r, q.g, q.b, q.a};
    };
    const std::vector<int> text = colourOf(0);
    EXPECT_EQ(colourOf(5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(colourOf(6), text);
    EXPECT_EQ(colourOf(8), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(colourOf(10), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(colourOf(11), text);
    EXPECT_NE(text, colourOf(5));
}

// Text after shapes of any vertex count draws the same vertices: its indices count from where its
// own vertices start, whether that is on a multiple of four or not.
TEST_F(Graphics2DText, TextAfterOtherShapesIndexesItsOwnVertices) {
    const auto drawnText = [&](const std::function<void()>& before) {
        mContext->draws.clear();
        g->Begin();
        before();
        const std::uint32_t first = g->GetIndexCount();
        g->DrawText({10.0f, 20.0f, 300.0f, 50.0f}, 13, kGreen, v::AlignH::LEFT, v::AlignV::TOP, "Wide text",
                    face);
        g->Flush();
        EXPECT_EQ(mContext->draws.size(), 1u);
        std::vector<Vertex> text =
            mContext->draws.empty() ? std::vector<Vertex>{} : mContext->draws[0].DrawnVertices();
        text.erase(text.begin(), text.begin() + first);
        return text;
    };
    const auto bits = [](const std::vector<Vertex>& vertices) {
        std::vector<unsigned char> out(vertices.size() * sizeof(Vertex));
        std::memcpy(out.data(), vertices.data(), out.size());
        return out;
    };
    const std::vector<Vertex> alone = drawnText([] {});
    ASSERT_EQ(alone.size(), 6u * 9u);
    const struct {
        const char* name;
        std::function<void()> shape;
    } cases[] = {
        {"rectangle",
         [&] {
             g->FillRect({0, 0, 5, 5}, kGreen);
         }},
        {"triangle",
         [&] {
             g->FillTriangle({0, 0}, {5, 0}, {0, 5}, kGreen);
         }},
        {"circle",
         [&] {
             g->FillCircle({50, 50}, 10, kGreen, 7);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bits(drawnText(c.shape)), bits(alone));
    }
}

// A DrawText that wrote its glyphs straight to the buffers still answers GetTextQuads and
// DrawTextQuads with its quads as laid out when it was drawn, whatever the scale is now.
TEST_F(Graphics2DText, QuadsOfADirectDrawTextAreThoseItWasDrawnWith) {
    g->SetScale(1.25f);
    const std::vector<Vertex> expected = Layout("Ab" + kEsc + "i" + kEsc + "c", nullptr, 13);
    ASSERT_EQ(expected.size(), 12u);
    g->Begin();
    g->DrawText({0.0f, 0.0f, 200.0f, 40.0f}, 13, kGreen, v::AlignH::LEFT, v::AlignV::TOP,
                "Ab" + kEsc + "i" + kEsc + "c", face);
    g->SetScale(1.0f);
    const std::span<const Vertex> quads = g->GetTextQuads();
    ASSERT_EQ(quads.size(), expected.size());
    for (std::size_t k = 0; k < quads.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(quads[k].x, expected[k].x);
        EXPECT_EQ(quads[k].y, expected[k].y);
        EXPECT_EQ(quads[k].u, expected[k].u);
        EXPECT_EQ(quads[k].g, expected[k].g);
    }
    // Drawn again at (100, 50) in red without asking for the quads first.
    g->SetScale(1.25f);
    g->Begin();
    g->DrawText({0.0f, 0.0f, 200.0f, 40.0f}, 13, kGreen, v::AlignH::LEFT, v::AlignV::TOP, "Ab", face);
    g->SetScale(2.0f);
    const v::ColorRGBA red{1.0f, 0.0f, 0.0f, 1.0f};
    g->DrawTextQuads(100.0f, 50.0f, &red, false);
    mContext->draws.clear();
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    const std::vector<Vertex> drawn = mContext->draws[0].DrawnVertices();
    ASSERT_EQ(drawn.size(), 4u * 6u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Vertex& copy = drawn[12 + 6 * k];
        EXPECT_EQ(copy.x, expected[4 * k].x + 100.0f);
        EXPECT_EQ(copy.y, expected[4 * k].y + 50.0f);
        EXPECT_EQ(copy.r, 255);
        EXPECT_EQ(copy.g, 0);
    }
}

// Pens are rounded half away from zero, as std::round does, whatever the sign and size.
TEST_F(Graphics2DText, TextPensRoundHalvesAwayFromZero) {
    const std::vector<Vertex> a = Layout("A");
    ASSERT_EQ(a.size(), 4u);
    for (const float x : {-2.5f, -1.5f, -0.5f, -0.3f, -0.0f, 0.49999997f, 0.5f, 1.5f, 2.5f, 1234.5f, -1234.5f,
                          8388607.5f, 16777216.0f, -8388609.0f}) {
        SCOPED_TRACE(x);
        mContext->draws.clear();
        g->Begin();
        EXPECT_EQ(g->DrawTextAt({x, 2.5f}, 20, kGreen, "A", face), 1);
        g->Flush();
        ASSERT_EQ(mContext->draws.size(), 1u);
        const Vertex drawn = mContext->draws[0].DrawnVertices()[0];
        EXPECT_EQ(drawn.x, std::round(x) + a[0].x);
        EXPECT_EQ(drawn.y, std::round(2.5f) + a[0].y);
    }
}

} // namespace
