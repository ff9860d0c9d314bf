#pragma once

// The scene harness of the 2D layer: a real back end (under Xvfb), an offscreen RGBA target of
// kWidth x kHeight drawing units at scale 1, and a v::Graphics2D drawing named scenes into it.
// Each rendered scene is read back (rows top first) and written as <scene dir>/<back end>/<name>.png
// for people to look at. Use as a typed fixture over gltest::gl3Backend, gltest::es2Backend, ...;
// the test binary registers gltest::WindowSystem once.

#include "BuildPaths.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include <v_base/v_File.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace g2dtest {

struct Pixel {
    std::uint8_t r, g, b, a;
};

// One read-back scene.
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Pixel At(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

template <typename B>
class SceneTest : public testing::Test {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 192;

    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
        LoadFrameworkShaders();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<typename B::Device*>(v::RenderDevice::GetRenderDevice(B::key));
        ASSERT_NE(mDevice, nullptr);
        mContext.reset(static_cast<typename B::Context*>(mDevice->CreateRenderContext(v::VarMap())));
        ASSERT_TRUE(mContext->BeginFrame());
        mTargetId = std::string("g2dtest.scene.") + B::key;
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(mTargetId, 0, v::TextureFormat::RGBA8, kWidth, kHeight, 4, 1, false, 0);
        mTargetTexture.reset(resources.GetTexture2D(mTargetId));
        mTarget.SetColorTexture(0, mTargetTexture.get(), true);
        mContext->PushRenderTarget(&mTarget);
        mGraphics = std::make_unique<v::Graphics2D>(kWidth, kHeight, 16384, 65536);
    }

    void TearDown() override {
        mGraphics.reset();
        if (mContext != nullptr) {
            mContext->EndFrame();
            mContext->SetRenderTarget(nullptr);
            mContext->GetRenderTargetStack().clear();
        }
        mTargetTexture.reset();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::Resources::GetInstance().RemoveResource(mTargetId);
    }

    // Clears to the background, draws the scene in one frame, reads it back and saves its PNG.
    Scene Render(const std::string& name, const std::function<void(v::Graphics2D&)>& draw,
                 const v::ColorRGBA& background = v::ColorRGBA::black) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        clear.color[0] = background.r;
        clear.color[1] = background.g;
        clear.color[2] = background.b;
        clear.color[3] = background.a;
        clear.depth = 1.0;
        for (bool& m : clear.colorMask) {
            m = true;
        }
        mContext->Clear(clear);
        mGraphics->Begin();
        draw(*mGraphics);
        mGraphics->Flush();
        Scene scene{kWidth, kHeight,
                    gltest::ReadTextureRGBA<B>(mDevice, mContext.get(), mTargetTexture->GetResource())};
        const std::string dir = std::string(buildpaths::SceneDir()) + "/" + B::key;
        Poco::File(dir).createDirectories();
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(scene.rgba.data(), kWidth, kHeight, 4);
        EXPECT_NE(png, nullptr);
        if (png != nullptr) {
            v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
        }
        return scene;
    }

protected:
    typename B::Device* mDevice = nullptr;
    std::unique_ptr<typename B::Context> mContext;
    std::string mTargetId;
    std::unique_ptr<v::Texture2D> mTargetTexture;
    v::RenderTarget mTarget;
    std::unique_ptr<v::Graphics2D> mGraphics;
};

// Every pixel of one scene equals the other's (scenes of one size).
inline void ExpectSamePixels(const Scene& kept, const Scene& drawn) {
    int differing = 0;
    int first = -1;
    for (std::size_t i = 0; i < kept.rgba.size(); i += 4) {
        if (!std::equal(kept.rgba.begin() + i, kept.rgba.begin() + i + 4, drawn.rgba.begin() + i)) {
            if (first < 0)
                first = static_cast<int>(i / 4);
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << first % kept.width << ", " << first / kept.width;
}

// Compares a scene with the reference directory/name.png within tolerance per channel; a missing
// reference is written when SONDRELL_UPDATE_REFERENCES is set, and fails otherwise.
inline void ExpectMatchesReference(const Scene& scene, const std::string& directory, const std::string& name,
                                   int tolerance = 4) {
    const std::string path = directory + "/" + name + ".png";
    if (std::getenv("SONDRELL_UPDATE_REFERENCES") != nullptr) {
        const std::unique_ptr<v::ByteBuffer> png =
            v::EncodePNG(scene.rgba.data(), scene.width, scene.height, 4);
        ASSERT_NE(png, nullptr);
        Poco::File(directory).createDirectories();
        v::WriteFileData(png->begin(), png->size(), path);
        return;
    }
    ASSERT_TRUE(Poco::File(path).exists()) << "no reference " << path;
    const std::string bytes = v::ReadFile(path);
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(v::DecodePNG(bytes.data(), bytes.size(), width, height, rgba)) << path;
    ASSERT_EQ(width, scene.width);
    ASSERT_EQ(height, scene.height);
    int differing = 0;
    int worst = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const int d = std::abs(static_cast<int>(rgba[i]) - static_cast<int>(scene.rgba[i]));
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << name << ": " << differing << " channels differ, by up to " << worst;
}

} // namespace g2dtest

// A pixel within one step of the expected bytes.
#define G2DTEST_EXPECT_PIXEL(actual, R, G, B, A)                                                             \
    do {                                                                                                     \
        const g2dtest::Pixel g2dtest_p = (actual);                                                           \
        EXPECT_NEAR(g2dtest_p.r, (R), 1);                                                                    \
        EXPECT_NEAR(g2dtest_p.g, (G), 1);                                                                    \
        EXPECT_NEAR(g2dtest_p.b, (B), 1);                                                                    \
        EXPECT_NEAR(g2dtest_p.a, (A), 1);                                                                    \
    } while (0)
