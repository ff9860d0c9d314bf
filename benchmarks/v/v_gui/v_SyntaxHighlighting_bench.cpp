// Drawing a full-height text area of a 2,000-line Lua script with the Lua highlighter on, beside
// the floor: the same area drawn with highlighting off. The area keeps the highlighted copy of
// each drawn line until the line changes, so a redraw highlights nothing again and draws the
// visible lines with their colour escapes. Everything runs on a render context without a driver,
// so only the highlighter's, the area's and the 2D layer's own work is measured.
// Goal: the median of repetitions within 1.5x of the floor's median, both from one run
// (scripts/bench_compare.py ratio; run with --benchmark_repetitions).

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_SyntaxHighlighters.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 2,000 lines of a control script: calls, keywords, numbers, strings and comments.
std::string LuaScript() {
    static const char* const kLines[] = {
        "function onValueChanged(key)",
        "    if key == 'x' and self.values.x > 0.5 then",
        "        local value = math.floor(self.values.x * 127) -- scale to a MIDI value",
        "        sendMIDI({ MIDIMessageType.CONTROLCHANGE, 7, value })",
        "    elseif key == \"touch\" then",
        "        print('touched', self.name, tostring(self.values.touch))",
        "    end",
        "    for i, child in ipairs(self.children) do child.color = Colors.red end",
        "end",
        "",
    };
    std::string text;
    for (int k = 0; k < 2000; ++k)
        text +=
            std::string(kLines[static_cast<std::size_t>(k) % (sizeof(kLines) / sizeof(kLines[0]))]) + "\n";
    return text;
}

void BM_TextAreaDrawLuaScript(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 1024, 16384, 65536);
    v::SyntaxHighlightingLua highlighter;
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    area->SetFrame({0, 0, 1000, 1000});
    area->OnLayout();
    area->SetText(LuaScript());
    if (state.range(0) != 0)
        area->SetHighlighter(&highlighter);
    g.Begin();
    area->Draw(g); // lays out once and warms the glyph cache
    g.Flush();
    for (auto _ : state) {
        g.Begin();
        area->Draw(g);
        g.Flush();
        benchmark::ClobberMemory();
    }
    area->SetHighlighter(nullptr);
    state.SetItemsProcessed(state.iterations());
}
// Argument: the Lua highlighter on (1) or off, the floor (0).
BENCHMARK(BM_TextAreaDrawLuaScript)->Arg(1)->Arg(0);

} // namespace
