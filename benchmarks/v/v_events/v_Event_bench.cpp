// Event delivery cost, next to plain floors measured in the same run: a vector of (sender, payload)
// pushed and iterated with a call per item, and a direct member call.
#include "v_events/v_Event.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct Sink {
    long sum = 0;
    bool On(void*, int& payload) {
        sum += payload;
        return false;
    }
};

// Queued event: post N payloads, then flush the queue once.
void BM_EventQueuePostFlush(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    v::EventQueue queue;
    v::Event<int> event(&queue);
    Sink sink;
    event.AddHandler(v::EventHandler<Sink, int>(&sink, &Sink::On));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            event.Notify(nullptr, i);
        queue.Dispatch();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EventQueuePostFlush)->Arg(16)->Arg(1024);

// Queued events: one payload on each of N events, then one flush (one queue entry per event).
void BM_EventQueueManyEvents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    v::EventQueue queue;
    std::vector<std::unique_ptr<v::Event<int>>> events;
    Sink sink;
    for (int i = 0; i < count; ++i) {
        events.push_back(std::make_unique<v::Event<int>>(&queue));
        events.back()->AddHandler(v::EventHandler<Sink, int>(&sink, &Sink::On));
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            events[i]->Notify(nullptr, i);
        queue.Dispatch();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EventQueueManyEvents)->Arg(16)->Arg(1024);

// Floor: push N (sender, payload) pairs into a vector, then iterate it calling the receiver.
void BM_FloorVectorPushIterate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Sink sink;
    std::vector<std::pair<void*, int>> items;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            items.emplace_back(nullptr, i);
        for (auto& item : items)
            sink.On(item.first, item.second);
        items.clear();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FloorVectorPushIterate)->Arg(16)->Arg(1024);

// Immediate event with one handler, next to a direct call.
void BM_EventImmediateNotify(benchmark::State& state) {
    v::Event<int> event;
    Sink sink;
    event.AddHandler(v::EventHandler<Sink, int>(&sink, &Sink::On));
    int i = 0;
    for (auto _ : state)
        event.Notify(nullptr, i++);
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventImmediateNotify);

void BM_FloorDirectCall(benchmark::State& state) {
    Sink sink;
    int i = 0;
    for (auto _ : state) {
        int payload = i++;
        benchmark::DoNotOptimize(sink.On(nullptr, payload));
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorDirectCall);

} // namespace
