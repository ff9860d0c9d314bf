// Appending to a MIDI traffic log that holds 100 and 10,000 lines, one new line per frame, the
// lines coloured by the MIDI log's highlighter at draw time, beside the floor: the same full log
// drawn without new lines. The log is 1000 x 1000 (about 60 visible lines), word wrap on, the
// oldest line dropped at every append. Everything runs on a render context without a driver, so
// only the log's, the area's, the highlighter's and the 2D layer's own work is measured.
// Goals, all from one run: a frame with a new line within 2x of the floor at the same size, and
// the frame with a new line at 10,000 lines within 1.5x of the one at 100 (an append must not
// measure the whole log again). Items per second of the appending runs are lines per second.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUILogView.h>
#include <v_gui/text/v_SyntaxHighlighters.h>

#include <Poco/Timestamp.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string TrafficLine(std::size_t k) {
    return "RECEIVE    | ENDPOINT(Port A) TYPE(CONTROLCHANGE) CHANNEL(" + std::to_string(k % 16 + 1) +
           ") DATA1(" + std::to_string(k % 128) + ") DATA2(" + std::to_string((k * 7) % 128) + ")";
}

// A full log of the given size, laid out and drawn.
struct LogSetup {
    explicit LogSetup(std::size_t lines) : log(new v::GUILogView()) {
        log->SetMaxLines(lines);
        log->SetHighlighter(&highlighter);
        log->SetFrame({0, 0, 1000, 1000});
        log->OnLayout();
        for (std::size_t k = 0; k < lines; ++k)
            log->AddLine(TrafficLine(k), Poco::Timestamp());
        // The first draws measure every line and settle the scroll bar.
        Frame();
        Frame();
    }
    ~LogSetup() { log->SetHighlighter(nullptr); }
    void Frame() {
        g.Begin();
        log->Draw(g);
        g.Flush();
    }

    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g{1280, 1024, 16384, 65536};
    v::SyntaxHighlightingMIDILog highlighter;
    v::RefPtr<v::GUILogView> log;
};

void BM_LogAppendFrame(benchmark::State& state) {
    LogSetup s(static_cast<std::size_t>(state.range(0)));
    std::size_t k = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        s.log->AddLine(TrafficLine(k++), Poco::Timestamp());
        s.Frame();
        benchmark::ClobberMemory();
    }
    if (s.log->GetLineCount() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the log did not keep to its limit");
    state.SetItemsProcessed(state.iterations());
}
// Argument: the lines the log holds.
BENCHMARK(BM_LogAppendFrame)->Arg(100)->Arg(10000);

void BM_LogDrawFloor(benchmark::State& state) {
    LogSetup s(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        s.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogDrawFloor)->Arg(100)->Arg(10000);

} // namespace
