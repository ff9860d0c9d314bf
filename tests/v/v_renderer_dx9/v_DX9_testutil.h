/*
 * Gives each test a fresh Direct3D 9 device and window context, plus helpers that make textures
 * and render targets, clear them and read their pixels back. A test pushes a target, draws through
 * the context, then reads the target as bytes or looks at the recorded Direct3D calls. The helpers
 * note the id of each texture they register, and the teardown removes those resources after the
 * handles, the context and the device are let go. Shader resources are not noted, so they stay
 * registered for later tests in the same process.
 */
#pragma once

// The Direct3D 9 back end's test fixture: the "DX9" device and one window context, memory and
// render-target textures, a call trace of the Direct3D layer, and shader resources with HLSL.

#include "TestSupport.h"

#include <v_display/v_Display.h>
#include <v_render/v_Buffer.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>
#include <v_renderer_dx9/d3d9/v_D3D9Trace.h>
#include <v_renderer_dx9/v_NativeRenderContext_DX9.h>
#include <v_renderer_dx9/v_RenderContext_DX9.h>
#include <v_renderer_dx9/v_RenderDevice_DX9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dx9test {

// A display whose content scale the test chooses; made current while it lives.
class ScaledDisplay : public v::Display {
public:
    explicit ScaledDisplay(float scale) : v::Display(100, 100, nullptr), mScale(scale) {
        // The current display is a global pointer to this object, so the destructor has to clear
        // it. It sets null and does not bring back an earlier display, so two of these should not
        // overlap.
        v::Display::SetCurrent(this);
    }
    ~ScaledDisplay() override { v::Display::SetCurrent(nullptr); }
    float GetScale() const override { return mScale; }
    void CreateRenderContext() override {}

private:
    float mScale;
};

// Registers a shader resource with a DX9 source once per process.
inline v::ShaderResource* RegisterShader(const std::string& id, v::ShaderType::Type stage,
                                         const std::string& source,
                                         const std::vector<v::ShaderParameterDesc>& parameters) {
    v::Resources& resources = v::Resources::GetInstance();
    // A second call with a known id returns the first registration and ignores the new source and
    // parameters, so each different shader text needs its own id.
    if (!resources.HasResource(id)) {
        resources.AddShaderResource(id, stage);
        resources.SetShaderSource(id, source, "DX9");
        v::ShaderResource* resource = resources.GetShaderResource(id);
        for (const v::ShaderParameterDesc& desc : parameters) {
            resource->AddParameter(desc.id, desc.name, desc.type, desc.count);
        }
    }
    return resources.GetShaderResource(id);
}

class DX9Fixture : public testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice());
        // Drops the default device an earlier test may have left, before one is asked for by name.
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<v::dx9::PdrRenderDevice*>(v::RenderDevice::GetRenderDevice("DX9"));
        // A failed assertion here skips the test body, but GoogleTest still runs TearDown, which
        // is why that checks mContext for null.
        ASSERT_NE(mDevice, nullptr) << "no Direct3D 9 device on this display";
        v::VarMap parameters;
        parameters["depth"] = 24;
        mContext.reset(static_cast<v::dx9::PdrRenderContext*>(mDevice->CreateRenderContext(parameters)));
    }

    void TearDown() override {
        // The trace and the planned failures live outside the fixture. A test that left early
        // through an ASSERT would otherwise hand them to the next test.
        d3d9trace::Stop();
        d3d9trace::ClearFailures();
        if (mContext != nullptr) {
            // The context was given plain pointers to the targets in mTargets, so it must let go
            // of them before that list is cleared.
            mContext->SetRenderTarget(nullptr);
            mContext->GetRenderTargetStack().clear();
        }
        mTargets.clear();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        // The resources go last, when no handle made from them is left in mTargets. Their ids can
        // then be used again by the next test.
        for (const std::string& id : mTextureIds) {
            v::Resources::GetInstance().RemoveResource(id);
        }
    }

    // A device-only colour texture made the current render target, the viewport on all of it.
    v::TextureResource* PushTarget(const std::string& id,
                                   v::TextureFormat::Type format = v::TextureFormat::RGBA8,
                                   bool depth = false) {
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(id, 0, format, kSize, kSize, 4, 1, false, 0);
        mTextureIds.push_back(id);
        // Held on the heap so that the address given to PushRenderTarget stays the same when
        // mTargets grows or the pointer is moved into it.
        auto target = std::make_unique<Target>();
        target->handle.reset(resources.GetTexture2D(id));
        target->target.SetColorTexture(0, target->handle.get(), true);
        if (depth) {
            resources.AddTextureResource(id + ".depth", 0, v::TextureFormat::DEPTH24_STENCIL8, kSize, kSize,
                                         1, 0, false, 0);
            mTextureIds.push_back(id + ".depth");
            target->depth.reset(resources.GetTexture2D(id + ".depth"));
            target->target.SetDepthTexture(target->depth.get());
        }
        mContext->PushRenderTarget(&target->target);
        mContext->SetViewport(0, 0, kSize, kSize);
        mTargets.push_back(std::move(target));
        return resources.GetTextureResource(id);
    }

    // A memory texture with the given pixels.
    v::TextureResource* MemoryTexture(const std::string& id, v::TextureFormat::Type format, int width,
                                      int height, int channels, const std::vector<std::uint8_t>& pixels) {
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(id, 0, format, width, height, channels, 0, true, 0);
        mTextureIds.push_back(id);
        v::TextureResource* resource = resources.GetTextureResource(id);
        // An empty list leaves the texture as it was made. The copy is cut to the smaller of the
        // two sizes, so a short list fills just the start and a long one cannot overrun.
        if (resource != nullptr && resource->GetPixels().data != nullptr && !pixels.empty()) {
            std::memcpy(resource->GetPixels().data, pixels.data(),
                        std::min<std::size_t>(pixels.size(), resource->GetPixels().size));
        }
        return resource;
    }

    static v::ClearState ClearOf(float r, float g, float b, float a, int flags = v::CLEAR_COLOR) {
        v::ClearState clear{};
        clear.flags = flags;
        clear.color[0] = r;
        clear.color[1] = g;
        clear.color[2] = b;
        clear.color[3] = a;
        clear.depth = 1.0;
        // Each channel is switched on here, so that a clear writes all four components.
        for (bool& m : clear.colorMask) {
            m = true;
        }
        return clear;
    }

    std::vector<std::uint8_t> Read(v::TextureResource* resource) {
        // The returned buffer is owned here. A failed read gives an empty vector, so tests check
        // the size (64 * 64 * 4 = 16384 bytes) before they index it.
        std::unique_ptr<Poco::Buffer<unsigned char>> read(mContext->ReadTexture(resource));
        return read != nullptr ? std::vector<std::uint8_t>(read->begin(), read->end())
                               : std::vector<std::uint8_t>();
    }

    // Runs one whole frame of the application's order on the window.
    void Frame(const v::ClearState& clear) {
        mDevice->BeginFrame();
        if (mContext->BeginFrame()) {
            mContext->Clear(clear);
        }
        // Ending and presenting also happen when BeginFrame returned false, as it does for a
        // minimised window.
        mContext->EndFrame();
        mContext->Present();
        mDevice->EndFrame();
    }

    // Members are destroyed in reverse order, so the render target goes before the texture handles
    // it was given pointers to.
    struct Target {
        std::unique_ptr<v::Texture2D> handle;
        std::unique_ptr<v::Texture2D> depth;
        v::RenderTarget target;
    };

    // Not deleted by the fixture: TearDown ends it through ReleaseDefaultRenderDevice, after the
    // context is gone.
    v::dx9::PdrRenderDevice* mDevice = nullptr;
    std::unique_ptr<v::dx9::PdrRenderContext> mContext;
    std::vector<std::unique_ptr<Target>> mTargets;
    std::vector<std::string> mTextureIds;
};

} // namespace dx9test
