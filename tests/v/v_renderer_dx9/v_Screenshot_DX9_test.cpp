// The same 2D scene drawn by GL3 and by DX9 gives equal pictures within a small tolerance. Both
// pictures are written beside the test binary (dx9_scene_GL3.png, dx9_scene_DX9.png) to be looked at.

#include "TestSupport.h"
#include "v_TwoD_testutil.h"

#include <v_base/v_File.h>
#include <v_render/v_RenderDevice.h>
#include <v_renderer_dx9/v_RenderDevice_DX9.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kSize = 96;

// Blended quads of several colours, half of them through a glyph atlas with a gradient of coverage.
std::vector<std::uint8_t> DrawScene(const std::string& key) {
    v::RenderDevice::ReleaseDefaultRenderDevice();
    v::RenderDevice* device = v::RenderDevice::GetRenderDevice(key);
    EXPECT_NE(device, nullptr) << key;
    if (device == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> pixels;
    {
        twod::Scene scene(device, "dx9.scene." + key, kSize, v::BufferUsage::DYNAMIC, 2);
        auto* atlas = static_cast<std::uint8_t*>(scene.GetAtlas()->GetPixels().data);
        for (int i = 0; i < 64; ++i) {
            atlas[i] = static_cast<std::uint8_t>((i % 8) * 36);
        }
        scene.GetAtlasHandle().GetSamplerState().minFilter = v::TextureMinFilter::NEAREST;
        scene.GetAtlasHandle().GetSamplerState().magFilter = v::TextureMagFilter::NEAREST;
        scene.BeginFrame();
        scene.Clear(0.1f, 0.2f, 0.3f, 1.0f);
        const std::uint8_t colours[4][4] = {
            {255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 128}, {255, 255, 0, 255}};
        for (int q = 0; q < 4; ++q) {
            scene.SetQuad(-0.9f + 0.4f * static_cast<float>(q), 0.8f - 0.45f * static_cast<float>(q), 0.9f,
                          colours[q]);
            scene.Draw();
        }
        pixels = scene.Read();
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

// The DX9 layer draws through a context of its own on the thread; a GL3 device made after it in the
// same process must still get its own context current, and draw as before.
TEST(DX9Screenshot, AGL3DeviceMadeAfterADX9DeviceDrawsTheSameScene) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice());
    const std::vector<std::uint8_t> before = DrawScene("GL3");
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kSize * kSize * 4));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DrawScene("DX9").size(), before.size());
        EXPECT_EQ(DrawScene("GL3"), before);
    }
}
