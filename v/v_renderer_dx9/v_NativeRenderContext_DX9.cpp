/*
 * Opens a hidden GLFW window and gives it Direct3D 9 output through an additional swap chain on a
 * device shared by the whole process. The constructor fills the present parameters once, and the
 * swap chain and depth-stencil surface are later remade from that same structure with a new size.
 * A frame runs from Begin, which catches up with size changes and earlier losses, to Present,
 * which on failure drops the surfaces and sets mLost so that the next Begin builds them again.
 */
#include "v_renderer_dx9/v_NativeRenderContext_DX9.h"

#include "v_app/v_App.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <Poco/Format.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace v::dx9 {

namespace {

Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

std::string WindowTitle() {
    App* app = App::GetInstance();
    return app != nullptr ? app->GetAppName() : std::string();
}

HWND NativeHandle(GLFWwindow* window) {
    return static_cast<HWND>(glfwGetX11Window(window));
}

// Lets go of an interface the context holds, if any, and forgets it.
template <class Interface>
void ReleaseHeld(Interface*& held) {
    if (held != nullptr) {
        held->Release();
        held = nullptr;
    }
}

} // namespace

// The order matters: the window must exist before the device, which needs its handle, and the
// device before the swap chain and depth-stencil surface, which are made from it.
PdrNativeRenderContext::PdrNativeRenderContext(const VarMap& parameters) {
    mLogger = &GetLogger("v.dx9.PdrNativeRenderContext");
    poco_debug(*mLogger, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
    poco_notice(*mLogger, "Init...");

    if (glfwInit() != GLFW_TRUE) {
        poco_fatal(*mLogger, "ERROR: glfwInit() failed!");
        ShowMessageBox("Error", std::string("Failed to initialize application!\nPlease contact us at ") +
                                    SONDRELL_CONTACT_ADDRESS);
        std::exit(1);
    }
    const bool undecorated = Config::GetValue<bool>(parameters, "undecorated", false);
    glfwWindowHint(GLFW_DECORATED, undecorated ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // GLFW would otherwise create an OpenGL context for the window, while Direct3D does the
    // drawing here.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    const std::string title = WindowTitle();
    mWindow = glfwCreateWindow(1024, 768, title.c_str(), nullptr, nullptr);
    // Window hints are global to GLFW and stay set, so they are reset to keep this hidden,
    // API-less setup from leaking into windows created later.
    glfwDefaultWindowHints();
    if (mWindow == nullptr) {
        poco_error(*mLogger, "ERROR: glfwCreateWindow() failed!");
        std::exit(1);
    }
    mWidth = 1024;
    mHeight = 768;
    if (ProcessDirect3D() == nullptr) {
        ProcessDirect3D() = Direct3DCreate9(D3D_SDK_VERSION);
    }

    mPresentParameters.BackBufferWidth = 1024;
    mPresentParameters.BackBufferHeight = 768;
    mPresentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
    mPresentParameters.BackBufferCount = 0;
    mPresentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    mPresentParameters.MultiSampleQuality = 0;
    mPresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    mPresentParameters.hDeviceWindow = 0;
    mPresentParameters.Windowed = TRUE;
    mPresentParameters.EnableAutoDepthStencil = FALSE;
    mPresentParameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    mPresentParameters.Flags = 0;
    mPresentParameters.FullScreen_RefreshRateInHz = 0;
    mPresentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

    IDirect3D9* d3d = ProcessDirect3D();
    const int multisample = Config::GetValue<int>(parameters, "multisample", 0);
    // The configured number is used directly as the Direct3D sample type, so 4 means four samples.
    // A value the adapter refuses leaves D3DMULTISAMPLE_NONE in place.
    if (multisample > 0 && d3d != nullptr &&
        SUCCEEDED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE,
                                                  static_cast<D3DMULTISAMPLE_TYPE>(multisample), nullptr))) {
        mPresentParameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(multisample);
    }
    if (parameters.find("nodevice") != parameters.end()) {
        poco_notice(*mLogger, "Init... DONE!");
        return;
    }
    // The first context to get here without "nodevice" makes the device; later ones find it and
    // only add their own swap chain.
    if (ProcessDevice() == nullptr) {
        IDirect3DDevice9* device = nullptr;
        if (d3d == nullptr ||
            FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NativeHandle(mWindow),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &mPresentParameters, &device))) {
            poco_error(*mLogger, "ERROR: Failed to create Direct3DDevice!");
            std::exit(1);
        }
        ProcessDevice() = device;
    }
    // Set only now: device creation got the window as its focus window, but the additional swap
    // chain takes its target from this field.
    mPresentParameters.hDeviceWindow = NativeHandle(mWindow);
    CreateSwapChain();
    mWantsDepthStencil =
        parameters.find("stencil") != parameters.end() || parameters.find("depth") != parameters.end();
    if (mWantsDepthStencil) {
        poco_information(*mLogger, "Creating DepthStencilSurface!");
        mDepth = Config::GetValue<int>(parameters, "depth", 0);
        mStencil = Config::GetValue<int>(parameters, "stencil", 0);
        CreateDepthStencil();
    }
    poco_notice(*mLogger, "Init... DONE!");
}

PdrNativeRenderContext::~PdrNativeRenderContext() {
    poco_debug(*mLogger, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
    ReleaseSurfaces();
    if (mWindow != nullptr) {
        glfwDestroyWindow(mWindow);
    }
}

// Takes size and sample type from mPresentParameters, because Direct3D 9 wants the depth surface
// to match the render target's multisampling and be at least as large. Callers must update the
// parameters first.
void PdrNativeRenderContext::CreateDepthStencil() {
    if (mDepth <= 0 && mStencil <= 0) {
        return;
    }
    // D24S8 whatever sizes were asked for.
    if (FAILED(ProcessDevice()->CreateDepthStencilSurface(
            mPresentParameters.BackBufferWidth, mPresentParameters.BackBufferHeight, D3DFMT_D24S8,
            mPresentParameters.MultiSampleType, 0, TRUE, &mDepthStencil, nullptr))) {
        mDepthStencil = nullptr;
        poco_error(*mLogger, "ERROR: Failed to create DepthStencilSurface!");
    }
    // Present releases the surface and nulls its pointer, so this flag is what tells Begin that
    // one has to be made again.
    mHadDepthStencil = true;
}

// On failure the pointers stay null, and Begin reports a missing swap chain by returning false.
void PdrNativeRenderContext::CreateSwapChain() {
    if (FAILED(ProcessDevice()->CreateAdditionalSwapChain(&mPresentParameters, &mSwapChain))) {
        mSwapChain = nullptr;
        return;
    }
    if (FAILED(mSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &mBackBuffer))) {
        mBackBuffer = nullptr;
    }
}

// Each pointer is nulled as it is released, so the destructor can run this again after a failed
// Present without releasing twice.
void PdrNativeRenderContext::ReleaseSurfaces() {
    ReleaseHeld(mDepthStencil);
    ReleaseHeld(mBackBuffer);
    ReleaseHeld(mSwapChain);
}

bool PdrNativeRenderContext::Begin() {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(mWindow, &width, &height);
    // A minimized window can report a zero size; the old surfaces are kept until it has an area
    // again.
    if (width == 0 || height == 0) {
        return false;
    }
    // Example: going from 1024x768 to 1280x720 stores the new size, then remakes the depth surface
    // and the swap chain from it. A loss forces the same path at an unchanged size.
    if (mLost || width != mWidth || height != mHeight) {
        mLost = false;
        mWidth = width;
        mHeight = height;
        mPresentParameters.BackBufferWidth = static_cast<UINT>(width);
        mPresentParameters.BackBufferHeight = static_cast<UINT>(height);
        if (mDepthStencil != nullptr || mHadDepthStencil) {
            ReleaseHeld(mDepthStencil);
            CreateDepthStencil();
        }
        // The back buffer belongs to the swap chain and holds a reference to it, so both must go
        // before the replacement is made.
        ReleaseHeld(mBackBuffer);
        ReleaseHeld(mSwapChain);
        CreateSwapChain();
    }
    if (ProcessDevice() != nullptr) {
        ProcessDevice()->BeginScene();
    }
    return mSwapChain != nullptr;
}

bool PdrNativeRenderContext::Present() {
    // Only D3DERR_DEVICELOST or a missing swap chain counts as a loss; other results are reported
    // as a shown frame.
    if (mSwapChain != nullptr &&
        mSwapChain->Present(nullptr, nullptr, NativeHandle(mWindow), nullptr, 0) != D3DERR_DEVICELOST) {
        return true;
    }
    poco_debug(*mLogger, "Lost Direct3D Device...");
    ReleaseSurfaces();
    mLost = true;
    return false;
}

} // namespace v::dx9
