// The OSC message editor on a small document in the editor, inside a windowless GUI: each change
// is one step that undo and redo show again; parts come from the shared add-part menu with the
// conversion and scale their kind gives; a bubble click selects without a step and undo brings the
// selection back; deleting and dragging parts; the menu answers the editor that opened it last and
// opens under the address's button. Widget edits are the widget's state set as the user leaves it,
// then its event; the side panel's rebuild is SetMessage.

#include "panels/ZBMappingOSCView.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorView.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "panels/ZBMessageMenus.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIBubbleView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPopup.h"

#include "panels/ZBMessageEditor_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

using paneltest::Click;
using paneltest::Fire;
using paneltest::Pick;
using paneltest::Press;
using paneltest::Step;

// Checks the OSC message editor against the message it edits and the document's step count. The
// fixture puts one editor for the fader's first message into the GUI, with the add-part, value and
// property menus it uses. A test sets a widget and fires its event, the editor writes to the
// message through the view its callback returns, and Rebuild hands the same message back so that
// the widgets can be compared. The helpers that add parts first click a "+" button, because that
// click tells the shared menu which list and editor to answer.
class OSCEditor : public g2dtest::RecordingTest {
protected:
    // The editor is built with neither control nor message, so the closing Show call is what binds
    // it to the fader's first message. A null GUI ends the set-up at the assertion.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        world.host.gui = gui;
        // The window carries the world's context: the feedback warning reads its settings.
        gui->SetContext(&world.host);
        values = new ZBMenuValues();
        properties = new ZBMenuProperties(2);
        menus = new ZBMessageMenus(values, properties);
        // The callback reads active each time it runs rather than copying it, so a test that sets
        // the member to null later changes what this editor sees.
        editor = new ZBMappingOSCView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBOSCMessageDesc>());
        editor->SetFrame({0.0f, 0.0f, 300.0f, 600.0f});
        gui->AddView(editor.get());
        world.Select({world.fader});
        Show(world.fader, 0);
    }
    // Popups close and the editor leaves the GUI before its pointer is dropped. The context is
    // cleared because the world is declared after the display and so is destroyed first, which
    // would leave the GUI with a pointer into a dead object.
    void TearDown() override {
        gui->ClosePopups();
        gui->RemoveView(editor.get());
        editor = nullptr;
        gui->SetContext(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    void Show(const ZBControl::Ptr& control, std::size_t index) {
        shownControl = control;
        shown = control->GetOSCMessages()[index];
        editor->SetMessage(shownControl, shown);
    }
    void Rebuild() { editor->SetMessage(shownControl, shown); }
    void Layout() {
        for (int pass = 0; pass < 6; ++pass)
            editor->LayoutIfNeeded();
    }

    /// Opens the add-part menu from a "+" and chooses the plain item of that name.
    void Add(ZBMappingOSCView& on, bool arguments, const std::string& item) {
        // The click comes first: it sets which list and which editor the shared menu will serve,
        // so a choice made without it would go to the previous opener.
        Click(arguments ? on.GetArgumentAddButton() : on.GetPathAddButton());
        v::GUIMenu* menu = menus->GetAddPartMenu();
        for (int i = 0; i < menu->GetItemCount(); ++i) {
            if (menu->GetItemName(i) == item)
                menu->SetHighlightedItem(i);
        }
        // An absent name would leave the highlight on some other item, and firing then would add
        // the wrong part. The assertion returns from this helper only, so the calling test goes on
        // after the failure.
        ASSERT_EQ(menu->GetItemName(menu->GetHighlightedItem()), item);
        Fire(menu->ItemSelected, menu);
    }
    /// Opens the add-part menu and picks a name in its value submenu.
    void AddValue(bool arguments, const std::string& name) {
        // Unlike in Add, an unknown name is not an error here: the highlight stays as the opening
        // left it and the event still fires, which the check with unknown names relies on.
        Click(arguments ? editor->GetArgumentAddButton() : editor->GetPathAddButton());
        for (int i = 0; i < values->GetItemCount(); ++i) {
            if (values->GetItemText(i) == name)
                values->SetHighlightedItem(i);
        }
        Fire(values->ItemSelected, values.get());
    }
    void AddProperty(bool arguments, std::string path) {
        Click(arguments ? editor->GetArgumentAddButton() : editor->GetPathAddButton());
        properties->ItemPicked.Notify(properties.get(), path);
    }
    void SelectBubble(v::GUIBubbleView* bubbles, int index) {
        bubbles->SetSelectedIndex(index);
        Fire(bubbles->SelectionChanged, bubbles);
    }
    void Delete(v::GUIBubbleView* bubbles, int index) { bubbles->DeleteRequested.Notify(bubbles, index); }
    // The pair holds the old place and the place after the move: 2 to 0 turns constant, i, third
    // into third, constant, i.
    void Move(v::GUIBubbleView* bubbles, int from, int to) {
        std::pair<int, int> move(from, to);
        bubbles->BubbleMoved.Notify(bubbles, move);
    }

    // Puts the state of the editor's widgets into one string, so that before and after an edit can
    // be compared at once. A list with one selected constant reads [constant,]0, a visible
    // constant row holding hello reads constant1hello, and a hidden one constant0. An edit whose
    // effect shows in none of these widgets fails the step check, which wants the string to
    // change.
    std::string Widgets() {
        std::ostringstream out;
        const ZBMessageHeaderRows& header = editor->GetHeader();
        for (int flag = 0; flag < ZBMessageHeaderRows::FLAG_COUNT; ++flag)
            out << header.GetFlagBox(static_cast<ZBMessageHeaderRows::Flag>(flag))->IsChecked();
        out << " all" << header.GetAllConnectionsButton()->IsOn() << ":";
        for (v::GUIButton* button : header.GetConnectionButtons())
            out << button->IsOn();
        for (const auto& row : header.GetTriggerRows())
            out << " trigger" << row.row->IsVisible() << row.key->IsOn() << "/"
                << row.condition->GetSelectedText();
        for (v::GUIBubbleView* bubbles : {editor->GetPathBubbles(), editor->GetArgumentBubbles()}) {
            out << " [";
            for (const std::string& text : bubbles->GetBubbles())
                out << text << ",";
            out << "]" << bubbles->GetSelectedIndex();
        }
        // Hidden rows keep whatever they showed last.
        out << " constant" << editor->GetConstantRow()->IsVisible();
        if (editor->GetConstantRow()->IsVisible())
            out << editor->GetConstantField()->GetText();
        out << " scale" << editor->GetScaleRow()->IsVisible();
        if (editor->GetScaleRow()->IsVisible())
            out << editor->GetScaleMinimum()->GetValue() << ".." << editor->GetScaleMaximum()->GetValue();
        out << " conversion" << editor->GetConversionRow()->IsVisible();
        if (editor->GetConversionRow()->IsVisible())
            out << editor->GetConversionPopup()->GetSelectedText();
        return out.str();
    }
    std::vector<std::string> Texts(const std::vector<ZBOSCMessagePart>& parts) {
        std::vector<std::string> texts;
        for (const ZBOSCMessagePart& part : parts)
            texts.push_back(part.GetText());
        return texts;
    }

    guitest::WindowlessDisplay<600, 800> display;
    v::GUI* gui = nullptr;
    editortest::World world;
    // Refers into world, so it must be declared after it; the same holds for active, which takes
    // its first value from the world's view.
    editortest::TestContext& settings = world.host;
    ZBEditorDocumentView* active = world.view.get();
    v::RefPtr<ZBMenuValues> values;
    v::RefPtr<ZBMenuProperties> properties;
    ZBMessageMenus::Ptr menus;
    ZBMappingOSCView::Ptr editor;
    ZBControl::Ptr shownControl;
    // Undo and redo have to restore the contents of this same object, since the tests go on
    // reading it after both without fetching it from the control again.
    v::RefPtr<ZBOSCMessageDesc> shown;
};

TEST_F(OSCEditor, EveryWidgetChangeIsOneStepThatUndoAndRedoShowAgain) {
    // The order of the cases matters, as each works on what the earlier ones left. A newly added
    // part is selected, so the constant text and conversion edits reach the added argument, and
    // both scale edits the index in the path. By the time of the move the arguments are the
    // original one, hello and x, so moving 1 to 0 brings hello to the front.
    const std::vector<paneltest::StepCase<ZBOSCMessageDesc>> cases = {
        {"send off",
         [&] {
             v::GUICheckbox* box = editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::SEND);
             box->SetChecked(false);
             Fire(box->Changed, box);
         },
         [](const ZBOSCMessageDesc& d) { return !d.IsSend(); }},
        {"connection 4", [&] { Click(editor->GetHeader().GetConnectionButtons()[3]); },
         [](const ZBOSCMessageDesc& d) { return d.GetConnections().ToString(false) == "0001000000"; }},
        {"trigger key off", [&] { Click(editor->GetHeader().GetTriggerRows()[0].key); },
         [](const ZBOSCMessageDesc& d) { return d.GetTriggers().empty(); }},
        {"constant argument", [&] { Add(*editor, true, "constant"); },
         [](const ZBOSCMessageDesc& d) { return d.GetArguments().back().value == "constant"; }},
        {"constant text",
         [&] {
             editor->GetConstantField()->SetText("hello");
             Fire(editor->GetConstantField()->TextChanged, editor->GetConstantField());
         },
         [](const ZBOSCMessageDesc& d) { return d.GetArguments().back().value == "hello"; }},
        {"conversion",
         [&] {
             editor->GetConversionPopup()->SelectItemByText("INTEGER");
             Fire(editor->GetConversionPopup()->SelectionChanged, editor->GetConversionPopup());
         },
         [](const ZBOSCMessageDesc& d) { return d.GetArguments().back().conversion == ValueType::INTEGER; }},
        {"index path part", [&] { Add(*editor, false, "index"); },
         [](const ZBOSCMessageDesc& d) { return d.GetPath().back().type == ZBMessagePartSource::INDEX; }},
        {"scale minimum",
         [&] {
             editor->GetScaleMinimum()->SetValue(-3.5f);
             Fire(editor->GetScaleMinimum()->ValueChanged, editor->GetScaleMinimum());
         },
         [](const ZBOSCMessageDesc& d) { return d.GetPath().back().scaleMin == -3.5f; }},
        {"scale maximum",
         [&] {
             editor->GetScaleMaximum()->SetValue(9.0f);
             Fire(editor->GetScaleMaximum()->ValueChanged, editor->GetScaleMaximum());
         },
         [](const ZBOSCMessageDesc& d) { return d.GetPath().back().scaleMax == 9.0f; }},
        {"value argument", [&] { AddValue(true, "x"); },
         [](const ZBOSCMessageDesc& d) { return d.GetArguments().back().value == "x"; }},
        {"move argument", [&] { Move(editor->GetArgumentBubbles(), 1, 0); },
         [](const ZBOSCMessageDesc& d) { return d.GetArguments().front().value == "hello"; }},
        {"delete path part", [&] { Delete(editor->GetPathBubbles(), 0); },
         [](const ZBOSCMessageDesc& d) { return d.GetSelectedIndex() == -1; }},
    };
    paneltest::CheckEachIsOneStep(
        world, *shown, cases, [&] { return Widgets(); }, [&] { Rebuild(); });
}

TEST_F(OSCEditor, AddedPartsTakeTheConversionAndRowsOfTheirKind) {
    // Clearing the lists directly bypasses the editor, so Rebuild has to follow before the widgets
    // match; the first part added to each list then lands at index 0.
    shown->GetPath().clear();
    shown->GetArguments().clear();
    Rebuild();
    Add(*editor, false, "constant");
    Rebuild();
    EXPECT_EQ(editor->GetPathBubbles()->GetBubbles(), std::vector<std::string>{"constant"});
    EXPECT_EQ(editor->GetPathBubbles()->GetSelectedIndex(), 0);
    EXPECT_TRUE(editor->GetConstantRow()->IsVisible());
    EXPECT_EQ(editor->GetConstantField()->GetText(), "constant");
    EXPECT_FALSE(editor->GetScaleRow()->IsVisible());
    EXPECT_FALSE(editor->GetConversionRow()->IsVisible());

    Add(*editor, true, "constant");
    Rebuild();
    EXPECT_EQ(editor->GetArgumentBubbles()->GetSelectedIndex(), 0);
    // Both lists share one selected part: choosing in the arguments clears the path's bubble to
    // -1.
    EXPECT_EQ(editor->GetPathBubbles()->GetSelectedIndex(), -1);
    EXPECT_TRUE(editor->GetConstantRow()->IsVisible());
    EXPECT_TRUE(editor->GetConversionRow()->IsVisible());
    EXPECT_EQ(editor->GetConversionPopup()->GetSelectedText(), "STRING");

    Add(*editor, true, "index");
    Rebuild();
    // This reference points into the argument list, so it must not be read after the next add,
    // which may move the elements.
    const ZBOSCMessagePart& index = shown->GetArguments().back();
    EXPECT_EQ(index.GetText(), "i");
    EXPECT_EQ(index.conversion, ValueType::INTEGER);
    EXPECT_EQ(index.scaleMin, 1.0f);
    EXPECT_EQ(index.scaleMax, 2.0f);
    EXPECT_TRUE(editor->GetScaleRow()->IsVisible());
    EXPECT_FALSE(editor->GetConstantRow()->IsVisible());

    AddValue(true, "x");
    Rebuild();
    EXPECT_EQ(shown->GetArguments().back().conversion, ValueType::FLOAT);
    EXPECT_TRUE(editor->GetScaleRow()->IsVisible());

    AddProperty(true, "color");
    Rebuild();
    EXPECT_EQ(shown->GetArguments().back().conversion, ValueType::STRING);
    EXPECT_FALSE(editor->GetScaleRow()->IsVisible());
    AddProperty(true, "color.r");
    Rebuild();
    EXPECT_EQ(shown->GetArguments().back().conversion, ValueType::FLOAT);

    // Names from menus made for another control change nothing.
    const int steps = world.Steps();
    AddValue(true, "nosuch");
    AddProperty(true, "nosuch");
    EXPECT_EQ(world.Steps(), steps);
    // Five is constant, index, x, color and color.r; neither unknown name added a sixth.
    EXPECT_EQ(shown->GetArguments().size(), 5u);
}

TEST_F(OSCEditor, ABubbleClickSelectsWithoutAStepAndUndoBringsTheSelectionBack) {
    shown->GetArguments().clear();
    Rebuild();
    Add(*editor, true, "constant");
    Rebuild();
    Add(*editor, true, "index");
    Rebuild();
    ASSERT_FALSE(shown->GetPath().empty());
    const int steps = world.Steps();
    SelectBubble(editor->GetPathBubbles(), 0);
    EXPECT_EQ(world.Steps(), steps);
    EXPECT_EQ(editor->GetArgumentBubbles()->GetSelectedIndex(), -1);
    // The message keeps its selection as a flag for the list and an index, so this click has to
    // change both, from argument 1 to path part 0.
    EXPECT_FALSE(shown->IsSelectedIsArgument());
    EXPECT_EQ(shown->GetSelectedIndex(), 0);
    EXPECT_TRUE(editor->GetConstantRow()->IsVisible());
    EXPECT_EQ(editor->GetConstantField()->GetText(), shown->GetPath()[0].value);

    SelectBubble(editor->GetArgumentBubbles(), 1);
    // No Rebuild lies between the click and this edit, so the selection has to reach the message
    // at once for the new maximum to land on argument 1.
    editor->GetScaleMaximum()->SetValue(5.0f);
    Fire(editor->GetScaleMaximum()->ValueChanged, editor->GetScaleMaximum());
    Rebuild();
    // Moves the selection away after the step, so that the undo has something to bring back: the
    // step was made with argument 1 selected, and that is where it must return.
    SelectBubble(editor->GetPathBubbles(), 0);
    world.document->GetUndoManager().Undo();
    Rebuild();
    EXPECT_TRUE(shown->IsSelectedIsArgument());
    EXPECT_EQ(shown->GetSelectedIndex(), 1);
    EXPECT_EQ(editor->GetArgumentBubbles()->GetSelectedIndex(), 1);
    EXPECT_EQ(editor->GetPathBubbles()->GetSelectedIndex(), -1);
}

TEST_F(OSCEditor, DeletingAndDraggingParts) {
    shown->GetArguments().clear();
    Rebuild();
    // Three adds without a Rebuild between them: each has to append to the message itself,
    // whatever the widgets still show. The last is selected, so the text set next goes to the
    // third part.
    for (const char* item : {"constant", "index", "constant"})
        Add(*editor, true, item);
    Rebuild();
    editor->GetConstantField()->SetText("third");
    Fire(editor->GetConstantField()->TextChanged, editor->GetConstantField());
    Rebuild();
    const std::vector<std::string> order = Texts(shown->GetArguments());
    ASSERT_EQ(order, (std::vector<std::string>{"constant", "i", "third"}));

    const int steps = world.Steps();
    Move(editor->GetArgumentBubbles(), 2, 0);
    Rebuild();
    EXPECT_EQ(Texts(shown->GetArguments()), (std::vector<std::string>{"third", "constant", "i"}));
    EXPECT_EQ(editor->GetArgumentBubbles()->GetSelectedIndex(), 0);
    EXPECT_EQ(world.Steps(), steps + 1);
    world.document->GetUndoManager().Undo();
    Rebuild();
    EXPECT_EQ(Texts(shown->GetArguments()), order);
    EXPECT_EQ(editor->GetArgumentBubbles()->GetSelectedIndex(), 2);

    // The selected part, by the Delete key's request.
    SelectBubble(editor->GetArgumentBubbles(), 1);
    Delete(editor->GetArgumentBubbles(), editor->GetArgumentBubbles()->GetSelectedIndex());
    Rebuild();
    EXPECT_EQ(Texts(shown->GetArguments()), (std::vector<std::string>{"constant", "third"}));
    // Nothing is selected after a deletion, not even a neighbour, so the three rows for a part's
    // details are all hidden.
    EXPECT_EQ(shown->GetSelectedIndex(), -1);
    EXPECT_FALSE(editor->GetConstantRow()->IsVisible());
    EXPECT_FALSE(editor->GetScaleRow()->IsVisible());
    EXPECT_FALSE(editor->GetConversionRow()->IsVisible());
    const int after = world.Steps();
    Delete(editor->GetArgumentBubbles(), -1);
    EXPECT_EQ(world.Steps(), after);

    // The Delete and Backspace keys (on release) remove the selected bubble's part.
    for (const int key : {v::Key::DELETE, v::Key::BACKSPACE}) {
        // Two parts are left, constant and third, so each key finds one at index 0 and the list
        // goes from 2 to 1 to 0.
        SelectBubble(editor->GetArgumentBubbles(), 0);
        const std::size_t count = shown->GetArguments().size();
        v::Display::KeyEventData release;
        release.key = key;
        EXPECT_TRUE(editor->GetArgumentBubbles()->OnKey(release)) << key;
        Rebuild();
        EXPECT_EQ(shown->GetArguments().size(), count - 1) << key;
        EXPECT_EQ(shown->GetSelectedIndex(), -1) << key;
    }
    EXPECT_EQ(world.Steps(), after + 2);
}

TEST_F(OSCEditor, TheMenuOpensUnderTheAddressButtonAndAnswersTheLastOpener) {
    Layout();
    Click(editor->GetArgumentAddButton());
    v::GUIMenu* menu = menus->GetAddPartMenu();
    ASSERT_EQ(gui->GetPopups(), std::vector<v::GUIView*>{menu});
    // The arguments button was clicked, yet the menu is expected under the path button, so its
    // name has to tell which list will receive the part.
    v::GUIButton* add = editor->GetPathAddButton();
    const glm::vec2 below = add->ConvertToGUI({add->GetFrame().x, add->GetFrame().y + add->GetFrame().h});
    EXPECT_EQ(menu->GetFrame().y, below.y);
    EXPECT_EQ(menu->GetName(), "arguments");
    gui->ClosePopups();

    // A second message with its own editor: the menu it opened changes only its message.
    ZBControlFactory::AddOSCMessage(world.fader);
    v::RefPtr<ZBOSCMessageDesc> second = world.fader->GetOSCMessages()[1];
    ZBMappingOSCView::Ptr other(new ZBMappingOSCView(
                                    0, *menus, [this] { return active; }, world.fader, second),
                                false);
    const std::size_t firstCount = shown->GetPath().size();
    const std::size_t secondCount = second->GetPath().size();
    Add(*other, false, "constant");
    // The first editor opened the menu earlier, for its arguments. If that target had stayed, the
    // part would go to the wrong message.
    EXPECT_EQ(shown->GetPath().size(), firstCount);
    EXPECT_EQ(second->GetPath().size(), secondCount + 1);
}

TEST_F(OSCEditor, CheckingFeedbackShowsTheWarningUnlessItIsOff) {
    v::GUICheckbox* box = editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::FEEDBACK);
    settings.Config().SetBool("editor.warn.feedback", false);
    box->SetChecked(true);
    Fire(box->Changed, box);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_TRUE(shown->IsFeedback());
    Rebuild();
    box->SetChecked(false);
    Fire(box->Changed, box);
    Rebuild();
    settings.Config().SetBool("editor.warn.feedback", true);
    box->SetChecked(true);
    Fire(box->Changed, box);
    ASSERT_NE(ZBEditorView::GetFeedbackWarning(), nullptr);
    EXPECT_EQ(gui->GetModalView(), ZBEditorView::GetFeedbackWarning());
    // The flag is stored while the warning is still open, so the dialog informs and does not ask
    // for permission.
    EXPECT_TRUE(shown->IsFeedback());
    // TearDown closes popups but not a modal view, so the test has to do it.
    gui->CloseModal(gui->GetModalView());
}

// An edit from elsewhere (the MCP server, the editor network, a script) rebuilds the side panel: a
// field of the shown message being typed in keeps its text, and leaving it commits that text.
TEST_F(OSCEditor, AnEditFromElsewhereLeavesTypingInTheShownPartsFields) {
    Add(*editor, true, "constant");
    Rebuild();
    Layout();
    v::GUITextField* constant = editor->GetConstantField();
    ASSERT_TRUE(editor->GetConstantRow()->IsVisible());
    v::GUITextField* minimum = editor->GetScaleMinimum()->GetTextField();
    for (v::GUITextField* field : {constant, minimum}) {
        gui->SetFocus(field);
        ASSERT_TRUE(field->IsFocused());
        field->MoveToEndOfDocument();
        gui->OnDisplayText("7");
        const std::string typed = field->GetText();
        // The edit goes to another control, and the typed text in the tag makes it a different
        // value in each round.
        world.view->SetControlStringProperty(world.button, "tag", "elsewhere" + typed);
        Rebuild();
        EXPECT_EQ(field->GetText(), typed);
        // Losing focus commits the text. The Rebuild after it reads from the message again, so a
        // lost commit would show as the old text.
        gui->SetFocus(nullptr);
        Rebuild();
        EXPECT_EQ(field->GetText(), typed);
    }
    EXPECT_EQ(shown->GetArguments().back().value, "constant7");
}

TEST_F(OSCEditor, NoActiveViewChangesNothing) {
    active = nullptr;
    // A copy, because shown points at the live message and comparing it with itself would prove
    // nothing.
    const ZBOSCMessageDesc before(*shown);
    const int steps = world.Steps();
    Add(*editor, true, "constant");
    Click(editor->GetHeader().GetConnectionButtons()[0]);
    EXPECT_EQ(world.Steps(), steps);
    EXPECT_EQ(*shown, before);
}

} // namespace
