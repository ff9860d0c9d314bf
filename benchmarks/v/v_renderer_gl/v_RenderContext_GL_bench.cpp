// Draw calls per frame on each OpenGL-family back end: 1000 draws of a small quad with one
// unchanged draw state through PdrRenderContext::Draw (state cache, program and parameter
// lookups, buffer ring), beside the same frame issued as raw GL calls that set all state for
// every draw (what a back end without a cache sends), and the floor of bare glDrawArrays
// calls on state bound once. Every frame ends with glFinish. Needs an X display (xvfb-run).

#include <epoxy/gl.h>

#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <v_display/v_Display.h>
#include <v_render/v_Buffer.h>
#include <v_render/v_DrawState.h>
#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// Compares the cost of 1000 small draws per frame made through a render context with two loops of
// raw GL calls. RegisterBackend creates one benchmark per mode for a back end, and BM_DrawFrame
// runs them all with the same shaders, quad and setup. A first draw through the context compiles
// and binds everything; the raw loops then borrow the GL names and locations it produced. The
// state left by that draw is therefore a precondition of the raw modes, above all of the one that
// only calls glDrawArrays.
constexpr int kDraws = 1000;

bool WindowSystem() {
    // Evaluated once per process; later calls return the stored result without initialising GLFW
    // again.
    static const bool available = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE;
    return available;
}

// Shaders of the benchmark: "GL2" also serves ES2.
void RegisterShaders() {
    v::Resources& resources = v::Resources::GetInstance();
    // The resource registry is a singleton and BM_DrawFrame runs many times, so the shaders are
    // added on the first run only.
    if (resources.HasResource("bench.gl.vertex")) {
        return;
    }
    resources.AddShaderResource("bench.gl.vertex", v::ShaderType::VERTEX);
    resources.SetShaderSource(
        "bench.gl.vertex",
        "attribute vec2 a_position;\nattribute vec4 a_color;\nvarying vec4 v_color;\n"
        "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
        "GL2");
    resources.SetShaderSource(
        "bench.gl.vertex",
        "#version 150\nin vec2 a_position;\nin vec4 a_color;\nout vec4 v_color;\n"
        "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
        "GL3");
    resources.SetShaderSource(
        "bench.gl.vertex",
        "#version 300 es\nin vec2 a_position;\nin vec4 a_color;\nout vec4 v_color;\n"
        "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
        "ES3");
    resources.AddShaderResource("bench.gl.fragment", v::ShaderType::FRAGMENT);
    // The GL_ES block lets one text serve both profiles: ES needs a default float precision in
    // fragment shaders, and desktop GL skips the line.
    resources.SetShaderSource("bench.gl.fragment",
                              "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\n"
                              "uniform vec4 u_tint;\nvoid main() { gl_FragColor = v_color * u_tint; }\n",
                              "GL2");
    resources.SetShaderSource("bench.gl.fragment",
                              "#version 150\nin vec4 v_color;\nuniform vec4 u_tint;\nout vec4 fragColor;\n"
                              "void main() { fragColor = v_color * u_tint; }\n",
                              "GL3");
    resources.SetShaderSource(
        "bench.gl.fragment",
        "#version 300 es\nprecision mediump float;\nin vec4 v_color;\nuniform vec4 u_tint;\n"
        "out vec4 fragColor;\nvoid main() { fragColor = v_color * u_tint; }\n",
        "ES3");
    // Declares the uniform under the name used in the sources, before any shader is created from
    // the resource, so that BM_DrawFrame can set it by that name.
    resources.GetShaderResource("bench.gl.fragment")
        ->AddParameter("u_tint", "", v::ShaderParameterType::FLOAT4, 1);
}

// Selects the inner loop: draws through the context, raw calls that repeat all the state, or raw
// draws on state already bound.
enum class Mode { Cached, RawFullState, RawDrawOnly };

// The display the application makes current while it renders a window: its height and scale
// convert the viewport to pixels.
class BenchDisplay : public v::Display {
public:
    // The size matches the 64 x 64 window and viewport set in BM_DrawFrame. CreateRenderContext
    // does nothing because the benchmark makes its own context.
    BenchDisplay() : Display(64, 64, nullptr) {}
    void CreateRenderContext() override {}
};

// Runs one mode on one back end. The template arguments and the key must name the same back end,
// because the device and context are downcast with static_cast, which checks nothing at run time.
template <typename Device, typename Context, bool (*Register)(bool)>
void BM_DrawFrame(benchmark::State& state, Mode mode, const char* key) {
    if (!WindowSystem() || !Register(false)) {
        state.SkipWithError("no OpenGL context of this kind on this display");
        return;
    }
    // Drops the device of an earlier benchmark, so that the lookup by key starts afresh for this
    // back end.
    v::RenderDevice::ReleaseDefaultRenderDevice();
    auto* device = static_cast<Device*>(v::RenderDevice::GetRenderDevice(key));
    std::unique_ptr<Context> context(static_cast<Context*>(device->CreateRenderContext(v::VarMap())));
    context->BeginFrame();
    // Acts on the window whose context is current, so it must come after the device and context
    // exist.
    glfwSetWindowSize(glfwGetCurrentContext(), 64, 64);
    context->Present();
    context->SetViewport(0, 0, 64, 64);
    BenchDisplay display;
    v::Display::SetCurrent(&display);
    RegisterShaders();
    {
        v::Resources& resources = v::Resources::GetInstance();
        std::unique_ptr<v::Shader> vertex(resources.CreateShader("bench.gl.vertex"));
        std::unique_ptr<v::Shader> fragment(resources.CreateShader("bench.gl.fragment"));
        const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // White tint leaves the vertex colours unchanged. The raw loop uploads the same array, so
        // both paths draw the same picture.
        fragment->SetParameterFloat4("u_tint", tint);
        v::VertexFormat format;
        format.AddAttribute("a_position", v::VertexAttributeType::FLOAT2,
                            v::VertexAttributeSemantic::POSITION, 0, false);
        // The last argument asks for normalised bytes, so 255 reaches the shader as 1.0; the raw
        // path passes GL_TRUE for the same reason.
        format.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                            true);
        // A quad of a few pixels, so that the frame measures calls rather than fill.
        struct Vertex {
            // Two floats take 8 bytes and the colour 4, giving a stride of 12 with the colour at
            // offset 8. The vertex format and the raw attribute pointers both depend on this
            // layout.
            float x, y;
            unsigned char c[4];
        };
        // Corners run in strip order, lower left, lower right, upper left, upper right, so four
        // vertices make two triangles. Each side spans 0.1 of the 2.0 units of clip space, or 3.2
        // of 64 pixels.
        const Vertex quad[4] = {{-0.05f, -0.05f, {255, 255, 255, 255}},
                                {0.05f, -0.05f, {255, 255, 255, 255}},
                                {-0.05f, 0.05f, {255, 255, 255, 255}},
                                {0.05f, 0.05f, {255, 255, 255, 255}}};
        v::VertexBuffer vertices(4, sizeof(Vertex), v::BufferUsage::STATIC, 1);
        std::memcpy(vertices.Lock(1), quad, sizeof(quad));
        vertices.Unlock();
        v::DrawState draw;
        draw.vertexFormat = &format;
        draw.vertexBuffers[0] = &vertices;
        // Slot 0 takes the vertex shader and slot 4 the fragment shader. The draw state holds
        // plain pointers, so the shaders, buffer and format must outlive the draws.
        draw.shaders[0] = vertex.get();
        draw.shaders[4] = fragment.get();
        // One draw through the context sets everything up for the raw loops too.
        context->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, draw, 1);
        // The program and bound buffer can be queried only after the draw above has made them
        // current.
        auto* program = context->GetCurrentProgram();
        const GLuint programName = program->GetName();
        const GLuint bufferName = context->GetBoundVertexBuffer()->GetName();
        const GLint position = program->GetAttributeLocation("a_position");
        const GLint color = program->GetAttributeLocation("a_color");
        const GLint tintLocation = program->GetUniformLocation("u_tint");
        // Waits for the setup draw, so that its work does not run into the first timed frame.
        glFinish();

        for (auto _ : state) {
            switch (mode) {
            case Mode::Cached:
                for (int i = 0; i < kDraws; ++i) {
                    // Nothing in the draw state changes between calls, so this is the best case
                    // for the context's state cache.
                    context->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, draw, 1);
                }
                break;
            case Mode::RawFullState:
                for (int i = 0; i < kDraws; ++i) {
                    // Every call down to the draw is repeated although its values never change,
                    // which is the redundancy the cached path is compared with.
                    glViewport(0, 0, 64, 64);
                    glDisable(GL_BLEND);
                    glDisable(GL_DEPTH_TEST);
                    glDisable(GL_SCISSOR_TEST);
                    glUseProgram(programName);
                    glUniform4fv(tintLocation, 1, tint);
                    glBindBuffer(GL_ARRAY_BUFFER, bufferName);
                    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE,
                                          sizeof(Vertex), nullptr);
                    // With a buffer bound, the pointer argument is a byte offset: 8 skips the two
                    // position floats.
                    glVertexAttribPointer(static_cast<GLuint>(color), 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                          sizeof(Vertex), reinterpret_cast<const void*>(8));
                    glEnableVertexAttribArray(static_cast<GLuint>(position));
                    glEnableVertexAttribArray(static_cast<GLuint>(color));
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                }
                break;
            case Mode::RawDrawOnly:
                for (int i = 0; i < kDraws; ++i) {
                    // Relies on the program, buffer and attributes left bound by the setup draw; a
                    // state change between there and here would alter what is measured.
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                }
                break;
            }
            // Inside the timed loop, so each iteration includes the wait for its 1000 draws to
            // complete and not only their submission.
            glFinish();
        }
        // The platform objects go before the front-end objects they were made for.
        device->ReleaseAll();
    }
    // The context is closed and destroyed before its device is released. The current display is
    // cleared because it points to a local object that dies when this function returns.
    context->EndFrame();
    context.reset();
    v::Display::SetCurrent(nullptr);
    v::RenderDevice::ReleaseDefaultRenderDevice();
    // Counts draws, not frames, so the reported rate is draws per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDraws);
}

// Registers the modes under names such as BM_DrawFrame/GL3/Cached. The key is captured as a
// pointer and read when the benchmark runs, so it must be a string literal or live as long.
template <typename Device, typename Context, bool (*Register)(bool)>
void RegisterBackend(const char* key) {
    const std::pair<Mode, const char*> modes[] = {{Mode::Cached, "Cached"},
                                                  {Mode::RawFullState, "RawFullState"},
                                                  {Mode::RawDrawOnly, "RawDrawOnlyFloor"}};
    for (const auto& [mode, name] : modes) {
        // The init-capture copies the mode into the lambda, because the loop variable is gone by
        // the time the benchmark runs and a structured binding cannot be captured by plain name
        // before C++20.
        benchmark::RegisterBenchmark((std::string("BM_DrawFrame/") + key + "/" + name).c_str(),
                                     [mode = mode, key](benchmark::State& state) {
                                         BM_DrawFrame<Device, Context, Register>(state, mode, key);
                                     });
    }
}

// The initialiser exists for its side effect: it registers four back ends with three modes each,
// 12 benchmarks, during static initialisation, so they are known before the benchmark runner
// starts.
const bool kRegistered = [] {
    RegisterBackend<v::gl2::PdrRenderDevice, v::gl2::PdrRenderContext, v::gl2::CheckAndRegisterRenderDevice>(
        "GL2");
    RegisterBackend<v::gl3::PdrRenderDevice, v::gl3::PdrRenderContext, v::gl3::CheckAndRegisterRenderDevice>(
        "GL3");
    RegisterBackend<v::es2::PdrRenderDevice, v::es2::PdrRenderContext, v::es2::CheckAndRegisterRenderDevice>(
        "ES2");
    RegisterBackend<v::es3::PdrRenderDevice, v::es3::PdrRenderContext, v::es3::CheckAndRegisterRenderDevice>(
        "ES3");
    return true;
}();

} // namespace
