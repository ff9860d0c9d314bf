#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include "TestSupport.h"

#include <v/v_Display.h>
#include <v/v_Log.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using gltest::GLCallLog;
using gltest::RGBA;
using gltest::ScopedGLCallLog;
using gltest::Vertex;

// Records what a logger writes while it lives.
class LogCapture : public testsupport::LogCapture {
public:
    explicit LogCapture(const std::string& name) : testsupport::LogCapture(name, Poco::Message::PRIO_DEBUG) {}
};

// A display of a given logical height and content scale, as the application sets one current
// while it renders a window.
class ScaledDisplay : public v::Display {
public:
    ScaledDisplay(int width, int height, float scale) : Display(width, height), mScale(scale) {}
    float GetScale() const override { return mScale; }
    void CreateRenderContext() override {}

private:
    float mScale;
};

template <typename B>
class GLRenderContext : public gltest::GLDrawFixture<B> {
protected:
    using Base = gltest::GLDrawFixture<B>;
    using Base::kSize;
    using Base::mContext;
    using Base::mDevice;
    using typename Base::Context;

    static constexpr bool kDesktop = B::kind == v::GLBackend::GL2 || B::kind == v::GLBackend::GL3;

    void Draw(const v::DrawState& state, v::PrimitiveType::Type primitive = v::PrimitiveType::TRIANGLE_STRIP,
              int first = 0, int count = 4) {
        mContext->Draw(primitive, first, count, state, 1);
    }

    // Whether a call is one the context must send for a draw whose state did not change.
    static bool IsDrawTimeCall(const gltest::GLCall& call) {
        if (call.name == "glVertexAttribPointer" || call.name.rfind("glDraw", 0) == 0) {
            return call.name != "glDrawBuffer" && call.name != "glDrawBuffers";
        }
        // Desktop back ends turn sRGB conversion off at every framebuffer binding.
        return call.name == "glDisable" && call.arg0 == GL_FRAMEBUFFER_SRGB;
    }
};

TYPED_TEST_SUITE(GLRenderContext, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLRenderContext, DrawsIntoARenderTargetWithTheOriginAtTheTopLeft) {
    v::TextureResource* target = this->PushTarget("gltest.rc.target");
    this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    // The upper half of clip space is the upper half of the target.
    this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, 0.0f, 1.0f, 1.0f, {255, 0, 0, 255}))));
    EXPECT_EQ(this->mContext->GetCommandsThisFrame(), 2u);
    EXPECT_EQ(this->mContext->GetElementsThisFrame(), 4u);

    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    for (int y : {0, 7}) {
        GLTEST_EXPECT_RGBA(this->At(pixels, 3, y), 255, 0, 0, 255);
    }
    for (int y : {8, 15}) {
        GLTEST_EXPECT_RGBA(this->At(pixels, 12, y), 0, 0, 255, 255);
    }
}

TYPED_TEST(GLRenderContext, IndexedDrawStartsAtTheFirstIndex) {
    v::TextureResource* target = this->PushTarget("gltest.rc.indexed");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    // Two quads: the left half green, the right half red; indices of the right one from 6.
    const auto left = gltest::Quad(-1.0f, -1.0f, 0.0f, 1.0f, {0, 255, 0, 255});
    const auto right = gltest::Quad(0.0f, -1.0f, 1.0f, 1.0f, {255, 0, 0, 255});
    v::VertexBuffer vertices(8, sizeof(Vertex), v::BufferUsage::STATIC, 1);
    auto* v = static_cast<Vertex*>(vertices.Lock(1));
    std::copy(left.begin(), left.end(), v);
    std::copy(right.begin(), right.end(), v + 4);
    vertices.Unlock();
    v::IndexBuffer indices(12, 2, v::BufferUsage::STATIC, 1);
    const std::uint16_t list[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    std::memcpy(indices.Lock(1), list, sizeof(list));
    indices.Unlock();

    v::DrawState state = this->State(&vertices);
    state.indexBuffer = &indices;
    this->Draw(state, v::PrimitiveType::TRIANGLES, 6, 6);

    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    GLTEST_EXPECT_RGBA(this->At(pixels, 2, 8), 0, 0, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 13, 8), 255, 0, 0, 255);
}

TYPED_TEST(GLRenderContext, RefusedDrawsLeaveTheCountersAlone) {
    v::TextureResource* target = this->PushTarget("gltest.rc.refused");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    v::VertexBuffer* quad = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255}));
    const std::uint64_t commands = this->mContext->GetCommandsThisFrame();
    {
        // Without a fragment shader nothing at all reaches the driver.
        LogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) + ".PdrRenderContext");
        ScopedGLCallLog calls;
        v::DrawState state = this->State(quad);
        state.shaders[4] = nullptr;
        this->Draw(state);
        EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();
        EXPECT_TRUE(log.Contains("Draw: No vertex/fragment shader set. Bailing!"));
    }
    {
        // Indices of three bytes: the state is applied, nothing is drawn.
        LogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) + ".PdrRenderContext");
        v::IndexBuffer indices(4, 3, v::BufferUsage::STATIC, 1);
        ScopedGLCallLog calls;
        v::DrawState state = this->State(quad);
        state.indexBuffer = &indices;
        this->Draw(state);
        EXPECT_TRUE(log.Contains("Index buffer elements of unsupported size!"));
        EXPECT_GE(GLCallLog::Count("glUseProgram"), 1u);
        EXPECT_EQ(GLCallLog::CountPrefix("glDrawArrays") + GLCallLog::CountPrefix("glDrawElements"), 0u);
    }
    EXPECT_EQ(this->mContext->GetCommandsThisFrame(), commands);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 0, 0, 255);
}

TYPED_TEST(GLRenderContext, StateCacheSendsOnlyWhatChanged) {
    auto& context = *this->mContext;
    ScopedGLCallLog calls;
    v::RenderState state;

    // Init sent the defaults: nothing more to send.
    context.ApplyRenderState(state);
    EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();

    struct Step {
        const char* what;
        void (*change)(v::RenderState&);
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    const Step steps[] = {
        {"blending on with the default factors",
         [](v::RenderState& s) { s.blend.enabled = true; },
         {{"glEnable", GL_BLEND}}},
        {"depth function while the test is off",
         [](v::RenderState& s) { s.depth.compare = v::CompareFunction::GREATER; },
         {}},
        {"depth test on",
         [](v::RenderState& s) { s.depth.enabled = true; },
         {{"glEnable", GL_DEPTH_TEST}, {"glDepthFunc", GL_GREATER}}},
        {"stencil on", [](v::RenderState& s) { s.stencil.enabled = true; }, {{"glEnable", GL_STENCIL_TEST}}},
        {"front pass operation",
         [](v::RenderState& s) { s.stencil.front.passOp = v::StencilOperation::REPLACE; },
         {{"glStencilOpSeparate", GL_FRONT}}},
        {"back reference",
         [](v::RenderState& s) { s.stencil.back.reference = 3; },
         {{"glStencilFuncSeparate", GL_BACK}}},
        {"scissor rectangle while off",
         [](v::RenderState& s) {
             s.scissor = {false, 1, 2, 3, 4};
         },
         {}},
        {"scissor on",
         [](v::RenderState& s) { s.scissor.enabled = true; },
         {{"glEnable", GL_SCISSOR_TEST}, {"glScissor", 1}}},
        {"cull face while culling is off", [](v::RenderState& s) { s.cull.cullBack = false; }, {}},
        {"colour mask", [](v::RenderState& s) { s.colorMask[3] = false; }, {{"glColorMask", 1}}},
        {"depth write", [](v::RenderState& s) { s.depthWrite = true; }, {{"glDepthMask", GL_TRUE}}},
        {"blending off keeps factors cached",
         [](v::RenderState& s) { s.blend = {}; },
         {{"glDisable", GL_BLEND}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        GLCallLog::Clear();
        step.change(state);
        context.ApplyRenderState(state);
        ASSERT_EQ(GLCallLog::Calls().size(), step.expected.size()) << GLCallLog::Names();
        for (std::size_t i = 0; i < step.expected.size(); ++i) {
            EXPECT_EQ(GLCallLog::Calls()[i].name, step.expected[i].first);
            EXPECT_EQ(GLCallLog::Calls()[i].arg0, step.expected[i].second);
        }
        // The same state again costs nothing.
        GLCallLog::Clear();
        context.ApplyRenderState(state);
        EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();
    }

    // A NaN offset never compares equal, so it is sent every time.
    state.polygonOffset = {true, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    context.ApplyRenderState(state);
    GLCallLog::Clear();
    context.ApplyRenderState(state);
    EXPECT_EQ(GLCallLog::Count("glPolygonOffset"), 1u);
}

TYPED_TEST(GLRenderContext, ViewportAndScissorAreConvertedToWindowPixels) {
    auto& context = *this->mContext;
    // A render target of height 256: y is flipped, no scale.
    v::Resources::GetInstance().AddTextureResource("gltest.rc.tall", 0, v::TextureFormat::RGBA8, 64, 256, 4,
                                                   1, false, 0);
    this->mTextureIds.push_back("gltest.rc.tall");
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D("gltest.rc.tall"));
    v::RenderTarget target;
    target.SetColorTexture(0, handle.get(), true);
    context.PushRenderTarget(&target);
    context.SetViewport(0, 0, 100, 50);
    context.ApplyViewport();
    EXPECT_EQ(std::vector<std::int32_t>(context.GetCachedViewport(), context.GetCachedViewport() + 4),
              (std::vector<std::int32_t>{0, 206, 100, 50}));
    context.SetRenderTarget(nullptr);

    // The window of a display of height 600 at scale 2.
    ScaledDisplay display(800, 600, 2.0f);
    v::Display::SetCurrent(&display);
    context.ApplyViewport();
    EXPECT_EQ(std::vector<std::int32_t>(context.GetCachedViewport(), context.GetCachedViewport() + 4),
              (std::vector<std::int32_t>{0, 1100, 200, 100}));
    {
        ScopedGLCallLog calls;
        context.ApplyViewport();
        EXPECT_EQ(GLCallLog::Count("glViewport"), 0u);
        context.ApplyScissor({true, 10, 20, 30, 40});
        EXPECT_EQ(GLCallLog::Count("glScissor"), 1u);
    }
    const v::ScissorState& scissor = context.GetCachedRenderState().scissor;
    EXPECT_EQ(std::vector<std::int32_t>({scissor.x, scissor.y, scissor.width, scissor.height}),
              (std::vector<std::int32_t>{20, 1080, 60, 80}));
    v::Display::SetCurrent(nullptr);
    context.ApplyScissor({});
}

TYPED_TEST(GLRenderContext, RepeatedDrawSendsOnlyAttributePointersAndTheDraw) {
    this->mContext->SetViewport(0, 0, 2, 2);
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})));
    this->Draw(state);
    ScopedGLCallLog calls;
    this->Draw(state);
    for (const gltest::GLCall& call : GLCallLog::Calls()) {
        EXPECT_TRUE(TestFixture::IsDrawTimeCall(call)) << call.name << " in " << GLCallLog::Names();
    }
    EXPECT_EQ(GLCallLog::CountPrefix("glDrawArrays"), 1u);
}

TYPED_TEST(GLRenderContext, ParameterValuesAreSentOnlyWhenTheyChange) {
    v::TextureResource* target = this->PushTarget("gltest.rc.uniforms");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 0.0f, 1.0f, {255, 255, 255, 255})));
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    this->mColorShader->SetParameterFloat4("u_tint", half);
    {
        // A new program sends every parameter the draw supplies once.
        ScopedGLCallLog calls;
        this->Draw(state);
        EXPECT_EQ(GLCallLog::Count("glUniform4fv"), 1u);
        EXPECT_EQ(GLCallLog::Count("glUniform2fv"), 1u);
        GLCallLog::Clear();
        this->Draw(state);
        EXPECT_EQ(GLCallLog::CountPrefix("glUniform"), 0u);
        // Moving the quad into the right half changes one value.
        const float offset[2] = {1.0f, 0.0f};
        this->mVertexShader->SetParameterFloat2("u_offset", offset);
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        this->mColorShader->SetParameterFloat4("u_tint", green);
        GLCallLog::Clear();
        this->Draw(state);
        EXPECT_EQ(GLCallLog::Count("glUniform2fv"), 1u);
        EXPECT_EQ(GLCallLog::Count("glUniform4fv"), 1u);
    }
    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    GLTEST_EXPECT_RGBA(this->At(pixels, 3, 8), 128, 128, 128, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 12, 8), 0, 255, 0, 255);
}

TYPED_TEST(GLRenderContext, ReleasesLeaveNoStaleBindings) {
    auto& context = *this->mContext;
    v::TextureResource* target = this->PushTarget("gltest.rc.release");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    auto red =
        std::make_unique<v::VertexBuffer>(4, static_cast<int>(sizeof(Vertex)), v::BufferUsage::DYNAMIC, 1);
    const auto redQuad = gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 0, 0, 255});
    std::memcpy(red->Lock(1), redQuad.data(), sizeof(redQuad));
    red->Unlock();
    this->Draw(this->State(red.get()));
    ASSERT_NE(context.GetBoundVertexBuffer(), nullptr);

    // A dying buffer is unbound; a new one (perhaps at the same address) is bound and filled.
    red.reset();
    EXPECT_EQ(context.GetBoundVertexBuffer(), nullptr);
    v::VertexBuffer* green = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {0, 255, 0, 255}));
    this->Draw(this->State(green));
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 255, 0, 255);

    // After releasing everything the next draw binds program, buffer, arrays and framebuffer again.
    this->mDevice->ReleaseAll();
    EXPECT_EQ(context.GetCurrentProgram(), nullptr);
    EXPECT_EQ(context.GetBoundFramebuffer(), nullptr);
    EXPECT_EQ(context.FindFramebuffer(&this->mTargets.back()->target), nullptr);
    EXPECT_EQ(this->mDevice->GetProgramCount(), 0u);
    for (int i = 0; i < context.GetUnitCount(); ++i) {
        EXPECT_EQ(context.GetUnitTexture(i), nullptr);
    }
    {
        ScopedGLCallLog calls;
        v::VertexBuffer* blue = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {0, 0, 255, 255}));
        this->Draw(this->State(blue));
        EXPECT_EQ(GLCallLog::Count("glUseProgram"), 1u);
        EXPECT_EQ(GLCallLog::Count("glBindBuffer", GL_ARRAY_BUFFER), 1u);
        EXPECT_GE(GLCallLog::Count("glEnableVertexAttribArray"), 2u);
        EXPECT_EQ(GLCallLog::Count("glBindFramebuffer") + GLCallLog::Count("glBindFramebufferEXT"), 1u);
    }
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 0, 255, 255);

    // A render target that dies is unbound and its framebuffer dropped.
    auto* last = this->mTargets.back().get();
    ASSERT_NE(context.FindFramebuffer(&last->target), nullptr);
    context.SetRenderTarget(nullptr);
    this->mTargets.pop_back();
    EXPECT_EQ(context.GetBoundFramebuffer(), nullptr);
}

TYPED_TEST(GLRenderContext, ArraysOfAttributesTheDrawDoesNotReadAreDisabled) {
    auto& context = *this->mContext;
    this->PushTarget("gltest.rc.arrays");
    v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})),
                    this->MakeShader(gltest::TextureShader()));
    this->Draw(state);
    auto* program = context.GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    const std::int32_t uv = program->GetAttributeLocation("a_uv");
    ASSERT_GE(uv, 0);
    EXPECT_TRUE(context.IsAttributeArrayEnabled(uv));
    EXPECT_EQ(program->GetAttributeLocation("a_missing"), -1);

    // The same program with a layout without texture coordinates.
    v::VertexFormat noUV;
    noUV.AddAttribute("a_position", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::POSITION, 0,
                      false);
    noUV.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0, true);
    noUV.AddAttribute("a_missing", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                      false);
    state.vertexFormat = &noUV;
    ScopedGLCallLog calls;
    this->Draw(state);
    EXPECT_FALSE(context.IsAttributeArrayEnabled(uv));
    EXPECT_EQ(GLCallLog::Count("glDisableVertexAttribArray", uv), 1u);
    EXPECT_EQ(GLCallLog::Count("glVertexAttribPointer"), 2u);
}

TYPED_TEST(GLRenderContext, SamplersShareAUnitPerTextureAndSamplerState) {
    auto& context = *this->mContext;
    v::TextureResource* target = this->PushTarget("gltest.rc.units");
    v::TextureResource* resource = this->MemoryTexture("gltest.rc.units.source", v::TextureFormat::RGBA8, 2,
                                                       2, 4, std::vector<std::uint8_t>(16, 200));
    std::unique_ptr<v::Texture2D> first(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    std::unique_ptr<v::Texture2D> second(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    v::Shader* two = this->MakeShader(gltest::TwoTextureShader());
    two->SetParameterTexture("u_a", first.get());
    two->SetParameterTexture("u_b", first.get());
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})), two);
    this->Draw(state);
    auto* platform = this->mDevice->FindTexture2D(resource);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(context.GetUnitTexture(0), platform);
    EXPECT_EQ(context.GetUnitTexture(1), nullptr);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 200, 200, 200, 200);

    // Another sampler state over the same texture takes a second unit.
    second->GetSamplerState().magFilter = v::TextureMagFilter::NEAREST;
    two->SetParameterTexture("u_b", second.get());
    this->Draw(state);
    EXPECT_EQ(context.GetUnitTexture(0), platform);
    EXPECT_EQ(context.GetUnitTexture(1), platform);

    // Releasing the texture clears every unit that holds it.
    resource->Invalidate();
    EXPECT_EQ(context.GetUnitTexture(0), nullptr);
    EXPECT_EQ(context.GetUnitTexture(1), nullptr);
    EXPECT_EQ(this->mDevice->FindTexture2D(resource), nullptr);
    this->Draw(state);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 200, 200, 200, 200);
}

TYPED_TEST(GLRenderContext, ReleasesReachContextsThatAreNotCurrent) {
    auto& first = *this->mContext;
    this->PushTarget("gltest.rc.two");
    v::VertexBuffer* quad = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255}));
    this->Draw(this->State(quad));
    ASSERT_NE(first.GetBoundVertexBuffer(), nullptr);

    std::unique_ptr<typename TestFixture::Context> second(
        static_cast<typename TestFixture::Context*>(this->mDevice->CreateRenderContext(v::VarMap())));
    ASSERT_TRUE(second->BeginFrame());
    GLFWwindow* secondWindow = glfwGetCurrentContext();
    this->mVertices.clear();
    // The first context dropped its binding, and the second is still the current one.
    EXPECT_EQ(first.GetBoundVertexBuffer(), nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), secondWindow);
    second->EndFrame();
    second.reset();
    // A destroyed context is no thread's current one.
    EXPECT_EQ(v::RenderContext::GetCurrent(), nullptr);
    ASSERT_TRUE(first.BeginFrame());
}

TYPED_TEST(GLRenderContext, ClearWritesTheWindowBackBuffer) {
    auto& context = *this->mContext;
    GLFWwindow* window = glfwGetCurrentContext();
    glfwSetWindowSize(window, 32, 32);
    // The driver takes the new size of the window at the next buffer swap.
    context.Present();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    ASSERT_EQ(height, 32);
    context.SetViewport(0, 0, 32, 32);
    // Only the top left quarter, through the scissor.
    v::ClearState clear{};
    clear.scissor = {true, 0, 0, 16, 16};
    clear.flags = v::CLEAR_COLOR | v::CLEAR_DEPTH;
    clear.color[0] = 1.0f;
    clear.color[3] = 1.0f;
    clear.depth = 1.0;
    std::fill(std::begin(clear.colorMask), std::end(clear.colorMask), true);
    this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    context.Clear(clear);
    EXPECT_EQ(context.GetCommandsThisFrame(), 2u);
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rows come bottom first here: the top left quarter is at high y.
    GLTEST_EXPECT_RGBA(this->At(pixels, 4, 28, 32), 255, 0, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 28, 28, 32), 0, 0, 255, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 4, 4, 32), 0, 0, 255, 255);
    context.ApplyScissor({});
}

TYPED_TEST(GLRenderContext, GPUFrameTimeIsMeasuredOnlyWhenSwitchedOn) {
    auto& context = *this->mContext;
    context.EndFrame();
    {
        ScopedGLCallLog calls;
        ASSERT_TRUE(context.BeginFrame());
        context.EndFrame();
        EXPECT_EQ(GLCallLog::Count("glBeginQuery") + GLCallLog::Count("glEndQuery"), 0u);
        EXPECT_EQ(context.GetGPUFrameTime(), 0.0);
    }
    context.SetGPUTiming(true);
    ScopedGLCallLog calls;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(context.BeginFrame());
        context.EndFrame();
    }
    const bool measured = !v::IsGLES(TypeParam::kind) && context.GetCapabilities().timerQuery;
    EXPECT_EQ(GLCallLog::Count("glBeginQuery"), measured ? 3u : 0u);
    EXPECT_EQ(GLCallLog::Count("glEndQuery"), measured ? 3u : 0u);
    EXPECT_EQ(GLCallLog::CountPrefix("glGetQueryObjectui64v"), measured ? 3u : 0u);
    EXPECT_GE(context.GetGPUFrameTime(), 0.0);
    EXPECT_TRUE(std::isfinite(context.GetGPUFrameTime()));
    context.SetGPUTiming(false);
    ASSERT_TRUE(context.BeginFrame());
}

TYPED_TEST(GLRenderContext, FramebufferAttachesACleanTextureOnce) {
    auto& context = *this->mContext;
    v::TextureResource* resource = this->PushTarget("gltest.rc.attach");
    context.SetRenderTarget(nullptr);
    auto* texture = this->mDevice->GetTexture2D(resource);
    auto framebuffer = std::make_unique<typename TypeParam::Framebuffer>(this->mDevice);
    context.BindFramebuffer(framebuffer.get());
    ScopedGLCallLog calls;
    const auto attachments = [] {
        return GLCallLog::Count("glFramebufferTexture2D") + GLCallLog::Count("glFramebufferTexture2DEXT");
    };
    texture->SetDirty(false);
    framebuffer->AttachColorTexture(0, texture);
    framebuffer->AttachColorTexture(0, texture);
    EXPECT_EQ(attachments(), 1u);
    texture->SetDirty(true);
    framebuffer->AttachColorTexture(0, texture);
    framebuffer->AttachColorTexture(0, texture);
    EXPECT_EQ(attachments(), 3u);
    framebuffer->AttachColorTexture(0, nullptr);
    framebuffer->AttachColorTexture(0, nullptr);
    EXPECT_EQ(attachments(), 4u);
    context.BindFramebuffer(nullptr);
}

TYPED_TEST(GLRenderContext, DispatchWritesImagesWhereTheBackEndComputes) {
    auto& context = *this->mContext;
    const bool modern = TypeParam::kind == v::GLBackend::GL3 || TypeParam::kind == v::GLBackend::ES3;
    const bool compute =
        modern && context.GetCapabilities().shaderCompute && context.GetCapabilities().textureShaderStore;
    const gltest::ShaderTexts texts = {
        "void main() {}\n",
        "#version 430\nlayout(local_size_x = 1, local_size_y = 1) in;\n"
        "layout(rgba8) writeonly uniform image2D u_image;\n"
        "void main() { imageStore(u_image, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.0, 1.0)); }\n",
        "#version 310 es\nlayout(local_size_x = 1, local_size_y = 1) in;\n"
        "layout(rgba8, binding = 0) writeonly uniform highp image2D u_image;\n"
        "void main() { imageStore(u_image, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.0, 1.0)); }\n"};
    v::ShaderResource* resource = gltest::RegisterShader("gltest.compute", v::ShaderType::COMPUTE, texts,
                                                         {{"u_image", "", v::ShaderParameterType::IMAGE, 1}});
    v::Resources::GetInstance().AddTextureResource("gltest.rc.image", 0, v::TextureFormat::RGBA8, 16, 16, 4,
                                                   0, false, v::TextureResource::kFlagImmutableStorage);
    this->mTextureIds.push_back("gltest.rc.image");
    std::unique_ptr<v::Texture2D> image(v::Resources::GetInstance().GetTexture2D("gltest.rc.image"));
    image->SetImageAccess(1);
    v::Shader* shader = this->MakeShader(resource);
    ASSERT_TRUE(shader->SetParameterTexture("u_image", image.get()));
    v::DispatchState dispatch;
    dispatch.groupsX = 16;
    dispatch.groupsY = 16;
    dispatch.groupsZ = 1;
    dispatch.computeShader = shader;
    {
        ScopedGLCallLog calls;
        context.Dispatch(dispatch);
        if (!compute) {
            EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();
            return;
        }
        EXPECT_EQ(GLCallLog::Count("glBindImageTexture"), 1u);
        EXPECT_EQ(GLCallLog::Count("glDispatchCompute"), 1u);
        // Desktop OpenGL sets the image unit through the uniform; OpenGL ES through the binding.
        EXPECT_EQ(GLCallLog::Count("glUniform1iv"), TypeParam::kind == v::GLBackend::GL3 ? 1u : 0u);
    }
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    v::TextureResource* pixels = v::Resources::GetInstance().GetTextureResource("gltest.rc.image");
    const std::vector<std::uint8_t> read = this->ReadRGBA(pixels);
    GLTEST_EXPECT_RGBA(this->At(read, 0, 0), 255, 128, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(read, 15, 15), 255, 128, 0, 255);
}

} // namespace
