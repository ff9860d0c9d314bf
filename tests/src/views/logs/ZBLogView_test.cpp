// The log view: five logs in tabs, the toolbar's pause, time stamps, marker, clear and close
// buttons clicked through the GUI's pointer path, the settings it follows, the activity dots on a
// set clock, the connection set's gamepad lines through its log seam, the script page's lines and
// colours as the script runtime writes them, and two views of two owners, each written only by
// what its owner made.

#include "views/logs/ZBLogView.h"

#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"
#include "connections/ZBConnectionsLog.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBNotifications.h"
#include "model/ZBControl.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBScript.h"
#include "model/ZBScriptLog_testutil.h"
#include "routing/ZBLocalLog_testutil.h"
#include "routing/ZBRouter.h"
#include "v/v_gamepad/v_GamePad_testutil.h"
#include "v_base/v_Time.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/text/v_GUIMIDILogView.h"
#include "v_gui/text/v_GUIOSCLogView.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_OSC.h"
#include "views/ZBDialog_testutil.h"
#include "views/ZBHighlight_testutil.h"
#include "views/logs/ZBGamePadLogView.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Spelled as UTF-8 bytes, so the expected lines do not depend on the encoding the compiler assumes
// for the source. It carries no spaces of its own; the strings built with it add them.
const std::string kArrow = "\xE2\x86\x92";

// The clock the dots read, in milliseconds, set by the tests.
double gNowMillis = 0.0;
// The clock source answers in microseconds, hence the factor: 5000.0 in gNowMillis is read as
// 5000000.0. Time stands still until a test writes gNowMillis again.
double SetClock() {
    return gNowMillis * 1000.0;
}

// The lines of a text view, time prefixes included.
Lines TextLines(const v::GUILogView& view) {
    Lines lines;
    const std::string text = view.GetText();
    std::size_t start = 0;
    // The view's line count bounds the loop, not the text alone: a view without lines gives an
    // empty result, and a line break at the very end would not add an empty line. For two lines
    // "a" and "b" the first turn takes "a" and moves start to 2; the second finds no break, takes
    // the rest and leaves.
    while (lines.size() < view.GetLineCount()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Puts one log view into the GUI of the dialog fixture and bundles what the tests do again and
// again: feeding one line to each log and clicking a toolbar button. Counts and Active read the
// state back with one entry per tab, so all five logs are compared in a single expectation.
class ZBLogViewTest : public dialogtest::DialogFixture {
protected:
    // The icon face the owner hands the view.
    static constexpr int32_t kIconFont = 3;

    void SetUp() override {
        // The base is set up first and torn down last, because the view is built on its context
        // and is added to and removed from its gui.
        dialogtest::DialogFixture::SetUp();
        graphics = std::make_unique<v::Graphics2D>(800, 400, 16384, 65536);
        view = new ZBLogView(&context, kIconFont);
        view->SetFrame({0.0f, 0.0f, 800.0f, 400.0f});
        gui->AddView(view.get());
    }
    void TearDown() override {
        // A test may have removed and released the view itself, as the first one below does, so it
        // can already be null here.
        if (view)
            gui->RemoveView(view.get());
        view = nullptr;
        graphics.reset();
        dialogtest::DialogFixture::TearDown();
    }

    void Draw() {
        // Two complete frames, each opened with Begin and closed with Flush. Frames, margins and
        // dots read afterwards are those the second frame left behind.
        for (int frame = 0; frame < 2; ++frame) {
            graphics->Begin();
            view->Draw(*graphics);
            graphics->Flush();
        }
    }
    // A click on a toolbar button, then what it posted.
    void Click(int button) {
        // Drawn first so that the button has its place in the current layout before the pointer is
        // aimed at it.
        Draw();
        // The base has to be named: this class's Click(int) hides the Click of the base, which
        // takes a view.
        dialogtest::DialogFixture::Click(view->GetButton(button));
        settings.Dispatch();
    }
    // One line into each log the way its producer writes it.
    void FeedAll(const std::string& text) {
        // Only the local, gamepad and script logs receive the text; the MIDI and OSC lines are
        // made from a fixed control change and a fixed packet. Tests that compare text therefore
        // look at the last three, while line counts hold for all five.
        v::MIDIMessage message(0, v::MIDIMessage::CONTROLCHANGE, 7, 64);
        view->LogMIDIMessage("Port", message, false);
        // The packet is a member used again for each call. Without clearing it, the messages of
        // earlier calls would pile up in its 256 bytes.
        packet.Clear();
        packet.GetStream() << osc::BeginMessage("/a") << 1.0f << osc::EndMessage;
        view->LogOSCPacket(Poco::Net::SocketAddress("127.0.0.1", 9000), packet, false);
        view->GetLocalLog()->AddLine(text);
        view->LogGamePadLine(text);
        // A message without a control is written under the name ROOT, so the text "two" becomes
        // the line "CONTROL(ROOT) two".
        view->GetScriptLog()->AddMessage(nullptr, text);
    }
    std::vector<std::size_t> Counts() const {
        std::vector<std::size_t> counts;
        for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
            counts.push_back(view->GetTextView(tab)->GetLineCount());
        return counts;
    }
    // The order must stay that of the tabs (MIDI, OSC, LOCAL, GAMEPAD, SCRIPT), so that an entry
    // stands at the same index as in Counts.
    std::vector<bool> Active() const {
        return {view->GetMIDILog()->IsActive(), view->GetOSCLog()->IsActive(),
                view->GetLocalLog()->IsActive(), view->GetGamePadLog()->IsActive(),
                view->GetScriptLog()->IsActive()};
    }

    // A second name for the context of the base, which is constructed before this reference is
    // bound. Its config and queue are the ones the view works with.
    editortest::TestContext& settings = context;
    v::OSCOutboundPacket packet{256};
    ZBLogView::Ptr view;
    std::unique_ptr<v::Graphics2D> graphics;
};

// Parentheses, not braces: they ask for TAB_COUNT copies of 0, while a braced list would be a
// vector of the two numbers. The same holds for the (5, 1) vectors in the tests.
const std::vector<std::size_t> kEmpty(ZBLogView::TAB_COUNT, 0);
const std::vector<bool> kAllActive(ZBLogView::TAB_COUNT, true);
const std::vector<bool> kAllPaused(ZBLogView::TAB_COUNT, false);

} // namespace

TEST_F(ZBLogViewTest, ANewViewHasFiveActiveEmptyLogsThatGoInactiveWithIt) {
    v::GUITabPanel* tabs = view->GetTabPanel();
    ASSERT_EQ(tabs->GetTabCount(), 5u);
    const char* titles[] = {"MIDI", "OSC", "LOCAL", "GAMEPAD", "SCRIPT"};
    for (std::size_t tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(tabs->GetTabBar()->GetTabTitle(tab), titles[tab]);
        // The text view is not the tab's content itself but a child of the page that is.
        EXPECT_EQ(tabs->GetTabView(tab), view->GetTextView(static_cast<int>(tab))->GetParent());
        EXPECT_FALSE(view->GetActivityDot(static_cast<int>(tab))->IsVisible());
    }
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    EXPECT_EQ(Active(), kAllActive);
    EXPECT_EQ(Counts(), kEmpty);
    // The defaults with neither the line limit nor the font size set by the test: 100 lines and
    // size 12.
    EXPECT_EQ(view->GetTextView(0)->GetMaxLines(), 100u);
    EXPECT_EQ(view->GetTextView(4)->GetFontSize(), 12);

    view->ShowScriptTab();
    EXPECT_EQ(tabs->GetSelectedIndex(), 4);
    view->ShowGamePadTab();
    EXPECT_EQ(tabs->GetSelectedIndex(), 3);

    // The tab bar ends where the toolbar begins.
    Draw();
    // Five buttons 30 wide with four gaps of 1 between them make 154; the tab bar's right margin
    // is one more, 155.
    EXPECT_EQ(view->GetToolbar()->GetFrame().w, 5 * 30.0f + 4 * 1.0f);
    EXPECT_EQ(tabs->GetTabBar()->GetMargins().right, view->GetToolbar()->GetFrame().w + 1.0f);

    // A page that was active goes inactive with the view.
    std::vector<bool> changes;
    struct Recorder {
        std::vector<bool>* changes;
        bool On(void*, bool& active) {
            changes->push_back(active);
            return false;
        }
    } recorder{&changes};
    // A reference of the test's own. It keeps the script page alive after the view is let go, so
    // the handler can still be taken off it at the end.
    ZBScriptLogView::Ptr script(view->GetScriptLog(), true);
    script->ActiveChanged.AddHandler(v::EventHandler<Recorder, bool>(&recorder, &Recorder::On));
    // Taking the view out of the GUI and dropping the fixture's pointer together let the view go.
    // Exactly one change, to inactive, may be recorded over both steps.
    gui->RemoveView(view.get());
    view = nullptr;
    EXPECT_EQ(changes, std::vector<bool>{false});
    // The handler is matched by an equal one built anew. It must be gone before recorder, a local
    // variable, goes out of scope.
    script->ActiveChanged.RemoveHandler(v::EventHandler<Recorder, bool>(&recorder, &Recorder::On));
}

// The toolbar's glyphs are drawn in the icon face the owner handed in; the close cross is text.
TEST_F(ZBLogViewTest, TheToolbarsGlyphsUseTheIconFaceItWasGiven) {
    for (int button : {ZBLogView::PAUSE, ZBLogView::TIMESTAMPS, ZBLogView::MARKER, ZBLogView::CLEAR})
        EXPECT_EQ(view->GetButton(button)->GetLabel()->GetFont(), kIconFont) << "button " << button;
    EXPECT_NE(view->GetButton(ZBLogView::CLOSE)->GetLabel()->GetFont(), kIconFont);
}

TEST_F(ZBLogViewTest, PauseDropsLinesUntilClickedAgainWhileMarkersAndClearingAlwaysWork) {
    FeedAll("one");
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 1));

    // Clicking the one button pauses all five pages, not just the selected tab.
    Click(ZBLogView::PAUSE);
    EXPECT_EQ(Active(), kAllPaused);
    EXPECT_TRUE(view->GetButton(ZBLogView::PAUSE)->IsOn());
    FeedAll("dropped");
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 1));

    // The marker reaches every log, paused or not, as the last line.
    Click(ZBLogView::MARKER);
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 2));
    // The last line is exactly the word, without the control prefix that other lines of the script
    // page carry.
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_EQ(TextLines(*view->GetTextView(tab)).back(), "MARKER") << "tab " << tab;

    Click(ZBLogView::CLEAR);
    EXPECT_EQ(Counts(), kEmpty);

    Click(ZBLogView::PAUSE);
    EXPECT_EQ(Active(), kAllActive);
    EXPECT_FALSE(view->GetButton(ZBLogView::PAUSE)->IsOn());
    // One line per log after this shows that lines fed during the pause are lost for good: had
    // they been held back, "dropped" would turn up beside "two".
    FeedAll("two");
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 1));
    EXPECT_EQ(view->GetLocalLog()->GetLines(), Lines{"two"});
    EXPECT_EQ(view->GetScriptLog()->GetLines(), Lines{"CONTROL(ROOT) two"});

    // The clear the shell and the tools call is the same.
    view->InsertMarker();
    view->Clear();
    EXPECT_EQ(Counts(), kEmpty);
}

TEST_F(ZBLogViewTest, TheTimeStampsButtonWritesItsSettingWhichEveryLogFollows) {
    // Two digits each for hours, minutes and seconds, three for the fraction, then a bar before
    // the text. regex_match has to cover the whole line, so anything extra before or after it
    // fails.
    const std::regex stamped(R"(\d\d:\d\d:\d\d\.\d\d\d \| stamped)");
    // The click also dispatches, so the setting, the button's state and the pages can be checked
    // straight away.
    Click(ZBLogView::TIMESTAMPS);
    EXPECT_TRUE(settings.Config().GetBool("log.timestamps", false));
    EXPECT_TRUE(view->GetButton(ZBLogView::TIMESTAMPS)->IsOn());
    view->GetLocalLog()->AddLine("stamped");
    view->GetGamePadLog()->AddLine("stamped");
    EXPECT_TRUE(std::regex_match(view->GetLocalLog()->GetLines().front(), stamped));
    EXPECT_TRUE(std::regex_match(view->GetGamePadLog()->GetLines().front(), stamped));

    // Set elsewhere, the key switches the view and the button as well.
    settings.Config().SetBool("log.timestamps", false);
    settings.Dispatch();
    EXPECT_FALSE(view->GetButton(ZBLogView::TIMESTAMPS)->IsOn());
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_FALSE(view->GetTextView(tab)->GetShowTimestamps()) << "tab " << tab;
    view->GetLocalLog()->AddLine("plain");
    EXPECT_EQ(view->GetLocalLog()->GetLines().back(), "plain");

    Click(ZBLogView::TIMESTAMPS);
    EXPECT_TRUE(settings.Config().GetBool("log.timestamps", false));
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_TRUE(view->GetTextView(tab)->GetShowTimestamps()) << "tab " << tab;
}

TEST_F(ZBLogViewTest, LineLimitAndFontSizeFollowTheirSettingsAtOnce) {
    for (int i = 0; i < 5; ++i)
        FeedAll("line " + std::to_string(i));
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 5));
    settings.Config().SetInt("log.lines", 2);
    settings.Config().SetInt("log.font.size", 17);
    settings.Dispatch();
    EXPECT_EQ(Counts(), std::vector<std::size_t>(5, 2));
    // The parentheses around the braced list keep the preprocessor from taking its comma as one
    // between macro arguments; lists of a single line do without them.
    EXPECT_EQ(view->GetLocalLog()->GetLines(), (Lines{"line 3", "line 4"}));
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab) {
        EXPECT_EQ(view->GetTextView(tab)->GetMaxLines(), 2u) << "tab " << tab;
        EXPECT_EQ(view->GetTextView(tab)->GetFontSize(), 17) << "tab " << tab;
    }
}

TEST_F(ZBLogViewTest, ATabsDotIsLitForAHundredMillisecondsAfterItsLastLine) {
    // The clock is replaced before any line is written, so that the lines' times and the drawing's
    // time come from the same source. The replacement is global, which is why the previous source
    // is put back at the end.
    const v::MicrosSource previous = v::SetMicrosSource(&SetClock);
    gNowMillis = 5000.0;
    view->GetGamePadLog()->AddLine("input");
    view->GetScriptLog()->AddMessage(nullptr, "print");
    struct Case {
        double now;
        std::vector<bool> lit;
    };
    // Both lines are written at 5000. At 5099 they are 99 ms old and the dots are lit; at 5100
    // they are 100 ms old and the dots are off, so the upper bound is exclusive.
    const Case cases[] = {
        {5000.0, {false, false, false, true, true}},
        {5099.0, {false, false, false, true, true}},
        {5100.0, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        gNowMillis = c.now;
        // The dots are read after drawing, once the clock has been moved to the time of the case.
        Draw();
        std::vector<bool> lit;
        for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
            lit.push_back(view->GetActivityDot(tab)->IsVisible());
        EXPECT_EQ(lit, c.lit) << "at " << c.now;
    }
    // A new line lights the dot again; the dot sits inside its tab's button.
    view->GetLocalLog()->AddLine("again");
    // The clock still stands at 5100 from the last case, so this line has an age of 0 when it is
    // drawn.
    Draw();
    EXPECT_TRUE(view->GetActivityDot(ZBLogView::LOCAL_TAB)->IsVisible());
    EXPECT_EQ(view->GetActivityDot(ZBLogView::LOCAL_TAB)->GetParent(),
              view->GetTabPanel()->GetTabBar()->GetButton(ZBLogView::LOCAL_TAB));
    v::SetMicrosSource(previous);
}

TEST_F(ZBLogViewTest, TheCloseButtonAsksTheApplicationToCloseTheLog) {
    struct Counter {
        int count = 0;
        void On(ZBToggleLogNotification*) { ++count; }
    } counter;
    using Handler = v::NotificationHandler<Counter, ZBToggleLogNotification>;
    settings.Queue().AddHandler(Handler(&counter, &Counter::On));
    // The cross-check: another toolbar button must not post the notification, so the count of 1
    // below can only come from the close button.
    Click(ZBLogView::MARKER);
    EXPECT_EQ(counter.count, 0);
    Click(ZBLogView::CLOSE);
    EXPECT_EQ(counter.count, 1);
    // The queue belongs to the context, while counter is local to the test, so the handler must
    // not stay behind.
    settings.Queue().RemoveHandler(Handler(&counter, &Counter::On));
}

// The connection set writes its gamepad lines through its log seam: the event lines go through
// the page's switch, the follow-up lines straight into the text view.
TEST_F(ZBLogViewTest, GamePadLinesThroughTheConnectionLog) {
    // The calls go through the interface the connection set knows, not through the view's own
    // type.
    ZBConnectionsLog* log = view.get();
    const std::string connect =
        "CONNECT    | ENDPOINT((1) Pad)  WARNING(No controller mapping found for GUID '0300abcd')";
    const std::string input = "INPUT      | ENDPOINT((1) Pad) TYPE(STICK_LEFT_X) VALUE(0.5)";
    const std::string both = "         " + kArrow + " | CONNECTIONS(2 4)";
    const std::string one = "         " + kArrow + " | CONNECTIONS(3)";
    // With the page active both ways of writing arrive, in the order of the calls. The blanks
    // count too: two before WARNING and one at the end of the DISCONNECT line.
    log->LogGamePadLine(connect);
    log->LogGamePadLine(input);
    log->AddGamePadLine(both, Poco::Timestamp());
    log->LogGamePadLine("DISCONNECT | ENDPOINT((1) Pad) ");
    EXPECT_EQ(view->GetGamePadLog()->GetLines(),
              (Lines{connect, input, both, "DISCONNECT | ENDPOINT((1) Pad) "}));

    // Paused: the input is dropped, its follow-up kept.
    view->GetGamePadLog()->Clear();
    // From here the two calls differ: LogGamePadLine asks the page, which is paused, while
    // AddGamePadLine does not.
    Click(ZBLogView::PAUSE);
    log->LogGamePadLine(input);
    log->AddGamePadLine(one, Poco::Timestamp());
    EXPECT_EQ(view->GetGamePadLog()->GetLines(), Lines{one});
}

// The connection set writes a gamepad's lines into the view its host answers: its events through
// the page's switch, the follow-up naming the connections that take an input straight into the
// text view.
class PadHost : public ZBNullConnectionsHost {
public:
    // Keeps references and a plain pointer and owns none of them. The config, the pads and the log
    // view have to outlive the connection set that holds this host.
    PadHost(v::Config& config, v::GamePads& pads, ZBConnectionsLog* log)
        : mConfig(config), mPads(pads), mLog(log) {}
    v::Config* GetConfig() override { return &mConfig; }
    // The argument is ignored; the test's pads are the answer in either case.
    v::GamePads* GetGamePads(bool) override { return &mPads; }
    ZBConnectionsLog* GetLog() override { return mLog; }

private:
    v::Config& mConfig;
    v::GamePads& mPads;
    ZBConnectionsLog* mLog;
};

TEST_F(ZBLogViewTest, TheConnectionSetsGamePadLines) {
    // Set before the connection set is made. The CONNECTIONS lines expected below are written with
    // this setting on.
    settings.Config().SetBool("log.message.connections", true);
    gamepadtest::TestPads pads;
    pads.pads[0].name = "Pad";
    pads.pads[0].guid = "0300abcd";
    // A pad without a mapping is what gives the CONNECT line its warning, which quotes the guid
    // set above.
    pads.pads[0].mapped = false;
    pads.pads[0].axes = {0.0f, 0.0f};
    // The set owns the host but not what the host refers to; pads is declared before it and so is
    // destroyed after it.
    ZBConnections set(std::make_unique<PadHost>(settings.Config(), pads, view.get()));
    // One turn updates each of the four slots once. Changes made to a pad's state show up in the
    // log after the next turn.
    const auto turn = [&set] {
        for (int slot = 0; slot < 4; ++slot)
            set.GetGamePadAdapter(slot)->Update();
    };
    // The connections by number that take slot 0's input.
    const auto takeSlotZero = [&set](std::initializer_list<int> numbers) {
        ZBConnections::GamePadList list = set.GetGamePadConnections();
        // First each connection gets a slot from 1 upwards, so that none is left on slot 0, then
        // the named ones are set to it. With 2 and 4 named, the first four connections end on the
        // slots 1, 0, 3 and 0.
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i].slot = static_cast<int32_t>(i) + 1;
        for (int number : numbers)
            list[static_cast<std::size_t>(number - 1)].slot = 0;
        set.AssignGamePadConnections(list);
    };
    const std::string follow = "         " + kArrow + " | CONNECTIONS(";
    takeSlotZero({2, 4});
    // Plugged with the stick at rest, which arms it.
    pads.Connect(0);
    pads.GetState(0)->SetInput(v::GamePadInput::STICK_LEFT_X, 0.0f);
    turn();
    pads.GetState(0)->SetInput(v::GamePadInput::STICK_LEFT_X, 0.5f);
    turn();
    // Assigned anew between two inputs: the follow-up line names the connections at the time of
    // its input, "2 4" for the value 0.5 and "3" for 0.25.
    takeSlotZero({3});
    pads.GetState(0)->SetInput(v::GamePadInput::STICK_LEFT_X, 0.25f);
    turn();
    EXPECT_EQ(
        view->GetGamePadLog()->GetLines(),
        (Lines{"CONNECT    | ENDPOINT((1) Pad)  WARNING(No controller mapping found for GUID '0300abcd')",
               "INPUT      | ENDPOINT((1) Pad) TYPE(STICK_LEFT_X) VALUE(0.5)", follow + "2 4)",
               "INPUT      | ENDPOINT((1) Pad) TYPE(STICK_LEFT_X) VALUE(0.25)", follow + "3)"}));

    // Paused, the input is dropped and its follow-up kept.
    view->GetGamePadLog()->Clear();
    Click(ZBLogView::PAUSE);
    // A value other than the last 0.25, so that there is an input to drop. Its follow-up still
    // names connection 3.
    pads.GetState(0)->SetInput(v::GamePadInput::STICK_LEFT_X, 1.0f);
    turn();
    EXPECT_EQ(view->GetGamePadLog()->GetLines(), Lines{follow + "3)"});

    Click(ZBLogView::PAUSE);
    pads.Disconnect(0);
    turn();
    EXPECT_EQ(view->GetGamePadLog()->GetLines().back(), "DISCONNECT | ENDPOINT((1) Pad) ");
}

// --- The script page

// The view's owner, as the application: the environment of its controls answers the view's
// SCRIPT page to their scripts and its LOCAL page to the routers made in it.
using OwnerEnvironment = zbtest::WithLocalLog<zbtest::WithScriptLog<ZBTestEnvironment>>;

class ScriptLogTest : public ZBLogViewTest {
protected:
    void SetUp() override {
        ZBLogViewTest::SetUp();
        // The pages are handed over before any script runs or router is made, so that their first
        // line already has somewhere to go.
        owner.scriptLog = view->GetScriptLog();
        owner.localLog = view->GetLocalLog();
        root = ZBControl::Ptr(new ZBControl(ZBControlType::GROUP, {0, 0, 100, 100}, v::ColorRGBA::black));
        // Only the root is given the environment; the fader two levels below writes into the same
        // page through it.
        root->SetEnvironment(&owner);
        group = ZBControl::Ptr(new ZBControl(ZBControlType::GROUP, {0, 0, 100, 100}, v::ColorRGBA::black));
        group->SetName("group1");
        fader = ZBControl::Ptr(new ZBControl(ZBControlType::FADER, {0, 0, 10, 10}, v::ColorRGBA::black));
        fader->SetName("fader1");
        root->AddChild(group);
        group->AddChild(fader);
    }
    // Runs the source as a script of the given control. Compile(true) is the last call made, so
    // what the source prints or raises is in the log when this returns. Each call uses a ZBScript
    // of its own.
    void Run(ZBControl* control, const std::string& source) {
        ZBScript script(control, true);
        script.SetSource(source);
        script.Compile(true);
    }
    Lines ScriptLines() const { return view->GetScriptLog()->GetLines(); }

    // Declared before the controls, so it is destroyed after them and the root never refers to an
    // environment that is gone.
    OwnerEnvironment owner;
    ZBControl::Ptr root;
    ZBControl::Ptr group;
    ZBControl::Ptr fader;
};

TEST_F(ScriptLogTest, ErrorsAndPrintsAreWrittenAsControlLinesAndColoured) {
    Run(root.get(), "error('boom')");
    Run(fader.get(), "print('hi')");
    // The doubled backslash leaves the script an escape of its own, which it turns into a line
    // break. In the log that break becomes a blank, and the printed text is followed by one more.
    Run(fader.get(), "print('a\\nb')");
    const Lines lines = ScriptLines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 is a test for a prefix. The text between the prefix and "boom" is left
    // open.
    EXPECT_EQ(lines[0].rfind("CONTROL(ROOT) RUNTIME ERROR: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "CONTROL(fader1) hi ");
    // A line break of the printed text stays inside the one line.
    EXPECT_EQ(lines[2], "CONTROL(fader1) a b ");

    std::string line = "CONTROL(ROOT) RUNTIME ERROR: boom";
    // Highlight changes the string in place. Only the known words and the brackets get a colour;
    // the colon and the message stay as they were.
    ZBSyntaxHighlightingScriptLog().Highlight(line);
    const std::string open = highlighttest::Coloured("FFFFFF88", "(");
    const std::string close = highlighttest::Coloured("FFFFFF88", ")");
    EXPECT_EQ(line, highlighttest::Coloured("78C76AFF", "CONTROL") + open +
                        highlighttest::Coloured("66D9EFFF", "ROOT") + close + " " +
                        highlighttest::Coloured("FFFF00FF", "RUNTIME") + " " +
                        highlighttest::Coloured("EE61C9FF", "ERROR") + ": boom");
}

// The setting applies to a line when it is written: "x" keeps its short name after the switch, "y"
// has the full path, and "z" is short again.
TEST_F(ScriptLogTest, SwitchingTheControlPathChangesLaterLines) {
    Run(fader.get(), "print('x')");
    settings.Config().SetBool("log.control.path", true);
    settings.Dispatch();
    Run(fader.get(), "print('y')");
    settings.Config().SetBool("log.control.path", false);
    settings.Dispatch();
    Run(fader.get(), "print('z')");
    EXPECT_EQ(ScriptLines(),
              (Lines{"CONTROL(fader1) x ", "CONTROL(/group1/fader1) y ", "CONTROL(fader1) z "}));
}

TEST(LocalLogHighlighting, KindsConversionsAndBracketsHaveTheirColours) {
    // The names f and g, the value key and the number must come out uncoloured, and the conversion
    // FLOAT in another colour than INDEX and VALUE.
    std::string line = "CONTROL(f) INDEX " + kArrow + " CONTROL(g) VALUE(x) FLOAT(0.25)";
    ZBSyntaxHighlightingLocalLog().Highlight(line);
    const std::string open = highlighttest::Coloured("FFFFFF88", "(");
    const std::string close = highlighttest::Coloured("FFFFFF88", ")");
    EXPECT_EQ(line, highlighttest::Coloured("78C76AFF", "CONTROL") + open + "f" + close + " " +
                        highlighttest::Coloured("66D9EFFF", "INDEX") + " " +
                        highlighttest::Coloured("FFFFFF88", kArrow) + " " +
                        highlighttest::Coloured("78C76AFF", "CONTROL") + open + "g" + close + " " +
                        highlighttest::Coloured("66D9EFFF", "VALUE") + open + "x" + close + " " +
                        highlighttest::Coloured("EE61C9FF", "FLOAT") + open + "0.25" + close);
}

// The router of a document writes its local messages into the open view's LOCAL tab (a label's
// text is one of its values here, so the property written is its x position).
TEST_F(ScriptLogTest, TheRouterWritesLocalMessagesIntoTheLocalTab) {
    // The router follows the control-path setting of the environment it is handed.
    OwnerEnvironment& routerSettings = owner;
    ZBRouter router(routerSettings, nullptr);
    ZBControl::Ptr label = ZBControlFactory::CreateControl(ZBControlType::LABEL);
    label->SetName("label1");
    root->AddChild(label);
    ZBControl::Ptr target = ZBControlFactory::CreateControl(ZBControlType::FADER);
    target->SetName("fader2");
    root->AddChild(target);
    fader->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    // Builds a description and sends it directly, so no trigger, route or change of a value is
    // involved. Only the upper end of the scale is set here.
    const auto send = [&](ZBMessagePartSource::Type type, ValueType::Type conversion,
                          ZBMessagePartSource::Type dstType, const std::string& dstVar, ZBControl& to,
                          float high) {
        v::RefPtr<ZBLocalMessageDesc> d(new ZBLocalMessageDesc());
        d->SetType(type);
        d->SetValue("x");
        d->SetConversion(conversion);
        d->SetDstType(dstType);
        d->SetDstVar(dstVar);
        d->SetScaleMax(high);
        d->SetTarget(&to);
        router.SendLocal(*fader, *d);
    };
    using S = ZBMessagePartSource;
    // The fader's value is 0.5 throughout: a scale up to 1 writes 0.5 and one up to 0.5 writes
    // 0.25. The third names a property the label does not have and leaves no line.
    send(S::VALUE, ValueType::FLOAT, S::PROPERTY, "frame.x", *label, 1.0f);
    send(S::VALUE, ValueType::FLOAT, S::VALUE, "x", *target, 0.5f);
    send(S::VALUE, ValueType::FLOAT, S::PROPERTY, "nosuch", *label, 1.0f);
    routerSettings.Config().SetBool("log.control.path", true);
    routerSettings.Dispatch();
    // The index of fader1 comes out as 0. The target lies directly below the root, so its path is
    // "/fader2" without a name for the root.
    send(S::INDEX, ValueType::FLOAT, S::VALUE, "x", *target, 1.0f);
    EXPECT_EQ(view->GetLocalLog()->GetLines(),
              (Lines{"CONTROL(fader1) VALUE(x) " + kArrow + " CONTROL(label1) PROPERTY(frame.x) FLOAT(0.5)",
                     "CONTROL(fader1) VALUE(x) " + kArrow + " CONTROL(fader2) VALUE(x) FLOAT(0.25)",
                     "CONTROL(/group1/fader1) INDEX " + kArrow + " CONTROL(/fader2) VALUE(x) FLOAT(0)"}));
}

// Two owners, each with its own log view: the scripts and the router of a document write only into
// the view of the owner whose environment the document was made in, never into the other's.
TEST_F(ZBLogViewTest, EachOwnersViewGetsOnlyWhatItsOwnDocumentsWrite) {
    ZBLogView::Ptr other(new ZBLogView(&context, kIconFont));
    ZBLogView* views[2] = {view.get(), other.get()};
    // Declared before the documents made in them, so the environments are destroyed after them.
    OwnerEnvironment owners[2];
    ZBDocument::Ptr documents[2];
    ZBControl::Ptr faders[2];
    ZBControl::Ptr targets[2];
    for (int i = 0; i < 2; ++i) {
        owners[i].scriptLog = views[i]->GetScriptLog();
        owners[i].localLog = views[i]->GetLocalLog();
        documents[i] = owners[i].MakeDocument();
        faders[i] = ZBControlFactory::CreateControl(ZBControlType::FADER);
        faders[i]->SetName("fader" + std::to_string(i + 1));
        documents[i]->GetRoot()->AddChild(faders[i]);
        faders[i]->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
        targets[i] = ZBControlFactory::CreateControl(ZBControlType::FADER);
        targets[i]->SetName("target");
        documents[i]->GetRoot()->AddChild(targets[i]);
    }
    // Both owners are complete before either writes, and the checks wait until both have written.
    // A line that went to the wrong view would therefore show up as an extra or a missing one.
    for (int i = 0; i < 2; ++i) {
        ZBScript script(faders[i].get(), true);
        script.SetSource("print('hello')");
        script.Compile(true);
        v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
        message->SetType(ZBMessagePartSource::VALUE);
        message->SetValue("x");
        message->SetConversion(ValueType::FLOAT);
        message->SetDstType(ZBMessagePartSource::VALUE);
        message->SetDstVar("x");
        message->SetScaleMax(1.0f);
        message->SetTarget(targets[i].get());
        documents[i]->GetRouter().SendLocal(*faders[i], *message);
    }
    for (int i = 0; i < 2; ++i) {
        const std::string name = "CONTROL(fader" + std::to_string(i + 1) + ")";
        EXPECT_EQ(views[i]->GetScriptLog()->GetLines(), Lines{name + " hello "}) << "view " << i;
        EXPECT_EQ(views[i]->GetLocalLog()->GetLines(),
                  Lines{name + " VALUE(x) " + kArrow + " CONTROL(target) VALUE(x) FLOAT(0.5)"})
            << "view " << i;
    }
}
