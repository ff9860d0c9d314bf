// The editor as a user meets it: the program starts under Xvfb in the editor with two documents in
// tabs. The screen is read back through Xlib and kept as PNG for people to look at
// (buildpaths::PlayCaptureDir). xdotool drags the divider between the canvas and the side area; the ratio is
// stored at exit and read back at the next start.

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "files/ZBDocumentLoader.h"
#include "v_base/v_File.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

extern char** environ;

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Colours;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::WaitFor;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
const char* const kSplitKey = "general.ui.window.split.1";

bool Dark(const Pixel& p) {
    return p.r < 10 && p.g < 10 && p.b < 10;
}

bool Bright(const Pixel& p) {
    return p.r + p.g + p.b > 150;
}

// The column of the divider's grey dot: a light pixel with the divider's black edges four columns either
// side, in the middle rows of the window; -1 when there is none.
int DividerX(const Capture& capture) {
    for (int y = capture.height / 2 - 30; y < capture.height / 2 + 60; ++y)
        for (int x = 100; x < capture.width - 100; ++x) {
            const Pixel p = capture.At(x, y);
            // The divider's dot is taller than the canvas's grid dots, which are as bright.
            if (Bright(p) && Bright(capture.At(x, y - 2)) && Bright(capture.At(x, y + 2)) &&
                Dark(capture.At(x - 4, y)) && Dark(capture.At(x + 4, y)))
                return x;
        }
    return -1;
}

// The pixels of a row between two columns, for failure messages.
std::string RowText(const Capture& capture, int y, int from, int to) {
    std::stringstream text;
    for (int x = from; x < to; ++x) {
        const Pixel p = capture.At(x, y);
        text << x << ":" << p.r << "," << p.g << "," << p.b << " ";
    }
    return text.str();
}

// Whether the editor is drawn: the toolbar with its icons and the tab row with its titles above the
// canvas (each band holds text or icons, so many colours), and the divider beside it.
bool ShowsEditor(const Capture& capture) {
    return Colours(capture, 28, 52) > 8 && Colours(capture, 58, 78) > 8 && DividerX(capture) >= 0;
}

class EditorProgram : public programtest::ProgramTest {
protected:
    pid_t Start(const std::vector<std::string>& arguments, const std::string& output) {
        return Spawn("", arguments, output);
    }

    std::string WriteDocument(const std::string& name, const v::ColorRGBA& colour) {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetColor(colour);
        const std::string path = Folder("work") + "/" + name + ".sndr";
        EXPECT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        return path;
    }

    // Starts the editor with the documents and waits until they are loaded and drawn.
    pid_t StartEditor(const std::vector<std::string>& documents, const std::string& output) {
        const std::vector<std::string> arguments = programtest::WindowArguments({kWidth, kHeight}, documents);
        // The log keeps the lines of earlier starts: wait for one more of each.
        const size_t startedBefore = Count("[v.App] Init... DONE!");
        const size_t loadedBefore = Count("LoadDocument: ... DONE!");
        const pid_t pid = Start(arguments, Folder(output));
        EXPECT_TRUE(
            WaitFor([&] { return Count("[v.App] Init... DONE!") > startedBefore; }, "the program to start"))
            << ReadText(Folder(output));
        if (!documents.empty()) {
            EXPECT_TRUE(WaitFor([&] { return Count("LoadDocument: ... DONE!") > loadedBefore; },
                                "the document to load"))
                << LogText();
        }
        EXPECT_TRUE(WaitForScreen(kWidth, kHeight, ShowsEditor, "the editor")) << "the editor is not drawn";
        return pid;
    }

    // The screen once it shows the divider at the column (within 3 pixels), or the last capture
    // after the deadline.
    static Capture CaptureDividerAt(int x) {
        Capture capture;
        WaitForScreen(
            kWidth, kHeight, [x](const Capture& shown) { return std::abs(DividerX(shown) - x) <= 3; },
            "the divider at its place", &capture);
        return capture;
    }

    size_t Count(const std::string& part) const {
        const std::string text = LogText();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(EditorProgram, ShowsTwoTabsAndTheToolbar) {
    const std::string first = WriteDocument("first", v::ColorRGBA(0.6f, 0.1f, 0.1f, 1.0f));
    const std::string second = WriteDocument("second", v::ColorRGBA(0.1f, 0.5f, 0.2f, 1.0f));
    const pid_t program = StartEditor({first, second}, "run.txt");
    // The divider sits at the default ratio of 0.65.
    const int expected = static_cast<int>(0.65 * (kWidth - 9) + 4.5);
    const Capture capture = CaptureDividerAt(expected);
    SaveCapture(capture, "editor-tabs");
    EXPECT_NE(LogText().find("LoadDocument: '" + first + "'..."), std::string::npos);
    EXPECT_NE(LogText().find("LoadDocument: '" + second + "'..."), std::string::npos);
    // The menu row, the toolbar with its icons and the tab row are drawn above the canvas: each band
    // holds text or icons, so many colours; the empty canvas below holds few.
    EXPECT_GT(Colours(capture, 28, 52), 8u) << "no toolbar";
    EXPECT_GT(Colours(capture, 58, 78), 8u) << "no tab titles";
    EXPECT_LT(Colours(capture, 200, 220), Colours(capture, 28, 52));
    const int divider = DividerX(capture);
    EXPECT_NEAR(divider, 0.65 * (kWidth - 9) + 4.5, 3.0) << RowText(capture, 378, 636, 660) << "\n"
                                                         << RowText(capture, 377, 636, 660);
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
}

TEST_F(EditorProgram, ADraggedSplitIsStoredAtExitAndRestoredAtTheNextStart) {
    const std::string document = WriteDocument("first", v::ColorRGBA(0.6f, 0.1f, 0.1f, 1.0f));
    pid_t program = StartEditor({document}, "run1.txt");
    const Capture before = CaptureDividerAt(static_cast<int>(0.65 * (kWidth - 9) + 4.5));
    SaveCapture(before, "editor-split-before");
    const int from = DividerX(before);
    ASSERT_NEAR(from, 0.65 * (kWidth - 9) + 4.5, 3.0);

    // Drag the divider from its dot to x 400 in small steps. The program takes the reports in the
    // order they came, however many arrive between two frames.
    const std::string y = std::to_string(kHeight / 2 + 28);
    ASSERT_EQ(XDoTool({"mousemove", std::to_string(from), y, "mousedown", "1"}), 0);
    for (int x = from - 8; x > 400; x -= 8)
        ASSERT_EQ(XDoTool({"mousemove", std::to_string(x), y}), 0);
    ASSERT_EQ(XDoTool({"mousemove", "400", y, "mouseup", "1"}), 0);
    ASSERT_EQ(XDoTool({"mousemove", "800", "600"}), 0);
    const Capture dragged = CaptureDividerAt(400);
    SaveCapture(dragged, "editor-split-dragged");
    EXPECT_NEAR(DividerX(dragged), 400, 3) << RowText(dragged, 378, 388, 412);
    ASSERT_EQ(Stop(program), 0) << ReadText(Folder("run1.txt"));

    // The ratio of the new place was stored at exit.
    const std::string stored = Stored(kSplitKey);
    ASSERT_FALSE(stored.empty()) << ReadText(ConfigFolder() + "/app.cfg");
    const double ratio = std::stod(stored);
    EXPECT_NEAR(ratio, (400 - 4.5) / (kWidth - 9), 0.01) << stored;

    // The next start draws the divider at the stored place, and an exit without a drag keeps it.
    program = StartEditor({}, "run2.txt");
    const Capture restored = CaptureDividerAt(400);
    SaveCapture(restored, "editor-split-restored");
    EXPECT_NEAR(DividerX(restored), 400, 3) << RowText(restored, 378, 388, 412);
    ASSERT_EQ(Stop(program), 0) << ReadText(Folder("run2.txt"));
    EXPECT_EQ(Stored(kSplitKey), stored);
}

} // namespace
