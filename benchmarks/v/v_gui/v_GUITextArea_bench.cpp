// One typed character in a text area holding a script of 2,000 or 10,000 lines, followed by the
// draw that runs the passes it makes due (relayout of the whole text, scroll bars, cursor) and
// draws the visible lines; with word wrap on and off. Beside it the floor: every line of the same
// text measured once with GetTextWidth, which any relayout has to do at least. Everything runs on
// a render context without a driver, so only the area's and the 2D layer's own work is measured.
// Goal: the median of repetitions within 2x of the floor's median, both from one run
// (scripts/bench_compare.py ratio; run with --benchmark_repetitions).
//
// A second pair: one word of 64 KiB, 256 KiB and 1 MiB without a blank (a pasted minified line, a
// sysex dump in a log) set into a word-wrapped area and drawn, which cuts it into lines; beside it
// the floor of the same sizes, the word measured once with GetTextWidth. Goal: wrapping is linear
// in the word's length, each size taking at most about 4x the one before, as the floor does.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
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

// An 800 x 600 area holding the text, drawn once: laid out, and the glyph cache warm.
v::RefPtr<v::GUITextArea> DrawnArea(v::Graphics2D& g, const std::string& text, bool wrap) {
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    area->SetFrame({0, 0, 800, 600});
    area->OnLayout();
    area->SetWordWrap(wrap);
    area->SetText(text);
    g.Begin();
    area->Draw(g);
    g.Flush();
    return area;
}

void BM_TextAreaTypeAndDraw(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUITextArea> area =
        DrawnArea(g, Join(ScriptLines(static_cast<int>(state.range(0)))), state.range(1) != 0);
    area->SetCursorPosition({8, 2}, false);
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

// One word of that many bytes: letters and digits, no blank.
std::string LongWord(std::size_t bytes) {
    std::string word;
    word.reserve(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        word.push_back("0123456789ABCDEF"[i % 16]);
    return word;
}

void BM_TextAreaWrapLongWord(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    std::string word = LongWord(static_cast<std::size_t>(state.range(0)));
    v::RefPtr<v::GUITextArea> area = DrawnArea(g, word, true);
    for (auto _ : state) {
        // A text not cut before: the area keeps the pieces of a paragraph it has cut at this width.
        word.back() = word.back() == 'x' ? 'y' : 'x';
        area->SetText(word);
        g.Begin();
        area->Draw(g);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Argument: the word's length in bytes.
BENCHMARK(BM_TextAreaWrapLongWord)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_FloorMeasureLongWordOnce(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    const std::string word = LongWord(static_cast<std::size_t>(state.range(0)));
    float sum = g.GetTextWidth(area->GetFontSize(), word, area->GetFont()); // warms the glyph cache
    for (auto _ : state) {
        sum += g.GetTextWidth(area->GetFontSize(), word, area->GetFont());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FloorMeasureLongWordOnce)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace
