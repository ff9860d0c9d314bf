// Importing a legacy layout of 500 controls (a mix of the kinds over five pages, each control
// with MIDI entries) beside a floor over the same text: a bare Poco DOM parse of the index.xml,
// the least an import costs before any control is made.
#include "files/ZBDocumentLoaderLegacy.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/Logger.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the XML in memory, so neither benchmark reads a file. Controls are split evenly over five
// pages, and a count that is not a multiple of five is rounded down: 503 still gives 500.
std::string MakeLayout(int controls) {
    const char* const types[] = {"faderv", "push",    "toggle", "labelh", "rotaryh",
                                 "xy",     "encoder", "led",    "timeh"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><layout version=\"8\" mode=\"1\">";
    const int perPage = controls / 5;
    for (int page = 0; page < 5; ++page) {
        text += "<tabpage name=\"" + std::to_string(page + 1) + "\" midi_type=\"0\" midi_data1=\"" +
                std::to_string(page) + "\">";
        for (int i = 0; i < perPage; ++i) {
            // n runs on across the pages and picks everything that varies. Control 123 is number
            // 23 of the second page: type 123 % 9 = 6, "encoder", at x 150 and y 100. The tens
            // digit wraps at 10, so the 100 controls of each page fill the same 10 by 10 grid.
            const int n = page * perPage + i;
            text += std::string("<control name=\"c") + std::to_string(n) + "\" type=\"" + types[n % 9] +
                    "\" x=\"" + std::to_string((n % 10) * 50) + "\" y=\"" +
                    std::to_string((n / 10 % 10) * 50) +
                    "\" w=\"45\" h=\"45\" color=\"red\"><midi var=\"x\" type=\"0\" channel=\"1\" data1=\"" +
                    std::to_string(n % 128) +
                    "\" data2f=\"0\" data2t=\"127\"/><midi var=\"y\" type=\"1\" data1=\"" +
                    std::to_string(n % 128) + "\"/></control>";
        }
        text += "</tabpage>";
    }
    return text + "</layout>";
}

ZBDocumentLoaderLegacy::Settings AllOn() {
    ZBDocumentLoaderLegacy::Settings settings;
    // The five flags are switched on explicitly, so the measurement does not depend on their
    // defaults.
    settings.oscVibrate = settings.oscVisibility = settings.oscPosition = settings.oscSize = true;
    settings.oscColor = true;
    return settings;
}

// Text, settings and loader are made once before the timed loop. Each document is released at the
// end of its iteration, so the time includes letting go of the result.
void BM_Import500Controls(benchmark::State& state) {
    Poco::Logger::get("zb.DocumentLoaderLegacy").setLevel("warning");
    const std::string text = MakeLayout(500);
    const ZBDocumentLoaderLegacy::Settings settings = AllOn();
    ZBDocumentLoaderLegacy loader(ZBDocumentEnvironment::NoApplication());
    for (auto _ : state) {
        ZBDocument::Ptr document = loader.Import(text, settings);
        if (document.isNull())
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(document.get());
    }
    // Counts the bytes of the layout text, as the floor does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Import500Controls)->Unit(benchmark::kMillisecond);

void BM_FloorDOMParse500Controls(benchmark::State& state) {
    const std::string text = MakeLayout(500);
    for (auto _ : state) {
        Poco::XML::DOMParser parser;
        // parseString hands over ownership of the DOM document. The AutoPtr releases it in every
        // iteration, so memory does not pile up and the release is timed too.
        Poco::AutoPtr<Poco::XML::Document> dom = parser.parseString(text);
        benchmark::DoNotOptimize(dom.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FloorDOMParse500Controls)->Unit(benchmark::kMillisecond);

} // namespace
