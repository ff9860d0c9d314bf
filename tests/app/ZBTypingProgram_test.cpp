// Typing into a field of the running program under Xvfb, faster than it draws: the program is held
// (SIGSTOP) while xdotool clicks the document's Width field in the side panel and types, so every
// key and character waits for the same frame; resumed, the field applies them in the order they
// were typed. The document's size is read back through the MCP endpoint.

#include "TestSupport.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::SaveCapture;
using programtest::WaitFor;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
// The value of the side panel's Width row (the new document's 640, right-aligned) and a place in
// its field left of the value.
constexpr int kValueLeft = 940;
constexpr int kValueRight = 995;
constexpr int kRowTop = 312;
constexpr int kRowBottom = 328;
const char* const kFieldX = "900";
const char* const kFieldY = "320";

// The active document's width as the MCP endpoint reports it; -1 without an answer.
double DocumentWidth(int port, std::string& answer) {
    answer = programtest::PostMCP(
        port,
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_document","arguments":{"depth":0}}})");
    if (answer.rfind("200 ", 0) != 0)
        return -1.0;
    try {
        Poco::JSON::Parser parser;
        const auto reply = parser.parse(answer.substr(4)).extract<Poco::JSON::Object::Ptr>();
        const std::string text =
            reply->getObject("result")->getArray("content")->getObject(0)->getValue<std::string>("text");
        Poco::JSON::Parser inner;
        const auto document = inner.parse(text).extract<Poco::JSON::Object::Ptr>();
        return document->getObject("size")->getValue<double>("w");
    } catch (const Poco::Exception&) {
        return -1.0;
    }
}

// The bright pixels of the Width row's value: its digits once the side panel is drawn.
int ValuePixels(const Capture& capture) {
    int count = 0;
    for (int y = kRowTop; y < kRowBottom; ++y)
        for (int x = kValueLeft; x < kValueRight; ++x) {
            const programtest::Pixel p = capture.At(x, y);
            count += p.r + p.g + p.b > 450 ? 1 : 0;
        }
    return count;
}

class TypingProgram : public programtest::ProgramTest {};

TEST_F(TypingProgram, KeysAndCharactersOfOneFrameReachAFieldInTheOrderTyped) {
    const int port = programtest::FreeTCPPort();
    const pid_t program =
        Spawn("",
              {"--general.renderer.noprobe=true", "--general.usage=false", "--general.ui.editor=true",
               "--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
               "--general.ui.window.size.width=" + std::to_string(kWidth),
               "--general.ui.window.size.height=" + std::to_string(kHeight), "--mcp.enabled=true",
               "--mcp.port=" + std::to_string(port)},
              Folder("run.txt"));
    ASSERT_GT(program, 0);
    // The endpoint answers once the main loop runs (asked again while a restart drops a connection).
    std::string answer;
    ASSERT_TRUE(WaitFor([&] { return DocumentWidth(port, answer) == 640.0; }, "the document 640 wide"))
        << answer << "\n"
        << ReadText(Folder("run.txt"));
    Capture capture;
    ASSERT_TRUE(WaitFor(
        [&] {
            capture = CaptureScreen(kWidth, kHeight);
            return !capture.rgb.empty() && ValuePixels(capture) > 10;
        },
        "the value's text drawn"))
        << "the side panel's Width row is not drawn";
    SaveCapture(capture, "typing-before");
    // Without a window manager a click does not move the keyboard focus: it is given to the window.
    ASSERT_EQ(XDoTool({"search", "--onlyvisible", "--pid", std::to_string(program), "--name", ".",
                       "windowfocus", "--sync"}),
              0);

    // Held, the program reads none of this until it goes on, and then all of it in one frame: the
    // click focuses the field, Home puts the cursor before "640", the rest follows as typed.
    ASSERT_EQ(kill(program, SIGSTOP), 0);
    const int clicked = XDoTool({"mousemove", kFieldX, kFieldY, "click", "1"});
    const int home = XDoTool({"key", "Home"});
    const int typed = XDoTool({"type", "--delay", "0", "987"});
    const int keys = XDoTool({"key", "BackSpace", "Return"});
    ASSERT_EQ(kill(program, SIGCONT), 0);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(home, 0);
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(keys, 0);

    // "987" typed before "640", the 7 taken back, and Return commits "98640".
    double width = -1.0;
    EXPECT_TRUE(WaitFor(
        [&] {
            width = DocumentWidth(port, answer);
            return width == 98640.0;
        },
        "the document 98640 wide"))
        << "width " << width << ": " << answer;
    SaveCapture(CaptureScreen(kWidth, kHeight), "typing-after");
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
}

} // namespace
