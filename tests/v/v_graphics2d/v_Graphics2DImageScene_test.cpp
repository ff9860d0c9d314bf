/*
 * Draws 2D pictures and copies textures on two GL backends, then compares the pixels read back
 * with values worked out by hand. The tests of the drawing calls render into the fixture's own
 * target and sample the resulting scene. The tests of the copy helper make further textures, run
 * the helper on them and read those back. These textures are registered as resources by id, and
 * teardown lets go of the texture objects before it removes the ids.
 */
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_TextureUtil.h>
#include <v_render/v_Shader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using ImageBackends = testing::Types<gltest::gl3Backend, gltest::es3Backend>;

template <typename B>
class Graphics2DImageScene : public g2dtest::SceneTest<B> {
protected:
    void TearDown() override {
        mTextures.clear();
        for (const std::string& id : mIds) {
            v::Resources::GetInstance().RemoveResource(id);
        }
        g2dtest::SceneTest<B>::TearDown();
    }
    // A colour texture the GPU can render into.
    v::Texture2D* MakeTarget(const std::string& name, int w, int h) {
        // The resource registry is shared by the tests of both backends, so the backend key keeps
        // their ids apart.
        const std::string id = "g2dtest.imagescene." + name + "." + B::key;
        v::Resources::GetInstance().AddTextureResource(id, 0, v::TextureFormat::RGBA8, w, h, 4, 1, false, 0);
        mIds.push_back(id);
        mTextures.emplace_back(v::Resources::GetInstance().GetTexture2D(id));
        // Borrowed by the caller. It stays valid while further targets are made, because a growing
        // vector moves the owning pointers and not the textures.
        return mTextures.back().get();
    }
    std::vector<std::uint8_t> Read(v::Texture2D* texture) {
        return gltest::ReadTextureRGBA<B>(this->mDevice, this->mContext.get(), texture->GetResource());
    }
    static g2dtest::Pixel At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
        // Rows follow each other without padding, 4 bytes per pixel: at width 64, pixel (2, 1)
        // starts at (64 + 2) x 4 = 264.
        const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    std::vector<std::unique_ptr<v::Texture2D>> mTextures;
    std::vector<std::string> mIds;
};
TYPED_TEST_SUITE(Graphics2DImageScene, ImageBackends, gltest::BackendNames);

TYPED_TEST(Graphics2DImageScene, ColourFieldRunsFromRedThroughHueWithWhiteTopAndBlackBottom) {
    // An odd height puts a pixel row exactly on lightness 0.5.
    const g2dtest::Scene scene = this->Render("colour_field", [](v::Graphics2D& g) {
        g.DrawColorSpace({0, 0, 256, 191});
    });
    // Row 95 of 191 has its centre at 95.5 / 191 = 0.5. The first pixel's centre is at u = 0.5 /
    // 256, or 0.011 sextants, which gives a green of 0.011 x 255, about 3.
    const g2dtest::Pixel left = scene.At(0, 95);
    EXPECT_EQ(left.r, 255);
    EXPECT_LE(left.g, 4) << "the first column is within a pixel of pure red";
    EXPECT_EQ(left.b, 0);
    for (int x = 0; x < 256; x += 15) {
        SCOPED_TRACE(x);
        const g2dtest::Pixel top = scene.At(x, 0);
        const g2dtest::Pixel bottom = scene.At(x, 190);
        EXPECT_GE(std::min({top.r, top.g, top.b}), 253);
        EXPECT_LE(std::max({bottom.r, bottom.g, bottom.b}), 2);
        EXPECT_EQ(scene.At(x, 95).a, 255);
    }
    // The hue runs red, yellow (1 of 6 sextants, at u = pi / 18), green (2 sextants).
    const int yellow = static_cast<int>(256.0 * 3.14159265 / 18.0);
    // 256 x pi / 18 is 44.68, cut to column 44 with its centre at 44.5: 0.996 sextants, so green
    // is about 254. Twice that column lies at 1.98 sextants, where about 5 of the red is left.
    const g2dtest::Pixel y = scene.At(yellow, 95);
    EXPECT_GE(y.r, 250);
    EXPECT_GE(y.g, 245);
    EXPECT_LE(y.b, 4);
    const g2dtest::Pixel green = scene.At(2 * yellow, 95);
    EXPECT_LE(green.r, 8);
    EXPECT_GE(green.g, 250);
    // The right edge stops short of a full turn, between magenta and red (5.72 sextants): blue
    // 0.28.
    const g2dtest::Pixel right = scene.At(255, 95);
    EXPECT_GE(right.r, 250);
    EXPECT_LE(right.g, 4);
    EXPECT_NEAR(right.b, 72, 6);
}

TYPED_TEST(Graphics2DImageScene, CheckerBoardAlternatesWithTheLighterCellTopLeft) {
    const g2dtest::Scene scene = this->Render("checkerboard", [](v::Graphics2D& g) {
        g.DrawCheckerBoard({0, 0, 40, 30}, 5.0f);
        g.DrawCheckerBoard({50, 0, 40, 30}, 10.0f);
    });
    // (0.5 x 0.5) and (0.4 x 0.4) over opaque black: about 64 and 41.
    for (int cy = 0; cy < 6; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            // The cell's parity picks the brightness: 0.25 x 255 is about 64 and 0.16 x 255 about
            // 41. Sampling 2 pixels into a cell of 5 hits its middle pixel, away from the edges.
            const int expected = (cx + cy) % 2 == 0 ? 64 : 41;
            EXPECT_NEAR(scene.At(cx * 5 + 2, cy * 5 + 2).r, expected, 1) << cx << "," << cy;
        }
    }
    EXPECT_NEAR(scene.At(52, 2).r, 64, 1);
    EXPECT_NEAR(scene.At(58, 8).r, 64, 1) << "the second board keeps its own cells of 10";
    // 12 pixels into the second board is cell 1 of 10 pixels, hence the darker one. With cells of
    // 5 it would be cell 2 and lighter, so this sample tells the two sizes apart.
    EXPECT_NEAR(scene.At(62, 2).r, 41, 1);
    EXPECT_EQ(scene.At(45, 2).r, 0);
}

TYPED_TEST(Graphics2DImageScene, GridDrawsMajorOverMinorLinesShiftedByTheOffset) {
    const v::ColorRGBA red{1, 0, 0, 1};
    // Minor lines 1 wide every 10 in red, major lines 2 wide every 50 in white; the second grid
    // is moved by (3, 4). A grid's values hold until the flush, so the first is flushed.
    const g2dtest::Scene scene = this->Render("grid", [&](v::Graphics2D& g) {
        g.DrawGrid({0, 0, 120, 80}, {10, 10}, {1, 1}, red, {50, 50}, {2, 2}, v::ColorRGBA::white, {0, 0});
        g.Flush();
        g.DrawGrid({130, 0, 120, 80}, {10, 10}, {1, 1}, red, {50, 50}, {2, 2}, v::ColorRGBA::white, {3, 4});
    });
    enum Expect { kBlack, kRed, kWhite };
    struct Case {
        int x, y;
        Expect expect;
    };
    // Pixel centres lie at k + 0.5, so a line of size s every d covers the pixels k with
    // (k + 1 - offset + s / 2) mod d < s: the minor columns 9, 19, ... and the major ones 48 and 49;
    // with the offset the minor columns 2, 12, ..., the minor rows 3, 13, ..., the major columns 1,
    // 2, 51, 52 and the major rows 2, 3, 52, 53.
    const Case cases[] = {
        {5, 5, kBlack},         {9, 5, kRed},           {8, 5, kBlack},         {10, 5, kBlack},
        {19, 30, kRed},         {5, 9, kRed},           {30, 39, kRed},         {48, 5, kWhite},
        {49, 30, kWhite},       {47, 5, kBlack},        {50, 5, kBlack},        {5, 48, kWhite},
        {9, 49, kWhite},        {5, 50, kBlack},        {130 + 12, 20, kRed},   {130 + 11, 20, kBlack},
        {130 + 2, 20, kWhite},  {130 + 51, 20, kWhite}, {130 + 53, 20, kBlack}, {130 + 20, 13, kRed},
        {130 + 20, 53, kWhite}, {130 + 20, 20, kBlack}, {125, 40, kBlack},
    };
    // By the rule above, column 9 gives (9 + 1 + 0.5) mod 10 = 0.5, below 1, so red; column 8
    // gives 9.5, so black. A point on both kinds of line must be white, as at (9, 49), where minor
    // column 9 crosses major row 49.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const std::uint8_t rg[3][2] = {{0, 0}, {255, 0}, {255, 255}};
        const std::uint8_t b = c.expect == kWhite ? 255 : 0;
        G2DTEST_EXPECT_PIXEL(scene.At(c.x, c.y), rg[c.expect][0], rg[c.expect][1], b, 255);
    }
}

TYPED_TEST(Graphics2DImageScene, ClearFillsTheTextureAndLeavesTheContextAsItWas) {
    v::TextureUtil util;
    v::Texture2D* texture = this->MakeTarget("clear", 64, 64);
    // Differs from the 64 x 64 texture, so a viewport left over from the clear shows up below.
    this->mContext->SetViewport(3, 4, 50, 60);
    v::RenderTarget* before = this->mContext->GetRenderTarget();
    // The depth catches a push without its pop even when the current target looks the same.
    const std::size_t depth = this->mContext->GetRenderTargetStack().size();
    util.Clear(texture, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(this->mContext->GetRenderTarget(), before);
    EXPECT_EQ(this->mContext->GetRenderTargetStack().size(), depth);
    const std::int32_t* viewport = this->mContext->GetViewport();
    EXPECT_EQ((std::vector<int>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::vector<int>{3, 4, 50, 60}));
    const std::vector<std::uint8_t> pixels = this->Read(texture);
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const g2dtest::Pixel p = this->At(pixels, 64, x, y);
            wrong += p.r == 0 && p.g == 255 && p.b == 0 && p.a == 255 ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The copies leave the context as they found it too.
    v::Texture2D* other = this->MakeTarget("clear2", 64, 64);
    util.Copy(texture, other, true);
    util.CopyAtNaturalSize(texture, other, false, nullptr, v::BlendState{}, {2, 2});
    EXPECT_EQ(this->mContext->GetRenderTarget(), before);
    EXPECT_EQ(this->mContext->GetRenderTargetStack().size(), depth);
    EXPECT_EQ(viewport[2], 50);
    G2DTEST_EXPECT_PIXEL(this->At(this->Read(other), 64, 10, 10), 0, 255, 0, 255);
}

TYPED_TEST(Graphics2DImageScene, FlippedCopyReversesTheRows) {
    v::TextureUtil util;
    // A picture whose rows all differ: a vertical gradient and a mark near the top.
    this->Render("copy_source", [](v::Graphics2D& g) {
        g.FillRectGradient({0, 0, 256, 192}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1});
        g.FillRect({10, 10, 30, 20}, v::ColorRGBA::white);
    });
    v::Texture2D* straight = this->MakeTarget("straight", 256, 192);
    v::Texture2D* flipped = this->MakeTarget("flipped", 256, 192);
    util.Copy(this->mTargetTexture.get(), straight, false);
    util.Copy(this->mTargetTexture.get(), flipped, true);
    const std::vector<std::uint8_t> source = this->Read(this->mTargetTexture.get());
    const std::vector<std::uint8_t> a = this->Read(straight);
    const std::vector<std::uint8_t> b = this->Read(flipped);
    EXPECT_EQ(a, source) << "an unflipped copy is the picture";
    int mismatched = 0;
    const std::size_t row = 256 * 4;
    for (std::size_t y = 0; y < 192; ++y) {
        // Row y of the straight copy must equal row 191 - y of the flipped one over its 1024
        // bytes: the first row against the last, and so on.
        mismatched += std::equal(a.begin() + static_cast<std::ptrdiff_t>(y * row),
                                 a.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                                 b.begin() + static_cast<std::ptrdiff_t>((191 - y) * row))
                          ? 0
                          : 1;
    }
    EXPECT_EQ(mismatched, 0);
    // Guards the row check: with a picture that looks the same upside down, a flip that did
    // nothing would pass it.
    EXPECT_NE(a, b);
}

TYPED_TEST(Graphics2DImageScene, CopyAtNaturalSizeKeepsThePixelSize) {
    v::TextureUtil util;
    v::Texture2D* source = this->MakeTarget("natural.source", 100, 50);
    v::Texture2D* destination = this->MakeTarget("natural.destination", 400, 200);
    util.Clear(source, {1, 0, 0, 1});
    struct Case {
        glm::vec2 offset;
        // First red column. Centred, it is (400 - 100) / 2 = 150; an offset of 40 gives 170, so
        // the offset moves the picture by half its value.
        int left;
    };
    for (const Case c : {Case{{0, 0}, 150}, Case{{40, 0}, 170}}) {
        SCOPED_TRACE(c.left);
        // Wipes the red of the previous round, which reached from column 150 to 249 and would
        // spoil the black expected at 169.
        util.Clear(destination, {0, 0, 0, 1});
        util.CopyAtNaturalSize(source, destination, false, nullptr, v::BlendState{}, c.offset);
        const std::vector<std::uint8_t> pixels = this->Read(destination);
        // The picture covers rows (200 - 50) / 2 = 75 to 124, so these are its first row, one in
        // the middle and its last; 74 and 125 below lie just outside.
        for (const int y : {75, 100, 124}) {
            G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left, y), 255, 0, 0, 255);
            G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left + 99, y), 255, 0, 0, 255);
            G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left - 1, y), 0, 0, 0, 255);
            G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left + 100, y), 0, 0, 0, 255);
        }
        G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left + 50, 74), 0, 0, 0, 255);
        G2DTEST_EXPECT_PIXEL(this->At(pixels, 400, c.left + 50, 125), 0, 0, 0, 255);
        // The matrix parameter must be the identity after the copy. In 16 consecutive floats the
        // diagonal sits at 0, 5, 10 and 15, which is where k % 5 is 0.
        const auto* mvp =
            static_cast<const float*>(util.GetVertexShader()->GetParameter("vs_pcs.mvp")->GetValues());
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(mvp[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
        }
    }
}

} // namespace
