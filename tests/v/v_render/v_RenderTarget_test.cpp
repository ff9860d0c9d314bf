// Render targets: slots and enabled flags, the size rule, and the release of the device's
// framebuffers when a target dies.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_RenderTarget.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test an empty resource registry and owns the textures. Render targets are local to
// the test body, so they die before TearDown destroys the textures they point to.
class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override { restest::ResetRegistry(); }
    void TearDown() override {
        // The texture objects go before the registry is reset, so none of them is left referring
        // to a resource that has been removed.
        mTextures.clear();
        restest::ResetRegistry();
    }

    // Registers a texture resource and wraps it in a Texture2D. The pointer returned is owned by
    // mTextures and stays valid until TearDown, also when more textures are added, because the
    // vector moves only the unique_ptr objects.
    v::Texture2D* Make(const std::string& id, int width, int height) {
        mResources.AddTextureResource(id, 0, v::TextureFormat::RGBA8, width, height, 4, 1, false, 0);
        mTextures.emplace_back(mResources.GetTexture2D(id));
        return mTextures.back().get();
    }

    v::Resources& mResources = v::Resources::GetInstance();
    std::vector<std::unique_ptr<v::Texture2D>> mTextures;
};

TEST_F(RenderTargetTest, NewTargetIsEmpty) {
    v::RenderTarget target;
    EXPECT_EQ(target.GetSize(), std::make_pair(0, 0));
    EXPECT_FALSE(target.HasColorTextures());
    EXPECT_FALSE(target.HasDepthTexture());
    for (int slot = 0; slot < v::RenderTarget::kColorSlots; ++slot) {
        EXPECT_EQ(target.GetColorTexture(slot), nullptr);
        EXPECT_FALSE(target.IsColorTextureEnabled(slot));
    }
}

// Width and height are minimised separately, so the result need not match any one texture: 512 x
// 256 with 256 x 512 gives 256 x 256. The depth texture takes part too, and its 128 x 1024 lowers
// only the width, giving 128 x 256.
TEST_F(RenderTargetTest, SizeIsTheSmallestOfAllTextures) {
    v::RenderTarget target;
    target.SetColorTexture(0, Make("a", 512, 256), true);
    EXPECT_EQ(target.GetSize(), std::make_pair(512, 256));
    target.SetColorTexture(3, Make("b", 256, 512), false);
    EXPECT_EQ(target.GetSize(), std::make_pair(256, 256)) << "a disabled slot counts";
    EXPECT_TRUE(target.HasColorTextures());
    target.SetDepthTexture(Make("depth", 128, 1024));
    EXPECT_TRUE(target.HasDepthTexture());
    EXPECT_EQ(target.GetSize(), std::make_pair(128, 256));

    // A texture whose resource died counts as 0 x 0.
    mResources.RemoveResource("b");
    // The Texture2D still sits in slot 3, but its size of zero now pulls the minimum of both
    // dimensions down.
    EXPECT_EQ(target.GetSize(), std::make_pair(0, 0));

    v::RenderTarget depthOnly;
    depthOnly.SetDepthTexture(Make("d2", 64, 32));
    EXPECT_FALSE(depthOnly.HasColorTextures());
    EXPECT_EQ(depthOnly.GetSize(), std::make_pair(64, 32));
}

TEST_F(RenderTargetTest, EnabledFlags) {
    v::RenderTarget target;
    // The flag belongs to the slot and not to the texture, so it can be set before a texture
    // arrives.
    target.SetColorTexture(2, nullptr, true);
    EXPECT_TRUE(target.IsColorTextureEnabled(2));
    EXPECT_FALSE(target.HasColorTextures()) << "an enabled empty slot holds no texture";

    v::Texture2D* texture = Make("a", 4, 4);
    target.SetColorTexture(15, texture, false);
    EXPECT_EQ(target.GetColorTexture(15), texture);
    target.SetColorTextureEnabled(15, true);
    EXPECT_TRUE(target.IsColorTextureEnabled(15));
    target.SetAllColorTexturesEnabled(false);
    EXPECT_FALSE(target.IsColorTextureEnabled(2));
    EXPECT_FALSE(target.IsColorTextureEnabled(15));
    target.SetAllColorTexturesEnabled(true);
    for (int slot = 0; slot < v::RenderTarget::kColorSlots; ++slot) {
        EXPECT_TRUE(target.IsColorTextureEnabled(slot));
    }
    // Slots outside 0..15 are ignored.
    target.SetColorTexture(16, texture, true);
    target.SetColorTexture(-1, texture, true);
    // The calls above passed a texture and true, so null and false show that nothing was stored.
    // Reading outside the range is allowed as well.
    EXPECT_EQ(target.GetColorTexture(16), nullptr);
    EXPECT_FALSE(target.IsColorTextureEnabled(-1));
}

TEST_F(RenderTargetTest, DeathReleasesFramebuffersOnlyWithADevice) {
    // Has to hold before the next block, which shows that a target can die without any device to
    // tell. The scope that provides a default device is therefore opened only afterwards.
    ASSERT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
    { v::RenderTarget noDevice; }

    restest::DefaultDeviceScope scope;
    v::Texture2D* texture = Make("a", 4, 4);
    auto target = std::make_unique<v::RenderTarget>();
    target->SetColorTexture(0, texture, true);
    // Saved before the reset, which destroys the target and sets the pointer to null.
    const void* address = target.get();
    target.reset();
    EXPECT_EQ(scope.log.targets, std::vector<const void*>{address});
    // The target does not own its textures; the fixture does.
    EXPECT_EQ(texture->GetWidth(), 4) << "the textures stay";
}

} // namespace
