// Setting a control value with its value-changed event (the path of every pointer move and every
// incoming MIDI or OSC message), beside a floor: a map lookup by name, a clamped float store and
// one call through a function pointer, which is the least such a change can cost. Also building
// and copying a control, parsing MIDI bytes beside a plain byte loop, and setting a long text
// property beside a copy of the text into a kept string.
#include "model/ZBControl.h"
#include "v_midi/v_MIDIMessage.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Counter {
    int count = 0;
    bool On(void*, ZBValueEventData&) {
        ++count;
        return false;
    }
};

ZBControl::Ptr MakeFader() {
    return ZBControl::Ptr(new ZBControl(ZBControlType::FADER, v::Rectangle<float>(0, 0, 40, 200),
                                        v::ColorRGBA(0.2f, 0.4f, 0.8f, 1.0f)));
}

void BM_SetValueWithEvent(benchmark::State& state) {
    ZBControl::Ptr fader = MakeFader();
    Counter counter;
    fader->GetValueEvent().AddHandler(v::EventHandler<Counter, ZBValueEventData>(&counter, &Counter::On));
    float x = 0.0f;
    for (auto _ : state) {
        x = x >= 1.0f ? 0.0f : x + 0.001f;
        fader->SetValue("x", x, ZBValueSource::TOUCH);
    }
    benchmark::DoNotOptimize(counter.count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetValueWithEvent);

void BM_SetValueUnchanged(benchmark::State& state) {
    ZBControl::Ptr fader = MakeFader();
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    for (auto _ : state)
        fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetValueUnchanged);

int gFloorCalls = 0;
void FloorHandler(const std::string&, int) {
    ++gFloorCalls;
}

void BM_FloorMapStoreAndCall(benchmark::State& state) {
    std::map<std::string, float> values = {{"x", 0.0f}, {"touch", 0.0f}};
    void (*handler)(const std::string&, int) = &FloorHandler;
    benchmark::DoNotOptimize(handler);
    const std::string key = "x";
    float x = 0.0f;
    for (auto _ : state) {
        x = x >= 1.0f ? 0.0f : x + 0.001f;
        auto it = values.find(key);
        float clamped = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        if (it->second != clamped) {
            it->second = clamped;
            handler(key, 0);
        }
    }
    benchmark::DoNotOptimize(gFloorCalls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorMapStoreAndCall);

// A long text (a note, a script) set as a property, alternating between two texts of the same
// length so that every set changes the cell. The floor copies the same text into a kept string: the
// store the set cannot do without.
void BM_SetLongTextProperty(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    const std::string texts[2] = {std::string(length, 'a'), std::string(length, 'b')};
    ZBControl::Ptr fader = MakeFader();
    fader->SetProperty("notes", texts[1]);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fader->SetProperty("notes", texts[i++ & 1]));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_SetLongTextProperty)->Arg(1 << 16)->Arg(1 << 24);

void BM_FloorCopyLongText(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    const std::string texts[2] = {std::string(length, 'a'), std::string(length, 'b')};
    std::string kept = texts[1];
    size_t i = 0;
    for (auto _ : state) {
        kept = texts[i++ & 1];
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_FloorCopyLongText)->Arg(1 << 16)->Arg(1 << 24);

void BM_ConstructFader(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeFader());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstructFader);

void BM_CopyGroupOfSixteen(benchmark::State& state) {
    ZBControl::Ptr group(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 400, 400),
                                       v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)));
    for (int i = 0; i < 16; ++i)
        group->AddChild(MakeFader());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBControl::Ptr(new ZBControl(*group)));
    state.SetItemsProcessed(state.iterations() * 17);
}
BENCHMARK(BM_CopyGroupOfSixteen);

std::vector<uint8_t> MIDIStream() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        const uint8_t chunk[] = {0x90, static_cast<uint8_t>(i), 0x64, 0xB1,
                                 0x07, static_cast<uint8_t>(i), 0xF8};
        bytes.insert(bytes.end(), std::begin(chunk), std::end(chunk));
    }
    return bytes;
}

void BM_MIDIParseAll(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MIDIStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(v::MIDIMessage::ParseAll(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MIDIParseAll);

// Floor: walking the same bytes by status with a length table, storing nothing.
void BM_FloorMIDIWalk(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MIDIStream();
    for (auto _ : state) {
        size_t p = 0;
        int count = 0;
        while (p < bytes.size()) {
            const uint8_t s = bytes[p];
            const int length = s >= 0xF8 ? 1 : ((s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0 ? 2 : 3);
            p += static_cast<size_t>(length);
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FloorMIDIWalk);

} // namespace
