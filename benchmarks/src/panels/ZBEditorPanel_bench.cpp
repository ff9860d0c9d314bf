// A selection change with the side panel's rebuild (every section refreshed, the visible ones
// shown and titled), beside a floor that reads the same properties and values that the visible
// sections show from the same controls, without widgets:
// - on a document of 1000 faders, selecting one fader after another;
// - with four 20 x 20 grids of faders, selecting all four (the Control, Grid and Fader sections,
//   the Fader section reading all 1600 cells) after three of them.
#include "document/ZBCommonProperties.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "panels/ZBEditorPanel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct PanelSetup {
    editortest::TestContext host;
    ZBDocument::Ptr document{host.MakeDocument()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, host)};
    ZBControl::ControlList controls;

    PanelSetup(ZBControlType::Type type, int count) {
        for (int i = 0; i < count; ++i) {
            ZBControl::Ptr control = ZBControlFactory::CreateControl(type, document.get());
            if (type == ZBControlType::GRID) {
                control->SetProperty("gridX", 20);
                control->SetProperty("gridY", 20);
                control->UpdateGrid();
            }
            document->GetRoot()->AddChild(control);
            controls.push_back(control);
        }
        document->SetCurrentContainer(document->GetRoot());
    }
    ~PanelSetup() { document->Clear(); }
    // Selects all the controls after all but the last, timing only the second change.
    void SelectAllAfterOneLess(benchmark::State& state) {
        state.PauseTiming();
        Select(ZBControl::ControlList(controls.begin(), controls.end() - 1));
        state.ResumeTiming();
        Select(controls);
    }
    void Select(const ZBControl::ControlList& list) {
        document->GetSelection().Clear();
        document->GetSelection().AddAll(list);
    }
};

// What the Control section shows, read from the list.
void ReadControlRows(const ZBSelection& s) {
    benchmark::DoNotOptimize(s.GetCommonType());
    benchmark::DoNotOptimize(s.GetFrame());
    for (const char* name : {"name", "tag"})
        benchmark::DoNotOptimize(s.GetCommonProperty<std::string>(name, std::string()));
    benchmark::DoNotOptimize(s.GetCommonProperty<v::ColorRGBA>("color", v::ColorRGBA(0, 0, 0, 1)));
    for (const char* name : {"locked", "visible", "interactive", "background", "outline", "grabFocus"})
        benchmark::DoNotOptimize(s.GetCommonProperty<bool>(name, false));
    for (const char* name : {"outlineStyle", "pointerPriority", "orientation"})
        benchmark::DoNotOptimize(s.GetCommonProperty<int32_t>(name, -1));
    benchmark::DoNotOptimize(s.GetCommonProperty<float>("cornerRadius", 0.0f));
}

// What the Fader section shows.
void ReadFaderRows(const ZBSelection& s) {
    for (const char* name : {"cursor", "bar", "centered", "grid"})
        benchmark::DoNotOptimize(s.GetCommonProperty<bool>(name, false));
    for (const char* name : {"cursorDisplay", "barDisplay", "response", "responseFactor", "gridSteps"})
        benchmark::DoNotOptimize(s.GetCommonProperty<int32_t>(name, -1));
    benchmark::DoNotOptimize(s.GetCommonProperty<v::ColorRGBA>("gridColor", v::ColorRGBA(0, 0, 0, 0)));
}

// What the Grid section shows.
void ReadGridRows(const ZBSelection& s) {
    for (const char* name : {"gridType", "gridX", "gridY", "gridStart", "gridOrder", "gridNaming"})
        benchmark::DoNotOptimize(s.GetCommonProperty<int32_t>(name, -1));
    benchmark::DoNotOptimize(s.GetCommonProperty<bool>("exclusive", false));
}

// One fader: also its message count and script, as the titles show them.
void ReadOneFader(const ZBSelection& s) {
    ReadControlRows(s);
    ReadFaderRows(s);
    const ZBControl& control = *s.GetControls().front();
    benchmark::DoNotOptimize(control.GetMIDIMessages().size() + control.GetOSCMessages().size() +
                             control.GetLocalMessages().size() + control.GetGamePadMessages().size());
    benchmark::DoNotOptimize(control.GetScript());
    for (const auto& [name, value] : control.GetValueMap())
        benchmark::DoNotOptimize(value.ToString(ValueField::CURRENT, -1));
}

void BM_PanelSelectFader_1000(benchmark::State& state) {
    PanelSetup setup(ZBControlType::FADER, 1000);
    ZBEditorPanel::Ptr panel(new ZBEditorPanel(setup.host, [&setup] { return setup.view.get(); }), false);
    size_t i = 0;
    for (auto _ : state)
        setup.Select({setup.controls[i++ % setup.controls.size()]});
}
BENCHMARK(BM_PanelSelectFader_1000)->Unit(benchmark::kMicrosecond);

void BM_FloorReadFader_1000(benchmark::State& state) {
    PanelSetup setup(ZBControlType::FADER, 1000);
    size_t i = 0;
    for (auto _ : state) {
        setup.Select({setup.controls[i++ % setup.controls.size()]});
        ReadOneFader(setup.document->GetSelection());
    }
}
BENCHMARK(BM_FloorReadFader_1000)->Unit(benchmark::kMicrosecond);

void BM_PanelSelectFourGrids(benchmark::State& state) {
    PanelSetup setup(ZBControlType::GRID, 4);
    ZBEditorPanel::Ptr panel(new ZBEditorPanel(setup.host, [&setup] { return setup.view.get(); }), false);
    for (auto _ : state)
        setup.SelectAllAfterOneLess(state);
}
BENCHMARK(BM_PanelSelectFourGrids)->Unit(benchmark::kMicrosecond);

void BM_FloorReadFourGrids(benchmark::State& state) {
    PanelSetup setup(ZBControlType::GRID, 4);
    for (auto _ : state) {
        setup.SelectAllAfterOneLess(state);
        const ZBSelection& s = setup.document->GetSelection();
        ReadControlRows(s);
        ReadGridRows(s);
        const ZBSelection cells = s.GetEditTargets();
        ReadFaderRows(cells);
    }
}
BENCHMARK(BM_FloorReadFourGrids)->Unit(benchmark::kMicrosecond);

// --- At scale: every fader of a document of 1,000 to 10,000 faders selected, flat on the root or in
// groups of 20 (the argument nested), after all but the last; beside the floors that read what the
// Control and Fader sections show from the same selection, by name one property at a time and in one
// walk of each control's properties.

struct LargePanel : LargeEditedDocument {
    using LargeEditedDocument::LargeEditedDocument;
    void SelectAllAfterOneLess(benchmark::State& state) {
        state.PauseTiming();
        document->GetSelection().Clear();
        document->GetSelection().AddAll(ZBControl::ControlList(faders.begin(), faders.end() - 1));
        state.ResumeTiming();
        document->GetSelection().Clear();
        document->GetSelection().AddAll(faders);
    }
};

void BM_LargePanelSelectAllFaders(benchmark::State& state) {
    LargePanel large(state);
    ZBEditorPanel::Ptr panel(new ZBEditorPanel(large.context, [&large] { return large.view.get(); }), false);
    for (auto _ : state)
        large.SelectAllAfterOneLess(state);
}
BENCHMARK(BM_LargePanelSelectAllFaders)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeFloorReadAllFaders(benchmark::State& state) {
    LargePanel large(state);
    for (auto _ : state) {
        large.SelectAllAfterOneLess(state);
        ReadControlRows(large.document->GetSelection());
        ReadFaderRows(large.document->GetSelection());
    }
}
BENCHMARK(BM_LargeFloorReadAllFaders)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

// The same rows read as the sections read them: every property in one walk of each control's map.
void BM_LargeFloorReadAllFadersInOneWalk(benchmark::State& state) {
    LargePanel large(state);
    ZBCommonProperties read;
    for (const char* name : {"name", "tag"})
        read.Ask<std::string>(name);
    for (const char* name : {"color", "gridColor"})
        read.Ask<v::ColorRGBA>(name);
    for (const char* name : {"locked", "visible", "interactive", "background", "outline", "grabFocus",
                             "cursor", "bar", "centered", "grid"})
        read.Ask<bool>(name);
    for (const char* name : {"outlineStyle", "pointerPriority", "orientation", "cursorDisplay", "barDisplay",
                             "response", "responseFactor", "gridSteps"})
        read.Ask<int32_t>(name);
    read.Ask<float>("cornerRadius");
    for (auto _ : state) {
        large.SelectAllAfterOneLess(state);
        const ZBSelection& s = large.document->GetSelection();
        benchmark::DoNotOptimize(s.GetCommonType());
        benchmark::DoNotOptimize(s.GetFrame());
        read.Read(s);
        benchmark::DoNotOptimize(read.Get<bool>("grid", false));
    }
}
BENCHMARK(BM_LargeFloorReadAllFadersInOneWalk)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

} // namespace
