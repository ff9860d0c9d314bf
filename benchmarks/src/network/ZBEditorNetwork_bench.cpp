// The editor network's costs that grow with the document: the unsaved-changes test (HasChanges packs
// the whole document and compares it with the saved bytes as it goes) beside msgpack-c packing the
// same records with its own packer, and the time a client takes to load a snapshot it received.
#include "document/ZBControlCodec.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "network/ZBEditorClient.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A document of that many faders, each with its default messages.
ZBDocument::Ptr Document(int controls) {
    ZBDocument::Ptr document(new ZBDocument());
    for (int i = 0; i < controls; ++i) {
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        ZBControlFactory::AddMIDIMessages(fader);
        fader->SetName("fader" + std::to_string(i));
        document->GetRoot()->AddChild(fader);
    }
    return document;
}

void HasChanges(benchmark::State& state) {
    ZBDocument::Ptr document = Document(static_cast<int>(state.range(0)));
    document->StoreSnapshot(false);
    for (auto _ : state) {
        const bool changed = document->HasChanges();
        benchmark::DoNotOptimize(changed);
        if (changed)
            state.SkipWithError("an unchanged document reports changes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document->GetSavedSnapshot().size()));
}

// The same records as plain msgpack arrays, packed by the library into a buffer kept between runs.
void PlainArrays(benchmark::State& state) {
    ZBDocument::Ptr document = Document(static_cast<int>(state.range(0)));
    msgpack::sbuffer snapshot;
    document->WriteSnapshot(snapshot, true, false);
    const msgpack::object_handle records = ZBControlCodec::Unpack(snapshot.data(), snapshot.size());
    msgpack::sbuffer out(snapshot.size());
    for (auto _ : state) {
        out.clear();
        msgpack::pack(out, records.get());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(snapshot.size()));
}

void ClientSnapshotLoad(benchmark::State& state) {
    ZBDocument::Ptr document = Document(static_cast<int>(state.range(0)));
    msgpack::sbuffer payload;
    payload.write("s", 1);
    document->WriteSnapshot(payload, true, true);
    ZBEditorNetworkHost host;
    ZBEditorClient client(host, nullptr, nullptr);
    for (auto _ : state) {
        client.Receive(payload.data(), payload.size());
        if (host.GetActiveDocument() == nullptr ||
            host.GetActiveDocument()->GetRoot()->GetChildren().size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the snapshot was not loaded");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}

// --- At scale: a snapshot of 1,000 to 10,000 faders (flat or in groups of 20, as the argument nested
// says) loaded by a client that holds the same document already, as after it joined, beside the
// same snapshot read into a new document alone.

msgpack::sbuffer LargeSnapshot(const benchmark::State& state) {
    const LargeDocument large(state);
    msgpack::sbuffer payload;
    payload.write("s", 1);
    large.document->WriteSnapshot(payload, true, true);
    return payload;
}

void LargeClientSnapshotLoad(benchmark::State& state) {
    const msgpack::sbuffer payload = LargeSnapshot(state);
    ZBEditorNetworkHost host;
    ZBEditorClient client(host, nullptr, nullptr);
    client.Receive(payload.data(), payload.size());
    for (auto _ : state)
        client.Receive(payload.data(), payload.size());
    if (host.GetActiveDocument() == nullptr || host.GetActiveDocument()->GetRoot()->GetChildren().empty())
        state.SkipWithError("the snapshot was not loaded");
}

void LargeSnapshotRead(benchmark::State& state) {
    const msgpack::sbuffer payload = LargeSnapshot(state);
    for (auto _ : state) {
        ZBDocument::Ptr document(new ZBDocument());
        if (!document->ReadSnapshot(payload.data() + 1, payload.size() - 1))
            state.SkipWithError("the snapshot was not read");
        document->Clear();
    }
}

} // namespace

BENCHMARK(HasChanges)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainArrays)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClientSnapshotLoad)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeClientSnapshotLoad)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeSnapshotRead)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);
