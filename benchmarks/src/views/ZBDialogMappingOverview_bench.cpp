// The mapping overview's Refresh of a document of 1,000 to 10,000 faders (flat on the root, or in
// groups of 20 as the argument nested says), each with one MIDI, OSC, local and gamepad message,
// beside its floor in the same run: building the same rows' cell texts without the lists
// (CollectRows). Refresh also empties the four lists, hands every row's texts to its list, sorts
// each list once, makes the row views of the rows in view and sets the tab titles.

#include "views/dialogs/ZBDialogMappingOverview.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIList.h"
#include "v_midi/v_MIDIMessage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Document {
    ZBDocument::Ptr document{new ZBDocument()};

    // The faders on the root, or in groups of 20 when nested.
    Document(int faders, bool nested) {
        ZBControl::Ptr first;
        ZBControl::Ptr parent = document->GetRoot();
        for (int i = 0; i < faders; ++i) {
            if (nested && i % 20 == 0) {
                parent = new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 1000, 1000),
                                       v::ColorRGBA(0, 0, 0, 1));
                document->GetRoot()->AddChild(parent);
            }
            ZBControl::Ptr fader(new ZBControl(ZBControlType::FADER,
                                               v::Rectangle<float>(i % 50, i / 50, 20, 100),
                                               v::ColorRGBA(1, 0, 0, 1)));
            fader->SetName("fader" + std::to_string(i + 1));
            parent->AddChild(fader);
            if (!first)
                first = fader;
            v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
            midi->SetMessage(v::MIDIMessage(i % 16, v::MIDIMessage::CONTROLCHANGE, i % 128, 0));
            midi->GetValues()[ZBMIDIMessageDesc::DATA2] = {ZBMessagePartSource::VALUE, "x", 0, 127};
            midi->SetTriggers({{"x", ZBTriggerCondition::ANY}});
            fader->GetMIDIMessages().push_back(midi);
            v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
            osc->GetPath() = {{ZBMessagePartSource::CONSTANT, "/fader"}, {ZBMessagePartSource::INDEX, ""}};
            osc->GetArguments() = {{ZBMessagePartSource::VALUE, "x"}};
            osc->SetTriggers({{"x", ZBTriggerCondition::ANY}});
            fader->GetOSCMessages().push_back(osc);
            v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
            local->SetValue("x");
            local->SetTarget(first.get());
            local->SetDstVar("x");
            fader->GetLocalMessages().push_back(local);
            v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
            pad->SetTargetVar("x");
            fader->GetGamePadMessages().push_back(pad);
        }
    }
    ~Document() { document->Clear(); }
};

// The arguments: the faders, flat or in groups of 20.
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({LargeDocumentSizes(), {0, 1}})->ArgNames({"controls", "nested"});
    b->Unit(benchmark::kMillisecond);
}

// Floor: the rows' cell texts and ids, without the lists.
void BM_CollectRows(benchmark::State& state) {
    Document doc(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const ZBDialogMappingOverview::Tables tables =
            ZBDialogMappingOverview::CollectRows(*doc.document->GetRoot());
        benchmark::DoNotOptimize(tables[0].size());
    }
}
BENCHMARK(BM_CollectRows)->Apply(Sizes);

// The dialog's Refresh of the active document into its four lists.
void BM_MappingOverviewRefresh(benchmark::State& state) {
    Document doc(static_cast<int>(state.range(0)), state.range(1) != 0);
    // The dialog reads the active document through the window that shows it, as in the program.
    editortest::TestContext context(doc.document.get(), true);
    guitest::WindowlessDisplay<800, 600> display;
    v::Display::SetCurrent(&display);
    v::GUI* gui = display.GetGUI();
    gui->SetContext(&context);
    ZBDialogMappingOverview::Ptr dialog(new ZBDialogMappingOverview());
    gui->ShowModal(dialog.get(), false, true);
    for (auto _ : state) {
        dialog->Refresh();
        benchmark::DoNotOptimize(dialog->GetTable(0)->GetRowCount());
    }
    if (dialog->GetTable(ZBDialogMappingOverview::MIDI)->GetRowCount() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("the MIDI list does not hold a row per fader");
    gui->CloseModal(nullptr);
    gui->SetContext(nullptr);
    v::Display::SetCurrent(nullptr);
}
BENCHMARK(BM_MappingOverviewRefresh)->Apply(Sizes);

} // namespace
