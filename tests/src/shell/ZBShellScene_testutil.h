#pragma once

// Views of the application drawn on a real GL3 context under Xvfb, with the application's faces,
// read back and written as PNG for people to look at. A test draws a view into the target of the
// fixture's size and asserts on the pixels read back.

#include "BuildPaths.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorHost.h"
#include "shell/ZBApplicationFonts.h"

#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_base/v_File.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/v_GUIDefaults.h>
#include <v_gui/v_GUIView.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zbtest {

template <int W, int H>
class ShellScene : public testing::Test {
protected:
    using B = gltest::gl3Backend;
    static constexpr int kWidth = W;
    static constexpr int kHeight = H;

    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
        g2dtest::LoadFrameworkShaders();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<B::Device*>(v::RenderDevice::GetRenderDevice(B::key));
        ASSERT_NE(mDevice, nullptr);
        mContext.reset(static_cast<B::Context*>(mDevice->CreateRenderContext(v::VarMap())));
        ASSERT_TRUE(mContext->BeginFrame());
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(kTarget, 0, v::TextureFormat::RGBA8, kWidth, kHeight, 4, 1, false, 0);
        mTexture.reset(resources.GetTexture2D(kTarget));
        mTarget.SetColorTexture(0, mTexture.get(), true);
        mContext->PushRenderTarget(&mTarget);
        mGraphics = std::make_unique<v::Graphics2D>(kWidth, kHeight, 65536, 262144);
    }
    void TearDown() override {
        if (mFacesSet) {
            v::GUIDefaultFont = mPreviousFont;
            v::GUIDefaultFontSize = mPreviousFontSize;
        }
        mGraphics.reset();
        if (mContext != nullptr) {
            mContext->EndFrame();
            mContext->SetRenderTarget(nullptr);
            mContext->GetRenderTargetStack().clear();
        }
        mTexture.reset();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::Resources::GetInstance().RemoveResource(kTarget);
    }

    // The faces as the application sets them up: the icon face, the interface face at 12 as the
    // toolkit's default (the previous default comes back at TearDown), and the emoji and
    // monospaced fallbacks.
    void UseApplicationFaces() {
        ASSERT_GE(OpenApplicationFont("IcoMoonFree"), 0);
        const int32_t interface = OpenApplicationFont("UbuntuRegular");
        ASSERT_GE(interface, 0);
        mPreviousFont = v::GUIDefaultFont;
        mPreviousFontSize = v::GUIDefaultFontSize;
        mFacesSet = true;
        v::GUIDefaultFont = interface;
        v::GUIDefaultFontSize = 12;
        for (const char* fallback : {"NotoEmoji", "DejaVuSansMono"}) {
            const int32_t font = OpenApplicationFont(fallback);
            ASSERT_GE(font, 0) << fallback;
            v::Graphics2D::AddFallbackFont(font);
        }
    }

    // Opens one of the application's faces; -1 when it is not there.
    static int32_t OpenApplicationFont(const char* name) {
        const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
        return font != nullptr && font->data != nullptr
                   ? v::Graphics2DResources::GetInstance().OpenFontMemory(font->name, font->data, font->size)
                   : -1;
    }

    // Draws the view into the frame given (the whole target when empty), over black, and saves the
    // picture under the name.
    g2dtest::Scene Render(const std::string& name, v::GUIView& view,
                          const v::Rectangle<float>& frame = v::Rectangle<float>(0, 0, W, H)) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        for (bool& m : clear.colorMask)
            m = true;
        mContext->Clear(clear);
        view.SetFrame(frame);
        // A size a view takes in one frame is laid out in the next.
        for (int pass = 0; pass < 3; ++pass) {
            view.LayoutIfNeeded();
            mGraphics->Begin();
            view.Draw(*mGraphics);
            mGraphics->Flush();
            if (pass < 2)
                mContext->Clear(clear);
        }
        g2dtest::Scene scene{kWidth, kHeight,
                             gltest::ReadTextureRGBA<B>(mDevice, mContext.get(), mTexture->GetResource())};
        const std::string dir = std::string(buildpaths::SceneDir()) + "/" + B::key;
        Poco::File(dir).createDirectories();
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(scene.rgba.data(), kWidth, kHeight, 4);
        EXPECT_NE(png, nullptr);
        if (png != nullptr)
            v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
        return scene;
    }

    // How many pixels of the scene lie within 1 of the colour in every channel.
    static int CountPixels(const g2dtest::Scene& scene, int r, int g, int b) {
        int count = 0;
        for (int y = 0; y < scene.height; ++y) {
            for (int x = 0; x < scene.width; ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1)
                    ++count;
            }
        }
        return count;
    }

    // How many pixels of the scene are brighter than the level in every channel: text and white.
    static int BrightPixels(const g2dtest::Scene& scene, int level) {
        int count = 0;
        for (int y = 0; y < scene.height; ++y) {
            for (int x = 0; x < scene.width; ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (p.r > level && p.g > level && p.b > level)
                    ++count;
            }
        }
        return count;
    }

    static constexpr const char* kTarget = "zbtest.shell.scene";
    B::Device* mDevice = nullptr;
    std::unique_ptr<B::Context> mContext;
    std::unique_ptr<v::Texture2D> mTexture;
    v::RenderTarget mTarget;
    std::unique_ptr<v::Graphics2D> mGraphics;
    bool mFacesSet = false;
    int32_t mPreviousFont = 0;
    int32_t mPreviousFontSize = 0;
};

// The context of a scene, handed to its views: it gives them the application's icon face.
class SceneIconHost : public editortest::TestContext {
public:
    explicit SceneIconHost(int32_t icons = 0) : mIcons(icons) {}
    int32_t GetIconFont() override { return mIcons; }
    void SetIconFont(int32_t icons) { mIcons = icons; }

private:
    int32_t mIcons;
};

} // namespace zbtest
