// The options dialog as a new user meets it: the program starts under Xvfb in the editor, the Edit
// menu's last item opens the preferences, and xdotool clicks one widget on every page. The places
// are found from captures: the menu's extent from what its opening changed, the dialog from its
// centred frame, checked against its grey. A page is clicked only once it is drawn: its widgets sit
// where its layout put them. The program quits and app.cfg holds every value.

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
using programtest::Differences;
using programtest::Pixel;
using programtest::SaveCapture;
using programtest::ShowsMenuBar;
using programtest::WaitForScreen;
using programtest::XDoTool;
using testsupport::ReadText;

constexpr int kOptionsWindowWidth = 1000;
constexpr int kOptionsWindowHeight = 700;
// The dialog's size and where its parts sit from its top-left corner.
constexpr int kDialogWidth = 550;
constexpr int kDialogHeight = 500;
constexpr int kTabX = 55;
constexpr int kFirstTabY = 45;
constexpr int kTabStep = 31;
constexpr int kDialogGrey = 77;
// A page is laid out over its first frames, its widgets elsewhere until then. A widget is clicked
// once it is drawn where the click goes: a dark box (a check box's, a popup button's) reaching
// this far around the place.
constexpr int kCheckBoxReach = 6;
constexpr int kPopupReachX = 34;
constexpr int kPopupReachY = 8;
// The page beside the tabs: another page's drawing differs from it in more pixels than a widget's
// change of look does.
constexpr int kPageLeft = 120;
constexpr int kPageChange = 1000;

class OptionsProgram : public programtest::ProgramTest {
protected:
    static void Click(int x, int y) {
        ASSERT_EQ(XDoTool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    }
    // The dialog's top-left corner: centred in the window.
    static constexpr int kLeft = (kOptionsWindowWidth - kDialogWidth) / 2;
    static constexpr int kTop = (kOptionsWindowHeight - kDialogHeight) / 2;
    // Waits until the widget at a place of the dialog is drawn there.
    static void WaitForWidget(int x, int y, const std::string& what, int reachX = kCheckBoxReach,
                              int reachY = kCheckBoxReach, const Capture* before = nullptr) {
        ASSERT_TRUE(WaitForScreen(
            kOptionsWindowWidth, kOptionsWindowHeight,
            [&](const Capture& shown) {
                return (before == nullptr ||
                        Differences(*before, shown, kLeft + kPageLeft, kTop, kLeft + kDialogWidth,
                                    kTop + kDialogHeight) > kPageChange) &&
                       programtest::DarkBoxAround(shown, kLeft + x, kTop + y, reachX, reachY);
            },
            "the page"))
            << what << " is not drawn";
    }
    // Clicks a widget of the dialog once it is drawn at the place.
    static void ClickWidget(int x, int y, const std::string& what, int reachX = kCheckBoxReach,
                            int reachY = kCheckBoxReach) {
        WaitForWidget(x, y, what, reachX, reachY);
        if (!::testing::Test::HasFatalFailure())
            Click(kLeft + x, kTop + y);
    }
    // Clicks a tab and waits until its page shows, with the widget at the place drawn.
    static void OpenPage(int tab, int x, int y, const std::string& what, int reachX = kCheckBoxReach,
                         int reachY = kCheckBoxReach) {
        const Capture before = CaptureScreen(kOptionsWindowWidth, kOptionsWindowHeight);
        Click(kLeft + kTabX, kTop + kFirstTabY + kTabStep * tab);
        if (!::testing::Test::HasFatalFailure())
            WaitForWidget(x, y, what, reachX, reachY, &before);
    }
    static void Save(const std::string& name) {
        SaveCapture(CaptureScreen(kOptionsWindowWidth, kOptionsWindowHeight), name);
    }
};

TEST_F(OptionsProgram, ANewUserChangesAWidgetOnEveryPageAndTheSettingsAreSaved) {
    const std::vector<std::string> arguments = programtest::WindowArguments(
        {.width = kOptionsWindowWidth, .height = kOptionsWindowHeight, .debug = false});
    const pid_t program = Spawn("", arguments, Folder("run.txt"));
    // The menu bar is clicked once it is drawn.
    Capture closed;
    ASSERT_TRUE(
        WaitForScreen(kOptionsWindowWidth, kOptionsWindowHeight, ShowsMenuBar, "the menu bar", &closed))
        << ReadText(Folder("run.txt"));

    // The Edit menu drops down under its title; its last item is the preferences.
    Click(70, 12);
    Capture open;
    ASSERT_TRUE(WaitForScreen(
        kOptionsWindowWidth, kOptionsWindowHeight,
        [&](const Capture& shown) { return Differences(closed, shown, 40, 30, 240, 400) > 1000; },
        "the menu open", &open));
    SaveCapture(open, "options-edit-menu");
    int bottom = 0;
    for (int y = 30; y < kOptionsWindowHeight; ++y)
        if (!(closed.At(100, y) == open.At(100, y)))
            bottom = y;
    ASSERT_GT(bottom, 60);
    Click(100, bottom - 12);
    // The dialog's button bar is drawn in its grey.
    const auto grey = [](const Pixel& p) {
        return std::abs(p.r - kDialogGrey) <= 3 && std::abs(p.g - kDialogGrey) <= 3 &&
               std::abs(p.b - kDialogGrey) <= 3;
    };
    Capture dialog;
    ASSERT_TRUE(WaitForScreen(
        kOptionsWindowWidth, kOptionsWindowHeight,
        [&](const Capture& shown) { return grey(shown.At(kLeft + 300, kTop + kDialogHeight - 30)); },
        "the options dialog", &dialog))
        << "no dialog at " << kLeft << "," << kTop << " (menu bottom " << bottom
        << "): " << dialog.At(kLeft + 300, kTop + kDialogHeight - 30).r;
    SaveCapture(dialog, "options-general-page");

    // A click on a check box is taken before the next tab's: the program takes input in order.
    ClickWidget(149, 248, "General: \"Show author's comments after loading\"");
    OpenPage(1, 149, 114, "Editor: \"Snap to Grid\"");
    ClickWidget(149, 114, "Editor: \"Snap to Grid\"");
    OpenPage(2, 235, 372, "Control Surface: \"Double-tap:\"");
    ClickWidget(235, 372, "Control Surface: \"Double-tap:\"");
    Save("options-control-surface-page");
    // Script: the timeout popup, then its second item once the list is drawn over the page.
    OpenPage(3, 250, 133, "Script: the timeout popup", kPopupReachX, kPopupReachY);
    ClickWidget(250, 133, "Script: the timeout popup", kPopupReachX, kPopupReachY);
    Capture list;
    ASSERT_TRUE(WaitForScreen(
        kOptionsWindowWidth, kOptionsWindowHeight,
        [](const Capture& shown) {
            return programtest::IsDarkGrey(shown.At(kLeft + 246 - kPopupReachX, kTop + 182 - kPopupReachY)) &&
                   programtest::IsDarkGrey(shown.At(kLeft + 246 + kPopupReachX, kTop + 182 + kPopupReachY));
        },
        "the popup", &list))
        << "no popup list";
    SaveCapture(list, "options-script-menu");
    Click(kLeft + 246, kTop + 182);
    OpenPage(4, 149, 254, "Log View: \"Timestamps\"");
    ClickWidget(149, 254, "Log View: \"Timestamps\"");
    OpenPage(5, 149, 140, "Import: \"Apply Classic Style\", below the wrapped help");
    Save("options-import-page");
    ClickWidget(149, 140, "Import: \"Apply Classic Style\"");
    OpenPage(6, 149, 82, "MIDI: \"Read NOTE OFF message velocity\"");
    ClickWidget(149, 82, "MIDI: \"Read NOTE OFF message velocity\"");
    Save("options-midi-page");
    // The last click was taken once the page of a tab clicked after it is drawn.
    OpenPage(0, 149, 248, "General, again");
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
