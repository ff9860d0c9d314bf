// One frame of the editor canvas after a fader's value changed, in a document of 10,000 faders
// (the large flat document of the editing benchmarks, a tenth in the smoke run) on the GL3 back end
// (llvmpipe under Xvfb), drawn into a 1280 x 1024 window-sized target and ended by glFinish. The
// canvas stands where the program's editor lays it out at a UI scale: at 1 at (0, 82) and 826 x 942,
// at 2 at (0, 164) and 820 x 860, and at a monitor's 1.1458 at (0, 93.664) and 825 x 930, off whole
// pixels. Three cases at each scale:
// - value: the canvas keeps its picture and draws only the fader's part of it again;
// - straight: the same frame with the picture off, every control drawn (the canvas drew so at
//   every frame where it stood off whole pixels);
// - floor: a frame with the picture and nothing changed, the least a frame of the canvas does
//   (the damage walk, the picture put back, the selection and the rulers).
// Goal: the value frame within 3x of its floor at every scale. Needs an X display (xvfb-run).

#include <epoxy/gl.h>

#include "document/ZBDocument.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "model/ZBControl.h"
#include "surface/ZBControlRenderer.h"
#include "v/v_renderer_gl/v_WindowTarget_testutil.h"
#include "v_settings/v_Config.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1024;

// The UI scales and where the program's editor puts its canvas at each, in a 1280 x 1024 window.
struct Placement {
    float scale;
    v::Rectangle<float> frame;
};
constexpr Placement kPlacements[] = {
    {1.0f, {0.0f, 82.0f, 826.0f, 942.0f}},
    {2.0f, {0.0f, 164.0f, 820.0f, 860.0f}},
    {1.1458f, {0.0f, 93.664f, 825.0f, 930.0f}},
};

enum Mode { VALUE = 0, STRAIGHT = 1, FLOOR = 2 };

// The canvas's context, answering the application's monospaced face for every text.
class FacesContext : public editortest::TestContext, public ZBControlFontSource {
public:
    ZBControlFonts GetControlFonts() const override {
        static const int32_t mono = v::Graphics2DResources::GetInstance().OpenFontFile(
            "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        return ZBControlFonts{mono, mono};
    }
};

// Arguments: the placement, the mode.
void BM_EditorCanvasValueFrame(benchmark::State& state) {
    const glbench::GL3Frame gl;
    if (gl.Get() == nullptr) {
        state.SkipWithError("no GL3 context on this display");
        return;
    }
    const Placement& placement = kPlacements[state.range(0)];
    const auto mode = static_cast<Mode>(state.range(1));
    {
        const glbench::WindowTarget window(*gl.Get(), "bench.canvas.window", kWindowWidth, kWindowHeight);
        v::Graphics2D g(kWindowWidth, kWindowHeight, 16384, 65536);
        g.SetViewport({0, 0, kWindowWidth, kWindowHeight});
        FacesContext host;
        host.Config().SetBool("editor.grid", true);
        host.Config().SetBool("editor.rulers", true);
        host.Dispatch();
        const int faders = std::getenv("SONDRELL_BENCH_SMOKE") != nullptr ? 1000 : 10000;
        LargeDocument large(faders, false);
        large.document->SetSize(1000.0f, 600.0f);
        large.document->GetSelection().Add(large.faders[1]);
        // A fader in the middle of the block, at the top of its stack.
        ZBControl::Ptr changed = large.faders[static_cast<std::size_t>(faders - 20)];
        ZBEditorControlSurfaceView::Ptr canvas(
            new ZBEditorControlSurfaceView(host, nullptr, large.document.get()));
        canvas->SetScale(placement.scale);
        canvas->SetFrame(placement.frame);
        canvas->UpdateLayout();
        canvas->SetPictureForTesting(mode != STRAIGHT);
        int frameNumber = 0;
        const auto frame = [&] {
            if (mode != FLOOR)
                changed->SetValue("x", static_cast<float>(frameNumber % 100) / 100.0f, 0);
            g.Begin();
            canvas->Draw(g);
            g.Flush();
            glFinish();
            ++frameNumber;
        };
        frame();
        const std::uint64_t parts = canvas->GetPicture().GetPartDraws();
        const std::uint64_t wholes = canvas->GetPicture().GetWholeDraws();
        for (auto _ : state)
            frame();
        state.counters["parts"] = static_cast<double>(canvas->GetPicture().GetPartDraws() - parts);
        state.counters["wholes"] = static_cast<double>(canvas->GetPicture().GetWholeDraws() - wholes);
        canvas = nullptr;
    }
}
BENCHMARK(BM_EditorCanvasValueFrame)
    ->ArgsProduct({{0, 1, 2}, {VALUE, STRAIGHT, FLOOR}})
    ->ArgNames({"placement", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
