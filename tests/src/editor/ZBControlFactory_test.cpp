/*
 * Checks what ZBControlFactory gives a new control: frame, colour, name, pages and the default
 * MIDI, OSC and gamepad messages, and how it clones controls and finds them in a list. Controls
 * are made either without a document, which yields fixed names, or for a ZBDocument, whose
 * counters number them, so there the order of the calls decides the expected names. Messages are a
 * second step after creation. An OSC address is worked out from the control's place in the tree
 * when MakeAddress runs, so parents are set before addresses are compared.
 */
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "routing/ZBRouter.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using S = ZBMessagePartSource;

const v::ColorRGBA kRed(1, 0, 0, 1);
const v::ColorRGBA kDarkGrey(0.25f, 0.25f, 0.25f, 1);

TEST(ZBControlFactory, DefaultFramesAndColours) {
    // Expected size and colour per type. The last row passes the bare number 50, which is kept as
    // the type and gets a 240 x 240 red frame.
    struct Case {
        uint32_t type;
        float w, h;
        v::ColorRGBA color;
    } cases[] = {
        {ZBControlType::BOX, 50, 50, kRed},          {ZBControlType::BUTTON, 50, 50, kRed},
        {ZBControlType::LABEL, 80, 25, kRed},        {ZBControlType::TEXT, 240, 100, kRed},
        {ZBControlType::FADER, 50, 200, kRed},       {ZBControlType::XY, 240, 240, kRed},
        {ZBControlType::RADIAL, 150, 150, kRed},     {ZBControlType::ENCODER, 150, 150, kRed},
        {ZBControlType::RADAR, 240, 240, kRed},      {ZBControlType::RADIO, 200, 50, kRed},
        {ZBControlType::GROUP, 240, 240, kDarkGrey}, {ZBControlType::PAGER, 240, 240, kDarkGrey},
        {ZBControlType::GRID, 240, 240, kRed},       {50, 240, 240, kRed},
    };
    for (const Case& c : cases) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(c.type);
        EXPECT_EQ(control->GetType(), c.type);
        // New controls sit at the origin without a parent; placing them is left to the caller.
        EXPECT_EQ(control->GetFrame(), v::Rectangle<float>(0, 0, c.w, c.h)) << c.type;
        EXPECT_EQ(control->GetColor(), c.color) << c.type;
        EXPECT_EQ(control->GetParent(), nullptr);
        EXPECT_EQ(control->GetID().size(), 36u);
    }
    // Made for no document, the name is the type's own.
    EXPECT_EQ(ZBControlFactory::CreateControl(ZBControlType::LABEL)->GetName(), "LABEL");
    // Type 50 has no name of its own to show: it borrows BOX, although GetType still returns 50.
    EXPECT_EQ(ZBControlFactory::CreateControl(50)->GetName(), "BOX");
}

TEST(ZBControlFactory, NamesComeFromTheDocumentTheControlIsMadeFor) {
    ZBDocument::Ptr document(new ZBDocument());
    // The results are dropped; the two calls only push the FADER counter to 2, so that the next
    // fader is number 3.
    document->MakeControlName(ZBControlType::FADER);
    document->MakeControlName(ZBControlType::FADER);
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    EXPECT_EQ(fader->GetName(), "fader3");
    fader = nullptr; // counters never go back
    EXPECT_EQ(ZBControlFactory::CreateControl(ZBControlType::FADER, document.get())->GetName(), "fader4");

    // Pages are named before their pager: the first pager takes group numbers 1 to 3.
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER, document.get());
    // Counters are kept per type: four fader names have been handed out by now, and the first
    // pager still gets 1.
    EXPECT_EQ(pager->GetName(), "pager1");
    EXPECT_EQ(ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get())->GetName(), "group4");

    // Cells are made and named by the grid: they take no names from the document.
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID, document.get());
    EXPECT_EQ(grid->GetName(), "grid1");
    EXPECT_EQ(grid->GetChildren()[3]->GetName(), "4");
    // Two names drawn directly and two through CreateControl make four, so 5 is next. Had the
    // grid's four FADER cells drawn names as well, this would be fader9.
    EXPECT_EQ(document->MakeControlName(ZBControlType::FADER), "fader5");

    ZBControl::Ptr box = ZBControlFactory::CreateControl(ZBControlType::BOX, document.get());
    // Creation already took box1. The call draws a fresh number without checking whether the
    // present name is unique, hence box2.
    ZBControlFactory::AssignUniqueName(document.get(), box);
    EXPECT_EQ(box->GetName(), "box2");
    // A null document or a null control turns the call into a no-op: no exception, and the box
    // keeps its name.
    ZBControlFactory::AssignUniqueName(nullptr, box);
    ZBControlFactory::AssignUniqueName(document.get(), ZBControl::Ptr());
    EXPECT_EQ(box->GetName(), "box2");
}

TEST(ZBControlFactory, PagerComesWithThreePages) {
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    ASSERT_EQ(pager->GetChildren().size(), 3u);
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    // The page value is an index from 0, so three pages give a maximum of 2, while names and tab
    // labels count from 1.
    EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 2);
    for (int k = 0; k < 3; ++k) {
        const ZBControl& page = *pager->GetChildren()[static_cast<size_t>(k)];
        EXPECT_EQ(page.GetType(), ZBControlType::GROUP);
        EXPECT_EQ(page.GetName(), std::to_string(k + 1));
        EXPECT_EQ(page.GetPropertyString("tabLabel", ""), std::to_string(k + 1));
        // The fallback is the opposite of the expected value, so a page lacking the property fails
        // the check. The kRed fallback for tabColorOn works the same way.
        EXPECT_FALSE(page.GetPropertyBool("outline", true));
        EXPECT_EQ(page.GetColor(), v::ColorRGBA(0, 0, 0, 0));
        EXPECT_EQ(page.GetPropertyColor("tabColorOff", {}), kDarkGrey);
        EXPECT_EQ(page.GetPropertyColor("tabColorOn", kRed), v::ColorRGBA(0, 0, 0, 0));
        EXPECT_EQ(page.GetPropertyColor("textColorOff", {}), v::ColorRGBA(1, 1, 1, 1));
        EXPECT_EQ(page.GetPropertyColor("textColorOn", {}), v::ColorRGBA(1, 1, 1, 1));
    }
}

TEST(ZBControlFactory, DefaultMIDIMessages) {
    for (uint32_t type : std::vector<uint32_t>{ZBControlType::BOX, ZBControlType::LABEL, ZBControlType::TEXT,
                                               ZBControlType::GROUP, 50}) {
        // For these types both calls succeed and add nothing, so callers need not filter by type
        // first.
        ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
        ZBControlFactory::AddMIDIMessages(control);
        ZBControlFactory::AddOSCMessage(control);
        EXPECT_TRUE(control->GetMIDIMessages().empty()) << type;
        EXPECT_TRUE(control->GetOSCMessages().empty()) << type;
    }

    // The key is both the trigger and the source of the value sent. RADIO and PAGER hold whole
    // steps and end their scale at 1; the other types end at 127.
    struct Case {
        uint32_t type;
        std::string key;
        uint32_t data2Max;
    } cases[] = {
        {ZBControlType::BUTTON, "x", 127}, {ZBControlType::FADER, "x", 127},
        {ZBControlType::RADIAL, "x", 127}, {ZBControlType::ENCODER, "x", 127},
        {ZBControlType::RADIO, "x", 1},    {ZBControlType::PAGER, "page", 1},
        {ZBControlType::GRID, "x", 127}, // the grid's FADER cells
    };
    for (const Case& c : cases) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(c.type);
        ZBControlFactory::AddMIDIMessages(control);
        // Has to be an ASSERT: the next line takes element 0, which must not be read from an empty
        // list.
        ASSERT_EQ(control->GetMIDIMessages().size(), 1u) << c.type;
        const ZBMIDIMessageDesc& m = *control->GetMIDIMessages()[0];
        EXPECT_EQ(m.GetMessage().GetType(), v::MIDIMessage::CONTROLCHANGE);
        EXPECT_EQ(m.GetMessage().GetChannel(), 0);
        EXPECT_TRUE(m.IsEnabled() && m.IsSend() && m.IsReceive() && !m.IsFeedback() && !m.IsNoDuplicates());
        EXPECT_EQ(m.GetConnections(), ZBConnectionBits<10>::All());
        ASSERT_EQ(m.GetTriggers().size(), 1u);
        EXPECT_EQ(m.GetTriggers().at(c.key), ZBTriggerCondition::ANY);
        // A control change has three bytes: status, controller number and value. The first is
        // constant, the second comes from the INDEX source, and only the third follows the
        // control.
        EXPECT_EQ(m.GetValues()[0].type, S::CONSTANT);
        EXPECT_EQ(m.GetValues()[1], (ZBMIDIMessageValue{S::INDEX, "", 0, 1}));
        EXPECT_EQ(m.GetValues()[2], (ZBMIDIMessageValue{S::VALUE, c.key, 0, c.data2Max})) << c.type;
    }
    // A RADIO grid still sends its cells' steps scaled to 0..127.
    ZBControl::Ptr radios = ZBControlFactory::CreateControl(ZBControlType::GRID);
    radios->SetProperty("gridType", static_cast<int32_t>(ZBControlType::RADIO));
    // Turns the FADER cells into RADIO cells under the new type. A lone RADIO ends its scale at 1
    // in the table above, a grid of them at 127.
    radios->UpdateGrid();
    EXPECT_EQ(ZBControlFactory::CreateMIDIMessage(radios)->GetValues()[2].scaleMax, 127u);

    for (uint32_t type : std::vector<uint32_t>{ZBControlType::XY, ZBControlType::RADAR}) {
        ZBControl::Ptr xy = ZBControlFactory::CreateControl(type);
        ZBControlFactory::AddMIDIMessages(xy);
        ASSERT_EQ(xy->GetMIDIMessages().size(), 2u);
        // The loop index is also the expected channel: x goes out on channel 0 and y on channel 1,
        // which keeps the two axes apart.
        for (int i = 0; i < 2; ++i) {
            const ZBMIDIMessageDesc& m = *xy->GetMIDIMessages()[static_cast<size_t>(i)];
            const std::string key = i == 0 ? "x" : "y";
            EXPECT_EQ(m.GetMessage().GetChannel(), i);
            EXPECT_EQ(m.GetTriggers().count(key), 1u);
            EXPECT_EQ(m.GetValues()[2], (ZBMIDIMessageValue{S::VALUE, key, 0, 127}));
        }
        // Both travel in one OSC message.
        ZBControlFactory::AddOSCMessage(xy);
        ASSERT_EQ(xy->GetOSCMessages().size(), 1u);
        const ZBOSCMessageDesc& o = *xy->GetOSCMessages()[0];
        // One trigger and one argument per axis, in contrast to MIDI, where each axis has a
        // message to itself.
        EXPECT_EQ(o.GetTriggers().size(), 2u);
        ASSERT_EQ(o.GetArguments().size(), 2u);
        EXPECT_EQ(o.GetArguments()[1], ZBOSCMessagePart(S::VALUE, "y", ValueType::FLOAT, 0, 1));
    }
}

TEST(ZBControlFactory, DefaultOSCAddresses) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root = document->GetRoot();
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    ZBControl::Ptr inner = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    ZBControl::Ptr outer = ZBControlFactory::CreateControl(ZBControlType::BUTTON, document.get());
    ZBControl::Ptr radio = ZBControlFactory::CreateControl(ZBControlType::RADIO, document.get());
    // The tree has to stand before AddOSCMessage runs, because the number of path parts follows
    // from the depth of the control at that moment.
    root->AddChild(group);
    group->AddChild(inner);
    root->AddChild(outer);
    root->AddChild(radio);
    ZBControlFactory::AddOSCMessage(inner);
    ZBControlFactory::AddOSCMessage(outer);

    // Each level below the root adds a separator and a name: "/" and "button1" make two parts,
    // "/", "group1", "/" and "fader1" make four. The root itself does not appear.
    EXPECT_EQ(outer->GetOSCMessages()[0]->GetPath().size(), 2u);
    EXPECT_EQ(inner->GetOSCMessages()[0]->GetPath().size(), 4u);
    EXPECT_EQ(ZBOSCTree::MakeAddress(*outer, *outer->GetOSCMessages()[0]), "/button1");
    EXPECT_EQ(ZBOSCTree::MakeAddress(*inner, *inner->GetOSCMessages()[0]), "/group1/fader1");
    // The path refers to names instead of holding their text, so renaming the group changes the
    // address without a new message.
    group->SetName("mixer");
    EXPECT_EQ(ZBOSCTree::MakeAddress(*inner, *inner->GetOSCMessages()[0]), "/mixer/fader1");
    const ZBOSCMessageDesc& o = *inner->GetOSCMessages()[0];
    ASSERT_EQ(o.GetArguments().size(), 1u);
    EXPECT_EQ(o.GetArguments()[0], ZBOSCMessagePart(S::VALUE, "x", ValueType::FLOAT, 0, 1));
    // A radio's value is a step number, so its argument is sent as an integer where the fader's is
    // a float.
    EXPECT_EQ(ZBControlFactory::CreateOSCMessage(radio)->GetArguments()[0].conversion, ValueType::INTEGER);

    // A grid's message, copied to its cells, names the grid and counts the cells from 1.
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID, document.get());
    ZBControlFactory::AddOSCMessage(grid);
    // The grid got its cells on creation, before it had a message. This run hands them their
    // copies; the cell at index 2 is named "3".
    grid->UpdateGrid();
    const ZBControl& third = *grid->GetChildren()[2];
    EXPECT_EQ(ZBOSCTree::MakeAddress(third, *third.GetOSCMessages()[0]), "/grid1/3");

    // These four reject a null control with an exception, unlike AssignUniqueName, which ignores
    // it.
    EXPECT_THROW(ZBControlFactory::AddMIDIMessages(ZBControl::Ptr()), Poco::NullPointerException);
    EXPECT_THROW(ZBControlFactory::AddOSCMessage(ZBControl::Ptr()), Poco::NullPointerException);
    EXPECT_THROW(ZBControlFactory::CreateMIDIMessage(ZBControl::Ptr()), Poco::NullPointerException);
    EXPECT_THROW(ZBControlFactory::CreateOSCMessage(ZBControl::Ptr()), Poco::NullPointerException);
}

TEST(ZBControlFactory, DefaultGamePadMessages) {
    struct Case {
        ZBControlType::Type type;
        const char* target;
    };
    // The target is the primary value.
    const Case cases[] = {{ZBControlType::FADER, "x"},
                          {ZBControlType::XY, "x"},
                          {ZBControlType::BUTTON, "x"},
                          {ZBControlType::PAGER, "page"},
                          {ZBControlType::BOX, "touch"}};
    for (const Case& c : cases) {
        const ZBControl::Ptr control = ZBControlFactory::CreateControl(c.type);
        // Checked first because the message's target must match this name; a wrong primary value
        // then shows up here and not as a wrong target below.
        ASSERT_EQ(control->GetPrimaryValueName(), c.target) << c.type;
        const v::RefPtr<ZBGamePadMessageDesc> pad = ZBControlFactory::CreateGamePadMessage(control);
        EXPECT_TRUE(pad->IsEnabled());
        EXPECT_EQ(pad->GetConnections(), ZBConnectionBits<4>::All());
        // Input, conversion and scale are the same for each type in the table; only the target
        // variable differs.
        EXPECT_EQ(pad->GetType(), v::GamePadInput::BUTTON_A);
        EXPECT_EQ(pad->GetConversion(), ValueType::FLOAT);
        EXPECT_EQ(pad->GetScaleMin(), 0.0f);
        EXPECT_EQ(pad->GetScaleMax(), 1.0f);
        EXPECT_EQ(pad->GetTargetType(), ZBMessagePartSource::VALUE);
        EXPECT_EQ(pad->GetTargetVar(), c.target) << c.type;
    }
    EXPECT_THROW(ZBControlFactory::CreateGamePadMessage(ZBControl::Ptr()), Poco::NullPointerException);
}

TEST(ZBControlFactory, ClonesAndLocations) {
    ZBControl::ControlList list;
    for (int i = 0; i < 3; ++i)
        list.push_back(ZBControlFactory::CreateControl(ZBControlType::GROUP));
    ZBControl::Ptr first = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControl::Ptr second = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    // Resulting tree: list[0] is empty, list[1] holds inner, which holds deep, and list[2] holds
    // first and second.
    list[2]->AddChild(first);
    list[2]->AddChild(second);
    ZBControl::Ptr deep = ZBControlFactory::CreateControl(ZBControlType::BOX);
    ZBControl::Ptr inner = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    list[1]->AddChild(inner);
    inner->AddChild(deep);

    // The result is the index in the list, then the child index at each level below it: second is
    // child 1 of entry 2, so {2, {1}}.
    EXPECT_EQ(ZBControlFactory::LocateControl(list, second), (std::pair<int, std::vector<int>>{2, {1}}));
    EXPECT_EQ(ZBControlFactory::LocateControl(list, deep), (std::pair<int, std::vector<int>>{1, {0, 0}}));
    // An empty path alone does not mean "not found": a list entry itself has one too. Only the
    // index -1 tells the two apart.
    EXPECT_EQ(ZBControlFactory::LocateControl(list, list[0]), (std::pair<int, std::vector<int>>{0, {}}));
    EXPECT_EQ(ZBControlFactory::LocateControl(list, ZBControlFactory::CreateControl(ZBControlType::BOX)),
              (std::pair<int, std::vector<int>>{-1, {}}));

    const ZBControl::ControlList copies = ZBControlFactory::CloneControls(list);
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // A clone is a new object with an ID of its own, but it keeps the number of children.
        EXPECT_NE(copies[i].get(), list[i].get());
        EXPECT_NE(copies[i]->GetID(), list[i]->GetID());
        EXPECT_EQ(copies[i]->GetChildren().size(), list[i]->GetChildren().size());
    }
    // Names are copied, not renumbered, and child order is kept: index 1 is the button in both
    // trees.
    EXPECT_EQ(copies[2]->GetChildren()[1]->GetName(), second->GetName());
}

} // namespace
