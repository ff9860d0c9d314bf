// One frame of the editor canvas over a document of 1,000 mixed controls (boxes, buttons, faders,
// XY pads, radios, radials, encoders and radars), flush included: the container's area, the grid
// in style 0 (dots), the controls, one selected control's outlines and handles, and the rulers with
// their labels in the monospaced face. Two grids: step 20 at zoom 1, the whole container in view,
// and step 5 at zoom 10, a small part of it in view. The floor is the control renderer drawing the
// same controls alone at zoom 1 through the same drawing context. Everything runs on a render
// context without a driver, so only the canvas's, the renderer's and the 2D layer's work is
// measured. Goal: the step 20, zoom 1 frame within 2x of the floor. The settings come from the
// store of the context the canvas is handed.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "surface/ZBControlRenderer.h"
#include "v_settings/v_Config.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCanvasControls = 1000;
constexpr int kColumns = 40;
// The document holds the controls' 1,280 x 700 block; the canvas shows all of it at zoom 1 beside
// its rulers and scroll bars.
constexpr float kDocumentWidth = 1280.0f;
constexpr float kDocumentHeight = 720.0f;
constexpr int kCanvasWidth = 1340;
constexpr int kCanvasHeight = 780;

// The grid the canvas draws, set in the store of its context.
void SetGridStep(editortest::TestContext& context, int step) {
    v::Config& config = context.Config();
    config.SetInt("editor.grid.step", step);
    config.SetInt("editor.grid.style", 0);
    config.SetBool("editor.grid", true);
    config.SetBool("editor.rulers", true);
    context.Dispatch();
}

// The application's monospaced face for the labels and the controls' texts, opened once.
ZBControlFonts OpenFonts() {
    static const int32_t mono = v::Graphics2DResources::GetInstance().OpenFontFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    return ZBControlFonts{mono, mono};
}

// The canvas's context, answering the faces as the application's does.
class CanvasFacesContext : public editortest::TestContext, public ZBControlFontSource {
public:
    ZBControlFonts GetControlFonts() const override { return OpenFonts(); }
};

ZBDocument::Ptr MakeCanvasDocument() {
    const ZBControlType::Type types[] = {ZBControlType::BOX,     ZBControlType::BUTTON, ZBControlType::FADER,
                                         ZBControlType::XY,      ZBControlType::RADIO,  ZBControlType::RADIAL,
                                         ZBControlType::ENCODER, ZBControlType::RADAR};
    ZBDocument::Ptr document(new ZBDocument());
    document->SetSize(kDocumentWidth, kDocumentHeight);
    for (int k = 0; k < kCanvasControls; ++k) {
        const float x = static_cast<float>((k % kColumns) * 32);
        const float y = static_cast<float>((k / kColumns) * 28);
        ZBControl::Ptr c(new ZBControl(types[k % 8], {x, y, 30, 26}, v::ColorRGBA(0.2f, 0.6f, 1.0f, 1.0f)));
        c->SetProperty("frame", v::Rectangle<float>(x, y, 30, 26));
        c->SetProperty("visible", true);
        c->SetValue("x", 0.5f, 0);
        c->SetValue("y", 0.25f, 0);
        document->GetRoot()->AddChild(c);
    }
    document->GetSelection().Add(document->GetRoot()->GetChildren()[kColumns + 1]);
    return document;
}

// Arguments: grid step, zoom.
void BM_EditorCanvasDrawContent(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    CanvasFacesContext context;
    SetGridStep(context, static_cast<int>(state.range(0)));
    v::Graphics2D g(kCanvasWidth, kCanvasHeight, 16384, 65536);
    ZBDocument::Ptr document = MakeCanvasDocument();
    document->SetZoom(static_cast<float>(state.range(1)));
    ZBEditorControlSurfaceView::Ptr canvas(new ZBEditorControlSurfaceView(context, nullptr, document.get()));
    canvas->SetFrame(v::Rectangle<float>(0, 0, kCanvasWidth, kCanvasHeight));
    canvas->UpdateLayout();
    for (auto _ : state) {
        g.Begin();
        canvas->DrawContent(g);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCanvasControls);
    canvas = nullptr;
    document->Clear();
}
BENCHMARK(BM_EditorCanvasDrawContent)->Args({20, 1})->Args({5, 10});

// The floor: the same controls alone at zoom 1.
void BM_EditorCanvasFloorDrawControls(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(kCanvasWidth, kCanvasHeight, 16384, 65536);
    ZBDocument::Ptr document = MakeCanvasDocument();
    ZBControlRenderer renderer;
    renderer.SetFonts(OpenFonts());
    for (auto _ : state) {
        g.Begin();
        renderer.DrawControls(document->GetRoot()->GetChildren(), g, 1.0f, {30.0f, 30.0f}, {});
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCanvasControls);
    document->Clear();
}
BENCHMARK(BM_EditorCanvasFloorDrawControls);

} // namespace
