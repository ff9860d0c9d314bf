// The document tree on a document of 1000 controls (20 groups of 49 faders), each arm beside a
// floor that walks the same control tree depth first:
// - rebuilding the rows (the closed groups' rows are made when they open) against a walk that reads
//   what a row shows (title, id, the two flags), and for scale, rebuilding and opening every group;
// - the sync of a selection of the last fader against a walk that looks for its id.
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "panels/ZBEditorPanelDocumentTree.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kGroups = 20;
constexpr int kFadersPerGroup = 49;

struct Setup {
    editortest::TestContext host;
    ZBDocument::Ptr document{host.MakeDocument()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, host)};
    ZBControl::Ptr last;

    Setup() {
        for (int g = 0; g < kGroups; ++g) {
            ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
            group->SetName("group" + std::to_string(g));
            document->GetRoot()->AddChild(group);
            for (int f = 0; f < kFadersPerGroup; ++f) {
                last = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
                if (f % 2 == 0)
                    last->SetName("fader" + std::to_string(g * kFadersPerGroup + f));
                group->AddChild(last);
            }
        }
        document->SetCurrentContainer(document->GetRoot());
    }
    ~Setup() { document->Clear(); }
    ZBEditorPanelDocumentTree::Ptr MakeTree() {
        return ZBEditorPanelDocumentTree::Ptr(
            new ZBEditorPanelDocumentTree(host, [this] { return view.get(); }), false);
    }
};

void WalkRows(const ZBControl& control, size_t& count) {
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        benchmark::DoNotOptimize(ZBEditorPanelDocumentTree::RowTitle(*child));
        benchmark::DoNotOptimize(child->GetID());
        benchmark::DoNotOptimize(child->GetPropertyBool("visible", false));
        benchmark::DoNotOptimize(child->GetPropertyBool("locked", false));
        ++count;
        if (child->IsGroupOrPager())
            WalkRows(*child, count);
    }
}

const ZBControl* WalkFind(const ZBControl& control, const std::string& id) {
    if (control.GetID() == id)
        return &control;
    for (const ZBControl::Ptr& child : control.GetChildren())
        if (const ZBControl* found = WalkFind(*child, id))
            return found;
    return nullptr;
}

void BM_DocumentTree_RebuildTree(benchmark::State& state) {
    Setup setup;
    ZBEditorPanelDocumentTree::Ptr tree = setup.MakeTree();
    for (auto _ : state)
        tree->RebuildTree();
}
BENCHMARK(BM_DocumentTree_RebuildTree)->Unit(benchmark::kMicrosecond);

void OpenAll(ZBTreeViewNode* row) {
    row->SetExpanded(true);
    for (size_t i = 0; i < row->GetChildNodeCount(); ++i)
        OpenAll(row->GetChildNode(i));
}

void BM_DocumentTree_RebuildAndOpenAll(benchmark::State& state) {
    Setup setup;
    ZBEditorPanelDocumentTree::Ptr tree = setup.MakeTree();
    for (auto _ : state) {
        tree->RebuildTree();
        OpenAll(tree->GetDocumentRow());
    }
}
BENCHMARK(BM_DocumentTree_RebuildAndOpenAll)->Unit(benchmark::kMicrosecond);

void BM_DocumentTree_RebuildFloor(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        size_t count = 0;
        WalkRows(*setup.document->GetRoot(), count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DocumentTree_RebuildFloor)->Unit(benchmark::kMicrosecond);

void BM_DocumentTree_SyncSelection(benchmark::State& state) {
    Setup setup;
    ZBEditorPanelDocumentTree::Ptr tree = setup.MakeTree();
    setup.document->GetSelection().Add(setup.last);
    for (auto _ : state)
        tree->SyncSelection();
    if (tree->GetTreeView()->GetSelection().size() != 1)
        state.SkipWithError("the selected fader's row was not found");
}
BENCHMARK(BM_DocumentTree_SyncSelection)->Unit(benchmark::kMicrosecond);

void BM_DocumentTree_SyncFloor(benchmark::State& state) {
    Setup setup;
    const std::string id = setup.last->GetID();
    for (auto _ : state)
        benchmark::DoNotOptimize(WalkFind(*setup.document->GetRoot(), id));
}
BENCHMARK(BM_DocumentTree_SyncFloor)->Unit(benchmark::kMicrosecond);

// --- At scale: 1,000 to 10,000 faders, flat on the root or in groups of 20 (the argument nested),
// with the tree shown and the editor's document view. Each action beside its floor:
// - select all (every child of the root) against the same selection made with no tree shown,
//   with a copy of the selected ids;
// - a shift-click on the last child's row with the first one selected against that same floor;
// - rebuilding the rows, opening every branch and laying the tree out against the walk that reads
//   what every row shows;
// - a paste of everything cut with the tree following the step against the same paste with no
//   tree shown.

struct Large : LargeEditedDocument {
    using LargeEditedDocument::LargeEditedDocument;
    ZBEditorPanelDocumentTree::Ptr MakeTree() {
        return ZBEditorPanelDocumentTree::Ptr(
            new ZBEditorPanelDocumentTree(context, [this] { return view.get(); }), false);
    }
    size_t TopLevelCount() const { return document->GetRoot()->GetChildren().size(); }
};

void BM_LargeSelectAllWithTree(benchmark::State& state) {
    Large large(state);
    ZBEditorPanelDocumentTree::Ptr tree = large.MakeTree();
    for (auto _ : state)
        large.view->SelectAll();
    if (tree->GetTreeView()->GetSelection().size() != large.TopLevelCount())
        state.SkipWithError("not every row is highlighted");
}
BENCHMARK(BM_LargeSelectAllWithTree)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

// Floor of a selection of every child: the selection alone, and its ids copied.
void BM_LargeSelectAllFloor(benchmark::State& state) {
    Large large(state);
    std::vector<std::string> ids;
    for (auto _ : state) {
        large.view->SelectAll();
        ids.clear();
        for (const ZBControl::Ptr& control : large.document->GetSelection().GetControls())
            ids.push_back(control->GetID());
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_LargeSelectAllFloor)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeShiftClickRange(benchmark::State& state) {
    Large large(state);
    ZBEditorPanelDocumentTree::Ptr tree = large.MakeTree();
    ZBTreeViewNode* documentRow = tree->GetDocumentRow();
    const std::string first = large.document->GetRoot()->GetChildren().front()->GetID();
    ZBTreeView::EventData click;
    click.shift = true;
    for (auto _ : state) {
        state.PauseTiming();
        large.view->SelectControlByID(first);
        click.node = documentRow->GetChildNode(documentRow->GetChildNodeCount() - 1);
        state.ResumeTiming();
        tree->OnTreeEvent(nullptr, click);
    }
    if (large.document->GetSelection().GetCount() != large.TopLevelCount() ||
        tree->GetTreeView()->GetSelection().size() != large.TopLevelCount())
        state.SkipWithError("the range is not selected");
}
BENCHMARK(BM_LargeShiftClickRange)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeRebuildAndOpenAll(benchmark::State& state) {
    Large large(state);
    ZBEditorPanelDocumentTree::Ptr tree = large.MakeTree();
    // Laid out at the side panel's size, so that the row views in view are made and bound too.
    tree->SetFrame({0.0f, 0.0f, 250.0f, 400.0f});
    for (auto _ : state) {
        tree->RebuildTree();
        OpenAll(tree->GetDocumentRow());
        tree->LayoutIfNeeded();
    }
    if (tree->GetTreeView()->GetBoundRowCount() == 0)
        state.SkipWithError("no row view was bound");
}
BENCHMARK(BM_LargeRebuildAndOpenAll)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeRebuildFloor(benchmark::State& state) {
    Large large(state);
    for (auto _ : state) {
        size_t count = 0;
        WalkRows(*large.document->GetRoot(), count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_LargeRebuildFloor)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

// Everything cut first; each round pastes it back, and an undo outside the timing takes it out
// again. With the tree, its rows follow both steps.
void PasteEverythingCut(benchmark::State& state, bool withTree) {
    Large large(state);
    const ZBEditorPanelDocumentTree::Ptr tree =
        withTree ? large.MakeTree() : ZBEditorPanelDocumentTree::Ptr();
    const size_t count = large.TopLevelCount();
    large.view->SelectAll();
    large.view->Cut();
    for (auto _ : state) {
        large.view->Paste();
        state.PauseTiming();
        large.view->Undo();
        state.ResumeTiming();
    }
    large.view->Paste();
    if (large.TopLevelCount() != count)
        state.SkipWithError("the paste did not put every control back");
    else if (withTree && tree->GetDocumentRow()->GetChildNodeCount() != count)
        state.SkipWithError("the rows did not follow the paste");
    large.context.GetControlClipboard().Clear();
}

void BM_LargePasteWithTree(benchmark::State& state) {
    PasteEverythingCut(state, true);
}
BENCHMARK(BM_LargePasteWithTree)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargePasteFloor(benchmark::State& state) {
    PasteEverythingCut(state, false);
}
BENCHMARK(BM_LargePasteFloor)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

} // namespace
