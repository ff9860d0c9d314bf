// Drawing a full-height text area of a 2,000-line Lua script with the Lua highlighter on, beside
// the floor: the same area drawn with highlighting off. The area keeps the highlighted copy of
// each drawn line until the line changes, so a redraw highlights nothing again and draws the
// visible lines with their colour escapes. Two pairs: on a render context without a driver, where
// only the highlighter's, the area's and the 2D layer's own work is measured, and on the GL3 back
// end (llvmpipe under Xvfb) into a 1280 x 1024 target, each frame ended by glFinish, which needs
// an X display (xvfb-run).
// Goal: in each pair the median of repetitions within 1.5x of the floor's median, both from one
// run (scripts/bench_compare.py ratio; run with --benchmark_repetitions).

#include <epoxy/gl.h>

#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_renderer_gl/v_WindowTarget_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_SyntaxHighlighters.h>
#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>

#include <benchmark/benchmark.h>

#include <memory>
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

void BM_TextAreaDrawLuaScriptGL3(benchmark::State& state) {
    if (!glbench::WindowSystem() || !v::gl3::CheckAndRegisterRenderDevice(false)) {
        state.SkipWithError("no GL3 context on this display");
        return;
    }
    constexpr int kWidth = 1280;
    constexpr int kHeight = 1024;
    v::RenderDevice::ReleaseDefaultRenderDevice();
    auto* device = v::RenderDevice::GetRenderDevice("GL3");
    std::unique_ptr<v::RenderContext> context(device->CreateRenderContext(v::VarMap()));
    context->BeginFrame();
    g2dtest::LoadFrameworkShaders();
    {
        const glbench::WindowTarget window(*context, "bench.textarea.window", kWidth, kHeight);
        v::Graphics2D g(kWidth, kHeight, 16384, 65536);
        g.SetViewport({0, 0, kWidth, kHeight});
        v::SyntaxHighlightingLua highlighter;
        v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
        area->SetFrame({0, 0, kWidth, kHeight});
        area->OnLayout();
        area->SetText(LuaScript());
        if (state.range(0) != 0)
            area->SetHighlighter(&highlighter);
        const auto frame = [&] {
            g.Begin();
            area->Draw(g);
            g.Flush();
            glFinish();
        };
        frame(); // lays out once and warms the glyph cache
        for (auto _ : state)
            frame();
        area->SetHighlighter(nullptr);
        area = nullptr;
    }
    context->EndFrame();
    context.reset();
    v::RenderDevice::ReleaseDefaultRenderDevice();
    state.SetItemsProcessed(state.iterations());
}
// Argument: the Lua highlighter on (1) or off, the floor (0).
BENCHMARK(BM_TextAreaDrawLuaScriptGL3)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
