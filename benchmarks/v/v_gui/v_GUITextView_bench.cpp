// TEXT controls per frame as the control surface draws them: one shared text view reconfigured
// for every item (frame, transparent background, font, size, text, colour, padding, alignment,
// clip, wrap on, orientation) and drawn, for 100 and 1,000 items. Beside it the floor: the very
// same lines, wrapped once beforehand, drawn with DrawTextAt at the same pens. Both run on a
// render context without a driver with a warm glyph cache, so only the view's and the 2D layer's
// own work is measured; the difference is what the view's per-draw rebuilding and wrapping cost.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUITextView.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kFontSize = 12;
constexpr int kFont = 1;
constexpr float kPadding = 4.0f;

using Setup = g2dtest::FakeDrawingSetup;

struct Item {
    v::Rectangle<float> frame;
    std::string text;
    int alignH;
    int alignV;
};

// Texts of a few words to two short paragraphs, in boxes 120 to 200 wide, so most wrap onto
// two to four lines; every fourth is centred.
std::vector<Item> Items(int count) {
    static const char* const kWords[] = {"Volume",   "cutoff", "resonance", "send",    "A",   "to",
                                         "the",      "master", "bus,",      "channel", "12",  "filter",
                                         "envelope", "attack", "release",   "(ms)",    "LFO", "rate"};
    constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::vector<Item> items;
    for (int k = 0; k < count; ++k) {
        std::string text;
        const int words = 3 + (k * 7) % 12;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += (w == 6 && k % 3 == 0) ? "\n" : " ";
            text += kWords[(k * 5 + w * 3) % kWordCount];
        }
        const float x = static_cast<float>((k * 37) % 1080);
        const float y = static_cast<float>((k * 53) % 640);
        const float w = 120.0f + static_cast<float>((k * 11) % 80);
        items.push_back({{x, y, w, 90.0f}, text, k % 4 == 0 ? 2 : 1, k % 4 == 0 ? 2 : 1});
    }
    return items;
}

void Configure(v::GUITextView& view, const Item& item) {
    view.SetFrame(item.frame);
    view.SetBackgroundColor({0.0f, 0.0f, 0.0f, 0.0f});
    view.SetFont(kFont);
    view.SetFontSize(kFontSize);
    view.SetText(item.text);
    view.SetTextColor(v::ColorRGBA::white);
    view.SetPadding({kPadding, kPadding, kPadding, kPadding});
    view.SetTextAlignment({item.alignH, item.alignV});
    view.SetClip(true);
    view.SetTextWrap(true);
    view.SetOrientation(0);
}

void BM_TextViewSharedPerItem(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const std::vector<Item> items = Items(static_cast<int>(state.range(0)));
    v::RefPtr<v::GUITextView> view(new v::GUITextView());
    const auto frame = [&] {
        g.Begin();
        for (const Item& item : items) {
            Configure(*view, item);
            view->Draw(g);
        }
        g.Flush();
    };
    frame(); // warms the glyph cache and the view's storage
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextViewSharedPerItem)->Arg(100)->Arg(1000);

// One line of the floor: its text and its pen, as the view places it.
struct PlacedLine {
    std::string text;
    glm::vec2 pen;
};

// The lines each item's view draws and where, taken from one view per item after a draw.
std::vector<PlacedLine> PreWrapped(v::Graphics2D& g, const std::vector<Item>& items) {
    std::vector<PlacedLine> placed;
    g.Begin();
    for (const Item& item : items) {
        v::RefPtr<v::GUITextView> view(new v::GUITextView());
        Configure(*view, item);
        view->Draw(g);
        const v::Rectangle<float>& r = view->GetTextRect();
        const float A = view->GetAscent();
        const float L = view->GetLineAdvance();
        const float D = view->GetDescent();
        float baseline = A;
        if (item.alignV == 2)
            baseline += (r.h - view->GetContentSize().y) * 0.5f;
        for (std::size_t k = 0; k < view->GetLineCount(); ++k, baseline += L) {
            const std::string& text = view->GetLine(k).text;
            if (text.empty() || baseline + D < 0.0f || baseline - A > r.h)
                continue;
            float offset = 0.0f;
            if (item.alignH == 2)
                offset = (r.w - g.GetTextWidth(kFontSize, text, kFont)) * 0.5f;
            placed.push_back({text, {r.x + offset, r.y + baseline}});
        }
    }
    g.Flush();
    return placed;
}

void BM_FloorDrawTextAtPreWrapped(benchmark::State& state) {
    Setup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    const std::vector<PlacedLine> lines = PreWrapped(g, Items(static_cast<int>(state.range(0))));
    const auto frame = [&] {
        g.Begin();
        for (const PlacedLine& line : lines)
            g.DrawTextAt(line.pen, kFontSize, v::ColorRGBA::white, line.text, kFont);
        g.Flush();
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_FloorDrawTextAtPreWrapped)->Arg(100)->Arg(1000);

} // namespace
