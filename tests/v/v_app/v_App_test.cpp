#include "v_app/v_App.h"

#include "TestSupport.h"
#include "v/v_render/v_RenderDevice_testutil.h"
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_display/v_Monitors.h"
#include "v_display/v_Redraw.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIAnimator.h"
#include "v_render/v_RenderDevice.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/URI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ReadText;

class TestApp : public v::App {
public:
    int inits = 0;
    int updates = 0;
    bool lockedDuringInit = false;
    // The frame's two drawing steps, when a test sets them.
    std::function<bool(v::Display*)> prepare;
    std::function<void(v::Display*)> compose;

protected:
    bool OnPrepareDisplay(v::Display* display) override { return prepare && prepare(display); }
    void OnRenderDisplay(v::Display* display) override {
        if (compose)
            compose(display);
    }
    void OnInit() override {
        ++inits;
        // The application lock is held: another thread cannot take it.
        std::thread probe([this] { lockedDuringInit = !GetLock().try_lock(); });
        probe.join();
    }
    void OnUpdate() override { ++updates; }
    double OnNextUpdateDue(double now) override {
        return ownDue ? ownDue(now) : v::App::OnNextUpdateDue(now);
    }

public:
    // When the application's own periodic work is due; unset: the framework's default.
    std::function<double(double)> ownDue;
};

// One user folder for the whole program; the application object is made per test.
class AppTest : public testsupport::UserFolderTest {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        mApp = std::make_unique<TestApp>();
    }

    std::unique_ptr<TestApp> mApp;
};

class Counter : public v::Updateable {
public:
    Counter(std::vector<std::string>* log, std::string name, double interval)
        : v::Updateable(interval), mLog(log), mName(std::move(name)) {}
    void Update() override { mLog->push_back(mName); }

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

TEST_F(AppTest, FixesIdentityAndFoldersAndWritesTheBannerFirst) {
    EXPECT_EQ(v::App::GetInstance(), mApp.get());
    EXPECT_EQ(mApp->GetAppName(), SONDRELL_PRODUCT_NAME);
    EXPECT_EQ(mApp->GetAppID(), std::string("app.sondrell.") + SONDRELL_PRODUCT_NAME);
    EXPECT_EQ(mApp->GetAppVersion(), v::Version::Parse(SONDRELL_VERSION));
    EXPECT_EQ(mApp->GetAppVersionString(), v::Version::Parse(SONDRELL_VERSION).ToString());
    const std::string conf = UserFolder() + "/config/" + SONDRELL_PRODUCT_NAME + "/";
    EXPECT_EQ(mApp->GetConfPath(), conf);
    EXPECT_EQ(mApp->GetLogPath(), conf);
    EXPECT_EQ(mApp->GetDocPath(), UserFolder() + "/docs/" + SONDRELL_PRODUCT_NAME + "/");
    EXPECT_TRUE(Poco::File(conf).isDirectory());
    EXPECT_TRUE(Poco::File(mApp->GetDocPath()).isDirectory());

    // A version 1 UUID in canonical form.
    const std::string id = mApp->GetInstanceID();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '1');

    const std::string log = ReadText(conf + "app.log");
    const std::string separator(80, '/');
    const std::string firstLine = log.substr(0, log.find('\n'));
    EXPECT_EQ(firstLine.substr(firstLine.size() - 81), " " + separator);
    for (const char* text : {"APP NAME         : '", "CONFIG DIRECTORY : '", "RES DIRECTORY    : '",
                             "Creating instance... DONE!"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
    // The build type the program was built with, not a fixed name.
    const std::string buildType = "BUILD TYPE       : ";
    const std::size_t at = log.find(buildType);
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find_first_of("\r\n", at) - at);
    EXPECT_EQ(line, buildType + SONDRELL_BUILD_TYPE);
}

TEST_F(AppTest, FirstRunOnlyWhenTheConfigurationFolderWasMissing) {
    // The folder exists once an application object has been made.
    mApp.reset();
    mApp = std::make_unique<TestApp>();
    EXPECT_FALSE(mApp->GetProperties().Has("FIRST_RUN"));
    mApp.reset();
    Poco::File(UserFolder() + "/config").remove(true);
    mApp = std::make_unique<TestApp>();
    EXPECT_TRUE(mApp->GetProperties().GetBool("FIRST_RUN"));
}

TEST_F(AppTest, InitStoresTheArgumentsAndRunsOnInitUnderTheLock) {
    mApp->Init({"sondrell", "--general.debug=true"});
    EXPECT_EQ(mApp->inits, 1);
    EXPECT_TRUE(mApp->lockedDuringInit);
    EXPECT_EQ(mApp->GetArguments(), (std::vector<std::string>{"sondrell", "--general.debug=true"}));
}

TEST_F(AppTest, UpdateablesRunInListOrderWhenDue) {
    std::vector<std::string> log;
    Counter every(&log, "every", 0.0);
    Counter slow(&log, "slow", 100.0);
    mApp->AddUpdateable(&every);
    mApp->AddUpdateable(&slow);
    mApp->AddUpdateable(&every); // already listed
    mApp->RunUpdateables(50.0);
    mApp->RunUpdateables(100.0);
    mApp->RunUpdateables(150.0);
    mApp->RemoveUpdateable(&every);
    mApp->RunUpdateables(200.0);
    EXPECT_EQ(log, (std::vector<std::string>{"every", "every", "slow", "every", "slow"}));
}

// The main loop sleeps until the earliest periodic work: the monitor refresh, each updateable's
// next update and the application's own. An updateable with nothing to do (the animator without an
// animation) and an application that says nothing is due keep no turn coming.
TEST_F(AppTest, TheNextUpdateIsDueWithTheEarliestPeriodicWork) {
    constexpr double kNever = v::Updateable::kNever;
    std::vector<std::string> log;
    Counter every(&log, "every", 0.0);
    v::GUIAnimator& animator = v::GUIAnimator::Get();
    ASSERT_EQ(animator.GetCount(), 0u);

    // Before the first update the monitor list is due at once; after it, a refresh interval later.
    mApp->ownDue = [](double) { return kNever; };
    const double before = v::GetMillis();
    EXPECT_EQ(mApp->GetNextUpdateDue(before), before);
    mApp->Update();
    const double now = v::GetMillis();
    const double refresh = mApp->GetNextUpdateDue(now);
    EXPECT_GE(refresh, before + v::App::kMonitorRefreshMillis);
    EXPECT_LE(refresh, now + v::App::kMonitorRefreshMillis);
    Counter slow(&log, "slow", 500.0);
    const double slowLast = now - 100.0;
    slow.SetLastUpdate(slowLast);

    struct Case {
        const char* what;
        std::vector<v::Updateable*> updateables;
        double own;
        double due;
    };
    const Case cases[] = {
        {"nothing but the monitor refresh", {&animator}, kNever, refresh},
        {"the application's own work", {&animator}, now + 40.0, now + 40.0},
        // Computed as the updateable computes it: rounding makes (now - 100) + 500 and now + 400 differ.
        {"an updateable's interval", {&animator, &slow}, kNever, slowLast + 500.0},
        {"an updateable due every turn", {&animator, &slow, &every}, kNever, now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (v::Updateable* updateable : c.updateables)
            mApp->AddUpdateable(updateable);
        mApp->ownDue = [&c](double) { return c.own; };
        EXPECT_EQ(mApp->GetNextUpdateDue(now), c.due);
        for (v::Updateable* updateable : c.updateables)
            mApp->RemoveUpdateable(updateable);
    }
    // The framework's default for an application that tells nothing: every turn.
    mApp->ownDue = nullptr;
    EXPECT_EQ(mApp->GetNextUpdateDue(now), now);
}

// A socket the main loop reads itself (the hand-off) ends its wait as input does.
TEST_F(AppTest, InputOnAWatchedDescriptorEndsTheWait) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    mApp->WatchDescriptor(ends[0]);
    mApp->Update();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(ends[1], "x", 1), 1);
    });
    const auto start = std::chrono::steady_clock::now();
    // A wait of a minute that the descriptor ends (far) earlier, as input, not as a posted event.
    EXPECT_FALSE(mApp->WaitForEvents(60.0 * 1000000.0));
    const auto waited = std::chrono::steady_clock::now() - start;
    writer.join();
    EXPECT_LT(waited, std::chrono::seconds(30));
    mApp->UnwatchDescriptor(ends[0]);
    close(ends[1]);
    close(ends[0]);
}

class EventSink {
public:
    bool OnInt(void*, int& value) {
        values.push_back(value);
        return false;
    }
    std::vector<int> values;
};

TEST_F(AppTest, UpdateFlushesQueuesThenCallsOnUpdate) {
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    event.Notify(nullptr, 7);
    EXPECT_TRUE(sink.values.empty());

    v::NotificationQueue outgoing;
    mApp->SetNotificationQueue(&outgoing);
    // A quit request on the application's queue is passed on to the outgoing queue.
    mApp->GetNotificationQueue()->Post(new v::QuitNotification(1));

    mApp->Update();
    EXPECT_EQ(sink.values, std::vector<int>{7});
    EXPECT_EQ(mApp->updates, 1);
    ASSERT_EQ(outgoing.GetSize(), 1u);
    mApp->SetNotificationQueue(nullptr);
}

TEST_F(AppTest, AnEventPostedByAnotherThreadEndsTheMainLoopsWait) {
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    // Whatever was pending is taken first, so that the wait below has nothing to return for.
    mApp->Update();
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        event.Notify(nullptr, 9);
    });
    const auto start = std::chrono::steady_clock::now();
    // A wait of a minute that the posted event ends (far) earlier; it says so.
    EXPECT_TRUE(mApp->WaitForEvents(60.0 * 1000000.0));
    const auto waited = std::chrono::steady_clock::now() - start;
    poster.join();
    EXPECT_LT(waited, std::chrono::seconds(30));
    mApp->Update();
    EXPECT_EQ(sink.values, std::vector<int>{9});
    // A wait whose time is up was not ended by an event.
    EXPECT_FALSE(mApp->WaitForEvents(1000.0));
}

// Window-system input ends the wait too, but is not a posted event: the wait says so, so that the
// loop's update takes the input at once.
TEST_F(AppTest, WindowInputEndsTheWaitAsInputNotAsAPostedEvent) {
    // A hidden window of the program's connection, without a GL context.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(64, 64, "wait", nullptr, nullptr);
    glfwDefaultWindowHints();
    ASSERT_NE(window, nullptr);
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    mApp->Update();
    // With no input waiting, a posted event alone ends the wait.
    std::thread poster([&] { event.Notify(nullptr, 4); });
    EXPECT_TRUE(mApp->WaitForEvents(60.0 * 1000000.0));
    poster.join();
    mApp->Update();
    EXPECT_EQ(sink.values, std::vector<int>{4});

    // Another client sends the window an event, which reaches the program's connection.
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = glfwGetX11Window(window);
    message.xclient.message_type = XInternAtom(other, "SONDRELL_TEST_INPUT", False);
    message.xclient.format = 32;
    XSendEvent(other, glfwGetX11Window(window), False, NoEventMask, &message);
    XFlush(other);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mApp->WaitForEvents(60.0 * 1000000.0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    XCloseDisplay(other);
    mApp->Update();
    glfwDestroyWindow(window);
}

// The display server held by another client (XGrabServer) serves no request of ours until it lets
// go, so a wake-up that passed through it would not end the wait before then. The test lets go
// once the wait ended, or after 20 seconds so that a wait that needs the server still ends.
TEST_F(AppTest, AnEventPostedByAnotherThreadEndsTheWaitWhileTheDisplayServerIsHeldRealX) {
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    mApp->Update();
    ::Display* holder = XOpenDisplay(nullptr);
    ASSERT_NE(holder, nullptr);
    XGrabServer(holder);
    XSync(holder, False);

    std::mutex lock;
    std::condition_variable changed;
    bool waitEnded = false;
    bool letGo = false;
    std::thread releaser([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(20), [&] { return waitEnded; })) {
            XUngrabServer(holder);
            XFlush(holder);
            letGo = true;
        }
    });
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        event.Notify(nullptr, 5);
    });
    mApp->WaitForEvents(60.0 * 1000000.0);
    bool endedWhileHeld = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        endedWhileHeld = !letGo;
        waitEnded = true;
    }
    changed.notify_all();
    releaser.join();
    poster.join();
    XUngrabServer(holder);
    XCloseDisplay(holder);
    EXPECT_TRUE(endedWhileHeld);
    mApp->Update();
    EXPECT_EQ(sink.values, std::vector<int>{5});
}

// A render back end whose device draws nothing, made the default device while it lives; the
// device's frame number counts the frames that v::App::Render draws.
class CountingBackEnd : public v::FactoryBase<v::RenderDevice> {
public:
    static constexpr const char* kName = "frame-counter";
    CountingBackEnd() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry()[kName] = this;
        device = v::RenderDevice::GetRenderDevice(kName);
    }
    ~CountingBackEnd() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry().erase(kName);
    }
    v::RenderDevice* Create() override { return new rendertest::FakeDevice(kName, nullptr); }
    v::RenderDevice* device = nullptr;
};

// The test's clock: turns 8 ms apart.
double gNowMicros = 0.0;
double TestMicros() {
    return gNowMicros;
}

class AppRedrawTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped())
            return;
        gNowMicros = 1000000.0;
        mPreviousClock = v::SetMicrosSource(&TestMicros);
        ASSERT_NE(mBackEnd.device, nullptr);
        // The monitors are known, so that the update's periodic look at them finds no change.
        v::Monitors::GetInstance(true)->Refresh();
    }
    void TearDown() override {
        v::SetMicrosSource(mPreviousClock);
        AppTest::TearDown();
    }
    // One main-loop turn 8 ms after the last; answers whether it drew a frame.
    bool Turn() {
        gNowMicros += 8000.0;
        mApp->Update();
        const std::uint32_t before = mBackEnd.device->GetFrameNumber();
        mApp->Render();
        return mBackEnd.device->GetFrameNumber() != before;
    }
    // How many of that many turns drew.
    int FramesIn(int turns) {
        int frames = 0;
        for (int i = 0; i < turns; ++i)
            frames += Turn() ? 1 : 0;
        return frames;
    }
    // Turns until the frames that a change asked for are drawn.
    void Settle() { FramesIn(1 + v::RedrawSchedule::kSettleFrames); }

    CountingBackEnd mBackEnd;
    v::MicrosSource mPreviousClock = nullptr;
};

TEST_F(AppRedrawTest, FramesAreDrawnOnlyWhenThePictureMayHaveChanged) {
    // The first turn draws, then the frames that settle it; an idle half second draws nothing.
    EXPECT_TRUE(Turn());
    Settle();
    EXPECT_EQ(FramesIn(60), 0);

    // An event delivered by the update's flush draws in the same turn.
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    event.Notify(nullptr, 1);
    EXPECT_TRUE(Turn());
    Settle();
    EXPECT_EQ(FramesIn(60), 0);

    // So does a notification handled on the application's own queue.
    mApp->GetNotificationQueue()->Post(new v::QuitNotification(2));
    EXPECT_TRUE(Turn());
    Settle();
    EXPECT_EQ(FramesIn(60), 0);

    // A new window asks for its first frame.
    ASSERT_NE(mApp->CreateDisplay(320, 240), nullptr);
    EXPECT_TRUE(Turn());
    Settle();
    EXPECT_EQ(FramesIn(60), 0);
}

TEST_F(AppRedrawTest, AnAnimationGetsItsStepsAndAnIdleProgramDrawsNothing) {
    EXPECT_TRUE(Turn());
    Settle();
    // A view that reads the clock while it draws asks for its next frame 50 ms ahead, each time.
    v::RequestRedrawWithin(v::RedrawSchedule::kAnimationStepMillis);
    int frames = 0;
    for (int i = 0; i < 125; ++i) {
        if (Turn()) {
            ++frames;
            v::RequestRedrawWithin(v::RedrawSchedule::kAnimationStepMillis);
        }
    }
    // One second of turns: a frame every 56 ms (the first turn after each step), not 125.
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 20);
    // Once it stops and its last step is drawn, a minute of turns of 8 ms draws nothing.
    FramesIn(10);
    EXPECT_EQ(FramesIn(60 * 125), 0);
}

TEST_F(AppRedrawTest, ARedrawAskedForByAnotherThreadEndsTheMainLoopsWait) {
    Settle();
    v::SetMicrosSource(mPreviousClock);
    std::thread asker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        v::RequestRedraw();
    });
    const auto start = std::chrono::steady_clock::now();
    mApp->WaitForEvents(60.0 * 1000000.0);
    const auto waited = std::chrono::steady_clock::now() - start;
    asker.join();
    EXPECT_LT(waited, std::chrono::seconds(30));
    v::SetMicrosSource(&TestMicros);
    EXPECT_TRUE(Turn());
}

TEST_F(AppRedrawTest, MessagesReceivedAfterAFrameAreHandledAtOnceAndDrawTheNextFrame) {
    EXPECT_TRUE(Turn());
    Settle();
    v::Event<int> event(mApp->GetEventQueue());
    EventSink sink;
    event.AddHandler(v::EventHandler<EventSink, int>(&sink, &EventSink::OnInt));
    event.Notify(nullptr, 3);
    const int updates = mApp->updates;
    ASSERT_FALSE(v::RedrawSchedule::Get().IsDue(v::GetMillis()));
    mApp->ReceiveEvents();
    // Delivered without the rest of an update, and the picture may have changed.
    EXPECT_EQ(sink.values, std::vector<int>{3});
    EXPECT_EQ(mApp->updates, updates);
    EXPECT_TRUE(v::RedrawSchedule::Get().IsDue(v::GetMillis()));
    EXPECT_TRUE(Turn());
}

// A context whose driver takes a while: each frame it draws is still being carried out for the
// first `busyLooks` looks after Flush. What the context is asked for goes to the shared log; the
// test's hook runs as the frame's drawing ends (a message arriving meanwhile).
class SlowDriverContext : public rendertest::FakeContext {
public:
    SlowDriverContext(v::RenderDevice* device, std::vector<std::string>* log, int busyLooks)
        : rendertest::FakeContext(device, v::VarMap()), mLog(log), mBusyLooks(busyLooks) {}
    bool Begin() override { return true; }
    void End() override {
        if (onEnd)
            onEnd();
    }
    void Flush() override {
        mLog->push_back("flush");
        mLooks = 0;
    }
    bool IsFlushFinished() override { return ++mLooks > mBusyLooks; }
    void Resume() override { mLog->push_back("resume"); }
    void Present() override { mLog->push_back("present"); }
    std::function<void()> onEnd;

private:
    std::vector<std::string>* mLog;
    int mBusyLooks;
    int mLooks = 0;
};

// A back end whose windows draw with SlowDriverContext, made the default device while it lives.
class SlowDriverBackEnd : public v::FactoryBase<v::RenderDevice> {
public:
    static constexpr const char* kName = "slow-driver";
    class Device : public rendertest::FakeDevice {
    public:
        Device(std::vector<std::string>* log) : rendertest::FakeDevice(kName, nullptr), mLog(log) {}
        v::RenderContext* CreateRenderContext(const v::VarMap&) override {
            context = new SlowDriverContext(this, mLog, 3);
            return context;
        }
        SlowDriverContext* context = nullptr;

    private:
        std::vector<std::string>* mLog;
    };
    SlowDriverBackEnd() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry()[kName] = this;
        device = static_cast<Device*>(v::RenderDevice::GetRenderDevice(kName));
    }
    ~SlowDriverBackEnd() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry().erase(kName);
    }
    v::RenderDevice* Create() override { return new Device(&log); }
    std::vector<std::string> log;
    Device* device = nullptr;
};

// Writes each event it gets into a log, then does what the test asks of a handler.
struct EventLogRecorder {
    std::vector<std::string>* log;
    std::function<void()> then;
    bool On(void*, int& value) {
        log->push_back("event " + std::to_string(value));
        if (then)
            then();
        return false;
    }
};

// Messages that arrive while the driver carries out a frame are handled before the frame is
// presented, not after; a display that a handler destroys meanwhile is not presented.
TEST_F(AppTest, EventsThatArriveWhileTheDriverDrawsAreHandledBeforeThePresent) {
    SlowDriverBackEnd backEnd;
    ASSERT_NE(backEnd.device, nullptr);
    v::Display* display = mApp->CreateDisplay(320, 240);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(backEnd.device->context, nullptr);
    mApp->Update();

    v::Event<int> event(mApp->GetEventQueue());
    EventLogRecorder recorder{&backEnd.log, nullptr};
    event.AddHandler(v::EventHandler<EventLogRecorder, int>(&recorder, &EventLogRecorder::On));
    backEnd.device->context->onEnd = [&] { event.Notify(nullptr, 1); };
    v::RequestRedraw();
    mApp->Render();
    EXPECT_EQ(backEnd.log, (std::vector<std::string>{"flush", "event 1", "present"}));

    // The handler takes the display away while its frame is being carried out.
    backEnd.log.clear();
    recorder.then = [&] { mApp->DestroyDisplay(display); };
    backEnd.device->context->onEnd = [&] { event.Notify(nullptr, 2); };
    v::RequestRedraw();
    mApp->Render();
    EXPECT_EQ(backEnd.log, (std::vector<std::string>{"flush", "event 2"}));
    EXPECT_TRUE(mApp->GetDisplays().empty());
}

// What a frame composes but does not show (a view's offscreen picture) is handed to the driver
// first: messages that arrive while the driver draws it are handled before the frame is composed,
// not after it; a display that a handler destroys meanwhile is neither composed nor presented.
TEST_F(AppTest, EventsThatArriveWhileTheDriverDrawsAnOffscreenPictureAreHandledBeforeTheFrameIsComposed) {
    SlowDriverBackEnd backEnd;
    ASSERT_NE(backEnd.device, nullptr);
    v::Display* display = mApp->CreateDisplay(320, 240);
    ASSERT_NE(display, nullptr);
    mApp->Update();

    v::Event<int> event(mApp->GetEventQueue());
    EventLogRecorder recorder{&backEnd.log, nullptr};
    event.AddHandler(v::EventHandler<EventLogRecorder, int>(&recorder, &EventLogRecorder::On));
    int message = 0;
    bool offscreen = true;
    mApp->prepare = [&](v::Display*) {
        backEnd.log.push_back("prepare");
        event.Notify(nullptr, ++message);
        return offscreen;
    };
    mApp->compose = [&](v::Display*) { backEnd.log.push_back("compose"); };

    struct Case {
        const char* what;
        bool offscreen;
        bool destroy;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"an offscreen picture",
         true,
         false,
         {"prepare", "flush", "event 1", "resume", "compose", "flush", "present"}},
        // Nothing drawn offscreen: the frame is composed at once, and the message is handled while the
        // driver draws the frame.
        {"nothing offscreen", false, false, {"prepare", "compose", "flush", "event 2", "present"}},
        {"a display destroyed meanwhile", true, true, {"prepare", "flush", "event 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backEnd.log.clear();
        offscreen = c.offscreen;
        recorder.then = c.destroy ? std::function<void()>([&] { mApp->DestroyDisplay(display); }) : nullptr;
        v::RequestRedraw();
        mApp->Render();
        EXPECT_EQ(backEnd.log, c.log);
    }
    EXPECT_TRUE(mApp->GetDisplays().empty());
}

TEST_F(AppTest, DestroyedDisplayLeavesTheListAtOnceAndDiesAtTheNextFlush) {
    v::Display* first = mApp->CreateDisplay(640, 480);
    v::Display* second = mApp->CreateDisplay(320, 240);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mApp->GetDisplays(), (std::vector<v::Display*>{first, second}));

    mApp->DestroyDisplay(first);
    EXPECT_EQ(mApp->GetDisplays(), std::vector<v::Display*>{second});
    EXPECT_TRUE(mApp->DisplayReleaseEvent.IsPending());
    mApp->DestroyDisplay(first); // no longer listed: nothing happens
    mApp->Update();
    EXPECT_FALSE(mApp->DisplayReleaseEvent.IsPending());
    // The current display never points at a destroyed one.
    EXPECT_NE(v::Display::GetCurrent(), first);
    mApp->Render();
}

// A display the application makes raises its window's events on the application's queue, at its
// flush.
TEST_F(AppTest, ADisplayItMakesRaisesItsEventsAtTheFlushOfItsQueue) {
    v::Display* display = mApp->CreateDisplay(320, 240);
    ASSERT_NE(display, nullptr);
    std::vector<int> widths;
    const v::Subscription subscription = display->ResizeEvent.Connect(
        [&](v::Display::ResizeEventData& size) { widths.push_back(size.width); });
    display->OnResized(300, 200);
    EXPECT_TRUE(widths.empty());
    mApp->GetEventQueue()->Dispatch();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), 300);
}

TEST_F(AppTest, SettingsChangesReachTheOwnAndTheOutgoingQueue) {
    v::NotificationQueue first;
    v::NotificationQueue second;
    mApp->SetNotificationQueue(&first);
    mApp->GetConfig().SetBool("some.key", true);
    EXPECT_EQ(first.GetSize(), 1u);
    EXPECT_EQ(mApp->GetNotificationQueue()->GetSize(), 1u);

    // Replacing the outgoing queue unregisters the old one.
    mApp->SetNotificationQueue(&second);
    mApp->GetConfig().SetBool("some.key", false);
    EXPECT_EQ(first.GetSize(), 1u);
    EXPECT_EQ(second.GetSize(), 1u);
    mApp->SetNotificationQueue(nullptr);
}

TEST_F(AppTest, PostNotificationWithoutAQueueReleasesIt) {
    auto* notification = new v::ContactNotification("x");
    notification->AddRef();
    mApp->PostNotification(notification);
    EXPECT_EQ(notification->GetRefCount(), 1);
    notification->Release();

    v::NotificationQueue outgoing;
    mApp->SetNotificationQueue(&outgoing);
    mApp->PostNotification(new v::ContactNotification("y"));
    EXPECT_EQ(outgoing.GetSize(), 1u);
    mApp->SetNotificationQueue(nullptr);
}

// Collects the monitors a list announces.
class AnnouncedMonitors {
public:
    bool OnAdded(void* /*sender*/, v::Monitor*& monitor) {
        seen.push_back(monitor);
        return false;
    }
    std::vector<v::Monitor*> seen;
};

TEST_F(AppTest, TheMonitorListRaisesItsEventsOnTheQueueOfTheApplicationThatRuns) {
    v::Monitors* monitors = v::Monitors::GetInstance(true);
    monitors->Refresh();
    // What making the list raised is delivered before the test looks.
    mApp->GetEventQueue()->Dispatch();
    const std::vector<v::Monitor*> list = monitors->GetMonitors();
    ASSERT_FALSE(list.empty());
    AnnouncedMonitors announced;
    const v::EventHandler<AnnouncedMonitors, v::Monitor*> handler(&announced, &AnnouncedMonitors::OnAdded);
    monitors->MonitorAdded.AddHandler(handler);

    // Queued while an application runs: delivered at its queue's flush.
    monitors->AnnounceAll();
    EXPECT_TRUE(announced.seen.empty());
    mApp->GetEventQueue()->Dispatch();
    EXPECT_EQ(announced.seen, list);

    // The list outlives the application and its queue: with none running, at once.
    mApp.reset();
    announced.seen.clear();
    monitors->AnnounceAll();
    EXPECT_EQ(announced.seen, list);

    // On the queue of the next application.
    mApp = std::make_unique<TestApp>();
    announced.seen.clear();
    monitors->AnnounceAll();
    EXPECT_TRUE(announced.seen.empty());
    mApp->GetEventQueue()->Dispatch();
    EXPECT_EQ(announced.seen, list);
    monitors->MonitorAdded.RemoveHandler(handler);
}

TEST_F(AppTest, SystemInformationAndContactAddress) {
    const std::string info = mApp->GetSystemInfo();
    EXPECT_EQ(info.rfind(mApp->GetAppID() + " " + mApp->GetAppVersionString() + " Release ", 0), 0u);
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 2);
    EXPECT_NE(info.find("-bit "), std::string::npos);

    for (const std::string& text : {std::string(), std::string("my note & more")}) {
        const Poco::URI uri(mApp->GetContactURL(text));
        const auto query = uri.getQueryParameters();
        ASSERT_EQ(query.size(), 3u);
        EXPECT_EQ(query[0], (std::pair<std::string, std::string>("app", "sondrell")));
        EXPECT_EQ(query[1].first, "os");
        EXPECT_EQ(query[2].first, "hw");
        EXPECT_EQ(query[2].second, text.empty() ? info : info + "\n" + text);
    }
}

// Reads what a pipe carries until the text holds `until` or the pipe is closed.
void ReadPipeUntil(int fd, std::string* text, const std::string& until) {
    char buffer[512];
    while (until.empty() || text->find(until) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
}

class AppWindowSystemTest : public testsupport::UserFolderTest {};

// A display server still starting when the program does is waited for a while, and the reason it
// could not be reached is logged with each try.
TEST_F(AppWindowSystemTest, ADisplayThatComesUpWhileTheProgramStartsIsTaken) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) {
        GTEST_SKIP() << "needs Xvfb";
    }
    int number = 0;
    for (int n = 170; n < 260 && number == 0; ++n) {
        if (!Poco::File(Poco::format("/tmp/.X%d-lock", n)).exists() &&
            !Poco::File(Poco::format("/tmp/.X11-unix/X%d", n)).exists()) {
            number = n;
        }
    }
    ASSERT_NE(number, 0);
    const std::string display = Poco::format(":%d", number);

    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(errors[0]);
        ::dup2(errors[1], STDERR_FILENO);
        ::setenv("DISPLAY", display.c_str(), 1);
        { TestApp app; }
        ::_exit(0);
    }
    ::close(errors[1]);
    std::string log;
    ReadPipeUntil(errors[0], &log, "trying again");
    // The program waits between tries; it is held still while the server comes up, however long
    // that takes on this machine.
    ::kill(child, SIGSTOP);
    ASSERT_NE(log.find("trying again"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to open display " + display), std::string::npos) << log;

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string announced;
    ReadPipeUntil(ready[0], &announced, "\n");
    ::close(ready[0]);
    ::kill(child, SIGCONT);

    ReadPipeUntil(errors[0], &log, std::string());
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    EXPECT_EQ(announced, std::to_string(number) + "\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << log;
    EXPECT_EQ(log.find("glfwInit() failed"), std::string::npos) << log;
}

} // namespace
