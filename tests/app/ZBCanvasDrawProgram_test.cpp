// The editor started with a grid step the option page never gives (0 and -5) on its command line:
// the program comes up under Xvfb, draws its grid at the smallest step, takes clicks and keys and
// ends cleanly. The screen is read back through Xlib and kept as PNG for people to look at
// (buildpaths::PlayCaptureDir).

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "files/ZBDocumentLoader.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

extern char** environ;

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Differences;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::ShowsMenuBar;
using programtest::WaitFor;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
// The document's colour, 153, 26, 26 on the screen.
const v::ColorRGBA kDocumentColour(0.6f, 0.1f, 0.1f, 1.0f);

bool IsDocument(const Pixel& p) {
    return std::abs(p.r - 153) <= 3 && std::abs(p.g - 26) <= 3 && std::abs(p.b - 26) <= 3;
}

// A grid dot: the document's colour lightened by the translucent white of the grid.
bool IsDot(const Pixel& p) {
    return p.r > 160 && p.g > 40 && p.b > 40 && p.g < 120;
}

// The distances between the grid dots of the row of the document's area that holds the most
// dots, each the distance between the first pixels of two neighbouring runs of dot pixels.
std::map<int, int> DotSpacings(const Capture& capture) {
    int left = capture.width, right = -1, top = capture.height, bottom = -1;
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            if (IsDocument(capture.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::vector<int> best;
    for (int y = top; y <= bottom; ++y) {
        std::vector<int> starts;
        for (int x = left + 1; x <= right; ++x)
            if (IsDot(capture.At(x, y)) && !IsDot(capture.At(x - 1, y)))
                starts.push_back(x);
        if (starts.size() > best.size())
            best = starts;
    }
    std::map<int, int> spacings;
    for (size_t i = 1; i < best.size(); ++i)
        ++spacings[best[i] - best[i - 1]];
    return spacings;
}

class CanvasDrawProgram : public programtest::ProgramTest {
protected:
    // Starts the program in the editor with the arguments and waits until the document is loaded
    // and drawn with its grid; the screen then goes to drawn.
    pid_t StartEditor(const std::vector<std::string>& extra, const std::string& output, Capture& drawn) {
        const size_t loaded = Count("LoadDocument: ... DONE!");
        const std::vector<std::string> argText = programtest::WindowArguments({kWidth, kHeight}, extra);
        const std::string outputPath = Folder(output);
        const pid_t pid = Spawn("", argText, outputPath);
        if (pid < 0)
            return -1;
        EXPECT_TRUE(
            WaitFor([&] { return Count("LoadDocument: ... DONE!") > loaded; }, "the document to load"))
            << ReadText(outputPath) << LogText();
        EXPECT_TRUE(WaitForScreen(
            kWidth, kHeight,
            [](const Capture& shown) { return ShowsMenuBar(shown) && !DotSpacings(shown).empty(); },
            "the canvas' dots", &drawn))
            << "no grid drawn";
        return pid;
    }

    size_t Count(const std::string& part) const {
        const std::string text = LogText();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(CanvasDrawProgram, AGridStepOfZeroOrLessDrawsTheSmallestGridAndTakesInput) {
    ZBDocument::Ptr document(new ZBDocument());
    document->SetColor(kDocumentColour);
    document->SetSize(300, 200);
    const std::string path = Folder("work") + "/grid.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));

    size_t exits = 0;
    for (const char* step : {"0", "-5"}) {
        const std::string name = std::string("canvas-grid-step") + step;
        Capture drawn;
        const pid_t program =
            StartEditor({std::string("--editor.grid.step=") + step, path}, name + ".txt", drawn);
        ASSERT_GT(program, 0);
        SaveCapture(drawn, name);
        // The grid is drawn at the smallest step: dots 5 pixels apart across the document.
        const std::map<int, int> spacings = DotSpacings(drawn);
        ASSERT_FALSE(spacings.empty()) << step;
        const auto most = std::max_element(spacings.begin(), spacings.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(most->first, 5) << step;
        EXPECT_GT(most->second, 40) << step;
        EXPECT_GE(Count(std::string("Grid step ") + step + " is outside 5..100; using 5."), 1u) << LogText();

        // Input still arrives: a click and a key on the canvas, then a click on "File" opens its
        // menu over the canvas and Escape closes it.
        ASSERT_EQ(XDoTool({"mousemove", "300", "400", "click", "1"}), 0);
        ASSERT_EQ(XDoTool({"key", "Right"}), 0);
        const Capture before = CaptureScreen(kWidth, kHeight);
        ASSERT_EQ(XDoTool({"mousemove", "29", "12", "click", "1"}), 0);
        Capture menu;
        EXPECT_TRUE(WaitForScreen(
            kWidth, kHeight,
            [&](const Capture& shown) { return Differences(before, shown, 0, 30, 190, 200) > 1000; },
            "the menu", &menu))
            << step;
        SaveCapture(menu, name + "-menu");
        ASSERT_EQ(XDoTool({"key", "Escape"}), 0);
        EXPECT_EQ(Stop(program), 0) << ReadText(Folder(name + ".txt"));
        EXPECT_EQ(Count("[v.App] Exit... DONE!"), ++exits);
    }
}

} // namespace
