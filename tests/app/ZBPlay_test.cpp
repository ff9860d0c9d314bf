// A document played end to end, as a user meets it: the program starts under Xvfb with a document
// and an OSC connection file, in play mode. xdotool drags a fader, clicks a toggle button and the
// button that returns to the editor, oscdump hears what the program sends and oscsend moves the
// fader from outside. The screen is read back through Xlib; every capture is kept as PNG for
// people to look at (buildpaths::PlayCaptureDir).

#include "TestSupport.h"

#include "v_base/v_File.h"

#include <Poco/TemporaryFile.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Play_testutil.h"

extern char** environ;

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::FreeUDPPort;
using programtest::Pixel;
using programtest::RunTool;
using programtest::SaveCapture;
using programtest::WaitFor;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

using playtest::FaderValues;
using playtest::FilledRows;
using playtest::kHeight;
using playtest::kLabelFrame;
using playtest::kWidth;
using playtest::Near;
using playtest::Values;
using Play = playtest::PlayTest;

TEST_F(Play, FaderSendsAndFollowsOSCLabelFollowsScriptButtonOpensEditor) {
    const int portIn = FreeUDPPort();
    const int portOut = FreeUDPPort();
    WriteConnections(portIn, portOut);
    const std::string document = WriteDocument(kWidth, kHeight);
    const std::string dumpFile = Folder("oscdump.txt");
    Start("oscdump", {"-L", std::to_string(portOut)}, dumpFile);
    const pid_t program = StartPlaying(document, {});
    const Capture start = CaptureScreen(kWidth, kHeight);
    SaveCapture(start, "play-start");
    // The window shows the document at 1:1: the root colour around the controls.
    EXPECT_TRUE(Near(start.At(600, 460), 51, 76, 102));

    // Drag the fader from its bottom to its top. The program takes the pointer's place once a
    // frame: each step waits until the program sent the value the step before moved the fader to.
    // Steps in the fader's middle move it whatever the size of its cursor; near its ends the value
    // may stay at 0 or 1.
    ASSERT_EQ(XDoTool({"mousemove", "80", "436", "mousedown", "1"}), 0);
    for (int y = 430; y >= 44; y -= 12) {
        const size_t sent = FaderValues(ReadText(dumpFile)).size();
        ASSERT_EQ(XDoTool({"mousemove", "80", std::to_string(y)}), 0);
        if (y > 80 && y < 400) {
            ASSERT_TRUE(WaitFor([&] { return FaderValues(ReadText(dumpFile)).size() > sent; },
                                "a new fader value at the peer", std::chrono::seconds(30)))
                << "no value sent for the step to " << y << "\n"
                << ReadText(dumpFile) << LogText();
        }
    }
    ASSERT_EQ(XDoTool({"mousemove", "80", "44"}), 0);
    ASSERT_EQ(XDoTool({"mouseup", "1"}), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<float> values = FaderValues(ReadText(dumpFile));
            return !values.empty() && values.back() > 0.9f;
        },
        "a fader value above 0.9 at the peer", std::chrono::seconds(30)))
        << ReadText(dumpFile) << LogText();
    const std::vector<float> values = FaderValues(ReadText(dumpFile));
    ASSERT_GE(values.size(), 5u) << ReadText(dumpFile);
    EXPECT_LT(values.front(), 0.1f);
    EXPECT_GT(values.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ReadText(dumpFile);
    Capture dragged;
    EXPECT_TRUE(WaitForScreen(
        kWidth, kHeight, [&](const Capture& capture) { return FilledRows(capture, start) > 350; },
        "the fader dragged up", &dragged))
        << "filled rows: " << FilledRows(dragged, start);
    SaveCapture(dragged, "play-dragged");

    // A value from outside moves the fader and, through the script, the label.
    ASSERT_EQ(RunTool("oscsend", {"127.0.0.1", std::to_string(portIn), "/fader1", "f", "0.25"}), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const int rows = FilledRows(CaptureScreen(kWidth, kHeight), start);
            return rows > 80 && rows < 120;
        },
        "the fader at the received value", std::chrono::seconds(30)));
    const auto labelChanges = [&](const Capture& received) {
        int changes = 0;
        for (int y = static_cast<int>(kLabelFrame.y); y < kLabelFrame.y + kLabelFrame.h; ++y) {
            for (int x = static_cast<int>(kLabelFrame.x); x < kLabelFrame.x + kLabelFrame.w; ++x) {
                const Pixel a = dragged.At(x, y);
                const Pixel b = received.At(x, y);
                changes += Near(a, b.r, b.g, b.b, 10) ? 0 : 1;
            }
        }
        return changes;
    };
    Capture received;
    EXPECT_TRUE(WaitForScreen(
        kWidth, kHeight, [&](const Capture& capture) { return labelChanges(capture) > 30; },
        "the label's received text", &received))
        << "the label did not change its text";
    SaveCapture(received, "play-received");

    // The "•" in the window's top-right corner returns to the editor.
    const size_t before = EditorEntries();
    ASSERT_EQ(XDoTool({"mousemove", std::to_string(kWidth - 14), "14", "click", "1"}), 0);
    EXPECT_TRUE(
        WaitFor([&] { return EditorEntries() == before + 1; }, "the editor", std::chrono::seconds(30)))
        << LogText();
    Capture editor;
    EXPECT_TRUE(WaitForScreen(
        kWidth, kHeight, [](const Capture& capture) { return !Near(capture.At(600, 460), 51, 76, 102); },
        "the editor", &editor))
        << "the document is still shown";
    SaveCapture(editor, "play-editor");
    Stop(program);
}

TEST_F(Play, AQuickClickTogglesAButtonThatTogglesOnRelease) {
    const int portIn = FreeUDPPort();
    const int portOut = FreeUDPPort();
    WriteConnections(portIn, portOut);
    const std::string document = WriteDocument(kWidth, kHeight, 1);
    const std::string dumpFile = Folder("oscdump.txt");
    Start("oscdump", {"-L", std::to_string(portOut)}, dumpFile);
    const pid_t program = StartPlaying(document, {});
    // xdotool presses and releases at once, so both reach the program between two of its frames.
    ASSERT_EQ(XDoTool({"mousemove", "260", "100", "click", "1"}), 0);
    EXPECT_TRUE(WaitFor([&] { return Values(ReadText(dumpFile), "/button1") == std::vector<float>{1.0f}; },
                        "the button's press at the peer", std::chrono::seconds(30)))
        << ReadText(dumpFile) << LogText();
    // The next click turns it off.
    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return Values(ReadText(dumpFile), "/button1") == std::vector<float>{1.0f, 0.0f};
        },
        "the button's press and release at the peer", std::chrono::seconds(30)))
        << ReadText(dumpFile) << LogText();
    Stop(program);
}

TEST_F(Play, WithTwoTapsOnlyADoubleClickOpensTheEditor) {
    const std::string document = WriteDocument(kWidth, kHeight);
    const pid_t program = StartPlaying(document, {"--controlsurface.button.tap=2"});
    const Capture empty = CaptureScreen(kWidth, kHeight);
    const size_t before = EditorEntries();
    ASSERT_EQ(XDoTool({"mousemove", std::to_string(kWidth - 14), "14", "click", "1"}), 0);
    // Nothing shows that the single click was taken, but the program takes clicks in order, and a
    // tap asks for the editor through the queue that the next turn of its loop empties. So two
    // clicks on the fader follow, the second once the first is drawn: once the second is drawn too,
    // the single click is handled. The fader lies far from the button, so the double click below
    // does not begin with the single click either.
    for (const int y : {340, 140}) {
        ASSERT_EQ(XDoTool({"mousemove", "80", std::to_string(y), "click", "1"}), 0);
        const auto faderAt = [&](const Capture& capture) {
            return std::abs(FilledRows(capture, empty) - (438 - y)) <= 40;
        };
        Capture shown;
        WaitForScreen(
            kWidth, kHeight,
            [&](const Capture& capture) { return EditorEntries() != before || faderAt(capture); },
            "the editor or the fader", &shown);
        ASSERT_EQ(EditorEntries(), before) << "a single click opened the editor";
        ASSERT_TRUE(faderAt(shown)) << "the fader is not drawn at " << y << ": " << FilledRows(shown, empty)
                                    << " rows";
    }
    ASSERT_EQ(XDoTool({"mousemove", std::to_string(kWidth - 14), "14", "click", "--repeat", "2", "--delay",
                       "60", "1"}),
              0);
    EXPECT_TRUE(
        WaitFor([&] { return EditorEntries() == before + 1; }, "the editor", std::chrono::seconds(30)))
        << LogText();
    Stop(program);
}

TEST_F(Play, TheFilterInvertsTheScreenAndAHugeDocumentPlays) {
    const std::string document = WriteDocument(kWidth, kHeight);
    pid_t program = Start("",
                          programtest::WindowArguments({.width = 640, .height = 480, .editor = false},
                                                       {"--controlsurface.filter=1", document}),
                          Folder("program.txt"));
    // The root colour (51, 76, 102) shows inverted.
    ASSERT_TRUE(WaitFor([&] { return Near(CaptureScreen(kWidth, kHeight).At(600, 460), 204, 179, 153); },
                        "the document's background"))
        << LogText();
    SaveCapture(CaptureScreen(kWidth, kHeight), "play-inverted");
    Stop(program);

    // A root frame of 50,000 units plays, fitted into the window.
    const std::string huge = WriteDocument(50000, 50000);
    program = StartPlaying(huge, {"--controlsurface.filter=0"});
    Capture capture;
    EXPECT_TRUE(WaitForScreen(
        kWidth, kHeight, [](const Capture& shown) { return Near(shown.At(320, 240), 51, 76, 102); },
        "the played document's background", &capture));
    SaveCapture(capture, "play-huge");
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0) << "the program ended";
    Stop(program);
}

} // namespace
