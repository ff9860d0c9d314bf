#include "v_app/v_MainLoop.h"

#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_settings/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MainLoop, FrameIntervalFollowsTheDisplayRefresh) {
    struct Case {
        double refresh;
        bool limiter;
        double interval;
    };
    const Case cases[] = {
        // A 60 Hz and a 144 Hz display; the limiter holds the faster one to 120 frames a second.
        {16667.0, false, 16667.0},
        {6944.0, false, 6944.0},
        {16667.0, true, 16667.0},
        {6944.0, true, v::MainLoop::kLimiterFrameMicros},
        // No refresh told (a virtual display): 60 frames a second.
        {0.0, false, v::MainLoop::kDefaultFrameMicros},
        {0.0, true, v::MainLoop::kDefaultFrameMicros},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v::MainLoop::FrameInterval(c.refresh, c.limiter), c.interval)
            << c.refresh << " " << c.limiter;
}

TEST(MainLoop, ATurnWaitsForItsNextFrameOrTheRestOfItsPace) {
    struct Case {
        double now;
        double turnStart;
        bool frameWanted;
        double nextFrame;
        double wait;
    };
    const Case cases[] = {
        // Nothing to draw: the rest of the turn's pace.
        {1000.0, 0.0, false, 0.0, 7333.0},
        {9000.0, 0.0, false, 0.0, 0.0},
        // A frame wanted: until its time, never longer than the pace, at once when it is due.
        {1000.0, 0.0, true, 5000.0, 4000.0},
        {1000.0, 0.0, true, 16667.0, 7333.0},
        {6000.0, 0.0, true, 5000.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v::MainLoop::WaitBefore(c.now, c.turnStart, c.frameWanted, c.nextFrame), c.wait)
            << c.now << " " << c.turnStart << " " << c.frameWanted << " " << c.nextFrame;
}

TEST(MainLoop, AnIdleTurnWaitsUntilItsPeriodicWorkIsDue) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    constexpr double kPace = v::MainLoop::kPaceTurnMicros;
    struct Case {
        double now;
        bool frameWanted;
        double nextFrame;
        double nextDue;
        double wait;
    };
    // Every turn starts at 0.
    const Case cases[] = {
        // Work due every turn, or overdue: the pace.
        {1000.0, false, 0.0, 0.0, kPace - 1000.0},
        {1000.0, false, 0.0, 500.0, kPace - 1000.0},
        // Work due later: until then, not the pace.
        {1000.0, false, 0.0, 250000.0, 249000.0},
        // A wanted frame comes first when it is sooner, and not when it is later.
        {1000.0, true, 16667.0, 250000.0, 15667.0},
        {1000.0, true, 300000.0, 250000.0, 249000.0},
        // Nothing due: the longest wait, which input or a wake-up ends sooner.
        {1000.0, false, 0.0, kNever, v::MainLoop::kLongestWaitMicros},
        {1000.0, true, 5000.0, kNever, 4000.0},
        // Due time passed during the turn: at once.
        {300000.0, false, 0.0, 250000.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v::MainLoop::WaitBefore(c.now, 0.0, c.frameWanted, c.nextFrame, c.nextDue), c.wait)
            << c.now << " " << c.frameWanted << " " << c.nextFrame << " " << c.nextDue;
}

// On the real clock: an idle loop whose only periodic work is a timer a second away sleeps until
// then instead of turning at its pace (about 120 turns in that second), and the timer's turn comes
// once its time has come, never before. The test waits for the timer's turn, however late a busy
// machine lets it come.
TEST(MainLoop, AnIdleLoopSleepsUntilItsTimerIsDue) {
    constexpr double kTimerMicros = 1000000.0;
    const double due = v::GetMicros() + kTimerMicros;
    double ranAt = -1.0;
    int turnsBefore = 0;
    v::MainLoop::Steps s;
    s.clockMicros = [] { return v::GetMicros(); };
    s.update = [&] {
        const double now = v::GetMicros();
        if (ranAt >= 0.0)
            return;
        if (now >= due)
            ranAt = now;
        else
            ++turnsBefore;
    };
    s.frameWanted = [](double) { return false; };
    s.nextDueMicros = [&] { return ranAt < 0.0 ? due : std::numeric_limits<double>::infinity(); };
    s.waitMicros = [](double micros) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::llround(micros)));
        return false;
    };
    v::MainLoop loop(std::move(s), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ranAt < 0.0 && std::chrono::steady_clock::now() < deadline)
        loop.RunTurn();
    ASSERT_GE(ranAt, 0.0) << "the timer's turn did not come";
    EXPECT_LE(turnsBefore, 5);
}

// Collects the texts logged on the channel chain.
class LoopRecorder : public Poco::Channel {
public:
    void log(const Poco::Message& msg) override { texts.push_back(msg.getText()); }
    std::vector<std::string> texts;

    // Records are formatted lines; count those that end in the text.
    long Count(const std::string& text) const {
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& line) {
            return line.size() >= text.size() &&
                   line.compare(line.size() - text.size(), text.size(), text) == 0;
        });
    }
};

// A loop whose steps count their calls; each turn takes `turnMicros` on the fake clock.
struct Harness {
    bool quit = false;
    bool displayAvailable = true;
    double turnMicros = 1000.0;
    double now = 0.0;
    std::vector<std::string> calls;
    std::vector<double> waits;

    v::MainLoop::Steps Steps() {
        v::MainLoop::Steps s;
        s.quitRequested = [this] { return quit; };
        s.quit = [this] { calls.push_back("quit"); };
        s.dispatchGlobalQueue = [this] { calls.push_back("global"); };
        s.update = [this] {
            calls.push_back("update");
            now += turnMicros;
        };
        s.canRender = [this] { return displayAvailable; };
        s.refreshMonitors = [this] { calls.push_back("monitors"); };
        s.render = [this] { calls.push_back("render"); };
        s.receive = [this] { calls.push_back("receive"); };
        s.receiveHandOff = [this] { calls.push_back("handoff"); };
        s.waitMicros = [this](double micros) {
            calls.push_back("wait");
            waits.push_back(micros);
            return false;
        };
        s.clockMicros = [this] { return now; };
        return s;
    }
};

TEST(MainLoop, TurnRunsItsStepsInOrder) {
    Harness h;
    v::MainLoop loop(h.Steps(), false);
    EXPECT_TRUE(loop.RunTurn());
    // What ended the wait is received right after it.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"global", "update", "render", "receive", "handoff", "wait",
                                                 "receive"}));
}

TEST(MainLoop, QuitTakesEffectAtTheStartOfTheNextTurn) {
    Harness h;
    v::MainLoop loop(h.Steps(), false);
    EXPECT_TRUE(loop.RunTurn());
    h.quit = true;
    h.calls.clear();
    EXPECT_FALSE(loop.RunTurn());
    EXPECT_EQ(h.calls, std::vector<std::string>{"quit"});
}

// A quit asked for by the turn's own work (a notification of the global queue, a key in the
// update) ends the run once that work is done, before the turn draws a frame; a request after the frame (in
// the receive) waits for the next turn's start as before.
TEST(MainLoop, AQuitAskedForByTheTurnsWorkDrawsNoFrame) {
    struct Case {
        const char* step;
        std::vector<std::string> calls;
        bool turnRuns;
    };
    const Case cases[] = {
        {"global", {"global", "update", "quit"}, false},
        {"update", {"global", "update", "quit"}, false},
        {"receive", {"global", "update", "render", "receive", "handoff", "wait", "receive"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Harness h;
        v::MainLoop::Steps steps = h.Steps();
        const auto asking = [&h, &c](std::function<void()>& step, const char* name) {
            step = [&h, inner = step, name, &c] {
                inner();
                if (std::string(name) == c.step)
                    h.quit = true;
            };
        };
        asking(steps.dispatchGlobalQueue, "global");
        asking(steps.update, "update");
        asking(steps.receive, "receive");
        v::MainLoop loop(std::move(steps), false);
        EXPECT_EQ(loop.RunTurn(), c.turnRuns);
        EXPECT_EQ(h.calls, c.calls);
        if (c.turnRuns) {
            h.calls.clear();
            EXPECT_FALSE(loop.RunTurn());
            EXPECT_EQ(h.calls, std::vector<std::string>{"quit"});
        }
    }
}

TEST(MainLoop, PausesWhileTheDisplayIsUnavailableAndLogsEachChangeOnce) {
    Poco::AutoPtr<LoopRecorder> recorder(new LoopRecorder);
    v::AddLogChannel(recorder);
    Poco::Logger& logger = v::GetLogger("v");
    const int level = logger.getLevel();
    logger.setLevel(Poco::Message::PRIO_DEBUG);

    Harness h;
    v::MainLoop loop(h.Steps(), false);
    h.displayAvailable = false;
    for (int i = 0; i < 3; ++i) {
        loop.RunTurn();
    }
    EXPECT_TRUE(loop.IsPaused());
    // Updates, notifications and hand-offs go on; nothing is rendered; the paused loop waits out
    // each turn's pace, wakeable, and waits for no frame.
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "update"), 3);
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "handoff"), 3);
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "render"), 0);
    EXPECT_EQ(h.waits, std::vector<double>(3, v::MainLoop::kPaceTurnMicros - h.turnMicros));

    h.displayAvailable = true;
    h.calls.clear();
    loop.RunTurn();
    loop.RunTurn();
    EXPECT_FALSE(loop.IsPaused());
    // The monitor list is refreshed once, before the first rendered frame.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"global", "update", "monitors", "render", "receive",
                                                 "handoff", "wait", "receive", "global", "update", "handoff",
                                                 "wait", "receive"}));

    logger.setLevel(level);
    EXPECT_EQ(recorder->Count("Rendering paused, display unavailable"), 1);
    EXPECT_EQ(recorder->Count("Rendering resumed"), 1);
}

// A program on a fake clock with a message source. Messages arrive at given times; the wait step
// returns when the next one arrives, as the real wait returns when a receive thread posts, and
// says that only a message ended it. Window-system input comes at its own times: it ends the wait
// too, but is left for the update. The
// update and the receive step route what has arrived, each message asking for a frame as a value
// change does; frames follow a redraw schedule, and presenting one takes `presentMicros`. The work a
// turn does before its update routes (the global queue, window-system events, timers) takes
// `turnWorkMicros`.
struct MessageProgram {
    struct Routed {
        double arrived;
        double routed;
        std::string step;
    };

    double now = 0.0;
    double presentMicros = 0.0;
    double turnWorkMicros = 0.0;
    std::deque<double> arrivals;
    std::deque<double> inputs;
    std::vector<Routed> routed;
    // When each update ran, and each input it found.
    std::vector<double> updates;
    std::vector<Routed> handledInputs;
    std::vector<double> frames;
    std::vector<std::string> calls;
    v::RedrawSchedule schedule;

    void Route(const std::string& step) {
        calls.push_back(step);
        while (!arrivals.empty() && arrivals.front() <= now) {
            routed.push_back({arrivals.front(), now, step});
            arrivals.pop_front();
            schedule.Request();
        }
    }

    v::MainLoop::Steps Steps() {
        v::MainLoop::Steps s;
        s.dispatchGlobalQueue = [this] { now += turnWorkMicros; };
        s.update = [this] {
            updates.push_back(now);
            while (!inputs.empty() && inputs.front() <= now) {
                handledInputs.push_back({inputs.front(), now, "update"});
                inputs.pop_front();
            }
            Route("update");
        };
        s.receive = [this] { Route("receive"); };
        s.render = [this] {
            calls.push_back("render");
            if (schedule.TakeFrame(now / 1000.0))
                frames.push_back(now);
            now += presentMicros;
        };
        s.frameWanted = [this](double micros) { return schedule.IsDue(micros / 1000.0); };
        // A display that tells no refresh rate: frames at kDefaultFrameMicros.
        s.refreshMicros = [] { return 0.0; };
        s.receiveHandOff = [this] { calls.push_back("handoff"); };
        s.waitMicros = [this](double micros) {
            const double end = now + micros;
            const double input = inputs.empty() ? end : std::max(now, inputs.front());
            if (!arrivals.empty() && arrivals.front() < std::min(end, input)) {
                now = std::max(now, arrivals.front());
                return true;
            }
            now = std::min(end, input);
            return false;
        };
        s.clockMicros = [this] { return now; };
        return s;
    }

    void RunUntil(double micros) {
        v::MainLoop loop(Steps(), false);
        while (now < micros)
            loop.RunTurn();
    }
};

constexpr double kFrame = v::MainLoop::kDefaultFrameMicros;

TEST(MainLoop, AMessageIsRoutedWhenItArrivesNotAtTheNextFrame) {
    // The first frame and the one that settles it are drawn at 0 and kFrame. A message at 20 ms
    // asks for a frame, which is due one interval after the last; one at 25 ms arrives while the
    // loop waits for that frame.
    MessageProgram program;
    program.arrivals = {20000.0, 25000.0};
    program.RunUntil(4 * kFrame);
    ASSERT_EQ(program.routed.size(), 2u);
    for (const MessageProgram::Routed& r : program.routed)
        EXPECT_EQ(r.routed, r.arrived);
    // The frame comes after both, at its time, followed by the one that settles it.
    EXPECT_EQ(program.frames, (std::vector<double>{0.0, kFrame, 2 * kFrame, 3 * kFrame}));
}

TEST(MainLoop, AMessageThatEndsTheWaitIsRoutedBeforeTheNextTurnsWork) {
    // The turn's work before its update takes 30 us; the message that ends the wait does not
    // wait for it.
    MessageProgram program;
    program.turnWorkMicros = 30.0;
    program.arrivals = {20000.0};
    program.RunUntil(4 * kFrame);
    ASSERT_EQ(program.routed.size(), 1u);
    EXPECT_EQ(program.routed[0].step, "receive");
    EXPECT_EQ(program.routed[0].routed, 20000.0);
}

TEST(MainLoop, TwoHundredValueChangesBetweenTwoFramesDrawOneFrame) {
    MessageProgram program;
    for (int i = 0; i < 200; ++i)
        program.arrivals.push_back(20000.0 + 50.0 * i);
    program.RunUntil(4 * kFrame);
    ASSERT_EQ(program.routed.size(), 200u);
    for (const MessageProgram::Routed& r : program.routed)
        EXPECT_EQ(r.routed, r.arrived);
    // Between the settled start (kFrame) and the settling frame of the burst: one frame.
    EXPECT_EQ(program.frames, (std::vector<double>{0.0, kFrame, 2 * kFrame, 3 * kFrame}));
    EXPECT_EQ(std::count(program.calls.begin(), program.calls.end(), "render"), 4);
}

TEST(MainLoop, AMessageThatArrivesWhileAFrameIsPresentedIsRoutedRightAfterIt) {
    // Presenting waits 5 ms for the display; a message comes 2 ms into the first frame.
    MessageProgram program;
    program.presentMicros = 5000.0;
    program.arrivals = {2000.0};
    program.RunUntil(1.0);
    ASSERT_EQ(program.routed.size(), 1u);
    EXPECT_EQ(program.routed[0].step, "receive");
    EXPECT_EQ(program.routed[0].routed, 5000.0);
    EXPECT_EQ(program.calls, (std::vector<std::string>{"update", "render", "receive", "handoff", "receive"}));
}

TEST(MainLoop, UnderAStreamOfMessagesTheTurnsWorkKeepsItsPace) {
    // A message every millisecond for 100 ms: each is routed as it arrives, while the turns' work
    // (updates, hand-offs) runs at most once a pace or a frame, not once a message.
    MessageProgram program;
    for (int i = 0; i < 100; ++i)
        program.arrivals.push_back(20000.0 + 1000.0 * i);
    program.RunUntil(120000.0);
    ASSERT_EQ(program.routed.size(), 100u);
    for (const MessageProgram::Routed& r : program.routed) {
        EXPECT_EQ(r.routed, r.arrived);
        EXPECT_EQ(r.step, "receive");
    }
    const auto during = std::count_if(program.updates.begin(), program.updates.end(),
                                      [](double t) { return t >= 20000.0 && t < 120000.0; });
    // 100 ms hold 12 paces and 6 frames.
    EXPECT_LE(during, 18);
    EXPECT_GE(during, 6);
    // Frames still follow at their interval.
    EXPECT_GE(program.frames.size(), 7u);
}

TEST(MainLoop, WindowInputEndsTheTurnWhileMessagesDoNot) {
    // Input at 23.5 ms comes among messages every millisecond: the update that handles it runs at
    // once, not at the end of the turn's pace.
    MessageProgram program;
    for (int i = 0; i < 20; ++i)
        program.arrivals.push_back(20000.0 + 1000.0 * i);
    program.inputs = {23500.0};
    program.RunUntil(60000.0);
    ASSERT_EQ(program.handledInputs.size(), 1u);
    EXPECT_EQ(program.handledInputs[0].routed, 23500.0);
    EXPECT_EQ(program.routed.size(), 20u);
}

} // namespace
