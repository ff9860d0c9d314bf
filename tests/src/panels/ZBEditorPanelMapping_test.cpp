// The messages section on a small document in the editor: the lists of the kinds present, the
// rows' titles, deleting after a confirmation and moving by a header drag, each one step, and the
// hosted editors following undo and redo. Clicks, drags and popups go through the GUI.

#include "panels/ZBEditorPanelMapping.h"

#include "panels/ZBMappingGamePadView.h"
#include "panels/ZBMappingLocalView.h"
#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M = ZBEditorPanelMapping;

// The literal is split after "\x1b" because a hex escape takes every hex digit that follows it.
// Written in one piece, the "c" and the "ffffff77" would join the escape instead of being text.
const std::string kDim = "\x1b"
                         "cffffff77\x1b";
constexpr int32_t kControlChange = 176;
// Split for the same reason as kDim, as "c" is a hex digit too.
const std::string kRestore = "\x1b"
                             "c\x1b";

// Places one section on the GUI of the base fixture. Tests change the selection or the messages
// first, then go through Show or Rebuild before they read rows or titles, since both refresh the
// section and draw a frame.
class ZBEditorPanelMappingTest : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        // The base comes first: the world, the GUI and the helpers Source and Place belong to it.
        paneltest::SectionFixture::SetUp();
        // The section is made without menus here, which WithoutMenusThePickersShowNothing depends
        // on.
        mapping = new ZBEditorPanelMapping(0, Source(), nullptr);
        Place(mapping.get());
    }
    void Show(const ZBControl::ControlList& controls) {
        world->Select(controls);
        Rebuild();
    }
    // Update runs before Render so that the frame drawn, and the clicks and drags that follow,
    // meet the current rows.
    void Rebuild() {
        mapping->Update();
        Render();
    }
    // Counts by visibility, not by GetPanelCount, because a list keeps its surplus rows as hidden
    // panels.
    size_t VisibleRows(M::Kind kind) const {
        size_t count = 0;
        for (size_t i = 0; i < mapping->GetList(kind)->GetPanelCount(); ++i)
            count += mapping->GetList(kind)->GetPanel(i)->IsVisible() ? 1 : 0;
        return count;
    }
    // The row must exist, as its header is used unchecked. A missing container or a view that is
    // not a button gives null, so callers can assert on the result.
    v::GUIButton* Delete(M::Kind kind, size_t row) const {
        // Indexed by Kind, so the names must stay in the order MIDI, OSC, LOCAL, GAMEPAD.
        static const char* const names[] = {"rem_midi", "rem_osc", "rem_local", "rem_gamepad"};
        v::GUIView* container = mapping->GetList(kind)->GetPanelHeader(row)->FindView("buttonContainer");
        return container != nullptr ? dynamic_cast<v::GUIButton*>(container->FindView(names[kind])) : nullptr;
    }
    // A control with the count of messages of each kind; the OSC paths, local values and gamepad
    // targets tell them apart.
    ZBControl::Ptr WithMessages(size_t midi, size_t osc, size_t local, size_t gamepad) {
        // Each call adds another control to the world's root, under the same name. Tests expect
        // row counts equal to the arguments, so the control has to start with no messages of its
        // own.
        ZBControl::Ptr control = editortest::Add(world->root, ZBControlType::FADER, "fader2", {0, 0, 20, 20});
        for (size_t i = 0; i < midi; ++i) {
            // These messages are all alike, so a test that cares about their order has to compare
            // the pointers.
            v::RefPtr<ZBMIDIMessageDesc> m(new ZBMIDIMessageDesc(kControlChange));
            control->GetMIDIMessages().push_back(m);
        }
        for (size_t i = 0; i < osc; ++i) {
            v::RefPtr<ZBOSCMessageDesc> m(new ZBOSCMessageDesc());
            m->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/p" + std::to_string(i))});
            control->GetOSCMessages().push_back(m);
        }
        for (size_t i = 0; i < local; ++i) {
            v::RefPtr<ZBLocalMessageDesc> m(new ZBLocalMessageDesc());
            m->SetValue("v" + std::to_string(i));
            control->GetLocalMessages().push_back(m);
        }
        for (size_t i = 0; i < gamepad; ++i) {
            v::RefPtr<ZBGamePadMessageDesc> m(new ZBGamePadMessageDesc());
            m->SetTargetVar("g" + std::to_string(i));
            control->GetGamePadMessages().push_back(m);
        }
        return control;
    }
    // The values in list order, so that one comparison shows both which messages remain and where
    // they stand.
    static std::vector<std::string> LocalValues(const ZBControl::Ptr& control) {
        std::vector<std::string> values;
        for (const auto& m : control->GetLocalMessages())
            values.push_back(m->GetValue());
        return values;
    }

    ZBEditorPanelMapping::Ptr mapping;
};

TEST_F(ZBEditorPanelMappingTest, OnlyTheKindsPresentAreListed) {
    const ZBControl::Ptr osc = WithMessages(0, 2, 0, 0);
    Show({osc, world->button});
    EXPECT_FALSE(mapping->GetList(M::MIDI)->IsVisible());
    EXPECT_TRUE(mapping->GetList(M::OSC)->IsVisible());
    EXPECT_FALSE(mapping->GetList(M::LOCAL)->IsVisible());
    EXPECT_FALSE(mapping->GetList(M::GAMEPAD)->IsVisible());
    EXPECT_EQ(VisibleRows(M::OSC), 2u);

    const ZBControl::Ptr all = WithMessages(3, 1, 2, 1);
    Show({all});
    // Indexed by Kind and equal to the arguments of WithMessages above; the loop below relies on
    // the two orders agreeing.
    const size_t counts[] = {3, 1, 2, 1};
    for (size_t k = 0; k < M::KIND_COUNT; ++k) {
        EXPECT_TRUE(mapping->GetList(static_cast<M::Kind>(k))->IsVisible()) << k;
        EXPECT_EQ(VisibleRows(static_cast<M::Kind>(k)), counts[k]) << k;
    }
    // Fewer again: surplus rows are hidden and let go of their messages.
    Show({osc});
    // Over the three selections the OSC list goes from 2 rows to 1 and back to 2, so a row given
    // up for the second selection has to be there again for the third.
    EXPECT_EQ(VisibleRows(M::OSC), 2u);
    // No selection hides every row; the lists keep their visibility.
    Show({});
    EXPECT_EQ(VisibleRows(M::OSC), 0u);
    EXPECT_TRUE(mapping->GetList(M::OSC)->IsVisible());
}

TEST_F(ZBEditorPanelMappingTest, ARowIsTitledWithItsKindAndTheDimmedSummary) {
    const ZBControl::Ptr all = WithMessages(1, 1, 1, 1);
    Show({all});
    // The summaries come from the messages' own ToString, so this checks the kind's name, the
    // spacing and the dimming around them, not the wording of a summary. MIDI and OSC summaries
    // also need the control.
    const std::string expected[] = {
        "MIDI  " + kDim + all->GetMIDIMessages()[0]->ToString(all.get()) + kRestore,
        "OSC  " + kDim + all->GetOSCMessages()[0]->ToString(all.get()) + kRestore,
        "LOCAL  " + kDim + all->GetLocalMessages()[0]->ToString() + kRestore,
        "GAMEPAD  " + kDim + all->GetGamePadMessages()[0]->ToString() + kRestore,
    };
    // In Kind order. The comparison is exact, so each channel is written as a byte over 255, such
    // as 0x39 / 255.0f, about 0.224, and not as a rounded decimal.
    const v::ColorRGBA colours[] = {{0x39 / 255.0f, 0x4c / 255.0f, 0x4c / 255.0f, 1.0f},
                                    {0x4c / 255.0f, 0x39 / 255.0f, 0x4c / 255.0f, 1.0f},
                                    {0x4c / 255.0f, 0x4c / 255.0f, 0x39 / 255.0f, 1.0f},
                                    {0x3f / 255.0f, 0x37 / 255.0f, 0x37 / 255.0f, 1.0f}};
    for (size_t k = 0; k < M::KIND_COUNT; ++k) {
        v::GUIPanelHeader* header = mapping->GetList(static_cast<M::Kind>(k))->GetPanelHeader(0);
        EXPECT_EQ(header->GetTitle(), expected[k]) << k;
        EXPECT_EQ(header->GetBackgroundColor(), colours[k]) << k;
        // Rows start closed. Tests of the hosted editors still reach them through GetPanelContent
        // without opening the row.
        EXPECT_FALSE(mapping->GetList(static_cast<M::Kind>(k))->IsPanelOpen(0)) << k;
    }
}

TEST_F(ZBEditorPanelMappingTest, DeletingAsksBelowTheButtonAndOKDeletesInOneStep) {
    const ZBControl::Ptr control = WithMessages(0, 0, 3, 0);
    Show({control});
    const int steps = world->Steps();
    v::GUIButton* x = Delete(M::LOCAL, 2);
    ASSERT_NE(x, nullptr);

    // A press that leaves the button before its release must not ask; only the full click below
    // opens the popup.
    PressAndSlideOff(x);
    EXPECT_EQ(Popup(), nullptr);
    Click(x);
    ASSERT_EQ(Popup(), mapping->GetConfirmation());
    EXPECT_EQ(mapping->GetConfirmation()->GetItemText(0), "Delete Message...");
    Render();
    // The button's frame is relative to its parent, so its bottom edge is converted through the
    // parent to compare with the popup's frame. The check allows one unit of rounding.
    const float bottom = x->GetParent()->ConvertToGUI({0.0f, x->GetFrame().y + x->GetFrame().h}).y;
    EXPECT_GE(Popup()->GetFrame().y, bottom - 1.0f);
    // Leaving the popup deletes nothing.
    gui->ClosePopups();
    EXPECT_EQ(LocalValues(control), (std::vector<std::string>{"v0", "v1", "v2"}));

    // The popup was closed above, so the question has to be asked again before it can be answered.
    Click(x);
    Choose(mapping->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(LocalValues(control), (std::vector<std::string>{"v0", "v1"}));
    Rebuild();
    EXPECT_EQ(VisibleRows(M::LOCAL), 2u);
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(LocalValues(control), (std::vector<std::string>{"v0", "v1", "v2"}));
}

TEST_F(ZBEditorPanelMappingTest, AHeaderDragMovesTheMessageAndADropInPlaceRecordsNothing) {
    const ZBControl::Ptr control = WithMessages(3, 0, 0, 0);
    Show({control});
    // A copy of the list, not a reference, so it keeps the original order while the control's own
    // list changes. The pointers tell the three equal messages apart.
    const std::vector<v::RefPtr<ZBMIDIMessageDesc>> m = control->GetMIDIMessages();
    const auto order = [&] { return control->GetMIDIMessages(); };
    const int steps = world->Steps();
    // Dropping row 1 on its own place must leave the undo history alone as well as the order.
    DragHeader(mapping->GetList(M::MIDI), 1, 1);
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(order(), m);

    // The target is the index the message ends at: moving 0 to 2 turns m0, m1, m2 into m1, m2, m0.
    DragHeader(mapping->GetList(M::MIDI), 0, 2);
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(order(), (ZBControl::MIDIMessageList{m[1], m[2], m[0]}));
    Rebuild();
    EXPECT_EQ(mapping->GetList(M::MIDI)->GetPanelHeader(2)->GetTitle(),
              "MIDI  " + kDim + control->GetMIDIMessages()[2]->ToString(control.get()) + kRestore);
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(order(), m);
}

TEST_F(ZBEditorPanelMappingTest, TheHostedEditorsShowTheStateAfterUndoAndRedo) {
    Show({world->fader});
    auto* midi = dynamic_cast<ZBMappingMIDIView*>(mapping->GetList(M::MIDI)->GetPanelContent(0));
    ASSERT_NE(midi, nullptr);
    const v::RefPtr<ZBMIDIMessageDesc> shown = world->fader->GetMIDIMessages()[0];
    v::GUICheckbox* enabled = midi->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED);
    const std::vector<paneltest::StepCase<ZBMIDIMessageDesc>> cases = {
        {"enabled",
         [&] {
             // The box is switched before the event is fired, so a handler that reads it finds the
             // new state.
             enabled->SetChecked(!enabled->IsChecked());
             paneltest::Fire(enabled->Changed, enabled);
         },
         nullptr},
    };
    // The helper gets the message, the cases, a function describing what the section shows and one
    // that refreshes it. The description joins the checkbox state and the row's title, so a stale
    // value in either one shows up as a difference.
    paneltest::CheckEachIsOneStep<ZBMIDIMessageDesc>(
        *world, *shown, cases,
        [&] {
            // Looked up on each call rather than captured, so that it reads whichever editor the
            // row hosts after a rebuild.
            auto* editor = dynamic_cast<ZBMappingMIDIView*>(mapping->GetList(M::MIDI)->GetPanelContent(0));
            return std::string(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED)->IsChecked()
                                   ? "on"
                                   : "off") +
                   mapping->GetList(M::MIDI)->GetPanelHeader(0)->GetTitle();
        },
        [&] { Rebuild(); });
}

// The popup stayed open while the selection or the messages changed, and "OK" deleted whatever
// then stood at the asked index.
TEST_F(ZBEditorPanelMappingTest, AConfirmationDeletesNothingOnceItsMessageIsNoLongerThere) {
    // Both controls hold three messages with the same values, so the asked index 2 is valid in
    // either one. A deletion by index alone would therefore succeed on the wrong control and be
    // noticed.
    const ZBControl::Ptr first = WithMessages(0, 0, 3, 0);
    const ZBControl::Ptr second = WithMessages(0, 0, 3, 0);
    const std::vector<std::string> all{"v0", "v1", "v2"};
    Show({first});
    Click(Delete(M::LOCAL, 2));
    ASSERT_EQ(Popup(), mapping->GetConfirmation());
    Show({second});
    // Taken after the selection has changed, so only what "OK" does is counted.
    const int steps = world->Steps();
    Choose(mapping->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(LocalValues(first), all);
    EXPECT_EQ(LocalValues(second), all);

    // Another message deleted meanwhile: the asked one moved up.
    Show({first});
    Click(Delete(M::LOCAL, 1));
    // The question was about v1 at index 1. With v0 gone, v1 stands at index 0 and v2 at index 1,
    // so deleting by the old index would remove v2. The expected result keeps both, and the one
    // step counted is this removal.
    world->view->RemoveLocalMessage(0);
    Choose(mapping->GetConfirmation(), "ok");
    EXPECT_EQ(LocalValues(first), (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(world->Steps(), steps + 1);
}

// A section handed no menus (its context holds none) gives its editors pickers that show nothing
// and an add-part menu with only its plain parts, which still add to the message.
TEST_F(ZBEditorPanelMappingTest, WithoutMenusThePickersShowNothing) {
    Show({world->fader});
    auto* midi = static_cast<ZBMappingMIDIView*>(mapping->GetList(M::MIDI)->GetPanelContent(0));
    // The picker tried next belongs to value 2, so the test first makes sure that this value is of
    // the VALUE type.
    ASSERT_EQ(world->fader->GetMIDIMessages().at(0)->GetValues()[2].type, ZBMessagePartSource::VALUE);
    paneltest::Click(midi->GetValueView(2)->GetKeyButton());
    EXPECT_EQ(Popup(), nullptr);

    // Holding the message itself lets the checks below read the path after the edit, and the count
    // taken next is the baseline for it.
    const v::RefPtr<ZBOSCMessageDesc> message = world->fader->GetOSCMessages().at(0);
    const size_t parts = message->GetPath().size();
    auto* osc = static_cast<ZBMappingOSCView*>(mapping->GetList(M::OSC)->GetPanelContent(0));
    paneltest::Click(osc->GetPathAddButton());
    auto* menu = dynamic_cast<v::GUIMenu*>(Popup());
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < menu->GetItemCount(); ++i)
        items.push_back(menu->GetItemText(i));
    // The whole list is compared, so any further entry in the menu would fail the test.
    EXPECT_EQ(items, (std::vector<std::string>{"Add...", "", "CONSTANT", "INDEX", "VALUE", "PROPERTY"}));
    const int steps = world->Steps();
    Choose(menu, "constant");
    EXPECT_EQ(world->Steps(), steps + 1);
    // Asserted before back() is read, so a wrong length stops the test here. The new part is
    // expected at the end of the path.
    ASSERT_EQ(message->GetPath().size(), parts + 1);
    EXPECT_EQ(message->GetPath().back().type, ZBMessagePartSource::CONSTANT);
}

} // namespace
