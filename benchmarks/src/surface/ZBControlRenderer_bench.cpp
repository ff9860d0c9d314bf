// One frame of 1,000 mixed controls (boxes, buttons, faders, XY pads, radios, radials, encoders
// and radars with their default properties and values set) drawn by the control renderer, flush
// included, beside the floor: one plain FillRect and one DrawRect per control, the least a
// control with a background and an outline could draw, through the same drawing context. Both
// run on a render context without a driver, so only the renderer's and the 2D layer's work is
// measured. Goal: the median of repetitions within 3x of the floor's median, both from one run
// (scripts/bench_compare.py ratio). A second run draws the same controls with their grids
// off, which shows how much of a frame the grids' rings and ticks take. A third run writes the
// shaded quads without vector stores. Each run also reports the indices one frame sends to the
// driver, a measure of how much geometry it makes.
//
// The frames after a change, as the play view draws them: after a property change of one control
// the damage is found and everything is drawn (goal: within the plain frame's time), after a
// value change of one fader only its frame is drawn anew.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "surface/ZBControlRenderer.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kControls = 1000;
constexpr int kColumns = 40;

/// With grids set, every control keeps its default grid (XY pads and radars 10 x 10, ticks on
/// radials and encoders); without, grids are off.
ZBControl::ChildList MakeControls(bool grids) {
    const ZBControlType::Type types[] = {ZBControlType::BOX,     ZBControlType::BUTTON, ZBControlType::FADER,
                                         ZBControlType::XY,      ZBControlType::RADIO,  ZBControlType::RADIAL,
                                         ZBControlType::ENCODER, ZBControlType::RADAR};
    ZBControl::ChildList list;
    for (int k = 0; k < kControls; ++k) {
        const float x = static_cast<float>((k % kColumns) * 32);
        const float y = static_cast<float>((k / kColumns) * 28);
        ZBControl::Ptr c(new ZBControl(types[k % 8], {x, y, 30, 26}, v::ColorRGBA(0.2f, 0.6f, 1.0f, 1.0f)));
        c->SetProperty("frame", v::Rectangle<float>(x, y, 30, 26));
        c->SetProperty("visible", true);
        c->SetValue("x", 0.5f, 0);
        c->SetValue("y", 0.25f, 0);
        if (!grids) {
            for (const char* flag : {"grid", "gridX", "gridY"}) {
                if (c->HasProperty(flag)) {
                    c->SetProperty(flag, false);
                }
            }
        }
        list.push_back(c);
    }
    return list;
}

/// The indices one more frame sends to the driver, counted outside the timed loop.
template <typename Frame>
double IndicesPerFrame(const g2dtest::FakeDrawingSetup& setup, const Frame& frame) {
    const std::uint64_t before = setup.context->GetElementsThisFrame();
    frame();
    return static_cast<double>(setup.context->GetElementsThisFrame() - before);
}

void BM_ControlRendererDrawControls(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const ZBControl::ChildList controls = MakeControls(state.range(0) != 0);
    ZBControlRenderer renderer;
    const auto frame = [&] {
        g.Begin();
        renderer.DrawControls(controls, g, 1.0f, {0.0f, 0.0f}, {});
        g.Flush();
    };
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
    state.counters["indices"] = IndicesPerFrame(setup, frame);
}
// Argument 1: default grids; 0: grids off.
BENCHMARK(BM_ControlRendererDrawControls)->Arg(1)->Arg(0);

// The same frame with its shaded quads (and rings) written one vertex at a time, as the portable
// build writes them, beside the default vector stores (scripts/bench_compare.py arms).
void BM_ControlRendererDrawControlsPlainStores(benchmark::State& state) {
    v::Graphics2D::UseVectorStores(false);
    BM_ControlRendererDrawControls(state);
    v::Graphics2D::UseVectorStores(true);
}
BENCHMARK(BM_ControlRendererDrawControlsPlainStores)->Arg(1);

enum Change { PROPERTY = 0, VALUE = 1 };

void BM_ControlRendererFrameAfterChange(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const ZBControl::ChildList controls = MakeControls(true);
    ZBControlRenderer renderer;
    const bool property = state.range(0) == PROPERTY;
    // A fader in the middle of the grid.
    ZBControl::Ptr changed = controls[kControls / 2 - 2];
    const v::ColorRGBA colours[] = {{0.2f, 0.6f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.2f, 1.0f}};
    const v::ColorRGBA background(0.1f, 0.1f, 0.1f, 1.0f);
    ZBControlRenderer::Damage damage;
    std::vector<v::Rectangle<int>> rects;
    std::uint64_t drawn = 0;
    int step = 0;
    const auto frame = [&] {
        ++step;
        if (property) {
            changed->SetProperty("color", colours[step % 2]);
        } else {
            changed->SetValue("x", static_cast<float>(step % 100) / 100.0f, 0);
        }
        renderer.FindDamage(controls, drawn, damage);
        rects.clear();
        for (const v::Rectangle<float>& f : damage.frames) {
            rects.push_back({static_cast<int>(f.x) - 3, static_cast<int>(f.y) - 3, static_cast<int>(f.w) + 6,
                             static_cast<int>(f.h) + 6});
        }
        g.Begin();
        if (damage.whole) {
            renderer.DrawControls(controls, g, 1.0f, {0.0f, 0.0f}, {});
        } else {
            renderer.RedrawControls(controls, g, 1.0f, damage.reach, rects, background);
        }
        g.Flush();
        drawn = ZBControl::GetLatestRevision();
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["whole"] = damage.whole ? 1.0 : 0.0;
    state.counters["indices"] = IndicesPerFrame(setup, frame);
}
// Argument 0: one property changed before each frame; 1: one fader's value.
BENCHMARK(BM_ControlRendererFrameAfterChange)->ArgName("change")->Arg(PROPERTY)->Arg(VALUE);

void BM_ControlRendererFloorRects(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const v::ColorRGBA fill(0.05f, 0.15f, 0.25f, 1.0f);
    const v::ColorRGBA stroke(0.2f, 0.6f, 1.0f, 1.0f);
    const auto frame = [&] {
        g.Begin();
        for (int k = 0; k < kControls; ++k) {
            const v::Rectangle<float> rect(static_cast<float>((k % kColumns) * 32),
                                           static_cast<float>((k / kColumns) * 28), 30, 26);
            g.FillRect(rect, fill);
            g.DrawRect(rect, 1.0f, stroke);
        }
        g.Flush();
    };
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
    state.counters["indices"] = IndicesPerFrame(setup, frame);
}
BENCHMARK(BM_ControlRendererFloorRects);

} // namespace
