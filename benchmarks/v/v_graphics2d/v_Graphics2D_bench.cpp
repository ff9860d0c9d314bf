// Mixed fills per frame through v::Graphics2D (rectangles, rounded rectangles, circles,
// triangles and pie sectors: colour conversion, flush tests, geometry, batching), beside the
// floor: the very same vertices and indices, captured once, written by a plain loop into the
// same buffers and drawn with one Draw per buffer load. Both run on a render context without a
// driver, so only the 2D layer's own work is measured. Goal: within 2x of the floor. The fills
// are drawn both ways the context offers for curves (second argument): as rings of triangles (0,
// the context's default) and as distance-shaded quads (1), the arm the control renderer takes.
// A second set writes the vertices without vector stores.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_render/v_Buffer.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The fake device as default, the shaders, a current context that counts draws.
using Setup = g2dtest::FakeDrawingSetup;

void DrawMixed(v::Graphics2D& g, int fills) {
    const v::ColorRGBA colours[3] = {
        {1.0f, 0.2f, 0.1f, 1.0f}, {0.2f, 0.8f, 0.3f, 0.9f}, {0.1f, 0.3f, 1.0f, 1.0f}};
    for (int k = 0; k < fills; ++k) {
        const float x = static_cast<float>((k * 37) % 1200);
        const float y = static_cast<float>((k * 53) % 700);
        const v::ColorRGBA& c = colours[k % 3];
        switch (k % 5) {
        case 0:
            g.FillRect({x, y, 40, 20}, c);
            break;
        case 1:
            g.FillRoundedRect({x, y, 40, 20}, 4, c);
            break;
        case 2:
            g.FillCircle({x, y}, 6, c);
            break;
        case 3:
            g.FillTriangle({x, y}, {x + 20, y + 5}, {x + 8, y + 18}, c);
            break;
        default:
            g.FillArc({x, y}, 12, 30, 120, c);
            break;
        }
    }
}

void BM_Graphics2DMixedFills(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const int fills = static_cast<int>(state.range(0));
    g.SetShadedCurves(state.range(1) != 0);
    for (auto _ : state) {
        g.Begin();
        DrawMixed(g, fills);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * fills);
}
BENCHMARK(BM_Graphics2DMixedFills)->ArgsProduct({{1000, 10000}, {0, 1}});

// The same fills with their rings and shaded quads written one vertex at a time, as the portable
// build writes them, beside the default vector stores (scripts/bench_compare.py arms).
void BM_Graphics2DMixedFillsPlainStores(benchmark::State& state) {
    v::Graphics2D::UseVectorStores(false);
    BM_Graphics2DMixedFills(state);
    v::Graphics2D::UseVectorStores(true);
}
BENCHMARK(BM_Graphics2DMixedFillsPlainStores)->ArgsProduct({{1000}, {0, 1}});

// One buffer load as the drawing context wrote it.
struct Load {
    std::vector<v::Graphics2D::Vertex> vertices;
    std::vector<std::uint16_t> indices;
};

// Captures the buffer loads of one frame of mixed fills.
std::vector<Load> Capture(v::RenderDevice* device, int fills) {
    g2dtest::RecordingContext recorder(device);
    rendertest::FakeContext::MakeCurrent(&recorder);
    v::Graphics2D g(1280, 720, 16384, 65536);
    g.Begin();
    DrawMixed(g, fills);
    g.Flush();
    std::vector<Load> loads;
    std::size_t k = 0;
    while (k < recorder.draws.size()) {
        // Draws of one load share the buffers' contents; the load ends with its last index.
        const g2dtest::DrawRecord& first = recorder.draws[k];
        std::size_t last = k;
        while (last + 1 < recorder.draws.size() && recorder.draws[last + 1].first != 0) {
            ++last;
        }
        const int indexCount = recorder.draws[last].first + recorder.draws[last].count;
        Load load;
        load.indices.assign(first.indices.begin(), first.indices.begin() + indexCount);
        std::uint16_t top = 0;
        for (const std::uint16_t i : load.indices) {
            top = std::max(top, i);
        }
        load.vertices.assign(first.vertices.begin(), first.vertices.begin() + top + 1);
        loads.push_back(std::move(load));
        k = last + 1;
    }
    return loads;
}

void BM_FloorPlainLoopOneDraw(benchmark::State& state) {
    Setup setup;
    const int fills = static_cast<int>(state.range(0));
    const std::vector<Load> loads = Capture(setup.device.Device(), fills);
    rendertest::FakeContext::MakeCurrent(setup.context.get());
    v::Graphics2D g(1280, 720, 16384, 65536); // only for its buffers and draw state
    v::DrawState drawState = g.GetDrawState();
    for (auto _ : state) {
        for (const Load& load : loads) {
            auto* vertices = static_cast<v::Graphics2D::Vertex*>(g.GetVertexBuffer()->Lock(1));
            auto* indices = static_cast<std::uint16_t*>(g.GetIndexBuffer()->Lock(1));
            for (std::size_t i = 0; i < load.vertices.size(); ++i) {
                vertices[i] = load.vertices[i];
            }
            for (std::size_t i = 0; i < load.indices.size(); ++i) {
                indices[i] = load.indices[i];
            }
            g.GetVertexBuffer()->Unlock();
            g.GetIndexBuffer()->Unlock();
            setup.context->Draw(v::PrimitiveType::TRIANGLES, 0, static_cast<int>(load.indices.size()),
                                drawState, 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * fills);
}
BENCHMARK(BM_FloorPlainLoopOneDraw)->Arg(1000)->Arg(10000);

} // namespace
