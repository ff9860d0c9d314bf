// One play-mode frame of a document of 1,000 boxes (square corners, background and outline) on the GL3 back
// end (llvmpipe under Xvfb): the pointer pass with one moving pointer, RenderDocument into the view's texture
// and DrawContent of that texture into a 1280 x 720 window-sized target, ended by glFinish. Beside it the
// floor: the same 1,000 rectangles (one FillRect and one DrawRect each) drawn straight into the same target
// through the same drawing context. The "fps" counter is frames per second. Goal: at least 60 fps and within
// 2x of the floor. For information, the same frame of 1,000 mixed controls (buttons, faders, XY pads, radios,
// radials, encoders, radars with their default grids) beside those controls drawn straight into the target by
// the renderer: the difference is what the view adds. The view keeps its texture between frames, so
// each play frame first changes one control's colour: a property change, after which the texture
// is drawn whole. A last play frame of the mixed controls changes one fader's value instead, after
// which only that fader's frame is drawn anew. Needs an X display (xvfb-run).

#include <epoxy/gl.h>

#include "document/ZBDocument.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "src/document/ZBControl_testutil.h"
#include "src/document/ZBTestEnvironment_testutil.h"
#include "surface/ZBControlRenderer.h"
#include "surface/ZBControlSurfaceView.h"
#include "v/v_renderer_gl/v_WindowTarget_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_render/v_RenderContext.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kViewControls = 1000;
constexpr int kViewColumns = 40;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

v::Rectangle<float> CellFrame(int k) {
    return {static_cast<float>((k % kViewColumns) * 32), static_cast<float>((k / kViewColumns) * 28), 30, 26};
}

ZBDocument::Ptr MakeDocument(const ZBDocumentEnvironment& environment, bool mixed) {
    const ZBControlType::Type types[] = {ZBControlType::BOX,     ZBControlType::BUTTON, ZBControlType::FADER,
                                         ZBControlType::XY,      ZBControlType::RADIO,  ZBControlType::RADIAL,
                                         ZBControlType::ENCODER, ZBControlType::RADAR};
    ZBDocument::Ptr document(new ZBDocument(environment));
    document->SetSize(kWidth, kHeight);
    document->SetColor(v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
    for (int k = 0; k < kViewControls; ++k) {
        const v::Rectangle<float> frame = CellFrame(k);
        ZBControl::Ptr c(new ZBControl(mixed ? types[k % 8] : ZBControlType::BOX, frame,
                                       v::ColorRGBA(0.2f, 0.6f, 1.0f, 1.0f)));
        c->SetProperty("frame", frame);
        c->SetProperty("visible", true);
        if (!mixed) {
            c->SetProperty("background", true);
            c->SetProperty("outline", true);
            c->SetProperty("cornerRadius", 0.0f);
        }
        c->SetValue("x", 0.5f, 0);
        c->SetValue("y", 0.25f, 0);
        document->GetRoot()->AddChild(c);
    }
    return document;
}

enum Mode { PLAY_BOXES = 0, FLOOR_RECTS = 1, PLAY_MIXED = 2, DIRECT_MIXED = 3, PLAY_MIXED_VALUE = 4 };

void BM_ControlSurfaceFrame(benchmark::State& state) {
    const glbench::GL3Frame gl;
    if (gl.Get() == nullptr) {
        state.SkipWithError("no GL3 context on this display");
        return;
    }
    v::RenderContext* context = gl.Get();
    const auto mode = static_cast<Mode>(state.range(0));
    {
        const glbench::WindowTarget window(*context, "bench.surface.window", kWidth, kHeight);
        v::Graphics2D g(kWidth, kHeight, 16384, 65536);
        g.SetViewport({0, 0, kWidth, kHeight});

        // Play mode, the document active.
        ZBTestEnvironment viewEnvironment(nullptr, false);
        ZBDocument::Ptr document = MakeDocument(viewEnvironment, mode == PLAY_MIXED || mode == DIRECT_MIXED ||
                                                                     mode == PLAY_MIXED_VALUE);
        viewEnvironment.document = document.get();
        // A fader away from the pointer, in the middle of the grid.
        ZBControl::Ptr changed = document->GetRoot()->GetChildren()[kViewControls / 2 - 2];
        const v::ColorRGBA colours[] = {{0.2f, 0.6f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.2f, 1.0f}};
        v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(viewEnvironment));
        view->SetFrame({0, 0, kWidth, kHeight});
        const v::ColorRGBA fill(0.05f, 0.15f, 0.25f, 1.0f);
        const v::ColorRGBA stroke(0.2f, 0.6f, 1.0f, 1.0f);
        int frameNumber = 0;
        ZBControlRenderer renderer;
        const auto frame = [&] {
            g.Begin();
            if (mode == FLOOR_RECTS) {
                for (int k = 0; k < kViewControls; ++k) {
                    g.FillRect(CellFrame(k), fill);
                    g.DrawRect(CellFrame(k), 1.0f, stroke);
                }
            } else if (mode == DIRECT_MIXED) {
                renderer.DrawControls(document->GetRoot()->GetChildren(), g, 1.0f, {0.0f, 0.0f}, {});
            } else {
                if (mode == PLAY_MIXED_VALUE) {
                    changed->SetValue("x", static_cast<float>(frameNumber % 100) / 100.0f, 0);
                } else {
                    changed->SetProperty("color", colours[frameNumber % 2]);
                }
                v::Pointer pointer;
                pointer.phase = frameNumber == 0 ? v::Pointer::DOWN : v::Pointer::MOVE;
                pointer.x = 100.0f + static_cast<float>(frameNumber % 50);
                pointer.y = 100.0f;
                view->OnPointers({pointer});
                view->Update();
                view->RenderDocument(context, g);
                view->DrawContent(g);
            }
            g.Flush();
            glFinish();
            ++frameNumber;
        };
        frame();
        for (auto _ : state) {
            frame();
        }
        view->ResetPointers();
        view = nullptr;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ControlSurfaceFrame)
    ->ArgName("mode")
    ->Arg(PLAY_BOXES)
    ->Arg(FLOOR_RECTS)
    ->Arg(PLAY_MIXED)
    ->Arg(DIRECT_MIXED)
    ->Arg(PLAY_MIXED_VALUE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
