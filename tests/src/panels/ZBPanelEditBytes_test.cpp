// Every kind of edit the side panel and its message editors make, through their widgets as the user
// leaves them, on a document in the editor: each is one step, after which undo gives back exactly
// the bytes the document saves before it, and redo exactly the bytes it saves after.

#include "panels/ZBEditorPanel.h"

#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBUIText.h"
#include "panels/ZBEditorPanelDocument.h"
#include "panels/ZBEditorPanelMapping.h"
#include "panels/ZBEditorPanelScript.h"
#include "panels/ZBEditorPanelScriptInclude.h"
#include "panels/ZBEditorPanelScriptIncludeView.h"
#include "panels/ZBEditorPanelValues.h"
#include "panels/ZBMappingGamePadView.h"
#include "panels/ZBMappingLocalView.h"
#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBPanelControlPages.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIBubbleView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUIPopup.h"
#include "views/ZBScriptEditorView.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using P = ZBEditorPanel;
using paneltest::Click;
using paneltest::Fire;
using paneltest::Pick;
using paneltest::Step;

// Drives the panel's widgets from a table of edits and checks how the saved document text changes
// around each one. The set-up prepares a document whose controls have the rows the table needs,
// then shows a real panel on the window. The helpers find a widget by section, row, value key or
// message kind, put a new state into it and fire the event its listeners wait for. The test's loop
// selects controls, runs one edit and compares the bytes across undo and redo. All cases share one
// document and one panel, so an edit stays in place for the cases after it.
class PanelEditBytes : public paneltest::SectionFixture {
protected:
    // The base set-up must come first, since it creates the world and the GUI used here. The
    // document is completed before the panel is built, and the panel is laid out last, so the
    // first case finds finished rows.
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        // With the grid selected, cases reach the "Centered" row of the fader section and the
        // value "x", so its cells have to be faders before the panel reads them.
        world->grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::FADER));
        world->grid->UpdateGrid();
        label = editortest::Add(world->root, ZBControlType::LABEL, "label1", {300, 10, 60, 30});
        // The fader needs a gamepad message of its own, because the gamepad cases edit row 0 of
        // that list.
        world->view->AddGamePadMessageToControl(world->fader,
                                                ZBControlFactory::CreateGamePadMessage(world->fader));
        panel = new ZBEditorPanel(world->host, Source());
        // Place gives the view a height of 590, so the taller frame below has to be set after it;
        // in the other order the 6000 would be overwritten. The extra Render lays the rows out
        // again at the new height.
        Place(panel.get());
        panel->SetFrame({0.0f, 0.0f, 250.0f, 6000.0f});
        Render();
    }
    // Gives up the fixture's own reference to the panel first. The base then takes the view off
    // the GUI and drops its reference while the world still exists, and destroys the world after
    // that.
    void TearDown() override {
        panel = nullptr;
        paneltest::SectionFixture::TearDown();
    }
    // Writes the live document anew at each call, so two results can be compared as whole strings:
    // a difference in any attribute shows up.
    std::string Bytes() const { return ZBDocumentLoader::WriteDocument(*world->document, false); }
    // The text with every control's id left out.
    static std::string WithoutIDs(const std::string& text) {
        // Matches up to the next single quote, so ID='a1' and ID='b2' both become ID='' and
        // compare equal. The pattern has no left boundary, so an attribute whose name merely ends
        // in ID is blanked as well. Being static, it is compiled once.
        static const std::regex id("ID='[^']*'");
        return std::regex_replace(text, id, "ID=''");
    }

    // The value widget of a row of a section, or the widget of the index inside a two-widget row.
    template <typename T>
    T* Row(P::Section section, const std::string& row, int index = -1) const {
        // With index -1 the row's "value" view itself is returned; 0 or 1 takes that child of it.
        // A missing row or a widget of another type records a failure and gives null, which
        // callers don't check.
        return paneltest::RowWidget<T>(*panel->GetSection(section), row, index);
    }
    template <typename Editor>
    Editor* MessageEditor(ZBEditorPanelMapping::Kind kind) const {
        // The static cast relies on the messages section being the mapping one, whereas the
        // dynamic cast tests that the row's content is the expected editor. Row 0 is the selected
        // control's first message of the kind. EXPECT doesn't stop the case, so null can reach the
        // caller.
        auto* mapping = static_cast<ZBEditorPanelMapping*>(panel->GetSection(P::MESSAGES));
        auto* editor = dynamic_cast<Editor*>(mapping->GetList(kind)->GetPanelContent(0));
        EXPECT_NE(editor, nullptr) << kind;
        return editor;
    }
    // Finds the row by its key among the visible ones. Without a match it records a failure and
    // returns row 0, so that the caller still has a row to work on and the message names the
    // missing key.
    ZBEditorPanelValue* Value(const std::string& key) const {
        auto* values = static_cast<ZBEditorPanelValues*>(panel->GetSection(P::VALUES));
        // Hidden panels are passed over even when their key matches, since a user couldn't edit
        // them.
        for (size_t i = 0; i < values->GetList()->GetPanelCount(); ++i)
            if (values->GetList()->GetPanel(i)->IsVisible() && values->GetRow(i)->GetKey() == key)
                return values->GetRow(i);
        ADD_FAILURE() << "no value " << key;
        return values->GetRow(0);
    }
    ZBEditorPanelScriptIncludeView* SharedScript() const {
        auto* shared = static_cast<ZBEditorPanelScriptInclude*>(panel->GetSection(P::SHARED_SCRIPTS));
        return shared->GetRow(0);
    }
    ZBEditorPanelPage* Page() const {
        auto* pages = static_cast<ZBPanelControlPages*>(panel->GetSection(P::SELECTED_PAGES));
        return pages->GetEditor(0);
    }

    // Looks the editor up at each call instead of keeping a pointer, because the panel rebuilds
    // its sections after a step and an editor kept from an earlier case could be out of date.
    ZBMappingOSCView* OSC() const { return MessageEditor<ZBMappingOSCView>(ZBEditorPanelMapping::OSC); }
    ZBMappingMIDIView* MIDI() const { return MessageEditor<ZBMappingMIDIView>(ZBEditorPanelMapping::MIDI); }
    // A part of the kind added through the "+" of an OSC editor's address or arguments: the
    // editor's row is opened, so that its menu can show below the "+".
    void AddPart(bool arguments, const std::string& item) {
        auto* mapping = static_cast<ZBEditorPanelMapping*>(panel->GetSection(P::MESSAGES));
        panel->GetSectionList()->SetPanelOpen(P::MESSAGES, true, false);
        mapping->GetList(ZBEditorPanelMapping::OSC)->SetPanelOpen(0, true, false);
        // Lays out the section and the row just opened, so that the button has its place before it
        // is clicked.
        Render();
        Click(arguments ? OSC()->GetArgumentAddButton() : OSC()->GetPathAddButton());
        auto* menu = dynamic_cast<v::GUIMenu*>(Popup());
        // ASSERT leaves this helper but not the test: the case goes on to the step count in the
        // loop, which then fails as well because no part was added.
        ASSERT_NE(menu, nullptr);
        Choose(menu, item);
        // Choose just reports the item and leaves the menu up, so it is closed here; otherwise the
        // next case would start with a popup still showing.
        gui->ClosePopups();
    }
    static void SelectBubble(v::GUIBubbleView* bubbles, int index) {
        // The index is set before the event is fired, so a listener that reads the selection finds
        // the new part. Selecting must not count as an edit: the cases that select and then change
        // a part still have to come to one step.
        bubbles->SetSelectedIndex(index);
        Fire(bubbles->SelectionChanged, bubbles);
    }
    // The "x" of the header of a row of a section's list, confirmed.
    void DeleteRow(P::Section section, v::GUIPanelList* list, v::GUIMenu* confirmation, const char* button) {
        // Open, so that the confirmation can show below the button.
        panel->GetSectionList()->SetPanelOpen(section, true, false);
        Render();
        // Row 0 is the one deleted. Its button is searched for by name inside the header's button
        // container, so a button of the same name elsewhere in the panel can't be hit.
        v::GUIView* container = list->GetPanelHeader(0)->FindView("buttonContainer");
        ASSERT_NE(container, nullptr);
        Click(dynamic_cast<v::GUIButton*>(container->FindView(button)));
        // The click alone must do no more than ask: the popup on top has to be the section's own
        // confirmation, and choosing "ok" in it is what deletes the row.
        ASSERT_EQ(Popup(), confirmation);
        Choose(confirmation, "ok");
        gui->ClosePopups();
    }

    // The field's text as the user commits it.
    static void Type(v::GUITextField* field, const std::string& text) {
        // The text goes in first and the event second, as a listener reads the field when it is
        // told of the change. One event per call stands for one commit, however long the text.
        field->SetText(text);
        Fire(field->TextChanged, field);
    }
    static void TypeArea(v::GUITextArea* area, const std::string& text) {
        area->SetText(text);
        Fire(area->TextChanged, area);
    }
    static void Tick(v::GUICheckbox* box) {
        // Flips whatever state the box is in, so the edit is a real change even when an earlier
        // case has altered the same control.
        box->SetChecked(!box->IsChecked());
        Fire(box->Changed, box);
    }
    using paneltest::SectionFixture::Choose;
    // A colour picked in the chooser's dialog, which then closes.
    static void Choose(v::GUIColorChooser* chooser, const v::ColorRGBA& colour) {
        // The change and the end of editing are reported one after the other, and the loop
        // requires both together to make a single step.
        chooser->SetColor(colour);
        Fire(chooser->ColorChanged, chooser);
        Fire(chooser->EditingEnded, chooser);
    }

    // Holds the panel for the whole test; sections and editors are reached through it as plain
    // pointers and are not owned here.
    ZBEditorPanel::Ptr panel;
    // Added to the document's root in SetUp to give the label section something to show.
    ZBControl::Ptr label;
};

TEST_F(PanelEditBytes, EveryEditIsOneStepThatUndoAndRedoGiveBackByTheByte) {
    const ZBControl::ControlList fader{world->fader}, grid{world->grid}, pager{world->pager};
    // The empty list selects nothing, which is how the cases for the document, its script and the
    // shared scripts are reached.
    const ZBControl::ControlList labels{label}, button{world->button}, none{};
    const v::ColorRGBA teal(0.2f, 0.8f, 0.7f, 1.0f);
    struct Case {
        const char* name;
        ZBControl::ControlList selection;
        // Runs after the selection has been made and rendered, so the widget lookups inside it see
        // the rows of this case's controls and not those present when the table was built. It
        // returns void, which lets the lambdas use ASSERT.
        std::function<void()> edit;
        // A grid given another number of cells makes its cells anew, under new ids each time: the
        // bytes are compared without the ids.
        bool cellsMadeAgain = false;
    };
    // These two rows are found under the text the interface shows, so the names come from the same
    // table; the other rows are named directly.
    const std::string color = ZBUIText::Get(ZBUITextRow::COLOR);
    const std::string locked = ZBUIText::Get(ZBUITextRow::LOCKED);
    // Order matters, since redo leaves every edit in the document. The address part is added
    // before one is moved and deleted, the data 1 source becomes CONSTANT before its value is
    // stepped, and the shared script is renamed and edited before it is deleted. A new case has to
    // fit the state left by those above it.
    const std::vector<Case> cases = {
        // The Control section.
        {"name", fader, [&] { Type(Row<v::GUITextField>(P::CONTROL, "Name"), "fader9"); }},
        {"tag", fader, [&] { Type(Row<v::GUITextField>(P::CONTROL, "Tag"), "t1"); }},
        {"x", fader, [&] { Step(Row<v::GUIStepper<int>>(P::CONTROL, "X"), 33); }},
        {"h", fader, [&] { Step(Row<v::GUIStepper<int>>(P::CONTROL, "H"), 120); }},
        {"colour", fader, [&] { Choose(Row<v::GUIColorChooser>(P::CONTROL, color), teal); }},
        {"visible", fader, [&] { Tick(Row<v::GUICheckbox>(P::CONTROL, "Visible")); }},
        {"background", fader, [&] { Tick(Row<v::GUICheckbox>(P::CONTROL, "Background")); }},
        {"outline", fader, [&] { Tick(Row<v::GUICheckbox>(P::CONTROL, "Outline", 0)); }},
        {"outline style", fader, [&] { Pick(Row<v::GUIPopup>(P::CONTROL, "Outline", 1), "EDGES"); }},
        {"pointer", fader, [&] { Pick(Row<v::GUIPopup>(P::CONTROL, "Pointer"), "NEWEST"); }},
        {"corner", fader, [&] { Step(Row<v::GUIStepper<int>>(P::CONTROL, "Corner"), 4); }},
        {"orientation", fader, [&] { Pick(Row<v::GUIPopup>(P::CONTROL, "Orientation"), "EAST"); }},
        {"locked", button, [&] { Tick(Row<v::GUICheckbox>(P::CONTROL, locked)); }},
        // The type sections.
        {"fader cursor", fader, [&] { Tick(Row<v::GUICheckbox>(P::FADER, "Cursor", 0)); }},
        {"fader response", fader, [&] { Pick(Row<v::GUIPopup>(P::FADER, "Response"), "RELATIVE"); }},
        {"fader grid steps", fader, [&] { Step(Row<v::GUIStepper<int>>(P::FADER, "Grid", 1), 7); }},
        {"fader grid colour", fader, [&] { Choose(Row<v::GUIColorChooser>(P::FADER, "Grid Color"), teal); }},
        {"grid columns", grid, [&] { Step(Row<v::GUIStepper<int>>(P::GRID, "X"), 3); }, true},
        {"grid naming", grid, [&] { Pick(Row<v::GUIPopup>(P::GRID, "Naming"), "ROW/COLUMN"); }},
        {"grid cells' centre", grid, [&] { Tick(Row<v::GUICheckbox>(P::FADER, "Centered")); }},
        {"label size", labels, [&] { Step(Row<v::GUIStepper<int>>(P::LABEL, "Size"), 30); }},
        {"label alignment", labels, [&] { Pick(Row<v::GUIPopup>(P::LABEL, "Alignment", 0), "RIGHT"); }},
        {"pager bar size", pager, [&] { Step(Row<v::GUIStepper<int>>(P::PAGER, "Bar Size"), 44); }},
        {"pager text size", pager, [&] { Step(Row<v::GUIStepper<int>>(P::PAGER, "Text Size", 1), 20); }},
        // A page of the selected pager.
        {"page name", pager, [&] { Type(Page()->GetNameField(), "first"); }},
        {"page label", pager, [&] { Type(Page()->GetLabelField(), "One"); }},
        {"page colour", pager, [&] { Choose(Page()->GetChooser(ZBEditorPanelPage::TAB_ON), teal); }},
        // Values, of a fader and of a grid's template cell.
        {"value default", fader, [&] { Type(Value("x")->GetDefaultField(), "0.25"); }},
        {"value current", fader, [&] { Type(Value("x")->GetCurrentField(), "0.75"); }},
        {"value locked", fader, [&] { Tick(Value("x")->GetLockedBox()); }},
        {"value pull", fader, [&] { Step(Value("x")->GetPullStepper(), 40); }},
        {"value lock button", fader, [&] { paneltest::Click(Value("x")->GetLockButton()); }},
        {"grid template default", grid, [&] { Type(Value("x")->GetDefaultField(), "0.5"); }},
        // The message editors.
        {"midi type", fader,
         [&] {
             Pick(MessageEditor<ZBMappingMIDIView>(ZBEditorPanelMapping::MIDI)->GetTypePopup(), "NOTE_ON");
         }},
        {"midi text", fader,
         [&] {
             TypeArea(MessageEditor<ZBMappingMIDIView>(ZBEditorPanelMapping::MIDI)->GetMessageArea(),
                      "90 3C 7F");
         }},
        {"midi feedback", fader,
         [&] {
             Tick(MessageEditor<ZBMappingMIDIView>(ZBEditorPanelMapping::MIDI)
                      ->GetHeader()
                      .GetFlagBox(ZBMessageHeaderRows::NO_DUPLICATES));
         }},
        {"midi connection", fader,
         [&] {
             // The index counts from zero, so this is the third connection button.
             paneltest::Click(MessageEditor<ZBMappingMIDIView>(ZBEditorPanelMapping::MIDI)
                                  ->GetHeader()
                                  .GetConnectionButtons()[2]);
         }},
        {"osc connection", fader,
         [&] {
             paneltest::Click(MessageEditor<ZBMappingOSCView>(ZBEditorPanelMapping::OSC)
                                  ->GetHeader()
                                  .GetConnectionButtons()[4]);
         }},
        {"osc send", fader,
         [&] {
             Tick(MessageEditor<ZBMappingOSCView>(ZBEditorPanelMapping::OSC)
                      ->GetHeader()
                      .GetFlagBox(ZBMessageHeaderRows::SEND));
         }},
        {"local enabled", button,
         [&] {
             Tick(MessageEditor<ZBMappingLocalView>(ZBEditorPanelMapping::LOCAL)
                      ->GetHeader()
                      .GetFlagBox(ZBMessageHeaderRows::ENABLED));
         }},
        {"local scale", button,
         [&] {
             Step(MessageEditor<ZBMappingLocalView>(ZBEditorPanelMapping::LOCAL)->GetScaleMaximum(), 0.5f);
         }},
        {"gamepad input", fader,
         [&] {
             auto* pad = MessageEditor<ZBMappingGamePadView>(ZBEditorPanelMapping::GAMEPAD);
             // Chosen by position, not by item name: index 3 is the fourth entry. The event is
             // then fired by hand, after the index is in place.
             pad->GetInputPopup()->SetSelectedIndex(3);
             Fire(pad->GetInputPopup()->SelectionChanged, pad->GetInputPopup());
         }},
        {"gamepad scale", fader,
         [&] {
             Step(MessageEditor<ZBMappingGamePadView>(ZBEditorPanelMapping::GAMEPAD)->GetScaleMinimum(),
                  0.25f);
         }},
        // The address and argument parts of an OSC message: "/" and the name, one value argument.
        {"osc address text", fader,
         [&] {
             // The constant field edits the selected part, so part 0, the "/", is selected first
             // and becomes "/mix/".
             SelectBubble(OSC()->GetPathBubbles(), 0);
             Type(OSC()->GetConstantField(), "/mix/");
         }},
        {"osc address part", fader, [&] { AddPart(false, "constant"); }},
        {"osc address move", fader,
         [&] {
             // Needs at least two parts, which the message has by now: the "/", the name and the
             // constant added by the case before. The event is sent straight to the listeners,
             // without a drag.
             std::pair<int, int> move(1, 0);
             OSC()->GetPathBubbles()->BubbleMoved.Notify(OSC()->GetPathBubbles(), move);
         }},
        {"osc address delete", fader,
         [&] { OSC()->GetPathBubbles()->DeleteRequested.Notify(OSC()->GetPathBubbles(), 0); }},
        {"osc argument part", fader, [&] { AddPart(true, "index"); }},
        {"osc argument conversion", fader,
         [&] {
             SelectBubble(OSC()->GetArgumentBubbles(), 0);
             Pick(OSC()->GetConversionPopup(), "INTEGER");
         }},
        {"osc argument scale", fader,
         [&] {
             SelectBubble(OSC()->GetArgumentBubbles(), 0);
             Step(OSC()->GetScaleMaximum(), 9.0f);
         }},
        {"osc argument delete", fader,
         [&] { OSC()->GetArgumentBubbles()->DeleteRequested.Notify(OSC()->GetArgumentBubbles(), 0); }},
        // The MIDI channel and data: a control change on channel 1, its index as data 1, x as data 2.
        {"midi channel", fader, [&] { Step(MIDI()->GetValueView(0)->GetStepper(), 5); }},
        {"midi data1 source", fader, [&] { Pick(MIDI()->GetValueView(1)->GetSourcePopup(), "CONSTANT"); }},
        {"midi data1 value", fader, [&] { Step(MIDI()->GetValueView(1)->GetStepper(), 42); }},
        {"midi data2 minimum", fader, [&] { Step(MIDI()->GetRangeView(2)->GetMinimumStepper(), 10); }},
        {"midi data2 maximum", fader, [&] { Step(MIDI()->GetRangeView(2)->GetMaximumStepper(), 100); }},
        // The local message's target, picked on the canvas.
        {"local target", button,
         [&] {
             // The pick has two halves: the button starts it, and the view completes it with the
             // box as the target. Together they must come to one step, so starting the pick can't
             // add one of its own.
             paneltest::Press(
                 MessageEditor<ZBMappingLocalView>(ZBEditorPanelMapping::LOCAL)->GetPickButton());
             world->view->CompleteLocalMessagePick(world->box);
         }},
        // Messages added through the section's "+" and deleted through a row's "x".
        {"add midi", fader, [&] { Choose(panel->GetAddMessageMenu(), "midi"); }},
        {"add osc", fader, [&] { Choose(panel->GetAddMessageMenu(), "osc"); }},
        {"add local", fader, [&] { Choose(panel->GetAddMessageMenu(), "local"); }},
        {"add gamepad", fader, [&] { Choose(panel->GetAddMessageMenu(), "gamepad"); }},
        {"delete midi", fader,
         [&] {
             auto* mapping = static_cast<ZBEditorPanelMapping*>(panel->GetSection(P::MESSAGES));
             DeleteRow(P::MESSAGES, mapping->GetList(ZBEditorPanelMapping::MIDI), mapping->GetConfirmation(),
                       "rem_midi");
         }},
        {"delete local", button,
         [&] {
             auto* mapping = static_cast<ZBEditorPanelMapping*>(panel->GetSection(P::MESSAGES));
             DeleteRow(P::MESSAGES, mapping->GetList(ZBEditorPanelMapping::LOCAL), mapping->GetConfirmation(),
                       "rem_local");
         }},
        // Scripts: the control's, the document's, a shared one's name and source.
        {"control script", fader,
         [&] {
             // The same section serves both script cases: with the fader selected the text goes to
             // the control's script, and with nothing selected, as in the next case, to the
             // document's.
             auto* script = static_cast<ZBEditorPanelScript*>(panel->GetSection(P::SCRIPT));
             TypeArea(script->GetEditorView()->GetTextArea(), "x = 1\n");
         }},
        {"document script", none,
         [&] {
             auto* script = static_cast<ZBEditorPanelScript*>(panel->GetSection(P::SCRIPT));
             TypeArea(script->GetEditorView()->GetTextArea(), "y = 2\n");
         }},
        {"shared script name", none, [&] { Type(SharedScript()->GetNameField(), "library"); }},
        {"shared script source", none,
         [&] { TypeArea(SharedScript()->GetScriptEditor()->GetTextArea(), "return 3\n"); }},
        // The document.
        {"document width", none,
         [&] {
             Type(static_cast<ZBEditorPanelDocument*>(panel->GetSection(P::DOCUMENT))->GetWidthField(),
                  "1024");
         }},
        {"document colour", none,
         [&] {
             Choose(static_cast<ZBEditorPanelDocument*>(panel->GetSection(P::DOCUMENT))->GetColorChooser(),
                    teal);
         }},
        // The document's one shared script deleted through its row's "x", then one added through
        // the section's "+".
        {"delete script", none,
         [&] {
             auto* shared = static_cast<ZBEditorPanelScriptInclude*>(panel->GetSection(P::SHARED_SCRIPTS));
             DeleteRow(P::SHARED_SCRIPTS, shared->GetList(), shared->GetConfirmation(), "rem");
         }},
        {"add script", none,
         [&] {
             // Opened by a click on its header, as the user does, which shows the "+".
             panel->GetSectionList()->SetPanelOpen(P::SHARED_SCRIPTS, false, false);
             v::GUIPanelHeader* header = panel->GetSectionList()->GetPanelHeader(P::SHARED_SCRIPTS);
             // Fires the header's own event instead of opening the panel by call, because the "+"
             // is expected to appear as a result of that click. The section was closed just
             // before, so the click opens it.
             Fire(header->Clicked, header);
             Render();
             auto* add = dynamic_cast<v::GUIButton*>(header->FindView("scripts_add"));
             ASSERT_NE(add, nullptr);
             EXPECT_TRUE(add->IsVisible());
             Click(add);
             // Confirms that the "+" opened the section's own menu before an item is chosen; the
             // choice goes to that menu directly and would otherwise succeed even if nothing had
             // popped up.
             ASSERT_EQ(Popup(), panel->GetAddMenu());
             Choose(panel->GetAddMenu(), "ok");
             gui->ClosePopups();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->Select(c.selection);
        Render();
        // One function makes all four readings of a case, so the ids are left out on both sides of
        // a comparison or on neither. In the table, the change of grid columns is the one case
        // that asks for it.
        const auto bytes = [&] { return c.cellsMadeAgain ? WithoutIDs(Bytes()) : Bytes(); };
        // Counted after the selection and its render, so whatever those do is not charged to the
        // edit.
        const int steps = world->Steps();
        const std::string before = bytes();
        c.edit();
        Render();
        // Exactly one more: from 12 steps the count must reach 13, and both 12 (nothing recorded)
        // and 14 (an edit split in two) fail. ASSERT ends the test here, because Undo would then
        // take back the wrong amount and the later cases would start from a document they don't
        // expect.
        ASSERT_EQ(world->Steps(), steps + 1);
        const std::string after = bytes();
        world->view->Undo();
        Render();
        // Compares the entire text, so undo must also restore what the edit changed as a side
        // effect, not just the edited property.
        EXPECT_EQ(bytes(), before);
        // Redo has to rebuild the state from the recorded step, as the widget is not touched
        // again. It also leaves the edit applied, which is the starting point of the next case.
        world->view->Redo();
        Render();
        EXPECT_EQ(bytes(), after);
    }
}

} // namespace
