// The Direct3D 9 native context: the failures that end the process, resizing and minimising.

#include "v_DX9_testutil.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

using dx9test::DX9Fixture;

TEST(DX9NativeContextDeathTest, AWindowSystemThatCannotStartEndsTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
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
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    // An unchanged size makes nothing again.
    d3d9trace::Start();
    ASSERT_TRUE(mContext->Begin());
    mContext->End();
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain").empty());

    glfwSetWindowSize(native->GetWindow(), 320, 200);
    for (int i = 0; i < 100 && native->GetWidth() != 320; ++i) {
        glfwPollEvents();
        d3d9trace::Start();
        ASSERT_TRUE(mContext->Begin());
        mContext->End();
    }
    EXPECT_EQ(native->GetWidth(), 320);
    EXPECT_EQ(native->GetHeight(), 200);
    const auto chains = d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain");
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].args[0], 320);
    EXPECT_EQ(chains[0].args[1], 200);
    const auto depth = d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface");
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].args[0], 320);
    EXPECT_EQ(depth[0].args[1], 200);
}

TEST_F(DX9Fixture, ASecondWindowSharesTheDevice) {
    d3d9trace::Start();
    std::unique_ptr<v::RenderContext> second(mDevice->CreateRenderContext(v::VarMap()));
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3D9::CreateDevice").empty());
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::CreateAdditionalSwapChain").size(), 1u);
    EXPECT_EQ(second->GetProperties().at("device").convert<Poco::Int64>(),
              mContext->GetProperties().at("device").convert<Poco::Int64>());
    EXPECT_NE(second->GetProperties().at("window").convert<Poco::Int64>(),
              mContext->GetProperties().at("window").convert<Poco::Int64>());
}
