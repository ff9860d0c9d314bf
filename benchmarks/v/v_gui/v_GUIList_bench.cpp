// One frame of a list view of 3 columns with 1,000 and with 10,000 rows, its layout valid, drawn
// through v::Graphics2D on a render context without a driver, beside the floor: DrawText of the
// texts of the rows that are visible in the same list, and nothing else. Sorting 10,000 texts with
// the natural order is measured beside std::sort of the same texts in plain byte order. Filling a
// list row by row, as the dialogs do with sorting off, is measured beside making the same labels
// and putting them into plain row views.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIList.h>
#include <v_gui/v_GUIListModelSorter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float kWidth = 600.0f;
constexpr float kHeight = 400.0f;

std::string CellText(int row, int column) {
    static const char* const kWords[] = {"osc", "midi", "fader", "knob", "pad", "cc", "note", "xy"};
    return std::string(kWords[(row * 7 + column * 3) % 8]) + "/" + std::to_string((row * 7919) % 100000) +
           "/" + std::to_string(column);
}

v::RefPtr<v::GUIList> MakeList(int rows) {
    v::RefPtr<v::GUIList> list(new v::GUIList());
    list->SetFrame({0, 0, kWidth, kHeight});
    for (const char* title : {"Address", "Type", "Value"})
        list->AddColumn(title, true);
    for (int r = 0; r < rows; ++r)
        list->AddRow({CellText(r, 0), CellText(r, 1), CellText(r, 2)}, {});
    for (int pass = 0; pass < 4; ++pass)
        list->LayoutIfNeeded();
    return list;
}

void BM_GUIListFrame(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUIList> list = MakeList(static_cast<int>(state.range(0)));
    g.Begin();
    list->Draw(g); // warms the glyph cache
    g.Flush();
    for (auto _ : state) {
        g.Begin();
        list->Draw(g);
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GUIListFrame)->Arg(1000)->Arg(10000);

// Floor: only the texts of the rows the list shows, drawn where the list draws them.
void BM_FloorVisibleRowTexts(benchmark::State& state) {
    g2dtest::FakeDrawingSetup setup;
    v::Graphics2D g(1280, 720, 16384, 65536);
    v::RefPtr<v::GUIList> list = MakeList(static_cast<int>(state.range(0)));
    const float pitch = list->GetRowHeight() + 1.0f;
    const int visible = static_cast<int>((kHeight - 26.0f) / pitch) + 1;
    std::vector<std::string> texts;
    for (int r = 0; r < visible; ++r) {
        for (int c = 0; c < 3; ++c)
            texts.push_back(CellText(r, c));
    }
    const v::ColorRGBA white = v::ColorRGBA::white;
    const auto draw = [&] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const float x = static_cast<float>(i % 3) * 101.0f;
            const float y = 26.0f + static_cast<float>(i / 3) * pitch;
            g.DrawText({x, y, 100.0f, list->GetRowHeight()}, 12, white, 1, 2, texts[i], 1);
        }
    };
    g.Begin();
    draw();
    g.Flush();
    for (auto _ : state) {
        g.Begin();
        draw();
        g.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorVisibleRowTexts)->Arg(1000)->Arg(10000);

void BM_GUIListFill(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        v::RefPtr<v::GUIList> list(new v::GUIList());
        list->SetFrame({0, 0, kWidth, kHeight});
        for (const char* title : {"Address", "Type", "Value"})
            list->AddColumn(title, true);
        for (int r = 0; r < rows; ++r)
            list->AddRow({CellText(r, 0), CellText(r, 1), CellText(r, 2)}, {});
        benchmark::DoNotOptimize(list->GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GUIListFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Floor: the same labels, each row a plain view in a plain container.
void BM_FloorFillRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        v::RefPtr<v::GUIView> container(new v::GUIView());
        for (int r = 0; r < rows; ++r) {
            auto* row = new v::GUIView();
            for (int c = 0; c < 3; ++c) {
                auto* label = new v::GUILabel();
                label->SetText(CellText(r, c));
                row->AddView(label);
                label->Release();
            }
            container->AddView(row);
            row->Release();
        }
        benchmark::DoNotOptimize(container->GetChildCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FloorFillRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

std::vector<std::string> SortTexts() {
    std::vector<std::string> texts;
    for (int r = 0; r < 10000; ++r)
        texts.push_back(CellText(r, r % 3));
    return texts;
}

void BM_SortNatural10000(benchmark::State& state) {
    const std::vector<std::string> texts = SortTexts();
    for (auto _ : state) {
        std::vector<std::string> copy = texts;
        std::sort(copy.begin(), copy.end(),
                  [](const std::string& a, const std::string& b) { return v::CompareNatural(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SortNatural10000);

// Floor: the same texts sorted in plain byte order.
void BM_FloorSortPlain10000(benchmark::State& state) {
    const std::vector<std::string> texts = SortTexts();
    for (auto _ : state) {
        std::vector<std::string> copy = texts;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FloorSortPlain10000);

} // namespace
