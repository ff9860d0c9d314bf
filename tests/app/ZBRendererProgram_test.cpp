// The program draws the same on its OpenGL 3 and its Direct3D 9 back ends: it starts under Xvfb in
// the editor and is handed a document of text (a label, a button with a caption, a fader), once on
// each back end, each run with settings of its own. Once the window shows the document the screen is
// read back through Xlib and the two captures must match within a small tolerance: text drawn as boxes, a
// missing menu bar or a blank canvas differ by far more. Both captures and their differences are
// kept as PNG for people to look at (buildpaths::PlayCaptureDir). Nothing is sent to the X server.

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Colours;
using programtest::kMenuBarHeight;
using programtest::SaveCapture;
using programtest::WaitFor;
using programtest::WaitForScreen;
using testsupport::ReadText;

constexpr int kRendererWindowWidth = 1024;
constexpr int kRendererWindowHeight = 768;
// The side panel's document tree: its first row below the document's own, and the rows' height.
constexpr int kTreeTop = 480;
constexpr int kTreeRow = 20;
// A pixel differs when one of its channels is further apart than this: the back ends' shaders
// round blended edges a little differently, glyph boxes and missing text differ by far more.
constexpr int kChannelTolerance = 48;

// The pixels of the rows [top, bottom) of two captures of one size whose channels differ by more
// than the tolerance.
int Differences(const Capture& a, const Capture& b, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const programtest::Pixel p = a.At(x, y);
            const programtest::Pixel q = b.At(x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            count += d > kChannelTolerance ? 1 : 0;
        }
    }
    return count;
}

// The pixels that differ in white on black, to show where.
Capture DifferenceImage(const Capture& a, const Capture& b) {
    Capture out = a;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const programtest::Pixel p = a.At(x, y);
            const programtest::Pixel q = b.At(x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            const uint8_t v = d > kChannelTolerance ? 255 : 0;
            out.rgb[i] = out.rgb[i + 1] = out.rgb[i + 2] = v;
        }
    }
    return out;
}

// The pixels of the rectangle [x0, x1) x [y0, y1) of a capture that pass the test.
int Count(const Capture& capture, int x0, int y0, int x1, int y1, bool (*test)(const programtest::Pixel&)) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(capture.At(x, y)) ? 1 : 0;
    return count;
}

bool Red(const programtest::Pixel& p) {
    return p.r > 200 && p.g < 40 && p.b < 40;
}

// Text drawn light on the panel's dark rows.
bool Light(const programtest::Pixel& p) {
    return std::min({p.r, p.g, p.b}) > 180;
}

// Whether the window shows its menu bar: the screen around the window is black.
bool Shown(const Capture& capture) {
    const size_t strip = static_cast<size_t>(capture.width) * kMenuBarHeight * 3;
    if (capture.rgb.size() < strip)
        return false;
    const auto black =
        std::count(capture.rgb.begin(), capture.rgb.begin() + static_cast<std::ptrdiff_t>(strip), uint8_t{0});
    return static_cast<size_t>(black) < strip / 2;
}

class RendererProgram : public programtest::ProgramTest {
protected:
    // A document of text: a label, a button with a caption (a label over it) and a fader.
    std::string WriteDocument() {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetSize(560, 420);
        ZBControl::Ptr label = ZBControlFactory::CreateControl(ZBControlType::LABEL);
        label->SetName("title");
        label->SetFrame(v::Rectangle<float>(20, 20, 300, 60));
        label->SetProperty("textSize", int32_t{28});
        label->SetValue("text", std::string("Mixer Scene 7"), ZBValueSource::NONE);
        ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        button->SetName("play");
        button->SetFrame(v::Rectangle<float>(20, 120, 160, 80));
        ZBControl::Ptr caption = ZBControlFactory::CreateControl(ZBControlType::LABEL);
        caption->SetName("caption");
        caption->SetFrame(v::Rectangle<float>(20, 120, 160, 80));
        caption->SetValue("text", std::string("Play All"), ZBValueSource::NONE);
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName("volume");
        fader->SetFrame(v::Rectangle<float>(240, 120, 60, 260));
        fader->SetValue("x", 0.6f, ZBValueSource::NONE);
        for (const ZBControl::Ptr& control : {label, button, caption, fader})
            document->GetRoot()->AddChild(control);
        const std::string path = Folder("work") + "/text.sndr";
        EXPECT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        return path;
    }

    // The settings folder of the run on a back end.
    std::string RunConfigFolder(const std::string& renderer) const {
        return Folder("config-" + renderer) + "/Sondrell";
    }

    // The screen once the editor shows the document: the menu bar, the fader's red fill at 0.6
    // on the canvas, and the document tree's rows naming the four controls in the side panel.
    Capture Drawn(const std::string& renderer) {
        Capture drawn;
        const ::testing::AssertionResult shown = WaitForScreen(
            kRendererWindowWidth, kRendererWindowHeight,
            [](const Capture& c) {
                return Shown(c) &&
                       Count(c, 0, kMenuBarHeight, kRendererWindowWidth * 2 / 3, kRendererWindowHeight, Red) >
                           1000 &&
                       Count(c, kRendererWindowWidth * 2 / 3, kTreeTop, kRendererWindowWidth,
                             kTreeTop + 4 * kTreeRow, Light) > 200;
            },
            "the document drawn", &drawn);
        EXPECT_TRUE(shown) << renderer << ": the document is not drawn";
        return drawn;
    }

    // Runs the program in the editor on the back end with settings of its own; once its window is
    // drawn and its hand-off port bound, a second start hands it the document, so that the
    // document's texts are drawn for the first time frames after the first one, as when a user opens
    // a file. Gives the drawn screen; the program is asked to quit afterwards and must end cleanly.
    Capture Draw(const std::string& renderer, const std::string& document) {
        mEnv["XDG_CONFIG_HOME"] = Folder("config-" + renderer);
        Poco::File(mEnv["XDG_CONFIG_HOME"]).createDirectories();
        const std::string output = Folder("program-" + renderer + ".txt");
        const std::string log = RunConfigFolder(renderer) + "/app.log";
        const pid_t pid =
            Spawn("",
                  programtest::WindowArguments(
                      {.width = kRendererWindowWidth, .height = kRendererWindowHeight, .debug = false},
                      {"--general.renderer=" + renderer}),
                  output);
        EXPECT_TRUE(WaitForScreen(kRendererWindowWidth, kRendererWindowHeight, Shown, "the window"))
            << renderer << ": no window shown";
        const pid_t second = Spawn("", {document}, Folder("second-" + renderer + ".txt"));
        int status = 0;
        EXPECT_TRUE(WaitFor([&] { return waitpid(second, &status, WNOHANG) == second; },
                            "the second program to end"));
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), second));
        EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("LoadFromXMLFile: DONE!") != std::string::npos; },
                            "the handed document to load"))
            << ReadText(output) << ReadText(log);
        const Capture drawn = Drawn(renderer);
        kill(pid, SIGTERM);
        EXPECT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the program to end"))
            << renderer;
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), pid));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << renderer << ": " << ReadText(output);
        // No error on either back end.
        EXPECT_EQ(ReadText(log).find("][E]["), std::string::npos) << ReadText(log);
        EXPECT_EQ(ReadText(log).find("][F]["), std::string::npos) << ReadText(log);
        return drawn;
    }
};

TEST_F(RendererProgram, TheEditorWithTextLooksTheSameOnDirect3D9AsOnOpenGL3) {
    const std::string document = WriteDocument();
    const Capture gl = Draw("GL3", document);
    const Capture dx = Draw("DX9", document);
    ASSERT_EQ(gl.rgb.size(), static_cast<size_t>(kRendererWindowWidth) * kRendererWindowHeight * 3);
    ASSERT_EQ(dx.rgb.size(), gl.rgb.size());
    SaveCapture(gl, "renderer-gl3");
    SaveCapture(dx, "renderer-dx9");
    SaveCapture(DifferenceImage(gl, dx), "renderer-difference");

    // The reference shows the editor: the menu bar's titles and a canvas with the document.
    EXPECT_GT(Colours(gl, 0, kMenuBarHeight), 8u) << "no text in the menu bar on GL3";
    EXPECT_GT(Colours(gl, kMenuBarHeight, kRendererWindowHeight), 64u) << "an empty window on GL3";

    // Each part of the window within the tolerance: the menu bar alone, and the whole window.
    const int menuBar = Differences(gl, dx, 0, kMenuBarHeight);
    const int window = Differences(gl, dx, 0, kRendererWindowHeight);
    EXPECT_LE(menuBar, kRendererWindowWidth * kMenuBarHeight / 200)
        << "menu bar pixels that differ: " << menuBar;
    EXPECT_LE(window, kRendererWindowWidth * kRendererWindowHeight / 500)
        << "window pixels that differ: " << window;
    RecordProperty("MenuBarPixelsDiffering", menuBar);
    RecordProperty("WindowPixelsDiffering", window);
    std::printf("Pixels differing between GL3 and DX9: %d of the menu bar, %d of the window\n", menuBar,
                window);

    // The second run really was on the Direct3D 9 back end, and keeps it for the next start.
    const std::string log = ReadText(RunConfigFolder("DX9") + "/app.log");
    for (const char* text :
         {"v.dx9.CheckAndRegisterRenderDevice... SUCCESS!", "[v.dx9.PdrRenderDevice] Init...",
          "[v.dx9.PdrRenderDevice] ADAPTER", "[v.dx9.PdrRenderDevice] MAX_TEXTURE_SIZE"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
    EXPECT_NE(ReadText(RunConfigFolder("DX9") + "/app.cfg").find("general.renderer: DX9"), std::string::npos);
}

} // namespace
