// The program as its user feels it, on an X server of the benchmark's own (Xvfb, 1280 x 1024, GL
// through Mesa's llvmpipe): the program itself opens a generated document in the editor or in play
// mode, and the cases report what the user waits for and what an idle machine spends.
//
// Documents: empty; one fader beside one PAGER of three pages; a PAGER whose every page holds a
// PAGER with a fader on each of its pages; and 1,000, 5,000 and 10,000 faders, flat on the root or
// nested in groups of 20 (the large documents of the editing benchmarks). The two larger sizes show
// how each step grows with the document: scripts/felt_table.py reads a run's repetitions into a
// table of medians, their ratios to the floors and their growth from 5,000 to 10,000.
//
// BM_Felt_Idle: the processor time of the whole process and of its main thread per second over
// 10 idle seconds (1.0 is one core), once the document is open and its first frames are drawn. No
// input reaches the program and no traffic. The empty document is the floor: the main loop's own
// wake-ups. Then the same while the pointer moves steadily, with no button down, for 5 seconds
// (hover_*): to and fro across the middle of the canvas (in play mode, of the document there), where
// the rulers' markers follow it, and across the side panel (in play mode, the document there), where
// nothing it passes changes its look. The idle figure is their floor.
//
// BM_Felt_OpenAndQuit: from the start of the program to its log line of the loaded document, and
// from the quit key (Alt+F4, through the X server as a user's) to the end of the process, for a
// first run and for the next run on the same document (which finds the first one's settings), and
// for the next run's quit also until its window left the screen (quit_window_gone_s). Their
// floors in the same run, in this process: reading the document file into a document, and writing
// it (BM_Floor_ReadAndSaveDocument), the least opening and quitting need.
//
// BM_Felt_Input: from real input (keys and pointer through the X server) to the first presented
// frame whose pixels show its result (ZBScreenWatch), in the editor of a large document: the canvas
// settled after the start, the tree scrolled by a page (ten wheel steps), select all (Ctrl+A until
// the tree shows the selection), a shift-click range of rows in the tree, one control dragged on
// the canvas (its view a step of the wheel to the left, where every large document has a control
// under the pointer; the first move past the threshold, a move after it and the release, each
// timed; a drag that the Undo button does not show as a step moved nothing and reports no time),
// Ctrl+E to play mode and Ctrl+E back, and the undo of a paste of everything (cut
// first; the cut and the paste, until the window shows them, are timed too). Between two actions
// the screen comes to rest and the program to idle. Floors: the same program drawing one frame of
// the whole canvas with the document for the least input that changes all of it (the grid hidden
// from the toolbar), and the model-level actions in this process as the editor's own benchmarks
// make them (BM_Floor_Editing). An action's floor is the frame and its model-level action together.
//
// Ctrl+E to play mode ends at the first frame whose window shows the picture it then stays at: a
// frame before it that changed the window but showed something else (a picture drawn for another
// size) does not count; the first frame that changed the window is kept beside it (play_first_s). Its floor
// is one frame of play mode that draws the whole document anew, timed the same way (play_frame_floor_s): in
// play mode, the window made a little wider (a client's resize through the X server, as a user's drag of its
// edge), which places the document at a new scale, so the play view draws all of it once and the window shows
// it. The picture is kept between frames, so no smaller input draws the whole document, and the switch must:
// the table compares the switch with this floor. The editor's frame floor, which draws the kept canvas
// picture and not the document, stays beside it as a second ratio.

#include "BuildPaths.h"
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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers define names (None, Status) that the headers above use otherwise.
#include "app/ZBScreenWatch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

using zbbench::Smoke;

// The idle time measured; a quarter of a second in the smoke run of a sanitized build, which only
// shows that the cases run.
std::chrono::milliseconds IdleTime() {
    return std::chrono::milliseconds(Smoke() ? 250 : 10000);
}
// The first frames after the load compile shaders and fill caches: the idle time is measured once a
// round of this length spent less than kSettledCores, or after kMostSettleRounds rounds (fewer in
// the smoke run, whose figures no one reads).
constexpr auto kSettleRound = std::chrono::milliseconds(500);
constexpr double kSettledCores = 0.2;
const int kMostSettleRounds = Smoke() ? 2 : 20;

// The benchmarks' arguments: the 5,000-control documents came last, so the earlier kinds keep their
// numbers in the runs kept from before.
enum Kind : int64_t {
    EMPTY,
    PAGER,
    PAGERS,
    FLAT_1000,
    NESTED_1000,
    FLAT_10000,
    NESTED_10000,
    FLAT_5000,
    NESTED_5000
};

// Each kind's name in the runs' labels, its faders and whether they stand in groups of 20.
struct KindInfo {
    const char* name;
    int faders;
    bool nested;
};
constexpr KindInfo kKinds[] = {
    {"empty", 0, false},           {"pager", 0, false},         {"pagers", 0, false},
    {"flat_1000", 1000, false},    {"nested_1000", 1000, true}, {"flat_10000", 10000, false},
    {"nested_10000", 10000, true}, {"flat_5000", 5000, false},  {"nested_5000", 5000, true}};

bool Nested(int64_t kind) {
    return kKinds[kind].nested;
}

// The faders of a large document; a tenth in the smoke run.
int Faders(int64_t kind) {
    return kKinds[kind].faders / (Smoke() ? 10 : 1);
}

const char* KindName(int64_t kind) {
    return kKinds[kind].name;
}

// The large documents in the order of their size.
const std::vector<int64_t> kLargeKinds = {FLAT_1000,   NESTED_1000, FLAT_5000,
                                          NESTED_5000, FLAT_10000,  NESTED_10000};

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
    default:
        if (Faders(kind) > 0)
            FillLargeDocument(*document, Faders(kind), Nested(kind));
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
        mEditor = editor;
        Launch();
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

    // Starts the program again once its last run ended, in the same folders on the same document:
    // a user's next run, which finds the settings the last one saved. The last run's log is kept
    // apart, so that WaitUntilOpen reads this run's.
    void Restart() {
        Poco::File log(Folder("config/Sondrell/app.log"));
        if (log.exists())
            log.renameTo(Folder("last_run.log"));
        Launch();
    }

    // Presses the quit key over the window and waits for the program's end: the seconds it took,
    // negative when it did not end within two minutes. The pointer is brought over the window
    // first and the program left to draw what that changed, so that the time is the quit's. The
    // seconds until the window left the screen (its menu bar no longer shown, at the latest the
    // end) go to windowGone.
    double Quit(double& windowGone) {
        windowGone = -1.0;
        zbbench::ScreenWatch watch(Display());
        if (!watch.Ok())
            return -1.0;
        watch.Move(kWidth / 3, kHeight / 2);
        Settle();
        const zbbench::ScreenRect menuBar{0, 0, kWidth / 4, 24};
        const zbbench::ScreenPixels shown = watch.ReadSettled(menuBar);
        const Clock::time_point start = watch.Key({"Alt_L"}, "F4");
        const auto since = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        while (Clock::now() - start < std::chrono::minutes(2)) {
            if (windowGone < 0 && watch.Read(menuBar).Differences(shown) > shown.Size() / 4)
                windowGone = since();
            if (waitpid(mProgram, nullptr, WNOHANG) == mProgram) {
                mProgram = -1;
                const double ended = since();
                if (windowGone < 0)
                    windowGone = ended;
                return ended;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1.0;
    }

    pid_t Pid() const { return mProgram; }
    int Display() const { return mServer->Display(); }
    Clock::time_point Started() const { return mStart; }
    const std::string& DocumentPath() const { return mDocument; }
    std::string Output() const { return zbbench::ReadText(Folder("program.txt")); }

private:
    std::string Folder(const std::string& name) const { return mRoot.path() + "/" + name; }

    void Launch() {
        mStart = Clock::now();
        mProgram = zbbench::Spawn(
            {zbbench::ProgramBinary(buildpaths::ProgramBinary()), "--general.renderer.noprobe=true",
             "--general.usage=false", "--general.debug=true",
             std::string("--general.ui.editor=") + (mEditor ? "true" : "false"),
             "--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
             "--general.ui.window.size.width=" + std::to_string(kWidth),
             "--general.ui.window.size.height=" + std::to_string(kHeight), mDocument},
            zbbench::ProgramEnvironment(mRoot.path(), mServer->Display()), Folder("program.txt"));
    }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<zbbench::XServer> mServer;
    std::string mDocument;
    bool mEditor = true;
    pid_t mProgram = -1;
    Clock::time_point mStart;
};

// A steady move of the pointer with no button down: from one end of a horizontal line to the other
// and back, a step every kHoverStep, for the hover time.
struct HoverPath {
    const char* name;
    int fromX;
    int toX;
    int y;
};
// Across the editor's canvas, and across its side panel.
constexpr HoverPath kHoverPaths[] = {{"canvas", 100, 700, 500}, {"side", 850, 1250, 300}};
constexpr auto kHoverStep = std::chrono::milliseconds(10);
constexpr int kHoverStepPixels = 4;
std::chrono::milliseconds HoverTime() {
    return std::chrono::milliseconds(Smoke() ? 250 : 5000);
}

void HoverAlong(zbbench::ScreenWatch& watch, const HoverPath& path) {
    const Clock::time_point end = Clock::now() + HoverTime();
    Clock::time_point next = Clock::now();
    int x = path.fromX;
    int step = kHoverStepPixels;
    while (Clock::now() < end) {
        watch.Move(x, path.y);
        if (x + step > path.toX || x + step < path.fromX)
            step = -step;
        x += step;
        next += kHoverStep;
        std::this_thread::sleep_until(next);
    }
}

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
    zbbench::ScreenWatch watch(program.Display());
    if (!watch.Ok()) {
        state.SkipWithError("no connection to the X server");
        return;
    }
    for (const HoverPath& path : kHoverPaths) {
        const double process0 = zbbench::ProcessSeconds(program.Pid());
        const double main0 = zbbench::ThreadSeconds(program.Pid());
        const Clock::time_point start = Clock::now();
        HoverAlong(watch, path);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters[std::string("hover_") + path.name + "_cores"] =
            (zbbench::ProcessSeconds(program.Pid()) - process0) / wall;
        state.counters[std::string("hover_") + path.name + "_main_thread_cores"] =
            (zbbench::ThreadSeconds(program.Pid()) - main0) / wall;
        program.Settle();
    }
    state.SetLabel(std::string(KindName(state.range(0))) + (editor ? " editor" : " play"));
}

// Opening and quitting in the editor: the times from the start to the loaded document and from the
// quit request to the end. The first run opens the document with no settings of earlier runs
// (open_s) and its quit writes every settings file anew (first_quit_s); the next run on the same
// document, as a user's next day's, quits with the settings the first one saved (quit_s).
void BM_Felt_OpenAndQuit(benchmark::State& state) {
    double open = 0;
    double firstQuit = 0;
    double quit = 0;
    double windowGone = 0;
    for (auto _ : state) {
        FeltProgram program(state.range(0), true);
        for (double* time : {&firstQuit, &quit}) {
            const double opened = program.WaitUntilOpen();
            if (opened < 0) {
                state.SkipWithError(("the program did not open the document: " + program.Output()).c_str());
                return;
            }
            if (time == &firstQuit)
                open = opened;
            program.Settle();
            *time = program.Quit(windowGone);
            if (*time < 0) {
                state.SkipWithError("the program did not quit");
                return;
            }
            if (time == &firstQuit)
                program.Restart();
        }
        state.SetIterationTime(open + quit);
    }
    state.counters["open_s"] = open;
    state.counters["first_quit_s"] = firstQuit;
    state.counters["quit_s"] = quit;
    state.counters["quit_window_gone_s"] = windowGone;
    state.SetLabel(KindName(state.range(0)));
}

// --- Input to frame

// Where the editor shows what the actions look at, in a window of kWidth x kHeight at the screen's
// top-left corner.
const zbbench::ScreenRect kWindow{0, 0, kWidth, kHeight};
const zbbench::ScreenRect kCanvas{22, 100, 785, 900};
const zbbench::ScreenRect kSide{836, 56, 444, 968};
// The tree's rows from the document's; six more show below it.
const zbbench::ScreenRect kTree{836, 460, 430, 146};
// The tree's rows, and the rows a shift-click range spans past the first.
constexpr int kRowHeight = 20;
constexpr int kRangeRows = 4;
// The toolbar's button that shows and hides the canvas's grid.
constexpr int kGridX = 476;
constexpr int kToolbarY = 40;
// A place on the canvas inside the top control of every large document, at the zoom the canvas
// opens with and its view one step of the wheel to the left (kWheelLeft) of where it opens, on the
// document's middle, where the nested documents show no control: flat, the top of the faders stacked
// at (200, 0); nested, the last of the groups, which all stand at the document's corner, 240 wide.
constexpr int kFaderX = 34;
constexpr int kFaderY = 130;
// The mouse's buttons of a step of the wheel to the left and to the right.
constexpr unsigned int kWheelLeft = 6;
constexpr unsigned int kWheelRight = 7;
// The toolbar's Undo button, brighter once there is a step to undo: the drag moved its control.
const zbbench::ScreenRect kUndo{5, 28, 25, 24};

constexpr auto kActionDeadline = std::chrono::minutes(1);
// The screen is at rest when no frame changed it for this long.
constexpr auto kRestTime = std::chrono::milliseconds(500);
// A picture is final when this many rest times in a row passed without a change, with the program
// idle over each.
constexpr int kRestRounds = 2;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return to == Clock::time_point{} ? -1.0 : std::chrono::duration<double>(to - from).count();
}

// A condition on a rectangle's pixels: at least that share of them differs from the reading.
std::function<bool(const zbbench::ScreenPixels&)> Differs(zbbench::ScreenPixels before, double share) {
    return [before = std::move(before), share](const zbbench::ScreenPixels& now) {
        return now.Differences(before) > static_cast<int>(share * before.Size()) + 20;
    };
}

// The editor of one document played through the X server.
class FeltEditor {
public:
    explicit FeltEditor(int64_t kind) : mProgram(kind, true), mWatch(mProgram.Display()) {}

    FeltProgram& Program() { return mProgram; }
    zbbench::ScreenWatch& Watch() { return mWatch; }

    // The screen at rest, then the program idle (the smoke run, which only shows that the actions
    // run, waits for the screen alone).
    void Rest() {
        mWatch.WaitForRest(kWindow, kRestTime, kActionDeadline);
        if (!Smoke())
            mProgram.Settle();
    }

    // Gives the input once the screen and program rest and waits for the first frame whose pixels
    // in the rectangle differ from those before by more than the share: the seconds between, or a
    // negative number when no such frame came.
    template <typename Input>
    double Time(const zbbench::ScreenRect& rect, double share, const Input& input) {
        Rest();
        zbbench::ScreenPixels before = mWatch.ReadSettled(rect);
        const Clock::time_point start = input();
        return Seconds(start, mWatch.WaitForFrame(rect, Differs(std::move(before), share), kActionDeadline));
    }

    // What TimeToFinal answers: the seconds from the input to the first frame that showed the
    // picture the rectangle came to rest at, and to the first that changed the share of it; each
    // negative when no frame did.
    struct Shown {
        double final = -1.0;
        double changed = -1.0;
    };

    // Gives the input once the screen and program rest, follows every frame until the
    // rectangle's pixels and the program rest (no frame changed them for kRestRounds rest times,
    // over each of which the program spent little: a program still drawing its picture presents it
    // later), and times the first frame that already showed the picture they rest at (a frame
    // between that shows something else does not count) and the first that changed more than the
    // share of them. A picture at rest that equals the one before the input shows no result.
    template <typename Input>
    Shown TimeToFinal(const zbbench::ScreenRect& rect, double share, const Input& input) {
        Rest();
        const zbbench::ScreenPixels before = mWatch.ReadSettled(rect);
        const Clock::time_point start = input();
        const Clock::time_point end = start + kActionDeadline;
        std::vector<std::pair<Clock::time_point, zbbench::ScreenPixels>> frames;
        // The quiet time so far: since the last change, or since the last look at a busy program.
        Clock::time_point quiet = start;
        double spent = zbbench::ProcessSeconds(mProgram.Pid());
        // Quiet rounds in a row over which the program spent little; a program kept from its
        // processor under load may spend little in one before it presents its picture.
        int restRounds = 0;
        bool rest = false;
        while (!rest && Clock::now() < end) {
            const Clock::time_point until = std::min(end, quiet + kRestTime);
            zbbench::ScreenPixels seen;
            const Clock::time_point arrived =
                Clock::now() >= until
                    ? Clock::time_point{}
                    : mWatch.WaitForFrame(
                          rect,
                          [&seen](const zbbench::ScreenPixels& now) {
                              seen = now;
                              return true;
                          },
                          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) +
                              std::chrono::milliseconds(1));
            if (arrived != Clock::time_point{}) {
                if (seen.Differences(frames.empty() ? before : frames.back().second) > 0) {
                    frames.emplace_back(arrived, std::move(seen));
                    quiet = arrived;
                    spent = zbbench::ProcessSeconds(mProgram.Pid());
                    restRounds = 0;
                }
                continue;
            }
            const Clock::time_point now = Clock::now();
            if (now < until)
                continue;
            const double seconds = zbbench::ProcessSeconds(mProgram.Pid());
            const bool idle =
                (seconds - spent) / std::chrono::duration<double>(now - quiet).count() < kSettledCores;
            restRounds = idle ? restRounds + 1 : 0;
            rest = restRounds >= kRestRounds;
            quiet = now;
            spent = seconds;
        }
        if (!rest || frames.empty())
            return {};
        Shown shown;
        const zbbench::ScreenPixels& settled = frames.back().second;
        const auto alike = [](const zbbench::ScreenPixels& a, const zbbench::ScreenPixels& b) {
            return a.Differences(b) <= 20;
        };
        if (alike(settled, before))
            return shown;
        const auto differs = Differs(before, share);
        for (const auto& [arrived, pixels] : frames) {
            if (shown.changed < 0 && differs(pixels))
                shown.changed = Seconds(start, arrived);
            if (shown.final < 0 && alike(pixels, settled))
                shown.final = Seconds(start, arrived);
        }
        return shown;
    }

    Clock::time_point Key(const std::vector<std::string>& modifiers, const std::string& key) {
        // The pointer over the canvas's empty corner, where keys reach the editor.
        mWatch.Move(kCanvas.x + kCanvas.w - 30, kCanvas.y + kCanvas.h - 30);
        return mWatch.Key(modifiers, key);
    }

private:
    FeltProgram mProgram;
    zbbench::ScreenWatch mWatch;
};

// The units the play-mode floor widens the window by: the document, 1280 x 924 in a window of 1280
// x 1024, is then placed at a scale a little above one, drawn at nearly the size it had.
constexpr int kWiden = 20;

// The program's window on its X server, resized as a user's drag of its edge would (the server
// has no window manager): the largest mapped window on the root.
class ProgramWindow {
public:
    explicit ProgramWindow(int display) {
        mDisplay = XOpenDisplay((":" + std::to_string(display)).c_str());
        if (mDisplay == nullptr)
            return;
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count) == 0)
            return;
        long largest = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(mDisplay, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable)
                continue;
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > largest) {
                largest = area;
                mWindow = children[i];
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    ~ProgramWindow() {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Resizes the window: the time the request reached the server.
    Clock::time_point Resize(int width, int height) {
        if (mWindow != 0) {
            XResizeWindow(mDisplay, mWindow, static_cast<unsigned int>(width),
                          static_cast<unsigned int>(height));
            XSync(mDisplay, False);
        }
        return Clock::now();
    }

private:
    ::Display* mDisplay = nullptr;
    ::Window mWindow = 0;
};

// The centre of the tree's row at that index (0 is the document's row).
int TreeRowY(int row) {
    return kTree.y + kRowHeight * row + kRowHeight / 2;
}

void BM_Felt_Input(benchmark::State& state) {
    std::map<std::string, double> times;
    // The drag when it took no control.
    std::string missed;
    for (auto _ : state) {
        FeltEditor editor(state.range(0));
        zbbench::ScreenWatch& watch = editor.Watch();
        if (!watch.Ok()) {
            state.SkipWithError("the X server has no XTEST or DAMAGE");
            return;
        }
        if (editor.Program().WaitUntilOpen() < 0) {
            state.SkipWithError(
                ("the program did not open the document: " + editor.Program().Output()).c_str());
            return;
        }
        times["canvas_settled_s"] = Seconds(
            editor.Program().Started(), watch.WaitForRest(kWindow, std::chrono::seconds(1), kActionDeadline));

        // One frame of the whole canvas with the document: the grid hidden from the toolbar, then
        // shown again.
        times["frame_floor_s"] = editor.Time(kCanvas, 0.0, [&] { return watch.Click(kGridX, kToolbarY); });
        watch.Click(kGridX, kToolbarY);

        // The wheel turns the view under the pointer where the program last took the pointer's
        // place; a step scrolls a tenth of the part in view.
        watch.Move(kTree.x + kTree.w / 2, kTree.y + kTree.h / 2);
        times["tree_page_s"] = editor.Time(
            kTree, 0.0, [&] { return watch.WheelDown(kTree.x + kTree.w / 2, kTree.y + kTree.h / 2, 10); });

        times["select_all_s"] = editor.Time(kTree, 0.0, [&] { return editor.Key({"Control_L"}, "a"); });

        // A range of rows from the row below the tree's top one (select all scrolled the tree to its
        // last rows).
        watch.Click(kTree.x + kTree.w / 2, TreeRowY(1));
        times["range_s"] = editor.Time(kTree, 0.0, [&] {
            return watch.Click(kTree.x + kTree.w / 2, TreeRowY(1 + kRangeRows), {"Shift_L"});
        });

        // The top control at the first fader's place, taken and moved past the drag's threshold
        // first (drag_start_s: the first frame that shows it moved), then moved on (drag_s), then
        // let go (drop_s: the first frame that shows the picture the window rests at, the Undo
        // button brightened). A press beside every control would draw a band of selection instead,
        // a cheaper frame: the drag counts only when the Undo button shows a step.
        watch.Click(kCanvas.x + kCanvas.w / 2, kCanvas.y + kCanvas.h / 2, {}, kWheelLeft);
        editor.Rest();
        const zbbench::ScreenPixels undoBefore = watch.ReadSettled(kUndo);
        watch.Move(kFaderX, kFaderY);
        watch.Button(1, true);
        times["drag_start_s"] =
            editor.Time(kCanvas, 0.0, [&] { return watch.Move(kFaderX + 8, kFaderY + 8); });
        times["drag_s"] = editor.Time(kCanvas, 0.0, [&] { return watch.Move(kFaderX + 40, kFaderY + 40); });
        times["drop_s"] = editor.TimeToFinal(kWindow, 0.0, [&] { return watch.Button(1, false); }).final;
        // The window rests after the release: the Undo button as it stands.
        if (!Differs(undoBefore, 0.0)(watch.ReadSettled(kUndo))) {
            for (const char* name : {"drag_start_s", "drag_s", "drop_s"})
                times[name] = -1.0;
            missed = " drag_start_s drag_s drop_s";
        }
        editor.Key({"Control_L"}, "z");
        watch.Click(kCanvas.x + kCanvas.w / 2, kCanvas.y + kCanvas.h / 2, {}, kWheelRight);

        editor.Rest();
        zbbench::ScreenPixels editing = watch.ReadSettled(kSide);
        const FeltEditor::Shown play =
            editor.TimeToFinal(kWindow, 0.0, [&] { return editor.Key({"Control_L"}, "e"); });
        times["play_s"] = play.final;
        times["play_first_s"] = play.changed;
        editor.Rest();
        Clock::time_point start = editor.Key({"Control_L"}, "e");
        times["back_s"] = Seconds(start, watch.WaitForFrame(
                                             kSide,
                                             [&](const zbbench::ScreenPixels& now) {
                                                 return now.Differences(editing) < editing.Size() / 20;
                                             },
                                             kActionDeadline));

        // The floor of the switch to play mode: in play mode again (the unchanged document keeps
        // its picture), the window made wider by a few units and back.
        editor.Rest();
        editor.Key({"Control_L"}, "e");
        ProgramWindow window(editor.Program().Display());
        times["play_frame_floor_s"] =
            editor.TimeToFinal(kWindow, 0.0, [&] { return window.Resize(kWidth + kWiden, kHeight); }).final;
        window.Resize(kWidth, kHeight);
        editor.Rest();
        editor.Key({"Control_L"}, "e");

        // Everything cut and pasted back (a paste beside the originals would pass the document's
        // limit of controls at 10,000), then the paste undone. The whole window is watched: the
        // canvas, the navigator and the tree all show these.
        editor.Key({"Control_L"}, "a");
        times["cut_s"] = editor.Time(kWindow, 0.0, [&] { return editor.Key({"Control_L"}, "x"); });
        times["paste_s"] = editor.Time(kWindow, 0.0, [&] { return editor.Key({"Control_L"}, "v"); });
        times["undo_paste_s"] = editor.Time(kWindow, 0.0, [&] { return editor.Key({"Control_L"}, "z"); });
        state.SetIterationTime(times["select_all_s"]);
    }
    // An action whose result no frame showed within the deadline reports -1 and is named in the
    // label; the smoke run fails on it.
    std::string missing;
    for (const auto& [name, seconds] : times) {
        state.counters[name] = seconds;
        if (seconds < 0)
            missing += " " + name;
    }
    if (!missing.empty() && Smoke()) {
        state.SkipWithError(("no frame showed the result of" + missing).c_str());
        return;
    }
    state.SetLabel(KindName(state.range(0)) + (missing.empty() ? "" : " no frame:" + missing) +
                   (missed.empty() ? "" : " moved no control:" + missed));
}

// The model-level actions behind the input, in this process as the editor's benchmarks make them:
// select all, the selection of the range's rows, the cut of everything (its copy for the clipboard
// and its removal), the paste of what it cut and its undo.
void BM_Floor_Editing(benchmark::State& state) {
    std::map<std::string, double> times;
    const int64_t kind = state.range(0);
    for (auto _ : state) {
        LargeEditedDocument large(Faders(kind), Nested(kind));
        Clock::time_point start = Clock::now();
        large.view->SelectAll();
        times["select_all_s"] = Seconds(start, Clock::now());
        large.document->GetSelection().Clear();
        const ZBControl::ControlList top = large.TopLevel();
        const ZBControl::ControlList range(
            top.begin(),
            top.begin() + std::min<std::ptrdiff_t>(kRangeRows + 1, static_cast<std::ptrdiff_t>(top.size())));
        start = Clock::now();
        large.document->GetSelection().AddAll(range);
        times["range_s"] = Seconds(start, Clock::now());
        large.view->SelectAll();
        start = Clock::now();
        large.view->Cut();
        times["cut_s"] = Seconds(start, Clock::now());
        start = Clock::now();
        large.view->Paste();
        times["paste_s"] = Seconds(start, Clock::now());
        start = Clock::now();
        large.view->Undo();
        times["undo_paste_s"] = Seconds(start, Clock::now());
        large.context.GetControlClipboard().Clear();
        state.SetIterationTime(times["select_all_s"]);
    }
    for (const auto& [name, seconds] : times)
        state.counters[name] = seconds;
    state.SetLabel(KindName(kind));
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
    std::vector<int64_t> kinds = {EMPTY, PAGER, PAGERS};
    kinds.insert(kinds.end(), kLargeKinds.begin(), kLargeKinds.end());
    if (Smoke())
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
// The large documents, one small one in the smoke run.
void LargeKinds(benchmark::internal::Benchmark* b) {
    std::vector<int64_t> kinds = kLargeKinds;
    if (Smoke())
        kinds = {FLAT_1000};
    for (int64_t kind : kinds)
        b->Arg(kind);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK(BM_Felt_Input)->Apply(LargeKinds);
BENCHMARK(BM_Floor_Editing)->Apply(LargeKinds);
BENCHMARK(BM_Floor_ReadAndSaveDocument)->Apply([](benchmark::internal::Benchmark* b) { Kinds(b, false); });

} // namespace
