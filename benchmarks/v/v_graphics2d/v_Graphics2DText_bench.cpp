// Text per frame through v::Graphics2D: 1,000 labels of 20 characters drawn with DrawText and a
// warm glyph cache (layout, glyph lookups, alignment, chunked writing, batching), beside the
// floor: the very same quads, laid out once, copied into the same buffers and recorded with one
// AddBatch per buffer load. Both run on a render context without a driver, so only the 2D layer's
// own work is measured. Goal: the median of repetitions within 2x of the floor's median, both
// from one run (scripts/bench_compare.py ratio). The labels are drawn with the plain text loop
// eight and four lanes wide. GetTextWidth of one label is reported per call beside them.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_render/v_Buffer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLabels = 1000;
constexpr int kFontSize = 12;
constexpr int kFont = 1;

using Setup = g2dtest::FakeDrawingSetup;

// Twenty characters each, all different, from a small alphabet so the glyph cache stays warm.
std::vector<std::string> Labels() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .:-";
    std::vector<std::string> labels;
    for (int k = 0; k < kLabels; ++k) {
        std::string label;
        for (int c = 0; c < 20; ++c) {
            label.push_back(kAlphabet[static_cast<std::size_t>((k * 7 + c * 13) % (sizeof(kAlphabet) - 1))]);
        }
        labels.push_back(label);
    }
    return labels;
}

v::Rectangle<float> LabelRect(int k) {
    return {static_cast<float>((k * 37) % 1100), static_cast<float>((k * 53) % 680), 160.0f, 16.0f};
}

void DrawLabels(v::Graphics2D& g, const std::vector<std::string>& labels) {
    const v::ColorRGBA white = v::ColorRGBA::white;
    for (int k = 0; k < kLabels; ++k) {
        g.DrawText(LabelRect(k), kFontSize, white, 1, 1, labels[static_cast<std::size_t>(k)], kFont);
    }
}

void BM_Graphics2DTextLabels(benchmark::State& state) {
    v::Graphics2D::UseWideTextLanes(state.range(0) != 0);
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const std::vector<std::string> labels = Labels();
    g.Begin();
    DrawLabels(g, labels); // warms the glyph cache
    g.Flush();
    for (auto _ : state) {
        g.Begin();
        DrawLabels(g, labels);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    v::Graphics2D::UseWideTextLanes(true);
}
// Argument 1: plain text takes the eight-lane loop where the processor has it; 0: the four-lane
// loop.
BENCHMARK(BM_Graphics2DTextLabels)->Arg(1)->Arg(0);

// The quads of every label at their final positions, as DrawText places left and top aligned text.
std::vector<v::Graphics2D::Vertex> FrameQuads(v::Graphics2D& g, const std::vector<std::string>& labels) {
    std::vector<v::Graphics2D::Vertex> frame;
    const float ascender = g.GetAscender(kFontSize, kFont);
    for (int k = 0; k < kLabels; ++k) {
        std::vector<v::Graphics2D::Vertex> quads;
        float width = 0.0f;
        g.LayoutText(quads, width, kFontSize, v::ColorRGBA::white, labels[static_cast<std::size_t>(k)], kFont,
                     0, 0.0f);
        const v::Rectangle<float> r = LabelRect(k);
        const float x = std::round(r.x);
        const float y = std::round(std::round(r.y) + ascender);
        for (v::Graphics2D::Vertex& vx : quads) {
            vx.x += x;
            vx.y += y;
            frame.push_back(vx);
        }
    }
    return frame;
}

void BM_FloorPrecomputedQuadsOneAddBatch(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const std::vector<v::Graphics2D::Vertex> frame = FrameQuads(g, Labels());
    // Quads per buffer load and the indices of a full load, made once.
    const std::size_t perLoad = v::Graphics2D::kBufferVertices / 4;
    std::vector<std::uint16_t> indices(perLoad * 6);
    for (std::size_t q = 0; q < perLoad; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        const std::uint16_t six[6] = {b,
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 3)};
        std::copy(std::begin(six), std::end(six), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    const std::size_t quadCount = frame.size() / 4;
    for (auto _ : state) {
        g.Begin();
        for (std::size_t first = 0; first < quadCount; first += perLoad) {
            const std::size_t n = std::min(perLoad, quadCount - first);
            auto* vertices = static_cast<v::Graphics2D::Vertex*>(g.GetVertexBuffer()->Lock(1));
            auto* out = static_cast<std::uint16_t*>(g.GetIndexBuffer()->Lock(1));
            std::memcpy(vertices, frame.data() + first * 4, n * 4 * sizeof(v::Graphics2D::Vertex));
            std::memcpy(out, indices.data(), n * 6 * sizeof(std::uint16_t));
            g.GetVertexBuffer()->Unlock();
            g.GetIndexBuffer()->Unlock();
            g.AddBatch(static_cast<std::uint32_t>(4 * n), static_cast<std::uint32_t>(6 * n), nullptr,
                       nullptr);
            g.Flush();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_FloorPrecomputedQuadsOneAddBatch);

void BM_Graphics2DGetTextWidth(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const std::vector<std::string> labels = Labels();
    float sum = 0.0f;
    for (const std::string& label : labels) {
        sum += g.GetTextWidth(kFontSize, label, kFont); // warms the glyph cache
    }
    std::size_t k = 0;
    for (auto _ : state) {
        sum += g.GetTextWidth(kFontSize, labels[k], kFont);
        k = (k + 1) % labels.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Graphics2DGetTextWidth);

} // namespace
