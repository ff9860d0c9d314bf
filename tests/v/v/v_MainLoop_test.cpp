#include "v/v_MainLoop.h"

#include "v/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(MainLoop, PacingRule) {
    struct Case {
        bool limiter;
        bool paused;
        double micros;
        bool sleeps;
    };
    const Case cases[] = {
        {false, false, 100.0, false},  {true, false, 100.0, true},   {false, true, 100.0, true},
        {true, true, 8333.0, true},    {true, false, 8333.5, false}, {false, true, 20000.0, false},
        {false, false, 8333.0, false}, {true, false, 0.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v::MainLoop::ShouldPace(c.limiter, c.paused, c.micros), c.sleeps)
            << c.limiter << " " << c.paused << " " << c.micros;
    }
}

// Collects the texts logged on the channel chain.
class Recorder : public Poco::Channel {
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
    std::vector<int> sleeps;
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
        s.receiveHandOff = [this] { calls.push_back("handoff"); };
        s.sleepMillis = [this](int ms) { sleeps.push_back(ms); };
        s.waitMicros = [this](double micros) { waits.push_back(micros); };
        s.clockMicros = [this] { return now; };
        return s;
    }
};

TEST(MainLoop, LimiterSleepsEightMillisecondsAfterEveryLightTurn) {
    for (bool limiter : {false, true}) {
        Harness h;
        v::MainLoop loop(h.Steps(), limiter);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(loop.RunTurn());
        }
        EXPECT_EQ(h.sleeps, limiter ? std::vector<int>(10, 8) : std::vector<int>()) << limiter;
    }
    // A turn longer than one 120 Hz frame is not followed by a sleep.
    Harness slow;
    slow.turnMicros = 9000.0;
    v::MainLoop loop(slow.Steps(), true);
    for (int i = 0; i < 5; ++i) {
        loop.RunTurn();
    }
    EXPECT_TRUE(slow.sleeps.empty());
}

TEST(MainLoop, WithoutTheLimiterAShortTurnWaitsOutTheRestOfItsTime) {
    struct Case {
        bool limiter;
        bool displayAvailable;
        double turnMicros;
        std::vector<int> sleeps;
        std::vector<double> waits;
    };
    const Case cases[] = {
        // Presenting did not wait: the rest of the 8333 us turn is waited, wakeable.
        {false, true, 1000.0, {}, {7333.0, 7333.0}},
        {false, true, 8000.0, {}, {333.0, 333.0}},
        // Presenting waited for the display (a 60 Hz swap): no wait at all.
        {false, true, 16667.0, {}, {}},
        {false, true, 8333.0, {}, {}},
        // The limiter and a paused display keep their fixed sleep and never wait as well.
        {true, true, 1000.0, {8, 8}, {}},
        {false, false, 1000.0, {8, 8}, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.turnMicros = c.turnMicros;
        h.displayAvailable = c.displayAvailable;
        v::MainLoop loop(h.Steps(), c.limiter);
        loop.RunTurn();
        loop.RunTurn();
        EXPECT_EQ(h.sleeps, c.sleeps) << c.limiter << " " << c.displayAvailable << " " << c.turnMicros;
        EXPECT_EQ(h.waits, c.waits) << c.limiter << " " << c.displayAvailable << " " << c.turnMicros;
    }
}

TEST(MainLoop, TurnRunsItsStepsInOrder) {
    Harness h;
    v::MainLoop loop(h.Steps(), false);
    EXPECT_TRUE(loop.RunTurn());
    EXPECT_EQ(h.calls, (std::vector<std::string>{"global", "update", "render", "handoff"}));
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

TEST(MainLoop, PausesWhileTheDisplayIsUnavailableAndLogsEachChangeOnce) {
    Poco::AutoPtr<Recorder> recorder(new Recorder);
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
    // Updates, notifications and hand-offs go on; nothing is rendered; the paused loop sleeps.
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "update"), 3);
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "handoff"), 3);
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "render"), 0);
    EXPECT_EQ(h.sleeps.size(), 3u);

    h.displayAvailable = true;
    h.calls.clear();
    loop.RunTurn();
    loop.RunTurn();
    EXPECT_FALSE(loop.IsPaused());
    // The monitor list is refreshed once, before the first rendered frame.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"global", "update", "monitors", "render", "handoff",
                                                 "global", "update", "render", "handoff"}));

    logger.setLevel(level);
    EXPECT_EQ(recorder->Count("Rendering paused, display unavailable"), 1);
    EXPECT_EQ(recorder->Count("Rendering resumed"), 1);
}

} // namespace
