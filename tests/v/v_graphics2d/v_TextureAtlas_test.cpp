#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_RectPacker.h>
#include <v_graphics2d/v_TextureAtlas.h>
#include <v_render/v_Resource.h>
#include <v_render/v_TextureResource.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Node = v::RectPacker::Node;
using Region = v::RectPacker::Region;

TEST(RectPacker, StartsWithOneNodeInsideAOnePixelMargin) {
    v::RectPacker packer(64, 32);
    EXPECT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 1, 62}}));
    EXPECT_EQ(packer.GetRegionCount(), 0u);
}

// The widest and tallest rectangle an empty area accepts ends one pixel before the far edge.
TEST(RectPacker, LargestRectangleLeavesTheMargin) {
    struct Case {
        int w, h, expected;
    };
    for (const Case c : {Case{62, 62, 0}, Case{63, 1, -1}, Case{1, 63, -1}, Case{62, 1, 0}, Case{0, 0, 0}}) {
        v::RectPacker packer(64, 64);
        EXPECT_EQ(packer.Insert(c.w, c.h), c.expected) << c.w << "x" << c.h;
        if (c.expected < 0) {
            EXPECT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 1, 62}})) << "a refusal changes nothing";
        }
    }
}

// Equal bottoms: the narrower starting node wins; equal widths: the leftmost.
TEST(RectPacker, TiesTakeTheNarrowerThenTheLeftmostNode) {
    {
        v::RectPacker packer(40, 64);
        ASSERT_EQ(packer.Insert(20, 3), 0);
        ASSERT_EQ(packer.Insert(10, 10), 1);
        ASSERT_EQ(packer.Insert(8, 3), 2);
        ASSERT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 4, 20}, {21, 11, 10}, {31, 4, 8}}));
        EXPECT_EQ(packer.GetRect(packer.Insert(5, 5)), (Region{31, 4, 5, 5}));
    }
    {
        v::RectPacker packer(40, 64);
        ASSERT_EQ(packer.Insert(8, 3), 0);
        ASSERT_EQ(packer.Insert(10, 10), 1);
        ASSERT_EQ(packer.Insert(8, 3), 2);
        ASSERT_EQ(packer.Insert(12, 20), 3);
        ASSERT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 4, 8}, {9, 11, 10}, {19, 4, 8}, {27, 21, 12}}));
        EXPECT_EQ(packer.GetRect(packer.Insert(5, 5)), (Region{1, 4, 5, 5}));
    }
}

// A rectangle set on a node that is narrower than itself cuts back the nodes it covers:
// shortened from the left, removed when nothing of them is left.
TEST(RectPacker, PlacedRectangleCutsBackTheNodesItCovers) {
    v::RectPacker packer(64, 64);
    ASSERT_EQ(packer.Insert(5, 9), 0);
    ASSERT_EQ(packer.Insert(3, 1), 1);
    ASSERT_EQ(packer.Insert(54, 29), 2);
    ASSERT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 10, 5}, {6, 2, 3}, {9, 30, 54}}));
    EXPECT_EQ(packer.GetRect(packer.Insert(6, 1)), (Region{1, 10, 6, 1}));
    EXPECT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 11, 6}, {7, 2, 2}, {9, 30, 54}}));
    EXPECT_EQ(packer.GetRect(packer.Insert(8, 1)), (Region{1, 11, 8, 1}));
    EXPECT_EQ(packer.GetSkyline(), (std::vector<Node>{{1, 12, 8}, {9, 30, 54}}));
    // Neighbours left at one height become one node.
    v::RectPacker merging(64, 64);
    ASSERT_EQ(merging.Insert(10, 5), 0);
    ASSERT_EQ(merging.Insert(52, 5), 1);
    EXPECT_EQ(merging.GetSkyline(), (std::vector<Node>{{1, 6, 62}}));
}

TEST(TextureAtlas, FirstImageSitsInsideItsGapAndResetReusesThePlace) {
    g2dtest::FakeDefaultDevice device(256);
    for (const int s : {64, 256}) {
        v::TextureAtlas atlas({s, s, 1}, v::TextureFormat::A8);
        const unsigned char pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        ASSERT_EQ(atlas.Add({3, 3}, pixels), 0);
        EXPECT_EQ(atlas.GetRect(0), (Region{2, 2, 3, 3}));
        const v::TextureAtlas::TexCoords uv = atlas.GetTexCoords(0);
        const float fs = static_cast<float>(s);
        EXPECT_FLOAT_EQ(uv.uMin, 2.0f / fs);
        EXPECT_FLOAT_EQ(uv.vMin, 2.0f / fs);
        EXPECT_FLOAT_EQ(uv.uMax, 5.0f / fs);
        EXPECT_FLOAT_EQ(uv.vMax, 5.0f / fs);
        EXPECT_EQ(atlas.GetPacker().GetSkyline(), (std::vector<Node>{{1, 6, 5}, {6, 1, s - 7}}));

        // The pixels went into the resource's copy at (2, 2), rows of 3 bytes.
        const auto* copy = static_cast<const unsigned char*>(atlas.GetResource()->GetPixels().data);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy[2 * s + 2], 1);
        EXPECT_EQ(copy[4 * s + 4], 9);

        // S - 4 fits an empty atlas on either axis, S - 3 does not.
        atlas.Clear();
        EXPECT_EQ(atlas.Add({s - 4, 1}, nullptr), 0);
        atlas.Clear();
        EXPECT_EQ(atlas.Add({1, s - 4}, nullptr), 0);
        atlas.Clear();
        EXPECT_EQ(atlas.Add({s - 3, 1}, nullptr), -1);
        EXPECT_EQ(atlas.Add({1, s - 3}, nullptr), -1);

        // Clear then Add lands on (2, 2) again; the old pixels stay.
        atlas.Clear();
        const unsigned char one = 200;
        ASSERT_EQ(atlas.Add({1, 1}, &one), 0);
        EXPECT_EQ(atlas.GetRect(0), (Region{2, 2, 1, 1}));
        EXPECT_EQ(copy[2 * s + 2], 200);
        EXPECT_EQ(copy[4 * s + 4], 9);
    }
}

TEST(TextureAtlas, NullPixelsReserveAndBadSizesAreRefused) {
    g2dtest::FakeDefaultDevice device(256);
    v::TextureAtlas atlas({32, 32, 1}, v::TextureFormat::A8);
    EXPECT_EQ(atlas.Add({4, 4}, nullptr), 0);
    EXPECT_EQ(atlas.Add({4, 4}, nullptr), 1);
    EXPECT_EQ(atlas.GetRect(1), (Region{8, 2, 4, 4}));
    // An image of no size still takes its 2 x 2 gap.
    EXPECT_EQ(atlas.Add({0, 0}, nullptr), 2);
    EXPECT_EQ(atlas.GetPacker().GetRect(2).w, 2);
    for (const v::TextureAtlas::ImageSize bad :
         {v::TextureAtlas::ImageSize{-1, 1}, {1, -5}, {2147483647, 1}, {1, 2147483647}}) {
        EXPECT_EQ(atlas.Add(bad, nullptr), -1) << bad.w << "x" << bad.h;
    }
    EXPECT_EQ(atlas.GetPacker().GetRegionCount(), 3u);
}

TEST(TextureAtlas, RegistersItsTextureUnderItsAddressAndRemovesIt) {
    g2dtest::FakeDefaultDevice device(256);
    std::string id;
    {
        v::TextureAtlas atlas({16, 16, 1}, v::TextureFormat::A8);
        id = atlas.GetId();
        EXPECT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        ASSERT_NE(atlas.GetResource(), nullptr);
        EXPECT_EQ(atlas.GetResource()->GetFormat(), v::TextureFormat::A8);
        EXPECT_TRUE(v::Resources::GetInstance().HasResource(id));
    }
    EXPECT_FALSE(v::Resources::GetInstance().HasResource(id));
}

// With a current render context each image is uploaded as its own region.
using AtlasUpload = g2dtest::RecordingTest;

TEST_F(AtlasUpload, AddUploadsTheImageRegion) {
    v::TextureAtlas atlas({32, 32, 1}, v::TextureFormat::A8);
    const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(atlas.Add({3, 2}, pixels), 0);
    ASSERT_EQ(mContext->uploads.size(), 1u);
    EXPECT_EQ(mContext->uploads[0], (std::array<int, 4>{2, 2, 3, 2}));
}

} // namespace
