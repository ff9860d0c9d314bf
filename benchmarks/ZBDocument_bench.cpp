// The document snapshot: written whole for every unsaved-changes test and for the editor link,
// read whole when a snapshot arrives. Measured on a document of 1000 controls beside floors: the
// MessagePack library packing 1000 plain maps with as many entries as the controls hold, and
// unpacking the snapshot bytes without building any control.
#include "ZBControlFactory.h"
#include "ZBDocument.h"

#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kControls = 1000;

// 10 groups of 99 faders and buttons with their default messages: 1000 controls with the root's
// children counted.
ZBDocument::Ptr MakeDocument() {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root = document->GetRoot();
    for (int g = 0; g < 10; ++g) {
        ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
        root->AddChild(group);
        for (int i = 0; i < 99; ++i) {
            ZBControl::Ptr control =
                ZBControlFactory::CreateControl(i % 2 == 0 ? ZBControlType::FADER : ZBControlType::BUTTON);
            group->AddChild(control);
            ZBControlFactory::AddMIDIMessages(control);
            ZBControlFactory::AddOSCMessage(control);
        }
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
    ZBDocument::Ptr document = MakeDocument();
    document->StoreSnapshot(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(document->HasChanges());
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_HasChanges)->Unit(benchmark::kMicrosecond);

// Floor: as many plain maps as controls, as many entries as the document's properties and values,
// each entry a short text key and a float.
void BM_FloorPackPlainMaps(benchmark::State& state) {
    ZBDocument::Ptr document = MakeDocument();
    const size_t perControl = CountEntries(*document->GetRoot()) / kControls;
    std::vector<std::string> keys;
    for (size_t i = 0; i < perControl; ++i)
        keys.push_back("property" + std::to_string(i));
    for (auto _ : state) {
        msgpack::sbuffer buffer(8192);
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(kControls);
        for (int c = 0; c < kControls; ++c) {
            packer.pack_map(static_cast<uint32_t>(perControl));
            for (const std::string& key : keys) {
                packer.pack(key);
                packer.pack_float(0.5f);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_FloorPackPlainMaps)->Unit(benchmark::kMicrosecond);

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

} // namespace
