#pragma once

// The window half of a Direct3D 9 render context, v::dx9::PdrNativeRenderContext: a GLFW window
// without a client API, the process's Direct3D object and device (made by the first window that
// needs them), and this window's own swap chain, back buffer and depth-stencil surface.
//
// Main thread only. A window system that cannot start, a window that cannot be made and a
// device that cannot be created end the process with exit code 1; a missing depth-stencil
// surface is logged and drawing goes on without one.

#include "v_base/v_VarMap.h"
#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <Poco/Logger.h>

struct GLFWwindow;

namespace v::dx9 {

class PdrNativeRenderContext {
public:
    /// Reads "undecorated", "multisample", "nodevice", "stencil" and "depth" (see the back end's
    /// notes); with "nodevice" the context is only a hidden window and the Direct3D object.
    explicit PdrNativeRenderContext(const VarMap& parameters);
    ~PdrNativeRenderContext();

    PdrNativeRenderContext(const PdrNativeRenderContext&) = delete;
    PdrNativeRenderContext& operator=(const PdrNativeRenderContext&) = delete;

    /// Follows the framebuffer size and opens a scene; false when the window has no area (no scene
    /// is opened then) or there is no swap chain.
    bool Begin();
    /// Shows the frame; false when the device is lost or there is no swap chain, after releasing
    /// the swap chain and surfaces.
    bool Present();

    GLFWwindow* GetWindow() const { return mWindow; }
    IDirect3DSurface9* GetBackBuffer() const { return mBackBuffer; }
    IDirect3DSurface9* GetDepthStencilSurface() const { return mDepthStencil; }
    IDirect3DSwapChain9* GetSwapChain() const { return mSwapChain; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return mPresentParameters; }
    bool IsLost() const { return mLost; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    void CreateDepthStencil();
    void CreateSwapChain();
    void ReleaseSurfaces();

    GLFWwindow* mWindow = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    bool mLost = false;
    bool mWantsDepthStencil = false;
    bool mHadDepthStencil = false;
    int mDepth = 0;
    int mStencil = 0;
    D3DPRESENT_PARAMETERS mPresentParameters{};
    IDirect3DSwapChain9* mSwapChain = nullptr;
    IDirect3DSurface9* mBackBuffer = nullptr;
    IDirect3DSurface9* mDepthStencil = nullptr;
    Poco::Logger* mLogger = nullptr;
};

} // namespace v::dx9
