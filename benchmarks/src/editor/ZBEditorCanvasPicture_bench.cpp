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
//
// BM_EditorCanvasDragFrames: the frames of one control dragged on the same canvas at UI scale 1, in
// the editor of 10,000 faders flat or nested in groups of 20 (a tenth in the smoke run): the press,
// the first move (the picture lets go of the dragged control and those above it), a move after it
// (the floor: the picture stays, the held controls are drawn over it) and the release (they join
// the picture again), each from the pointer sample to the frame finished by glFinish. Two controls
// in each document: the top one at the place the program's benchmark drags (flat, the top of the
// faders stacked at (200, 0), under 391 others, too many to draw over the picture; nested, the last
// group), and one under 99 faders (flat) or 9 groups (nested, the group taken out of the corner where
// all groups stand), which the picture lets go of with those above it. Goal: the first move and the release
// within 3x of a move.

#include <epoxy/gl.h>

#include "document/ZBDocument.h"
#include "editor/ZBEditorCanvas_testutil.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "model/ZBControl.h"
#include "surface/ZBControlRenderer.h"
#include "v/v_renderer_gl/v_WindowTarget_testutil.h"
#include "v_settings/v_Config.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>

#include <benchmark/benchmark.h>

#include <chrono>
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

// A frame's surroundings: a window-sized target, the 2D layer over it, the context with the grid and
// the rulers shown, and the document of faders (a tenth in the smoke run), 1,000 x 600.
struct CanvasFrame {
    CanvasFrame(const glbench::GL3Frame& gl, bool nested)
        : window(*gl.Get(), "bench.canvas.window", kWindowWidth, kWindowHeight),
          large(std::getenv("SONDRELL_BENCH_SMOKE") != nullptr ? 1000 : 10000, nested) {
        g.SetViewport({0, 0, kWindowWidth, kWindowHeight});
        host.Config().SetBool("editor.grid", true);
        host.Config().SetBool("editor.rulers", true);
        host.Dispatch();
        large.document->SetSize(1000.0f, 600.0f);
    }
    /// The canvas drawn and the frame finished.
    void Draw(ZBEditorControlSurfaceView& canvas) {
        g.Begin();
        canvas.Draw(g);
        g.Flush();
        glFinish();
    }

    const glbench::WindowTarget window;
    v::Graphics2D g{kWindowWidth, kWindowHeight, 16384, 65536};
    FacesContext host;
    LargeDocument large;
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
        CanvasFrame at(gl, false);
        LargeDocument& large = at.large;
        const int faders = static_cast<int>(large.faders.size());
        large.document->GetSelection().Add(large.faders[1]);
        // A fader in the middle of the block, at the top of its stack.
        ZBControl::Ptr changed = large.faders[static_cast<std::size_t>(faders - 20)];
        ZBEditorControlSurfaceView::Ptr canvas(
            new ZBEditorControlSurfaceView(at.host, nullptr, large.document.get()));
        canvas->SetScale(placement.scale);
        canvas->SetFrame(placement.frame);
        canvas->UpdateLayout();
        canvas->SetPictureForTesting(mode != STRAIGHT);
        int frameNumber = 0;
        const auto frame = [&] {
            if (mode != FLOOR)
                changed->SetValue("x", static_cast<float>(frameNumber % 100) / 100.0f, 0);
            at.Draw(*canvas);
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

// The steps of a drag, timed one at a time.
enum DragStep { PRESS = 0, FIRST_MOVE = 1, MOVE = 2, RELEASE = 3 };

// Arguments: nested (0, 1), the control dragged (0 the top one, 1 one under others), the step.
void BM_EditorCanvasDragFrames(benchmark::State& state) {
    const glbench::GL3Frame gl;
    if (gl.Get() == nullptr) {
        state.SkipWithError("no GL3 context on this display");
        return;
    }
    const bool nested = state.range(0) != 0;
    const bool under = state.range(1) != 0;
    const auto timed = static_cast<DragStep>(state.range(2));
    {
        CanvasFrame at(gl, nested);
        LargeDocument& large = at.large;
        const int faders = static_cast<int>(large.faders.size());
        // The top-level control dragged, and a point inside it where no control above it lies.
        const ZBControl::ChildList& top = large.document->GetRoot()->GetChildren();
        const std::size_t groups = top.size();
        std::size_t index = 0;
        if (nested)
            index = under ? groups - 10 : groups - 1;
        else
            index = under ? static_cast<std::size_t>(faders - 100) : static_cast<std::size_t>(faders - 392);
        ZBControl::Ptr dragged = top[index];
        // The groups all stand at the document's corner: the one under others is taken to a place
        // of its own, where a press finds it.
        if (nested && under)
            dragged->SetFrame(v::Rectangle<float>(700.0f, 300.0f, 240.0f, 240.0f));
        const v::Rectangle<float> saved = dragged->GetFrame();
        // A fader's middle; a group's.
        const glm::vec2 grab = nested ? glm::vec2(saved.x + saved.w / 2.0f, saved.y + saved.h / 2.0f)
                                      : glm::vec2(saved.x + 10.0f, saved.y + 25.0f);
        ZBEditorDocumentView::Ptr owner(new ZBEditorDocumentView(large.document, at.host));
        ZBEditorControlSurfaceView::Ptr canvas(
            new ZBEditorControlSurfaceView(at.host, owner.get(), large.document.get()));
        canvas->SetScale(kPlacements[0].scale);
        canvas->SetFrame(kPlacements[0].frame);
        canvas->UpdateLayout();
        const auto frame = [&] { at.Draw(*canvas); };
        const auto send = [&](int phase, const glm::vec2& at) {
            canvas->OnPointers({editortest::CanvasSample(*canvas, phase, at)});
        };
        const struct Step {
            int phase;
            glm::vec2 to;
        } steps[] = {{v::Pointer::DOWN, grab},
                     {v::Pointer::MOVE, grab + glm::vec2(8.0f, 8.0f)},
                     {v::Pointer::MOVE, grab + glm::vec2(40.0f, 40.0f)},
                     {v::Pointer::UP, grab + glm::vec2(40.0f, 40.0f)}};
        frame();
        std::uint64_t parts = 0;
        std::uint64_t wholes = 0;
        for (auto _ : state) {
            for (int k = PRESS; k <= RELEASE; ++k) {
                const std::uint64_t partsBefore = canvas->GetPicture().GetPartDraws();
                const std::uint64_t wholesBefore = canvas->GetPicture().GetWholeDraws();
                const auto start = std::chrono::steady_clock::now();
                send(steps[k].phase, steps[k].to);
                frame();
                if (k == timed) {
                    state.SetIterationTime(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                    parts += canvas->GetPicture().GetPartDraws() - partsBefore;
                    wholes += canvas->GetPicture().GetWholeDraws() - wholesBefore;
                }
            }
            // Back where it was, with the picture drawn, for the next drag.
            dragged->SetFrame(saved);
            large.document->GetSelection().Clear();
            frame();
        }
        state.counters["parts"] =
            benchmark::Counter(static_cast<double>(parts), benchmark::Counter::kAvgIterations);
        state.counters["wholes"] =
            benchmark::Counter(static_cast<double>(wholes), benchmark::Counter::kAvgIterations);
        canvas = nullptr;
        owner = nullptr;
    }
}
BENCHMARK(BM_EditorCanvasDragFrames)
    ->ArgsProduct({{0, 1}, {0, 1}, {PRESS, FIRST_MOVE, MOVE, RELEASE}})
    ->ArgNames({"nested", "under", "step"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
