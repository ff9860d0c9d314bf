/*
 * Drives a monitor list through plugging, unplugging, renaming and resizing without real hardware,
 * and checks which events it raises and in what order. The list reads its data through a source
 * backed by a map that the test edits directly. An edit has no effect until Refresh compares the
 * map with what the list knew before. The recorder turns the resulting events into text lines, so
 * one vector comparison checks both content and order. The last test instead runs the process-wide
 * list against the real window system and compares it with GLFW's own answers.
 */
#include "v_display/native/v_Monitors_GLFW.h"
#include "v_display/v_Monitors.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// The number is only a map key in pointer form. It points at no GLFW object, so it must never be
// passed to a real GLFW function.
GLFWmonitor* Handle(std::uintptr_t id) {
    return reinterpret_cast<GLFWmonitor*>(id);
}

struct FakeMonitor {
    std::string name;
    int x, y, width, height;
    // Tests that list only the name and the four numbers get a readable mode by default.
    bool modeReadable = true;
};

// A window system whose monitors the test plugs, unplugs and changes.
class MonitorFakeSource : public v::PdrMonitors::Source {
public:
    // The map is borrowed, not copied, so later edits by the test show up at the next query. It
    // must outlive this source.
    explicit MonitorFakeSource(std::map<std::uintptr_t, FakeMonitor>* monitors) : mMonitors(monitors) {}
    std::vector<GLFWmonitor*> GetMonitors() override {
        std::vector<GLFWmonitor*> handles;
        // The map iterates in ascending id order, so 0x10 is reported before 0x20 however they
        // were inserted. The expected event orders rely on this.
        for (const auto& [id, monitor] : *mMonitors) {
            handles.push_back(Handle(id));
        }
        return handles;
    }
    std::string GetName(GLFWmonitor* m) override { return Get(m).name; }
    void GetPosition(GLFWmonitor* m, int& x, int& y) override {
        x = Get(m).x;
        y = Get(m).y;
    }
    bool GetVideoMode(GLFWmonitor* m, int& width, int& height) override {
        // Width and height are left unwritten on failure, so the caller must supply its own values
        // for that case.
        if (!Get(m).modeReadable) {
            return false;
        }
        width = Get(m).width;
        height = Get(m).height;
        return true;
    }

private:
    // at() throws for an id that is no longer in the map, so a query about an unplugged monitor
    // shows up as an exception instead of silently creating a blank entry.
    FakeMonitor& Get(GLFWmonitor* m) { return mMonitors->at(reinterpret_cast<std::uintptr_t>(m)); }
    std::map<std::uintptr_t, FakeMonitor>* mMonitors;
};

// Records every event of the list and of its monitors as one line each.
class MonitorRecorder {
public:
    void Watch(v::Monitors& monitors) {
        monitors.MonitorAdded.AddHandler(
            v::EventHandler<MonitorRecorder, v::Monitor*>(this, &MonitorRecorder::OnAdded));
        monitors.MonitorRemoved.AddHandler(
            v::EventHandler<MonitorRecorder, v::Monitor*>(this, &MonitorRecorder::OnRemoved));
        monitors.MonitorDispose.AddHandler(
            v::EventHandler<MonitorRecorder, v::Monitor*>(this, &MonitorRecorder::OnDisposed));
        // Monitors already in the list raise no further added event on a refresh, so they are
        // subscribed here. Later ones are subscribed in OnAdded.
        for (v::Monitor* m : monitors.GetMonitors()) {
            WatchMonitor(m);
        }
    }
    void WatchMonitor(v::Monitor* m) {
        m->NameChanged.AddHandler(
            v::EventHandler<MonitorRecorder, v::VoidEventArg>(this, &MonitorRecorder::OnName));
        m->FrameChanged.AddHandler(
            v::EventHandler<MonitorRecorder, v::VoidEventArg>(this, &MonitorRecorder::OnFrame));
    }
    bool OnAdded(void*, v::Monitor*& m) {
        // Subscribing inside the added event is early enough because the list raises a new
        // monitor's name and frame events afterwards.
        WatchMonitor(m);
        lines.push_back("added");
        return false;
    }
    bool OnRemoved(void*, v::Monitor*& m) {
        // Reads the name through the pointer, so the monitor must still be alive while the removed
        // event is delivered.
        lines.push_back("removed " + m->GetName());
        return false;
    }
    bool OnDisposed(void*, v::Monitor*&) {
        // Leaves the monitor pointer alone. The line serves only to reveal that this handler was
        // reached.
        lines.push_back("disposed-seen");
        return false;
    }
    bool OnName(void* sender, v::VoidEventArg&) {
        // The sender arrives as void*, so the cast is valid only because these handlers are
        // attached solely to events of a Monitor.
        lines.push_back("name " + static_cast<v::Monitor*>(sender)->GetName());
        return false;
    }
    bool OnFrame(void* sender, v::VoidEventArg&) {
        const auto* m = static_cast<v::Monitor*>(sender);
        lines.push_back("frame " + m->GetName() + " " + std::to_string(m->GetX()) + "," +
                        std::to_string(m->GetY()) + " " + std::to_string(m->GetWidth()) + "x" +
                        std::to_string(m->GetHeight()));
        return false;
    }
    std::vector<std::string> lines;
};

// A list whose events the recorder sees from the first refresh on: the
// constructor's refresh runs before any handler can be added, so it is
// watched through a source that is empty at construction.
struct MonitorsFixture : public ::testing::Test {
    void SetUp() override {
        list = std::make_unique<v::PdrMonitors>(std::make_unique<MonitorFakeSource>(&system), nullptr);
        recorder.Watch(*list);
    }
    // Declared before the list so that it is destroyed after it, since the list's source holds a
    // pointer to this map.
    std::map<std::uintptr_t, FakeMonitor> system;
    std::unique_ptr<v::PdrMonitors> list;
    MonitorRecorder recorder;
};

TEST_F(MonitorsFixture, NewMonitorsRaiseAddedThenNameThenFrame) {
    system[0x10] = {"Left", 0, 0, 1920, 1080};
    system[0x20] = {"Right", 1920, 0, 2560, 1440};
    list->Refresh();
    // Both monitors are announced before either one's details, then name and frame follow monitor
    // by monitor.
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"added", "added", "name Left", "frame Left 0,0 1920x1080",
                                        "name Right", "frame Right 1920,0 2560x1440"}));
    ASSERT_EQ(list->GetMonitors().size(), 2u);

    // Nothing changed: no event.
    recorder.lines.clear();
    list->Refresh();
    EXPECT_TRUE(recorder.lines.empty());

    // A resolution change raises only that monitor's frame event.
    system[0x20].width = 1280;
    system[0x20].height = 720;
    list->Refresh();
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"frame Right 1920,0 1280x720"});

    // A renamed monitor and an unreadable video mode.
    recorder.lines.clear();
    system[0x10].name = "";
    system[0x10].modeReadable = false;
    list->Refresh();
    // An empty name is reported as "Unknown", and an unreadable mode gives a size of 0x0 rather
    // than keeping 1920x1080.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"name Unknown", "frame Unknown 0,0 0x0"}));
}

TEST_F(MonitorsFixture, UnpluggedMonitorIsRemovedThenDisposedBeforeLaterHandlers) {
    system[0x10] = {"Left", 0, 0, 1920, 1080};
    system[0x20] = {"Right", 1920, 0, 1920, 1080};
    list->Refresh();
    recorder.lines.clear();

    system.erase(0x20);
    list->Refresh();
    // The list's own handler deletes the monitor and ends the delivery first.
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"removed Right"});
    const auto remaining = list->GetMonitors();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0]->GetName(), "Left");

    // Plugged back with a new handle: a new monitor.
    recorder.lines.clear();
    // Same name and geometry as the monitor just removed, so only the handle tells them apart.
    system[0x30] = {"Right", 1920, 0, 1920, 1080};
    list->Refresh();
    EXPECT_EQ(recorder.lines.front(), "added");
    EXPECT_EQ(list->GetMonitors().size(), 2u);

    // An empty system removes every monitor.
    system.clear();
    list->Refresh();
    EXPECT_TRUE(list->GetMonitors().empty());
}

TEST_F(MonitorsFixture, GeometryQueries) {
    system[0x10] = {"A", 0, 0, 100, 100};
    system[0x20] = {"B", 100, -50, 50, 50};
    list->Refresh();
    struct Rect {
        int x, y, w, h;
        bool intersects;
    };
    // Edges do not count as overlap. A spans 0 to 100 on both axes: a 10x10 rectangle at -10,-10
    // ends exactly at 0,0 and misses, while an 11x11 one reaches 1,1 and hits.
    const Rect rects[] = {
        {100, 50, 10, 10, false}, // touches A's right edge and B's bottom edge only
        {99, 50, 10, 10, true},   {-10, -10, 10, 10, false}, {-10, -10, 11, 11, true},
        {120, -40, 1, 1, true},   {500, 500, 10, 10, false}, {0, 100, 100, 10, false},
    };
    for (const Rect& r : rects) {
        EXPECT_EQ(list->IntersectsAnyMonitor(r.x, r.y, r.w, r.h), r.intersects) << r.x << "," << r.y;
    }
    struct Point {
        int x, y;
        bool contained;
    };
    // Unlike the rectangle test, points on the right and bottom edges count as inside: 100,100
    // belongs to A and 150,-50 to B, but one step further right is outside.
    const Point points[] = {{100, 50, true},  {0, 0, true},      {100, 100, true}, {101, 100, false},
                            {150, -50, true}, {151, -50, false}, {-1, 0, false}};
    for (const Point& p : points) {
        EXPECT_EQ(list->ContainsPoint(p.x, p.y), p.contained) << p.x << "," << p.y;
    }

    recorder.lines.clear();
    // Raises added again for monitors the list already holds, with no name or frame events.
    list->AnnounceAll();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"added", "added"}));
}

TEST(Monitors, ListsTheMonitorsOfTheWindowSystem) {
    if (glfwInit() != GLFW_TRUE) {
        GTEST_SKIP() << "no window system";
    }
    // The singleton is created only when asked to.
    EXPECT_EQ(v::Monitors::GetInstance(false), nullptr);
    v::Monitors* monitors = v::Monitors::GetInstance(true);
    ASSERT_NE(monitors, nullptr);
    EXPECT_EQ(v::Monitors::GetInstance(false), monitors);
    const auto list = monitors->GetMonitors();
    int count = 0;
    glfwGetMonitors(&count);
    ASSERT_EQ(static_cast<int>(list.size()), count);
    // Guards the lines below, which use list[0] and the primary monitor. GLFW puts the primary
    // monitor first, so the two should match.
    ASSERT_GT(count, 0);
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    EXPECT_EQ(list[0]->GetWidth(), mode->width);
    EXPECT_EQ(list[0]->GetHeight(), mode->height);
    EXPECT_TRUE(monitors->ContainsPoint(list[0]->GetX(), list[0]->GetY()));
    monitors->Refresh();
    // Compares pointers, so an unchanged system must keep the same Monitor objects and not
    // recreate them with equal values.
    EXPECT_EQ(monitors->GetMonitors(), list);
}

} // namespace
