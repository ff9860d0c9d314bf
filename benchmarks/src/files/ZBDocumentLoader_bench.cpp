// Saving and loading documents of 1000 and 5000 controls, each with a MIDI and an OSC message, beside
// floors over the same bytes: zlib compression of the written text (the least a save costs), and
// inflation plus a bare Poco DOM parse of it (the least a load costs, before any control is made).
#include "files/ZBDocumentLoader.h"
#include "v_base/v_File.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/Logger.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

// Every hundredth index becomes a group and the indices after it become its children, so groups
// count towards the total: 1000 gives 10 groups and 990 controls, 5000 gives 50 and 4950. The
// document's root is not counted.
ZBDocument::Ptr MakeDocument(int controls) {
    Poco::Logger::get("zb.DocumentLoader").setLevel("warning");
    ZBDocument::Ptr document(new ZBDocument());
    const ZBControlType::Type types[] = {ZBControlType::FADER, ZBControlType::BUTTON, ZBControlType::LABEL,
                                         ZBControlType::XY,    ZBControlType::RADIAL, ZBControlType::ENCODER};
    ZBControl::Ptr group;
    for (int i = 0; i < controls; ++i) {
        // Index 0 meets this test, so a group exists before the first control is added to one.
        if (i % 100 == 0) {
            group = ZBControl::Ptr(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 600, 600),
                                                 v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f)));
            document->GetRoot()->AddChild(group);
            continue;
        }
        // Type, position and messages follow from the index. Control 142 goes into the second
        // group as a RADIAL (142 % 6 = 4) at x 120, with MIDI channel 142 % 16 = 14, data1 142 %
        // 128 = 14 and the OSC path "/c142".
        ZBControl::Ptr control(new ZBControl(types[i % 6],
                                             v::Rectangle<float>(float(i % 10) * 60, 0, 50, 200),
                                             v::ColorRGBA(0.2f, 0.4f, 0.8f, 1.0f)));
        control->SetName("control" + std::to_string(i));
        v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
        midi->SetMessage(v::MIDIMessage(i % 16, v::MIDIMessage::CONTROLCHANGE, i % 128, 0));
        midi->GetValues()[2] = {ZBMessagePartSource::VALUE, "x", 0, 127};
        control->GetMIDIMessages().push_back(midi);
        v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
        osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/c" + std::to_string(i))});
        osc->SetArguments({ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT)});
        control->GetOSCMessages().push_back(osc);
        group->AddChild(control);
    }
    return document;
}

// The documents, their plain text and their compressed stream, made once per size.
struct Fixture {
    ZBDocument::Ptr document;
    std::string text;
    std::string stream;
};

// Called before the timed loops, so building a fixture is never measured. The reference stays
// valid when another size is added later, because a std::map does not move its elements.
const Fixture& Get(int controls) {
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(controls);
    if (it == fixtures.end()) {
        Fixture fixture;
        fixture.document = MakeDocument(controls);
        // The order matters: the text is written from the document and the stream is compressed
        // from that text, so benchmarks and floors work on the same content.
        fixture.text = ZBDocumentLoader::WriteXML({fixture.document}, "");
        fixture.stream = v::Deflate(fixture.text);
        it = fixtures.emplace(controls, std::move(fixture)).first;
    }
    return it->second;
}

// Times writing and compressing in memory, without a file. What it takes beyond
// BM_SaveFloorDeflate is the cost of producing the text.
void BM_SaveCompressed(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state) {
        std::string bytes = v::Deflate(ZBDocumentLoader::WriteXML({f.document}, ""));
        benchmark::DoNotOptimize(bytes.data());
    }
    // The rate counts the uncompressed text, not the smaller output, which keeps it comparable
    // with the floor.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

void BM_SaveFloorDeflate(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state) {
        std::string bytes = v::Deflate(f.text);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

void BM_SaveToFile(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    // tempName only makes up a unique path and creates nothing. All iterations save to this one
    // path, so those after the first find a file already there.
    const std::string path = Poco::TemporaryFile::tempName() + ".sndr";
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBDocumentLoader::SaveDocumentToXML(f.document, path, true));
    // Nothing else deletes the file, since only the name came from TemporaryFile. Removal comes
    // after the loop and is not timed.
    Poco::File(path).remove();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

// What the limits check of an editing step pays: the writer run into a counter, and the tally of
// controls and messages every growing step already makes.
void BM_MeasureSavedText(benchmark::State& state) {
    // Uses the same fixtures as BM_MeasureFloorTally, so the two times can be compared size by
    // size.
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBDocumentLoader::MeasureXML({f.document}, ZBDocumentLoader::kMaxTextSize));
}

// The same check on a document whose text is mostly one long script (16 MiB of Lua, lines of 40),
// beside copying that script once, the least any pass over it costs.
const ZBDocument::Ptr& LongScriptDocument() {
    // The lambda runs on the first call only; later calls return the same document.
    static const ZBDocument::Ptr document = [] {
        ZBDocument::Ptr made(new ZBDocument());
        ZBControl::Ptr box(new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 50, 50),
                                         v::ColorRGBA(0.2f, 0.4f, 0.8f, 1.0f)));
        std::string script;
        // Appends whole lines, so the script ends slightly over the target: a line is 39 bytes
        // with its newline, and 430,186 of them make 16,777,254 bytes, 38 more than 16 MiB. Each
        // line holds "]]>", which XML does not allow to stand literally in character data and
        // which would end a CDATA section early.
        while (script.size() < (size_t(16) << 20))
            script += "local value = self.values.x * 2 -- ]]>\n";
        // BM_MeasureFloorCopyScript reads the script back from this property of the root's first
        // child, so the key and the place must match there.
        box->SetProperty<std::string>("tag", script);
        made->GetRoot()->AddChild(box);
        return made;
    }();
    return document;
}

void BM_MeasureLongScript(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBDocumentLoader::MeasureXML({LongScriptDocument()}));
}

// The script is fetched once before the loop, so only the string copy is timed, not the property
// lookup.
void BM_MeasureFloorCopyScript(benchmark::State& state) {
    const std::string script =
        LongScriptDocument()->GetRoot()->GetChildren().front()->GetPropertyString("tag", "");
    for (auto _ : state) {
        std::string copy = script;
        benchmark::DoNotOptimize(copy.data());
    }
}

// Counts from the root down without producing any text, so the gap to BM_MeasureSavedText is what
// measuring the text adds.
void BM_MeasureFloorTally(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBDocumentLimits::Count(*f.document->GetRoot()));
}

// Starts from the compressed stream, so inflating, parsing and building the controls are all
// timed, as is releasing the documents at the end of each iteration. The stream was written from
// one document, so a list of any other length counts as a failed load.
void BM_LoadCompressed(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state) {
        ZBDocumentLoader::DocumentList documents = ZBDocumentLoader::LoadFromXMLData(f.stream);
        if (documents.size() != 1)
            state.SkipWithError("document not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

// Inflates and parses the same stream without making controls; the remainder of BM_LoadCompressed
// is the loader's own work.
void BM_LoadFloorInflateAndDOM(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    for (auto _ : state) {
        const std::string text = v::Inflate(f.stream);
        Poco::XML::DOMParser parser;
        Poco::AutoPtr<Poco::XML::Document> dom = parser.parseString(text);
        benchmark::DoNotOptimize(dom.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

} // namespace

// Arg supplies the control count that the function reads as state.range(0) and passes to Get, so
// each size is reported on its own line.
BENCHMARK(BM_SaveCompressed)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloorDeflate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureSavedText)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureFloorTally)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
// Takes no Arg because the script document has one fixed size and the function does not read
// state.range. The same holds for its floor.
BENCHMARK(BM_MeasureLongScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureFloorCopyScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressed)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorInflateAndDOM)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
