// The options dialog's MCP page over a settings store and a server state of the test's own: the
// status, the address and the two command lines as the settings and the server say, the writes of
// the box and the stepper, the copy buttons clicked through the GUI, and the page's leaving of the
// server's event.

#include "views/dialogs/ZBAppDialogs.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "views/ZBDialog_testutil.h"
#include "views/options/ZBOptionsHost.h"
#include "views/options/ZBOptionsPages.h"

#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUITabPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The icon face the host gives the pages.
constexpr int32_t kIconFont = 6;

// A server state the test sets, announced when the test fires the event, the icon face and a
// clipboard.
class MCPHost : public ZBOptionsHost {
public:
    v::MIDI* GetMIDI(bool /*create*/) override { return nullptr; }
    void CheckForUpdates(bool /*silent*/) override {}
    void ShowAboutPage() override {}
    std::string GetLogPath() override { return "/tmp"; }
    int32_t GetIconFont() override { return kIconFont; }
    v::Event<v::VoidEventArg>* GetMCPServerEvent() override { return handedOut; }
    bool IsMCPServerRunning() override { return running; }
    std::string GetMCPServerError() override { return error; }
    void CopyText(const std::string& text) override { copies.push_back(text); }

    void Announce() {
        v::VoidEventArg arg;
        event->Notify(this, arg);
    }

    std::unique_ptr<v::Event<v::VoidEventArg>> event = std::make_unique<v::Event<v::VoidEventArg>>();
    // What the host hands out; it keeps handing out a server that went, as the application did
    // while it was being torn down.
    v::Event<v::VoidEventArg>* handedOut = event.get();
    bool running = false;
    std::string error;
    std::vector<std::string> copies;
};

// Counts the server's events that reach a handler registered after the page's.
struct LaterHandler {
    bool On(void*, v::VoidEventArg&) {
        ++count;
        return false;
    }
    int count = 0;
};

const char* const kAddress = "http://127.0.0.1:13579/mcp";
const char* const kClaude =
    "claude mcp add --scope user --transport http sondrell http://127.0.0.1:13579/mcp";
const char* const kCodex = "codex mcp add sondrell --url http://127.0.0.1:13579/mcp";

class ZBOptionsMCPViewTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        settings = std::make_unique<ZBTestEnvironment>();
        Config().SetBool("mcp.enabled", false);
        Config().SetInt("mcp.port", 13579);
        settings->Dispatch();
    }
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        dialog.reset();
        settings.reset();
    }

    v::Config& Config() { return settings->Config(); }
    ZBOptionsView& Dialog() {
        if (!dialog)
            dialog = new ZBOptionsView(host, settings.get());
        return *dialog;
    }
    ZBOptionsMCPView& Page() {
        auto* page = dynamic_cast<ZBOptionsMCPView*>(Dialog().GetPage(ZBOptionsView::MCP));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The status and the three texts.
    std::vector<std::string> Texts() {
        ZBOptionsMCPView& page = Page();
        return {page.GetStatusLabel()->GetText(), page.GetAddressField()->GetText(),
                page.GetClaudeField()->GetText(), page.GetCodexField()->GetText()};
    }
    static std::vector<std::string> At(const std::string& status, int port) {
        const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
        return {status, address, "claude mcp add --scope user --transport http sondrell " + address,
                "codex mcp add sondrell --url " + address};
    }

    MCPHost host;
    std::unique_ptr<ZBTestEnvironment> settings;
    ZBOptionsView::Ptr dialog;
};

TEST_F(ZBOptionsMCPViewTest, ShowsTheStoredSettingsAndTheExactTexts) {
    ZBOptionsMCPView& page = Page();
    EXPECT_FALSE(page.GetEnabledCheckbox()->IsChecked());
    EXPECT_EQ(page.GetEnabledCheckbox()->GetText(), "");
    EXPECT_EQ(page.GetPortStepper()->GetValue(), 13579);
    EXPECT_EQ(page.GetPortStepper()->GetMin(), 1024);
    EXPECT_EQ(page.GetPortStepper()->GetMax(), 65535);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Stopped", kAddress, kClaude, kCodex}));
    for (v::GUITextField* field : {page.GetAddressField(), page.GetClaudeField(), page.GetCodexField()})
        EXPECT_FALSE(field->IsEditable());
}

TEST_F(ZBOptionsMCPViewTest, APortBelowTheStepperShowsClampedWhileTheTextsUseTheStoredPort) {
    Config().SetInt("mcp.port", 80);
    settings->Dispatch();
    EXPECT_EQ(Page().GetPortStepper()->GetValue(), 1024);
    EXPECT_EQ(Texts(), At("Stopped", 80));
    // Made with 80 stored as well.
    dialog.reset();
    EXPECT_EQ(Page().GetPortStepper()->GetValue(), 1024);
    EXPECT_EQ(Texts(), At("Stopped", 80));
    EXPECT_EQ(Config().GetInt("mcp.port", 0), 80);
}

TEST_F(ZBOptionsMCPViewTest, TheStatusFollowsTheServerAndTheEnabledSetting) {
    ZBOptionsMCPView& page = Page();
    LaterHandler later;
    host.event->AddHandler(v::EventHandler<LaterHandler, v::VoidEventArg>(&later, &LaterHandler::On));

    // Switched on: the box writes the key, and the start that failed shows its error.
    page.GetEnabledCheckbox()->SetChecked(true);
    v::VoidEventArg arg;
    page.GetEnabledCheckbox()->Changed.Notify(page.GetEnabledCheckbox(), arg);
    EXPECT_TRUE(Config().GetBool("mcp.enabled", false));
    host.error = "Net Exception: Address already in use: 127.0.0.1:13579";
    host.Announce();
    EXPECT_EQ(Texts(), At("Not running: Net Exception: Address already in use: 127.0.0.1:13579", 13579));
    EXPECT_EQ(later.count, 1);
    settings->Dispatch();
    EXPECT_EQ(Texts()[0], "Not running: Net Exception: Address already in use: 127.0.0.1:13579");

    // Freed, the status stays until the next start; a change of another key refreshes nothing.
    host.error.clear();
    Config().SetInt("log.lines", 77);
    settings->Dispatch();
    EXPECT_EQ(Texts()[0], "Not running: Net Exception: Address already in use: 127.0.0.1:13579");
    host.Announce();
    EXPECT_EQ(Texts()[0], "Not running");

    // A port change: the stepper writes it, the restart announces the running server.
    v::GUIButton* up = page.GetPortStepper()->GetUpButton();
    bool pressed = true;
    up->Pressed.Notify(up, pressed);
    pressed = false;
    up->Pressed.Notify(up, pressed);
    EXPECT_EQ(Config().GetInt("mcp.port", 0), 13580);
    host.running = true;
    host.Announce();
    EXPECT_EQ(Texts(), At("Running", 13580));
    settings->Dispatch();
    EXPECT_EQ(Texts(), At("Running", 13580));
    // The page's handler answers false: the later handler heard every announcement.
    EXPECT_EQ(later.count, 3);

    // Switched off elsewhere: the box follows, and the kept error is not shown.
    host.running = false;
    host.error = "Invalid port 70000";
    Config().SetBool("mcp.enabled", false);
    settings->Dispatch();
    EXPECT_FALSE(page.GetEnabledCheckbox()->IsChecked());
    EXPECT_EQ(Texts()[0], "Stopped");
    host.event->RemoveHandler(v::EventHandler<LaterHandler, v::VoidEventArg>(&later, &LaterHandler::On));
}

TEST_F(ZBOptionsMCPViewTest, ACopyClickCopiesItsRowAndAReleaseOutsideCopiesNothing) {
    ZBOptionsView& view = Dialog();
    view.GetTabPanel()->SelectTab(ZBOptionsView::MCP);
    Show(&view);
    ZBOptionsMCPView& page = Page();
    Click(page.GetAddressCopyButton());
    Click(page.GetClaudeCopyButton());
    Click(page.GetCodexCopyButton());
    EXPECT_EQ(host.copies, (std::vector<std::string>{kAddress, kClaude, kCodex}));
    for (v::GUIButton* copy :
         {page.GetAddressCopyButton(), page.GetClaudeCopyButton(), page.GetCodexCopyButton()})
        EXPECT_EQ(copy->GetLabel()->GetFont(), kIconFont) << "the glyph is drawn in the host's icon face";
    host.copies.clear();
    PressAndSlideOff(page.GetCodexCopyButton());
    PressAndSlideOff(page.GetAddressCopyButton());
    EXPECT_TRUE(host.copies.empty());
}

TEST_F(ZBOptionsMCPViewTest, LeavesTheServersEventWhenItGoesUnlessTheServerWentFirst) {
    const v::EventHandler<ZBOptionsMCPView, v::VoidEventArg> handler(&Page(),
                                                                     &ZBOptionsMCPView::OnServerChanged);
    EXPECT_TRUE(host.event->HasHandler(handler));
    dialog.reset();
    EXPECT_FALSE(host.event->HasHandler(handler));

    // The server goes first: the page's going touches nothing of it (the sanitizer's build fails
    // on a freed server touched).
    Page();
    host.event.reset();
    dialog.reset();
}

} // namespace
