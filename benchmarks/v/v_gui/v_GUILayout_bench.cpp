// Layout cost of an inspector-like tree of about 2,000 views (a column of sections, each a column
// of rows, each a row of a label-like and two value-like views). A tree with nothing invalid is
// measured beside the floor: a bare recursive walk over the same views. A full relayout after the
// root is resized is reported beside them.
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIView.h"

#include <benchmark/benchmark.h>

namespace {

v::GUIView* AddChild(v::GUIView& parent, v::GUILayout* layout, float height) {
    auto* view = new v::GUIView({0, 0, 100, height}, v::ColorRGBA(0.0f, 0.0f));
    if (layout != nullptr)
        view->SetLayout(layout);
    parent.AddView(view);
    view->Release();
    return view;
}

// 40 sections x (a header and 12 rows of 3 views): 1 + 40 x (1 + 1 + 12 x 4) = 2,001 views.
v::RefPtr<v::GUIView> MakeInspector() {
    v::RefPtr<v::GUIView> root(new v::GUIView({0, 0, 400, 1000}, v::ColorRGBA(0.0f, 0.0f)));
    root->SetLayout(new v::GUILayoutVertical());
    root->SetSizing(1, 3, 1, 1);
    for (int s = 0; s < 40; ++s) {
        auto* column = new v::GUILayoutVertical();
        column->SetPadding({2, 2, 4, 4});
        column->SetSpacing(0, 1);
        column->SetDefaultSizing({v::GUISizing::FILL, 0, 1, 1});
        v::GUIView* section = AddChild(*root, column, 10);
        section->SetSizing(2, 3, 1, 1);
        AddChild(*section, nullptr, 20);
        for (int r = 0; r < 12; ++r) {
            auto* line = new v::GUILayoutHorizontal();
            line->SetSpacing(4, 0);
            v::GUIView* row = AddChild(*section, line, 22);
            AddChild(*row, nullptr, 22)->SetSizing(1, 2, 1, 1);
            AddChild(*row, nullptr, 22)->SetSizing(2, 2, 1, 1);
            AddChild(*row, nullptr, 22)->SetSizing(2, 2, 2, 1);
        }
    }
    for (int pass = 0; pass < 3; ++pass)
        root->LayoutIfNeeded();
    return root;
}

int Walk(const v::GUIView& view) {
    int count = view.IsVisible() ? 1 : 0;
    for (const v::GUIView* child : view.GetChildren())
        count += Walk(*child);
    return count;
}

void BM_LayoutIfNeededNothingInvalid(benchmark::State& state) {
    v::RefPtr<v::GUIView> root = MakeInspector();
    for (auto _ : state) {
        root->LayoutIfNeeded();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Walk(*root));
}
BENCHMARK(BM_LayoutIfNeededNothingInvalid);

// Floor: visit every view of the same tree once.
void BM_FloorRecursiveWalk(benchmark::State& state) {
    v::RefPtr<v::GUIView> root = MakeInspector();
    const int count = Walk(*root);
    for (auto _ : state) {
        int visited = Walk(*root);
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FloorRecursiveWalk);

// The root changes width every iteration, so every section and row is laid out again. A pass lays
// out children before parents, so widths handed down by a parent settle one level per pass: three
// passes for the root, the sections and the rows.
void BM_FullRelayoutAfterRootResize(benchmark::State& state) {
    v::RefPtr<v::GUIView> root = MakeInspector();
    float width = 400.0f;
    for (auto _ : state) {
        width = width == 400.0f ? 401.0f : 400.0f;
        root->SetWidth(width);
        for (int pass = 0; pass < 3; ++pass)
            root->LayoutIfNeeded();
    }
    state.SetItemsProcessed(state.iterations() * Walk(*root));
}
BENCHMARK(BM_FullRelayoutAfterRootResize);

} // namespace
