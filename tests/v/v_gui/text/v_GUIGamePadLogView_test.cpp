/*
 * Tests a view that writes game pad events as lines of a log. An active view has one event adapter
 * for each of four slots; a test changes the pads or their state, updates the adapters with Turn
 * and compares the lines. Filters, activation and input ids out of range are checked the same way.
 * The last test runs the highlighter for such lines on plain strings, without a view.
 */
#include "v/v_gamepad/v_GamePad_testutil.h"
#include "v/v_gui/text/v_GUILogView_testutil.h"
#include <v_gamepad/v_GamePad.h>
#include <v_gui/text/v_GUIGamePadLogView.h>
#include <v_gui/text/v_SyntaxHighlighters.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using v::GamePadInput;
using v::GUIGamePadLogView;

using gamepadtest::TestPads;

std::vector<std::string> Lines(const GUIGamePadLogView& view) {
    return logtest::Lines(*view.GetLogView());
}

class GamePadLogViewTest : public ::testing::Test {
protected:
    // One main-loop turn of the view's adapters.
    void Turn() {
        // An inactive view returns null for every slot, so a turn does nothing then.
        for (int slot = 0; slot < 4; ++slot) {
            if (v::GamePadRawEventAdapter* adapter = mView->GetAdapter(slot))
                adapter->Update();
        }
    }
    // A connected pad in slot 0 with its left stick centred (armed) and four raw buttons.
    void PlugPadOne() {
        // Call this after SetActive(true), or there is no adapter to take the turn. The values at
        // rest are set before Connect and seen by the closing Turn, which leaves just the connect
        // line in the log; the tests count on that.
        mPads.pads[0].buttons = {0, 0, 0, 0};
        mPads.pads[0].axes = {0.0f, 0.0f};
        mPads.Connect(0);
        mPads.GetState(0)->SetInput(GamePadInput::STICK_LEFT_X, 0.0f);
        Turn();
    }

    // The view is built with the address of mPads, so mPads must be declared first: members are
    // destroyed in reverse order and the view goes before the pads.
    TestPads mPads;
    v::RefPtr<GUIGamePadLogView> mView{new GUIGamePadLogView(&mPads)};
};

TEST_F(GamePadLogViewTest, ConnectLinesNameTheControllerAndWarnWithoutMapping) {
    mView->SetActive(true);
    // The line break in the name is written as a blank. Otherwise "INPUT" would begin a line of
    // its own and read like an input event.
    mPads.pads[1].name = "Stick\nINPUT";
    mPads.pads[1].guid = "0300abcd";
    mPads.pads[1].mapped = false;
    mPads.Connect(0);
    mPads.Connect(1);
    Turn();
    EXPECT_EQ(
        Lines(*mView),
        (std::vector<std::string>{
            "CONNECT    | ENDPOINT(Pad One)",
            "CONNECT    | ENDPOINT(Stick INPUT) WARNING(No controller mapping found for GUID '0300abcd')"}));
    // The pad has gone, but its line still carries the name, this time without the mapping
    // warning.
    mPads.Disconnect(1);
    Turn();
    EXPECT_EQ(Lines(*mView).back(), "DISCONNECT | ENDPOINT(Stick INPUT)");
}

TEST_F(GamePadLogViewTest, InputsAreWrittenWithTheirValues) {
    mView->SetActive(true);
    PlugPadOne();
    mPads.GetState(0)->SetInput(GamePadInput::STICK_LEFT_X, 1.0f);
    mPads.GetState(0)->SetInput(GamePadInput::TRIGGER_LEFT, -0.5f);
    Turn();
    // Both raw values change before the same turn, and the axis line comes first although the
    // button was set first. The stick and the trigger have not changed since the last turn and are
    // not written again.
    mPads.pads[0].buttons[3] = 1;
    mPads.pads[0].axes[1] = 0.25f;
    Turn();
    mPads.pads[0].buttons[3] = 0;
    Turn();
    EXPECT_EQ(Lines(*mView), (std::vector<std::string>{
                                 "CONNECT    | ENDPOINT(Pad One)",
                                 "INPUT      | ENDPOINT(Pad One) TYPE(STICK_LEFT_X) VALUE(1)",
                                 "INPUT      | ENDPOINT(Pad One) TYPE(TRIGGER_LEFT) VALUE(-0.5)",
                                 "INPUT      | ENDPOINT(Pad One) TYPE(AXIS 1) VALUE(0.25)",
                                 "INPUT      | ENDPOINT(Pad One) TYPE(BUTTON 3) VALUE(1)",
                                 "INPUT      | ENDPOINT(Pad One) TYPE(BUTTON 3) VALUE(0)",
                             }));
}

TEST_F(GamePadLogViewTest, FiltersSilenceTheirKindsOfLine) {
    const std::string stick = "INPUT      | ENDPOINT(Pad One) TYPE(STICK_LEFT_X) VALUE(1)";
    const std::string button = "INPUT      | ENDPOINT(Pad One) TYPE(BUTTON_A) VALUE(1)";
    const std::string axis = "INPUT      | ENDPOINT(Pad One) TYPE(AXIS 0) VALUE(0.5)";
    const std::string raw = "INPUT      | ENDPOINT(Pad One) TYPE(BUTTON 2) VALUE(1)";
    // Each case raises the same four events in one turn. Unfiltered, they come out as raw axis,
    // raw button, then the named inputs; a case lists what its filter leaves. A null setup sets no
    // filter.
    const struct {
        std::function<void(GUIGamePadLogView&)> setup;
        std::vector<std::string> lines;
    } cases[] = {
        {nullptr, {axis, raw, stick, button}},
        {[](auto& v) { v.SetLineKind(GUIGamePadLogView::INPUT_LINES, false); }, {}},
        {[](auto& v) { v.SetRawKind(GUIGamePadLogView::RAW_AXES, false); }, {raw, stick, button}},
        {[](auto& v) { v.SetRawKind(GUIGamePadLogView::RAW_BUTTONS, false); }, {axis, stick, button}},
        {[](auto& v) { v.SetInputFilter(GamePadInput::STICK_LEFT_X, false); }, {axis, raw, button}},
        {[](auto& v) {
             // None of these numbers names an input or a kind, so the calls change nothing and all
             // four lines remain.
             v.SetInputFilter(22, false);
             v.SetRawKind(5, false);
             v.SetLineKind(-1, false);
         },
         {axis, raw, stick, button}},
    };
    for (const auto& c : cases) {
        // Filters stay with a view, so each case gets a new one.
        mView = new GUIGamePadLogView(&mPads);
        if (c.setup)
            c.setup(*mView);
        mView->SetActive(true);
        PlugPadOne();
        mPads.pads[0].axes[0] = 0.5f;
        mPads.pads[0].buttons[2] = 1;
        mPads.GetState(0)->SetInput(GamePadInput::STICK_LEFT_X, 1.0f);
        mPads.GetState(0)->SetInput(GamePadInput::BUTTON_A, 1.0f);
        Turn();
        std::vector<std::string> lines = Lines(*mView);
        // The connect line is expected even when input lines are off, and erasing from an empty
        // vector would be undefined.
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin()); // the connect line
        EXPECT_EQ(lines, c.lines);
        // The old view goes first, then slot 0 is freed so that PlugPadOne can connect it anew for
        // the next case.
        mView = nullptr;
        mPads.Disconnect(0);
    }
}

TEST_F(GamePadLogViewTest, DeactivatingWritesOneDisconnectPerConnectedControllerAndDeletesTheAdapters) {
    logtest::ActiveStates watcher;
    watcher.Watch(mView->ActiveChanged);
    EXPECT_EQ(mView->GetAdapter(0), nullptr);
    mView->SetActive(true);
    // Activating an active view changes nothing: the recorded states further down hold a single
    // true for these two calls.
    mView->SetActive(true);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(mView->GetAdapter(slot), nullptr) << slot;
    EXPECT_EQ(mView->GetAdapter(4), nullptr);
    EXPECT_TRUE(Lines(*mView).empty()) << "activating writes nothing";
    PlugPadOne();
    // This filter does not hold back the line that deactivating writes. Slots 1 to 3 were never
    // connected and get no line.
    mView->SetLineKind(GUIGamePadLogView::DISCONNECT_LINES, false);
    mView->SetActive(false);
    EXPECT_EQ(Lines(*mView),
              (std::vector<std::string>{"CONNECT    | ENDPOINT(Pad One)", "DISCONNECT | ENDPOINT(Pad One)"}));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(mView->GetAdapter(slot), nullptr) << slot;
    // Again, and destroyed while active: each set of adapters goes once.
    mView->SetActive(true);
    mView->SetActive(false);
    mView->SetActive(true);
    EXPECT_EQ(watcher.states, (std::vector<bool>{true, false, true, false, true}));
    // The event belongs to the view, so the watcher has to be taken off while the view still
    // exists.
    watcher.Stop(mView->ActiveChanged);
    mView = nullptr;
}

TEST_F(GamePadLogViewTest, InputIdsOutsideTheNamedInputsAreIgnored) {
    mView->SetActive(true);
    PlugPadOne();
    // A void pointer keeps no type, so the adapter is turned into its GamePadEventAdapter base
    // first; the address of a base can differ from that of the whole object.
    void* sender = static_cast<v::GamePadEventAdapter*>(mView->GetAdapter(0));
    for (int id : {22, 99, -1}) {
        auto input = static_cast<GamePadInput::Type>(id);
        EXPECT_NO_THROW(mView->OnInput(sender, input)) << id;
    }
    auto count = GamePadInput::COUNT;
    mView->OnInput(nullptr, count); // not one of the view's adapters
    EXPECT_EQ(Lines(*mView), std::vector<std::string>{"CONNECT    | ENDPOINT(Pad One)"});
}

TEST(GamePadLogHighlighter, ColoursWholeInputNames) {
    v::SyntaxHighlightingGamePadLog highlighter;
    EXPECT_EQ(highlighter.GetName(), "GamePad");
    // An escape byte stands on both sides of a colour code: "c" with eight hex digits sets a
    // colour, "c" alone ends it.
    const std::string E = "\x1B";
    const std::string reset = E + "c" + E;
    const std::string open = E + "cFFFFFF88" + E + "(" + reset;
    const std::string close = E + "cFFFFFF88" + E + ")" + reset;
    const std::string field = E + "c66D9EFFF" + E;
    const std::string kind = E + "cEE61C9FF" + E;
    const std::string head = E + "c78C76AFF" + E + "INPUT" + reset + "      | " + field + "ENDPOINT" + reset +
                             open + "P" + close + " " + field + "TYPE" + reset + open;
    // With "BUTTON 3" only the word is coloured and the number stays plain, while "BUTTON_A" is
    // coloured whole and not just up to the underscore.
    const struct {
        std::string line;
        std::string coloured;
    } cases[] = {
        {"INPUT      | ENDPOINT(P) TYPE(BUTTON 3)", head + kind + "BUTTON" + reset + " 3" + close},
        {"INPUT      | ENDPOINT(P) TYPE(BUTTON_A)", head + kind + "BUTTON_A" + reset + close},
        {"DISCONNECT MARKER",
         E + "cFFFF00FF" + E + "DISCONNECT" + reset + " " + E + "cFFFFFF88" + E + "MARKER" + reset},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        highlighter.Highlight(line);
        EXPECT_EQ(line, c.coloured) << c.line;
    }
}

} // namespace
