// The editor canvas as a user meets it: the program starts under Xvfb in the editor with a
// document holding one button, xdotool drags the button with the mouse and presses Ctrl+Z. The
// screen is read back through Xlib after each step and kept as PNG for people to look at
// (buildpaths::PlayCaptureDir); Ctrl+S writes the document so that the file shows the frames too.

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

extern char** environ;

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::WaitFor;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kCanvasWindowWidth = 1000;
constexpr int kCanvasWindowHeight = 700;
// The button's colour, drawn at full strength in its outline.
const v::ColorRGBA kButtonColour(1.0f, 0.5f, 0.0f, 1.0f);
// Its frame: the middle of a 400 x 300 document, on grid lines.
const v::Rectangle<float> kButtonFrame(160, 100, 80, 100);

// The bounding box of the pixels of the button's outline colour on the left of the divider, below the
// menu, toolbar and tabs; a zero box when there are none.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

Box FindButton(const Capture& capture) {
    Box box{capture.width, capture.height, -1, -1};
    for (int y = 90; y < capture.height; ++y)
        for (int x = 0; x < capture.width * 6 / 10; ++x) {
            const Pixel p = capture.At(x, y);
            // Orange of at least 60% strength: the outline, partly covered pixels included.
            if (p.r >= 150 && std::abs(2 * p.g - p.r) <= p.r / 4 && p.b < 40) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}

// A busy program draws a change a few frames later: the screen is read until it shows the button
// with its centre moved by (dx, dy) from start's (within 2 pixels), or it is time to give up. The
// last capture goes to capture.
Box WaitForButtonAt(const Box& start, int dx, int dy, Capture& capture) {
    WaitForScreen(
        kCanvasWindowWidth, kCanvasWindowHeight,
        [&](const Capture& shown) {
            const Box found = FindButton(shown);
            return std::abs(found.CentreX() - start.CentreX() - dx) <= 2 &&
                   std::abs(found.CentreY() - start.CentreY() - dy) <= 2;
        },
        "the button moved by the drag", &capture);
    return FindButton(capture);
}

// Whether the canvas shows the button at its size: at zoom 1, as large as its frame.
bool ShowsButtonAtItsSize(const Capture& capture) {
    const Box box = FindButton(capture);
    return !box.Empty() && std::abs(box.right - box.left + 1 - kButtonFrame.w) <= 3 &&
           std::abs(box.bottom - box.top + 1 - kButtonFrame.h) <= 3;
}

std::string Describe(const Box& box) {
    std::stringstream text;
    text << "(" << box.left << ", " << box.top << ") - (" << box.right << ", " << box.bottom << ")";
    return text.str();
}

class CanvasProgram : public programtest::ProgramTest {
protected:
    size_t Count(const std::string& part) const {
        const std::string text = LogText();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    pid_t Start(const std::vector<std::string>& arguments) {
        return Spawn("", arguments, Folder("program.txt"));
    }

    // Starts the editor on the document and waits until it is loaded and the canvas shows it.
    void StartEditor(const std::string& document, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments =
            programtest::WindowArguments({kCanvasWindowWidth, kCanvasWindowHeight}, extra);
        arguments.push_back(document);
        const size_t loaded = Count("LoadDocument: ... DONE!");
        Start(arguments);
        ASSERT_TRUE(
            WaitFor([&] { return Count("LoadDocument: ... DONE!") > loaded; }, "the document to load"))
            << LogText() << ReadText(Folder("program.txt"));
        ASSERT_TRUE(WaitForScreen(kCanvasWindowWidth, kCanvasWindowHeight, ShowsButtonAtItsSize,
                                  "the button at its size"))
            << "the canvas shows no button";
    }

    std::string WriteDocument() {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetSize(400, 300);
        document->SetColor(v::ColorRGBA(0.05f, 0.05f, 0.2f, 1.0f));
        ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        button->SetFrame(kButtonFrame);
        button->SetColor(kButtonColour);
        // A full outline: the selection's handles, drawn at the corners and edge middles once the
        // button is selected, leave most of it in view.
        button->SetProperty("outlineStyle", static_cast<int32_t>(ZBOutlineStyle::FULL));
        document->GetRoot()->AddChild(button);
        const std::string path = Folder("work") + "/canvas.sndr";
        EXPECT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        return path;
    }

    // Ctrl+S, then the button's frame as the written file holds it.
    v::Rectangle<float> SavedFrame(const std::string& path) {
        const size_t saved = Count("SaveDocument: ... DONE");
        EXPECT_EQ(XDoTool({"key", "--delay", "80", "ctrl+s"}), 0);
        EXPECT_TRUE(WaitFor([&] { return Count("SaveDocument: ... DONE") > saved; },
                            "the document to be saved", std::chrono::seconds(30)))
            << LogText();
        const ZBDocumentLoader::DocumentList documents = ZBDocumentLoader::LoadFromXMLFile(path);
        if (documents.size() != 1 || documents.front()->GetRoot()->GetChildren().size() != 1)
            return v::Rectangle<float>();
        return documents.front()->GetRoot()->GetChildren().front()->GetFrame();
    }

    // A press at the point, a drag in small steps by the offset and a release, as a hand would. The
    // program takes the reports in the order they came, however many arrive between two frames.
    static void DragBy(int x, int y, int dx, int dy) {
        ASSERT_EQ(XDoTool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}), 0);
        constexpr int kSteps = 10;
        for (int i = 1; i <= kSteps; ++i) {
            ASSERT_EQ(XDoTool({"mousemove", std::to_string(x + dx * i / kSteps),
                               std::to_string(y + dy * i / kSteps)}),
                      0);
        }
        ASSERT_EQ(XDoTool({"mouseup", "1"}), 0);
    }

    // Starts the editor with the extra arguments, drags the button by (60, 40) and takes the move
    // back with Ctrl+Z, checking the screen and the saved file after each step. Captures are named
    // after the prefix.
    void DragAndUndo(const std::vector<std::string>& extra, const std::string& prefix) {
        const std::string path = WriteDocument();
        StartEditor(path, extra);
        const Capture before = CaptureScreen(kCanvasWindowWidth, kCanvasWindowHeight);
        SaveCapture(before, prefix + "-before");
        const Box start = FindButton(before);
        ASSERT_FALSE(start.Empty()) << "the canvas shows no button";
        // At zoom 1 the button is drawn at its size.
        EXPECT_NEAR(start.right - start.left + 1, kButtonFrame.w, 3) << Describe(start);
        EXPECT_NEAR(start.bottom - start.top + 1, kButtonFrame.h, 3) << Describe(start);

        // Grid lines lie every 20 (or 5) units from the document's corner: a move by (60, 40)
        // stays on them.
        DragBy(start.CentreX(), start.CentreY(), 60, 40);
        if (HasFatalFailure())
            return;
        XDoTool({"mousemove", "900", "650"});
        Capture moved;
        const Box after = WaitForButtonAt(start, 60, 40, moved);
        SaveCapture(moved, prefix + "-moved");
        // Centres are compared: the selected button wears handles that the first capture lacks.
        EXPECT_NEAR(after.CentreX() - start.CentreX(), 60, 2) << Describe(start) << " -> " << Describe(after);
        EXPECT_NEAR(after.CentreY() - start.CentreY(), 40, 2) << Describe(start) << " -> " << Describe(after);
        EXPECT_EQ(SavedFrame(path), v::Rectangle<float>(kButtonFrame.x + 60, kButtonFrame.y + 40, 80, 100));

        // Ctrl+Z takes the move back in one step.
        ASSERT_EQ(XDoTool({"key", "--delay", "80", "ctrl+z"}), 0);
        Capture undone;
        const Box back = WaitForButtonAt(start, 0, 0, undone);
        SaveCapture(undone, prefix + "-undone");
        EXPECT_NEAR(back.CentreX(), start.CentreX(), 2) << Describe(start) << " -> " << Describe(back);
        EXPECT_NEAR(back.CentreY(), start.CentreY(), 2) << Describe(start) << " -> " << Describe(back);
        EXPECT_EQ(SavedFrame(path), kButtonFrame);
    }
};

TEST_F(CanvasProgram, ADraggedControlMovesAndCtrlZPutsItBack) {
    DragAndUndo({}, "canvas-drag");
    if (HasFatalFailure())
        return;
    // The canvas kept the keyboard since the press, and the undo selected the button again:
    // Shift+Right nudges it by 5 and Delete removes it.
    ASSERT_EQ(XDoTool({"key", "--delay", "80", "shift+Right"}), 0);
    EXPECT_EQ(SavedFrame(Folder("work") + "/canvas.sndr"),
              v::Rectangle<float>(kButtonFrame.x + 5, kButtonFrame.y, kButtonFrame.w, kButtonFrame.h));
    ASSERT_EQ(XDoTool({"key", "--delay", "80", "Delete"}), 0);
    Capture deleted;
    EXPECT_TRUE(WaitForScreen(
        kCanvasWindowWidth, kCanvasWindowHeight,
        [](const Capture& shown) { return FindButton(shown).Empty(); }, "the button gone", &deleted))
        << Describe(FindButton(deleted));
    SaveCapture(deleted, "canvas-deleted");
}

// A grid step of 0 or below from the command line is taken as the smallest step: the canvas
// neither hangs nor divides by it, and still snaps and takes the drag.
TEST_F(CanvasProgram, AGridStepOfZeroOrBelowStillTakesTheDrag) {
    DragAndUndo({"--editor.grid.step=0"}, "canvas-drag-step0");
    for (pid_t pid : mRunning) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    mRunning.clear();
    // The window of the ended program is gone before the next one is looked at.
    ASSERT_TRUE(WaitForScreen(
        kCanvasWindowWidth, kCanvasWindowHeight,
        [](const Capture& shown) { return FindButton(shown).Empty(); }, "the button gone"));
    DragAndUndo({"--editor.grid.step=-5"}, "canvas-drag-step-5");
}

} // namespace
