// The mapping overview's Refresh of a document with 10,000 messages (2,500 faders, each with one
// MIDI, OSC, local and gamepad message), beside its floor in the same run: building the same rows'
// cell texts without the lists (CollectRows). Refresh also empties the four lists, adds every row
// as a list row of labels, sorts each list once and sets the tab titles.

#include "views/ZBDialogMappingOverview.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "v/v_MIDIMessage.h"
#include "v_gui/v_GUIList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kFaders = 2500;

struct Document {
    ZBDocument::Ptr document{new ZBDocument()};

    Document() {
        ZBControl::Ptr first;
        for (int i = 0; i < kFaders; ++i) {
            ZBControl::Ptr fader(new ZBControl(ZBControlType::FADER,
                                               v::Rectangle<float>(i % 50, i / 50, 20, 100),
                                               v::ColorRGBA(1, 0, 0, 1)));
            fader->SetName("fader" + std::to_string(i + 1));
            document->GetRoot()->AddChild(fader);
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

// Floor: the rows' cell texts and ids, without the lists.
void BM_CollectRows(benchmark::State& state) {
    Document doc;
    for (auto _ : state) {
        const ZBDialogMappingOverview::Tables tables =
            ZBDialogMappingOverview::CollectRows(*doc.document->GetRoot());
        benchmark::DoNotOptimize(tables[0].size());
    }
}
BENCHMARK(BM_CollectRows)->Unit(benchmark::kMillisecond);

// The dialog's Refresh of the active document into its four lists.
void BM_MappingOverviewRefresh(benchmark::State& state) {
    Document doc;
    ScopedEnvironment environment(doc.document.get(), true);
    ZBDialogMappingOverview::Ptr dialog(new ZBDialogMappingOverview());
    for (auto _ : state) {
        dialog->Refresh();
        benchmark::DoNotOptimize(dialog->GetTable(0)->GetRowCount());
    }
    if (dialog->GetTable(ZBDialogMappingOverview::MIDI)->GetRowCount() != kFaders)
        state.SkipWithError("the MIDI list does not hold a row per fader");
}
BENCHMARK(BM_MappingOverviewRefresh)->Unit(benchmark::kMillisecond);

} // namespace
