// The log view with lines in each of its five tabs, and the script editor with an error line, a
// coloured error and its completion menu open, drawn on a real GL3 context under Xvfb with the
// application's faces and written as PNG for people to look at.

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBEditorHost.h"
#include "shell/ZBShellScene_testutil.h"
#include "surface/ZBControlRenderer.h"
#include "views/ZBScriptEditorView.h"
#include "views/logs/ZBGamePadLogView.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <v_base/v_Time.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/v_GUIDefaults.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUITabPanel.h>
#include <v_midi/v_MIDIMessage.h>
#include <v_net/v_OSC.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The application's faces as the program hands them: the icon face for the icon buttons (the
// host's), the monospaced face for code and logs (the environment's).
class FontHost : public ZBEditorHost {
public:
    explicit FontHost(int32_t icons) : mIcons(icons) {}
    int32_t GetIconFont() override { return mIcons; }

private:
    int32_t mIcons;
};

class FontEnvironment : public ZBTestEnvironment, public ZBControlFontSource {
public:
    ZBControlFonts GetControlFonts() const override { return fonts; }

    ZBControlFonts fonts;
};

class LogViewScene : public zbtest::ShellScene<960, 540> {
protected:
    void SetUp() override {
        zbtest::ShellScene<960, 540>::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        icons = OpenApplicationFont("IcoMoonFree");
        monospaced = OpenApplicationFont("DejaVuSansMono");
        ASSERT_GT(icons, 0);
        ASSERT_GT(monospaced, 0);
        const int32_t text = OpenApplicationFont("UbuntuRegular");
        ASSERT_GT(text, 0);
        host = std::make_unique<FontHost>(icons);
        settings.fonts = ZBControlFonts{text, monospaced};
        // As the application does: the interface face, and the faces that fill in its gaps.
        previousFont = v::GUIDefaultFont;
        v::GUIDefaultFont = text;
        for (const char* fallback : {"NotoEmoji", "DejaVuSansMono"})
            v::Graphics2D::AddFallbackFont(OpenApplicationFont(fallback));
    }
    void TearDown() override {
        v::GUIDefaultFont = previousFont;
        host.reset();
        zbtest::ShellScene<960, 540>::TearDown();
    }
    // Pixels of the scene within a few steps of the colour, in a rectangle.
    static int Count(const g2dtest::Scene& scene, int r, int g, int b, int x0 = 0, int y0 = 0,
                     int x1 = kWidth, int y1 = kHeight) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (std::abs(p.r - r) <= 6 && std::abs(p.g - g) <= 6 && std::abs(p.b - b) <= 6)
                    ++count;
            }
        return count;
    }

    FontEnvironment settings;
    int32_t icons = -1;
    int32_t monospaced = -1;
    std::unique_ptr<FontHost> host;
    int previousFont = 1;
};

// A clock that stands still, so that the tabs' activity dots show in the pictures.
double StoppedClock() {
    return 1.0e9;
}

TEST_F(LogViewScene, EveryTabWithItsLines) {
    const v::MicrosSource previousClock = v::SetMicrosSource(&StoppedClock);
    settings.Config().SetInt("log.font.size", 14);
    v::RefPtr<ZBLogView> log(new ZBLogView(&settings, host->GetIconFont()));
    log->LogMIDIMessage("Launch Control XL", v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 21, 64), false);
    log->LogMIDIMessage("Launch Control XL", v::MIDIMessage(2, v::MIDIMessage::NOTE_ON, 60, 100), false);
    v::OSCOutboundPacket packet(256);
    packet.GetStream() << osc::BeginMessage("/fader/1") << 0.5f << osc::EndMessage;
    log->LogOSCPacket(Poco::Net::SocketAddress("127.0.0.1", 9000), packet, false);
    log->AddOSCLine("         \xE2\x86\x92 | CONNECTIONS(1 3)", Poco::Timestamp());
    log->GetLocalLog()->AddLine(
        "CONTROL(fader1) VALUE(x) \xE2\x86\x92 CONTROL(label1) PROPERTY(frame.x) FLOAT(0.5)");
    log->GetLocalLog()->AddLine("CONTROL(button1) INDEX \xE2\x86\x92 CONTROL(fader2) VALUE(x) INTEGER(3)");
    log->LogGamePadLine("CONNECT    | ENDPOINT((1) Pad)  WARNING(No controller mapping found for GUID "
                        "'03000000de2800000512000010010000')");
    log->LogGamePadLine("INPUT      | ENDPOINT((1) Pad) TYPE(STICK_LEFT_X) VALUE(0.5)");
    log->AddGamePadLine("         \xE2\x86\x92 | CONNECTIONS(2 4)", Poco::Timestamp());
    log->GetScriptLog()->AddMessage(nullptr,
                                    "RUNTIME ERROR: [string \"root\"]:3: attempt to call a nil value");
    log->GetScriptLog()->AddMessage(nullptr, "hello from init");
    log->InsertMarker();

    const char* names[] = {"log-midi", "log-osc", "log-local", "log-gamepad", "log-script"};
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab) {
        log->GetTabPanel()->SelectTab(tab);
        const g2dtest::Scene scene = Render(names[tab], *log);
        // Below the tab bar: the dimmed white of the brackets and of MARKER in the text.
        EXPECT_GT(Count(scene, 0x8A, 0x8A, 0x8A, 0, 30, kWidth, 200), 20) << names[tab];
        // The toolbar's five buttons sit at the top right, over the bar's line.
        EXPECT_LT(Count(scene, 0, 0, 0, kWidth - 150, 0, kWidth, 25), 30 * 25) << names[tab];
    }
    // The script tab: green CONTROL, yellow RUNTIME, pink ERROR and light blue ROOT.
    const g2dtest::Scene script = Render("log-script", *log);
    EXPECT_GT(Count(script, 0x78, 0xC7, 0x6A, 0, 30, kWidth, 200), 10);
    EXPECT_GT(Count(script, 0xFF, 0xFF, 0x00, 0, 30, kWidth, 200), 10);
    EXPECT_GT(Count(script, 0xEE, 0x61, 0xC9, 0, 30, kWidth, 200), 10);
    EXPECT_GT(Count(script, 0x66, 0xD9, 0xEF, 0, 30, kWidth, 200), 10);
    // Each tab's activity dot is lit.
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_TRUE(log->GetActivityDot(tab)->IsVisible()) << tab;
    v::SetMicrosSource(previousClock);
}

TEST_F(LogViewScene, TheScriptEditorWithAnErrorLineAndItsCompletionMenu) {
    settings.Config().SetInt("editor.script.font.size", 14);
    v::RefPtr<ZBScriptEditorView> editor(new ZBScriptEditorView(&settings, host->GetIconFont()));
    editor->SetLayout(new v::GUILayoutVertical());
    editor->SetSource("-- Moves the label with the fader.\n"
                      "function onValueChanged(key)\n"
                      "  if key == 'x' then\n"
                      "    local label = root.children.label1\n"
                      "    label.frame.x = math.floor(self.values.x * 100 + 0.5)\n"
                      "    print(\"moved to\", label.frame.x) -- a \"quoted\" note\n"
                      "  end\n"
                      "end\n"
                      "local n = ");
    editor->SetError("RUNTIME ERROR: [string \"fader1\"]:5: attempt to index a nil value (field 'label1')");
    editor->SetErrorLine(4);
    v::GUITextArea* area = editor->GetTextArea();
    area->MoveToEndOfDocument();
    area->InsertText("ma");
    ASSERT_TRUE(area->GetCompletionMenu()->IsVisible());

    // The menu is placed at the cursor by the first of the fixture's draws.
    const g2dtest::Scene scene = Render("script-editor", *editor);
    // The error mark's red in the gutter, the status bar's coloured error, the Lua colours.
    EXPECT_GT(Count(scene, 0x80, 0x00, 0x00, 0, 0, 40, kHeight - 24), 20);
    EXPECT_GT(Count(scene, 0xFF, 0xFF, 0x00, 0, kHeight - 24, kWidth, kHeight), 10);
    EXPECT_GT(Count(scene, 0x66, 0xD9, 0xEF, 0, 0, kWidth, kHeight - 24), 10);
    EXPECT_GT(Count(scene, 0x78, 0xC7, 0x6A, 0, 0, kWidth, kHeight - 24), 10);
    const v::Rectangle<float>& menu = area->GetCompletionMenu()->GetFrame();
    EXPECT_GT(menu.w, 0.0f);
    EXPECT_GT(menu.y, 0.0f);
}

} // namespace
