/*
 * Tests the texture copy helper against a context that keeps each draw as a record. The fixture
 * registers textures under fixed ids and owns the wrappers it hands out; a test runs copies and
 * then reads the shader, texture, viewport and blend state of each record. The matrix test makes a
 * context of its own current instead, since the matrix has to be read in the middle of a draw. The
 * last tests cover a shader that is not registered and the shared instance.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_TextureUtil.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>
#include <v_render/v_Texture.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::LogCapture;

class TextureUtilRecording : public g2dtest::RecordingTest {
protected:
    // The registry is a singleton, so an id left in it would outlive the test, and
    // "g2dtest.util.source" is registered with different sizes by different tests. The wrappers
    // are deleted before the resources they were looked up from, and the base class finishes last.
    void TearDown() override {
        textures.clear();
        for (const std::string& id : ids) {
            v::Resources::GetInstance().RemoveResource(id);
        }
        RecordingTest::TearDown();
    }
    // The returned pointer is owned by the fixture and must not be deleted by the test. It stays
    // valid until TearDown, even when more textures are made, because the growing vector moves the
    // unique_ptrs and not the textures.
    v::Texture2D* MakeTexture(const std::string& id, int w, int h) {
        v::Resources::GetInstance().AddTextureResource(id, 0, v::TextureFormat::RGBA8, w, h, 4, 1, false, 0);
        ids.push_back(id);
        textures.emplace_back(v::Resources::GetInstance().GetTexture2D(id));
        return textures.back().get();
    }

    std::vector<std::unique_ptr<v::Texture2D>> textures;
    std::vector<std::string> ids;
};

// Copies draw the quad (or its flipped half) as a strip through the 2D copy shader, at the
// destination's size, and put the context's target and viewport back.
TEST_F(TextureUtilRecording, CopiesDrawTheQuadIntoTheDestination) {
    LogCapture log("v.TextureUtil");
    v::TextureUtil util;
    EXPECT_TRUE(log.Contains("Init"));
    v::Texture2D* source = MakeTexture("g2dtest.util.source", 100, 50);
    v::Texture2D* destination = MakeTexture("g2dtest.util.destination", 400, 200);
    // A viewport unlike any texture size, so that the check further down can tell a restored
    // viewport from one left at 400 x 200.
    mContext->SetViewport(1, 2, 3, 4);
    util.Copy(source, destination, false);
    util.Copy(source, destination, true);
    ASSERT_EQ(mContext->draws.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const g2dtest::DrawRecord& draw = mContext->draws[k];
        EXPECT_EQ(draw.primitive, v::PrimitiveType::TRIANGLE_STRIP);
        // The plain copy starts at vertex 0 and the flipped one at vertex 4, so the vertices hold
        // two strips of four.
        EXPECT_EQ(draw.first, k == 0 ? 0 : 4);
        EXPECT_EQ(draw.count, 4);
        ASSERT_NE(draw.fragmentShader, nullptr);
        EXPECT_EQ(draw.fragmentShader->GetResource()->GetId(), "v.Internal.TextureUtil.Shader.Fragment.Copy");
        EXPECT_EQ(draw.vertexShader, util.GetVertexShader());
        EXPECT_EQ(draw.texture, source);
        EXPECT_EQ((std::vector<int>(draw.viewport, draw.viewport + 4)), (std::vector<int>{0, 0, 400, 200}));
        EXPECT_FALSE(draw.blend);
    }
    // The util's own render target keeps the destination attached after the copies, while the
    // context has no target again.
    EXPECT_EQ(util.GetRenderTarget()->GetColorTexture(0), destination);
    EXPECT_EQ(mContext->GetRenderTarget(), nullptr);
    EXPECT_EQ((std::vector<int>(mContext->GetViewport(), mContext->GetViewport() + 4)),
              (std::vector<int>{1, 2, 3, 4}));

    // A custom shader and blend settings; the blend stays for later copies.
    std::unique_ptr<v::Shader> custom(
        v::Resources::GetInstance().CreateShader("v.Internal.G2D.Shader.Fragment.Image"));
    v::BlendState blend;
    blend.enabled = true;
    // Copy takes no blend argument, so draws[3] blends only because this call set the state; the
    // two copies made before it did not blend.
    util.CopyWithShader(source, destination, false, custom.get(), blend);
    util.Copy(source, destination, false);
    ASSERT_EQ(mContext->draws.size(), 4u);
    EXPECT_EQ(mContext->draws[2].fragmentShader, custom.get());
    EXPECT_EQ(mContext->draws[2].texture, source);
    EXPECT_TRUE(mContext->draws[2].blend);
    EXPECT_TRUE(mContext->draws[3].blend);
    // Null textures do nothing.
    util.Copy(nullptr, destination, false);
    util.Copy(source, nullptr, false);
    util.Clear(nullptr, v::ColorRGBA::black);
    EXPECT_EQ(mContext->draws.size(), 4u);
}

// The natural-size copy scales the quad to the source's share of the destination, moves it by
// offset / size, and puts the identity back.
TEST_F(TextureUtilRecording, NaturalSizeSetsTheMatrixOnlyForItsDraw) {
    v::TextureUtil util;
    v::Texture2D* source = MakeTexture("g2dtest.util.source", 100, 50);
    v::Texture2D* destination = MakeTexture("g2dtest.util.destination", 400, 200);
    // This points at the parameter's live values, so a read through it shows what the util has
    // written by then: the scaled matrix during the draw, the identity afterwards.
    const auto* mvp =
        static_cast<const float*>(util.GetVertexShader()->GetParameter("vs_pcs.mvp")->GetValues());
    // The recording context keeps no parameter values; the matrix is read while the draw runs.
    class MatrixContext : public g2dtest::RecordingContext {
    public:
        MatrixContext(v::RenderDevice* device, const float* mvp) : RecordingContext(device), mMvp(mvp) {}
        void Draw(v::PrimitiveType::Type p, int first, int count, const v::DrawState& state,
                  int instances) override {
            // The 16 floats are copied here, before the util can put the identity back; keeping
            // the pointer would show only the final state.
            seen.push_back(std::vector<float>(mMvp, mMvp + 16));
            RecordingContext::Draw(p, first, count, state, instances);
        }
        std::vector<std::vector<float>> seen;

    private:
        const float* mMvp;
    };
    MatrixContext context(mDevice.Device(), mvp);
    rendertest::FakeContext::MakeCurrent(&context);
    util.CopyAtNaturalSize(source, destination, false, nullptr, v::BlendState{}, {40, 0});
    // Locals are destroyed in reverse order, so this context goes before util does. The fixture's
    // context must be current again by then.
    rendertest::FakeContext::MakeCurrent(mContext.get());
    ASSERT_EQ(context.seen.size(), 1u);
    const std::vector<float>& m = context.seen[0];
    // The source is 100 x 50 and the destination 400 x 200, so the scale is 100 / 400 = 0.25 and
    // 50 / 200 = 0.25. The offset {40, 0} gives 40 / 400 = 0.1 in m[12] and 0 in m[13].
    EXPECT_FLOAT_EQ(m[0], 0.25f);
    EXPECT_FLOAT_EQ(m[5], 0.25f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.1f);
    EXPECT_FLOAT_EQ(m[13], 0.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, so this is the identity.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(mvp[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    }
}

// A copy shader missing from the registry is logged once and every operation does nothing.
TEST_F(TextureUtilRecording, MissingShaderLogsAndDoesNothing) {
    // The shader has to go before the util is constructed, since the log entry is expected right
    // after construction.
    v::Resources::GetInstance().RemoveResource("v.Internal.TextureUtil.Shader.Fragment.Copy");
    LogCapture log("v.TextureUtil");
    v::TextureUtil util;
    EXPECT_TRUE(log.Mentions("v.Internal.TextureUtil.Shader.Fragment.Copy"));
    v::Texture2D* source = MakeTexture("g2dtest.util.source", 10, 10);
    v::Texture2D* destination = MakeTexture("g2dtest.util.destination", 10, 10);
    util.Clear(destination, v::ColorRGBA::white);
    util.Copy(source, destination, false);
    util.CopyWithShader(source, destination, true, nullptr, v::BlendState{});
    util.CopyAtNaturalSize(source, destination, true, nullptr, v::BlendState{}, {0, 0});
    EXPECT_TRUE(mContext->draws.empty());
    // An operation that attached the destination and only then gave up would leave it here.
    EXPECT_EQ(util.GetRenderTarget()->GetColorTexture(0), nullptr);
}

TEST_F(TextureUtilRecording, InstanceIsMadeOnce) {
    EXPECT_EQ(&v::TextureUtil::GetInstance(), &v::TextureUtil::GetInstance());
}

} // namespace
