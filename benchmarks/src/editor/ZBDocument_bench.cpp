// The document snapshot: written whole for every unsaved-changes test and for the editor network,
// read whole when a snapshot arrives. Measured on a document of 1000 controls (the unsaved-changes
// test also at 100 and 5000) beside floors: the MessagePack library packing as many plain maps
// with as many entries as the controls hold, and unpacking the snapshot bytes without building any
// control.
// Also the per-frame and per-change work of a playing document, each beside a floor:
// - one frame's update of 1000 controls (budget: under 1% of a 60 Hz frame, 167 us), beside a walk
//   over 1000 plain records doing the same per-value pull test;
// - regenerating a 20 x 20 grid, beside copying the template cell's properties into 400 maps;
// - a value change whose key is read by a MIDI and an OSC route (so both are re-keyed), beside the
//   same change of a fader without routes.
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"

#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kControls = 1000;

// Groups of 99 faders and buttons with their default messages: `controls` with the groups
// counted (1000 by default).
ZBDocument::Ptr MakeDocument(int controls = kControls) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr group;
    for (int i = 0; i < controls; ++i) {
        if (i % 100 == 0) {
            group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
            document->GetRoot()->AddChild(group);
            continue;
        }
        ZBControl::Ptr control =
            ZBControlFactory::CreateControl(i % 2 == 0 ? ZBControlType::FADER : ZBControlType::BUTTON);
        group->AddChild(control);
        ZBControlFactory::AddMIDIMessages(control);
        ZBControlFactory::AddOSCMessage(control);
    }
    return document;
}

size_t CountEntries(const ZBControl& control) {
    size_t entries = control.GetProperties().size() + control.GetValueMap().size();
    for (const auto& child : control.GetChildren())
        entries += CountEntries(*child);
    return entries;
}

void BM_WriteSnapshot(benchmark::State& state) {
    ZBDocument::Ptr document = MakeDocument();
    size_t bytes = 0;
    for (auto _ : state) {
        msgpack::sbuffer buffer(8192);
        document->WriteSnapshot(buffer, true, false);
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMicrosecond);

void BM_HasChanges(benchmark::State& state) {
    const int controls = int(state.range(0));
    ZBDocument::Ptr document = MakeDocument(controls);
    document->StoreSnapshot(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(document->HasChanges());
    state.SetItemsProcessed(state.iterations() * controls);
}
BENCHMARK(BM_HasChanges)->Arg(100)->Arg(kControls)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Floor: as many plain maps as controls, as many entries as the document's properties and values,
// each entry a short text key and a float.
void BM_FloorPackPlainMaps(benchmark::State& state) {
    const int controls = int(state.range(0));
    ZBDocument::Ptr document = MakeDocument(controls);
    const size_t perControl = CountEntries(*document->GetRoot()) / size_t(controls);
    std::vector<std::string> keys;
    for (size_t i = 0; i < perControl; ++i)
        keys.push_back("property" + std::to_string(i));
    for (auto _ : state) {
        msgpack::sbuffer buffer(8192);
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(uint32_t(controls));
        for (int c = 0; c < controls; ++c) {
            packer.pack_map(static_cast<uint32_t>(perControl));
            for (const std::string& key : keys) {
                packer.pack(key);
                packer.pack_float(0.5f);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * controls);
}
BENCHMARK(BM_FloorPackPlainMaps)->Arg(100)->Arg(kControls)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ReadSnapshot(benchmark::State& state) {
    const ZBDocument::Ptr source = MakeDocument();
    msgpack::sbuffer buffer;
    source->WriteSnapshot(buffer, true, true);
    ZBDocument::Ptr document(new ZBDocument());
    for (auto _ : state)
        document->ReadSnapshot(buffer.data(), buffer.size());
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_ReadSnapshot)->Unit(benchmark::kMicrosecond);

// Floor: decoding the same bytes into the library's object tree only.
void BM_FloorUnpackOnly(benchmark::State& state) {
    const ZBDocument::Ptr source = MakeDocument();
    msgpack::sbuffer buffer;
    source->WriteSnapshot(buffer, true, true);
    for (auto _ : state) {
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get().type);
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_FloorUnpackOnly)->Unit(benchmark::kMicrosecond);

// --- One frame, grids and value changes of a playing document

size_t CountValues(const ZBControl& control) {
    size_t values = control.GetValueMap().size();
    for (const auto& child : control.GetChildren())
        values += CountValues(*child);
    return values;
}

// --- One frame

void BM_DocumentUpdate(benchmark::State& state) {
    ZBDocument::Ptr document = MakeDocument(1000);
    for (auto _ : state)
        document->Update();
    // The share of a 60 Hz frame (16.67 ms) one update takes; the budget is 1%.
    // (seconds per update x 6000 = percent of 1/60 s)
    state.counters["frameShare%"] = benchmark::Counter(
        1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DocumentUpdate)->Unit(benchmark::kMicrosecond);

// Floor: 1000 records, each with as many float pairs as the document's controls hold values, and
// the pull test of every pair (no pull set, so nothing moves).
void BM_FloorUpdateWalk(benchmark::State& state) {
    ZBDocument::Ptr document = MakeDocument(1000);
    const size_t perControl = CountValues(*document->GetRoot()) / 1000 + 1;
    struct Value {
        float current = 0.0f;
        float initial = 0.0f;
        int pull = 0;
    };
    std::vector<std::vector<Value>> records(1000, std::vector<Value>(perControl));
    for (auto _ : state) {
        int moved = 0;
        for (auto& record : records) {
            for (Value& value : record) {
                if (value.pull != 0 && value.current != value.initial) {
                    value.current = value.initial;
                    ++moved;
                }
            }
        }
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FloorUpdateWalk)->Unit(benchmark::kMicrosecond);

// --- Grids

ZBControl::Ptr MakeGrid() {
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::BUTTON));
    grid->SetProperty("gridX", 20);
    grid->SetProperty("gridY", 20);
    grid->SetFrame(v::Rectangle<float>(0, 0, 800, 800));
    ZBControlFactory::AddMIDIMessages(grid);
    ZBControlFactory::AddOSCMessage(grid);
    return grid;
}

void BM_UpdateGrid20x20(benchmark::State& state) {
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr grid = MakeGrid();
    document->GetRoot()->AddChild(grid);
    grid->UpdateGrid();
    document->RebuildRoutes();
    for (auto _ : state) {
        grid->SetChanged(true);
        grid->UpdateGrid();
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_UpdateGrid20x20)->Unit(benchmark::kMicrosecond);

// Floor: what every regeneration must do at least, the template's properties copied into 399
// cells.
void BM_FloorCopyCellProperties(benchmark::State& state) {
    ZBControl::Ptr grid = MakeGrid();
    grid->UpdateGrid();
    const ZBControl::PropertyMap& cellTemplate = grid->GetChildren().front()->GetProperties();
    std::vector<ZBControl::PropertyMap> cells(400, cellTemplate);
    for (auto _ : state) {
        for (size_t i = 1; i < cells.size(); ++i)
            cells[i] = cellTemplate;
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_FloorCopyCellProperties)->Unit(benchmark::kMicrosecond);

// --- A value change with routes

// Touch moves of the fader's "x" in steps of 0.01, one per iteration.
void MoveFader(benchmark::State& state, ZBControl& fader) {
    float x = 0.0f;
    for (auto _ : state) {
        x = x >= 1.0f ? 0.0f : x + 0.01f;
        fader.SetValue("x", x, ZBValueSource::TOUCH);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SetValueWithRoutes(benchmark::State& state) {
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr page = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    page->SetName("page");
    document->GetRoot()->AddChild(page);
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    fader->SetName("fader");
    page->AddChild(fader);
    // Both routes read the value in their keys, so every change re-keys them.
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetValues()[ZBMIDIMessageDesc::DATA1] = ZBMIDIMessageValue{ZBMessagePartSource::VALUE, "x", 0, 127};
    fader->GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/"),
                  ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "parent.name"),
                  ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/"),
                  ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::INTEGER, 0, 127)});
    fader->GetOSCMessages().push_back(osc);
    document->RebuildRoutes();
    MoveFader(state, *fader);
}
BENCHMARK(BM_SetValueWithRoutes);

// Floor: the same change of a fader that no route reads.
void BM_FloorSetValueWithoutRoutes(benchmark::State& state) {
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    document->GetRoot()->AddChild(fader);
    document->RebuildRoutes();
    MoveFader(state, *fader);
}
BENCHMARK(BM_FloorSetValueWithoutRoutes);

} // namespace
