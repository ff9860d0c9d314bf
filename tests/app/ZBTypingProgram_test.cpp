// Typing into a field of the running program under Xvfb, faster than it draws: the program is held
// (SIGSTOP) while xdotool clicks a field of the side panel and types, so every key, character and
// shortcut waits for the same frame; resumed, the field applies them in the order they were typed,
// a shortcut's command (Select All, Undo) on the text as it stands at that point. What the fields
// committed is read back through the MCP endpoint.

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

constexpr int kTypingWindowWidth = 1000;
constexpr int kTypingWindowHeight = 700;
constexpr int kTallHeight = 1000;
// The value of the side panel's Width row (the new document's 640, right-aligned) and a place in
// its field left of the value.
constexpr int kValueLeft = 940;
constexpr int kValueRight = 995;
constexpr int kRowTop = 312;
constexpr int kRowBottom = 328;
const char* const kFieldX = "900";
const char* const kFieldY = "320";
// A place on the canvas inside the new document, the Tag field and the X stepper's number of the
// side panel's Control section once a control is selected.
const char* const kCanvasX = "320";
const char* const kCanvasY = "400";
constexpr int kTagX = 866;
constexpr int kTagY = 703;
constexpr int kStepperX = 866;
constexpr int kStepperY = 728;

// The object a tool of the MCP endpoint answers with; null without an answer.
Poco::JSON::Object::Ptr CallTool(int port, const std::string& tool, const std::string& arguments,
                                 std::string& answer) {
    answer =
        programtest::PostMCP(port, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" +
                                       tool + R"(","arguments":)" + arguments + "}}");
    if (answer.rfind("200 ", 0) != 0)
        return nullptr;
    try {
        Poco::JSON::Parser parser;
        const auto reply = parser.parse(answer.substr(4)).extract<Poco::JSON::Object::Ptr>();
        const std::string text =
            reply->getObject("result")->getArray("content")->getObject(0)->getValue<std::string>("text");
        Poco::JSON::Parser inner;
        return inner.parse(text).extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Exception&) {
        return nullptr;
    }
}

// The active document's width as the MCP endpoint reports it; -1 without an answer.
double DocumentWidth(int port, std::string& answer) {
    const Poco::JSON::Object::Ptr document = CallTool(port, "get_document", R"({"depth":0})", answer);
    try {
        return document ? document->getObject("size")->getValue<double>("w") : -1.0;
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

class TypingProgram : public programtest::ProgramTest {
protected:
    // Starts the editor with its MCP endpoint on a free port and waits until the endpoint answers
    // with the new document (asked again while a restart drops a connection).
    pid_t StartEditor(int height = kTypingWindowHeight) {
        port = programtest::FreeTCPPort();
        const pid_t program = Spawn(
            "",
            programtest::WindowArguments({.width = kTypingWindowWidth, .height = height, .debug = false},
                                         {"--mcp.enabled=true", "--mcp.port=" + std::to_string(port)}),
            Folder("run.txt"));
        EXPECT_GT(program, 0);
        std::string answer;
        EXPECT_TRUE(WaitFor([&] { return DocumentWidth(port, answer) == 640.0; }, "the document 640 wide"))
            << answer << "\n"
            << ReadText(Folder("run.txt"));
        return program;
    }
    // Without a window manager a click does not move the keyboard focus: it is given to the window.
    static int FocusWindow(pid_t program) {
        return XDoTool({"search", "--onlyvisible", "--pid", std::to_string(program), "--name", ".",
                        "windowfocus", "--sync"});
    }
    // Holds the program while xdotool runs each argument list, then lets it go on: it reads all of
    // it in one frame. Each run's exit code.
    static std::vector<int> TypeHeld(pid_t program, const std::vector<std::vector<std::string>>& runs) {
        std::vector<int> codes;
        EXPECT_EQ(kill(program, SIGSTOP), 0);
        for (const std::vector<std::string>& run : runs)
            codes.push_back(XDoTool(run));
        EXPECT_EQ(kill(program, SIGCONT), 0);
        return codes;
    }

    int port = 0;
};

TEST_F(TypingProgram, KeysAndCharactersOfOneFrameReachAFieldInTheOrderTyped) {
    const pid_t program = StartEditor();
    ASSERT_GT(program, 0);
    std::string answer;
    Capture capture;
    ASSERT_TRUE(WaitFor(
        [&] {
            capture = CaptureScreen(kTypingWindowWidth, kTypingWindowHeight);
            return !capture.rgb.empty() && ValuePixels(capture) > 10;
        },
        "the value's text drawn"))
        << "the side panel's Width row is not drawn";
    SaveCapture(capture, "typing-before");
    ASSERT_EQ(FocusWindow(program), 0);

    // Held, the program reads none of this until it goes on, and then all of it in one frame: the
    // click focuses the field, Home puts the cursor before "640", the rest follows as typed.
    EXPECT_EQ(TypeHeld(program, {{"mousemove", kFieldX, kFieldY, "click", "1"},
                                 {"key", "Home"},
                                 {"type", "--delay", "0", "987"},
                                 {"key", "BackSpace", "Return"}}),
              (std::vector<int>{0, 0, 0, 0}));

    // "987" typed before "640", the 7 taken back, and Return commits "98640".
    double width = -1.0;
    EXPECT_TRUE(WaitFor(
        [&] {
            width = DocumentWidth(port, answer);
            return width == 98640.0;
        },
        "the document 98640 wide"))
        << "width " << width << ": " << answer;
    SaveCapture(CaptureScreen(kTypingWindowWidth, kTypingWindowHeight), "typing-after");
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
}

// A box over the whole document, selected by a click on the canvas: the side panel shows its Tag
// field and X stepper. Each case is typed while the program is held, so that the click, the keys,
// the characters and the shortcuts all arrive in one frame; the shortcut's command acts on the
// field's text as it stands at its place among them.
TEST_F(TypingProgram, ShortcutsOfOneFrameActOnAFieldInTheOrderTyped) {
    // Tall enough to show the Control section's rows below the document's.
    const pid_t program = StartEditor(kTallHeight);
    ASSERT_GT(program, 0);
    std::string answer;
    const Poco::JSON::Object::Ptr box =
        CallTool(port, "create_control",
                 R"({"type":"BOX","name":"box1","frame":{"x":7,"y":0,"w":640,"h":860}})", answer);
    ASSERT_TRUE(box) << answer;
    const std::string id = box->getValue<std::string>("id");
    // The box's tag, and its x as a whole number; empty without an answer.
    const auto read = [&](bool x) {
        const Poco::JSON::Object::Ptr control =
            CallTool(port, "get_control", R"({"id":")" + id + R"("})", answer);
        try {
            if (!control)
                return std::string();
            if (x)
                return std::to_string(static_cast<long>(control->getObject("frame")->getValue<double>("x")));
            return control->getObject("properties")->getObject("tag")->getValue<std::string>("value");
        } catch (const Poco::Exception&) {
            return std::string();
        }
    };
    ASSERT_EQ(FocusWindow(program), 0);
    ASSERT_EQ(XDoTool({"mousemove", kCanvasX, kCanvasY, "click", "1"}), 0);
    Capture capture;
    const ::testing::AssertionResult drawn = programtest::WaitForScreen(
        kTypingWindowWidth, kTallHeight,
        [](const Capture& shown) {
            // The empty dark Tag field, and the X stepper's "7" below it.
            int digit = 0;
            for (int y = kStepperY - 8; y < kStepperY + 8; ++y)
                for (int x = kStepperX - 15; x < kStepperX + 15; ++x) {
                    const programtest::Pixel p = shown.At(x, y);
                    digit += p.r + p.g + p.b > 450 ? 1 : 0;
                }
            return programtest::IsDarkGrey(shown.At(kTagX, kTagY)) && digit > 3;
        },
        "the box's Tag field and X stepper", &capture);
    SaveCapture(capture, "shortcuts-before");
    ASSERT_TRUE(drawn);

    const auto type = [](const char* text) { return std::vector<std::string>{"type", "--delay", "0", text}; };
    const auto key = [](const char* name) { return std::vector<std::string>{"key", name}; };
    const std::vector<std::string> tag = {"mousemove", std::to_string(kTagX), std::to_string(kTagY), "click",
                                          "1"};
    const std::vector<std::string> stepper = {"mousemove", std::to_string(kStepperX),
                                              std::to_string(kStepperY), "click", "1"};
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> runs;
        bool x;
        const char* expected;
    } cases[] = {
        // The first case starts from the new box's empty tag: the undo takes back the "c".
        {"abc Ctrl+Z d", {tag, type("abc"), key("ctrl+z"), type("d"), key("Return")}, false, "abd"},
        {"abc Ctrl+A x", {tag, type("abc"), key("ctrl+a"), type("x"), key("Return")}, false, "x"},
        {"abc Ctrl+A BackSpace d",
         {tag, type("abc"), key("ctrl+a"), key("BackSpace"), type("d"), key("Return")},
         false,
         "d"},
        // The box stands at x 7: the typed number replaces it.
        {"X stepper", {stepper, key("ctrl+a"), type("123"), key("Return")}, true, "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypeHeld(program, c.runs), std::vector<int>(c.runs.size(), 0));
        std::string got;
        EXPECT_TRUE(WaitFor(
            [&] {
                got = read(c.x);
                return got == c.expected;
            },
            std::string("the field to commit ") + c.expected))
            << got;
    }
    SaveCapture(CaptureScreen(kTypingWindowWidth, kTallHeight), "shortcuts-after");
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
}

} // namespace
