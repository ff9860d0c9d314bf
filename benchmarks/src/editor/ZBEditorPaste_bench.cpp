// Paste of 500 copied controls and the undo of that step, beside a floor in the same run: the
// deep copies of the same 500 controls alone (ZBControlFactory::CloneControls), which every paste
// makes first.

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBLargeDocument_testutil.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPasteControls = 500;

// A document whose root holds 500 faders with their default messages, all selected.
struct PasteTree {
    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::ControlList faders;

    PasteTree() {
        for (int i = 0; i < kPasteControls; ++i) {
            ZBControl::Ptr fader(new ZBControl(ZBControlType::FADER, v::Rectangle<float>(i % 600, i, 50, 200),
                                               v::ColorRGBA(1, 0, 0, 1)));
            fader->SetName("fader" + std::to_string(i + 1));
            document->GetRoot()->AddChild(fader);
            ZBControlFactory::AddMIDIMessages(fader);
            ZBControlFactory::AddOSCMessage(fader);
            faders.push_back(fader);
        }
        document->GetSelection().AddAll(faders);
    }
    ~PasteTree() { document->Clear(); }
};

// Floor: the copies alone.
void BM_CloneControls(benchmark::State& state) {
    PasteTree tree;
    for (auto _ : state) {
        ZBControl::ControlList copies = ZBControlFactory::CloneControls(tree.faders);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CloneControls)->Unit(benchmark::kMillisecond);

// A paste of the copied 500 and the undo of its step.
void BM_PasteAndUndo(benchmark::State& state) {
    PasteTree tree;
    editortest::TestContext context(tree.document.get());
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(tree.document, context));
    view->Copy();
    for (auto _ : state) {
        view->Paste();
        view->Undo();
        benchmark::DoNotOptimize(tree.document->GetRoot()->GetChildren().size());
    }
    if (tree.document->GetRoot()->GetChildren().size() != static_cast<size_t>(kPasteControls))
        state.SkipWithError("the undo did not take the pasted controls out");
    context.GetControlClipboard().Clear();
}
BENCHMARK(BM_PasteAndUndo)->Unit(benchmark::kMillisecond);

// --- At scale: every child of the root (1,000 to 10,000 faders, flat or in groups of 20 as the
// argument nested says) selected and copied, then pasted and the paste undone, beside their deep
// copies alone.

void BM_LargeCloneControls(benchmark::State& state) {
    LargeDocument large(state);
    const ZBControl::ControlList children = large.TopLevel();
    for (auto _ : state) {
        ZBControl::ControlList copies = ZBControlFactory::CloneControls(children);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_LargeCloneControls)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

void BM_LargeCopyPasteAndUndo(benchmark::State& state) {
    LargeDocument large(state);
    const ZBControl::ControlList children = large.TopLevel();
    editortest::TestContext context(large.document.get());
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(large.document, context));
    for (auto _ : state) {
        view->SelectAll();
        view->Copy();
        view->Paste();
        view->Undo();
    }
    if (large.document->GetRoot()->GetChildren().size() != children.size())
        state.SkipWithError("the undo did not take the pasted controls out");
    context.GetControlClipboard().Clear();
}
BENCHMARK(BM_LargeCopyPasteAndUndo)->Apply(LargeDocumentArgs)->Unit(benchmark::kMillisecond);

} // namespace
