// Two programs joined by the editor network, as a user meets them: under Xvfb a server edits a
// document in the left half of the screen and a client in the right half, each with folders and a
// hand-off port of its own. xdotool opens the client's editor network dialog from its toolbar,
// types the server's address into "Manual Connect" and connects; the client then plays the server's
// document, and an edit made on the server shows on the client. The screen is read back through
// Xlib; every capture is kept as PNG for people to look at (buildpaths::PlayCaptureDir).

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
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
#include <regex>
#include <spawn.h>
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
using programtest::Differences;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::ShowsMenuBarAt;
using programtest::WaitFor;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

// Each window is half the screen wide; the client's starts at kClientX.
constexpr int kWindowWidth = 630;
constexpr int kWindowHeight = 700;
constexpr int kClientX = 640;
constexpr int kScreenWidth = 1280;
// The rows of the top edge of the client dialog's fields, where a field with the focus draws its
// outline, and the port field's columns in the client window.
constexpr int kOutlineTop = 258;
constexpr int kOutlineBottom = 262;
constexpr int kPortLeft = 389;
constexpr int kPortRight = 439;
// The outline along the port field's top edge changes more pixels than this.
constexpr int kOutlinePixels = 20;
// The served document: a root of this colour holding a fader and a button.
const v::ColorRGBA kRootColour(0.2f, 0.3f, 0.4f, 1.0f);
const v::Rectangle<float> kFaderFrame(40, 40, 80, 300);
const v::Rectangle<float> kButtonFrame(300, 40, 120, 120);

bool Near(const Pixel& p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

bool IsRoot(const Pixel& p) {
    return Near(p, 51, 76, 102);
}

// The pixels of the root's colour in the client's half of the screen.
int RootPixels(const Capture& capture) {
    int count = 0;
    for (int y = 0; y < kWindowHeight; y += 2)
        for (int x = kClientX; x < kClientX + kWindowWidth; x += 2)
            count += IsRoot(capture.At(x, y)) ? 1 : 0;
    return count;
}

// A run of columns of the client's half that show something other than the root's colour.
struct Band {
    int left = 0;
    int right = 0; // one past the last column
};

// The runs of columns that hold a control, left to right. The client plays the document fitted to
// its window on the root's colour; the rows of the window's corner button are left out.
std::vector<Band> ControlColumns(const Capture& capture) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int x = kClientX; x < kClientX + kWindowWidth; ++x) {
        bool control = false;
        for (int y = 30; y < kWindowHeight && !control; ++y)
            control = !IsRoot(capture.At(x, y));
        if (control && !inBand)
            bands.push_back({x, x});
        if (control)
            bands.back().right = x + 1;
        inBand = control;
    }
    return bands;
}

class EditorNetworkProgram : public programtest::ProgramTest {
protected:
    // The folders of one program: "server" or "client" under the test's folder.
    void UseFolders(const std::string& name) {
        for (const char* sub : {"home", "config", "runtime"})
            Poco::File(Folder(name + "/" + sub)).createDirectories();
        chmod(Folder(name + "/runtime").c_str(), 0700);
        mEnv["HOME"] = Folder(name + "/home");
        mEnv["XDG_CONFIG_HOME"] = Folder(name + "/config");
        mEnv["XDG_RUNTIME_DIR"] = Folder(name + "/runtime");
        mEnv["XDG_DATA_HOME"] = Folder(name + "/home/.local/share");
        mEnv["XDG_DOCUMENTS_DIR"] = Folder(name + "/home/docs");
    }

    std::string LogOf(const std::string& name) const {
        return ReadText(Folder(name + "/config/Sondrell/app.log"));
    }

    // Starts the editor of one program in its own folders at that left edge.
    pid_t StartEditor(const std::string& name, int x, std::vector<std::string> arguments) {
        UseFolders(name);
        arguments =
            programtest::WindowArguments({.width = kWindowWidth, .height = kWindowHeight, .x = x}, arguments);
        const pid_t pid = Spawn("", arguments, Folder(name + ".txt"));
        EXPECT_TRUE(WaitFor([&] { return LogOf(name).find("[v.App] Init... DONE!") != std::string::npos; },
                            "the program to start"))
            << ReadText(Folder(name + ".txt"));
        EXPECT_TRUE(WaitForScreen(
            kScreenWidth, kWindowHeight,
            [x](const Capture& shown) { return ShowsMenuBarAt(shown, x, x + programtest::kMenuTitlesWidth); },
            "the menu bar"))
            << name << " draws no menu bar";
        return pid;
    }

    std::string WriteDocument() {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetSize(600, 400);
        document->SetColor(kRootColour);
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName("fader1");
        fader->SetFrame(kFaderFrame);
        ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        button->SetName("button1");
        button->SetFrame(kButtonFrame);
        document->GetRoot()->AddChild(fader);
        document->GetRoot()->AddChild(button);
        Poco::File(Folder("work")).createDirectories();
        const std::string path = Folder("work") + "/served.sndr";
        EXPECT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        return path;
    }

    // A click at a place of the client's window.
    static void ClickClient(int x, int y) {
        ASSERT_EQ(XDoTool({"mousemove", std::to_string(kClientX + x), std::to_string(y), "click", "1"}), 0);
    }

    // The pixels of the client's window that differ between two captures.
    static int ClientDifferences(const Capture& a, const Capture& b) {
        return Differences(a, b, kClientX, 0, kClientX + kWindowWidth, kWindowHeight);
    }
};

TEST_F(EditorNetworkProgram, AClientConnectedByHandShowsTheServersDocumentAndItsEdits) {
    const std::string document = WriteDocument();
    const pid_t server = StartEditor("server", 0, {"--editor.network.state=server", document});
    // The server listens on the first free port from 6666 and says which.
    std::smatch found;
    std::string serverLog;
    ASSERT_TRUE(WaitFor(
        [&] {
            serverLog = LogOf("server");
            return std::regex_search(serverLog, found, std::regex("Started on port \\[([0-9]+)\\]"));
        },
        "the server's port in its log"))
        << serverLog;
    const std::string port = found[1].str();

    StartEditor("client", kClientX, {});
    Capture capture = CaptureScreen(kScreenWidth, kWindowHeight);
    SaveCapture(capture, "editor-network-start");
    EXPECT_EQ(RootPixels(capture), 0) << "the client shows a document of its own";

    // The editor network button at the right end of the toolbar opens the dialog on its client page;
    // "Manual Connect" holds a host field, the port field and the Connect button. They are clicked
    // once the dialog is drawn; the program takes the clicks and keys after that in order.
    ClickClient(kWindowWidth - 13, 39);
    Capture dialog;
    ASSERT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight,
        [&](const Capture& shown) {
            return ClientDifferences(capture, shown) > kWindowWidth * kWindowHeight / 10;
        },
        "the connect dialog", &dialog))
        << "no dialog";
    // The dialog is laid out over its first frames: its fields are clicked once the Connect button
    // beside them is drawn in its place.
    ASSERT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight,
        [](const Capture& shown) { return programtest::DarkBoxAround(shown, kClientX + 488, 271, 34, 8); },
        "the port field", &dialog))
        << "no Connect button";
    SaveCapture(dialog, "editor-network-dialog");
    // The program takes the clicks in order and the keys in order, but a click that follows keys
    // within one turn of its loop may reach the dialog before them. So after one click into the
    // host field everything is typed, Tab moving on to the port field and back to the host field;
    // a field shows its outline while it has the focus. Each wait for an outline to come or go
    // finds every key before the Tab taken; the Connect button is clicked only after them.
    const auto portOutlined = [](const Capture& shown, const Capture& unfocused) {
        return Differences(unfocused, shown, kClientX + kPortLeft, kOutlineTop, kClientX + kPortRight,
                           kOutlineBottom) > kOutlinePixels;
    };
    ClickClient(280, 271);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "127.0.0.1"}), 0);
    ASSERT_EQ(XDoTool({"key", "Tab"}), 0);
    ASSERT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight, [&](const Capture& shown) { return portOutlined(shown, dialog); },
        "the port field outlined"))
        << "Tab leaves no outline on the port field";
    ASSERT_EQ(
        XDoTool({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}),
        0);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", port}), 0);
    ASSERT_EQ(XDoTool({"key", "Tab"}), 0);
    Capture address;
    ASSERT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight, [&](const Capture& shown) { return !portOutlined(shown, dialog); },
        "the port field no longer outlined", &address))
        << "the port field keeps its outline after Tab";
    SaveCapture(address, "editor-network-address");
    ClickClient(488, 271);

    // The client takes the server's snapshot and plays it: the root's colour fills its window, with
    // the fader and the button on it.
    EXPECT_TRUE(WaitFor([&] { return LogOf("client").find("Receive: snapshot") != std::string::npos; },
                        "the client to receive the snapshot", std::chrono::seconds(30)))
        << LogOf("client");
    EXPECT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight,
        [](const Capture& shown) { return RootPixels(shown) > 10000 && ControlColumns(shown).size() == 2; },
        "the server's two controls in the client", &capture))
        << LogOf("client");
    SaveCapture(capture, "editor-network-connected");
    // The fader and the button, where the document puts them at the scale it is played at.
    const std::vector<Band> before = ControlColumns(capture);
    ASSERT_EQ(before.size(), 2u);
    const double scale =
        (before[1].left - before[0].left) / static_cast<double>(kButtonFrame.x - kFaderFrame.x);
    EXPECT_NEAR(scale, kWindowWidth / 600.0, 0.03) << "the document fills the window's width";
    const double documentLeft = before[0].left - kFaderFrame.x * scale;
    EXPECT_NEAR((before[0].right - before[0].left) / scale, kFaderFrame.w, 4);

    // On the server: select everything and align it left; the button moves to the fader's left edge.
    // Without a window manager a click does not move the keyboard focus: it is given to the server's
    // window.
    ASSERT_EQ(XDoTool({"search", "--onlyvisible", "--pid", std::to_string(server), "--name", ".",
                       "windowfocus", "--sync"}),
              0);
    ASSERT_EQ(XDoTool({"mousemove", "300", "600"}), 0);
    ASSERT_EQ(XDoTool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(XDoTool({"key", "ctrl+alt+shift+l"}), 0);
    // The client draws the button where the fader starts, covering it.
    EXPECT_TRUE(WaitForScreen(
        kScreenWidth, kWindowHeight,
        [&](const Capture& shown) {
            const std::vector<Band> bands = ControlColumns(shown);
            return bands.size() == 1u &&
                   std::abs((bands[0].left - documentLeft) / scale - kFaderFrame.x) <= 3 &&
                   std::abs((bands[0].right - bands[0].left) / scale - kButtonFrame.w) <= 3;
        },
        "the one fader at its place", &capture))
        << LogOf("server");
    SaveCapture(capture, "editor-network-edited");
    const std::vector<Band> after = ControlColumns(capture);
    ASSERT_EQ(after.size(), 1u);
    // The button, wider than the fader, now starts where the fader does and covers it.
    EXPECT_NEAR((after[0].left - documentLeft) / scale, kFaderFrame.x, 3);
    EXPECT_NEAR((after[0].right - after[0].left) / scale, kButtonFrame.w, 3);
}

} // namespace
