// The program as its user feels it, on an X server of the benchmark's own (Xvfb, 1280 x 1024, GL
// through Mesa's llvmpipe): the program itself opens a generated document in the editor or in play
// mode, and the cases report what the user waits for and what an idle machine spends.
//
// Documents: empty; one fader beside one PAGER of three pages; a PAGER whose every page holds a
// PAGER with a fader on each of its pages; and 1,000 and 10,000 faders, flat on the root or nested
// in groups of 20 (the large documents of the editing benchmarks).
//
// BM_Felt_Idle: the processor time of the whole process and of its main thread per second over
// 10 idle seconds (1.0 is one core), once the document is open and its first frames are drawn. No
// input reaches the program and no traffic. The empty document is the floor: the main loop's own
// wake-ups and its slow refresh.
//
// BM_Felt_Open and BM_Felt_Quit: from the start of the program to its log line of the loaded
// document, and from the quit request (SIGTERM, which quits as the menu does) to the end of the
// process. Their floors in the same run, in this process: reading the document file into a
// document (BM_Floor_ReadDocument), and writing it (BM_Floor_SaveDocument), the least opening and
// quitting need.

#include "app/ZBProgramRun.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControlType.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
// The idle time measured; a second in the smoke run of a sanitized build, which only shows that the
// cases run.
std::chrono::seconds IdleTime() {
    return std::chrono::seconds(std::getenv("SONDRELL_BENCH_SMOKE") != nullptr ? 1 : 10);
}
// The first frames after the load compile shaders and fill caches: the idle time is measured once a
// round of this length spent less than kSettledCores, or after kMostSettleRounds rounds.
constexpr auto kSettleRound = std::chrono::milliseconds(500);
constexpr double kSettledCores = 0.2;
constexpr int kMostSettleRounds = 20;

enum Kind : int64_t { EMPTY, PAGER, PAGERS, FLAT_1000, NESTED_1000, FLAT_10000, NESTED_10000 };

const char* KindName(int64_t kind) {
    static const char* const names[] = {"empty",       "pager",      "pagers",      "flat_1000",
                                        "nested_1000", "flat_10000", "nested_10000"};
    return names[kind];
}

ZBControl::Ptr Fader(const std::string& name, float x) {
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    fader->SetName(name);
    fader->SetFrame(v::Rectangle<float>(x, 10.0f, 50.0f, 200.0f));
    return fader;
}

// A PAGER of three pages at the place, each page holding what fill puts on it.
template <typename Fill>
ZBControl::Ptr Pager(const std::string& name, const v::Rectangle<float>& frame, const Fill& fill) {
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    pager->SetName(name);
    pager->SetFrame(frame);
    ZBControl::ControlList pages(pager->GetChildren().begin(), pager->GetChildren().end());
    for (std::size_t i = 0; i < pages.size(); ++i)
        fill(*pages[i].get(), name + "." + std::to_string(i));
    return pager;
}

ZBDocument::Ptr MakeDocument(int64_t kind) {
    ZBDocument::Ptr document(new ZBDocument());
    document->SetSize(kWidth, kHeight - 100);
    ZBControl& root = *document->GetRoot();
    switch (kind) {
    case PAGER:
        root.AddChild(Fader("fader", 10.0f));
        root.AddChild(Pager("pager", {100, 10, 400, 400}, [](ZBControl&, const std::string&) {}));
        break;
    case PAGERS:
        root.AddChild(Pager("pager", {10, 10, 800, 800}, [](ZBControl& page, const std::string& name) {
            page.AddChild(Pager(name, {10, 10, 400, 400}, [](ZBControl& inner, const std::string& innerName) {
                inner.AddChild(Fader(innerName, 10.0f));
            }));
        }));
        break;
    case FLAT_1000:
    case NESTED_1000:
    case FLAT_10000:
    case NESTED_10000: {
        const bool nested = kind == NESTED_1000 || kind == NESTED_10000;
        FillLargeDocument(*document, kind == FLAT_1000 || kind == NESTED_1000 ? 1000 : 10000, nested);
        break;
    }
    default:
        break;
    }
    return document;
}

// A program run in a folder of its own on its own X server, with the document of the kind.
class FeltProgram {
public:
    FeltProgram(int64_t kind, bool editor) {
        for (const char* sub : {"home", "config/Sondrell", "runtime", "work"})
            Poco::File(Folder(sub)).createDirectories();
        chmod(Folder("runtime").c_str(), 0700);
        mServer = std::make_unique<zbbench::XServer>(kWidth, kHeight, Folder("xvfb.txt"));
        mDocument = Folder("work") + "/felt.sndr";
        ZBDocument::Ptr document = MakeDocument(kind);
        ZBDocumentLoader::SaveDocumentToXML(document, mDocument, true);
        document->Clear();
        mStart = Clock::now();
        mProgram = zbbench::Spawn({zbbench::ProgramBinary(SONDRELL_BINARY), "--general.renderer.noprobe=true",
                                   "--general.usage=false", "--general.debug=true",
                                   std::string("--general.ui.editor=") + (editor ? "true" : "false"),
                                   "--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
                                   "--general.ui.window.size.width=" + std::to_string(kWidth),
                                   "--general.ui.window.size.height=" + std::to_string(kHeight), mDocument},
                                  zbbench::ProgramEnvironment(mRoot.path(), mServer->Display()),
                                  Folder("program.txt"));
    }
    ~FeltProgram() {
        zbbench::Stop(mProgram);
        mServer.reset();
        mRoot.remove(true);
    }
    FeltProgram(const FeltProgram&) = delete;
    FeltProgram& operator=(const FeltProgram&) = delete;

    // Waits (at most two minutes) for the log line of the loaded document: the seconds from the
    // start, or a negative number when it did not come.
    double WaitUntilOpen() {
        const auto end = Clock::now() + std::chrono::minutes(2);
        while (Clock::now() < end) {
            if (zbbench::ReadText(Folder("config/Sondrell/app.log")).find("LoadDocument: ... DONE!") !=
                std::string::npos)
                return std::chrono::duration<double>(Clock::now() - mStart).count();
            if (waitpid(mProgram, nullptr, WNOHANG) == mProgram) {
                mProgram = -1;
                return -1.0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1.0;
    }

    // Lets the first frames pass: rounds until one that spent little.
    void Settle() const {
        for (int round = 0; round < kMostSettleRounds; ++round) {
            const double before = zbbench::ProcessSeconds(mProgram);
            std::this_thread::sleep_for(kSettleRound);
            const double cores = (zbbench::ProcessSeconds(mProgram) - before) /
                                 std::chrono::duration<double>(kSettleRound).count();
            if (cores < kSettledCores)
                return;
        }
    }

    // Asks the program to quit and waits for its end: the seconds it took, negative when it did not
    // end within two minutes.
    double Quit() {
        const Clock::time_point start = Clock::now();
        kill(mProgram, SIGTERM);
        while (Clock::now() - start < std::chrono::minutes(2)) {
            if (waitpid(mProgram, nullptr, WNOHANG) == mProgram) {
                mProgram = -1;
                return std::chrono::duration<double>(Clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1.0;
    }

    pid_t Pid() const { return mProgram; }
    const std::string& DocumentPath() const { return mDocument; }
    std::string Output() const { return zbbench::ReadText(Folder("program.txt")); }

private:
    std::string Folder(const std::string& name) const { return mRoot.path() + "/" + name; }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<zbbench::XServer> mServer;
    std::string mDocument;
    pid_t mProgram = -1;
    Clock::time_point mStart;
};

void BM_Felt_Idle(benchmark::State& state) {
    const bool editor = state.range(1) != 0;
    FeltProgram program(state.range(0), editor);
    if (program.WaitUntilOpen() < 0) {
        state.SkipWithError(("the program did not open the document: " + program.Output()).c_str());
        return;
    }
    program.Settle();
    double process = 0;
    double main = 0;
    for (auto _ : state) {
        const double process0 = zbbench::ProcessSeconds(program.Pid());
        const double main0 = zbbench::ThreadSeconds(program.Pid());
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(IdleTime());
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        process = (zbbench::ProcessSeconds(program.Pid()) - process0) / wall;
        main = (zbbench::ThreadSeconds(program.Pid()) - main0) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["process_cores"] = process;
    state.counters["main_thread_cores"] = main;
    state.SetLabel(std::string(KindName(state.range(0))) + (editor ? " editor" : " play"));
}

// Opening and quitting in the editor: the times from the start to the loaded document and from the
// quit request to the end.
void BM_Felt_OpenAndQuit(benchmark::State& state) {
    double open = 0;
    double quit = 0;
    for (auto _ : state) {
        FeltProgram program(state.range(0), true);
        open = program.WaitUntilOpen();
        if (open < 0) {
            state.SkipWithError(("the program did not open the document: " + program.Output()).c_str());
            return;
        }
        program.Settle();
        quit = program.Quit();
        if (quit < 0) {
            state.SkipWithError("the program did not quit");
            return;
        }
        state.SetIterationTime(open + quit);
    }
    state.counters["open_s"] = open;
    state.counters["quit_s"] = quit;
    state.SetLabel(KindName(state.range(0)));
}

// The floors of opening and quitting: reading the document file into documents and writing the
// document to a file, in this process.
void BM_Floor_ReadAndSaveDocument(benchmark::State& state) {
    Poco::TemporaryFile folder;
    folder.createDirectories();
    const std::string path = folder.path() + "/felt.sndr";
    ZBDocument::Ptr made = MakeDocument(state.range(0));
    ZBDocumentLoader::SaveDocumentToXML(made, path, true);
    made->Clear();
    double read = 0;
    double save = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ZBDocumentLoader::DocumentList documents = ZBDocumentLoader::LoadFromXMLFile(path);
        read = std::chrono::duration<double>(Clock::now() - start).count();
        if (documents.empty()) {
            state.SkipWithError("the document did not read back");
            return;
        }
        start = Clock::now();
        ZBDocumentLoader::SaveDocumentToXML(documents.front(), path, true);
        save = std::chrono::duration<double>(Clock::now() - start).count();
        for (ZBDocument::Ptr document : documents)
            document->Clear();
        state.SetIterationTime(read + save);
    }
    state.counters["read_s"] = read;
    state.counters["save_s"] = save;
    state.SetLabel(KindName(state.range(0)));
}

// The kinds of documents, a smaller set in the smoke run of a sanitized build.
void Kinds(benchmark::internal::Benchmark* b, bool modes) {
    std::vector<int64_t> kinds = {EMPTY, PAGER, PAGERS, FLAT_1000, NESTED_1000, FLAT_10000, NESTED_10000};
    if (std::getenv("SONDRELL_BENCH_SMOKE") != nullptr)
        kinds = {EMPTY, PAGER};
    for (int64_t kind : kinds) {
        if (modes) {
            b->Args({kind, 1});
            b->Args({kind, 0});
        } else {
            b->Arg(kind);
        }
    }
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK(BM_Felt_Idle)->Apply([](benchmark::internal::Benchmark* b) { Kinds(b, true); });
BENCHMARK(BM_Felt_OpenAndQuit)->Apply([](benchmark::internal::Benchmark* b) { Kinds(b, false); });
BENCHMARK(BM_Floor_ReadAndSaveDocument)->Apply([](benchmark::internal::Benchmark* b) { Kinds(b, false); });

} // namespace
