// The options dialog and its pages over a settings store of the test's own: every widget writes its
// key at once through the typed setter (an equal value posts nothing), every page shows a change of
// its own keys made elsewhere and ignores other keys, and the MIDI page lists and switches loopback
// ports. Widgets are worked through their own events, as a click or a finished edit raises them;
// the dialog's closing goes through the GUI.

#include "views/dialogs/ZBAppDialogs.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "views/ZBDialog_testutil.h"
#include "views/ZBInfoTextView.h"
#include "views/options/ZBOptionsHost.h"
#include "views/options/ZBOptionsMIDIView.h"
#include "views/options/ZBOptionsPages.h"

#include "v_base/v_Align.h"
#include "v_base/v_Color.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIAlignmentPicker.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records what the pages ask of the application.
class RecordingHost : public ZBOptionsHost {
public:
    // Ignores the create flag and hands out whatever midi holds at the moment of the call, so the
    // MIDI page gets a manager only if StartMIDI ran before the dialog was made.
    v::MIDI* GetMIDI(bool /*create*/) override { return midi; }
    // Keeps the argument of each call rather than a mere count, so a test can check both how often
    // the page asked and whether it asked silently.
    void CheckForUpdates(bool silent) override { checks.push_back(silent); }
    void ShowAboutPage() override { ++aboutPages; }
    std::string GetLogPath() override { return "/tmp/sondrell-logs"; }

    // Borrowed: the fixture's own midi member holds the manager, and StartMIDI sets this pointer
    // to it. Null stands for an application without MIDI.
    v::MIDI* midi = nullptr;
    std::vector<bool> checks;
    int aboutPages = 0;
};

// Joins a fresh settings store, a dialog made on first use and a record of the posted keys. A
// typical test prepares the store, calls Settle to drop what that posted, works a widget, and then
// compares Posted or the store's value. The MIDI tests also fill the loopback devices and call
// StartMIDI before they ask for a page.
class OptionsTest : public dialogtest::DialogFixture {
protected:
    // The fixture listens on the same queue as the pages, so the keys it records are the
    // notifications that are really delivered and not just the calls to a setter.
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        settings = std::make_unique<ZBTestEnvironment>();
        settings->Queue().AddHandler(v::NotificationHandler<OptionsTest, v::ConfigNotification>(
            this, &OptionsTest::OnConfigNotification));
    }
    // The order matters. The dialog goes first, while the store and the MIDI manager it was made
    // with still exist, because its pages take their handlers off as they go. The fixture's own
    // handler leaves the queue before the store that holds the queue is destroyed. The MIDI
    // manager comes last, and what is still queued is delivered while the events member is alive.
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        dialog.reset();
        settings->Queue().RemoveHandler(v::NotificationHandler<OptionsTest, v::ConfigNotification>(
            this, &OptionsTest::OnConfigNotification));
        settings.reset();
        if (midi) {
            midi.reset();
            events.Dispatch();
            // The parameters are reached through the class and not through a manager, so they
            // would outlive this one and carry over into the next test.
            v::MIDI::GetParameters().clear();
        }
    }
    // Only the key is kept, in the order of delivery; tests read the value from the store. A key
    // delivered twice is recorded twice, which is how a double write shows up.
    void OnConfigNotification(v::ConfigNotification* notification) {
        posted.push_back(notification->GetKey());
    }

    v::Config& Config() { return settings->Config(); }
    // Delivers the queued notifications and forgets them.
    void Settle() {
        // Dispatching also runs OnConfigNotification, which fills posted, so the clearing has to
        // come second. The other way round the settled keys would turn up in the next Posted.
        settings->Dispatch();
        posted.clear();
    }
    // Keys posted since the last Settle, delivered to the pages as well.
    std::vector<std::string> Posted() {
        // Notifications wait in the queue until they are dispatched, so posted is complete only
        // after this call. The swap then empties it, and each call reports just what came since
        // the one before.
        settings->Dispatch();
        std::vector<std::string> keys;
        keys.swap(posted);
        return keys;
    }
    // A change made where no page is told of it, then a notification for another key.
    void ChangeQuietly(const std::function<void(v::Config&)>& change, const std::string& otherKey) {
        // With notifications off the new value lands in the store unannounced. The notification
        // posted by hand for another key then wakes the pages' handlers: a page that refreshes on
        // any key would pick up the quiet value and give itself away.
        Config().SetNotificationsEnabled(false);
        change(Config());
        Config().SetNotificationsEnabled(true);
        settings->Queue().Post(new v::ConfigNotification(otherKey));
        Settle();
    }

    // Made on the first call, so a test can store values or start MIDI beforehand and have the
    // pages built from them. After dialog.reset() the next call builds a new dialog.
    ZBOptionsView& Dialog() {
        if (!dialog)
            dialog = new ZBOptionsView(host, settings.get());
        return *dialog;
    }
    template <class Page>
    Page& PageOf(int tab) {
        // The cast checks that the tab holds the kind of page the test names. With ZBOptionsPage
        // as the type it accepts any page, which the test looping over several tabs uses.
        auto* page = dynamic_cast<Page*>(Dialog().GetPage(tab));
        EXPECT_NE(page, nullptr) << "tab " << tab;
        return *page;
    }
    // Finds a widget by the settings key the page bound it to, so the tests don't depend on where
    // it sits in the layout. The cast fails the test, naming the key, if the key belongs to
    // another kind of widget.
    template <class Widget>
    Widget& Bound(ZBOptionsPage& page, const std::string& key) {
        auto* widget = dynamic_cast<Widget*>(page.GetWidget(key));
        EXPECT_NE(widget, nullptr) << key;
        return *widget;
    }

    // Raises an event by hand, without the GUI, so the dialog need not be shown. The argument
    // carries no value: a handler has to read the new state from the widget, which is why Toggle,
    // Pick and Type change the widget before they call this.
    static void Fire(v::Event<v::VoidEventArg>& event, void* sender) {
        v::VoidEventArg arg;
        event.Notify(sender, arg);
    }
    static void Toggle(v::GUICheckbox& box) {
        box.SetChecked(!box.IsChecked());
        Fire(box.Changed, &box);
    }
    // Raises the event even when the text was already selected, which lets a test check that
    // choosing the same entry again writes nothing.
    static void Pick(v::GUIPopup& popup, const std::string& text) {
        popup.SelectItemByText(text);
        Fire(popup.SelectionChanged, &popup);
    }
    // Works the stepper's inner text field and raises that field's event, so the stepper itself
    // parses and clamps the text. Calling SetValue on the stepper would pass that by.
    template <typename T>
    static void Type(v::GUIStepper<T>& stepper, const std::string& text) {
        stepper.GetTextField()->SetText(text);
        Fire(stepper.GetTextField()->TextChanged, stepper.GetTextField());
    }
    template <typename T>
    static void Step(v::GUIStepper<T>& stepper, bool up) {
        // The button reports both halves of a click through one event, true for down and false for
        // up. Both are sent, so a step is a whole click and the button isn't left pressed.
        v::GUIButton* button = up ? stepper.GetUpButton() : stepper.GetDownButton();
        bool pressed = true;
        button->Pressed.Notify(button, pressed);
        pressed = false;
        button->Pressed.Notify(button, pressed);
    }

    // Loopback MIDI ports (added to devices before) as the host's manager.
    void StartMIDI() {
        // The manager takes over the device list here, while the raw devices pointer goes on
        // naming the same object, so a test can still add or remove ports later. As devicesOwned
        // is empty afterwards, this can be called once per test.
        v::PdrMIDI::Options options;
        options.devices = std::move(devicesOwned);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        // The manager's events wait in the fixture's queue until a test dispatches them.
        // ABoxWhosePortIsGoneTouchesNothing relies on this to act between a scan and the delivery
        // of its events.
        options.queue = &events;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        midi = std::make_unique<v::PdrMIDI>(std::move(options));
        host.midi = midi.get();
        // Delivers what the start queued, so that a page made afterwards doesn't get it as a
        // change.
        events.Dispatch();
    }
    // Scanning finds the changed ports and queues the events; the dispatch brings them to the
    // page. Lists are compared only after both.
    void Scan() {
        midi->ScanDevices();
        events.Dispatch();
    }
    // Reads the boxes in the order of the list's children. The static cast relies on the list
    // holding checkboxes and nothing else.
    static std::vector<std::string> Names(const v::GUIView* list) {
        std::vector<std::string> names;
        for (const v::GUIView* child : list->GetChildren())
            names.push_back(static_cast<const v::GUICheckbox*>(child)->GetText());
        return names;
    }
    // An index past the end throws from at() and so fails the test instead of reading beyond the
    // list.
    static v::GUICheckbox& Entry(const v::GUIView* list, std::size_t index) {
        return *static_cast<v::GUICheckbox*>(list->GetChildren().at(index));
    }

    // Members are destroyed in reverse order, so the host, the store and the event queue stay
    // alive longer than the dialog and the manager that refer to them.
    RecordingHost host;
    std::unique_ptr<ZBTestEnvironment> settings;
    std::vector<std::string> posted;
    ZBOptionsView::Ptr dialog;
    v::EventQueue events;
    std::unique_ptr<v::LoopbackMIDIDevices> devicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
    // Initialised from devicesOwned and therefore declared after it, since members are initialised
    // in the order of their declaration.
    v::LoopbackMIDIDevices* devices = devicesOwned.get();
    std::unique_ptr<v::PdrMIDI> midi;
};

// --- Dialog

TEST_F(OptionsTest, TheDialogHoldsTheEightPagesInTabOrderWithTheFirstSelected) {
    ZBOptionsView& view = Dialog();
    EXPECT_EQ(view.GetTabPanel()->GetTabCount(), 8u);
    // The indices are written as numbers instead of the enum's names, so a page that moves fails
    // here even if the enum moves with it.
    EXPECT_NE(dynamic_cast<ZBOptionsGeneralView*>(view.GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsEditorView*>(view.GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsControlSurfaceView*>(view.GetPage(2)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsScriptView*>(view.GetPage(3)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsLogView*>(view.GetPage(4)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsImportView*>(view.GetPage(5)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsMIDIView*>(view.GetPage(6)), nullptr);
    EXPECT_NE(dynamic_cast<ZBOptionsMCPView*>(view.GetPage(7)), nullptr);
    EXPECT_EQ(view.GetTabPanel()->GetSelectedIndex(), 0);
    std::vector<std::string> titles;
    for (std::size_t tab = 0; tab < view.GetTabPanel()->GetTabCount(); ++tab)
        titles.push_back(view.GetTabPanel()->GetTabBar()->GetTabTitle(tab));
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Editor", "Control Surface", "Script", "Log View",
                                                "Import", "MIDI", "MCP Server"}));
    EXPECT_EQ(view.GetTitleLabel()->GetText(), "Preferences");
    EXPECT_EQ(view.GetOKButton()->GetLabel()->GetText(), "Done");
}

TEST_F(OptionsTest, ItReopensAtItsLastTabAndATabTitleSelectsNothing) {
    ZBOptionsView& view = Dialog();
    Show(&view);
    view.GetTabPanel()->SelectTab(ZBOptionsView::SCRIPT);
    // Escape takes the dialog off the screen, but the fixture still holds the object, and the
    // selected tab lives on in it.
    Key(v::Key::ESCAPE);
    ASSERT_EQ(gui->GetModalView(), nullptr);
    // This is the text on the tab. It doesn't select the page, so the Script tab chosen earlier
    // has to be showing when the dialog opens again.
    view.SelectPage("MCP Server");
    Show(&view);
    EXPECT_EQ(view.GetTabPanel()->GetSelectedIndex(), ZBOptionsView::SCRIPT);
}

TEST_F(OptionsTest, EscapeClosesAndKeepsTheChangeAndAnOutsideClickDoesNot) {
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    Show(&Dialog());
    // Two tries at closing from outside: a click on the modal view itself, then a bare press and
    // release near the window's corner. The dialog must still be the modal view before the Escape
    // part can mean anything.
    Click(gui->GetModalView());
    Pointer(v::Pointer::DOWN, {2.0f, 2.0f});
    Pointer(v::Pointer::UP, {2.0f, 2.0f});
    ASSERT_EQ(gui->GetModalView(), dialog.get());
    Toggle(Bound<v::GUICheckbox>(general, "general.debug"));
    Key(v::Key::ESCAPE);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    // The box wrote its key when it was toggled, so closing with Escape has nothing to save and
    // takes nothing back.
    EXPECT_TRUE(Config().GetBool("general.debug", false));
}

TEST_F(OptionsTest, AKeyChangedWhileClosedShowsWhenItOpens) {
    // Asking for the page builds the dialog without showing it, so the change that follows reaches
    // a page that exists but is closed.
    auto& log = PageOf<ZBOptionsLogView>(ZBOptionsView::LOG);
    Config().SetBool("log.timestamps", true);
    Settle();
    Show(&Dialog());
    EXPECT_TRUE(Bound<v::GUICheckbox>(log, "log.timestamps").IsChecked());
}

TEST_F(OptionsTest, AWidgetLeftAsItWasPostsNothing) {
    // The stored values match what the test will choose: the rulers box is checked already, and
    // style 2 is the entry "Plus". Both handlers run and write, but the value is equal, so the
    // store posts nothing.
    Config().SetBool("editor.rulers", true);
    Config().SetInt("editor.grid.style", 2);
    Settle();
    auto& editor = PageOf<ZBOptionsEditorView>(ZBOptionsView::EDITOR);
    Fire(Bound<v::GUICheckbox>(editor, "editor.rulers").Changed,
         &Bound<v::GUICheckbox>(editor, "editor.rulers"));
    Pick(Bound<v::GUIPopup>(editor, "editor.grid.style"), "Plus");
    EXPECT_TRUE(Posted().empty());
}

// Every page ignores a key that is not its own: the widget keeps what it showed.
TEST_F(OptionsTest, EveryPageIgnoresOtherKeys) {
    struct Case {
        int tab;
        const char* key;
    };
    // One box for each of these pages. The keys are unset in the fresh store, so each box starts
    // unchecked and the quiet change to true would be visible.
    const Case cases[] = {
        {ZBOptionsView::GENERAL, "general.update"},      {ZBOptionsView::EDITOR, "editor.grid.snap"},
        {ZBOptionsView::LOG, "log.autoclear"},           {ZBOptionsView::IMPORT, "import.osc.ping"},
        {ZBOptionsView::MIDI, "midi.note.off.velocity"},
    };
    for (const Case& c : cases) {
        auto& page = PageOf<ZBOptionsPage>(c.tab);
        auto& box = Bound<v::GUICheckbox>(page, c.key);
        ASSERT_FALSE(box.IsChecked()) << c.key;
        // The other key shares its prefix with the General page's own keys, so a page that
        // compared prefixes instead of whole keys would be caught on the first case.
        ChangeQuietly([&c](v::Config& config) { config.SetBool(c.key, true); }, "general.lang");
        EXPECT_FALSE(box.IsChecked()) << c.key;
        // The counter-check: the store has held true since the quiet change, and only the
        // notification for the right key was lacking. Without this step a box that never refreshes
        // would pass too.
        settings->Queue().Post(new v::ConfigNotification(c.key));
        Settle();
        EXPECT_TRUE(box.IsChecked()) << c.key;
    }
}

// --- General

TEST_F(OptionsTest, TheScaleStepperKeepsTypedValuesAndStepsToHalves) {
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    v::GUIStepper<double>& scale = *general.GetScaleStepper();
    EXPECT_EQ(scale.GetValue(), 1.0) << "an absent key shows the minimum";
    // Typed values are stored as they are, while a step lands on a half. From 2.3 a step up gives
    // 3.0 and not 2.5, which fits adding 0.5 and rounding to the nearest half: 2.8 becomes 3.0.
    // Down, 1.8 becomes 2.0.
    Type(scale, "2.3");
    EXPECT_EQ(Config().GetValue<double>("general.ui.scale", 0.0), 2.3);
    Step(scale, true);
    EXPECT_EQ(Config().GetValue<double>("general.ui.scale", 0.0), 3.0);
    Type(scale, "2.3");
    Step(scale, false);
    EXPECT_EQ(Config().GetValue<double>("general.ui.scale", 0.0), 2.0);
    Type(scale, "9");
    EXPECT_EQ(Config().GetValue<double>("general.ui.scale", 0.0), 5.0);
    // Drops the keys posted so far. After it the text that is no number leaves 5.0 in place, and
    // the step up from 5.0 is already at the maximum, so neither may post.
    Settle();
    Type(scale, "abc");
    Step(scale, true);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Config().GetValue<double>("general.ui.scale", 0.0), 5.0);
}

TEST_F(OptionsTest, TheChannelWritesBetaAndFollowsTheStore) {
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    Pick(*general.GetChannelPopup(), "Beta");
    EXPECT_TRUE(Config().GetBool("general.update.beta", false));
    // Delivers the page's own write back to it. The popup must still show Beta afterwards, so the
    // refresh has to map true to the same entry the choice came from.
    Settle();
    EXPECT_EQ(general.GetChannelPopup()->GetSelectedText(), "Beta");
    Config().SetBool("general.update.beta", false);
    Settle();
    EXPECT_EQ(general.GetChannelPopup()->GetSelectedText(), "Stable");
}

TEST_F(OptionsTest, TheUpdateButtonAndThePrivacyLinkAskTheApplication) {
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    v::GUIButton* button = general.GetUpdateButton();
    // The button acts on the release. The press alone must leave the record empty, and the release
    // then asks once, with silent false because the user wants to see the answer.
    bool pressed = true;
    button->Pressed.Notify(button, pressed);
    EXPECT_TRUE(host.checks.empty()) << "a press does nothing";
    pressed = false;
    button->Pressed.Notify(button, pressed);
    EXPECT_EQ(host.checks, std::vector<bool>{false});
    Fire(general.GetPrivacyLink()->Clicked, general.GetPrivacyLink());
    EXPECT_EQ(host.aboutPages, 1);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(OptionsTest, ShowLogsOpensTheLogFolderAndWritesNothing) {
    std::vector<std::string> opened;
    // Catches the link, so no folder is opened on the machine running the tests. The lambda refers
    // to a local vector, which is why the opener is replaced again as soon as the click is done.
    gui->SetLinkOpener([&opened](const std::string& link) { opened.push_back(link); });
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    Show(&Dialog());
    Click(general.GetLogLink());
    gui->SetLinkOpener({});
    EXPECT_EQ(opened, std::vector<std::string>{"/tmp/sondrell-logs"});
    EXPECT_TRUE(Posted().empty());
}

TEST_F(OptionsTest, TheGeneralCheckboxesWriteTheirKeys) {
    auto& general = PageOf<ZBOptionsGeneralView>(ZBOptionsView::GENERAL);
    for (const char* key : {"general.update", "general.comments.show", "general.usage", "general.debug"}) {
        Toggle(Bound<v::GUICheckbox>(general, key));
        // Posted empties the record on each round, so the comparison proves that a box writes its
        // own key, once, and none of the others.
        EXPECT_EQ(Posted(), std::vector<std::string>{key});
        EXPECT_TRUE(Config().GetBool(key, false)) << key;
    }
}

// --- Editor

TEST_F(OptionsTest, TheEditorPageWritesStyleColourAndClampedSizes) {
    // Both sizes start inside their ranges, so the clamped results below can only come from the
    // typed texts.
    Config().SetInt("editor.document.new.width", 500);
    Config().SetInt("editor.script.font.size", 12);
    Settle();
    auto& editor = PageOf<ZBOptionsEditorView>(ZBOptionsView::EDITOR);
    Pick(Bound<v::GUIPopup>(editor, "editor.grid.style"), "Cross");
    EXPECT_EQ(Config().GetInt("editor.grid.style", -1), 3);

    v::GUIColorChooser& colour = *editor.GetColorChooser();
    colour.SetColor(v::ColorRGBA(1.0f, 0.0f, 0.0f, 0.5f));
    Fire(colour.ColorChanged, &colour);
    const std::string hex = Config().GetString("editor.grid.color", "");
    // Eight digits are colour plus alpha. An alpha of 0.5 is 127.5 of 255 and may round either
    // way, so only the six colour digits are compared.
    ASSERT_EQ(hex.size(), 8u) << hex;
    EXPECT_EQ(hex.substr(0, 6), "FF0000");

    auto& width = Bound<v::GUIStepper<int>>(editor, "editor.document.new.width");
    // Values beyond a limit are stored as the limit: 5 becomes 10 and 200000 becomes 100000. The
    // font size below is held between 8 and 48 in the same way.
    Type(width, "5");
    EXPECT_EQ(Config().GetInt("editor.document.new.width", 0), 10);
    Type(width, "200000");
    EXPECT_EQ(Config().GetInt("editor.document.new.width", 0), 100000);
    auto& font = Bound<v::GUIStepper<int>>(editor, "editor.script.font.size");
    Type(font, "2");
    EXPECT_EQ(Config().GetInt("editor.script.font.size", 0), 8);
    Type(font, "99");
    EXPECT_EQ(Config().GetInt("editor.script.font.size", 0), 48);

    // 100 is the top of this stepper, so the step up ends at the value already stored and posts
    // nothing.
    Config().SetInt("editor.grid.step", 100);
    Settle();
    Step(Bound<v::GUIStepper<int>>(editor, "editor.grid.step"), true);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(OptionsTest, TheGridSwitchedOffElsewhereUnchecksShowGrid) {
    Config().SetBool("editor.grid", true);
    // Stored in lower case and read back in upper case: the chooser holds a parsed colour and not
    // the text.
    Config().SetString("editor.grid.color", "00ff0080");
    Settle();
    auto& editor = PageOf<ZBOptionsEditorView>(ZBOptionsView::EDITOR);
    auto& grid = Bound<v::GUICheckbox>(editor, "editor.grid");
    ASSERT_TRUE(grid.IsChecked());
    EXPECT_EQ(editor.GetColorChooser()->GetColor().ToHexString(), "00FF0080");
    Config().SetBool("editor.grid", false);
    Config().SetString("editor.grid.color", "0000ffff");
    Settle();
    EXPECT_FALSE(grid.IsChecked());
    EXPECT_EQ(editor.GetColorChooser()->GetColor().ToHexString(), "0000FFFF");
}

// --- Control surface

TEST_F(OptionsTest, AutoKeepsTheOrientationAndAFixedOneSwitchesAutoOff) {
    Config().SetString("controlsurface.orientation", "EAST");
    Settle();
    auto& page = PageOf<ZBOptionsControlSurfaceView>(ZBOptionsView::CONTROL_SURFACE);
    Pick(*page.GetOrientationPopup(), "AUTO");
    EXPECT_TRUE(Config().GetBool("controlsurface.orientation.auto", false));
    // AUTO sets only its flag and leaves the stored direction alone. A fixed direction writes
    // both, the flag as false and the new text.
    EXPECT_EQ(Config().GetString("controlsurface.orientation", ""), "EAST");
    Pick(*page.GetOrientationPopup(), "WEST");
    // The fallback is true here, so a key that was never written fails the check instead of
    // passing as false.
    EXPECT_FALSE(Config().GetBool("controlsurface.orientation.auto", true));
    EXPECT_EQ(Config().GetString("controlsurface.orientation", ""), "WEST");

    Config().SetString("controlsurface.orientation", "SOUTH");
    Config().SetBool("controlsurface.orientation.auto", true);
    Settle();
    // SOUTH is stored as well, but the flag takes precedence in what the popup shows.
    EXPECT_EQ(page.GetOrientationPopup()->GetSelectedText(), "AUTO");
}

TEST_F(OptionsTest, DoubleTapAndThePositionWriteTheirForms) {
    auto& page = PageOf<ZBOptionsControlSurfaceView>(ZBOptionsView::CONTROL_SURFACE);
    Toggle(*page.GetTapCheckbox());
    // The box stores a number of taps and not a boolean: 2 when checked, 1 when unchecked. The
    // fallback 0 is neither, so a missing key can't pass.
    EXPECT_EQ(Config().GetInt("controlsurface.button.tap", 0), 2);
    Toggle(*page.GetTapCheckbox());
    EXPECT_EQ(Config().GetInt("controlsurface.button.tap", 0), 1);
    Settle();

    v::GUIAlignmentPicker& picker = *page.GetPositionPicker();
    picker.SetAlignment(v::GUIAlign{2, 2});
    Fire(picker.AlignmentChanged, &picker);
    // One change of the picker writes two keys, the horizontal one first. The Settle above removed
    // the tap key from the record, so exactly these two remain.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"controlsurface.button.position.h",
                                                  "controlsurface.button.position.v"}));
    EXPECT_EQ(Config().GetString("controlsurface.button.position.h", ""), "CENTER");
    EXPECT_EQ(Config().GetString("controlsurface.button.position.v", ""), "MIDDLE");

    // The names are read without regard to case: "right" and "Bottom" both give 3 on their axis.
    // The filter value 9 shows as HIGH CONTRAST yet stays 9 in the store, as showing a value
    // doesn't write it.
    Config().SetString("controlsurface.button.position.h", "right");
    Config().SetString("controlsurface.button.position.v", "Bottom");
    Config().SetInt("controlsurface.filter", 9);
    Settle();
    EXPECT_EQ(picker.GetAlignment(), (v::GUIAlign{3, 3}));
    EXPECT_EQ(page.GetFilterPopup()->GetSelectedText(), "HIGH CONTRAST");
    EXPECT_EQ(Config().GetInt("controlsurface.filter", 0), 9);
    EXPECT_EQ(v::AlignH::ToString(0), "NONE");
    EXPECT_EQ(v::AlignV::ToString(7), "NONE");
}

TEST_F(OptionsTest, ThePaddingSteppersStayInTheirRange) {
    auto& page = PageOf<ZBOptionsControlSurfaceView>(ZBOptionsView::CONTROL_SURFACE);
    auto& top = Bound<v::GUIStepper<int>>(page, "controlsurface.padding.top");
    Type(top, "7");
    EXPECT_EQ(Config().GetInt("controlsurface.padding.top", -1), 7);
    // The range is 0 to 10000, so -5 is stored as 0. The fallback -1 lies outside it and can't be
    // mistaken for a stored result.
    Type(top, "-5");
    EXPECT_EQ(Config().GetInt("controlsurface.padding.top", -1), 0);
    Type(top, "20000");
    EXPECT_EQ(Config().GetInt("controlsurface.padding.top", -1), 10000);
}

// --- Script

TEST_F(OptionsTest, TheScriptPopupsStoreTheRuntimesTexts) {
    // Neither text is an entry of its popup, so the page shows SHORT and WARN instead. The stored
    // text stays until a choice replaces it.
    Config().SetString("script.runtime.timeout", "EDITOR");
    Config().SetString("script.access.invalid", "bogus");
    Settle();
    auto& page = PageOf<ZBOptionsScriptView>(ZBOptionsView::SCRIPT);
    EXPECT_EQ(page.GetTimeoutPopup()->GetSelectedText(), "SHORT");
    EXPECT_EQ(page.GetActionPopup()->GetSelectedText(), "WARN");
    EXPECT_EQ(Config().GetString("script.runtime.timeout", ""), "EDITOR") << "kept until the user chooses";
    Pick(*page.GetTimeoutPopup(), "LONG");
    Pick(*page.GetActionPopup(), "IGNORE");
    EXPECT_EQ(Config().GetString("script.runtime.timeout", ""), "LONG");
    EXPECT_EQ(Config().GetString("script.access.invalid", ""), "IGNORE");
    // The stored text is matched without regard to case, so "long" selects LONG.
    Config().SetString("script.runtime.timeout", "long");
    Settle();
    EXPECT_EQ(page.GetTimeoutPopup()->GetSelectedText(), "LONG");
}

TEST_F(OptionsTest, NarrowingTheDialogMakesTheExplanationsTaller) {
    ZBOptionsView& view = Dialog();
    auto& page = PageOf<ZBOptionsScriptView>(ZBOptionsView::SCRIPT);
    view.GetTabPanel()->SelectTab(ZBOptionsView::SCRIPT);
    Show(&view);
    view.SetWidth(700.0f);
    // Rendered twice before measuring, because the height of a wrapped text depends on the width
    // that the layout gives it first.
    Render();
    Render();
    const float wide = page.GetActionText()->GetFrame().h;
    view.SetWidth(260.0f);
    Render();
    Render();
    const float narrow = page.GetActionText()->GetFrame().h;
    // Rules out a frame that was never laid out; with a height of zero the comparison that follows
    // would prove little.
    EXPECT_GT(wide, 0.0f);
    EXPECT_GT(narrow, wide);
}

// --- Log

TEST_F(OptionsTest, TheLogSteppersClampAndAStoredValueOutOfRangeIsKept) {
    Config().SetInt("log.lines", 0);
    Settle();
    auto& log = PageOf<ZBOptionsLogView>(ZBOptionsView::LOG);
    auto& lines = Bound<v::GUIStepper<int>>(log, "log.lines");
    // The stepper shows its minimum, 1, for the stored 0, and the store keeps the 0: clamping for
    // display is no edit by the user.
    EXPECT_EQ(lines.GetValue(), 1);
    EXPECT_EQ(Config().GetInt("log.lines", -1), 0);
    auto& font = Bound<v::GUIStepper<int>>(log, "log.font.size");
    Type(font, "200");
    EXPECT_EQ(Config().GetInt("log.font.size", 0), 48);
    Type(font, "3");
    EXPECT_EQ(Config().GetInt("log.font.size", 0), 8);
}

TEST_F(OptionsTest, SeparateWindowIsWrittenOnceAndTheHelpFollowsItsKey) {
    Config().SetBool("help.options.log.general", true);
    Settle();
    auto& log = PageOf<ZBOptionsLogView>(ZBOptionsView::LOG);
    auto& window = Bound<v::GUICheckbox>(log, "log.window");
    Toggle(window);
    EXPECT_EQ(Posted(), std::vector<std::string>{"log.window"});
    EXPECT_TRUE(window.IsChecked());
    // The help is found by its place as the page's first child, so putting another view before it
    // breaks this test.
    auto* info = dynamic_cast<ZBInfoTextView*>(log.GetChildren().front());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetSettingsKey(), "help.options.log.general");
    EXPECT_TRUE(info->GetTextArea()->IsVisible());
    Config().SetBool("help.options.log.general", false);
    Settle();
    EXPECT_FALSE(info->GetTextArea()->IsVisible());
}

// --- Import

TEST_F(OptionsTest, TheImportBoxesShowAndWriteTheirKeys) {
    Config().SetBool("import.osc.touch", true);
    Settle();
    auto& page = PageOf<ZBOptionsImportView>(ZBOptionsView::IMPORT);
    ASSERT_EQ(ZBOptionsImportView::GetKeys().size(), 10u);
    for (const std::string& key : ZBOptionsImportView::GetKeys())
        EXPECT_EQ(Bound<v::GUICheckbox>(page, key).IsChecked(), key == "import.osc.touch") << key;
    EXPECT_NE(Bound<v::GUICheckbox>(page, "import.osc.ping").GetText().find("/ping"), std::string::npos);
    Toggle(Bound<v::GUICheckbox>(page, "import.style.classic"));
    EXPECT_EQ(Posted(), std::vector<std::string>{"import.style.classic"});
    EXPECT_TRUE(Config().GetBool("import.style.classic", false));
}

// --- MIDI

TEST_F(OptionsTest, TheMIDIListsShowTheSystemsPortsAndNeverTheProgramsOwn) {
    devices->AddPair("Synth", "synth");
    devices->AddInput("Keys", "keys");
    StartMIDI();
    // The program's own ports are made before the page, so the page meets them while it first
    // fills its lists and must leave them out there. The pair "Synth" counts as an input and an
    // output.
    midi->CreateInput("Sondrell");
    midi->CreateOutput("Sondrell");
    events.Dispatch();
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    EXPECT_EQ(Names(page.GetInputsList()), (std::vector<std::string>{"Synth", "Keys"}));
    EXPECT_EQ(Names(page.GetOutputsList()), std::vector<std::string>{"Synth"});

    devices->AddOutput("Drums", "drums");
    devices->RemoveInput("keys");
    Scan();
    EXPECT_EQ(Names(page.GetInputsList()), std::vector<std::string>{"Synth"});
    EXPECT_EQ(Names(page.GetOutputsList()), (std::vector<std::string>{"Synth", "Drums"}));
}

TEST_F(OptionsTest, UntickingAPortDisablesItAndTheSetupKeepsIt) {
    devices->AddPair("Synth", "synth");
    StartMIDI();
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    v::GUICheckbox& box = Entry(page.GetInputsList(), 0);
    ASSERT_TRUE(box.IsChecked());
    Toggle(box);
    // The endpoint is switched off at once, but the device is looked at only after a scan, when no
    // opening of the pair's input may remain. The scan must not tick the box again either.
    EXPECT_FALSE(midi->GetInputs().front()->IsActive());
    Scan();
    EXPECT_EQ(devices->CountOpen("synth.in"), 0);
    EXPECT_FALSE(Entry(page.GetInputsList(), 0).IsChecked());
    const std::string setup = midi->GetDeviceSetupXML();
    EXPECT_NE(setup.find("Synth"), std::string::npos) << setup;
    // The setup still names the port and marks it inactive, so the user's choice is kept along
    // with it.
    EXPECT_NE(setup.find("active=\"0\""), std::string::npos) << setup;
}

TEST_F(OptionsTest, APortThatRefusesToOpenIsUntickedAfterTheNextScan) {
    devices->AddInput("Broken", "broken");
    StartMIDI();
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    // The port is first switched off and scanned, so that ticking it again needs a new opening.
    // Only then is the opening made to fail.
    Toggle(Entry(page.GetInputsList(), 0));
    ASSERT_FALSE(Entry(page.GetInputsList(), 0).IsChecked());
    Scan();
    devices->SetOpenFails("broken", true);
    Toggle(Entry(page.GetInputsList(), 0));
    // Ticking only asks for the port. The scan tries to open it, and its failure then comes back
    // to the box as an event.
    EXPECT_TRUE(Entry(page.GetInputsList(), 0).IsChecked()) << "checked until the scan";
    Scan();
    EXPECT_FALSE(Entry(page.GetInputsList(), 0).IsChecked());
}

TEST_F(OptionsTest, TwoPortsOfOneNameToggleSeparately) {
    devices->AddInput("Twin", "twin.a");
    devices->AddInput("Twin", "twin.b");
    StartMIDI();
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    ASSERT_EQ(Names(page.GetInputsList()), (std::vector<std::string>{"Twin", "Twin"}));
    // Unticks the second of two equal names. The first endpoint must stay active, so a box has to
    // be tied to its endpoint and not look it up by name.
    Toggle(Entry(page.GetInputsList(), 1));
    const v::MIDI::EndpointList inputs = midi->GetInputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[0]->IsActive());
    EXPECT_FALSE(inputs[1]->IsActive());
}

TEST_F(OptionsTest, ABoxWhosePortIsGoneTouchesNothing) {
    devices->AddInput("Twin", "twin.a");
    StartMIDI();
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    // A reference of the test's own, which keeps the box alive after the page has dropped it from
    // the list.
    v::GUICheckbox::Ptr stale(&Entry(page.GetInputsList(), 0), true);
    devices->RemoveInput("twin.a");
    devices->AddInput("Twin", "twin.b");
    // Scanned without dispatching, unlike Scan(). The manager already lists the new port under the
    // old name while the page still shows the box of the old one.
    midi->ScanDevices();
    // The removed event is still queued: the box outlives its port's place in the list.
    Toggle(*stale);
    EXPECT_TRUE(midi->GetInputs().front()->IsActive()) << "the new port of that name is left alone";
    events.Dispatch();
    // The endpoint is gone now and the box's link with it.
    EXPECT_EQ(ZBOptionsMIDIView::GetEndpoint(*stale), nullptr);
    Toggle(*stale);
    EXPECT_TRUE(midi->GetInputs().front()->IsActive());
    EXPECT_EQ(Names(page.GetInputsList()), std::vector<std::string>{"Twin"});
}

TEST_F(OptionsTest, WithoutMIDITheListsStayEmptyAndTheBoxesStillWork) {
    // The page is built while the host has no manager, so there is nothing to list and nothing to
    // listen to.
    auto& page = PageOf<ZBOptionsMIDIView>(ZBOptionsView::MIDI);
    EXPECT_TRUE(page.GetInputsList()->GetChildren().empty());
    EXPECT_TRUE(page.GetOutputsList()->GetChildren().empty());
    // A manager made later is never followed.
    devices->AddPair("Synth", "synth");
    StartMIDI();
    // Zero handlers shows that the page did not subscribe afterwards, so the scan below can't fill
    // its lists.
    EXPECT_EQ(midi->mEndpointAdded.CountHandlers(), 0u);
    Scan();
    EXPECT_TRUE(page.GetInputsList()->GetChildren().empty());
    for (const char* key : {"midi.note.off.velocity", "midi.input.create", "midi.output.create"}) {
        Toggle(Bound<v::GUICheckbox>(page, key));
        EXPECT_TRUE(Config().GetBool(key, false)) << key;
    }
}

TEST_F(OptionsTest, ThePageLeavesTheEndpointEventsWhenItGoes) {
    StartMIDI();
    // Counted before the dialog exists, since the test is about the difference: one handler more
    // while the page lives, and the old number once it has gone.
    const std::size_t before = midi->mEndpointChanged.CountHandlers();
    Dialog();
    EXPECT_EQ(midi->mEndpointChanged.CountHandlers(), before + 1);
    dialog.reset();
    EXPECT_EQ(midi->mEndpointChanged.CountHandlers(), before);
}

} // namespace
