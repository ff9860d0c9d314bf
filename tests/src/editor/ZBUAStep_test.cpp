/*
 * Checks how undo steps describe themselves: KindOf tells which part of the document a step
 * changes, and GetPlacement tells which control goes into or out of which container. Both answers
 * are taken from steps that were built but never run, so the fixture only has to offer valid
 * targets for their constructors. The first test goes through a table of factories and then the
 * message steps of four message kinds; the second compares placements with the controls they
 * should name.
 */
#include "document/ZBDocument.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlMessages.h"
#include "editor/undo/ZBUAControlPages.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "editor/undo/ZBUAControlValues.h"
#include "editor/undo/ZBUADocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using StepKind = ZBUAStep::StepKind;
using Rect = v::Rectangle<float>;

ZBControl::Ptr MakeStepControl(uint32_t type) {
    return ZBControl::Ptr(
        new ZBControl(static_cast<ZBControlType::Type>(type), Rect(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
}

template <typename Kinds>
v::RefPtr<typename Kinds::Description> NewDescription() {
    // Decided at compile time, because the two branches return different pointer types and only
    // the one that matches the function's return type may be compiled for a given kind. The MIDI
    // description is built from a number, the others with no arguments.
    if constexpr (std::is_same_v<typename Kinds::Description, ZBMIDIMessageDesc>)
        return v::RefPtr<ZBMIDIMessageDesc>(new ZBMIDIMessageDesc(0xB0));
    else
        return v::RefPtr<typename Kinds::Description>(new typename Kinds::Description());
}

// The four message steps of one message kind on a control holding one description.
template <typename Kinds>
std::vector<v::UndoableAction::Ptr> MessageSteps(ZBControl::Ptr control) {
    // A reference to the control's own list, so the description pushed here stays on the control
    // after the call. The remove, edit and swap steps need it as their target.
    auto& list = Kinds::List(*control);
    list.push_back(NewDescription<Kinds>());
    const auto live = list.front();
    // Index 1 is the place just after the single description. The edit passes the current contents
    // as the new ones and the swap names index 0 twice, which is enough for steps that are only
    // asked for their kind.
    return {new ZBUAControlMessageAdd<Kinds>(control, NewDescription<Kinds>(), 1),
            new ZBUAControlMessageRemove<Kinds>(control, 0),
            new ZBUAControlMessageEdit<Kinds>(control, live, *live),
            new ZBUAControlMessageSwap<Kinds>(control, 0, 0)};
}

// Fresh controls and a fresh document for each test: a fader in a group, a pager with two pages,
// and a document with one shared script. Two pages are the least that page delete at 1 and page
// swap of 0 and 1 can work with.
struct ZBUAStepTest : testing::Test {
    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::Ptr parent = MakeStepControl(ZBControlType::GROUP);
    ZBControl::Ptr fader = MakeStepControl(ZBControlType::FADER);
    ZBControl::Ptr pager = MakeStepControl(ZBControlType::PAGER);
    ZBScriptInclude::Ptr include{new ZBScriptInclude("lib", "x = 1")};

    ZBUAStepTest() {
        parent->AddChild(fader);
        pager->AddChild(MakeStepControl(ZBControlType::GROUP));
        pager->AddChild(MakeStepControl(ZBControlType::GROUP));
        // Placed in the document's list so that the script steps for index 0 have an entry to
        // refer to.
        document->GetIncludes().push_back(include);
    }
    ~ZBUAStepTest() override { document->Clear(); }
};

// Every action of the editor answers what it changes; the editor link and the document tree act on
// nothing else.
TEST_F(ZBUAStepTest, EachActionAnswersItsKind) {
    struct Case {
        const char* action;
        // A factory rather than a finished step, so that each step is built only when its turn
        // comes. Two cases change the fader's value just before building, and with finished steps
        // the later change would already be in force for the earlier case.
        std::function<v::UndoableAction::Ptr()> make;
        StepKind kind;
    } cases[] = {
        {"insert",
         [&] { return new ZBUAControlInsert(MakeStepControl(ZBControlType::BOX), parent, size_t{0}); },
         StepKind::STRUCTURE},
        {"delete", [&] { return new ZBUAControlDelete(fader, parent); }, StepKind::STRUCTURE},
        {"page add", [&] { return new ZBUAControlPageAdd(pager); }, StepKind::STRUCTURE},
        {"page delete", [&] { return new ZBUAControlPageDelete(pager, 1); }, StepKind::STRUCTURE},
        {"page swap", [&] { return new ZBUAControlPageSwap(pager, 0, 1); }, StepKind::STRUCTURE},
        {"frame", [&] { return new ZBUAControlFrame(fader, Rect(1, 2, 3, 4)); }, StepKind::CONTROL},
        {"position offset",
         [&] {
             return new ZBUAControlPositionOffset(fader, {5, 6});
         },
         StepKind::CONTROL},
        {"bool property", [&] { return new ZBUAControlProperty<bool>(fader, "visible", true, false); },
         StepKind::CONTROL},
        {"text property", [&] { return new ZBUAControlProperty<std::string>(fader, "name", "", "a"); },
         StepKind::CONTROL},
        {"number property", [&] { return new ZBUAControlProperty<float>(fader, "lineWidth", 1, 2); },
         StepKind::CONTROL},
        {"current slot", [&] { return new ZBUAControlValueCurrentEdit(fader, "x", "0.5"); }, StepKind::VALUE},
        {"default slot tied to the current one",
         [&] {
             // While default and current are tied, editing the default slot moves the current
             // value too, so the step counts as a value change.
             fader->GetValueMap().at("x").SetLockedDefaultCurrent(true);
             return new ZBUAControlValueDefaultEdit(fader, "x", "0.5");
         },
         StepKind::VALUE},
        {"default slot on its own",
         [&] {
             // Without the tie the same edit touches only the control's stored settings, so the
             // answer changes to CONTROL. The flag is set outright because the case above left it
             // on.
             fader->GetValueMap().at("x").SetLockedDefaultCurrent(false);
             return new ZBUAControlValueDefaultEdit(fader, "x", "0.5");
         },
         StepKind::CONTROL},
        {"locked flag", [&] { return new ZBUAControlValueLockedEdit(fader, "x", true); }, StepKind::CONTROL},
        {"tie of default and current",
         [&] { return new ZBUAControlValueLockedDefaultCurrentEdit(fader, "x", true); }, StepKind::CONTROL},
        {"pull toward the default", [&] { return new ZBUAControlValuePullDefaultEdit(fader, "x", 50); },
         StepKind::CONTROL},
        {"document colour", [&] { return new ZBUADocumentColor(document, v::ColorRGBA(0, 0, 1, 1)); },
         StepKind::DOCUMENT},
        {"document routing",
         [&] {
             return new ZBUADocumentRouting(document, {1, 2, 3, 4, 5});
         },
         StepKind::DOCUMENT},
        {"document size", [&] { return new ZBUADocumentSize(document, 300, 200); }, StepKind::DOCUMENT},
        {"shared script insert", [&] { return new ZBUADocumentScriptIncludeInsert(document, include, 1); },
         StepKind::INCLUDE},
        {"shared script delete", [&] { return new ZBUADocumentScriptIncludeDelete(document, include, 0); },
         StepKind::INCLUDE},
        {"shared script move", [&] { return new ZBUADocumentScriptIncludeSwap(document, 0, 0); },
         StepKind::INCLUDE},
        {"shared script name", [&] { return new ZBUADocumentScriptIncludeName(document, include, "b"); },
         StepKind::INCLUDE},
        {"shared script source", [&] { return new ZBUADocumentScriptIncludeSource(document, include, "y"); },
         StepKind::INCLUDE},
        {"a command's group", [&] { return new ZBUAControlGroup(parent, 0, {}, false); }, StepKind::OTHER},
        {"a plain group", [&] { return new v::UndoableActionGroup(); }, StepKind::OTHER},
        {"no action", [&] { return v::UndoableAction::Ptr(); }, StepKind::OTHER},
    };
    for (const Case& c : cases) {
        // Keeps the step alive while KindOf looks at it through a plain pointer. The last case
        // yields a null pointer here, and KindOf has to answer OTHER for it.
        const v::UndoableAction::Ptr action = c.make();
        EXPECT_EQ(ZBUAStep::KindOf(action.get()), c.kind) << c.action;
    }

    // The message steps of every message kind change the control alone.
    const std::vector<std::vector<v::UndoableAction::Ptr>> messages = {
        MessageSteps<ZBMIDIMessageKind>(fader), MessageSteps<ZBOSCMessageKind>(fader),
        MessageSteps<ZBLocalMessageKind>(fader), MessageSteps<ZBGamePadMessageKind>(fader)};
    for (size_t kind = 0; kind < messages.size(); ++kind)
        for (size_t step = 0; step < messages[kind].size(); ++step)
            EXPECT_EQ(ZBUAStep::KindOf(messages[kind][step].get()), StepKind::CONTROL)
                << "message kind " << kind << ", step " << step;
}

// A change of structure names the control it moves, its container, and where the control is after
// Redo; a reorder names the container alone.
TEST_F(ZBUAStepTest, AStructureStepNamesWhatItPlaces) {
    const ZBControl::Ptr box = MakeStepControl(ZBControlType::BOX);
    const ZBControl::Ptr secondPage = pager->GetChildren().at(1);
    // Kept in a variable because each page add builds its own page. The placement and GetPage must
    // come from the same step for the pointers to match.
    const ZBUAControlPageAdd add(pager);
    struct Case {
        const char* action;
        // Taken from a temporary step that is gone before the loop starts, so the placement has to
        // stand on its own.
        ZBUARoot::Placement placed;
        ZBControl::Ptr control;
        ZBControl::Ptr container;
        // Tells an insert from a delete, which otherwise name the same kind of pair. For the swap
        // and the frame no control is named, and the flag is expected to be false.
        bool inAfterRedo;
    } cases[] = {
        {"insert", ZBUAControlInsert(box, parent, size_t{0}).GetPlacement(), box, parent, true},
        {"delete", ZBUAControlDelete(fader, parent).GetPlacement(), fader, parent, false},
        {"page add", add.GetPlacement(), add.GetPage(), pager, true},
        {"page delete", ZBUAControlPageDelete(pager, 1).GetPlacement(), secondPage, pager, false},
        {"page swap", ZBUAControlPageSwap(pager, 0, 1).GetPlacement(), nullptr, pager, false},
        {"a frame", ZBUAControlFrame(fader, Rect(1, 2, 3, 4)).GetPlacement(), nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.placed.control.get(), c.control.get()) << c.action;
        EXPECT_EQ(c.placed.container.get(), c.container.get()) << c.action;
        EXPECT_EQ(c.placed.inAfterRedo, c.inAfterRedo) << c.action;
    }
    // The table compares the placement's control with this same page, so two null pointers would
    // have passed there.
    EXPECT_NE(add.GetPage(), nullptr);
}

} // namespace
