// Texture handles: formats, sampler state and its hash, and the weak links to texture resources of
// 2D, array and cube handles.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registers six texture resources that the tests use as plain images, array layers or cube faces.
// The registry owns them and mFaces merely points at them, so after RemoveResource the matching
// entry must not be dereferenced; the tests then ask the handle, whose weak link has turned null.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        restest::ResetRegistry();
        for (int i = 0; i < 6; ++i) {
            // Widths run from 8 to 13, so "r1" is 9 wide. The first resource alone is R8, which
            // lets CubeForms see whose format a cube reports.
            mResources.AddTextureResource("r" + std::to_string(i), 0,
                                          i == 0 ? v::TextureFormat::R8 : v::TextureFormat::RGBA8, 8 + i, 4,
                                          4, 0, false, 0);
            mFaces[i] = mResources.GetTextureResource("r" + std::to_string(i));
        }
    }
    void TearDown() override { restest::ResetRegistry(); }

    v::Resources& mResources = v::Resources::GetInstance();
    v::TextureResource* mFaces[6] = {};
};

TEST(TextureFormatTable, BytesPerPixel) {
    // Zero means that no size per pixel is available: for the unknown format, for block-compressed
    // DXT5, for RGB5_A1 and for the numbers 25 and -1. Callers that multiply or divide by the
    // result have to handle it.
    const std::pair<v::TextureFormat::Type, std::int64_t> cases[] = {
        {v::TextureFormat::UNKNOWN, 0},
        {v::TextureFormat::A8, 1},
        {v::TextureFormat::RG8, 2},
        {v::TextureFormat::RGBX8, 4},
        {v::TextureFormat::BGR8, 3},
        {v::TextureFormat::RGBA16F, 8},
        {v::TextureFormat::RGBA32F, 16},
        {v::TextureFormat::DXT5, 0},
        {v::TextureFormat::DEPTH24, 3},
        {v::TextureFormat::DEPTH24_STENCIL8, 4},
        {v::TextureFormat::RGB5_A1, 0},
        {static_cast<v::TextureFormat::Type>(25), 0},
        {static_cast<v::TextureFormat::Type>(-1), 0},
    };
    for (const auto& [format, bytes] : cases) {
        EXPECT_EQ(v::GetTextureFormatBytesPerPixel(format), bytes) << format;
    }
}

TEST(SamplerStateHash, DefaultsAndChanges) {
    v::SamplerState state;
    EXPECT_EQ(state.minFilter, v::TextureMinFilter::LINEAR);
    EXPECT_EQ(state.magFilter, v::TextureMagFilter::LINEAR);
    EXPECT_EQ(state.wrapS, v::TextureWrap::CLAMP_TO_EDGE);
    EXPECT_EQ(state.wrapT, v::TextureWrap::CLAMP_TO_EDGE);
    EXPECT_EQ(state.compareFunc, v::TextureCompareFunc::NONE);
    // Pins the exact value, so a change to the mixing, to the order of the fields or to the
    // numbers of the default enum values fails here.
    EXPECT_EQ(state.Hash(), 0x1476FB5FD2C8FCEULL);

    const std::uint64_t base = state.Hash();
    // Each copy differs from the default in a single field, so a field left out of the hash is
    // caught by its own entry.
    v::SamplerState changed[5] = {state, state, state, state, state};
    changed[0].minFilter = v::TextureMinFilter::LINEAR_MIPMAP_LINEAR;
    changed[1].magFilter = v::TextureMagFilter::NEAREST;
    changed[2].wrapS = v::TextureWrap::REPEAT;
    changed[3].wrapT = v::TextureWrap::REPEAT;
    changed[4].compareFunc = v::TextureCompareFunc::LEQUAL;
    for (const v::SamplerState& s : changed) {
        EXPECT_NE(s.Hash(), base);
    }
    // Both copies set REPEAT, one on wrapS and one on wrapT; a hash that merely summed the fields
    // would give them the same value.
    EXPECT_NE(changed[2].Hash(), changed[3].Hash()) << "the order of the fields matters";
}

TEST_F(TextureTest, Texture2DFollowsItsResource) {
    auto texture = std::make_unique<v::Texture2D>(mFaces[1]);
    EXPECT_EQ(texture->GetKind(), v::TextureKind::TEXTURE_2D);
    EXPECT_EQ(texture->GetFormat(), v::TextureFormat::RGBA8);
    EXPECT_EQ(texture->GetFlags(), 0u);
    // Size, format and channels come from the resource given to the constructor; 9 is the width of
    // "r1".
    EXPECT_EQ(texture->GetWidth(), 9);
    EXPECT_EQ(texture->GetHeight(), 4);
    EXPECT_EQ(texture->GetChannels(), 4);
    EXPECT_EQ(texture->GetImageLevel(), 0);
    EXPECT_EQ(texture->GetImageAccess(), 0u);
    EXPECT_FALSE(texture->GetGenerateMipmaps());
    EXPECT_EQ(mFaces[1]->CountLinks(), 1u);

    // A handle dying first leaves the resource without links.
    texture.reset();
    EXPECT_EQ(mFaces[1]->CountLinks(), 0u);
}

TEST_F(TextureTest, ArrayLayers) {
    // The array states its own layer count and format. SetLayer does not compare them with the
    // resource: the R8 image "r0" is accepted in an RGBA8 array.
    v::Texture2DArray array(3, 16, 8, v::TextureFormat::RGBA8);
    EXPECT_EQ(array.GetKind(), v::TextureKind::TEXTURE_2D_ARRAY);
    EXPECT_EQ(array.GetLayerCount(), 3u);
    EXPECT_EQ(array.GetLayer(0), nullptr);
    array.SetLayer(0, mFaces[0]);
    array.SetLayer(2, mFaces[2]);
    // With three layers the valid indices are 0 to 2. Index 3 is dropped without an error, and no
    // link to the resource is made.
    array.SetLayer(3, mFaces[3]);
    EXPECT_EQ(array.GetLayer(0), mFaces[0]);
    EXPECT_EQ(array.GetLayer(1), nullptr);
    EXPECT_EQ(array.GetLayer(2), mFaces[2]);
    EXPECT_EQ(array.GetLayer(3), nullptr);
    EXPECT_EQ(mFaces[3]->CountLinks(), 0u) << "a layer past the count is ignored";

    // Replacing a layer releases the link to the previous resource, and setting null does the same
    // without a successor.
    array.SetLayer(0, mFaces[1]);
    EXPECT_EQ(mFaces[0]->CountLinks(), 0u);
    array.SetLayer(2, nullptr);
    EXPECT_EQ(mFaces[2]->CountLinks(), 0u);

    // Layer 0 has held "r1" since the replacement above, so removing that resource empties the
    // layer while the array itself lives on.
    mResources.RemoveResource("r1");
    EXPECT_EQ(array.GetLayer(0), nullptr);
}

TEST_F(TextureTest, CubeForms) {
    v::TextureCube six(mFaces[0], mFaces[1], mFaces[2], mFaces[3], mFaces[4], mFaces[5]);
    v::TextureCube fromArray(mFaces);
    // A list shorter than six fills the faces from the front and leaves the rest null, here 3 to
    // 5. Null entries inside a list keep their position, as withHoles shows.
    v::TextureCube fromList({mFaces[0], mFaces[1], mFaces[2]});
    v::TextureCube withHoles({mFaces[0], nullptr, mFaces[2], nullptr, nullptr, mFaces[5]});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(six.GetFace(i), mFaces[i]);
        EXPECT_EQ(fromArray.GetFace(i), mFaces[i]);
        EXPECT_EQ(fromList.GetFace(i), i < 3 ? mFaces[i] : nullptr);
    }
    EXPECT_EQ(withHoles.GetFace(1), nullptr);
    EXPECT_EQ(withHoles.GetFace(5), mFaces[5]);
    // Faces are numbered 0 to 5; an index past them gives null, the same answer as an empty face.
    EXPECT_EQ(six.GetFace(6), nullptr);
    EXPECT_EQ(six.GetFormat(), v::TextureFormat::R8) << "the first face's format";
    EXPECT_EQ(six.GetKind(), v::TextureKind::TEXTURE_CUBE);

    // Two cubes link to "r4", and removing it must empty the face in both, not just in the one
    // that linked last.
    mResources.RemoveResource("r4");
    EXPECT_EQ(six.GetFace(4), nullptr);
    EXPECT_EQ(fromArray.GetFace(4), nullptr);
}

TEST_F(TextureTest, DyingHandleEmptiesLinksToIt) {
    auto texture = std::make_unique<v::Texture2D>(mFaces[0]);
    // A texture handle is itself a link target, as a resource is. Both links must be emptied when
    // it dies, so the handle has to keep track of more than one.
    v::Link<v::Texture> viewLink(texture.get());
    v::Link<v::Texture> otherLink(texture.get());
    texture.reset();
    EXPECT_TRUE(viewLink.IsEmpty());
    EXPECT_TRUE(otherLink.IsEmpty());
}

} // namespace
