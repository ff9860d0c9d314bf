/*
 * Exercises the undo steps that reshape a control tree, change frames and set properties, along
 * with the sorts that put control lists in order. A typical test builds a small tree with the
 * helpers, constructs a step or a group of steps, which applies nothing yet, then calls Redo and
 * Undo and compares the children's names as one joined string. Pointer identity and parent links
 * are checked beside the names, because a restored control has to be the same object and not a
 * lookalike. The last test mixes random commands with an undo history and checks the links of all
 * its controls as it goes.
 */
#include "document/ZBControl_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlPages.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "v_base/v_Align.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

// Each control starts with the same 50 by 50 frame and opaque red colour, so a test that expects
// another frame or colour has to set it first. An empty name skips SetName and leaves whatever
// name the constructor gave.
ZBControl::Ptr Make(uint32_t type, const std::string& name = std::string()) {
    ZBControl::Ptr control(
        new ZBControl(static_cast<ZBControlType::Type>(type), Rect(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
    if (!name.empty())
        control->SetName(name);
    return control;
}

// A pager with pages named "0" .. "n-1", showing one of them.
ZBControl::Ptr Pager(int pages, int shown) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    for (int i = 0; i < pages; ++i)
        pager->AddChild(Make(ZBControlType::GROUP, std::to_string(i)));
    // The shown page is set after the pages are in, because the value is held within its range and
    // the tests expect that range to end at the last page's index. Set earlier, a page such as 3
    // could be cut down.
    pager->GetValueMap().at("page").Set<int>(shown, ValueField::CURRENT, -1);
    return pager;
}

// Joins the child names without a separator, so one string comparison covers both membership and
// order. It works for groups as well as pagers, but names must stay unambiguous when run together,
// which is why the small tests use single characters.
std::string PageNames(const ZBControl::Ptr& pager) {
    std::string names;
    for (const auto& page : pager->GetChildren())
        names += page->GetName();
    return names;
}

// Finds the upper end of the page range by setting 1000 and reading back what the value was
// limited to. The set goes to a local copy, so the pager goes on showing its own page. The probe
// holds only while the range ends below 1000.
int32_t RangeMax(const ZBControl::Ptr& pager) {
    ZBControlValue value = pager->GetValueMap().at("page");
    value.Set<int>(1000, ValueField::CURRENT, -1);
    return value.GetInt();
}

// Runs each delete or move once forward and once back. The shown page is an index, so it has to
// shift when pages before it change: with 3 shown, deleting page 1 gives 2, which is still the
// page named "3". Deleting the shown page 2 falls back to index 1, while deleting the shown page 0
// stays at 0, now the page named "1".
TEST(ZBUAControlPages, DeleteAndMoveKeepTheShownPage) {
    struct Case {
        const char* name;
        int pages, shown;
        bool move;
        // Deletes use only the first index; the second matters for moves, where it is the page's
        // index after the move. Moving 0 to 2 in "012" gives "120".
        size_t from, to;
        const char* names;
        int shownAfter;
    } cases[] = {
        {"delete the shown page 2 of 5", 5, 2, false, 2, 0, "0134", 1},
        {"delete the shown page 0", 5, 0, false, 0, 0, "1234", 0},
        {"delete page 1 while 3 is shown", 5, 3, false, 1, 0, "0234", 2},
        {"delete a page after the shown one", 5, 1, false, 3, 0, "0124", 1},
        {"move 0 to 2 while 1 is shown", 3, 1, true, 0, 2, "120", 0},
        {"move the shown page", 3, 0, true, 0, 2, "120", 2},
        {"move 2 to 0 while 1 is shown", 3, 1, true, 2, 0, "201", 2},
        {"move beside the shown page", 4, 0, true, 2, 3, "0132", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZBControl::Ptr pager = Pager(c.pages, c.shown);
        const std::string before = PageNames(pager);
        // Both arms are wrapped in the base pointer type because the conditional operator needs a
        // common type for two unrelated step classes.
        v::UndoableAction::Ptr action =
            c.move ? v::UndoableAction::Ptr(new ZBUAControlPageSwap(pager, c.from, c.to))
                   : v::UndoableAction::Ptr(new ZBUAControlPageDelete(pager, c.from));
        // Fetched before Redo, since afterwards the same index names the next page or none at all.
        ZBControl::Ptr removed = c.move ? ZBControl::Ptr() : Child(pager, c.from);
        EXPECT_TRUE(action->Redo());
        EXPECT_EQ(PageNames(pager), c.names);
        EXPECT_EQ(pager->GetValueInt("page"), c.shownAfter);
        EXPECT_EQ(RangeMax(pager), static_cast<int32_t>(pager->GetChildren().size()) - 1);
        if (!removed.isNull()) { // the page out of the tree keeps naming its pager
            EXPECT_EQ(removed->GetParent(), pager.get());
        }
        EXPECT_TRUE(action->Undo());
        EXPECT_EQ(PageNames(pager), before);
        // Undo has to bring back the index from before the step, not just shift the present one.
        // After deleting the shown page 2 of 5 the pager shows 1, and adding the page again must
        // return it to 2.
        EXPECT_EQ(pager->GetValueInt("page"), c.shown);
        if (!removed.isNull()) {
            // Compares pointers, so a copy of the page with the same name would fail.
            EXPECT_EQ(Child(pager, c.from), removed);
        }
    }
}

// With no pages left, a range computed as count minus one would end at -1. The test expects it to
// end at 0, with page 0 as the value, both while the pager is empty and after the page returns.
TEST(ZBUAControlPages, DeletingTheOnlyPage) {
    ZBControl::Ptr pager = Pager(1, 0);
    v::UndoableAction::Ptr action(new ZBUAControlPageDelete(pager, 0));
    action->Redo();
    EXPECT_TRUE(pager->GetChildren().empty());
    EXPECT_EQ(RangeMax(pager), 0);
    EXPECT_EQ(pager->GetValueInt("page"), 0);
    action->Undo();
    // Fatal on purpose: the checks below mean nothing unless the page is back.
    ASSERT_EQ(pager->GetChildren().size(), 1u);
    EXPECT_EQ(RangeMax(pager), 0);
    EXPECT_EQ(pager->GetValueInt("page"), 0);
    // One page is present, so index 1 is just past the end. The constructor itself has to reject
    // it, before there is a step that could be run.
    EXPECT_THROW(ZBUAControlPageDelete(pager, 1), std::out_of_range);
}

TEST(ZBUAControlPages, AddedPageIsNamedAndColouredAndUndone) {
    ZBControl::Ptr pager = Pager(3, 1);
    // Held as the concrete type because GetPage is needed before Redo has put the page in the
    // tree.
    v::RefPtr<ZBUAControlPageAdd> action(new ZBUAControlPageAdd(pager));
    const ZBControl::Ptr page = action->GetPage();
    EXPECT_EQ(page->GetParent(), nullptr); // built outside the tree
    action->Redo();
    ASSERT_EQ(pager->GetChildren().size(), 4u);
    EXPECT_EQ(Child(pager, 3), page);
    // The new page's name counts from one: three pages exist, so it is "4" and sits at index 3.
    // The helper's own pages count from zero, so the names here run 0, 1, 2, 4.
    EXPECT_EQ(page->GetName(), "4");
    EXPECT_EQ(page->GetPropertyString("tabLabel", ""), "4");
    // The fallback is the opposite of the expected value, so the check fails if the property was
    // never stored. The tabColorOn check below uses white as its fallback for the same reason.
    EXPECT_FALSE(page->GetPropertyBool("outline", true));
    EXPECT_EQ(page->GetColor(), v::ColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(page->GetPropertyColor("tabColorOff", {}), v::ColorRGBA(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(page->GetPropertyColor("tabColorOn", {1, 1, 1, 1}), v::ColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(page->GetPropertyColor("textColorOff", {}), v::ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(page->GetPropertyColor("textColorOn", {}), v::ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(RangeMax(pager), 3);
    // Adding a page widens the range but does not switch to the new page.
    EXPECT_EQ(pager->GetValueInt("page"), 1);
    action->Undo();
    EXPECT_EQ(pager->GetChildren().size(), 3u);
    EXPECT_EQ(RangeMax(pager), 2);
    // An undone add clears the parent link, unlike a deleted page, which goes on naming its pager.
    EXPECT_EQ(page->GetParent(), nullptr);
    action->Redo();
    EXPECT_EQ(Child(pager, 3), page); // the same page comes back
}

// Two inserts at index 2 of "xyz" run in list order: A gives "xyAz", then B takes index 2 and
// pushes A back, giving "xyBAz". A caller that wants the list's own order must therefore pass the
// controls reversed.
TEST(ZBUAControlStructure, InsertsAtOneIndexLandInFrontOfEachOther) {
    ZBControl::Ptr parent = Make(ZBControlType::GROUP);
    for (const char* name : {"x", "y", "z"})
        parent->AddChild(Make(ZBControlType::BOX, name));
    ZBControl::Ptr a = Make(ZBControlType::BOX, "A"), b = Make(ZBControlType::BOX, "B");
    v::UndoableActionGroup group;
    ZBUAControlGroup::AddControlInserts(group, {a, b}, parent, 2);
    EXPECT_EQ(parent->GetChildren().size(), 3u); // building applies nothing
    group.Redo();
    EXPECT_EQ(PageNames(parent), "xyBAz");
    group.Undo();
    EXPECT_EQ(PageNames(parent), "xyz");
    EXPECT_EQ(a->GetParent(), nullptr);
}

TEST(ZBUAControlStructure, StepsTakeOutTheirOwnControlWhereverTheListMovedIt) {
    // Each case runs a step on the children x, y, z, changes the list, then undoes an insert or
    // redoes a delete: exactly the step's control leaves the list, wherever it is now.
    struct Case {
        const char* name;
        std::function<void(ZBControl::Ptr parent, const ZBControl::Ptr& c)> run;
        std::string after;
    };
    const Case cases[] = {
        {"insert, another put in front",
         [](ZBControl::Ptr parent, const ZBControl::Ptr& c) {
             ZBUAControlInsert insert(c, parent, 1);
             insert.Redo();
             parent->InsertChild(Make(ZBControlType::BOX, "w"), 0);
             // The list is now "wxcyz" and c has moved from index 1 to 2. Removing by the stored
             // index would take out x instead.
             insert.Undo();
         },
         "wxyz"},
        {"insert past the end",
         [](ZBControl::Ptr parent, const ZBControl::Ptr& c) {
             // Index 10 is beyond the three children, so the control is appended and ends up at
             // index 3. Undo can't rely on the 10 it was given.
             ZBUAControlInsert insert(c, parent, 10);
             insert.Redo();
             EXPECT_EQ(PageNames(parent), "xyzc");
             insert.Undo();
         },
         "xyz"},
        {"insert, then moved to the end",
         [](ZBControl::Ptr parent, const ZBControl::Ptr& c) {
             ZBUAControlInsert insert(c, parent, 0);
             insert.Redo();
             // Turns "cxyz" into "xyzc", so index 0 now holds x when the insert is undone.
             parent->MoveChild(0, 3);
             insert.Undo();
         },
         "xyz"},
        {"delete, another put in front before the redo",
         [](ZBControl::Ptr parent, const ZBControl::Ptr&) {
             ZBUAControlDelete remove(parent->GetChildren()[1], parent);
             remove.Redo();
             EXPECT_EQ(PageNames(parent), "xz");
             remove.Undo();
             parent->InsertChild(Make(ZBControlType::BOX, "w"), 0);
             // The step was built when y stood at index 1, but the list is "wxyz" by now and index
             // 1 holds x. Redo has to find y again.
             remove.Redo();
         },
         "wxz"},
        {"deletes of the last two, the lower first, twice",
         [](ZBControl::Ptr parent, const ZBControl::Ptr&) {
             v::UndoableActionGroup group;
             ZBUAControlGroup::AddControlDeletes(group, {parent->GetChildren()[1], parent->GetChildren()[2]},
                                                 parent);
             // Once y is gone, z slides from index 2 to 1, so the second delete can't use the
             // index z had when the group was built. The later Redo repeats this on a list that
             // Undo has rebuilt.
             group.Redo();
             EXPECT_EQ(PageNames(parent), "x");
             group.Undo();
             EXPECT_EQ(PageNames(parent), "xyz");
             group.Redo();
         },
         "x"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ZBControl::Ptr parent = Make(ZBControlType::GROUP);
        for (const char* name : {"x", "y", "z"})
            parent->AddChild(Make(ZBControlType::BOX, name));
        ZBControl::Ptr c = Make(ZBControlType::BOX, "c");
        each.run(parent, c);
        EXPECT_EQ(PageNames(parent), each.after);
        // Holds in every case: c was either inserted and taken out again, or never put in at all.
        EXPECT_EQ(c->GetParent(), nullptr);
        for (const auto& child : parent->GetChildren())
            EXPECT_EQ(child->GetParent(), parent.get());
    }
}

TEST(ZBUAControlStructure, ADeleteGroupRecordsEachControlsPlaceAsASingleDeleteDoes) {
    // A few hundred children; two of each three deleted, the highest first as the editor deletes
    // them, with one control among them that is no child.
    ZBControl::Ptr parent = Make(ZBControlType::GROUP);
    ZBControl::ControlList doomed;
    for (int i = 0; i < 300; ++i) {
        parent->AddChild(Make(ZBControlType::BOX, "b" + std::to_string(i)));
        // Keeps the children whose number leaves 1 when divided by 3 (b1, b4, b7 and so on), so
        // 200 of the 300 are deleted and 100 remain.
        if (i % 3 != 1)
            doomed.push_back(parent->GetChildren().back());
    }
    std::reverse(doomed.begin(), doomed.end());
    // Placed in the middle of the list, so the steps after it also show whether a control that is
    // no child disturbs the places recorded for the real ones.
    doomed.insert(doomed.begin() + 50, Make(ZBControlType::BOX, "stranger"));
    const std::string before = PageNames(parent);

    v::UndoableActionGroup group;
    ZBUAControlGroup::AddControlDeletes(group, doomed, parent);
    // The stranger gets a step too, so the group holds 201 steps. Steps and controls then match
    // one to one, which the loop relies on when it counts i along.
    ASSERT_EQ(group.GetCount(), doomed.size());
    size_t i = 0;
    for (const v::UndoableAction::Ptr& step : group.GetActions()) {
        const auto* remove = dynamic_cast<const ZBUAControlDelete*>(step.get());
        ASSERT_NE(remove, nullptr);
        // The parent is still unchanged here, so a delete built alone records the place each
        // control has in the full list. The group must record that same place, not one shifted by
        // the deletes ahead of it.
        EXPECT_EQ(remove->GetChildIndex(), ZBUAControlDelete(doomed[i], parent).GetChildIndex()) << i;
        EXPECT_EQ(remove->GetParent(), parent);
        ++i;
    }
    group.Redo();
    EXPECT_EQ(parent->GetChildren().size(), 100u);
    group.Undo();
    EXPECT_EQ(PageNames(parent), before);
}

// One control gives the bare step, and several give a plain action group rather than the editor's
// own command group, so a caller can put the result inside a command. An empty list throws instead
// of giving a step that does nothing.
TEST(ZBUAControlStructure, CreateMakesOneActionOrAPlainGroup) {
    ZBControl::Ptr parent = Make(ZBControlType::GROUP);
    ZBControl::Ptr a = Make(ZBControlType::BOX, "a"), b = Make(ZBControlType::BOX, "b"),
                   c = Make(ZBControlType::BOX, "c");
    for (const auto& control : {a, b, c})
        parent->AddChild(control);

    v::UndoableAction::Ptr one = ZBUAControlDelete::Create({b}, parent);
    EXPECT_NE(dynamic_cast<ZBUAControlDelete*>(one.get()), nullptr);
    v::UndoableAction::Ptr two = ZBUAControlDelete::Create({a, c}, parent);
    auto* group = dynamic_cast<v::UndoableActionGroup*>(two.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(dynamic_cast<ZBUAControlGroup*>(two.get()), nullptr);
    EXPECT_EQ(group->GetCount(), 2u);
    two->Redo();
    EXPECT_EQ(PageNames(parent), "b");
    two->Undo();
    EXPECT_EQ(PageNames(parent), "abc");

    ZBControl::Ptr d = Make(ZBControlType::BOX, "d");
    EXPECT_NE(dynamic_cast<ZBUAControlInsert*>(ZBUAControlInsert::Create({d}, parent, 1).get()), nullptr);
    // The Create call just above only built a step for d and never ran it, so d is still free.
    // Here d goes in at 1, giving "adbc", and e then goes in at 1 in front of it, giving "aedbc".
    v::UndoableAction::Ptr inserts = ZBUAControlInsert::Create({d, Make(ZBControlType::BOX, "e")}, parent, 1);
    inserts->Redo();
    EXPECT_EQ(PageNames(parent), "aedbc");
    EXPECT_THROW(ZBUAControlInsert::Create({}, parent, 0), Poco::InvalidArgumentException);
    EXPECT_THROW(ZBUAControlDelete::Create({}, parent), Poco::InvalidArgumentException);

    // A container that refuses the control changes nothing and still reports success.
    ZBControl::Ptr pager = Pager(1, 0);
    // A pager takes the group controls used as pages in these tests, but not a box.
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    EXPECT_TRUE(ZBUAControlInsert(box, pager, 0).Redo());
    EXPECT_EQ(pager->GetChildren().size(), 1u);
    EXPECT_EQ(box->GetParent(), nullptr);
}

TEST(ZBUAControlStructure, FramesAndOffsets) {
    ZBControl::Ptr a = Make(ZBControlType::BOX), b = Make(ZBControlType::BOX);
    a->SetFrame(Rect(10, 10, 50, 50));
    b->SetFrame(Rect(100, 40, 20, 20));
    v::UndoableActionGroup group;
    ZBUAControlGroup::AddControlFrames(group, {a, b}, {Rect(1, 2, 30, 40), Rect(5, 6, 70, 80)});
    // Built while a is still at (10, 10), so the offset leads to (20, 5). Had it started from the
    // frame step's origin (1, 2), the result would be (11, -3).
    ZBUAControlGroup::AddControlPositionOffsets(group, {a, b}, {10, -5});
    group.Redo();
    // The offset moves the origin it was built from and keeps the size set before it.
    EXPECT_EQ(a->GetFrame(), Rect(20, 5, 30, 40));
    EXPECT_EQ(b->GetFrame(), Rect(110, 35, 70, 80));
    group.Undo();
    EXPECT_EQ(a->GetFrame(), Rect(10, 10, 50, 50));
    EXPECT_EQ(b->GetFrame(), Rect(100, 40, 20, 20));
    v::UndoableActionGroup short_;
    // One frame for two controls: the lists must be equally long, or building the steps throws.
    EXPECT_THROW(ZBUAControlGroup::AddControlFrames(short_, {a, b}, {Rect()}),
                 Poco::InvalidArgumentException);
}

// Child order puts controls missing from the reference last, so X follows A and C, while B is
// simply not in the list. The centre sorts go by the middle and not the edge: b has the smallest
// left edge, 0, but the largest centre x, 150.
TEST(ZBUAControlStructure, SortOrders) {
    ZBControl::Ptr a = Make(ZBControlType::BOX, "A"), b = Make(ZBControlType::BOX, "B"),
                   c = Make(ZBControlType::BOX, "C"), x = Make(ZBControlType::BOX, "X");
    ZBControl::ControlList list{c, x, a};
    ZBEditorDocumentView::SortByChildOrder(list, {a, b, c});
    EXPECT_EQ(list, (ZBControl::ControlList{a, c, x}));

    a->SetFrame(Rect(100, 0, 10, 100)); // centre x 105, y 50
    b->SetFrame(Rect(0, 60, 300, 10));  // centre x 150, y 65
    c->SetFrame(Rect(90, 0, 20, 20));   // centre x 100, y 10
    list = {a, b, c};
    ZBEditorDocumentView::SortByCenterX(list);
    EXPECT_EQ(list, (ZBControl::ControlList{c, a, b}));
    ZBEditorDocumentView::SortByCenterY(list);
    EXPECT_EQ(list, (ZBControl::ControlList{c, a, b}));
    // By centre y the list was already in order, so the check above would pass even if the sort
    // did nothing. Moving b to the top forces a real change.
    b->SetFrame(Rect(0, 0, 300, 10)); // centre y 5
    ZBEditorDocumentView::SortByCenterY(list);
    EXPECT_EQ(list, (ZBControl::ControlList{b, c, a}));
}

// A few hundred controls in a shuffled list, some absent from the reference and one listed there
// twice: the list takes the reference's order by first place, the absent ones last in their order.
TEST(ZBUAControlStructure, SortByChildOrderOfManyControls) {
    ZBControl::ControlList reference;
    for (int i = 0; i < 300; ++i)
        reference.push_back(Make(ZBControlType::BOX, "box" + std::to_string(i)));
    // Puts box7 at index 300 as well as 7. A sort that kept the last place seen would move it to
    // the end of the known controls.
    reference.push_back(reference[7]);
    ZBControl::ControlList list;
    for (int i = 0; i < 300; ++i)
        list.push_back(reference[static_cast<size_t>((i * 7919) % 300)]);
    const ZBControl::ControlList absent{Make(ZBControlType::BOX, "absent1"),
                                        Make(ZBControlType::BOX, "absent2")};
    list.insert(list.begin() + 100, absent[1]);
    // Goes in second but further forward, so absent1 comes before absent2 in the list, and the
    // sort has to keep them that way.
    list.insert(list.begin() + 10, absent[0]);

    ZBEditorDocumentView::SortByChildOrder(list, reference);
    ZBControl::ControlList expected(reference.begin(), reference.begin() + 300);
    expected.insert(expected.end(), absent.begin(), absent.end());
    EXPECT_EQ(list, expected);
}

// A grid has to be told when one of its cells changes, so the changed flag is cleared before each
// Redo or Undo and must be set again by the step alone. The same edit inside a plain group leaves
// the group's flag alone. The rest writes one value of each type and reads it back.
TEST(ZBUAControlProperty, SetsTypedValuesAndMarksAGridChanged) {
    ZBControl::Ptr grid = Make(ZBControlType::GRID);
    // Creates the cells; the test needs one at index 0.
    grid->UpdateGrid();
    ZBControl::Ptr cell = Child(grid, 0);
    grid->SetChanged(false);
    ZBUAControlProperty<v::ColorRGBA> color(cell, "color", cell->GetColor(), v::ColorRGBA(0, 1, 0, 1));
    color.Redo();
    EXPECT_EQ(cell->GetColor(), v::ColorRGBA(0, 1, 0, 1));
    EXPECT_TRUE(grid->IsChanged());
    grid->SetChanged(false);
    color.Undo();
    EXPECT_EQ(cell->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(grid->IsChanged());

    ZBControl::Ptr box = Make(ZBControlType::BOX);
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    group->AddChild(box);
    group->SetChanged(false);
    ZBUAControlProperty<std::string> name(box, "name", "", "renamed");
    name.Redo();
    EXPECT_EQ(box->GetName(), "renamed");
    EXPECT_FALSE(group->IsChanged()); // only a grid is marked
    name.Undo();
    EXPECT_EQ(box->GetName(), "");

    // Every typed instance writes the whole value.
    ZBUAControlProperty<bool>(box, "flag", false, true).Redo();
    EXPECT_TRUE(box->GetPropertyBool("flag", false));
    ZBUAControlProperty<int>(box, "count", 0, 7).Redo();
    EXPECT_EQ(box->GetPropertyInt("count", 0), 7);
    ZBUAControlProperty<float>(box, "ratio", 0, 0.5f).Redo();
    EXPECT_EQ(box->GetPropertyFloat("ratio", 0), 0.5f);
    ZBUAControlProperty<Rect>(box, "frame", box->GetFrame(), Rect(1, 2, 30, 40)).Redo();
    EXPECT_EQ(box->GetFrame(), Rect(1, 2, 30, 40));
    ZBUAControlProperty<ZBControlType::Type>(grid, "gridType", ZBControlType::FADER, ZBControlType::BUTTON)
        .Redo();
    // Enumerations are stored as integers, so they are read back that way and compared with the
    // cast constant.
    EXPECT_EQ(grid->GetPropertyInt("gridType", 0), static_cast<int32_t>(ZBControlType::BUTTON));
    ZBUAControlProperty<v::Orientation::Type>(box, "orientation", v::Orientation::NORTH, v::Orientation::WEST)
        .Redo();
    EXPECT_EQ(box->GetOrientation(), static_cast<int32_t>(v::Orientation::WEST));
    ZBUAControlProperty<v::AlignH::Type>(box, "textAlignH", v::AlignH::LEFT, v::AlignH::RIGHT).Redo();
    EXPECT_EQ(box->GetPropertyInt("textAlignH", 0), static_cast<int32_t>(v::AlignH::RIGHT));
    ZBUAControlProperty<v::AlignV::Type>(box, "textAlignV", v::AlignV::TOP, v::AlignV::BOTTOM).Redo();
    EXPECT_EQ(box->GetPropertyInt("textAlignV", 0), static_cast<int32_t>(v::AlignV::BOTTOM));
    ZBUAControlProperty<ZBControlShape::Type>(box, "shape", ZBControlShape::RECTANGLE, ZBControlShape::CIRCLE)
        .Redo();
    EXPECT_EQ(box->GetPropertyInt("shape", 0), static_cast<int32_t>(ZBControlShape::CIRCLE));
}

// Checks that every control is in at most one child list, that its parent link names the owner of
// that list, and that a control in no list has no parent.
void ExpectSoundTree(const ZBControl::Ptr& root, const std::vector<ZBControl::Ptr>& all) {
    std::map<const ZBControl*, int> seen;
    // Controls out of the tree are looked at as owners too, because a deleted group still holds
    // its children and those links must be right as well.
    std::vector<ZBControl::Ptr> owners = all;
    owners.push_back(root);
    for (const auto& owner : owners) {
        for (const auto& child : owner->GetChildren()) {
            ++seen[child.get()];
            // A failed ASSERT leaves only this helper, so a caller that should stop has to ask
            // HasFatalFailure.
            ASSERT_EQ(child->GetParent(), owner.get()) << child->GetName();
        }
    }
    for (const auto& control : all) {
        // Looking up a control that was in no list adds it to the map with a count of 0, which the
        // next check uses.
        ASSERT_LE(seen[control.get()], 1) << control->GetName();
        if (seen[control.get()] == 0) {
            ASSERT_EQ(control->GetParent(), nullptr) << control->GetName() << " is in no list";
        }
    }
}

// Plays undo, redo, deletes and moves in random order and checks the links after them. The seed is
// fixed and the numbers come straight from the generator by remainder, so a failure can be
// repeated.
TEST(ZBUAControlStructure, RandomStepsKeepEveryControlInOneList) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        ZBControl::Ptr root = Make(ZBControlType::GROUP, "root");
        std::vector<ZBControl::Ptr> all;
        for (int i = 0; i < 12; ++i) {
            all.push_back(
                Make(i % 4 == 0 ? ZBControlType::GROUP : ZBControlType::BOX, "c" + std::to_string(i)));
            root->AddChild(all.back());
        }
        ZBUndoManager history;
        auto pick = [&](const std::vector<ZBControl::Ptr>& from) { return from[random() % from.size()]; };
        for (int step = 0; step < 60; ++step) {
            const int what = static_cast<int>(random() % 5);
            if (what == 0) {
                // Drawn without asking whether there is anything to undo, so a call on an empty
                // history has to be harmless. The same goes for Redo below.
                history.Undo();
            } else if (what == 1) {
                history.Redo();
            } else {
                // A command: delete some children of one container, then maybe insert them into
                // another container that is not among them or below them.
                std::vector<ZBControl::Ptr> containers{root};
                for (const auto& control : all) {
                    // Leaves out groups that were deleted themselves. A group nested in a deleted
                    // one still has its parent and stays a candidate.
                    if (control->IsContainer() && (control->GetParent() != nullptr))
                        containers.push_back(control);
                }
                ZBControl::Ptr from = pick(containers);
                if (from->GetChildren().empty())
                    continue;
                ZBControl::ControlList moved{pick(from->GetChildren())};
                if (from->GetChildren().size() > 1 && random() % 2 == 0) {
                    ZBControl::Ptr other = pick(from->GetChildren());
                    // The second draw may hit the same child, and a control must not be deleted
                    // twice in one command.
                    if (other != moved.front())
                        moved.push_back(other);
                }
                ZBEditorDocumentView::SortByChildOrder(moved, from->GetChildren());
                // Highest index first for the deletes. The inserts below all use one index and
                // land in front of each other, so the reversed list also puts the controls back in
                // their old relative order.
                std::reverse(moved.begin(), moved.end());
                ZBUAControlGroup::Ptr group(new ZBUAControlGroup(root, 0, {}, what == 2));
                ZBUAControlGroup::AddControlDeletes(*group, moved, from);
                if (what != 2) {
                    ZBControl::Ptr to = pick(containers);
                    bool inside = false;
                    // Climbs from the target to the top. If a moved control is met on the way, the
                    // insert would hang a group inside itself, so the command stays a plain
                    // delete.
                    for (ZBControl* up = to.get(); up != nullptr; up = up->GetParent()) {
                        for (const auto& control : moved)
                            inside = inside || up == control.get();
                    }
                    if (!inside)
                        ZBUAControlGroup::AddControlInserts(*group, moved, to,
                                                            random() % (to->GetChildren().size() + 1));
                }
                group->Redo();
                history.Push(group);
            }
            ExpectSoundTree(root, all);
            // The helper's ASSERT returned only from the helper; without this the run would carry
            // on with a broken tree.
            if (HasFatalFailure())
                return;
        }
        while (history.CanUndo())
            history.Undo();
        ExpectSoundTree(root, all);
        // Each round starts with all 12 controls directly under the root, so undoing the whole
        // history must bring every one of them back there.
        EXPECT_EQ(root->GetChildren().size(), 12u);
    }
}

} // namespace
