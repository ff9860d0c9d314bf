// The network information dialog: the list text (names padded to the longest shown name in bytes,
// a tab, the address, a line feed; IPv6 only when asked), the dialog's buttons and Escape, the
// "Include IPv6" box following its setting both ways, and the real interface list inside a
// private network, where only the loopback interface is up.

#include "views/dialogs/ZBDialogNetworkInterfaces.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v/v_net/v_TestNetwork.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = ZBDialogNetworkInterfaces::Entry;

// The address is parsed from its text, and Poco throws on text that is no IP address, so a
// mistyped case stops the test instead of passing unnoticed.
Entry At(const std::string& name, const std::string& address) {
    return {name, Poco::Net::IPAddress(address)};
}

TEST(NetworkInfoText, NamesArePaddedToTheLongestShownName) {
    // Its length gives the padding in the cases below: eth0 gets 22 spaces and lo gets 24 to reach
    // 26 bytes.
    const std::string longName = "enp0s31f6-with-a-long-name"; // 26 bytes
    // Next to it, wlan gets one space to reach five bytes, although both names are four characters
    // long.
    const std::string accented = "caf\xC3\xA9";                // 5 bytes, 4 characters
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        // When false, IPv6 entries are dropped before the width is measured: a long name that has
        // only an IPv6 address must not widen the column for the rest.
        bool ipv6;
        std::string text;
    } cases[] = {
        {"NothingShown", {}, true, ""},
        {"OnlyIPv6WithoutIt", {At("lo", "::1")}, false, ""},
        {"OneLine", {At("lo", "127.0.0.1")}, false, "lo\t127.0.0.1\n"},
        {"ShorterNamePadded",
         {At("eth0", "10.0.0.2"), At(longName, "192.168.1.9")},
         false,
         "eth0" + std::string(22, ' ') + "\t10.0.0.2\n" + longName + "\t192.168.1.9\n"},
        {"HiddenIPv6DoesNotWiden",
         {At("lo", "127.0.0.1"), At(longName, "fe80::1")},
         false,
         "lo\t127.0.0.1\n"},
        {"ShownIPv6Widens",
         {At("lo", "127.0.0.1"), At(longName, "fe80::1")},
         true,
         "lo" + std::string(24, ' ') + "\t127.0.0.1\n" + longName + "\tfe80::1\n"},
        {"TwoAddressesOfOneInterface",
         {At("eth0", "10.0.0.2"), At("eth0", "2001:db8::2")},
         true,
         "eth0\t10.0.0.2\neth0\t2001:db8::2\n"},
        {"SameWithoutIPv6", {At("eth0", "10.0.0.2"), At("eth0", "2001:db8::2")}, false, "eth0\t10.0.0.2\n"},
        {"WidthsCountBytes",
         {At(accented, "10.0.0.3"), At("wlan", "10.0.0.4")},
         false,
         accented + "\t10.0.0.3\nwlan \t10.0.0.4\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZBDialogNetworkInterfaces::Format(c.entries, c.ipv6), c.text) << c.name;
}

// Runs the dialog on a display without a window, with a settings context of its own. The tests
// raise button and checkbox events directly, so a change of setting reaches the dialog only when a
// test dispatches it.
class NetworkInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        v::Display::SetCurrent(&display);
        settings.Config().SetBool(ZBDialogNetworkInterfaces::kIPv6Key, false);
        // Dispatched before the dialog exists, so the notification of this first change cannot
        // reach it later and be taken for one the test made.
        settings.Dispatch();
        dialog = new ZBDialogNetworkInterfaces(&settings);
    }
    void TearDown() override {
        // A test may end with the dialog still shown. It is closed while its display is still the
        // current one, and released only after that.
        while (gui->GetModalView() != nullptr)
            gui->CloseModal(gui->GetModalView());
        v::Display::SetCurrent(nullptr);
        dialog.reset();
    }
    void Show() { gui->ShowModal(dialog.get(), false, true); }
    bool Shown() const { return gui->GetModalView() == dialog.get(); }
    // Raises the button's event without a pointer, so neither the layout nor the button's position
    // matters. True stands for the press and false for the release.
    static void Send(v::GUIButton* button, bool pressed) { button->Pressed.Notify(button, pressed); }

    // Members are destroyed in reverse order, so the settings and the display outlive the dialog
    // that uses them.
    ZBTestEnvironment settings;
    guitest::WindowlessDisplay<800, 700> display;
    v::GUI* gui = nullptr;
    ZBDialogNetworkInterfaces::Ptr dialog;
};

TEST_F(NetworkInfoDialogTest, TheDialogListsAtEachShowing) {
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Network Info");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Close");
    EXPECT_EQ(dialog->GetOtherButton()->GetLabel()->GetText(), "Refresh");
    EXPECT_FALSE(dialog->GetCancelButton()->IsVisible());
    EXPECT_EQ(dialog->GetButtonBar()->GetChild(0), dialog->GetCheckbox());
    EXPECT_EQ(dialog->GetCheckbox()->GetText(), "Include IPv6");
    EXPECT_EQ(dialog->GetTitleBar()->GetChild(0)->GetName(), "");
    EXPECT_EQ(static_cast<v::GUILabel*>(dialog->GetTitleBar()->GetChild(0))->GetText(), "\xE2\x84\xB9");
    EXPECT_EQ(dialog->GetContent()->GetChild(0)->GetName(), "container");
    EXPECT_FALSE(dialog->GetTextArea()->IsEditable());
    EXPECT_FALSE(dialog->GetTextArea()->GetWordWrap());
    // Built, not listed; shown, listed.
    EXPECT_EQ(dialog->GetListText(), "");
    // Building the dialog leaves the list empty; the interfaces are read when it is shown, so each
    // showing gives the list of that moment.
    Show();
    const std::string listed = dialog->GetListText();
    // Compared with a second listing made now, since the interfaces differ from machine to
    // machine; only the loopback address below is expected everywhere.
    EXPECT_EQ(listed, ZBDialogNetworkInterfaces::Format(ZBDialogNetworkInterfaces::ListInterfaces(), false));
    EXPECT_NE(listed.find("\t127.0.0.1\n"), std::string::npos) << listed;
    for (size_t at = listed.find('\n'); at != std::string::npos && at + 1 < listed.size();
         at = listed.find('\n', at + 1))
        EXPECT_NE(listed[at + 1], '\n');
}

TEST_F(NetworkInfoDialogTest, RefreshKeepsItOpenCloseAndEscapeClose) {
    Show();
    dialog->GetTextArea()->SetText("stale");
    // The press alone lists anew, which shows in the marker text being gone before the release is
    // sent.
    Send(dialog->GetOtherButton(), true);
    EXPECT_EQ(dialog->GetTextArea()->GetText().find("stale"), std::string::npos);
    Send(dialog->GetOtherButton(), false);
    EXPECT_TRUE(Shown());

    // A press and release away from the dialog leave it open.
    v::Pointer pointer;
    pointer.phase = v::Pointer::DOWN;
    // A point five units from the right and bottom edges of the 800 by 700 display, outside the
    // dialog.
    pointer.x = 795.0f;
    pointer.y = 695.0f;
    gui->DeliverPointer(pointer);
    pointer.phase = v::Pointer::UP;
    gui->DeliverPointer(pointer);
    EXPECT_TRUE(Shown());

    Send(dialog->GetOKButton(), true);
    Send(dialog->GetOKButton(), false);
    EXPECT_FALSE(Shown());

    Show();
    gui->OnDisplayKey({v::Key::ESCAPE, 2, 0, 0.0});
    gui->OnDisplayKey({v::Key::ESCAPE, 0, 0, 0.0});
    EXPECT_FALSE(Shown());
}

// Follows the path of a change: the box writes the setting, the setting sends a notification, and
// that updates the member and the list. A change made elsewhere enters at the setting and also
// updates the box.
TEST_F(NetworkInfoDialogTest, TheBoxAndTheSettingFollowEachOther) {
    Show();
    EXPECT_FALSE(dialog->GetIncludeIPv6());
    EXPECT_FALSE(dialog->GetCheckbox()->IsChecked());

    // The box writes the setting; the member follows with the notification.
    dialog->GetCheckbox()->SetChecked(true);
    v::VoidEventArg arg;
    // The event is raised by hand, as SetChecked alone stands in for the new state of the box and
    // not for the user's click.
    dialog->GetCheckbox()->Changed.Notify(dialog->GetCheckbox(), arg);
    EXPECT_TRUE(settings.Config().GetBool(ZBDialogNetworkInterfaces::kIPv6Key, false));
    // The setting is already true here, but the member waits for the notification, which arrives
    // with the dispatch below.
    EXPECT_FALSE(dialog->GetIncludeIPv6());
    settings.Dispatch();
    EXPECT_TRUE(dialog->GetIncludeIPv6());
    EXPECT_EQ(dialog->GetListText(),
              ZBDialogNetworkInterfaces::Format(ZBDialogNetworkInterfaces::ListInterfaces(), true));

    // Changed elsewhere: box, member and list follow.
    settings.Config().SetBool(ZBDialogNetworkInterfaces::kIPv6Key, false);
    settings.Dispatch();
    EXPECT_FALSE(dialog->GetCheckbox()->IsChecked());
    EXPECT_FALSE(dialog->GetIncludeIPv6());
    EXPECT_EQ(dialog->GetListText(),
              ZBDialogNetworkInterfaces::Format(ZBDialogNetworkInterfaces::ListInterfaces(), false));
    // Another key changes nothing.
    dialog->GetTextArea()->SetText("kept");
    settings.Config().SetBool("general.network.info.other", true);
    settings.Dispatch();
    // A new listing would have replaced the marker. The text area returns the text with a line
    // feed at its end, so "kept" is read back as "kept\n".
    EXPECT_EQ(dialog->GetTextArea()->GetText(), "kept\n");
}

TEST(NetworkInfoPrivate, InPrivateNetwork) {
    // Runs the NetworkInfoInside tests in a private network, where the exact list is known and
    // does not depend on the machine.
    VTEST_RUN_IN_PRIVATE_NETWORK("NetworkInfoInside.*", "");
}

TEST(NetworkInfoInside, OnlyTheLoopbackInterfaceIsListed) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    const std::vector<Entry> entries = ZBDialogNetworkInterfaces::ListInterfaces();
    // The exact text can be expected here: one IPv4 entry, and no padding because no longer name
    // is shown.
    EXPECT_EQ(ZBDialogNetworkInterfaces::Format(entries, false), "lo\t127.0.0.1\n");
    // With IPv6 the loopback's IPv6 address joins, under the same name and no wider column.
    const std::string all = ZBDialogNetworkInterfaces::Format(entries, true);
    // Position 0 means that the IPv4 line comes first and is unchanged by the IPv6 lines.
    EXPECT_EQ(all.find("lo\t127.0.0.1\n"), 0u) << all;
    for (const Entry& entry : entries) {
        EXPECT_EQ(entry.first, "lo");
        // Each entry must be found with the tab straight after the name, which would fail if the
        // column had become wider.
        EXPECT_NE(all.find("lo\t" + entry.second.toString() + "\n"), std::string::npos) << all;
    }
}

} // namespace
