// A frame of textured quads on the DX9 back end beside the same frame on GL3, its floor: 1000 and
// 10000 draws of a small quad through the built-in 2D shaders with an A8 atlas into a 64 x 64
// render target, each frame ending with the target read back, which waits for the drawing. The
// goal is DX9 within twice GL3's time. Needs an X display (xvfb-run).

#include "v/v_renderer_dx9/v_TwoD_testutil.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <v_render/v_RenderDevice.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool WindowSystem() {
    static const bool available = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE;
    return available;
}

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
    const auto quads = static_cast<int>(state.range(0));
    {
        twod::Scene scene(device, "bench.dx9", 64, v::BufferUsage::STATIC, 1);
        scene.SetQuad(-0.1f, 0.1f, 0.2f, {255, 255, 255, 255});
        scene.BeginFrame();
        // One frame first, so that compiling shaders and making textures are not timed.
        scene.Draw();
        scene.Read();
        for (auto _ : state) {
            for (int i = 0; i < quads; ++i) {
                scene.Draw();
            }
            benchmark::DoNotOptimize(scene.Read());
        }
    }
    v::RenderDevice::ReleaseDefaultRenderDevice();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * quads);
}

BENCHMARK_CAPTURE(BM_TexturedQuads, GL3Floor, "GL3")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TexturedQuads, DX9, "DX9")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
