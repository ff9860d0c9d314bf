// The editor's undo and redo of one step that deleted 200 selected controls from a container,
// beside a floor in the same run: the same InsertChild and RemoveChild calls made directly on the
// same tree. The step's undo also restores the container and the selection of 200 controls.

#include "document/ZBDocument.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "editor/undo/ZBUAControlGroup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kUndoControls = 200;

// A document whose root holds one group of 200 boxes.
struct Tree {
    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::Ptr group{new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 600, 600),
                                       v::ColorRGBA(0.25f, 0.25f, 0.25f, 1))};
    ZBControl::ControlList boxes;

    Tree() {
        document->GetRoot()->AddChild(group);
        for (int i = 0; i < kUndoControls; ++i) {
            boxes.emplace_back(new ZBControl(ZBControlType::BOX, v::Rectangle<float>(i, i, 20, 20),
                                             v::ColorRGBA(1, 0, 0, 1)));
            group->AddChild(boxes.back());
        }
    }
    ~Tree() { document->Clear(); }
};

// Floor: every box put back at its index and taken out again, back to front.
void BM_InsertAndRemoveDirectly(benchmark::State& state) {
    Tree tree;
    for (auto it = tree.boxes.rbegin(); it != tree.boxes.rend(); ++it)
        tree.group->RemoveChild(it->get());
    for (auto _ : state) {
        for (size_t i = 0; i < tree.boxes.size(); ++i)
            tree.group->InsertChild(tree.boxes[i], i);
        for (auto it = tree.boxes.rbegin(); it != tree.boxes.rend(); ++it)
            tree.group->RemoveChild(it->get());
        benchmark::DoNotOptimize(tree.group->GetChildren().size());
    }
}
BENCHMARK(BM_InsertAndRemoveDirectly);

// The delete step as the delete command records it, undone and redone through the editor.
void BM_EditorUndoRedoOfAGroupStep(benchmark::State& state) {
    Tree tree;
    editortest::TestContext context(tree.document.get());
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(tree.document, context));
    tree.document->SetCurrentContainer(tree.group);
    tree.document->GetSelection().AddAll(tree.boxes);
    ZBControl::ControlList doomed = tree.boxes;
    ZBEditorDocumentView::SortByChildOrder(doomed, tree.group->GetChildren());
    std::reverse(doomed.begin(), doomed.end());
    ZBUAControlGroup::Ptr step(new ZBUAControlGroup(tree.group, 0, tree.boxes, true));
    ZBUAControlGroup::AddControlDeletes(*step, doomed, tree.group);
    step->Redo();
    tree.document->GetSelection().Clear();
    tree.document->GetUndoManager().Push(step);
    for (auto _ : state) {
        view->Undo();
        view->Redo();
        benchmark::DoNotOptimize(tree.group->GetChildren().size());
    }
    if (!tree.group->GetChildren().empty())
        state.SkipWithError("the step did not delete the boxes again");
}
BENCHMARK(BM_EditorUndoRedoOfAGroupStep);

// --- At scale: the delete of every child of the root (1,000 to 10,000 faders, flat or in groups of
// 20 as the argument nested says), made through the editor and then undone and redone, beside the
// same children put back and taken out directly.

void BM_LargeEditorUndoRedoOfDeleteAll(benchmark::State& state) {
    LargeDocument large(state);
    const ZBControl::ControlList children = large.TopLevel();
    editortest::TestContext context(large.document.get());
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(large.document, context));
    view->SelectAll();
    view->Delete();
    for (auto _ : state) {
        view->Undo();
        view->Redo();
    }
    if (!large.document->GetRoot()->GetChildren().empty())
        state.SkipWithError("the step did not delete the children again");
}
BENCHMARK(BM_LargeEditorUndoRedoOfDeleteAll)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeInsertAndRemoveDirectly(benchmark::State& state) {
    LargeDocument large(state);
    const ZBControl::ControlList children = large.TopLevel();
    ZBControl::Ptr root = large.document->GetRoot();
    // Taken out from the last, each by its place: the least the redo of the delete has to do.
    const auto removeAll = [&root] {
        while (!root->GetChildren().empty())
            root->RemoveChildAt(root->GetChildren().size() - 1);
    };
    removeAll();
    for (auto _ : state) {
        for (size_t i = 0; i < children.size(); ++i)
            root->InsertChild(children[i], i);
        removeAll();
    }
}
BENCHMARK(BM_LargeInsertAndRemoveDirectly)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

} // namespace
