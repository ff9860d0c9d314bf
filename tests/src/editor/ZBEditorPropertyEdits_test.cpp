/*
 * Checks that property edits made through the editor view become undo steps of the right size, and
 * that undo and redo put values, page, selection and grid flags back. The fixture's document, with
 * two controls selected on a pager's page, serves the tests of edits. A table of cases runs each
 * edit through the same cycle of prepare, edit, undo and redo. Further tests cover live colour
 * changes that bypass the undo stack until a closing edit. The last two need no document: they
 * check how a selection sums up values its controls share, and how shape names convert.
 */
#include "document/ZBControl_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "model/ZBControlShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;
using List = ZBControl::ControlList;

// Every control starts out opaque red, the colour that later checks expect to find again on a
// after an undo.
ZBControl::Ptr Make(ZBControlType::Type type, const std::string& name) {
    ZBControl::Ptr control(new ZBControl(type, Rect(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(name);
    return control;
}

// A pager of three pages on the root; a and b lie on page 2, which is shown and current, with both
// selected.
struct PropertyEdits : ::testing::Test {
    // Members are initialised in the order they are declared, so the document has to come before
    // the context and the view, which are built from it.
    ZBDocument::Ptr document{new ZBDocument()};
    editortest::TestContext context{document.get()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, context)};
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, "pager");
    ZBControl::Ptr a = Make(ZBControlType::FADER, "a"), b = Make(ZBControlType::BUTTON, "b");
    ZBControl::Ptr page2;

    PropertyEdits() {
        for (int i = 0; i < 3; ++i)
            pager->AddChild(Make(ZBControlType::GROUP, std::to_string(i)));
        // Pages count from 0, so index 2 is the last of the three groups and the one named "2".
        page2 = Child(pager, 2);
        page2->AddChild(a);
        page2->AddChild(b);
        document->GetRoot()->AddChild(pager);
        pager->SetCurrentPage(2, ZBValueSource::NONE);
        document->SetCurrentContainer(page2);
        document->GetSelection().AddAll({a, b});
    }
    ~PropertyEdits() override { document->Clear(); }

    // The stack's index is that of the newest step and -1 when there is none, so adding one gives
    // the number of steps.
    int Steps() { return document->GetUndoManager().GetStack().GetIndex() + 1; }
    // The number of actions of the newest step.
    size_t NewestActions() {
        // A step is expected to be a group with one action for each control. No step at all, or an
        // action of another type, makes the cast give null and counts as 0.
        auto* group = dynamic_cast<v::UndoableActionGroup*>(document->GetUndoManager().GetUndoAction().get());
        return group == nullptr ? 0 : group->GetActions().size();
    }
};

TEST_F(PropertyEdits, EachEditIsOneStepWhenAnyControlChangesAndUndoGivesEachItsOwnValue) {
    const v::ColorRGBA clear(0, 0, 0, 0);
    // One row of the table: prepare sets the starting values, edit is the command under test, and
    // steps and actions are what it must record. Rows that expect no step never reach the two
    // checks and pass none for them.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(ZBEditorDocumentView&)> edit;
        int steps;
        size_t actions;
        std::function<void()> checkDone;
        std::function<void()> checkUndone;
    };
    const auto none = [] {};
    const Case cases[] = {
        {"visible on one visible control", none,
         [&](ZBEditorDocumentView& v) { v.SetBoolProperty({a}, "visible", true); }, 0, 0, none, none},
        {"visible on two visible controls", none,
         [&](ZBEditorDocumentView& v) {
             // Setting visible on two controls records a step of two actions although both are
             // visible already, unlike the single control in the row above. Done and undone
             // therefore look the same here.
             v.SetBoolProperty({a, b}, "visible", true);
         },
         1, 2,
         [&] { EXPECT_TRUE(a->GetPropertyBool("visible", false) && b->GetPropertyBool("visible", false)); },
         [&] { EXPECT_TRUE(a->GetPropertyBool("visible", false) && b->GetPropertyBool("visible", false)); }},
        {"the same name on one control", none,
         [&](ZBEditorDocumentView& v) { v.SetStringProperty({a}, "name", "a"); }, 0, 0, none, none},
        {"one int on the selection",
         [&] {
             // The two controls start from different values, 0 and 2, so the undo check can tell
             // whether each got its own back.
             a->SetProperty("outlineStyle", 0);
             b->SetProperty("outlineStyle", 2);
         },
         [&](ZBEditorDocumentView& v) { v.SetSelectionIntProperty("outlineStyle", 1); }, 1, 2,
         [&] { EXPECT_EQ(a->GetPropertyInt("outlineStyle", -1) + b->GetPropertyInt("outlineStyle", -1), 2); },
         [&] {
             EXPECT_EQ(a->GetPropertyInt("outlineStyle", -1), 0);
             EXPECT_EQ(b->GetPropertyInt("outlineStyle", -1), 2);
         }},
        {"an empty tag over a and b",
         [&] {
             a->SetProperty("tag", std::string("a"));
             b->SetProperty("tag", std::string("b"));
         },
         [&](ZBEditorDocumentView& v) {
             // An empty text is a value to write, not a sign to leave the tags alone. The checks
             // join both tags, so "ab" after the undo proves that neither was lost or swapped.
             v.SetStringProperty({a, b}, "tag", "");
         },
         1, 2, [&] { EXPECT_EQ(a->GetPropertyString("tag", "?") + b->GetPropertyString("tag", "?"), ""); },
         [&] { EXPECT_EQ(a->GetPropertyString("tag", "?") + b->GetPropertyString("tag", "?"), "ab"); }},
        {"a tag both already have",
         [&] {
             a->SetProperty("tag", std::string("t"));
             b->SetProperty("tag", std::string("t"));
         },
         [&](ZBEditorDocumentView& v) {
             // Where all the listed controls already hold the text, no step is recorded.
             v.SetStringProperty({a, b}, "tag", "t");
         },
         0, 0, none, none},
        {"clear black over two colours", [&] { b->SetColor(v::ColorRGBA(0, 1, 0, 1)); },
         [&](ZBEditorDocumentView& v) {
             // A colour with all four parts at zero is written like any other and is not taken to
             // mean that no colour was chosen.
             v.SetColorProperty({a, b}, "color", clear);
         },
         1, 2, [&] { EXPECT_TRUE(a->GetColor() == clear && b->GetColor() == clear); },
         [&] {
             EXPECT_EQ(a->GetColor(), v::ColorRGBA(1, 0, 0, 1));
             EXPECT_EQ(b->GetColor(), v::ColorRGBA(0, 1, 0, 1));
         }},
        {"alignment NONE over LEFT and RIGHT",
         [&] {
             a->SetProperty("textAlignH", static_cast<int32_t>(v::AlignH::LEFT));
             b->SetProperty("textAlignH", static_cast<int32_t>(v::AlignH::RIGHT));
         },
         [&](ZBEditorDocumentView& v) {
             // NONE is stored as a value of its own. Both controls then read 0; a missing property
             // would read -1 and spoil the sum.
             v.SetAlignHProperty({a, b}, "textAlignH", v::AlignH::NONE);
         },
         1, 2,
         [&] { EXPECT_EQ(a->GetPropertyInt("textAlignH", -1) + b->GetPropertyInt("textAlignH", -1), 0); },
         [&] {
             EXPECT_EQ(a->GetPropertyInt("textAlignH", -1), v::AlignH::LEFT);
             EXPECT_EQ(b->GetPropertyInt("textAlignH", -1), v::AlignH::RIGHT);
         }},
        {"vertical alignment where one already has it",
         [&] { a->SetProperty("textAlignV", static_cast<int32_t>(v::AlignV::BOTTOM)); },
         [&](ZBEditorDocumentView& v) {
             // One differing control is enough for a step, and that step covers the whole list: a
             // already has BOTTOM, yet two actions are recorded. After the undo b may either lack
             // the property or hold 0.
             v.SetAlignVProperty({a, b}, "textAlignV", v::AlignV::BOTTOM);
         },
         1, 2, [&] { EXPECT_EQ(b->GetPropertyInt("textAlignV", -1), v::AlignV::BOTTOM); },
         [&] { EXPECT_EQ(b->HasProperty("textAlignV") ? b->GetPropertyInt("textAlignV", -1) : 0, 0); }},
        {"a shape both already have",
         [&] {
             a->SetProperty("shape", static_cast<int32_t>(ZBControlShape::CIRCLE));
             b->SetProperty("shape", static_cast<int32_t>(ZBControlShape::CIRCLE));
         },
         [&](ZBEditorDocumentView& v) {
             v.SetShapeProperty({a, b}, "shape", ZBControlShape::CIRCLE);
         },
         0, 0, none, none},
        {"a single control's string", none,
         [&](ZBEditorDocumentView& v) { v.SetControlStringProperty(page2, "tabLabel", "two"); }, 1, 1,
         [&] { EXPECT_EQ(page2->GetPropertyString("tabLabel", ""), "two"); },
         [&] { EXPECT_EQ(page2->GetPropertyString("tabLabel", "?"), ""); }},
        {"a single control's unchanged colour", none,
         [&](ZBEditorDocumentView& v) { v.SetControlColorProperty(a, "color", a->GetColor()); }, 0, 0, none,
         none},
        {"a single control's bool", none,
         [&](ZBEditorDocumentView& v) { v.SetControlBoolProperty(b, "locked", true); }, 1, 1,
         [&] { EXPECT_TRUE(b->IsLocked()); }, [&] { EXPECT_FALSE(b->IsLocked()); }},
        {"nothing listed", none, [&](ZBEditorDocumentView& v) { v.SetStringProperty({}, "name", "x"); }, 0, 0,
         none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the undo history starts afresh. The controls keep what the previous row's redo left
        // on them, so the order of the rows matters: the undo check of the colour row relies on a
        // still being red.
        document->GetUndoManager().Clear();
        // Prepare writes to the controls directly, past the undo stack, so its changes are not
        // counted as steps.
        c.prepare();
        c.edit(*view);
        ASSERT_EQ(Steps(), c.steps);
        // With no step recorded there is nothing to undo, and the next row can start.
        if (c.steps == 0)
            continue;
        EXPECT_EQ(NewestActions(), c.actions);
        c.checkDone();
        view->Undo();
        c.checkUndone();
        // The same check runs after the edit and after the redo, so a redo has to reach exactly
        // the state the edit made.
        view->Redo();
        c.checkDone();
    }
}

TEST_F(PropertyEdits, LiveColoursThenTheClosingEditMakeOneStepBackToTheColoursBefore) {
    // Another colour and a half alpha set b apart from a, so an undo that gave both the same
    // colour would fail.
    b->SetColor(v::ColorRGBA(0, 0, 1, 0.5f));
    ZBSelection& selection = document->GetSelection();
    // What a colour chooser's section does while its dialog is open, then when it closes.
    std::vector<v::ColorRGBA> saved;
    for (int i = 1; i <= 20; ++i) {
        // The colours are saved once, before the first live change. Saving on every pass would
        // keep a live colour instead of the one from before the dialog.
        if (saved.empty())
            saved = selection.GetPropertyColors("color");
        selection.SetPropertyColor("color", v::ColorRGBA(i / 20.0f, 0.5f, 0, 1));
        EXPECT_EQ(b->GetColor(), v::ColorRGBA(i / 20.0f, 0.5f, 0, 1));
    }
    EXPECT_EQ(Steps(), 0);
    const v::ColorRGBA final(0.25f, 0.75f, 0, 1);
    // The saved colours have to be back before the closing edit, because the edit records what it
    // finds as the state to return to. Without this line an undo would lead to the last live
    // colour, (1, 0.5, 0, 1).
    selection.SetPropertyColors("color", saved);
    view->SetColorProperty(selection.GetControls(), "color", final);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(a->GetColor(), final);
    EXPECT_EQ(b->GetColor(), final);
    view->Undo();
    EXPECT_EQ(a->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(b->GetColor(), v::ColorRGBA(0, 0, 1, 0.5f));

    // The pair-wise setter stops at the shorter list.
    selection.SetPropertyColors("color", {final});
    // One colour for two controls reaches only a, the first in the selection; b keeps its own.
    EXPECT_EQ(a->GetColor(), final);
    EXPECT_EQ(b->GetColor(), v::ColorRGBA(0, 0, 1, 0.5f));
}

TEST_F(PropertyEdits, UndoReturnsToThePageAndSelectionOfTheEdit) {
    // The step remembers where it was made: page 2 shown and current, with a and b selected.
    view->SetStringProperty({a, b}, "tag", "x");
    // The editor has moved on: page 0 is shown and current with nothing selected.
    pager->SetCurrentPage(0, ZBValueSource::NONE);
    document->SetCurrentContainer(Child(pager, 0));
    view->ClearSelection();
    // Undo has to bring back the page, the current container and the selection as well as the tag,
    // so that the user sees what changed.
    view->Undo();
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_EQ(document->GetCurrentContainer(), page2);
    EXPECT_EQ(document->GetSelection().GetControls(), (List{a, b}));
    EXPECT_EQ(a->GetPropertyString("tag", "?"), "");
}

TEST_F(PropertyEdits, AnEditOfAGridTemplateFlagsTheGridOnUndoAndRedo) {
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    document->GetRoot()->AddChild(grid);
    const ZBControl::Ptr cell = Child(grid, 0);
    view->SetColorProperty({cell}, "color", v::ColorRGBA(0, 1, 1, 1));
    ASSERT_EQ(Steps(), 1);
    EXPECT_TRUE(grid->IsChanged());
    // The flag is cleared before the undo and again before the redo, so each must raise it by
    // itself; otherwise the one left from the edit would satisfy the checks.
    grid->SetChanged(false);
    view->Undo();
    EXPECT_TRUE(grid->IsChanged());
    grid->SetChanged(false);
    view->Redo();
    EXPECT_TRUE(grid->IsChanged());
    EXPECT_EQ(cell->GetColor(), v::ColorRGBA(0, 1, 1, 1));
}

TEST(ZBPropertyEditsSelection, CommonValuesFallBackWhereControlsDisagree) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, "f"), button = Make(ZBControlType::BUTTON, "f");
    ZBSelection selection;
    // An empty selection gives the caller's fallback, and BOX as its type.
    EXPECT_EQ(selection.GetCommonProperty<std::string>("name", "none"), "none");
    EXPECT_EQ(selection.GetCommonType(), ZBControlType::BOX);
    selection.AddAll({fader, button});
    // A fader and a button have no type in common, so the answer is BOX again, as for an empty
    // selection.
    EXPECT_EQ(selection.GetCommonType(), ZBControlType::BOX);
    EXPECT_EQ(selection.GetCommonProperty<std::string>("name", "none"), "f");
    // A property neither control has counts as agreement on the type's zero value: the answer is
    // 0, not the fallback 7.
    EXPECT_EQ(selection.GetCommonProperty<int32_t>("missing", 7), 0);

    fader->SetProperty("cornerRadius", 2.5f);
    // Only the fader has been given 2.5 so far, so the controls disagree and the fallback -1 comes
    // back. Once the button has it too, 2.5 is the common value.
    EXPECT_EQ(selection.GetCommonProperty<float>("cornerRadius", -1.0f), -1.0f);
    button->SetProperty("cornerRadius", 2.5f);
    EXPECT_EQ(selection.GetCommonProperty<float>("cornerRadius", -1.0f), 2.5f);
    fader->SetProperty("orientation", static_cast<int32_t>(v::Orientation::EAST));
    // The property is stored as a plain integer but is asked for, and compared, as an orientation.
    EXPECT_EQ(selection.GetCommonProperty<v::Orientation::Type>("orientation", v::Orientation::WEST),
              v::Orientation::WEST);
    button->SetProperty("orientation", static_cast<int32_t>(v::Orientation::EAST));
    EXPECT_EQ(selection.GetCommonProperty<v::Orientation::Type>("orientation", v::Orientation::WEST),
              v::Orientation::EAST);
    button->SetColor(v::ColorRGBA(1, 0, 0, 0.5f));
    // The two reds differ in alpha alone, 1 against 0.5, and that is enough to disagree.
    EXPECT_EQ(selection.GetCommonProperty<v::ColorRGBA>("color", v::ColorRGBA(0, 0, 0, 1)),
              v::ColorRGBA(0, 0, 0, 1));
    // Unlike the common value, this list keeps one colour for each control, in selection order,
    // which is what lets saved colours be given back pair by pair.
    EXPECT_EQ(selection.GetPropertyColors("color"),
              (std::vector<v::ColorRGBA>{v::ColorRGBA(1, 0, 0, 1), v::ColorRGBA(1, 0, 0, 0.5f)}));

    // NaN never agrees, not even with itself.
    const float nan = std::nanf("");
    EXPECT_FALSE(ZBSelection::SameValue(nan, nan));
    EXPECT_FALSE(ZBSelection::SameValue(v::ColorRGBA(nan, 0, 0, 1), v::ColorRGBA(nan, 0, 0, 1)));

    ZBSelection faders;
    faders.AddAll({fader, Make(ZBControlType::FADER, "g")});
    EXPECT_EQ(faders.GetCommonType(), ZBControlType::FADER);
}

TEST(ZBPropertyEditsShape, NamesOfShapes) {
    // Letter case is ignored but spaces are not trimmed, so "diamond " with its trailing space is
    // unknown. Unknown and empty names become RECTANGLE.
    const struct {
        const char* text;
        ZBControlShape::Type shape;
    } fromText[] = {{"circle", ZBControlShape::CIRCLE},     {"Hexagon", ZBControlShape::HEXAGON},
                    {"TRIANGLE", ZBControlShape::TRIANGLE}, {"square", ZBControlShape::RECTANGLE},
                    {"", ZBControlShape::RECTANGLE},        {"diamond ", ZBControlShape::RECTANGLE}};
    for (const auto& c : fromText)
        EXPECT_EQ(ZBControlShape::FromString(c.text), c.shape) << c.text;
    // The number is a plain integer and may lie outside the known shapes: 7 and -3 give RECTANGLE,
    // as 0 and 1 do.
    const struct {
        int32_t shape;
        const char* text;
    } toText[] = {{0, "RECTANGLE"}, {1, "RECTANGLE"}, {4, "DIAMOND"},   {5, "PENTAGON"},
                  {6, "HEXAGON"},   {7, "RECTANGLE"}, {-3, "RECTANGLE"}};
    for (const auto& c : toText)
        EXPECT_EQ(ZBControlShape::ToString(c.shape), c.text) << c.shape;
}

} // namespace
