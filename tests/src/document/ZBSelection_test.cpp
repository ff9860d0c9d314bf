/*
 * Builds selections from newly made controls and checks what each operation leaves in the list,
 * how many events it fires and what it does to the controls' frames. Most expectations compare
 * control pointers, so they tell the very same control from an equal one. Tables of steps run on a
 * new Watched or Pair per row, which keeps a row's events and frames out of the next. The last
 * test needs a document in a test environment, because it reads the cells of grids placed in a
 * document.
 */
#include "document/ZBControl_testutil.h"
#include "document/ZBSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

// The result shares ownership of the control. A test keeps it in a local while it compares the
// plain pointers that List() returns, as those keep nothing alive.
ZBControl::Ptr Make(uint32_t type, const Rect& frame = Rect(0, 0, 50, 50)) {
    return ZBControl::Ptr(
        new ZBControl(static_cast<ZBControlType::Type>(type), frame, v::ColorRGBA(1, 0, 0, 1)));
}

// A selection with a listener that counts how often it fired.
struct Watched {
    ZBSelection selection;
    int fired = 0;
    // The handler holds the address of this object, so a Watched stays where it was built. A copy
    // would count nothing, since a copied selection carries no handlers.
    Watched() { selection.AddHandler(v::EventHandler<Watched, v::VoidEventArg>(this, &Watched::On)); }
    bool On(void* sender, v::VoidEventArg&) {
        // The sender has to be this very selection, which would expose an event passed on by a
        // copy.
        EXPECT_EQ(sender, &selection);
        ++fired;
        return false;
    }
    // Gives the controls in list order with duplicates kept, so a control added twice appears
    // twice.
    std::vector<const ZBControl*> List() const {
        std::vector<const ZBControl*> list;
        for (const auto& control : selection.GetControls())
            list.push_back(control.get());
        return list;
    }
};

TEST(ZBSelection, ListChangesAndTheirEvents) {
    ZBControl::Ptr a = Make(ZBControlType::FADER), b = Make(ZBControlType::BUTTON),
                   c = Make(ZBControlType::BOX);
    struct Case {
        const char* name;
        std::vector<std::function<void(ZBSelection&)>> steps;
        std::vector<const ZBControl*> list;
        int fired;
    };
    // The steps capture a, b and c by reference and run only in the loop below, so the three
    // locals have to outlive the table. In the first row the list grows to a, b, a and Remove
    // takes index 0, leaving b, a; three adds and one removal make four events.
    const Case cases[] = {
        {"add twice, remove removes the first only",
         {[&](ZBSelection& s) { s.Add(a); }, [&](ZBSelection& s) { s.Add(b); },
          [&](ZBSelection& s) { s.Add(a); }, [&](ZBSelection& s) { s.Remove(a); }},
         {b.get(), a.get()},
         4},
        {"remove of an unlisted control fires nothing", {[&](ZBSelection& s) { s.Remove(a); }}, {}, 0},
        {"clear of an empty selection fires", {[&](ZBSelection& s) { s.Clear(); }}, {}, 1},
        {"insert at the count appends",
         {[&](ZBSelection& s) { s.Add(a); }, [&](ZBSelection& s) { s.Insert(b, 1); }},
         {a.get(), b.get()},
         2},
        {"insert beyond the count does nothing",
         {[&](ZBSelection& s) { s.Add(a); }, [&](ZBSelection& s) { s.Insert(b, 2); }},
         {a.get()},
         1},
        {"insert in the middle and first",
         {[&](ZBSelection& s) {
              // Two controls added in one call make one event. Insert at 1 then gives a, c, b, and
              // InsertFirst puts b in front although it is already listed: b, a, c, b after three
              // events.
              s.AddAll({a, b});
          },
          [&](ZBSelection& s) { s.Insert(c, 1); }, [&](ZBSelection& s) { s.InsertFirst(b); }},
         {b.get(), a.get(), c.get(), b.get()},
         3},
        {"add all of nothing fires once", {[&](ZBSelection& s) { s.AddAll({}); }}, {}, 1},
    };
    // This c hides the control of the same name, but the steps captured the control before the
    // loop began and still insert that one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        for (const auto& step : c.steps)
            step(w.selection);
        EXPECT_EQ(w.List(), c.list);
        EXPECT_EQ(w.fired, c.fired);
    }
}

TEST(ZBSelection, CopiesCarryNoListenersAndAssignmentFiresNothing) {
    ZBControl::Ptr a = Make(ZBControlType::FADER), b = Make(ZBControlType::BUTTON);
    Watched source, target;
    source.selection.AddAll({a, b});
    target.selection.Add(b);
    // Filling the two selections has already fired events, so the counts restart here and show
    // only what the assignment and later calls do.
    source.fired = target.fired = 0;

    // The list b is replaced by a, b, and neither side's listener is told.
    target.selection = source.selection;
    EXPECT_EQ(target.List(), source.List());
    EXPECT_EQ(target.fired, 0);
    target.selection.Clear(); // the target's listener stays
    EXPECT_EQ(target.fired, 1);

    // A copy holds the same control objects in a list of its own, so clearing it leaves both
    // entries in the source.
    ZBSelection copy(source.selection);
    EXPECT_EQ(copy.CountHandlers(), 0u);
    EXPECT_EQ(copy.GetControls(), source.selection.GetControls());
    copy.Clear();
    EXPECT_EQ(source.fired, 0);
    EXPECT_EQ(source.selection.GetCount(), 2u);

    // Clone also duplicates the controls: the same order and types, but new objects with new IDs.
    // The count is asserted because the lines after it index into the list.
    ZBSelection clone = source.selection.Clone();
    ASSERT_EQ(clone.GetCount(), 2u);
    EXPECT_NE(clone.GetControls()[0], a);
    EXPECT_NE(clone.GetControls()[0]->GetID(), a->GetID());
    EXPECT_EQ(clone.GetControls()[1]->GetType(), ZBControlType::BUTTON);
    // The lookup goes by identity, so the original is not found among its clones and the answer is
    // -1.
    EXPECT_EQ(clone.IndexOf(a), -1);
    EXPECT_EQ(source.selection.IndexOf(b), 1);
    EXPECT_TRUE(source.selection.Contains(a));
}

TEST(ZBSelection, TypeAndPropertyQueries) {
    ZBSelection empty;
    // With no controls the two queries differ: the types count as all the same, yet no property
    // counts as shared.
    EXPECT_TRUE(empty.AllSameType());
    EXPECT_FALSE(empty.AllHaveProperty("name"));

    ZBControl::Ptr fader = Make(ZBControlType::FADER), other = Make(ZBControlType::FADER),
                   box = Make(ZBControlType::BOX);
    ZBSelection two;
    two.AddAll({fader, other});
    EXPECT_TRUE(two.AllSameType());
    fader->SetProperty("extra", true);
    EXPECT_FALSE(two.AllHaveProperty("extra"));
    // Only the presence of the property matters, so a value of false counts as having it.
    other->SetProperty("extra", false);
    EXPECT_TRUE(two.AllHaveProperty("extra"));
    // The box breaks both answers at once: it is of another type and has no such property.
    two.Add(box);
    EXPECT_FALSE(two.AllSameType());
    EXPECT_FALSE(two.AllHaveProperty("extra"));
}

// Two controls at (10, 10, 50, 50) and (100, 40, 20, 20).
struct Pair {
    ZBControl::Ptr a = Make(ZBControlType::BOX, Rect(10, 10, 50, 50));
    ZBControl::Ptr b = Make(ZBControlType::BOX, Rect(100, 40, 20, 20));
    ZBSelection selection;
    Pair() { selection.AddAll({a, b}); }
};

TEST(ZBSelection, BlockFrames) {
    {
        Pair p;
        // The block reaches from the smallest left and top, 10 and 10, to the largest right and
        // bottom, 120 and 60, which gives 110 by 50.
        EXPECT_EQ(p.selection.GetFrame(), Rect(10, 10, 110, 50));
        EXPECT_EQ(ZBSelection().GetFrame(), Rect(0, 0, 0, 0));
        ZBSelection one;
        one.Add(p.b);
        EXPECT_EQ(one.GetFrame(), Rect(100, 40, 20, 20));
    }
    struct Case {
        const char* name;
        std::function<void(ZBSelection&)> step;
        Rect a, b;
    };
    // An unchanged block size shifts every control by the same offset, with its fraction dropped:
    // from (10, 10) to (20.9, 9.5) is 10.9 and -0.5, which become 10 and 0. Another size scales
    // around the block's corner: 220 over 110 doubles the horizontal values, so b lands at 10 + 90
    // * 2 = 190 with width 40, while the vertical values stay.
    const Case cases[] = {
        {"same size moves", [](ZBSelection& s) { s.SetFrame(Rect(20, 10, 110, 50)); }, Rect(20, 10, 50, 50),
         Rect(110, 40, 20, 20)},
        {"same size moves by whole units", [](ZBSelection& s) { s.SetFrame(Rect(20.9f, 9.5f, 110, 50)); },
         Rect(20, 10, 50, 50), Rect(110, 40, 20, 20)},
        {"another size scales", [](ZBSelection& s) { s.SetFrame(Rect(10, 10, 220, 50)); },
         Rect(10, 10, 100, 50), Rect(190, 40, 40, 20)},
        {"move to truncates",
         [](ZBSelection& s) {
             s.MoveTo({15.7f, 10});
         },
         Rect(15, 10, 50, 50), Rect(105, 40, 20, 20)},
        {"move to the left",
         [](ZBSelection& s) {
             // The fraction is dropped toward zero, not downward: the block lands at -5 rather
             // than -6, and b moves by the same 15, from 100 to 85.
             s.MoveTo({-5.5f, 10});
         },
         Rect(-5, 10, 50, 50), Rect(85, 40, 20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every step rewrites the frames, so each row starts from two new controls.
        Pair p;
        c.step(p.selection);
        EXPECT_EQ(p.a->GetFrame(), c.a);
        EXPECT_EQ(p.b->GetFrame(), c.b);
    }
    // One control takes the point or the rectangle itself.
    ZBControl::Ptr single = Make(ZBControlType::BOX, Rect(10, 10, 50, 50));
    ZBSelection one;
    one.Add(single);
    one.MoveTo({30, 40});
    EXPECT_EQ(single->GetFrame(), Rect(30, 40, 50, 50));
    one.SetFrame(Rect(1, 2, 60, 70));
    EXPECT_EQ(single->GetFrame(), Rect(1, 2, 60, 70));
}

TEST(ZBSelection, FrameListsAreWrittenUnchanged) {
    Pair p;
    EXPECT_EQ(p.selection.GetFrames(), (std::vector<Rect>{Rect(10, 10, 50, 50), Rect(100, 40, 20, 20)}));
    // This minimum is larger than the 3 by 4 written below, which shows that the list bypasses it.
    p.a->SetMinSize(20, 20);
    // With the marks cleared, IsChanged below reports only what SetFrames did.
    p.a->SetChanged(false);
    p.b->SetChanged(false);
    // No whole units and no minimum size; a list longer than the selection is cut short.
    p.selection.SetFrames({Rect(1.5f, 2.25f, 3, 4), Rect(100, 40, 20, 20), Rect(9, 9, 9, 9)});
    EXPECT_EQ(p.a->GetFrame(), Rect(1.5f, 2.25f, 3, 4));
    EXPECT_TRUE(p.a->IsChanged());
    EXPECT_FALSE(p.b->IsChanged()); // the same frame
    // A shorter list leaves the rest alone.
    p.selection.SetFrames({Rect(0, 0, 1, 1)});
    EXPECT_EQ(p.b->GetFrame(), Rect(100, 40, 20, 20));
    // A control without a frame reads a zero rectangle and gets one.
    ZBControl::Ptr bare = Make(ZBControlType::BOX);
    // The frame is an ordinary entry in the control's properties, so erasing it leaves a control
    // without one.
    bare->GetProperties().erase("frame");
    ZBSelection one;
    one.Add(bare);
    EXPECT_EQ(one.GetFrames(), (std::vector<Rect>{Rect(0, 0, 0, 0)}));
    one.SetFrames({Rect(5, 6, 7, 8)});
    EXPECT_EQ(bare->GetFrame(), Rect(5, 6, 7, 8));
    EXPECT_TRUE(ZBSelection().GetFrames().empty());
}

TEST(ZBSelection, CommonMessagesKeepTheFirstControlsObjects) {
    // Each call makes a separate message with one path part, so two messages for the same address
    // are equal in content but are different objects.
    auto osc = [](const std::string& address) {
        v::RefPtr<ZBOSCMessageDesc> message(new ZBOSCMessageDesc());
        ZBOSCMessagePart part;
        part.value = address;
        message->GetPath().push_back(part);
        return message;
    };
    ZBControl::Ptr a = Make(ZBControlType::FADER), b = Make(ZBControlType::BUTTON),
                   c = Make(ZBControlType::BOX);
    a->GetOSCMessages() = {osc("/x"), osc("/y"), osc("/z")};
    b->GetOSCMessages() = {osc("/z"), osc("/x")};
    c->GetOSCMessages() = {osc("/x"), osc("/z"), osc("/q")};
    ZBSelection selection;
    selection.AddAll({a, b, c});
    // Only /x and /z occur in all three lists; /y is missing from b and c, and /q is only in c.
    // The result follows the order of the first control and holds its own objects, at positions 0
    // and 2, not the equal ones of the others.
    const ZBControl::OSCMessageList common = selection.GetCommonOSCMessages();
    ASSERT_EQ(common.size(), 2u);
    EXPECT_EQ(common[0], a->GetOSCMessages()[0]);
    EXPECT_EQ(common[1], a->GetOSCMessages()[2]);
    EXPECT_TRUE(ZBSelection().GetCommonOSCMessages().empty());
    EXPECT_TRUE(selection.GetCommonMIDIMessages().empty());

    // Position 1 in b's list is /x. Editing it leaves /z as the only common message, so the result
    // follows the current contents at each call.
    b->GetOSCMessages()[1]->GetPath()[0].value = "/edited";
    EXPECT_EQ(selection.GetCommonOSCMessages().size(), 1u);
}

TEST(ZBSelection, EditTargets) {
    EXPECT_TRUE(ZBSelection().GetEditTargets().IsEmpty());
    TestEnvironment environment(nullptr, true);
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr grid1 = Make(ZBControlType::GRID, Rect(0, 0, 240, 240));
    ZBControl::Ptr grid2 = Make(ZBControlType::GRID, Rect(0, 0, 240, 240));
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    for (const auto& control : {grid1, grid2, fader})
        document->GetRoot()->AddChild(control);

    EXPECT_TRUE(document->GetSelection().GetEditTargets().IsEmpty());
    document->GetSelection().AddAll({grid1, grid2});
    ASSERT_TRUE(grid1->IsChanged());
    const ZBSelection cells = document->GetSelection().GetEditTargets();
    // Each grid contributes its four cells, which the test never adds itself. They come grid by
    // grid in selection order, so index 7 is the last cell of the second grid.
    ASSERT_EQ(cells.GetCount(), 8u);
    EXPECT_EQ(cells.GetControls()[0], grid1->GetChildren()[0]);
    EXPECT_EQ(cells.GetControls()[7], grid2->GetChildren()[3]);
    EXPECT_EQ(cells.CountHandlers(), 0u);

    document->GetSelection().Clear();
    document->GetSelection().AddAll({grid1, fader});
    // One control that is not a grid is enough to keep the grid itself as a target, instead of its
    // cells.
    const ZBSelection mixed = document->GetSelection().GetEditTargets();
    EXPECT_EQ(mixed.GetControls(), (ZBSelection::ControlList{grid1, fader}));
}

} // namespace
