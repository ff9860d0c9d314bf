// The options dialog as a new user meets it: the program starts under Xvfb in the editor, the Edit
// menu's last item opens the preferences, and xdotool clicks one widget on every page. The places
// are found from captures: the menu's extent from what its opening changed, the dialog from its
// centred frame, checked against its grey. The program quits and app.cfg holds every value.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

namespace {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::Sleep;
using programtest::WaitFor;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
// The dialog's size and where its parts sit from its top-left corner.
constexpr int kDialogWidth = 550;
constexpr int kDialogHeight = 500;
constexpr int kTabX = 55;
constexpr int kFirstTabY = 45;
constexpr int kTabStep = 31;
constexpr int kDialogGrey = 77;

// Pixels that differ between two captures in a rectangle.
int Differences(const Capture& a, const Capture& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += a.At(x, y) == b.At(x, y) ? 0 : 1;
    return count;
}

class OptionsProgram : public programtest::ProgramTest {
protected:
    void Click(int x, int y) {
        ASSERT_EQ(XDoTool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
        Sleep(400);
    }
    // The dialog's top-left corner: centred in the window.
    static constexpr int kLeft = (kWidth - kDialogWidth) / 2;
    static constexpr int kTop = (kHeight - kDialogHeight) / 2;
    void ClickInDialog(int x, int y) { Click(kLeft + x, kTop + y); }
    void ClickTab(int tab) { ClickInDialog(kTabX, kFirstTabY + kTabStep * tab); }
    void Save(const std::string& name) { SaveCapture(CaptureScreen(kWidth, kHeight), name); }
};

TEST_F(OptionsProgram, ANewUserChangesAWidgetOnEveryPageAndTheSettingsAreSaved) {
    const std::vector<std::string> arguments = {"--general.renderer.noprobe=true",
                                                "--general.usage=false",
                                                "--general.ui.editor=true",
                                                "--general.ui.window.position.x=0",
                                                "--general.ui.window.position.y=0",
                                                "--general.ui.window.size.width=" + std::to_string(kWidth),
                                                "--general.ui.window.size.height=" + std::to_string(kHeight)};
    const pid_t program = Spawn("", arguments, Folder("run.txt"));
    ASSERT_TRUE(WaitFor([&] { return LogText().find("[v.App] Init... DONE!") != std::string::npos; }))
        << ReadText(Folder("run.txt"));
    Sleep(1500);

    // The Edit menu drops down under its title; its last item is the preferences.
    const Capture closed = CaptureScreen(kWidth, kHeight);
    Click(70, 12);
    Capture open = CaptureScreen(kWidth, kHeight);
    ASSERT_TRUE(WaitFor(
        [&] {
            open = CaptureScreen(kWidth, kHeight);
            return Differences(closed, open, 40, 30, 240, 400) > 1000;
        },
        20));
    SaveCapture(open, "options-edit-menu");
    int bottom = 0;
    for (int y = 30; y < kHeight; ++y)
        if (!(closed.At(100, y) == open.At(100, y)))
            bottom = y;
    ASSERT_GT(bottom, 60);
    Click(100, bottom - 12);
    // The dialog's button bar is drawn in its grey.
    const auto grey = [](const Pixel& p) {
        return std::abs(p.r - kDialogGrey) <= 3 && std::abs(p.g - kDialogGrey) <= 3 &&
               std::abs(p.b - kDialogGrey) <= 3;
    };
    Capture dialog = CaptureScreen(kWidth, kHeight);
    ASSERT_TRUE(WaitFor(
        [&] {
            dialog = CaptureScreen(kWidth, kHeight);
            return grey(dialog.At(kLeft + 300, kTop + kDialogHeight - 30));
        },
        20))
        << "no dialog at " << kLeft << "," << kTop << " (menu bottom " << bottom
        << "): " << dialog.At(kLeft + 300, kTop + kDialogHeight - 30).r;
    SaveCapture(dialog, "options-general-page");

    ClickInDialog(149, 248); // General: "Show author's comments after loading"
    ClickTab(1);
    ClickInDialog(149, 114); // Editor: "Snap to Grid"
    ClickTab(2);
    ClickInDialog(235, 372); // Control Surface: "Double-tap:"
    Save("options-control-surface-page");
    ClickTab(3);
    ClickInDialog(250, 133); // Script: the timeout popup, then its second item
    Save("options-script-menu");
    ClickInDialog(246, 182);
    ClickTab(4);
    ClickInDialog(149, 254); // Log View: "Timestamps"
    ClickTab(5);
    Save("options-import-page");
    ClickInDialog(149, 140); // Import: "Apply Classic Style", below the wrapped help
    ClickTab(6);
    ClickInDialog(149, 82); // MIDI: "Read NOTE OFF message velocity"
    Save("options-midi-page");
    ASSERT_EQ(Stop(program), 0) << ReadText(Folder("run.txt"));

    EXPECT_EQ(Stored("general.comments.show"), "false") << ReadText(ConfigFolder() + "/app.cfg");
    EXPECT_EQ(Stored("editor.grid.snap"), "false");
    EXPECT_EQ(Stored("controlsurface.button.tap"), "2");
    EXPECT_EQ(Stored("script.runtime.timeout"), "LONG");
    EXPECT_EQ(Stored("log.timestamps"), "true");
    EXPECT_EQ(Stored("import.style.classic"), "true");
    EXPECT_EQ(Stored("midi.note.off.velocity"), "true");
}

} // namespace
