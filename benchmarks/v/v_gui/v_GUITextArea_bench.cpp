// One typed character in a text area holding a script of 2,000 or 10,000 lines, followed by the
// draw that runs the passes it makes due (relayout of the whole text, scroll bars, cursor) and
// draws the visible lines; with word wrap on and off. Beside it the floor: every line of the same
// text measured once with GetTextWidth, which any relayout has to do at least. Everything runs on
// a render context without a driver, so only the area's and the 2D layer's own work is measured.
// Goal: the median of repetitions within 2x of the floor's median, both from one run
// (scripts/bench_compare.py ratio; run with --benchmark_repetitions).

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Setup = g2dtest::FakeDrawingSetup;

// A script of the given number of lines: indented statements of every length, some longer than
// the area is wide, and blank lines.
std::vector<std::string> ScriptLines(int count) {
    static const char* const kLines[] = {
        "function onValueChanged(key)",
        "    if key == 'x' then",
        "        local value = self.values.x * 127 -- scale to a MIDI value for the controller",
        "        sendMIDI({ MIDIMessageType.CONTROLCHANGE, 7, math.floor(value) })",
        "    end",
        "",
        ("    -- a long comment that wraps: the fader sends its value to every connection that is enabled "
         "in its message list, and the label beside it shows the same value as text for the player"),
        "    print('value', self.values.x, self.name, self.parent.name)",
        "end",
    };
    std::vector<std::string> lines;
    for (int k = 0; k < count; ++k)
        lines.emplace_back(kLines[static_cast<std::size_t>(k) % (sizeof(kLines) / sizeof(kLines[0]))]);
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void BM_TextAreaTypeAndDraw(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    area->SetFrame({0, 0, 800, 600});
    area->OnLayout();
    area->SetWordWrap(state.range(1) != 0);
    area->SetText(Join(ScriptLines(static_cast<int>(state.range(0)))));
    area->SetCursorPosition({8, 2}, false);
    g.Begin();
    area->Draw(g); // lays out once and warms the glyph cache
    g.Flush();
    for (auto _ : state) {
        area->InsertText("x");
        g.Begin();
        area->Draw(g);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
// Arguments: the number of lines, then word wrap (1) or not (0).
BENCHMARK(BM_TextAreaTypeAndDraw)->Args({2000, 1})->Args({2000, 0})->Args({10000, 1})->Args({10000, 0});

void BM_FloorMeasureEveryLineOnce(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    const std::vector<std::string> lines = ScriptLines(static_cast<int>(state.range(0)));
    float sum = 0.0f;
    for (const std::string& line : lines)
        sum += g.GetTextWidth(area->GetFontSize(), line, area->GetFont()); // warms the glyph cache
    for (auto _ : state) {
        for (const std::string& line : lines)
            sum += g.GetTextWidth(area->GetFontSize(), line, area->GetFont());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorMeasureEveryLineOnce)->Arg(2000)->Arg(10000);

} // namespace
