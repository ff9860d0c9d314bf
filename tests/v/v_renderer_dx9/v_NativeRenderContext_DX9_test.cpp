// The Direct3D 9 native context: the failures that end the process, resizing and minimising.

#include "v_DX9_testutil.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using dx9test::DX9Fixture;

namespace {

// An X server without a window manager never minimises a window, so a test stands in for it:
// while a window is named here, its framebuffer has the size given (0 x 0 when minimised). This
// definition takes the place of GLFW's for the code linked into the test program; every other
// window gets GLFW's own answer.
GLFWwindow* gFakedWindow = nullptr;
// The size is read just while gFakedWindow is set, so the values left over from an earlier fake do
// no harm.
int gFakedWidth = 0;
int gFakedHeight = 0;

// Fakes the size for as long as the object lives. There is one set of globals, so two of these
// must not overlap: the end of either stops the faking for both. Copying is deleted because the
// destructor of a copy would stop it early too.
class FakedFramebuffer {
public:
    FakedFramebuffer(GLFWwindow* window, int width, int height) {
        gFakedWindow = window;
        gFakedWidth = width;
        gFakedHeight = height;
    }
    ~FakedFramebuffer() { gFakedWindow = nullptr; }
    FakedFramebuffer(const FakedFramebuffer&) = delete;
    FakedFramebuffer& operator=(const FakedFramebuffer&) = delete;
};

} // namespace

extern "C" void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height) {
    // With no fake in place gFakedWindow is null, so without the first test a null window would
    // match it and get the stale size.
    if (window != nullptr && window == gFakedWindow) {
        if (width != nullptr) {
            *width = gFakedWidth;
        }
        if (height != nullptr) {
            *height = gFakedHeight;
        }
        return;
    }
    using Function = void (*)(GLFWwindow*, int*, int*);
    // RTLD_NEXT looks for the next definition after this one, which is GLFW's own. Calling the
    // function by name would come back here without end. The static keeps the result, so the
    // lookup is done once.
    static const auto library = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glfwGetFramebufferSize"));
    library(window, width, height);
}

TEST(DX9NativeContextDeathTest, AWindowSystemThatCannotStartEndsTheProcess) {
    // In this style the child runs the test program afresh instead of going on from a fork, so
    // threads already running in the parent do not disturb it.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The environment is changed in the child process alone, so later tests keep their display.
    // The test is a plain TEST, without the fixture, so no device is made around it.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            v::VarMap parameters;
            v::dx9::PdrNativeRenderContext context(parameters);
        },
        testing::ExitedWithCode(1), "");
}

TEST(DX9NativeContextDeathTest, ADeviceThatCannotBeCreatedEndsTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The constructor itself must exit with 1. Should it return, the statement exits with 3 or 4,
    // depending on whether the error was logged, and neither matches the expected code.
    EXPECT_EXIT(
        {
            d3d9trace::FailNext("IDirect3D9::CreateDevice", D3DERR_NOTAVAILABLE);
            testsupport::LogCapture log("v.dx9.PdrNativeRenderContext");
            v::VarMap parameters;
            v::dx9::PdrNativeRenderContext context(parameters);
            std::exit(log.Contains("ERROR: Failed to create Direct3DDevice!") ? 3 : 4);
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(DX9Fixture, BeginFollowsTheFramebufferSize) {
    v::dx9::PdrNativeRenderContext* native = mContext->GetNativeContext();
    // This first frame settles the size, so that the traced one below can be expected to make
    // nothing.
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    // An unchanged size makes nothing again.
    d3d9trace::Start();
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain").empty());

    glfwSetWindowSize(native->GetWindow(), 320, 200);
    // The X server reports the new size in its own time; the frame that sees it remakes the chain.
    bool began = true;
    ASSERT_TRUE(testsupport::RepeatUntil(
        [&] {
            glfwPollEvents();
            // Restarted on each round, so at the end the trace holds just the round that saw the
            // new size, and one swap chain can be expected.
            d3d9trace::Start();
            began = mContext->Begin();
            // A scene is ended only if it was opened. A failed Begin also ends the waiting, and
            // the assertion after the loop then reports it.
            if (began)
                mContext->End();
        },
        [&] { return !began || native->GetWidth() == 320; }, "the frames to follow the window's new size"))
        << "last saw " << native->GetWidth() << "x" << native->GetHeight();
    ASSERT_TRUE(began);
    EXPECT_EQ(native->GetHeight(), 200);
    const auto chains = d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain");
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].args[0], 320);
    EXPECT_EQ(chains[0].args[1], 200);
    // The depth-stencil surface must follow the swap chain, since Direct3D 9 does not allow one
    // smaller than the render target it is used with.
    const auto depth = d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface");
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].args[0], 320);
    EXPECT_EQ(depth[0].args[1], 200);
}

TEST_F(DX9Fixture, AMinimisedWindowOpensNoSceneAndIsRemadeAtItsNewSizeWhenRestored) {
    v::dx9::PdrNativeRenderContext* native = mContext->GetNativeContext();
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    // Kept for comparison, to show that minimising does not replace the chain.
    IDirect3DSwapChain9* chain = native->GetSwapChain();
    {
        const FakedFramebuffer minimised(native->GetWindow(), 0, 0);
        d3d9trace::Start();
        // The application's whole frame: nothing is drawn, the present finds no lost device.
        Frame(ClearOf(1, 0, 0, 1));
        // Frame hides what BeginFrame returned, so a second frame asks for it directly. That one
        // is not presented, which is why a single Present is expected below.
        EXPECT_FALSE(mContext->BeginFrame());
        mContext->EndFrame();
        EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::BeginScene").empty());
        EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::Clear").empty());
        EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain").empty());
        EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface").empty());
        EXPECT_EQ(d3d9trace::CallsOf("IDirect3DSwapChain9::Present").size(), 1u);
        EXPECT_EQ(mDevice->GetLostFrameCount(), 0);
        // The 0 x 0 framebuffer is not taken over: the chain and the size from before stay as they
        // were.
        EXPECT_EQ(native->GetSwapChain(), chain);
        EXPECT_EQ(native->GetWidth(), 1024);
        EXPECT_EQ(native->GetHeight(), 768);
    }
    // Restored at another size than it had: the next Begin makes the swap chain and the
    // depth-stencil surface at that size and opens a scene.
    const FakedFramebuffer restored(native->GetWindow(), 300, 200);
    // The first fake ended with its block, so the two do not overlap, and a new trace leaves out
    // the minimised frames.
    d3d9trace::Start();
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::BeginScene").size(), 1u);
    const auto chains = d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain");
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].args[0], 300);
    EXPECT_EQ(chains[0].args[1], 200);
    const auto depth = d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface");
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].args[0], 300);
    EXPECT_EQ(depth[0].args[1], 200);
}

TEST_F(DX9Fixture, ARefusedSampleCountLeavesSwapChainAndDepthSurfaceUnsampled) {
    // The largest count up to 4 that the device reports: a maximum of 8 gives 4 and a maximum of 2
    // gives 2. At 1 or less the accepted case is left out.
    const int accepted = std::min(mDevice->GetCapabilities().maxSamples, 4);
    struct Case {
        int requested;
        bool refused;
        int expected;
    };
    // A refused request for 4 samples must fall back to 0, and a request for 0 must not ask
    // Direct3D at all.
    std::vector<Case> cases = {{4, true, 0}, {0, false, 0}};
    if (accepted > 1) {
        cases.push_back({accepted, false, accepted});
    }
    for (const Case& c : cases) {
        if (c.refused) {
            // Affects the next check alone. The refused case makes exactly one, so no planned
            // failure is left for the following case.
            d3d9trace::FailNext("IDirect3D9::CheckDeviceMultiSampleType", D3DERR_NOTAVAILABLE);
        }
        v::VarMap parameters;
        parameters["multisample"] = c.requested;
        parameters["depth"] = 24;
        d3d9trace::Start();
        std::unique_ptr<v::dx9::PdrRenderContext> context(
            static_cast<v::dx9::PdrRenderContext*>(mDevice->CreateRenderContext(parameters)));
        const auto checks = d3d9trace::CallsOf("IDirect3D9::CheckDeviceMultiSampleType");
        ASSERT_EQ(checks.size(), c.requested > 0 ? 1u : 0u) << c.requested;
        if (!checks.empty()) {
            // The fifth argument of the check is the sample type, which must be the requested
            // count and not the one settled on.
            EXPECT_EQ(checks[0].args[4], c.requested);
        }
        const auto chains = d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain");
        ASSERT_EQ(chains.size(), 1u) << c.requested;
        EXPECT_EQ(chains[0].args[3], c.expected) << c.requested;
        const auto depth = d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface");
        ASSERT_EQ(depth.size(), 1u) << c.requested;
        // Direct3D 9 needs the render target and its depth-stencil surface to have the same sample
        // type, so both are held to one expected value.
        EXPECT_EQ(depth[0].args[3], c.expected) << c.requested;
        EXPECT_EQ(context->GetNativeContext()->GetPresentParameters().MultiSampleType, c.expected);
    }
}

TEST_F(DX9Fixture, ASecondWindowSharesTheDevice) {
    // The fixture has already made the device and the first window, so the trace shows just what
    // the second context adds: a swap chain and no device.
    d3d9trace::Start();
    std::unique_ptr<v::RenderContext> second(mDevice->CreateRenderContext(v::VarMap()));
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3D9::CreateDevice").empty());
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain").size(), 1u);
    // The properties carry the native pointers as integers, so equal numbers mean one shared
    // device and different ones mean separate windows.
    EXPECT_EQ(second->GetProperties().at("device").convert<Poco::Int64>(),
              mContext->GetProperties().at("device").convert<Poco::Int64>());
    EXPECT_NE(second->GetProperties().at("window").convert<Poco::Int64>(),
              mContext->GetProperties().at("window").convert<Poco::Int64>());
}
