/*
 * Exercises the part of a render context that does not depend on a back end: the copied
 * capabilities and parameters, the frame statistics, the render target stack and the current
 * context of a thread. Each test builds a FakeDevice and a FakeContext on the stack, with the
 * device first so that the context dies before it. Draw and Clear of the fake feed the counters
 * that the base class resets and reports.
 */
#include "v/v_render/v_RenderDevice_testutil.h"

#include <v_render/v_RenderContext.h>

#include <gtest/gtest.h>

#include <thread>

using rendertest::FakeContext;
using rendertest::FakeDevice;

namespace {

// Only the identity of render targets matters to the context.
v::RenderTarget* Target(int n) {
    // Target(1) is address 0x1000 and Target(2) is 0x2000. Nothing is stored there, so the
    // pointers may be compared but not dereferenced. Zero must not be passed, because a null
    // target means the window.
    return reinterpret_cast<v::RenderTarget*>(static_cast<std::uintptr_t>(0x1000 * n));
}

// How users pop a render target by hand.
void Pop(v::RenderContext& context) {
    // This is the context's own stack and not a copy, so pop_back below changes the context. The
    // top is made current before it is removed, and an empty stack leads back to the window.
    auto& stack = context.GetRenderTargetStack();
    if (stack.empty()) {
        context.SetRenderTarget(nullptr);
    } else {
        context.SetRenderTarget(stack.back());
        stack.pop_back();
    }
}

TEST(RenderContext, CopiesCapabilitiesAndParametersAtConstruction) {
    FakeDevice device("GL3", nullptr);
    device.Capabilities().maxTextureSize = 4096;
    v::VarMap parameters;
    parameters["depth"] = 24;
    FakeContext context(&device, parameters);
    // Both sources are changed after construction. A context that kept references instead of
    // copies would now show 8192 and 16.
    device.Capabilities().maxTextureSize = 8192;
    parameters["depth"] = 16;

    EXPECT_EQ(context.GetCapabilities().maxTextureSize, 4096);
    EXPECT_EQ(context.GetParameters().GetInt("depth"), 24);
    EXPECT_EQ(context.GetDevice(), &device);
    EXPECT_TRUE(context.GetProperties().empty());
    EXPECT_EQ(context.GetRenderTarget(), nullptr);
    EXPECT_FALSE(context.GetGPUTiming());
}

TEST(RenderContext, BaseRefusesEveryFrame) {
    FakeDevice device("GL3", nullptr);
    FakeContext context(&device, v::VarMap());
    // FakeContext overrides neither BeginFrame, ReadTexture nor Dispatch, so the answers come from
    // the base class.
    EXPECT_FALSE(context.BeginFrame());
    EXPECT_EQ(context.ReadTexture(nullptr), nullptr);
    context.Dispatch(v::DispatchState());
}

TEST(RenderContext, FrameStatisticsAndTime) {
    FakeDevice device("GL3", nullptr);
    FakeContext context(&device, v::VarMap());
    v::DrawState state;
    v::ClearState clear{};

    // The result is ignored: the base class answers false but still starts the counters.
    context.BeginFrame();
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, state, 1);
    context.Clear(clear);
    const double time = context.EndFrame();
    // The two draws add 6 + 3 = 9 elements. Commands count draws and clears alike, so 2 + 1 = 3.
    EXPECT_EQ(context.GetElementsThisFrame(), 9u);
    EXPECT_EQ(context.GetCommandsThisFrame(), 3u);
    EXPECT_GE(time, 0.0);
    EXPECT_EQ(context.GetLastFrameTime(), time);

    // The next frame starts counting from zero.
    context.BeginFrame();
    context.Clear(clear);
    context.EndFrame();
    EXPECT_EQ(context.GetElementsThisFrame(), 0u);
    EXPECT_EQ(context.GetCommandsThisFrame(), 1u);
}

TEST(RenderContext, RenderTargetStack) {
    FakeDevice device("GL3", nullptr);
    FakeContext context(&device, v::VarMap());

    // Pushing null changes neither the current target nor the stack, here with no target set and
    // below with two pushed.
    context.PushRenderTarget(nullptr);
    EXPECT_EQ(context.GetRenderTarget(), nullptr);
    EXPECT_TRUE(context.GetRenderTargetStack().empty());

    context.PushRenderTarget(Target(1));
    EXPECT_EQ(context.GetRenderTarget(), Target(1));
    EXPECT_TRUE(context.GetRenderTargetStack().empty()); // the window is not stacked
    context.PushRenderTarget(Target(2));
    EXPECT_EQ(context.GetRenderTarget(), Target(2));
    context.PushRenderTarget(nullptr);
    EXPECT_EQ(context.GetRenderTarget(), Target(2));
    ASSERT_EQ(context.GetRenderTargetStack().size(), 1u);

    // The first Pop takes Target(1) off the stack. The second finds the stack empty and returns to
    // the window.
    Pop(context);
    EXPECT_EQ(context.GetRenderTarget(), Target(1));
    Pop(context);
    EXPECT_EQ(context.GetRenderTarget(), nullptr);
    EXPECT_TRUE(context.GetRenderTargetStack().empty());
}

TEST(RenderContext, CurrentContextIsPerThread) {
    FakeDevice device("GL3", nullptr);
    FakeContext context(&device, v::VarMap());
    FakeContext::MakeCurrent(&context);
    EXPECT_EQ(v::RenderContext::GetCurrent(), &context);

    // Starting from a non-null value shows that the null seen later was really read by the other
    // thread. The join makes that write visible here.
    v::RenderContext* seen = &context;
    std::thread other([&seen] { seen = v::RenderContext::GetCurrent(); });
    other.join();
    EXPECT_EQ(seen, nullptr);
    // Cleared while the context still exists, so that later tests on this thread do not find a
    // dangling current context.
    FakeContext::MakeCurrent(nullptr);
}

} // namespace
