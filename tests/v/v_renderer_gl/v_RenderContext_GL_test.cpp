/*
 * Drives each back end's render context through real draws, clears, flushes and dispatches, and
 * judges it by pixels read back from textures or the window, by the OpenGL calls a ScopedGLCallLog
 * records, and by the context's own counters and cached state. The fixture hands every test a
 * context inside an open frame and ends a frame at tear-down, so a test that ends the frame or
 * works with a second context begins a frame on the first one again before it returns. Targets,
 * vertex buffers and shaders made through the fixture's helpers are used as plain pointers. A
 * render target made inside a test must be taken off the context before it goes out of scope.
 */
#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include "TestSupport.h"

#include <v_display/v_Display.h>
#include <v_settings/v_Log.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

testing::Environment* const kContextWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using gltest::GLCallLog;
using gltest::RGBA;
using gltest::ScopedGLCallLog;
using gltest::Vertex;

// Records what a logger writes while it lives.
class ContextLogCapture : public testsupport::LogCapture {
public:
    // Takes in messages down to debug level, so a test can look for any line the context logs.
    explicit ContextLogCapture(const std::string& name)
        : testsupport::LogCapture(name, Poco::Message::PRIO_DEBUG) {}
};

// A display of a given logical height and content scale, as the application sets one current
// while it renders a window.
class ScaledDisplay : public v::Display {
public:
    // Supplies just the two values the conversion to window pixels needs: the logical height, to
    // flip y, and the scale.
    ScaledDisplay(int width, int height, float scale) : Display(width, height, nullptr), mScale(scale) {}
    float GetScale() const override { return mScale; }
    // Empty because the test draws with the fixture's context.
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

    // The defaults fit gltest::Quad, whose four vertices form one triangle strip. The instance
    // count is fixed at 1; the instancing test calls the context directly.
    void Draw(const v::DrawState& state, v::PrimitiveType::Type primitive = v::PrimitiveType::TRIANGLE_STRIP,
              int first = 0, int count = 4) {
        mContext->Draw(primitive, first, count, state, 1);
    }

    // Whether a call is one the context must send for a draw whose state did not change.
    static bool IsDrawTimeCall(const gltest::GLCall& call) {
        if (call.name == "glVertexAttribPointer" || call.name.rfind("glDraw", 0) == 0) {
            // These two share the glDraw prefix but select colour buffers. They are framebuffer
            // state, which an unchanged draw must not send again.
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
    // The clear and the draw count as one command each. Only the draw adds elements, its four
    // vertices.
    EXPECT_EQ(this->mContext->GetCommandsThisFrame(), 2u);
    EXPECT_EQ(this->mContext->GetElementsThisFrame(), 4u);

    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    // Rows 7 and 8 lie on either side of the edge at clip space y 0, so an image that is upside
    // down or off by a row fails.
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
    // One buffer for both quads: the left one takes vertices 0 to 3, the right one 4 to 7.
    v::VertexBuffer vertices(8, sizeof(Vertex), v::BufferUsage::STATIC, 1);
    auto* v = static_cast<Vertex*>(vertices.Lock(1));
    std::copy(left.begin(), left.end(), v);
    std::copy(right.begin(), right.end(), v + 4);
    vertices.Unlock();
    v::IndexBuffer indices(12, 2, v::BufferUsage::STATIC, 1);
    // The second six indices refer to vertices 4 to 7, so only a draw that starts at index 6 shows
    // the right quad alone.
    const std::uint16_t list[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    std::memcpy(indices.Lock(1), list, sizeof(list));
    indices.Unlock();

    v::DrawState state = this->State(&vertices);
    state.indexBuffer = &indices;
    // The start is counted in indices, not bytes: with two-byte indices the driver needs the byte
    // offset 12. Taken as bytes, 6 would start at the fourth index and draw part of the left quad
    // too.
    this->Draw(state, v::PrimitiveType::TRIANGLES, 6, 6);

    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    // The left half still has the clear colour, so the first six indices were not used.
    GLTEST_EXPECT_RGBA(this->At(pixels, 2, 8), 0, 0, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 13, 8), 255, 0, 0, 255);
}

TYPED_TEST(GLRenderContext, RefusedDrawsLeaveTheCountersAlone) {
    v::TextureResource* target = this->PushTarget("gltest.rc.refused");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    v::VertexBuffer* quad = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255}));
    // Read after the clear, so that only the refused draws could change it.
    const std::uint64_t commands = this->mContext->GetCommandsThisFrame();
    {
        // Without a fragment shader nothing at all reaches the driver.
        ContextLogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) +
                              ".PdrRenderContext");
        ScopedGLCallLog calls;
        v::DrawState state = this->State(quad);
        // Slot 4 holds the fragment shader; slot 0 is the vertex shader.
        state.shaders[4] = nullptr;
        this->Draw(state);
        // The shader check has to come before any state is sent, or a refused draw would leave its
        // traces in the driver.
        EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();
        EXPECT_TRUE(log.Contains("Draw: No vertex/fragment shader set. Bailing!"));
    }
    {
        // Indices of three bytes: the state is applied, nothing is drawn.
        ContextLogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) +
                              ".PdrRenderContext");
        // OpenGL index types have one, two or four bytes, so three has no match.
        v::IndexBuffer indices(4, 3, v::BufferUsage::STATIC, 1);
        ScopedGLCallLog calls;
        v::DrawState state = this->State(quad);
        state.indexBuffer = &indices;
        this->Draw(state);
        EXPECT_TRUE(log.Contains("Index buffer elements of unsupported size!"));
        // Unlike the draw without a fragment shader, this one is refused only after its program is
        // bound.
        EXPECT_GE(GLCallLog::Count("glUseProgram"), 1u);
        // The two prefixes take in the instanced variants and their ARB and EXT names as well.
        EXPECT_EQ(GLCallLog::CountPrefix("glDrawArrays") + GLCallLog::CountPrefix("glDrawElements"), 0u);
    }
    EXPECT_EQ(this->mContext->GetCommandsThisFrame(), commands);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 0, 0, 255);
}

// The cache must send a setting when it differs from the last one sent, and hold back settings of
// a test that is switched off until the test is switched on.
TYPED_TEST(GLRenderContext, StateCacheSendsOnlyWhatChanged) {
    auto& context = *this->mContext;
    ScopedGLCallLog calls;
    v::RenderState state;

    // Init sent the defaults: nothing more to send.
    context.ApplyRenderState(state);
    EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();

    // One change to the state and the calls it may cause, as name and first argument in the order
    // they are sent. An empty list means the change must stay silent.
    struct Step {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*change)(v::RenderState&);
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    // The steps build on one state and depend on their order. GREATER is set while the depth test
    // is off and sends nothing; the next step switches the test on and has to send both glEnable
    // and the GL_GREATER held back until then.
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
             // The values are enabled, x, y, width and height. The x of 1 reappears as the first
             // argument of glScissor once the scissor is switched on.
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
        // Stops the test on a different count, because the loop below indexes the log by the
        // expected list.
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
    // The first application also switches the offset on. It is cleared from the log so that only
    // the repeated glPolygonOffset is counted.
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
    // Declared before the target, which keeps only a pointer to it, so it is destroyed after the
    // target.
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D("gltest.rc.tall"));
    v::RenderTarget target;
    target.SetColorTexture(0, handle.get(), true);
    context.PushRenderTarget(&target);
    context.SetViewport(0, 0, 100, 50);
    context.ApplyViewport();
    // Viewports come in with y from the top, while OpenGL counts from the bottom: 256 - 0 - 50 =
    // 206.
    EXPECT_EQ(std::vector<std::int32_t>(context.GetCachedViewport(), context.GetCachedViewport() + 4),
              (std::vector<std::int32_t>{0, 206, 100, 50}));
    // Goes back to the window. The target is a local object, so the context must not keep it.
    context.SetRenderTarget(nullptr);

    // The window of a display of height 600 at scale 2.
    ScaledDisplay display(800, 600, 2.0f);
    v::Display::SetCurrent(&display);
    context.ApplyViewport();
    // Flipped in logical units and then scaled: y is (600 - 0 - 50) * 2 = 1100, and the size of
    // 100 by 50 becomes 200 by 100.
    EXPECT_EQ(std::vector<std::int32_t>(context.GetCachedViewport(), context.GetCachedViewport() + 4),
              (std::vector<std::int32_t>{0, 1100, 200, 100}));
    {
        ScopedGLCallLog calls;
        // The converted rectangle is the one already sent, so no call may follow.
        context.ApplyViewport();
        EXPECT_EQ(GLCallLog::Count("glViewport"), 0u);
        context.ApplyScissor({true, 10, 20, 30, 40});
        EXPECT_EQ(GLCallLog::Count("glScissor"), 1u);
    }
    // The cache holds the converted rectangle, not the one passed in.
    const v::ScissorState& scissor = context.GetCachedRenderState().scissor;
    // x is 10 * 2 = 20, y is (600 - 20 - 40) * 2 = 1080, and the size of 30 by 40 becomes 60 by
    // 80.
    EXPECT_EQ(std::vector<std::int32_t>({scissor.x, scissor.y, scissor.width, scissor.height}),
              (std::vector<std::int32_t>{20, 1080, 60, 80}));
    // The display lives on the stack, so it must not stay current after this test.
    v::Display::SetCurrent(nullptr);
    // A default scissor state is disabled; this switches the scissor test off again.
    context.ApplyScissor({});
}

TYPED_TEST(GLRenderContext, RepeatedDrawSendsOnlyAttributePointersAndTheDraw) {
    // Set before the first draw, so that the viewport is sent with that draw and not with the
    // recorded one.
    this->mContext->SetViewport(0, 0, 2, 2);
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})));
    // Fills the caches: program, buffers, render state and parameters are sent here.
    this->Draw(state);
    ScopedGLCallLog calls;
    this->Draw(state);
    for (const gltest::GLCall& call : GLCallLog::Calls()) {
        EXPECT_TRUE(TestFixture::IsDrawTimeCall(call)) << call.name << " in " << GLCallLog::Names();
    }
    // The loop above would also accept an empty log, so this makes sure that the second draw took
    // place.
    EXPECT_EQ(GLCallLog::CountPrefix("glDrawArrays"), 1u);
}

TYPED_TEST(GLRenderContext, ParameterValuesAreSentOnlyWhenTheyChange) {
    v::TextureResource* target = this->PushTarget("gltest.rc.uniforms");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    // Covers the left half only, so that the moved quad of the last draw does not hide the first
    // result.
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 0.0f, 1.0f, {255, 255, 255, 255})));
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The value is stored in the shader object and reaches the driver with the next draw.
    this->mColorShader->SetParameterFloat4("u_tint", half);
    {
        // A new program sends every parameter the draw supplies once.
        ScopedGLCallLog calls;
        this->Draw(state);
        // One call for u_tint, a vec4, and one for u_offset, a vec2.
        EXPECT_EQ(GLCallLog::Count("glUniform4fv"), 1u);
        EXPECT_EQ(GLCallLog::Count("glUniform2fv"), 1u);
        GLCallLog::Clear();
        this->Draw(state);
        // The second draw finds both values unchanged and sends no uniform at all.
        EXPECT_EQ(GLCallLog::CountPrefix("glUniform"), 0u);
        // Moving the quad into the right half changes one value.
        const float offset[2] = {1.0f, 0.0f};
        // Clip space is 2 wide, so an offset of 1 moves the quad from x -1..0 to 0..1.
        this->mVertexShader->SetParameterFloat2("u_offset", offset);
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        this->mColorShader->SetParameterFloat4("u_tint", green);
        GLCallLog::Clear();
        this->Draw(state);
        // Each changed parameter is sent once: two changes, two calls of different types.
        EXPECT_EQ(GLCallLog::Count("glUniform2fv"), 1u);
        EXPECT_EQ(GLCallLog::Count("glUniform4fv"), 1u);
    }
    const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
    // 0.5 * 255 is 127.5, which is stored as 128. Column 3 was drawn with the grey tint and column
    // 12 with the green one.
    GLTEST_EXPECT_RGBA(this->At(pixels, 3, 8), 128, 128, 128, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 12, 8), 0, 255, 0, 255);
}

TYPED_TEST(GLRenderContext, ReleasesLeaveNoStaleBindings) {
    auto& context = *this->mContext;
    v::TextureResource* target = this->PushTarget("gltest.rc.release");
    this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
    // Owned by the test and not by the fixture, so that the test decides when the buffer dies.
    auto red =
        std::make_unique<v::VertexBuffer>(4, static_cast<int>(sizeof(Vertex)), v::BufferUsage::DYNAMIC, 1);
    const auto redQuad = gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 0, 0, 255});
    std::memcpy(red->Lock(1), redQuad.data(), sizeof(redQuad));
    red->Unlock();
    this->Draw(this->State(red.get()));
    // Without this the check for null after the reset would prove nothing.
    ASSERT_NE(context.GetBoundVertexBuffer(), nullptr);

    // A dying buffer is unbound; a new one (perhaps at the same address) is bound and filled.
    red.reset();
    // If the old pointer stayed in the cache, a new buffer at the same address would look bound
    // already and the draw would skip the binding.
    EXPECT_EQ(context.GetBoundVertexBuffer(), nullptr);
    v::VertexBuffer* green = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {0, 255, 0, 255}));
    this->Draw(this->State(green));
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 255, 0, 255);

    // After releasing everything the next draw binds program, buffer, arrays and framebuffer again.
    this->mDevice->ReleaseAll();
    // The context's caches are plain pointers to objects the device owned. Each must be null now,
    // or the next draw would compare against freed memory.
    EXPECT_EQ(context.GetCurrentProgram(), nullptr);
    EXPECT_EQ(context.GetBoundFramebuffer(), nullptr);
    // Framebuffers are looked up by render target. The target itself is still alive, only its
    // framebuffer is gone.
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
        // One binding serves both the upload and the draw, because a buffer that was just filled
        // stays bound.
        EXPECT_EQ(GLCallLog::Count("glBindBuffer", GL_ARRAY_BUFFER), 1u);
        // At least the position and the colour array are switched on again.
        EXPECT_GE(GLCallLog::Count("glEnableVertexAttribArray"), 2u);
        // A back end uses either the core or the EXT entry point, so the sum must be one.
        EXPECT_EQ(GLCallLog::Count("glBindFramebuffer") + GLCallLog::Count("glBindFramebufferEXT"), 1u);
    }
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 0, 255, 255);

    // A render target that dies is unbound and its framebuffer dropped.
    auto* last = this->mTargets.back().get();
    // The draw above made a framebuffer for the target again, so there is something to drop.
    ASSERT_NE(context.FindFramebuffer(&last->target), nullptr);
    context.SetRenderTarget(nullptr);
    // Destroys the target that last points to, so last must not be used from here on.
    this->mTargets.pop_back();
    EXPECT_EQ(context.GetBoundFramebuffer(), nullptr);
}

TYPED_TEST(GLRenderContext, ArraysOfAttributesTheDrawDoesNotReadAreDisabled) {
    auto& context = *this->mContext;
    this->PushTarget("gltest.rc.arrays");
    // The texture shader reads a_uv. A shader that did not could lose the attribute when the
    // program is linked, and there would be no location to test.
    v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})),
                    this->MakeShader(gltest::TextureShader()));
    this->Draw(state);
    auto* program = context.GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    const std::int32_t uv = program->GetAttributeLocation("a_uv");
    ASSERT_GE(uv, 0);
    // The first layout has texture coordinates, so their array is on before the layout changes.
    EXPECT_TRUE(context.IsAttributeArrayEnabled(uv));
    // A name the program does not have gives -1, which the draw below relies on to skip a_missing.
    EXPECT_EQ(program->GetAttributeLocation("a_missing"), -1);

    // The same program with a layout without texture coordinates.
    v::VertexFormat noUV;
    noUV.AddAttribute("a_position", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::POSITION, 0,
                      false);
    noUV.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0, true);
    // In the layout but not in the program: it must be passed over without a call.
    noUV.AddAttribute("a_missing", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                      false);
    // The state keeps only a pointer, so the format has to outlive the draw.
    state.vertexFormat = &noUV;
    ScopedGLCallLog calls;
    this->Draw(state);
    // An array left enabled would still be fetched with the pointer of the earlier layout, which
    // does not fit this draw.
    EXPECT_FALSE(context.IsAttributeArrayEnabled(uv));
    EXPECT_EQ(GLCallLog::Count("glDisableVertexAttribArray", uv), 1u);
    // Three attributes in the layout, two pointers sent: a_position and a_color.
    EXPECT_EQ(GLCallLog::Count("glVertexAttribPointer"), 2u);
}

TYPED_TEST(GLRenderContext, SamplersShareAUnitPerTextureAndSamplerState) {
    auto& context = *this->mContext;
    v::TextureResource* target = this->PushTarget("gltest.rc.units");
    v::TextureResource* resource = this->MemoryTexture("gltest.rc.units.source", v::TextureFormat::RGBA8, 2,
                                                       2, 4, std::vector<std::uint8_t>(16, 200));
    // Two handles over one resource. They share the texture, but each carries a sampler state of
    // its own.
    std::unique_ptr<v::Texture2D> first(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    std::unique_ptr<v::Texture2D> second(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    v::Shader* two = this->MakeShader(gltest::TwoTextureShader());
    two->SetParameterTexture("u_a", first.get());
    // Both parameters use the same handle, so texture and sampler state agree and one unit serves
    // both.
    two->SetParameterTexture("u_b", first.get());
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})), two);
    this->Draw(state);
    auto* platform = this->mDevice->FindTexture2D(resource);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(context.GetUnitTexture(0), platform);
    // A second unit in use would mean that the sampler states were not compared.
    EXPECT_EQ(context.GetUnitTexture(1), nullptr);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 200, 200, 200, 200);

    // Another sampler state over the same texture takes a second unit.
    second->GetSamplerState().magFilter = v::TextureMagFilter::NEAREST;
    // The handles now differ in magFilter only. That is enough to part them: u_a and u_b read the
    // same texture through two units with different filtering.
    two->SetParameterTexture("u_b", second.get());
    this->Draw(state);
    EXPECT_EQ(context.GetUnitTexture(0), platform);
    EXPECT_EQ(context.GetUnitTexture(1), platform);

    // Releasing the texture clears every unit that holds it.
    resource->Invalidate();
    // Both units held the same texture, so clearing only the first match would leave a stale
    // pointer in unit 1. The variable platform must not be used any more.
    EXPECT_EQ(context.GetUnitTexture(0), nullptr);
    EXPECT_EQ(context.GetUnitTexture(1), nullptr);
    EXPECT_EQ(this->mDevice->FindTexture2D(resource), nullptr);
    // The device no longer knows the texture, so this draw has to create it again from the
    // resource's memory.
    this->Draw(state);
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 200, 200, 200, 200);
}

TYPED_TEST(GLRenderContext, ReleasesReachContextsThatAreNotCurrent) {
    auto& first = *this->mContext;
    this->PushTarget("gltest.rc.two");
    v::VertexBuffer* quad = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255}));
    this->Draw(this->State(quad));
    // Makes sure the first context holds the buffer before it is destroyed.
    ASSERT_NE(first.GetBoundVertexBuffer(), nullptr);

    // The device returns its general context type; the cast gives access to the back end's own
    // members. The caller owns the context.
    std::unique_ptr<typename TestFixture::Context> second(
        static_cast<typename TestFixture::Context*>(this->mDevice->CreateRenderContext(v::VarMap())));
    // Beginning a frame makes the second context current, so the release below happens while the
    // first is not.
    ASSERT_TRUE(second->BeginFrame());
    GLFWwindow* secondWindow = glfwGetCurrentContext();
    // Destroys the vertex buffers, including the one quad points to.
    this->mVertices.clear();
    // The first context dropped its binding, and the second is still the current one.
    EXPECT_EQ(first.GetBoundVertexBuffer(), nullptr);
    // Telling the first context about the release must not leave it current, or the second would
    // go on drawing into the wrong window.
    EXPECT_EQ(glfwGetCurrentContext(), secondWindow);
    second->EndFrame();
    // Destroyed only after its frame has ended.
    second.reset();
    // A destroyed context is no thread's current one.
    EXPECT_EQ(v::RenderContext::GetCurrent(), nullptr);
    // Makes the first context current again and gives tear-down a frame to end.
    ASSERT_TRUE(first.BeginFrame());
}

// Work between two parts of a frame may draw with another context; Resume makes the frame's
// context current again, and drawing goes on with it.
TYPED_TEST(GLRenderContext, ResumeMakesTheContextCurrentAgainInsideAFrame) {
    auto& first = *this->mContext;
    GLFWwindow* firstWindow = glfwGetCurrentContext();
    std::unique_ptr<typename TestFixture::Context> second(
        static_cast<typename TestFixture::Context*>(this->mDevice->CreateRenderContext(v::VarMap())));
    ASSERT_TRUE(second->BeginFrame());
    // Without a real switch the calls to Resume below would have nothing to undo.
    ASSERT_NE(glfwGetCurrentContext(), firstWindow);
    // The frame of the first context is still open, so it is resumed and not begun a second time.
    first.Resume();
    EXPECT_EQ(glfwGetCurrentContext(), firstWindow);
    // Two records have to agree: the context GLFW holds current and the one RenderContext reports.
    EXPECT_EQ(v::RenderContext::GetCurrent(), &first);
    // The fixture's helpers work on the first context, so pushing a target and drawing show that
    // it is usable again.
    v::TextureResource* target = this->PushTarget("gltest.rc.resume");
    v::VertexBuffer* quad = this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {10, 20, 30, 255}));
    this->Draw(this->State(quad));
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 10, 20, 30, 255);
    // The second context has to be current again before its own frame is ended.
    second->Resume();
    second->EndFrame();
    second.reset();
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
    // The flip of the scissor rectangle depends on the height, so a window that did not take the
    // size would make the checks below meaningless.
    ASSERT_EQ(height, 32);
    context.SetViewport(0, 0, 32, 32);
    // Only the top left quarter, through the scissor.
    v::ClearState clear{};
    // The rectangle counts from the top: y 0 and height 16 in a window 32 high become rows 16 to
    // 31 as OpenGL counts them.
    clear.scissor = {true, 0, 0, 16, 16};
    clear.flags = v::CLEAR_COLOR | v::CLEAR_DEPTH;
    clear.color[0] = 1.0f;
    clear.color[3] = 1.0f;
    clear.depth = 1.0;
    // A channel whose mask is false is not written by the clear, so each one is set.
    std::fill(std::begin(clear.colorMask), std::end(clear.colorMask), true);
    // The whole window turns blue first. The red clear then leaves three quarters of it alone.
    this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    context.Clear(clear);
    // Each of the two clears counts as one command.
    EXPECT_EQ(context.GetCommandsThisFrame(), 2u);
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    // No render target is set, so this reads the window's back buffer, before any swap could
    // change it.
    glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rows come bottom first here: the top left quarter is at high y.
    GLTEST_EXPECT_RGBA(this->At(pixels, 4, 28, 32), 255, 0, 0, 255);
    // The top right and then the bottom left quarter: one shows the limit in x, the other the
    // limit in y.
    GLTEST_EXPECT_RGBA(this->At(pixels, 28, 28, 32), 0, 0, 255, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 4, 4, 32), 0, 0, 255, 255);
    // Switches the scissor off again after the clear that used it.
    context.ApplyScissor({});
}

TYPED_TEST(GLRenderContext, FlushHandsTheFrameToTheDriverAndTellsWhenItIsCarriedOut) {
    auto& context = *this->mContext;
    // Fences come with desktop OpenGL 3.2 or GL_ARB_sync and with OpenGL ES 3.
    const bool fences = context.GetCapabilities().fenceSync;
    EXPECT_EQ(fences, TypeParam::kind != v::GLBackend::ES2);
    // Gives the driver some work to carry out.
    this->ClearTo(0.0f, 1.0f, 0.0f, 1.0f);
    ScopedGLCallLog calls;
    context.Flush();
    EXPECT_EQ(GLCallLog::Count("glFlush"), 1u);
    // Without fences the flush still happens, and IsFlushFinished must still come to true, since
    // the wait below runs on all back ends.
    EXPECT_EQ(GLCallLog::Count("glFenceSync"), fences ? 1u : 0u);
    // The driver carries the frame out on its own: some look before a generous deadline sees it done.
    EXPECT_TRUE(testsupport::RepeatUntil([] {}, [&] { return context.IsFlushFinished(); },
                                         "the driver to carry out the flushed frame"));
    // The fence is deleted as soon as it is seen to have passed, so none pile up over the frames.
    EXPECT_EQ(GLCallLog::Count("glDeleteSync"), fences ? 1u : 0u);
    // A passed fence is not asked about again.
    GLCallLog::Clear();
    // The answer is remembered: it stays true until the next flush without another look at the
    // driver.
    EXPECT_TRUE(context.IsFlushFinished());
    EXPECT_EQ(GLCallLog::Count("glClientWaitSync"), 0u);
}

TYPED_TEST(GLRenderContext, GPUFrameTimeIsMeasuredOnlyWhenSwitchedOn) {
    auto& context = *this->mContext;
    // The fixture's frame began with timing off. Ending it first lets the counts below cover whole
    // frames only.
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
    // One query begins and one ends in each frame, which makes three of each.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(context.BeginFrame());
        context.EndFrame();
    }
    // OpenGL ES back ends measure nothing, and neither does a desktop driver without timer
    // queries.
    const bool measured = !v::IsGLES(TypeParam::kind) && context.GetCapabilities().timerQuery;
    EXPECT_EQ(GLCallLog::Count("glBeginQuery"), measured ? 3u : 0u);
    EXPECT_EQ(GLCallLog::Count("glEndQuery"), measured ? 3u : 0u);
    // The prefix covers the EXT name too. Each frame asks for a result once and does not poll in a
    // loop.
    EXPECT_EQ(GLCallLog::CountPrefix("glGetQueryObjectui64v"), measured ? 3u : 0u);
    // The time depends on the driver and may still be 0, so only its range is checked.
    EXPECT_GE(context.GetGPUFrameTime(), 0.0);
    EXPECT_TRUE(std::isfinite(context.GetGPUFrameTime()));
    context.SetGPUTiming(false);
    ASSERT_TRUE(context.BeginFrame());
}

TYPED_TEST(GLRenderContext, FramebufferAttachesACleanTextureOnce) {
    auto& context = *this->mContext;
    v::TextureResource* resource = this->PushTarget("gltest.rc.attach");
    // Takes the pushed target off the context, so that the calls counted below come from the
    // test's own framebuffer.
    context.SetRenderTarget(nullptr);
    auto* texture = this->mDevice->GetTexture2D(resource);
    auto framebuffer = std::make_unique<typename TypeParam::Framebuffer>(this->mDevice);
    // OpenGL attaches textures to whichever framebuffer is bound, so it is bound before anything
    // is attached.
    context.BindFramebuffer(framebuffer.get());
    ScopedGLCallLog calls;
    // Adds both names, since back ends differ in the one they use.
    const auto attachments = [] {
        return GLCallLog::Count("glFramebufferTexture2D") + GLCallLog::Count("glFramebufferTexture2DEXT");
    };
    texture->SetDirty(false);
    framebuffer->AttachColorTexture(0, texture);
    framebuffer->AttachColorTexture(0, texture);
    // The second attachment names the same clean texture in the same slot and is left out.
    EXPECT_EQ(attachments(), 1u);
    texture->SetDirty(true);
    framebuffer->AttachColorTexture(0, texture);
    framebuffer->AttachColorTexture(0, texture);
    // While the texture is dirty each attachment goes through, also a repeated one: 1 + 2 = 3.
    EXPECT_EQ(attachments(), 3u);
    framebuffer->AttachColorTexture(0, nullptr);
    framebuffer->AttachColorTexture(0, nullptr);
    // Detaching is sent once, and the second null changes nothing: 3 + 1 = 4.
    EXPECT_EQ(attachments(), 4u);
    // Unbound before the unique_ptr destroys the framebuffer.
    context.BindFramebuffer(nullptr);
}

// A target the driver cannot draw into (a depth format as its colour texture) is reported once, not
// once per operation, and left alone by clears and draws; a complete one after it draws as usual.
TYPED_TEST(GLRenderContext, IncompleteRenderTargetIsLoggedAndNotDrawnInto) {
    auto& context = *this->mContext;
    // Set up before the target is pushed, so that a report at any point of its use is caught.
    ContextLogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) + ".PdrRenderContext");
    this->PushTarget("gltest.rc.incomplete", v::TextureFormat::DEPTH16);
    {
        ScopedGLCallLog calls;
        // One clear and two draws: three operations that each meet the incomplete target.
        this->ClearTo(1.0f, 0.0f, 0.0f, 1.0f);
        this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 0, 0, 255}))));
        this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {0, 255, 0, 255}))));
        EXPECT_EQ(GLCallLog::Count("glClear"), 0u) << GLCallLog::Names();
        // The prefix also matches the two calls that select draw buffers, which may well be sent
        // here, so they are taken off.
        const std::size_t draws = GLCallLog::CountPrefix("glDraw") - GLCallLog::Count("glDrawBuffer") -
                                  GLCallLog::Count("glDrawBuffers");
        EXPECT_EQ(draws, 0u) << GLCallLog::Names();
        EXPECT_GE(GLCallLog::Count("glCheckFramebufferStatus") +
                      GLCallLog::Count("glCheckFramebufferStatusEXT"),
                  1u);
    }
    // Refused operations do not count as commands.
    EXPECT_EQ(context.GetCommandsThisFrame(), 0u);
    int reports = 0;
    for (const std::string& line : log.Lines()) {
        reports += line.find("is incomplete: nothing is drawn into it") != std::string::npos ? 1 : 0;
    }
    // One report for three operations, so the result of the check has to be remembered with the
    // framebuffer.
    EXPECT_EQ(reports, 1);

    v::TextureResource* complete = this->PushTarget("gltest.rc.complete");
    this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, 0.0f, 1.0f, 1.0f, {255, 0, 0, 255}))));
    // One clear and one draw, counted from zero: the refusals before have left nothing behind.
    EXPECT_EQ(context.GetCommandsThisFrame(), 2u);
    const std::vector<std::uint8_t> pixels = this->ReadRGBA(complete);
    GLTEST_EXPECT_RGBA(this->At(pixels, 3, 3), 255, 0, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(pixels, 3, 12), 0, 0, 255, 255);
}

// Three colour outputs into a target of three slots: each enabled slot gets the output of its own
// index, a disabled slot keeps what it held (the clear before), also when it lies between enabled
// ones.
TYPED_TEST(GLRenderContext, ColourSlotsTakeTheirOwnOutputsAndDisabledSlotsKeepTheirPixels) {
    auto& context = *this->mContext;
    // The OpenGL ES 2.0 back end has one colour slot and sends no draw buffers.
    if (TypeParam::kind == v::GLBackend::ES2 || context.GetCapabilities().maxDrawBuffers < 3) {
        GTEST_SKIP() << "one colour slot on this back end";
    }
    // One text per shader language. Each writes red, green and blue to outputs 0, 1 and 2, in the
    // order of the colours array below.
    const gltest::ShaderTexts outputs = {
        "#version 120\nvoid main() {\n"
        "  gl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);\n"
        "  gl_FragData[1] = vec4(0.0, 1.0, 0.0, 1.0);\n"
        "  gl_FragData[2] = vec4(0.0, 0.0, 1.0, 1.0);\n}\n",
        "#version 150\nvoid main() {\n"
        "  gl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);\n"
        "  gl_FragData[1] = vec4(0.0, 1.0, 0.0, 1.0);\n"
        "  gl_FragData[2] = vec4(0.0, 0.0, 1.0, 1.0);\n}\n",
        "#version 300 es\nprecision mediump float;\nlayout(location = 0) out vec4 o0;\n"
        "layout(location = 1) out vec4 o1;\nlayout(location = 2) out vec4 o2;\n"
        "void main() { o0 = vec4(1.0, 0.0, 0.0, 1.0); o1 = vec4(0.0, 1.0, 0.0, 1.0); "
        "o2 = vec4(0.0, 0.0, 1.0, 1.0); }\n"};
    v::Shader* shader =
        this->MakeShader(gltest::RegisterShader("gltest.mrt", v::ShaderType::FRAGMENT, outputs, {}));
    const RGBA colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    struct Case {
        const char* name;
        bool enabled[3];
    };
    // In the case with the middle slot disabled, slot 2 must become blue. Packing the enabled
    // slots together would hand it output 1, which is green.
    const Case cases[] = {
        {"all enabled", {true, true, true}},
        {"middle disabled", {true, false, true}},
        {"only the middle", {false, true, false}},
        {"only the last", {false, false, true}},
    };
    v::Resources& resources = v::Resources::GetInstance();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v::RenderTarget target;
        std::unique_ptr<v::Texture2D> handles[3];
        v::TextureResource* textures[3];
        for (int slot = 0; slot < 3; ++slot) {
            // Unique per case and slot: the last slot of the second case is "gltest.rc.mrt1.2".
            const std::string id = "gltest.rc.mrt" + std::to_string(n) + "." + std::to_string(slot);
            resources.AddTextureResource(id, 0, v::TextureFormat::RGBA8, TestFixture::kSize,
                                         TestFixture::kSize, 4, 1, false, 0);
            this->mTextureIds.push_back(id);
            textures[slot] = resources.GetTextureResource(id);
            handles[slot].reset(resources.GetTexture2D(id));
            target.SetColorTexture(slot, handles[slot].get(), true);
        }
        ++n;
        context.PushRenderTarget(&target);
        context.SetViewport(0, 0, TestFixture::kSize, TestFixture::kSize);
        // Cleared while all three slots are enabled, so each holds 0.25 * 255, about 64, before
        // the draw.
        this->ClearTo(0.25f, 0.25f, 0.25f, 1.0f);
        for (int slot = 0; slot < 3; ++slot) {
            // Switched after the target was pushed and cleared, so the draw has to notice the
            // change on a target that is already bound.
            target.SetColorTextureEnabled(slot, c.enabled[slot]);
        }
        this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})),
                               shader));
        // The target and its handles end with this pass of the loop, so the context lets go of
        // them first.
        context.SetRenderTarget(nullptr);
        for (int slot = 0; slot < 3; ++slot) {
            const RGBA at = this->At(this->ReadRGBA(textures[slot]), 5, 5);
            // An enabled slot shows the output of its own index, a disabled one still the grey of
            // the clear.
            const RGBA want = c.enabled[slot] ? colours[slot] : RGBA{64, 64, 64, 255};
            SCOPED_TRACE(slot);
            GLTEST_EXPECT_RGBA(at, want.r, want.g, want.b, want.a);
        }
    }
}

// Targets of formats beyond 8-bit RGBA take a draw and give it back; an sRGB target stores the
// drawn linear colour encoded (desktop back ends switch the conversion on for it).
TYPED_TEST(GLRenderContext, TargetsOfEveryColourFormatTakeADraw) {
    constexpr bool kES = v::IsGLES(TypeParam::kind);
    // The colour drawn, the colour expected on reading back, the difference allowed per channel,
    // and whether the OpenGL ES back ends take part.
    struct Case {
        v::TextureFormat::Type format;
        RGBA drawn;
        RGBA stored;
        int tolerance;
        bool onES;
    };
    // The formats with four, five or one bit per channel are tested with 0 and 255 only, which
    // they hold exactly, so they need no tolerance.
    const Case cases[] = {
        {v::TextureFormat::RGBA8, {255, 0, 255, 255}, {255, 0, 255, 255}, 0, true},
        {v::TextureFormat::RGBA4, {255, 0, 255, 255}, {255, 0, 255, 255}, 0, true},
        {v::TextureFormat::RGB5_A1, {0, 255, 255, 255}, {0, 255, 255, 255}, 0, true},
        {v::TextureFormat::RGBA16F, {255, 128, 0, 255}, {255, 128, 0, 255}, 1, false},
        {v::TextureFormat::RGBA32F, {255, 128, 0, 255}, {255, 128, 0, 255}, 1, false},
        // Linear 128/255 is sRGB 188. OpenGL 2.1 decodes sRGB texels again when it reads a texture
        // back, so there the read gives the drawn value.
        {v::TextureFormat::SRGB8_ALPHA8,
         {128, 128, 128, 255},
         TypeParam::kind == v::GLBackend::GL2 ? RGBA{128, 128, 128, 255} : RGBA{188, 188, 188, 255},
         2,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        if (kES && !c.onES) {
            continue;
        }
        v::TextureResource* target = this->PushTarget("gltest.rc.format" + std::to_string(n++), c.format);
        // Alpha is cleared to 0, so an alpha of 255 must come from the draw.
        this->ClearTo(0.0f, 0.0f, 0.0f, 0.0f);
        this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, c.drawn))));
        this->mContext->SetRenderTarget(nullptr);
        const RGBA at = this->At(this->ReadRGBA(target), 7, 7);
        EXPECT_NEAR(at.r, c.stored.r, c.tolerance);
        EXPECT_NEAR(at.g, c.stored.g, c.tolerance);
        EXPECT_NEAR(at.b, c.stored.b, c.tolerance);
        EXPECT_NEAR(at.a, c.stored.a, c.tolerance);
    }
}

// A depth texture on the target makes the depth test count: a second quad at the same depth fails
// LESS and passes LEQUAL; without a depth attachment every fragment passes.
TYPED_TEST(GLRenderContext, DepthAttachmentDecidesTheDepthTest) {
    auto& context = *this->mContext;
    if (!context.GetCapabilities().textureDepth) {
        GTEST_SKIP() << "no depth textures on this back end";
    }
    struct Case {
        const char* name;
        bool depth;
        v::CompareFunction::Type compare;
        RGBA expected;
    };
    // Red is drawn first and green second, so green shows that the second quad passed the test and
    // red that it failed.
    const Case cases[] = {
        {"depth, less", true, v::CompareFunction::LESS, {255, 0, 0, 255}},
        {"depth, less or equal", true, v::CompareFunction::LEQUAL, {0, 255, 0, 255}},
        {"no depth attachment", false, v::CompareFunction::LESS, {0, 255, 0, 255}},
    };
    v::Resources& resources = v::Resources::GetInstance();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "gltest.rc.depth" + std::to_string(n++);
        v::TextureResource* colour = this->PushTarget(id);
        std::unique_ptr<v::Texture2D> depth;
        if (c.depth) {
            resources.AddTextureResource(id + ".z", 0, v::TextureFormat::DEPTH24, TestFixture::kSize,
                                         TestFixture::kSize, 1, 1, false, 0);
            this->mTextureIds.push_back(id + ".z");
            depth.reset(resources.GetTexture2D(id + ".z"));
            // Attaches to the target PushTarget has just made current, before it is cleared.
            context.GetRenderTarget()->SetDepthTexture(depth.get());
        }
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR | v::CLEAR_DEPTH;
        // 1.0 is the far end of the depth range, so the first quad passes with LESS.
        clear.depth = 1.0;
        // OpenGL's depth clear obeys the depth mask; with writes off the depth texture would keep
        // undefined contents.
        clear.depthWrite = true;
        for (bool& m : clear.colorMask) {
            m = true;
        }
        context.Clear(clear);
        for (const RGBA colour : {RGBA{255, 0, 0, 255}, RGBA{0, 255, 0, 255}}) {
            v::DrawState state = this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, colour)));
            state.renderState.depth.enabled = true;
            state.renderState.depth.compare = c.compare;
            // Red has to leave its depth behind. Otherwise green would be compared with the
            // cleared 1.0 and pass LESS as well.
            state.renderState.depthWrite = true;
            this->Draw(state);
        }
        // The depth handle dies at the end of this pass while the fixture keeps the target, so it
        // is detached first.
        context.GetRenderTarget()->SetDepthTexture(nullptr);
        context.SetRenderTarget(nullptr);
        GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(colour), 8, 8), c.expected.r, c.expected.g, c.expected.b,
                           c.expected.a);
    }
}

// A stage binds at most its sampler limit less one: with as many samplers declared as the fragment
// stage has units, the last one is left unbound (and samples unit 0); with one fewer it is bound.
TYPED_TEST(GLRenderContext, FragmentStageBindsOneSamplerFewerThanItsLimit) {
    auto& context = *this->mContext;
    const int limit = context.GetCapabilities().maxTextureUnitsFragment;
    // The second case declares one sampler fewer and still needs at least one.
    ASSERT_GE(limit, 2);
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    this->MemoryTexture("gltest.rc.limit.white", v::TextureFormat::RGBA8, 4, 4, 4, white);
    std::unique_ptr<v::Texture2D> whiteHandle(
        v::Resources::GetInstance().GetTexture2D("gltest.rc.limit.white"));
    struct Case {
        int declared;
        bool lastBound;
    };
    // The unbound case first: nothing is bound on unit 0 yet, which then samples as black.
    const Case cases[] = {{limit, false}, {limit - 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        // Only the last sampler is read by the shader. With a limit of 16 that is s15 in the first
        // case and s14 in the second.
        const std::string last = "s" + std::to_string(c.declared - 1);
        std::string uniforms;
        std::vector<v::ShaderParameterDesc> parameters;
        for (int i = 0; i < c.declared; ++i) {
            uniforms += "uniform sampler2D s" + std::to_string(i) + ";\n";
            // Each sampler is listed as a parameter of the shader, also those its code never
            // reads.
            parameters.push_back({"s" + std::to_string(i), "", v::ShaderParameterType::SAMPLER, 1});
        }
        const std::string gl2 = "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\n"
                                "varying vec2 v_uv;\n" +
                                uniforms + "void main() { gl_FragColor = texture2D(" + last + ", v_uv); }\n";
        const std::string gl3 = "#version 150\nin vec4 v_color;\nin vec2 v_uv;\nout vec4 fragColor;\n" +
                                uniforms + "void main() { fragColor = texture(" + last + ", v_uv); }\n";
        const std::string es3 = "#version 300 es\nprecision mediump float;\nin vec4 v_color;\nin vec2 v_uv;\n"
                                "out vec4 fragColor;\n" +
                                uniforms + "void main() { fragColor = texture(" + last + ", v_uv); }\n";
        v::ShaderResource* resource =
            gltest::RegisterShader("gltest.limit" + std::to_string(c.declared), v::ShaderType::FRAGMENT,
                                   {gl2.c_str(), gl3.c_str(), es3.c_str()}, parameters);
        v::Shader* shader = this->MakeShader(resource);
        // The other samplers count against the limit without a texture.
        shader->SetParameterTexture(last, whiteHandle.get());
        v::TextureResource* target = this->PushTarget("gltest.rc.limit" + std::to_string(c.declared));
        // Blue differs from both results, so a draw that did not happen cannot pass for either.
        this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
        this->Draw(this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})),
                               shader));
        context.SetRenderTarget(nullptr);
        // The unbound sampler reads black with full alpha, so alpha is 255 in both cases.
        const int value = c.lastBound ? 255 : 0;
        GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), value, value, value, 255);
    }
}

// The capability record of a device, which every context it makes copies; a test lowers a limit
// in it to reach a case the driver's real limits do not.
struct DeviceCapabilities : v::RenderDevice {
    // Naming the member through the derived type is what gives access to it. The resulting pointer
    // to member belongs to the base class, so it works on any device without a cast, and no
    // DeviceCapabilities object is needed.
    static v::RenderDeviceCapabilities& Of(v::RenderDevice& device) {
        return device.*(&DeviceCapabilities::mCapabilities);
    }
};

// A draw whose textures need more units than the context has binds the first ones up to its last
// unit, nothing past it, still draws, and says so in one log line however often it happens.
TYPED_TEST(GLRenderContext, TexturesBeyondTheLastUnitStayUnboundWithOneLogLine) {
    v::RenderDeviceCapabilities& caps = DeviceCapabilities::Of(*this->mDevice);
    // Kept to put the real limits back as soon as the small context is made.
    const v::RenderDeviceCapabilities saved = caps;
    // Must be lowered before the context is created, since a context takes its copy then.
    caps.maxTextureUnits = 1;
    std::unique_ptr<typename TestFixture::Context> small(
        static_cast<typename TestFixture::Context*>(this->mDevice->CreateRenderContext(v::VarMap())));
    // The small context keeps its limit of one unit, while contexts made later get the real one.
    caps = saved;
    ASSERT_EQ(small->GetUnitCount(), 1);
    ASSERT_TRUE(small->BeginFrame());
    small->SetViewport(0, 0, 4, 4);

    // Two textures that are not the same: two units wanted.
    const std::vector<std::uint8_t> grey(4 * 4 * 4, 128);
    // Equal pixels but two resources, so the textures cannot share a unit.
    this->MemoryTexture("gltest.rc.units.a", v::TextureFormat::RGBA8, 4, 4, 4, grey);
    this->MemoryTexture("gltest.rc.units.b", v::TextureFormat::RGBA8, 4, 4, 4, grey);
    std::unique_ptr<v::Texture2D> a(v::Resources::GetInstance().GetTexture2D("gltest.rc.units.a"));
    std::unique_ptr<v::Texture2D> b(v::Resources::GetInstance().GetTexture2D("gltest.rc.units.b"));
    v::Shader* two = this->MakeShader(gltest::TwoTextureShader());
    two->SetParameterTexture("u_a", a.get());
    two->SetParameterTexture("u_b", b.get());
    const v::DrawState state =
        this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, 1.0f, 1.0f, {255, 255, 255, 255})), two);

    ContextLogCapture log(std::string("v.") + v::GetGLBackendSpace(TypeParam::kind) + ".PdrRenderContext");
    {
        ScopedGLCallLog calls;
        // Three draws with the same shortage must still give a single log line.
        for (int frame = 0; frame < 3; ++frame) {
            small->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
        }
        EXPECT_EQ(GLCallLog::CountPrefix("glDrawArrays"), 3u);
        for (const gltest::GLCall& call : GLCallLog::Calls()) {
            // Only unit 0 exists for this context, so selecting any other unit would be a step
            // past its last one.
            if (call.name == "glActiveTexture") {
                EXPECT_EQ(call.arg0, GL_TEXTURE0) << GLCallLog::Names();
            }
        }
    }
    const auto* bound = small->GetUnitTexture(0);
    EXPECT_NE(bound, nullptr);
    // Which of the two textures gets the unit is left open; it must be one of them.
    EXPECT_TRUE(bound == this->mDevice->FindTexture2D(a->GetResource()) ||
                bound == this->mDevice->FindTexture2D(b->GetResource()));
    int lines = 0;
    for (const std::string& line : log.Lines()) {
        lines +=
            line.find("2 textures need units, 1 are available: the rest are not bound") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);

    // The second context's frame is closed before it is destroyed, and then the fixture's context
    // takes over again.
    small->EndFrame();
    small.reset();
    ASSERT_TRUE(this->mContext->BeginFrame());
}

// Instanced draws: each instance of a quad moves right by its instance number.
TYPED_TEST(GLRenderContext, InstancedDrawsDrawEveryInstance) {
    auto& context = *this->mContext;
    const bool modern = TypeParam::kind == v::GLBackend::GL3 || TypeParam::kind == v::GLBackend::ES3;
    if (!modern) {
        GTEST_SKIP() << "instance numbers reach shaders from OpenGL 3 and OpenGL ES 3";
    }
    // The first text belongs to the OpenGL 2 back end, which was skipped above. In the others each
    // instance moves by 0.5, a quarter of the width of clip space.
    const gltest::ShaderTexts texts = {
        "",
        "#version 150\nin vec2 a_position;\nin vec4 a_color;\nin vec2 a_uv;\nuniform vec2 u_offset;\n"
        "out vec4 v_color;\nout vec2 v_uv;\nvoid main() { v_color = a_color; v_uv = a_uv;\n"
        "  gl_Position = vec4(a_position + vec2(0.5 * float(gl_InstanceID), 0.0), 0.0, 1.0); }\n",
        "#version 300 es\nin vec2 a_position;\nin vec4 a_color;\nin vec2 a_uv;\nuniform vec2 u_offset;\n"
        "out vec4 v_color;\nout vec2 v_uv;\nvoid main() { v_color = a_color; v_uv = a_uv;\n"
        "  gl_Position = vec4(a_position + vec2(0.5 * float(gl_InstanceID), 0.0), 0.0, 1.0); }\n"};
    v::Shader* vertex =
        this->MakeShader(gltest::RegisterShader("gltest.instanced", v::ShaderType::VERTEX, texts, {}));
    struct Case {
        int instances;
        // Columns 0-3 of the target (each a quarter wide) drawn red.
        bool drawn[4];
    };
    // Four instances fill the target and one or two fill it from the left. A count of 0 must draw
    // nothing and not fall back to one.
    const Case cases[] = {{1, {true, false, false, false}},
                          {2, {true, true, false, false}},
                          {4, {true, true, true, true}},
                          {0, {false, false, false, false}}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instances);
        v::TextureResource* target = this->PushTarget("gltest.rc.instanced" + std::to_string(n++));
        this->ClearTo(0.0f, 0.0f, 0.0f, 1.0f);
        // The quad spans x -1 to -0.5, the leftmost quarter, which is where instance 0 stays.
        v::DrawState state =
            this->State(this->Vertices(gltest::Quad(-1.0f, -1.0f, -0.5f, 1.0f, {255, 0, 0, 255})));
        state.shaders[0] = vertex;
        // Called directly because the fixture's Draw passes a fixed instance count of 1.
        context.Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, c.instances);
        context.SetRenderTarget(nullptr);
        const std::vector<std::uint8_t> pixels = this->ReadRGBA(target);
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(column);
            // A column near the middle of each quarter: 2, 6, 10 and 14 in a target 16 pixels
            // wide.
            const int x = column * TestFixture::kSize / 4 + 2;
            GLTEST_EXPECT_RGBA(this->At(pixels, x, 8), c.drawn[column] ? 255 : 0, 0, 0, 255);
        }
    }
}

TYPED_TEST(GLRenderContext, DispatchWritesImagesWhereTheBackEndComputes) {
    auto& context = *this->mContext;
    const bool modern = TypeParam::kind == v::GLBackend::GL3 || TypeParam::kind == v::GLBackend::ES3;
    // The shader writes an image, so compute support alone is not enough.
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
    // OpenGL ES binds a texture as an image only if its storage is immutable, hence the flag.
    v::Resources::GetInstance().AddTextureResource("gltest.rc.image", 0, v::TextureFormat::RGBA8, 16, 16, 4,
                                                   0, false, v::TextureResource::kFlagImmutableStorage);
    this->mTextureIds.push_back("gltest.rc.image");
    std::unique_ptr<v::Texture2D> image(v::Resources::GetInstance().GetTexture2D("gltest.rc.image"));
    image->SetImageAccess(1);
    v::Shader* shader = this->MakeShader(resource);
    ASSERT_TRUE(shader->SetParameterTexture("u_image", image.get()));
    v::DispatchState dispatch;
    // The shader's local size is 1 by 1, so 16 by 16 groups run once for each pixel of the image.
    dispatch.groupsX = 16;
    dispatch.groupsY = 16;
    dispatch.groupsZ = 1;
    dispatch.computeShader = shader;
    {
        ScopedGLCallLog calls;
        context.Dispatch(dispatch);
        if (!compute) {
            // Without compute support the dispatch must return before it touches the driver, and
            // there is no image to check afterwards.
            EXPECT_TRUE(GLCallLog::Calls().empty()) << GLCallLog::Names();
            return;
        }
        EXPECT_EQ(GLCallLog::Count("glBindImageTexture"), 1u);
        EXPECT_EQ(GLCallLog::Count("glDispatchCompute"), 1u);
        // Desktop OpenGL sets the image unit through the uniform; OpenGL ES through the binding.
        EXPECT_EQ(GLCallLog::Count("glUniform1iv"), TypeParam::kind == v::GLBackend::GL3 ? 1u : 0u);
    }
    // Image writes from shaders are not ordered with later reads by themselves; without the
    // barrier the read could return old pixels.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    v::TextureResource* pixels = v::Resources::GetInstance().GetTextureResource("gltest.rc.image");
    const std::vector<std::uint8_t> read = this->ReadRGBA(pixels);
    // The first and the last invocation write opposite corners, so both ends of the grid are
    // covered. 0.5 is stored as 128.
    GLTEST_EXPECT_RGBA(this->At(read, 0, 0), 255, 128, 0, 255);
    GLTEST_EXPECT_RGBA(this->At(read, 15, 15), 255, 128, 0, 255);
}

} // namespace
