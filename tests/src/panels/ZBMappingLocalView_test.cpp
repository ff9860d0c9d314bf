// The local and gamepad message editors on a small document in the editor: each change is one step
// that undo and redo show again; the source kinds reset the name; the index source of the root;
// the target menu with and without a target; the pick button; TEST runs the message at once and
// logs it without a step; the gamepad connections and target kinds; the shared menus answer the
// editor that opened them last. Widget edits are the widget's state set as the user leaves it, then
// its event; the side panel's rebuild is SetMessage.

#include "panels/ZBMappingGamePadView.h"
#include "panels/ZBMappingLocalView.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "panels/ZBMessageMenus.h"
#include "routing/ZBLocalLogSink.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"

#include "panels/ZBMessageEditor_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using paneltest::Click;
using paneltest::Fire;
using paneltest::Pick;
using paneltest::Press;
using paneltest::Step;

// Drives the two message editors through their widgets and compares three things: the message, a
// text picture of the widgets and the number of undo steps. The base fixture holds the document
// world and the value and property menus that both editors share, and each derived fixture puts
// one message into its editor. A menu choice takes two actions, a click on the button that opens
// the menu and then the menu's own event. The editors do not follow changes made behind them, so
// tests call Rebuild before they read the widgets again. The log sink collects lines for the TEST
// button.
class RecordingLocalLog : public ZBLocalLogSink {
public:
    // Reports itself active so that a writer that asks first does not skip its lines.
    bool IsActive() const override { return true; }
    void AddLine(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// The world is declared first and the menus after it, while the editors belong to the derived
// fixtures. Destruction runs the other way round, so an editor goes before the menus it was given
// by reference and before the document it edits.
class MessageEditors : public ::testing::Test {
protected:
    /// Picks the value of that name in the value menu.
    void PickValue(const std::string& name) {
        // The loop has no early exit, so with equal names the last one is highlighted. If the name
        // is missing, the highlight stays where it was, and the assertion below stops the helper
        // before a wrong item is sent.
        for (int i = 0; i < values->GetItemCount(); ++i) {
            if (values->GetItemText(i) == name)
                values->SetHighlightedItem(i);
        }
        ASSERT_EQ(values->GetItemText(values->GetHighlightedItem()), name);
        Fire(values->ItemSelected, values.get());
    }
    // Sends the path as picked without looking it up in the menu. The answer goes to whichever
    // editor opened the menu last, so a click on a name button has to come first.
    void PickProperty(std::string path) { properties->ItemPicked.Notify(properties.get(), path); }
    /// Undoes and redoes the last step, checking the widgets each time after the rebuild.

    editortest::World world;
    // The editors get a function that reads this member at each call, so they ask for the active
    // view when they need it and do not hold a copy.
    ZBEditorDocumentView* active = world.view.get();
    v::RefPtr<ZBMenuValues> values{new ZBMenuValues()};
    v::RefPtr<ZBMenuProperties> properties{new ZBMenuProperties(2)};
    // The menus the editors are handed, as the side panel hands them its context's.
    ZBMessageMenus::Ptr menus{new ZBMessageMenus(values, properties)};
};

// Starts each test with the world's button selected and its first local message shown. That
// message is aimed at the fader, which the pick tests depend on.
class LocalEditor : public MessageEditors {
protected:
    void SetUp() override {
        world.Select({world.button});
        Show(world.button, world.button->GetLocalMessages()[0]);
    }
    // Remembers what is shown so that Rebuild can hand the same pair over again. A test that
    // changes control must come through here, or Rebuild would return to the old one.
    void Show(const ZBControl::Ptr& control, const v::RefPtr<ZBLocalMessageDesc>& message) {
        shownControl = control;
        shown = message;
        editor->SetMessage(control, message);
    }
    // Passes the same message object, so this shows undone and redone states only because undo
    // restores the contents of that object and does not replace it.
    void Rebuild() { editor->SetMessage(shownControl, shown); }
    // One line of text that stands for everything the user sees, so two states can be compared
    // with a single string comparison. Flags print as 1 or 0: a visible, enabled source field
    // holding 0.25 appears as field110.25, a hidden one as field0.
    std::string Widgets() {
        std::ostringstream out;
        out << editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED)->IsChecked();
        for (const auto& row : editor->GetHeader().GetTriggerRows())
            out << " trigger" << row.row->IsVisible() << row.key->GetLabel()->GetText() << row.key->IsOn()
                << "/" << row.condition->GetSelectedText();
        out << " source " << editor->GetSourcePopup()->GetSelectedText() << " key"
            << editor->GetSourceKeyButton()->IsVisible();
        // The text of a hidden key button is left out. It may still hold an earlier name, and that
        // would make two states that look the same compare as different.
        if (editor->GetSourceKeyButton()->IsVisible())
            out << editor->GetSourceKeyButton()->GetLabel()->GetText();
        out << " field" << editor->GetSourceField()->IsVisible();
        // The same holds for the source field: its enabled flag and text count only while it can
        // be seen.
        if (editor->GetSourceField()->IsVisible())
            out << editor->GetSourceField()->IsEnabled() << editor->GetSourceField()->GetText();
        out << " target" << editor->GetTargetKeyButton()->IsEnabled()
            << editor->GetTargetKeyButton()->GetLabel()->GetText() << "/"
            << editor->GetTargetControlButton()->GetLabel()->GetText() << " pick"
            << editor->GetPickButton()->IsOn() << " scale" << editor->GetScaleMinimum()->GetValue() << ".."
            << editor->GetScaleMaximum()->GetValue() << " "
            << editor->GetConversionPopup()->GetSelectedText();
        return out.str();
    }

    // Built without a control or a message, which the editor must accept. SetUp supplies both
    // through SetMessage.
    ZBMappingLocalView::Ptr editor{
        new ZBMappingLocalView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBLocalMessageDesc>()),
        false};
    ZBControl::Ptr shownControl;
    v::RefPtr<ZBLocalMessageDesc> shown;
};

TEST_F(LocalEditor, EveryWidgetChangeIsOneStepThatUndoAndRedoShowAgain) {
    // The cases run in this order on one message and each starts from the result of the one
    // before. The source name needs the PROPERTY kind set just above it, and the constant text
    // needs the CONSTANT kind, so moving a case can break its neighbours.
    const std::vector<paneltest::StepCase<ZBLocalMessageDesc>> cases = {
        {"enabled off",
         [&] {
             v::GUICheckbox* box = editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED);
             box->SetChecked(false);
             Fire(box->Changed, box);
         },
         [](const ZBLocalMessageDesc& m) { return !m.IsEnabled(); }},
        {"trigger key", [&] { Click(editor->GetHeader().GetTriggerRows()[0].key); },
         [](const ZBLocalMessageDesc& m) { return m.GetTriggers().size() == 1; }},
        {"trigger condition", [&] { Pick(editor->GetHeader().GetTriggerRows()[0].condition, "FALL"); },
         [](const ZBLocalMessageDesc& m) {
             // Reading the first trigger relies on the trigger key case before it, which left
             // exactly one in the map.
             return m.GetTriggers().begin()->second == ZBTriggerCondition::FALL;
         }},
        {"source kind", [&] { Pick(editor->GetSourcePopup(), "PROPERTY"); },
         [](const ZBLocalMessageDesc& m) { return m.GetType() == ZBMessagePartSource::PROPERTY; }},
        {"source name",
         [&] {
             // The click makes this editor the one the property menu answers. The pick then
             // changes the name and is the only step counted for the case.
             Click(editor->GetSourceKeyButton());
             PickProperty("frame.x");
         },
         [](const ZBLocalMessageDesc& m) { return m.GetValue() == "frame.x"; }},
        {"constant source", [&] { Pick(editor->GetSourcePopup(), "CONSTANT"); },
         [](const ZBLocalMessageDesc& m) { return m.GetType() == ZBMessagePartSource::CONSTANT; }},
        {"constant text",
         [&] {
             // Setting the text alone does not tell the editor anything here. The event after it
             // is what records the change.
             editor->GetSourceField()->SetText("0.25");
             Fire(editor->GetSourceField()->TextChanged, editor->GetSourceField());
         },
         [](const ZBLocalMessageDesc& m) { return m.GetValue() == "0.25"; }},
        {"target name",
         [&] {
             Click(editor->GetTargetKeyButton());
             PickValue("touch");
         },
         [](const ZBLocalMessageDesc& m) {
             // A pick from the value menu sets the target's kind together with its name, and both
             // must come back in the same undo step.
             return m.GetDstVar() == "touch" && m.GetDstType() == ZBMessagePartSource::VALUE;
         }},
        {"scale minimum", [&] { Step(editor->GetScaleMinimum(), -2.0f); },
         [](const ZBLocalMessageDesc& m) { return m.GetScaleMin() == -2.0f; }},
        {"scale maximum", [&] { Step(editor->GetScaleMaximum(), 4.5f); },
         [](const ZBLocalMessageDesc& m) { return m.GetScaleMax() == 4.5f; }},
        {"conversion", [&] { Pick(editor->GetConversionPopup(), "STRING"); },
         [](const ZBLocalMessageDesc& m) { return m.GetConversion() == ValueType::STRING; }},
    };
    // The message is passed by reference, so every check after an undo or redo looks at the very
    // object the editor shows.
    paneltest::CheckEachIsOneStep(
        world, *shown, cases, [&] { return Widgets(); }, [&] { Rebuild(); });
}

TEST_F(LocalEditor, SourceKindsResetTheName) {
    struct Case {
        const char* kind;
        std::string value;
        bool field;
    };
    // Each kind brings its own starting name: a property begins at name, a value at the control's
    // primary value and a constant at empty text. The last column says whether the text field is
    // shown, and the key button must then be hidden, since only one of them is used at a time.
    const Case cases[] = {{"PROPERTY", "name", false},
                          {"VALUE", world.button->GetPrimaryValueName(), false},
                          {"CONSTANT", "", true}};
    for (const Case& c : cases) {
        // Each round follows the one before on the same message, so the name left by the previous
        // kind has to be replaced, not kept.
        Pick(editor->GetSourcePopup(), c.kind);
        Rebuild();
        EXPECT_EQ(shown->GetValue(), c.value) << c.kind;
        EXPECT_EQ(editor->GetSourceField()->IsVisible(), c.field) << c.kind;
        EXPECT_EQ(editor->GetSourceKeyButton()->IsVisible(), !c.field) << c.kind;
    }
    // The loop ended on CONSTANT, so this is the constant's field, which can be typed into, unlike
    // the field of an index source.
    EXPECT_TRUE(editor->GetSourceField()->IsEnabled());
    EXPECT_EQ(editor->GetSourceField()->GetText(), "");
    // A name from a menu made for another control changes nothing.
    Pick(editor->GetSourcePopup(), "VALUE");
    Rebuild();
    // Counted after the change of kind, which is a step of its own, so that only the stale pick is
    // measured.
    const int steps = world.Steps();
    Click(editor->GetSourceKeyButton());
    std::string stale = "nosuch";
    // Sent straight to the menu's event because PickValue would stop at a name the menu does not
    // list. The editor has to check the name against its own control and drop it.
    values->ItemPicked.Notify(values.get(), stale);
    EXPECT_EQ(world.Steps(), steps);
}

TEST_F(LocalEditor, AnIndexSourceOnTheRootShowsMinusOneDisabled) {
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    // The kind is set and the message added directly on the objects, so this preparation leaves no
    // undo step and involves no widget.
    message->SetType(ZBMessagePartSource::INDEX);
    world.root->GetLocalMessages().push_back(message);
    Show(world.root, message);
    EXPECT_TRUE(editor->GetSourceField()->IsVisible());
    EXPECT_FALSE(editor->GetSourceField()->IsEnabled());
    // The root is no control's child, so it has no position to show and -1 takes its place. The
    // field is disabled because an index follows from the tree and cannot be typed.
    EXPECT_EQ(editor->GetSourceField()->GetText(), "-1");
    // Without a target both target buttons are empty and disabled; the menu still sets the target.
    EXPECT_FALSE(editor->GetTargetKeyButton()->IsEnabled());
    EXPECT_FALSE(editor->GetTargetControlButton()->IsEnabled());
    EXPECT_EQ(editor->GetTargetKeyButton()->GetLabel()->GetText(), "");
    // Show changes only what the editor displays. The selection is still the button from SetUp, so
    // it is moved to the root before the edit.
    world.Select({world.root});
    Click(editor->GetTargetKeyButton());
    PickProperty("name");
    // The message had no target at all, and one pick fills in both the kind and the name.
    EXPECT_EQ(message->GetDstType(), ZBMessagePartSource::PROPERTY);
    EXPECT_EQ(message->GetDstVar(), "name");
}

TEST_F(LocalEditor, ThePickButtonStartsAndCancelsThePick) {
    ZBDocument& document = *world.document;
    // The pending pick is held by the document and belongs to one control and one message, so the
    // check names both. The button's lit state has to follow it without a Rebuild.
    Press(editor->GetPickButton());
    EXPECT_TRUE(document.IsPickingLocalTargetFor(world.button.get(), shown.get()));
    EXPECT_TRUE(editor->GetPickButton()->IsOn());
    Press(editor->GetPickButton());
    EXPECT_FALSE(document.IsPickingLocalTarget());
    EXPECT_FALSE(editor->GetPickButton()->IsOn());
    // The target control button selects the target and ends a pending pick.
    Press(editor->GetPickButton());
    // The message is aimed at the fader, so that becomes the selection. A pick left pending would
    // otherwise take the next control touched as a new target.
    Click(editor->GetTargetControlButton());
    EXPECT_FALSE(document.IsPickingLocalTarget());
    EXPECT_EQ(world.Selection().GetControls(), ZBControl::ControlList{world.fader});
}

TEST_F(LocalEditor, APickOnTheCanvasSetsTheTargetInOneStep) {
    // The undo check below expects the fader back, so the starting target is confirmed first.
    ASSERT_EQ(shown->GetTarget(), world.fader.get());
    Press(editor->GetPickButton());
    // Taken after the press, because starting a pick is not an edit. The later cancelled pick is
    // compared with this same number, which also shows that pressing the button adds nothing.
    const int steps = world.Steps();
    world.view->CompleteLocalMessagePick(world.box);
    EXPECT_FALSE(world.document->IsPickingLocalTarget());
    EXPECT_EQ(world.Steps(), steps + 1);
    // The control keeps the message object the editor shows, now aimed at the box.
    ASSERT_EQ(world.button->GetLocalMessages()[0], shown);
    EXPECT_EQ(shown->GetTarget(), world.box.get());
    Rebuild();
    EXPECT_EQ(editor->GetTargetControlButton()->GetLabel()->GetText(), "box1");
    EXPECT_FALSE(editor->GetPickButton()->IsOn());
    // Undoing takes the count from steps + 1 back to steps, which the last line of the test relies
    // on.
    world.document->GetUndoManager().Undo();
    Rebuild();
    EXPECT_EQ(shown->GetTarget(), world.fader.get());
    EXPECT_EQ(editor->GetTargetControlButton()->GetLabel()->GetText(), "fader1");
    // A pick cancelled on the canvas (nothing hit) records nothing.
    Press(editor->GetPickButton());
    // A null control means the canvas was hit where there is nothing. The pick has to end all the
    // same, with the target unchanged.
    world.view->CompleteLocalMessagePick(ZBControl::Ptr());
    EXPECT_FALSE(world.document->IsPickingLocalTarget());
    EXPECT_EQ(world.Steps(), steps);
}

TEST_F(LocalEditor, TestRunsTheMessageAtOnceAndLogsItWithoutAStep) {
    // The document's router writes to the page its context answers.
    RecordingLocalLog log;
    world.host.localLog = &log;
    // These changes bypass the editor and record no steps. With a constant 0.75 as source and the
    // value x as target, the fader's x is the one place to look for the result.
    shown->SetType(ZBMessagePartSource::CONSTANT);
    shown->SetValue("0.75");
    shown->SetDstType(ZBMessagePartSource::VALUE);
    shown->SetDstVar("x");
    // Disabled on purpose: TEST must run the message even when normal routing would leave it out.
    shown->SetEnabled(false);
    Rebuild();
    const int steps = world.Steps();
    Click(editor->GetHeader().GetTestButton());
    // Detached right after the click and before the checks, so the host is not left with a pointer
    // to a log that is about to go away.
    world.host.localLog = nullptr;
    EXPECT_FLOAT_EQ(world.fader->GetValueFloat("x"), 0.75f);
    EXPECT_FALSE(log.lines.empty());
    // Running a message changes a control's value but not the document's edit history, so the user
    // does not have to undo a trial.
    EXPECT_EQ(world.Steps(), steps);
}

// The same pattern for a gamepad message on the fader. The message is new, so the tests start from
// its default settings, among them all connections on.
class GamePadEditor : public MessageEditors {
protected:
    void SetUp() override {
        world.Select({world.fader});
        message = new ZBGamePadMessageDesc();
        // Added straight to the control's list, so creating it is not an undo step. Edits need it
        // there, since the editor is given the control and the message as a pair.
        world.fader->GetGamePadMessages().push_back(message);
        editor->SetMessage(world.fader, message);
    }
    void Rebuild() { editor->SetMessage(world.fader, message); }
    // Takes the view as a parameter, so it reads whichever editor it is handed. With no connection
    // chosen, the connection part reads all0: followed by a 0 for each button.
    static std::string Widgets(const ZBMappingGamePadView& view) {
        std::ostringstream out;
        out << view.GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED)->IsChecked() << " all"
            << view.GetHeader().GetAllConnectionsButton()->IsOn() << ":";
        for (v::GUIButton* button : view.GetHeader().GetConnectionButtons())
            out << button->IsOn();
        out << " " << view.GetInputPopup()->GetSelectedText() << " "
            << view.GetTargetKindPopup()->GetSelectedText() << " "
            << view.GetTargetNameButton()->GetLabel()->GetText() << " " << view.GetScaleMinimum()->GetValue()
            << ".." << view.GetScaleMaximum()->GetValue() << " "
            << view.GetConversionPopup()->GetSelectedText();
        return out.str();
    }

    v::RefPtr<ZBGamePadMessageDesc> message;
    ZBMappingGamePadView::Ptr editor{
        new ZBMappingGamePadView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBGamePadMessageDesc>()),
        false};
};

TEST_F(GamePadEditor, EveryWidgetChangeIsOneStepThatUndoAndRedoShowAgain) {
    // As with the local editor, the cases build on each other. The first connection click starts
    // from all connections on, and the target name case needs the PROPERTY kind chosen before it.
    const std::vector<paneltest::StepCase<ZBGamePadMessageDesc>> cases = {
        {"enabled off",
         [&] {
             v::GUICheckbox* box = editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED);
             box->SetChecked(false);
             Fire(box->Changed, box);
         },
         [](const ZBGamePadMessageDesc& m) { return !m.IsEnabled(); }},
        {"connection 2", [&] { Click(editor->GetHeader().GetConnectionButtons()[1]); },
         [](const ZBGamePadMessageDesc& m) { return m.GetConnections().ToString(false) == "0100"; }},
        {"all connections", [&] { Click(editor->GetHeader().GetAllConnectionsButton()); },
         [](const ZBGamePadMessageDesc& m) { return m.GetConnections() == ZBConnectionBits<4>::All(); }},
        {"input", [&] { Pick(editor->GetInputPopup(), "STICK_LEFT_Y"); },
         [](const ZBGamePadMessageDesc& m) { return m.GetType() == v::GamePadInput::STICK_LEFT_Y; }},
        {"target kind", [&] { Pick(editor->GetTargetKindPopup(), "PROPERTY"); },
         [](const ZBGamePadMessageDesc& m) {
             // Changing the kind also resets the name, and both parts belong to one step. Two
             // steps would let an undo leave a property kind with a value's name.
             return m.GetTargetType() == ZBMessagePartSource::PROPERTY && m.GetTargetVar() == "name";
         }},
        {"target name",
         [&] {
             Click(editor->GetTargetNameButton());
             PickProperty("frame.w");
         },
         [](const ZBGamePadMessageDesc& m) { return m.GetTargetVar() == "frame.w"; }},
        {"scale minimum", [&] { Step(editor->GetScaleMinimum(), 0.5f); },
         [](const ZBGamePadMessageDesc& m) { return m.GetScaleMin() == 0.5f; }},
        {"scale maximum", [&] { Step(editor->GetScaleMaximum(), 7.0f); },
         [](const ZBGamePadMessageDesc& m) { return m.GetScaleMax() == 7.0f; }},
        {"conversion", [&] { Pick(editor->GetConversionPopup(), "INTEGER"); },
         [](const ZBGamePadMessageDesc& m) { return m.GetConversion() == ValueType::INTEGER; }},
    };
    paneltest::CheckEachIsOneStep(
        world, *message, cases, [&] { return Widgets(*editor); }, [&] { Rebuild(); });
    // Each case ends with its change redone, so after the whole list the picked name and input are
    // still in the message. Later cases did not disturb the earlier ones.
    EXPECT_EQ(message->GetTargetVar(), "frame.w");
    EXPECT_EQ(message->GetType(), v::GamePadInput::STICK_LEFT_Y);
}

TEST_F(GamePadEditor, ConnectionButtonsLeaveOneOrNoneOn) {
    EXPECT_TRUE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
    const int steps = world.Steps();
    // All connections are on already, so this click would change nothing and must not leave an
    // empty step for the user to undo.
    Click(editor->GetHeader().GetAllConnectionsButton());
    EXPECT_EQ(world.Steps(), steps);
    // The pointer is used again after two calls of Rebuild, so SetMessage has to update the
    // existing buttons and not create new ones.
    v::GUIButton* third = editor->GetHeader().GetConnectionButtons()[2];
    Click(third);
    Rebuild();
    EXPECT_EQ(message->GetConnections().ToString(false), "0010");
    EXPECT_TRUE(third->IsOn());
    EXPECT_FALSE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
    // A click on the one connection that is on turns it off, taking 0010 to none. It does not fall
    // back to all connections.
    Click(third);
    Rebuild();
    EXPECT_EQ(message->GetConnections(), ZBConnectionBits<4>::None());
    for (v::GUIButton* button : editor->GetHeader().GetConnectionButtons())
        EXPECT_FALSE(button->IsOn());
    EXPECT_FALSE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
}

TEST_F(GamePadEditor, TargetKindsResetTheNameAndTheMenusAnswerTheLastOpener) {
    // The name goes from name for a property to the fader's primary value for VALUE, so neither
    // kind keeps a name that belongs to the other.
    Pick(editor->GetTargetKindPopup(), "PROPERTY");
    EXPECT_EQ(message->GetTargetVar(), "name");
    Pick(editor->GetTargetKindPopup(), "VALUE");
    EXPECT_EQ(message->GetTargetVar(), world.fader->GetPrimaryValueName());
    Rebuild();

    v::RefPtr<ZBGamePadMessageDesc> second(new ZBGamePadMessageDesc());
    world.fader->GetGamePadMessages().push_back(second);
    // A second editor on the same control and the same menus but with its own message. Only the
    // message tells the two apart, so a pick sent to the wrong editor shows up at once.
    ZBMappingGamePadView::Ptr other(new ZBMappingGamePadView(
                                        0, *menus, [this] { return active; }, world.fader, second),
                                    false);
    // Both editors open the shared value menu in turn. The second click has to replace the first
    // editor as receiver, not add to it, or one pick would change both messages.
    Click(editor->GetTargetNameButton());
    Click(other->GetTargetNameButton());
    // Copied before the pick, because the first message must still have this name afterwards,
    // whatever the fader's primary value is called.
    const std::string first = message->GetTargetVar();
    PickValue("touch");
    EXPECT_EQ(second->GetTargetVar(), "touch");
    EXPECT_EQ(message->GetTargetVar(), first);
}

} // namespace
