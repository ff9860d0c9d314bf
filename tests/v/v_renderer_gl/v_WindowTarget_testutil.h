#pragma once

// Support of the benchmarks that draw on a GL back end: the X window system, started once per
// process, and a window-sized colour target for their frames.

#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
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
