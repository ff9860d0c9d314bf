/*
 * Checks how the 2D layer places, flips, anchors and rotates textured quads, which fragment shader
 * it picks for a texture, and when pattern fills reach the device. The fixture puts a drawing
 * context on top of a recording render context, so results are read from vertices, batches and
 * recorded draws instead of pixels. Placement tests pass a drawing call to Quad, which flushes it
 * and returns its vertices, and Bounds turns these into a rectangle. Batching tests call the
 * drawing context directly and look at the waiting batches before a flush or at the recorded draws
 * after it.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>
#include <v_render/v_Texture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vertex = v::Graphics2D::Vertex;
using Rect = v::Rectangle<float>;

using g2dtest::kRed;

class Graphics2DImage : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        // The base SetUp comes first: it loads the built-in shaders and makes the recording
        // context current before the drawing context is built.
        RecordingTest::SetUp();
        g = std::make_unique<v::Graphics2D>(640, 480, 16384, 65536);
        g->Begin();
        // Twice as wide as high, so fitting and filling a square need different scales, 0.5 and 1.
        wide = MakeTexture("g2dtest.image.wide", v::TextureFormat::RGBA8, 200, 100, 4);
    }
    void TearDown() override {
        // Users go before what they use: the drawing context, then the texture objects, then the
        // resources behind them. The base TearDown comes last because it destroys the recording
        // context, which stays current until then.
        g.reset();
        textures.clear();
        for (const std::string& id : ids) {
            v::Resources::GetInstance().RemoveResource(id);
        }
        RecordingTest::TearDown();
    }
    // Registers a texture resource and wraps it in a Texture2D that the fixture owns. The id is
    // kept so that TearDown can take the resource out of the process-wide store again. Growing the
    // vector moves the owning pointers but not the textures, so pointers returned earlier stay
    // valid until TearDown.
    v::Texture2D* MakeTexture(const std::string& id, v::TextureFormat::Type format, int w, int h,
                              int channels) {
        v::Resources::GetInstance().AddTextureResource(id, 0, format, w, h, channels, 0, false, 0);
        ids.push_back(id);
        textures.emplace_back(v::Resources::GetInstance().GetTexture2D(id));
        return textures.back().get();
    }
    // The quad the last drawing call wrote, flushed.
    std::vector<Vertex> Quad(const std::function<void(v::Graphics2D&)>& draw) {
        g->Begin();
        draw(*g);
        // Read before Flush, because a flush leaves the count at zero.
        const std::uint32_t count = g->GetVertexCount();
        // Drops the draws of earlier calls, so the last record after Flush belongs to this one. If
        // none is recorded the result is empty, which the size assertions in the tests catch.
        mContext->draws.clear();
        g->Flush();
        if (mContext->draws.empty()) {
            return {};
        }
        const auto& all = mContext->draws.back().vertices;
        // The record holds a copy of the whole vertex buffer, used or not, so it is cut to the
        // vertices counted above.
        return {all.begin(), all.begin() + count};
    }
    // Corners come in the order top-left, top-right, bottom-left, bottom-right, so corners 0 and 3
    // give position and size. Needs at least four vertices and an unrotated quad.
    static Rect Bounds(const std::vector<Vertex>& quad) {
        return {quad[0].x, quad[0].y, quad[3].x - quad[0].x, quad[3].y - quad[0].y};
    }

    std::unique_ptr<v::Graphics2D> g;
    std::vector<std::unique_ptr<v::Texture2D>> textures;
    std::vector<std::string> ids;
    v::Texture2D* wide = nullptr;
};

TEST_F(Graphics2DImage, ScalingModesPlaceTheImage) {
    struct Case {
        int mode;
        glm::vec2 uv1;
        int alignH, alignV;
        Rect expected;
    };
    // The target is 100 x 100. FIT takes the smaller scale, min(100/200, 100/100) = 0.5, giving
    // 100 x 50 with 50 to spare in height, so y is 0, 25 or 50 for alignment 1, 2 or 3. FILL takes
    // the larger, 1, and sticks out: centred x is (100 - 200) / 2 = -50, right-aligned x is -100.
    // NATURAL keeps the texel size and stays centred even with alignment 3/3. Modes 0 and 1
    // stretch the image over the rectangle.
    const Case cases[] = {
        {v::Graphics2D::FIT, {1, 1}, 2, 2, {0, 25, 100, 50}},
        {v::Graphics2D::FILL, {1, 1}, 2, 2, {-50, 0, 200, 100}},
        {v::Graphics2D::NATURAL, {1, 1}, 2, 2, {-50, 0, 200, 100}},
        {v::Graphics2D::NATURAL, {1, 1}, 3, 3, {-50, 0, 200, 100}},
        {v::Graphics2D::FIT, {1, 1}, 3, 3, {0, 50, 100, 50}},
        {v::Graphics2D::FIT, {1, 1}, 1, 1, {0, 0, 100, 50}},
        {v::Graphics2D::FILL, {1, 1}, 3, 1, {-100, 0, 200, 100}},
        {1, {1, 1}, 2, 2, {0, 0, 100, 100}},
        {0, {1, 1}, 2, 2, {0, 0, 100, 100}},
        // Half the texture's width is a square.
        {v::Graphics2D::FIT, {0.5f, 1}, 2, 2, {0, 0, 100, 100}},
        {v::Graphics2D::NATURAL, {0.5f, 0.5f}, 2, 2, {0, 25, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " align " << c.alignH << "/" << c.alignV);
        const auto quad = Quad([&](v::Graphics2D& g2) {
            g2.DrawImage({0, 0, 100, 100}, kRed, wide, false, false, c.mode, {0, 0}, c.uv1, c.alignH,
                         c.alignV);
        });
        ASSERT_EQ(quad.size(), 4u);
        EXPECT_EQ(Bounds(quad), c.expected);
        // Bounds reads corners 0 and 3; these checks tie the right and bottom edges to corner 3.
        EXPECT_EQ(quad[1].x, quad[3].x);
        EXPECT_EQ(quad[2].y, quad[3].y);
    }
    // The origin moves the result.
    const auto moved = Quad([&](v::Graphics2D& g2) {
        g2.Translate({10, 20});
        // The defaults are the full texture and centred alignment: FIT alone gives (0, 25), and
        // the translation by (10, 20) makes it (10, 45).
        g2.DrawImage({0, 0, 100, 100}, kRed, wide, false, false, v::Graphics2D::FIT);
    });
    EXPECT_EQ(Bounds(moved), (Rect{10, 45, 100, 50}));
}

TEST_F(Graphics2DImage, FlipsSwapOnlyTheirOwnCoordinates) {
    struct Case {
        bool flipX, flipY;
        float u[4], v[4];
    };
    // The u and v ranges differ, so a flip of the wrong axis would show. Flipping x exchanges 0.25
    // and 0.75 between the left and right corners and leaves 0.1 and 0.9 where they are.
    const glm::vec2 uv0{0.25f, 0.1f};
    const glm::vec2 uv1{0.75f, 0.9f};
    for (const Case c : {Case{false, false, {0.25f, 0.75f, 0.25f, 0.75f}, {0.1f, 0.1f, 0.9f, 0.9f}},
                         Case{true, false, {0.75f, 0.25f, 0.75f, 0.25f}, {0.1f, 0.1f, 0.9f, 0.9f}},
                         Case{false, true, {0.25f, 0.75f, 0.25f, 0.75f}, {0.9f, 0.9f, 0.1f, 0.1f}},
                         Case{true, true, {0.75f, 0.25f, 0.75f, 0.25f}, {0.9f, 0.9f, 0.1f, 0.1f}}}) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY);
        const auto quad = Quad([&](v::Graphics2D& g2) {
            g2.DrawImage({0, 0, 100, 100}, kRed, wide, c.flipX, c.flipY, 1, uv0, uv1, 2, 2);
        });
        ASSERT_EQ(quad.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(quad[static_cast<std::size_t>(k)].u, c.u[k]) << k;
            EXPECT_FLOAT_EQ(quad[static_cast<std::size_t>(k)].v, c.v[k]) << k;
            // Colours are stored as bytes: a red of 1.0 becomes 255.
            EXPECT_EQ(quad[static_cast<std::size_t>(k)].r, 255);
        }
    }
}

TEST_F(Graphics2DImage, AnchorAndRotationPlaceTheImageOnThePoint) {
    // Anchor (0.5, 1): the middle of the bottom edge on the point.
    const auto bottom = Quad([&](v::Graphics2D& g2) {
        // The anchor is a fraction of the scaled size, here 100 x 50: x = 50 - 0.5 * 100 = 0 and y
        // = 80 - 1 * 50 = 30.
        g2.DrawImageAt({50, 80}, kRed, wide, 0.5f, {0.5f, 1.0f});
    });
    ASSERT_EQ(bottom.size(), 4u);
    EXPECT_EQ(Bounds(bottom), (Rect{0, 30, 100, 50}));
    const auto corner = Quad([&](v::Graphics2D& g2) {
        g2.DrawImageAt({5, 6}, kRed, wide, 1.0f, {0, 0}, true);
    });
    EXPECT_EQ(Bounds(corner), (Rect{5, 6, 200, 100}));
    EXPECT_EQ(corner[0].u, 1.0f);

    // A quarter turn about the point: the top-left corner (point) stays, the top-right goes down.
    const auto turned = Quad([&](v::Graphics2D& g2) {
        // The angle is in turns, and with y pointing down a positive one turns clockwise. Relative
        // to the point, the top-right corner (200, 0) goes to (0, 200) and the bottom-left (0,
        // 100) to (-100, 0), giving (100, 300) and (0, 100). Texture coordinates stay with their
        // corners.
        g2.DrawImageRotated({100, 100}, kRed, wide, 1.0f, 0.25f, {0, 0});
    });
    ASSERT_EQ(turned.size(), 4u);
    EXPECT_NEAR(turned[0].x, 100.0f, 1e-3f);
    EXPECT_NEAR(turned[0].y, 100.0f, 1e-3f);
    EXPECT_NEAR(turned[1].x, 100.0f, 1e-3f);
    EXPECT_NEAR(turned[1].y, 300.0f, 1e-3f);
    EXPECT_NEAR(turned[2].x, 0.0f, 1e-3f);
    EXPECT_NEAR(turned[2].y, 100.0f, 1e-3f);
    EXPECT_EQ(turned[1].u, 1.0f);
    EXPECT_EQ(turned[2].v, 1.0f);
}

TEST_F(Graphics2DImage, NullTextureAndUnknownAtlasImageWriteNothing) {
    g->DrawImage({0, 0, 10, 10}, kRed, nullptr, false, false, 3);
    g->DrawImageAt({0, 0}, kRed, nullptr, 1.0f, {0, 0});
    g->DrawImageRotated({0, 0}, kRed, nullptr, 1.0f, 0.1f, {0, 0});
    g->DrawTexture({0, 0, 10, 10}, kRed, nullptr, {0, 0}, {1, 0}, {0, 1}, {1, 1});
    g->DrawAtlasImage({0, 0, 10, 10}, kRed, 12345);
    // Batches are checked as well as vertices, because a batch could be opened without a vertex
    // being written.
    EXPECT_EQ(g->GetVertexCount(), 0u);
    EXPECT_TRUE(g->GetBatches().empty());
}

TEST_F(Graphics2DImage, ShaderFollowsTheTexturesFormat) {
    v::Texture2D* grey = MakeTexture("g2dtest.image.grey", v::TextureFormat::A8, 8, 8, 1);
    v::Texture2D* depth = MakeTexture("g2dtest.image.depth", v::TextureFormat::DEPTH24, 8, 8, 1);
    v::Texture2D* rgb = MakeTexture("g2dtest.image.rgb", v::TextureFormat::BGR8, 8, 8, 3);
    const v::Shader* alpha = g->ImageShaderFor(grey);
    const v::Shader* depthShader = g->ImageShaderFor(depth);
    const v::Shader* image = g->ImageShaderFor(rgb);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(depthShader, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(alpha, image);
    EXPECT_NE(depthShader, image);
    EXPECT_NE(depthShader, alpha);
    EXPECT_EQ(g->ImageShaderFor(wide), image);
    EXPECT_EQ(alpha->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.Image.Alpha");
    EXPECT_EQ(depthShader->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.Image.Depth");
    EXPECT_EQ(image->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.Image");

    // Each texture opens its own batch with its shader; a custom shader replaces the choice.
    std::unique_ptr<v::Shader> custom(
        v::Resources::GetInstance().CreateShader("v.Internal.G2D.Shader.Fragment"));
    // Five calls make four draws. The two grey images share texture and shader and merge into 12
    // indices, six per quad; the last two share the texture but not the shader, so they stay
    // apart.
    g->DrawImage({0, 0, 10, 10}, kRed, grey, false, false, 1);
    g->DrawImage({0, 0, 10, 10}, kRed, grey, false, false, 1);
    g->DrawImage({0, 0, 10, 10}, kRed, rgb, false, false, 1);
    g->DrawTexture({0, 0, 10, 10}, kRed, depth, {0, 0}, {1, 0}, {0, 1}, {1, 1});
    g->DrawTexture({0, 0, 10, 10}, kRed, depth, {0, 0}, {1, 0}, {0, 1}, {1, 1}, custom.get());
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 4u);
    const struct {
        const v::Shader* shader;
        v::Texture2D* texture;
        int count;
    } expected[4] = {{alpha, grey, 12}, {image, rgb, 6}, {depthShader, depth, 6}, {custom.get(), depth, 6}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mContext->draws[static_cast<std::size_t>(k)].fragmentShader, expected[k].shader);
        EXPECT_EQ(mContext->draws[static_cast<std::size_t>(k)].texture, expected[k].texture);
        EXPECT_EQ(mContext->draws[static_cast<std::size_t>(k)].count, expected[k].count);
    }
}

TEST_F(Graphics2DImage, AtlasImagesAreDrawnLikeText) {
    const std::vector<unsigned char> pixels(6 * 4, 200);
    const int id = v::Graphics2DResources::GetInstance().AddImage(pixels.data(), 6, 4);
    ASSERT_GT(id, 0);
    const v::Graphics2DImage* record = v::Graphics2DResources::GetInstance().FindImage(id);
    // Drawn at twice its size, yet the corners still map to the exact edges of the image's place
    // in the atlas.
    const auto quad = Quad([&](v::Graphics2D& g2) { g2.DrawAtlasImage({10, 10, 12, 8}, kRed, id); });
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].u, record->uMin);
    EXPECT_EQ(quad[0].v, record->vMin);
    EXPECT_EQ(quad[3].u, record->uMax);
    EXPECT_EQ(quad[3].v, record->vMax);
    EXPECT_EQ(mContext->draws.back().fragmentShader, g->GetDefaultFragmentShader());
    EXPECT_EQ(mContext->draws.back().texture, g->GetAtlasTexture());
    // Clipped out: nothing.
    g->Begin();
    // The image covers x 10 to 22 and y 10 to 18, wholly outside this clip.
    g->PushClipRectAbsolute({100, 100, 10, 10});
    g->DrawAtlasImage({10, 10, 12, 8}, kRed, id);
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

// Each checkerboard flushes at once, so the next one can set its own cell size.
TEST_F(Graphics2DImage, CheckerBoardsKeepTheirOwnCellSizes) {
    // The first two values of res_size are the board's width and height, the third is the cell
    // size. This reads what the shader holds now, not what it held at a recorded draw.
    const auto cellOf = [&](const v::Shader* shader) {
        return static_cast<const float*>(shader->GetParameter("fs_pcs.res_size")->GetValues())[2];
    };
    g->FillRect({0, 0, 5, 5}, kRed);
    // The cell size lives in a parameter of the shader that the boards share, so a board has to be
    // drawn before the next one changes it. The flush also sends out the waiting rectangle, as
    // draw 0, ahead of the board, as draw 1.
    g->DrawCheckerBoard({0, 0, 40, 30}, 5.0f);
    ASSERT_EQ(mContext->draws.size(), 2u) << "the rectangle before it and the board are drawn";
    const v::Shader* checker = mContext->draws[1].fragmentShader;
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.CheckerBoard");
    EXPECT_FLOAT_EQ(cellOf(checker), 5.0f);
    const auto* resSize = static_cast<const float*>(checker->GetParameter("fs_pcs.res_size")->GetValues());
    EXPECT_FLOAT_EQ(resSize[0], 40.0f);
    EXPECT_FLOAT_EQ(resSize[1], 30.0f);
    // v runs upwards: the top-left corner has (0, 1).
    const auto drawn = mContext->draws[1].DrawnVertices();
    EXPECT_EQ(drawn[0].u, 0.0f);
    EXPECT_EQ(drawn[0].v, 1.0f);
    // Nothing is waiting this time, so one draw is added, and the same shader object now holds 8.
    g->DrawCheckerBoard({50, 0, 40, 30}, 8.0f);
    ASSERT_EQ(mContext->draws.size(), 3u);
    EXPECT_FLOAT_EQ(cellOf(checker), 8.0f);
    EXPECT_EQ(g->GetVertexCount(), 0u);
}

TEST_F(Graphics2DImage, ColourFieldAndGridsWaitForTheFlush) {
    g->DrawColorSpace({0, 0, 60, 40});
    g->DrawGrid({0, 0, 60, 40}, {10, 10}, {1, 1}, kRed, {50, 50}, {2, 2}, v::ColorRGBA::white, {3, 4});
    g->DrawGrid({0, 50, 60, 40}, {5, 5}, {1, 1}, kRed, {20, 20}, {2, 2}, v::ColorRGBA::white, {0, 0});
    EXPECT_TRUE(mContext->draws.empty());
    // The colour field has a batch of its own; the grids use one shader, so their two quads of six
    // indices make 12.
    ASSERT_EQ(g->GetBatches().size(), 2u);
    EXPECT_EQ(g->GetBatches()[1].indexCount, 12u) << "the two grids share a batch";
    const v::Shader* grid = g->GetBatches()[1].shader;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.Grid");
    EXPECT_EQ(g->GetBatches()[0].shader->GetResource()->GetId(), "v.Internal.G2D.Shader.Fragment.ColorSpace");
    const auto values = [&](const char* name) {
        return static_cast<const float*>(grid->GetParameter(name)->GetValues());
    };
    // The later grid's values.
    EXPECT_FLOAT_EQ(values("fs_pcs.res_offset")[1], 40.0f);
    // The x offset (3 or 0), the minor spacing (10 or 5) and the major spacing (50 or 20) tell the
    // two grids apart. The size_space vectors hold the line size in their first two values and the
    // spacing in the last two.
    EXPECT_FLOAT_EQ(values("fs_pcs.res_offset")[2], 0.0f);
    EXPECT_FLOAT_EQ(values("fs_pcs.minor_size_space")[2], 5.0f);
    EXPECT_FLOAT_EQ(values("fs_pcs.major_size_space")[0], 2.0f);
    EXPECT_FLOAT_EQ(values("fs_pcs.major_size_space")[3], 20.0f);
    EXPECT_FLOAT_EQ(values("fs_pcs.minor_color")[0], 1.0f);
    EXPECT_FLOAT_EQ(values("fs_pcs.major_color")[1], 1.0f);
    // Clipped out: nothing more.
    g->PushClipRectAbsolute({500, 400, 10, 10});
    g->DrawColorSpace({0, 0, 60, 40});
    g->DrawCheckerBoard({0, 0, 60, 40}, 4.0f);
    g->DrawGrid({0, 0, 60, 40}, {10, 10}, {1, 1}, kRed, {50, 50}, {2, 2}, kRed, {0, 0});
    // Three quads of four vertices from before and none added. The draw list stays empty too, so a
    // checkerboard that is clipped out does not flush what is waiting.
    EXPECT_EQ(g->GetVertexCount(), 12u);
    EXPECT_TRUE(mContext->draws.empty());
}

} // namespace
