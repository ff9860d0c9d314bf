#pragma once

// Helpers of the tests that run the program under Xvfb: waiting for a condition, running a tool
// with an argument vector, asking the program's MCP endpoint, capturing the X screen, and a
// fixture whose programs run in folders of their own.

#include "BuildPaths.h"
#include "TestSupport.h"
#include "app/ZBProgramRun.h"
#include "v_base/v_File.h"

#include <Poco/File.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace programtest {

// How long a program test waits for what it looks for: a program starting on a loaded machine
// takes longer than a unit's step.
inline constexpr std::chrono::seconds kProgramDeadline{60};

/// Where and how a program test opens the program's window.
struct WindowOptions {
    int width = 0;
    int height = 0;
    bool editor = true; // in the editor, else in play mode
    bool debug = true;  // the debug log's lines, which many tests wait for
    int x = 0;          // the left edge; the top is 0
};

/// The arguments a program test starts the program with: no renderer probe and no usage reports,
/// the window as given, then the extra arguments.
inline std::vector<std::string> WindowArguments(const WindowOptions& window,
                                                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"--general.renderer.noprobe=true"};
    if (window.debug)
        arguments.push_back("--general.debug=true");
    arguments.insert(
        arguments.end(),
        {"--general.usage=false", std::string("--general.ui.editor=") + (window.editor ? "true" : "false"),
         "--general.ui.window.position.x=" + std::to_string(window.x), "--general.ui.window.position.y=0",
         "--general.ui.window.size.width=" + std::to_string(window.width),
         "--general.ui.window.size.height=" + std::to_string(window.height)});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Waits for a condition up to a generous deadline (no timing assertion); a failure names what was
// waited for.
inline ::testing::AssertionResult WaitFor(const std::function<bool()>& condition, const std::string& what,
                                          std::chrono::milliseconds deadline = kProgramDeadline) {
    return testsupport::RepeatUntil([] {}, condition, what, deadline);
}

// What a process (or its main thread alone) spent of one processor over a stretch of time.
struct ProcessorShare {
    pid_t pid = -1;
    bool mainThreadOnly = false;
    double share = -1.0;
};

// Measures every process or main thread given over the same stretch of time (on a monotonic clock),
// with the program benchmark's readers, so that what the rest of the machine adds to their costs
// meanwhile it adds to each.
inline void MeasureProcessorShares(std::vector<ProcessorShare>& measured, std::chrono::seconds stretch) {
    const auto read = [](const ProcessorShare& each) {
        return each.mainThreadOnly ? zbbench::ThreadSeconds(each.pid) : zbbench::ProcessSeconds(each.pid);
    };
    std::vector<double> before;
    for (const ProcessorShare& each : measured)
        before.push_back(read(each));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(stretch);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < measured.size(); ++i)
        measured[i].share = (read(measured[i]) - before[i]) / seconds;
}

// Runs a tool with the arguments (no shell) and waits for it; its exit code, -1 when it cannot run.
inline int RunTool(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> text = {program};
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A UDP port on the loopback address that is free now.
inline int FreeUDPPort() {
    Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    return socket.address().port();
}

// A TCP port on the loopback address that is free now.
inline int FreeTCPPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

// Posts one JSON-RPC request to the program's MCP endpoint on that loopback port: the answer's
// status and body ("200 {...}"), or the failure's text.
inline std::string PostMCP(int port, const std::string& body) {
    try {
        Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
        session.setTimeout(Poco::Timespan(30, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/mcp",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/json");
        request.setContentLength64(static_cast<Poco::Int64>(body.size()));
        session.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        std::string answer;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), answer);
        return std::to_string(response.getStatus()) + " " + answer;
    } catch (const Poco::Exception& error) {
        return error.displayText();
    }
}

// Whether the program whose runtime folder this is has bound its hand-off socket there, ready to
// take a document: the socket's name appears when it is bound.
inline bool HandOffBound(const std::string& runtimeFolder) {
    return Poco::File(runtimeFolder + "/" SONDRELL_PRODUCT_NAME ".handoff").exists();
}

inline int XDoTool(const std::vector<std::string>& arguments) {
    return RunTool("xdotool", arguments);
}

struct Pixel {
    int r = 0, g = 0, b = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The screen of the X display, RGB, rows top first.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The top-left width x height pixels of the screen; empty when the display cannot be read.
inline Capture CaptureScreen(int width, int height) {
    Capture capture;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return capture;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
    if (image != nullptr) {
        capture.width = width;
        capture.height = height;
        capture.rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                uint8_t* out = &capture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                out[0] = static_cast<uint8_t>((p & image->red_mask) >> 16);
                out[1] = static_cast<uint8_t>((p & image->green_mask) >> 8);
                out[2] = static_cast<uint8_t>(p & image->blue_mask);
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return capture;
}

// Reads the top-left width x height pixels of the screen until the condition holds for them, up
// to a generous deadline; the last capture is left in last when given. A failure names what was
// waited for.
inline ::testing::AssertionResult
WaitForScreen(int width, int height, const std::function<bool(const Capture&)>& condition,
              const std::string& what, Capture* last = nullptr,
              std::chrono::milliseconds deadline = testsupport::kWaitDeadline) {
    Capture capture;
    ::testing::AssertionResult met = WaitFor(
        [&] {
            capture = CaptureScreen(width, height);
            return condition(capture);
        },
        "the screen to show " + what, deadline);
    if (last != nullptr)
        *last = std::move(capture);
    return met;
}

// The pixels of the rectangle [x0, x1) x [y0, y1) of two captures whose channels differ clearly.
inline int Differences(const Capture& a, const Capture& b, int x0, int y0, int x1, int y1) {
    if (a.rgb.empty() || b.rgb.empty())
        return 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel p = a.At(x, y);
            const Pixel q = b.At(x, y);
            count += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
        }
    return count;
}

// How many distinct colours the rows [top, bottom) hold, in the columns [left, right) when given:
// text on a plain strip gives many.
inline size_t Colours(const Capture& capture, int top, int bottom, int left = 0, int right = -1) {
    std::vector<uint32_t> colours;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < (right < 0 ? capture.width : right); ++x) {
            const Pixel p = capture.At(x, y);
            colours.push_back(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 |
                              static_cast<uint32_t>(p.b));
        }
    std::sort(colours.begin(), colours.end());
    return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// Whether a pixel is of the dark grey of a check box, a field or a button.
inline bool IsDarkGrey(const Pixel& p) {
    return std::max({p.r, p.g, p.b}) < 50;
}

// Whether a dark box (a check box, a field, a button) is drawn around the point, reaching at least
// (reachX, reachY) from it and ending within reachX + 10 on either side. A view is laid out over its
// first frames, its widgets elsewhere until then: a widget is clicked once it is drawn there.
inline bool DarkBoxAround(const Capture& capture, int x, int y, int reachX, int reachY) {
    constexpr int kMargin = 10;
    return IsDarkGrey(capture.At(x - reachX, y - reachY)) && IsDarkGrey(capture.At(x + reachX, y - reachY)) &&
           IsDarkGrey(capture.At(x - reachX, y + reachY)) && IsDarkGrey(capture.At(x + reachX, y + reachY)) &&
           !IsDarkGrey(capture.At(x - reachX - kMargin, y)) &&
           !IsDarkGrey(capture.At(x + reachX + kMargin, y));
}

// The height of the menu bar's strip at the top of the window.
constexpr int kMenuBarHeight = 24;

// Whether the columns [left, right) at the screen's top edge show the menu bar's titles: text drawn
// on the plain strip gives it many colours, the bare screen one.
inline bool ShowsMenuBarAt(const Capture& capture, int left, int right) {
    return !capture.rgb.empty() && Colours(capture, 0, kMenuBarHeight, left, right) > 8;
}

// The width of the menu bar's titles from the window's left edge.
constexpr int kMenuTitlesWidth = 320;

// The same for a window at the screen's top-left corner.
inline bool ShowsMenuBar(const Capture& capture) {
    return ShowsMenuBarAt(capture, 0, std::min(capture.width, kMenuTitlesWidth));
}

// Writes the capture as "<name>.png" into the capture folder of the build.
inline void SaveCapture(const Capture& capture, const std::string& name) {
    const std::string dir = buildpaths::PlayCaptureDir();
    Poco::File(dir).createDirectories();
    std::vector<uint8_t> rgba;
    rgba.reserve(capture.rgb.size() / 3 * 4);
    for (size_t i = 0; i < capture.rgb.size(); i += 3)
        rgba.insert(rgba.end(), {capture.rgb[i], capture.rgb[i + 1], capture.rgb[i + 2], 255});
    const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(rgba.data(), capture.width, capture.height, 4);
    if (png != nullptr)
        v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
}

// A program run in a temporary folder of its own: home, settings, runtime and work folders there
// (the hand-off socket lies in the runtime folder), no message bus unless a test gives one, every
// program still running killed and the folder removed at the end.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        mRoot.createDirectories();
        for (const char* sub : {"home", "config", "runtime", "work"})
            Poco::File(Folder(sub)).createDirectories();
        chmod(Folder("runtime").c_str(), 0700);
        mEnv["HOME"] = Folder("home");
        mEnv["XDG_CONFIG_HOME"] = Folder("config");
        mEnv["XDG_RUNTIME_DIR"] = Folder("runtime");
        mEnv["XDG_DATA_HOME"] = Folder("home") + "/.local/share";
        mEnv["XDG_DOCUMENTS_DIR"] = Folder("home") + "/docs";
        // The machine's buses stay out of the run: a screen saver there would pause the drawing.
        mEnv["DBUS_SYSTEM_BUS_ADDRESS"] = "";
        mEnv["DBUS_SESSION_BUS_ADDRESS"] = "";
    }

    void TearDown() override {
        for (pid_t pid : mRunning) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (mRoot.exists())
            mRoot.remove(true);
    }

    std::string Folder(const std::string& name) const { return mRoot.path() + "/" + name; }
    std::string ConfigFolder() const { return Folder("config") + "/Sondrell"; }
    std::string LogText() const { return testsupport::ReadText(ConfigFolder() + "/app.log"); }

    // Starts a program (the product when program is empty, else found on PATH) with the arguments
    // in the work folder, its output written to (or, with append, added to) the file.
    pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& output, bool append = false) {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (mEnv.count(entry.substr(0, entry.find('='))) == 0)
                envText.push_back(entry);
        }
        for (const auto& [key, value] : mEnv)
            envText.push_back(key + "=" + value);
        std::vector<std::string> argText = {program.empty() ? std::string(buildpaths::ProgramBinary())
                                                            : program};
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                         O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, Folder("work").c_str());
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << argText[0];
        if (rc != 0)
            return -1;
        mRunning.push_back(pid);
        return pid;
    }

    // Ends the program as a desktop does; its exit code, -1 when it did not end or died of a signal.
    int Stop(pid_t pid) {
        kill(pid, SIGTERM);
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the program to end"))
            return -1;
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The stored value of a setting in app.cfg, "" when absent.
    std::string Stored(const std::string& key) const {
        std::stringstream in(testsupport::ReadText(ConfigFolder() + "/app.cfg"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind(key + ":", 0) == 0) {
                const size_t at = line.find_first_not_of(' ', key.size() + 1);
                return at == std::string::npos ? std::string() : line.substr(at);
            }
        }
        return std::string();
    }

    Poco::TemporaryFile mRoot;
    std::map<std::string, std::string> mEnv;
    std::vector<pid_t> mRunning;
};

} // namespace programtest
