// The program with its threads at work at once, a short run light enough for the ThreadSanitizer
// build (scripts/test.sh runs it there too): a document plays with an OSC connection and the MCP
// endpoint on, values arrive over OSC while the main loop draws and runs the fader's script, a click
// on the button sends, the endpoint answers from its own thread, and the program quits when asked.
// A race or a lock-order inversion the sanitizer sees makes the program's exit code non-zero and is
// shown from its output.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Play_testutil.h"

namespace {

using playtest::FilledRows;
using playtest::Values;
using programtest::Capture;
using programtest::CaptureScreen;
using programtest::RunTool;
using programtest::WaitFor;
using programtest::XDoTool;
using testsupport::ReadText;

class ProgramThreads : public playtest::PlayTest {};

TEST_F(ProgramThreads, PlayWithOSCTouchAndMCPThenQuitCleanly) {
    const int portIn = programtest::FreeUDPPort();
    const int portOut = programtest::FreeUDPPort();
    const int mcpPort = programtest::FreeTCPPort();
    WriteConnections(portIn, portOut);
    const std::string document = WriteDocument(playtest::kWidth, playtest::kHeight);
    const std::string dumpFile = Folder("oscdump.txt");
    Start("oscdump", {"-L", std::to_string(portOut)}, dumpFile);
    const pid_t program =
        StartPlaying(document, {"--mcp.enabled=true", "--mcp.port=" + std::to_string(mcpPort)});
    const Capture start = CaptureScreen(playtest::kWidth, playtest::kHeight);
    const std::string output = Folder("program.txt");

    // A run of values from outside: the network's thread hands each to the main loop, which moves
    // the fader and runs its script; the fader stops at the last one.
    for (const char* value : {"0.1", "0.9", "0.4", "0.7", "0.25"})
        ASSERT_EQ(RunTool("oscsend", {"127.0.0.1", std::to_string(portIn), "/fader1", "f", value}), 0);
    int rows = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            rows = FilledRows(CaptureScreen(playtest::kWidth, playtest::kHeight), start);
            return rows > 80 && rows < 120;
        },
        "the fader at the last value received"))
        << "filled rows: " << rows << "\n"
        << LogText();

    // The endpoint answers from its own thread, and a tool that reads the document is served on
    // the main thread meanwhile: it finds the fader by its type.
    std::string answer;
    EXPECT_TRUE(WaitFor(
        [&] {
            answer = programtest::PostMCP(mcpPort, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
            return answer.rfind("200 ", 0) == 0;
        },
        "an answer 200 to a ping"))
        << answer;
    answer = programtest::PostMCP(
        mcpPort,
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"find_controls","arguments":{"type":"FADER"}}})");
    EXPECT_NE(answer.find("fader1"), std::string::npos) << answer;

    // A touch: the button's press and release reach the peer through the sending thread.
    ASSERT_EQ(XDoTool({"mousemove", "260", "100", "click", "1"}), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return Values(ReadText(dumpFile), "/button1") == std::vector<float>{1.0f, 0.0f};
        },
        "the button's press and release at the peer"))
        << ReadText(dumpFile) << LogText();

    EXPECT_EQ(Stop(program), 0) << ReadText(output);
    EXPECT_EQ(ReadText(output).find("ThreadSanitizer"), std::string::npos) << ReadText(output);
    EXPECT_NE(LogText().find("Exit... DONE!"), std::string::npos) << LogText();
}

} // namespace
