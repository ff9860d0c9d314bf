// Vertex data reaching the driver: the 2D layer's per-frame path (lock, write 16384
// vertices of 20 bytes, send through the buffer ring) on each OpenGL-family back end,
// beside a plain memcpy of the same bytes as the floor. Needs an X display (xvfb-run).

#include <epoxy/gl.h>

#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <v_render/v_Buffer.h>
#include <v_render/v_RenderContext.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Measures the rate at which vertex bytes pass through a locked vertex buffer into each back end,
// with a bare memcpy as the floor. Both sides copy the same generated block of 16384 * 20 = 327680
// bytes, so their byte rates compare directly. One template serves all the back ends, taking the
// device type and its registration check as parameters.
constexpr int kVertices = 16384;
constexpr int kVertexSize = 20;
constexpr std::size_t kBytes = static_cast<std::size_t>(kVertices) * kVertexSize;

bool WindowSystem() {
    // The static runs this once per process. DISPLAY is tested first, so GLFW is not initialised
    // when the variable is unset.
    static const bool available = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE;
    return available;
}

std::vector<unsigned char> Source() {
    std::vector<unsigned char> bytes(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) {
        // The cast keeps the low 8 bits: index 37 gives 259, stored as 3. The pattern repeats
        // every 256 bytes.
        bytes[i] = static_cast<unsigned char>(i * 7);
    }
    return bytes;
}

void BM_MemcpyFloor(benchmark::State& state) {
    const std::vector<unsigned char> source = Source();
    std::vector<unsigned char> target(kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_MemcpyFloor);

template <typename Device, bool (*Register)(bool)>
void BM_VertexBufferUpload(benchmark::State& state) {
    // The window system test comes first and short-circuits, so registration is not tried without
    // a display.
    if (!WindowSystem() || !Register(false)) {
        state.SkipWithError("no OpenGL context of this kind on this display");
        return;
    }
    const std::vector<unsigned char> source = Source();
    // Declared before the context, so it is destroyed after it.
    auto device = std::make_unique<Device>();
    std::unique_ptr<v::RenderContext> context(device->CreateRenderContext(v::VarMap()));
    context->BeginFrame();
    {
        v::VertexBuffer buffer(kVertices, kVertexSize, v::BufferUsage::DYNAMIC, 3);
        for (auto _ : state) {
            // The copy fills the whole buffer, and Unlock must follow before the context is given
            // the buffer.
            std::memcpy(buffer.Lock(1), source.data(), kBytes);
            buffer.Unlock();
            context->UpdateVertexBuffer(&buffer);
        }
        // Runs after the timed loop, so the rate covers handing the data over and not a final wait
        // for the driver to finish. It also completes pending work before the buffer is released.
        glFinish();
        // The ring must go before its device.
        device->ReleaseVertexBuffer(&buffer);
    }
    context->EndFrame();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kBytes));
}
BENCHMARK_TEMPLATE(BM_VertexBufferUpload, v::gl2::PdrRenderDevice, v::gl2::CheckAndRegisterRenderDevice)
    ->Name("BM_VertexBufferUpload/GL2");
BENCHMARK_TEMPLATE(BM_VertexBufferUpload, v::gl3::PdrRenderDevice, v::gl3::CheckAndRegisterRenderDevice)
    ->Name("BM_VertexBufferUpload/GL3");
BENCHMARK_TEMPLATE(BM_VertexBufferUpload, v::es2::PdrRenderDevice, v::es2::CheckAndRegisterRenderDevice)
    ->Name("BM_VertexBufferUpload/ES2");
BENCHMARK_TEMPLATE(BM_VertexBufferUpload, v::es3::PdrRenderDevice, v::es3::CheckAndRegisterRenderDevice)
    ->Name("BM_VertexBufferUpload/ES3");

} // namespace
