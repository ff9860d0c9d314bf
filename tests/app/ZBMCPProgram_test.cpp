// The MCP endpoint of the running program under Xvfb: switched on from the command line it answers a
// ping between two frames, a port another program holds is logged as a failed start while the
// program runs on, and after quitting app.cfg holds the endpoint switched off.

#include "TestSupport.h"

#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

namespace {

using programtest::WaitFor;
using testsupport::ReadText;

// The endpoint's answer to a ping, or the failure's text.
std::string Ping(int port) {
    return programtest::PostMCP(port, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
}

class ZBMCPProgramTest : public programtest::ProgramTest {
protected:
    pid_t StartProgram(int port) {
        const pid_t program =
            Spawn("",
                  {"--general.renderer.noprobe=true", "--general.usage=false", "--general.ui.editor=true",
                   "--mcp.enabled=true", "--mcp.port=" + std::to_string(port)},
                  Folder("run.txt"));
        EXPECT_TRUE(WaitFor([&] { return LogText().find("[v.App] Init... DONE!") != std::string::npos; },
                            "the program to start"))
            << ReadText(Folder("run.txt"));
        return program;
    }
};

TEST_F(ZBMCPProgramTest, AnswersWhileOnAndIsOffInTheSettingsAfterQuitting) {
    const int port = programtest::FreeTCPPort();
    const pid_t program = StartProgram(port);
    EXPECT_NE(LogText().find("Started on http://127.0.0.1:" + std::to_string(port) + "/mcp"),
              std::string::npos);
    // The settings' first notifications restart the endpoint once more after start-up, which drops
    // a connection that came too early: asked again until it answers.
    std::string answer;
    EXPECT_TRUE(WaitFor(
        [&] {
            answer = Ping(port);
            return answer.rfind("200 ", 0) == 0;
        },
        "an answer 200 to a ping"))
        << answer;
    EXPECT_EQ(answer, R"(200 {"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
    EXPECT_EQ(Stored("mcp.enabled"), "false");
    EXPECT_EQ(Stored("mcp.port"), std::to_string(port));
}

TEST_F(ZBMCPProgramTest, APortInUseIsLoggedAndTheProgramRunsOn) {
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = taken.address().port();
    const pid_t program = StartProgram(port);
    EXPECT_NE(LogText().find("Starting... FAILED! ["), std::string::npos) << LogText();
    // Still running: it draws frames and quits when asked, as ever.
    const std::string log = LogText();
    EXPECT_EQ(log.find("Started on http://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));
    EXPECT_NE(LogText().find("Exit... DONE!"), std::string::npos);
    EXPECT_EQ(Stored("mcp.enabled"), "false");
}

} // namespace
