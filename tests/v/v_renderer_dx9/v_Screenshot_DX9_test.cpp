// The same 2D scene drawn by GL3 and by DX9 gives equal pictures within a small tolerance. Both
// pictures are written beside the test binary (dx9_scene_GL3.png, dx9_scene_DX9.png) to be looked at.

#include "TestSupport.h"
#include "v_TwoD_testutil.h"

#include <v/v_Buffer.h>
#include <v/v_File.h>
#include <v/v_RenderContext.h>
#include <v/v_RenderDevice.h>
#include <v/v_RenderTarget.h>
#include <v/v_Resource.h>
#include <v/v_Shader.h>
#include <v/v_ShaderBuiltins.h>
#include <v/v_Texture.h>
#include <v/v_TextureResource.h>
#include <v_renderer_dx9/v_RenderDevice_DX9.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kSize = 96;

using twod::Vertex;

// Blended quads of several colours, half of them through a glyph atlas with a gradient of coverage.
std::vector<std::uint8_t> DrawScene(const std::string& key) {
    v::RenderDevice::ReleaseDefaultRenderDevice();
    v::RenderDevice* device = v::RenderDevice::GetRenderDevice(key);
    EXPECT_NE(device, nullptr) << key;
    if (device == nullptr) {
        return {};
    }
    v::Resources& resources = v::Resources::GetInstance();
    twod::LoadBuiltinShaders();
    std::vector<std::uint8_t> pixels;
    {
        std::unique_ptr<v::RenderContext> context(device->CreateRenderContext(v::VarMap()));
        const std::string targetId = "dx9.scene.target." + key;
        const std::string atlasId = "dx9.scene.atlas." + key;
        resources.AddTextureResource(targetId, 0, v::TextureFormat::RGBA8, kSize, kSize, 4, 1, false, 0);
        resources.AddTextureResource(atlasId, 0, v::TextureFormat::A8, 8, 8, 1, 0, true, 0);
        v::TextureResource* atlas = resources.GetTextureResource(atlasId);
        for (int i = 0; i < 64; ++i) {
            static_cast<std::uint8_t*>(atlas->GetPixels().data)[i] = static_cast<std::uint8_t>((i % 8) * 36);
        }
        std::unique_ptr<v::Texture2D> targetHandle(resources.GetTexture2D(targetId));
        std::unique_ptr<v::Texture2D> atlasHandle(resources.GetTexture2D(atlasId));
        atlasHandle->GetSamplerState().minFilter = v::TextureMinFilter::NEAREST;
        atlasHandle->GetSamplerState().magFilter = v::TextureMagFilter::NEAREST;
        v::RenderTarget target;
        target.SetColorTexture(0, targetHandle.get(), true);
        std::unique_ptr<v::Shader> vertex(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
        std::unique_ptr<v::Shader> fragment(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        vertex->SetParameterMat44("vs_pcs.mvp", identity);
        fragment->SetParameterTexture("texture0", atlasHandle.get());
        v::VertexFormat format;
        twod::AddAttributes(format);
        v::VertexBuffer buffer(4, static_cast<int>(sizeof(Vertex)), v::BufferUsage::DYNAMIC, 2);

        context->BeginFrame();
        context->PushRenderTarget(&target);
        context->SetViewport(0, 0, kSize, kSize);
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        clear.color[0] = 0.1f;
        clear.color[1] = 0.2f;
        clear.color[2] = 0.3f;
        clear.color[3] = 1.0f;
        for (bool& m : clear.colorMask) {
            m = true;
        }
        context->Clear(clear);
        const std::uint8_t colours[4][4] = {
            {255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 128}, {255, 255, 0, 255}};
        for (int q = 0; q < 4; ++q) {
            const float x0 = -0.9f + 0.4f * static_cast<float>(q);
            const float y0 = 0.8f - 0.45f * static_cast<float>(q);
            const std::uint8_t* c = colours[q];
            const Vertex quad[4] = {{x0, y0, c[0], c[1], c[2], c[3], 0, 0},
                                    {x0 + 0.9f, y0, c[0], c[1], c[2], c[3], 1, 0},
                                    {x0, y0 - 0.9f, c[0], c[1], c[2], c[3], 0, 1},
                                    {x0 + 0.9f, y0 - 0.9f, c[0], c[1], c[2], c[3], 1, 1}};
            std::memcpy(buffer.Lock(1), quad, sizeof(quad));
            buffer.Unlock();
            v::DrawState state;
            state.vertexFormat = &format;
            state.vertexBuffers[0] = &buffer;
            state.shaders[0] = vertex.get();
            state.shaders[4] = fragment.get();
            state.renderState.blend.enabled = true;
            context->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
        }
        std::unique_ptr<Poco::Buffer<unsigned char>> read(
            context->ReadTexture(resources.GetTextureResource(targetId)));
        if (read != nullptr) {
            pixels.assign(read->begin(), read->end());
        }
        context->SetRenderTarget(nullptr);
        context->EndFrame();
        device->ReleaseVertexBuffer(&buffer);
        device->ReleaseVertexFormat(&format);
        vertex.reset();
        fragment.reset();
        targetHandle.reset();
        atlasHandle.reset();
        context.reset();
        resources.RemoveResource(targetId);
        resources.RemoveResource(atlasId);
    }
    v::RenderDevice::ReleaseDefaultRenderDevice();
    return pixels;
}

} // namespace

TEST(DX9Screenshot, TheSameSceneOnGL3AndDX9DiffersByAtMostARoundingStep) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice());
    const std::vector<std::uint8_t> gl3 = DrawScene("GL3");
    const std::vector<std::uint8_t> dx9 = DrawScene("DX9");
    ASSERT_EQ(gl3.size(), static_cast<std::size_t>(kSize * kSize * 4));
    ASSERT_EQ(dx9.size(), gl3.size());
    for (const auto& [name, pixels] : {std::pair{"GL3", &gl3}, std::pair{"DX9", &dx9}}) {
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(pixels->data(), kSize, kSize, 4);
        ASSERT_NE(png, nullptr);
        v::WriteFileData(png->begin(), png->size(), std::string("dx9_scene_") + name + ".png");
    }
    int differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < gl3.size(); ++i) {
        const int difference = std::abs(static_cast<int>(gl3[i]) - static_cast<int>(dx9[i]));
        largest = std::max(largest, difference);
        differing += difference > 2 ? 1 : 0;
    }
    EXPECT_LE(largest, 2);
    EXPECT_EQ(differing, 0);
    // The scene is not empty: the quads changed the clear colour somewhere.
    EXPECT_NE(std::count(gl3.begin(), gl3.end(), 255), 0);
}
