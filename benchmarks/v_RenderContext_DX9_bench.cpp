// A frame of textured quads on the DX9 back end beside the same frame on GL3, its floor: 1000 and
// 10000 draws of a small quad through the built-in 2D shaders with an A8 atlas into a 64 x 64
// render target, each frame ending with the target read back, which waits for the drawing. The
// goal is DX9 within twice GL3's time. Needs an X display (xvfb-run).

#include "v/v_renderer_dx9/v_TwoD_testutil.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <v/v_Buffer.h>
#include <v/v_DrawState.h>
#include <v/v_RenderContext.h>
#include <v/v_RenderDevice.h>
#include <v/v_RenderTarget.h>
#include <v/v_Resource.h>
#include <v/v_Shader.h>
#include <v/v_ShaderBuiltins.h>
#include <v/v_Texture.h>
#include <v/v_TextureResource.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The static is set on the first call only, so glfwInit runs at most once per process, and not at
// all without DISPLAY because && stops there. Later runs get the remembered answer.
bool WindowSystem() {
    static const bool available = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE;
    return available;
}

using twod::Vertex;

// The key picks the back end and everything after it is the same for both, so a difference in time
// comes from the device. SkipWithError only marks the run as failed; the return after it is what
// stops the set-up.
void BM_TexturedQuads(benchmark::State& state, const char* key) {
    if (!WindowSystem()) {
        state.SkipWithError("no X display");
        return;
    }
    v::dx9::CheckAndRegisterRenderDevice();
    v::gl3::CheckAndRegisterRenderDevice(true);
    v::RenderDevice::ReleaseDefaultRenderDevice();
    v::RenderDevice* device = v::RenderDevice::GetRenderDevice(key);
    if (device == nullptr) {
        state.SkipWithError("the back end does not start here");
        return;
    }
    v::Resources& resources = v::Resources::GetInstance();
    twod::LoadBuiltinShaders();
    std::unique_ptr<v::RenderContext> context(device->CreateRenderContext(v::VarMap()));
    resources.AddTextureResource("bench.dx9.target", 0, v::TextureFormat::RGBA8, 64, 64, 4, 1, false, 0);
    resources.AddTextureResource("bench.dx9.atlas", 0, v::TextureFormat::A8, 8, 8, 1, 0, true, 0);
    std::unique_ptr<v::Texture2D> targetHandle(resources.GetTexture2D("bench.dx9.target"));
    std::unique_ptr<v::Texture2D> atlas(resources.GetTexture2D("bench.dx9.atlas"));
    v::RenderTarget target;
    target.SetColorTexture(0, targetHandle.get(), true);
    std::unique_ptr<v::Shader> vertex(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
    std::unique_ptr<v::Shader> fragment(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
    // With an identity transform the corner positions are clip coordinates: a side from -0.1 to
    // 0.1 covers 0.2 / 2 x 64 = 6.4 pixels of the target.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vertex->SetParameterMat44("vs_pcs.mvp", identity);
    fragment->SetParameterTexture("texture0", atlas.get());

    v::VertexFormat format;
    twod::AddAttributes(format);
    // The corners are in strip order, top pair then bottom pair, so four vertices make two
    // triangles sharing the diagonal between the second and third.
    const Vertex quad[4] = {{-0.1f, 0.1f, 255, 255, 255, 255, 0, 0},
                            {0.1f, 0.1f, 255, 255, 255, 255, 1, 0},
                            {-0.1f, -0.1f, 255, 255, 255, 255, 0, 1},
                            {0.1f, -0.1f, 255, 255, 255, 255, 1, 1}};
    v::VertexBuffer buffer(4, static_cast<int>(sizeof(Vertex)), v::BufferUsage::STATIC, 1);
    std::memcpy(buffer.Lock(1), quad, sizeof(quad));
    buffer.Unlock();
    // The draw state holds plain pointers to the locals above, which must stay alive until the
    // last Draw.
    v::DrawState draw;
    draw.vertexFormat = &format;
    draw.vertexBuffers[0] = &buffer;
    draw.shaders[0] = vertex.get();
    draw.shaders[4] = fragment.get();
    draw.renderState.blend.enabled = true;

    const auto quads = static_cast<int>(state.range(0));
    // One BeginFrame and EndFrame pair encloses all iterations; a timed frame is just its draws
    // and the read-back.
    context->BeginFrame();
    context->PushRenderTarget(&target);
    context->SetViewport(0, 0, 64, 64);
    v::TextureResource* resource = resources.GetTextureResource("bench.dx9.target");
    // One frame first, so that compiling shaders and making textures are not timed.
    context->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, draw, 1);
    std::unique_ptr<Poco::Buffer<unsigned char>>(context->ReadTexture(resource));
    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            context->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, draw, 1);
        }
        // The read-back is a fixed cost per iteration, so it weighs ten times as much per quad at
        // 1000 quads as at 10000.
        std::unique_ptr<Poco::Buffer<unsigned char>> pixels(context->ReadTexture(resource));
        benchmark::DoNotOptimize(pixels);
    }
    context->SetRenderTarget(nullptr);
    context->EndFrame();
    // The buffer and format live until the function returns, after the device is released, so the
    // device must let go of them here.
    device->ReleaseVertexBuffer(&buffer);
    device->ReleaseVertexFormat(&format);
    // Reset by hand, because their destructors would otherwise run only after the device had been
    // released.
    vertex.reset();
    fragment.reset();
    targetHandle.reset();
    atlas.reset();
    context.reset();
    v::RenderDevice::ReleaseDefaultRenderDevice();
    // The library calls this function several times, and each call adds both names again.
    resources.RemoveResource("bench.dx9.target");
    resources.RemoveResource("bench.dx9.atlas");
    // Items are quads, without the warm-up draw: 50 iterations of 1000 count as 50000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * quads);
}

BENCHMARK_CAPTURE(BM_TexturedQuads, GL3Floor, "GL3")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TexturedQuads, DX9, "DX9")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
