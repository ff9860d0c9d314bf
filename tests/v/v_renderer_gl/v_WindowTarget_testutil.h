#pragma once

// Support of the benchmarks that draw on a GL back end: the X window system, started once per
// process, a GL3 context in a frame with the framework's shaders, and a window-sized colour target
// for their frames.

#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_ShaderBuiltins.h>
#include <v_render/v_Texture.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace glbench {

// Whether an X display is there and the window system started on it (benchmarks run under
// xvfb-run).
inline bool WindowSystem() {
    static const bool available = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE;
    return available;
}

// While it lives, a context of the GL3 back end of its own, in a frame, with the framework's shaders
// loaded (once per process); Get() is null when no GL3 context comes up on the display.
class GL3Frame {
public:
    GL3Frame() {
        if (!WindowSystem() || !v::gl3::CheckAndRegisterRenderDevice(false))
            return;
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice* device = v::RenderDevice::GetRenderDevice("GL3");
        mContext.reset(device->CreateRenderContext(v::VarMap()));
        mContext->BeginFrame();
        static const bool shadersLoaded = [] {
            const v::EmbeddedDocument framework = v::GetFrameworkShaderDocument();
            v::Resources::GetInstance().LoadFromMemory(framework.data, framework.size);
            return true;
        }();
        (void)shadersLoaded;
    }
    ~GL3Frame() {
        if (!mContext)
            return;
        mContext->EndFrame();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
    }
    GL3Frame(const GL3Frame&) = delete;
    GL3Frame& operator=(const GL3Frame&) = delete;

    v::RenderContext* Get() const { return mContext.get(); }

private:
    std::unique_ptr<v::RenderContext> mContext;
};

// While it lives, the context draws into an RGBA texture of the given size, held as a resource
// under the given id, with the viewport over all of it.
class WindowTarget {
public:
    WindowTarget(v::RenderContext& context, std::string id, int width, int height)
        : mContext(context), mId(std::move(id)) {
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(mId, 0, v::TextureFormat::RGBA8, width, height, 4, 1, false, 0);
        mTexture.reset(resources.GetTexture2D(mId));
        mTarget.SetColorTexture(0, mTexture.get(), true);
        mContext.PushRenderTarget(&mTarget);
        mContext.SetViewport(0, 0, width, height);
    }
    ~WindowTarget() {
        mContext.PopRenderTarget();
        mTexture.reset();
        v::Resources::GetInstance().RemoveResource(mId);
    }
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

private:
    v::RenderContext& mContext;
    std::string mId;
    std::unique_ptr<v::Texture2D> mTexture;
    v::RenderTarget mTarget;
};

} // namespace glbench
