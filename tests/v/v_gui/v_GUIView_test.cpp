/*
 * Checks the GUI view toolkit without a window or a graphics driver: linking and ownership,
 * setters and layout invalidation, scaling, hit testing, hovering, the registries and style table,
 * and the drawing of views. Probe records the virtual calls a view receives, while the drawing
 * tests send a view through a Graphics2D whose context records the draws for inspection. Views are
 * reference counted: new gives one reference and AddView adds another, so tests either hold views
 * in a RefPtr or release their own reference after linking. The hovered view, the style table and
 * the redraw schedule are shared by the whole process, so tests that touch them restore, drain or
 * measure them first.
 */
#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Redraw.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIStyle.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using v::GUIView;
using v::GUIViewFlag;
using Rect = v::Rectangle<float>;

// Counts FrameChanged and records its own tree calls.
class Probe : public GUIView {
public:
    Probe() = default;
    Probe(const Rect& frame) : GUIView(frame, v::ColorRGBA(0.0f, 0.0f)) {}
    bool OnFrame(void*, v::VoidEventArg&) {
        ++frameChanges;
        return false;
    }
    // Kept apart from the constructors so that a test chooses when counting starts. The tests call
    // it after linking, so changes made by linking are not counted.
    void Watch() { FrameChanged.AddHandler(v::EventHandler<Probe, v::VoidEventArg>(this, &Probe::OnFrame)); }
    // The overrides from here on record their name without calling the base class, so calls holds
    // the order in which the view was notified.
    void OnAdded() override { calls.push_back("added"); }
    void OnRemoved() override { calls.push_back("removed"); }
    void OnLayout() override { calls.push_back("layout"); }
    void OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) override {
        calls.push_back("down");
    }
    void OnPointerStationary(uint32_t, int32_t, float, float) override { calls.push_back("stationary"); }
    void OnPointerMove(uint32_t, int32_t, float, float) override { calls.push_back("move"); }
    void OnPointerUp(uint32_t, int32_t, float, float) override { calls.push_back("up"); }
    void OnPointerCancel(uint32_t, int32_t, float, float) override { calls.push_back("cancel"); }

    int frameChanges = 0;
    std::vector<std::string> calls;
};

// COUNT is one past the last flag, so this visits bits 0 to 17 and returns the set ones in
// ascending order. Tests can then compare all flags at once.
std::vector<int> SetBits(const GUIView& view) {
    std::vector<int> bits;
    for (int bit = 0; bit < GUIViewFlag::COUNT; ++bit) {
        if (view.GetFlag(bit))
            bits.push_back(bit);
    }
    return bits;
}

TEST(GUIView, DefaultView) {
    v::RefPtr<GUIView> view(new GUIView());
    EXPECT_EQ(view->GetFrame(), Rect(0, 0, 100, 10));
    EXPECT_EQ(view->GetBackgroundColor(), v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(view->GetHoverColor(), v::GUIStyle::Get().GetColor("default.hover"));
    EXPECT_EQ(view->GetHighlightColor(), v::GUIStyle::Get().GetColor("default.highlight"));
    // These are the bits a new view starts with; the test of ResetFlags below expects them again.
    EXPECT_EQ(SetBits(*view), (std::vector<int>{0, 1, 11, 14, 17}));
    EXPECT_EQ(view->GetScale(), 1.0f);
    EXPECT_EQ(view->GetSizing(), (v::GUISizing{0, 0, 1.0f, 1.0f}));
    ASSERT_NE(view->GetLayout(), nullptr);
    // The view holds the sole reference to its default layout.
    EXPECT_EQ(view->GetLayout()->GetRefCount(), 1);
    EXPECT_EQ(view->GetRefCount(), 1);
}

TEST(GUIView, FlagsOutOfRangeThrow) {
    v::RefPtr<GUIView> view(new GUIView());
    // Bit 17 is the last valid one, so it must be accepted where 18 is not.
    view->SetFlag(17, false);
    EXPECT_FALSE(view->GetFlag(17));
    try {
        view->SetFlag(18, true);
        // Reached only when SetFlag did not throw. FAIL records a failure and returns instead of
        // throwing, so the catch below does not swallow it.
        FAIL() << "bit 18 was accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset position");
    }
    EXPECT_THROW(view->SetFlag(-1, true), std::out_of_range);
    // For HitTest the value COUNT is no error but means any view, so the first value past the
    // valid range is 19, one more than for SetFlag.
    EXPECT_THROW(view->HitTest({0, 0}, 19), std::out_of_range);
    EXPECT_EQ(view->HitTest({1, 1}, GUIViewFlag::COUNT), view.get());
}

TEST(GUIView, ResetFlagsKeepsTheHighlightBits) {
    v::RefPtr<GUIView> view(new GUIView());
    // Sets bits 1 to 16 and clears 0 and 17, the reverse of the default for many bits. After the
    // reset, 0 and 17 must be back and the others cleared, except for the defaults and the
    // highlight bits 6 and 7, which stay set.
    for (int bit = 0; bit < GUIViewFlag::COUNT; ++bit)
        view->SetFlag(bit, bit != 0 && bit != 17);
    view->ResetFlags();
    EXPECT_EQ(SetBits(*view), (std::vector<int>{0, 1, 6, 7, 11, 14, 17}));
}

TEST(GUIView, LinkingAndUnlinking) {
    testsupport::LogCapture log("v");
    v::RefPtr<GUIView> a(new GUIView()), b(new GUIView());
    v::RefPtr<Probe> c(new Probe());
    a->AddView(c.get());
    EXPECT_EQ(c->GetRefCount(), 2);
    // A view has one parent at a time. The second AddView is refused with a log line: the view
    // stays with a, its count stays at 2, and OnAdded is not called again.
    b->AddView(c.get());
    EXPECT_EQ(c->GetParent(), a.get());
    EXPECT_EQ(b->GetChildCount(), 0u);
    EXPECT_EQ(c->GetRefCount(), 2);
    EXPECT_EQ(log.Count("v::GUIView::AddView: Adding view that already has parent!"), 1);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"added"}));

    v::RefPtr<GUIView> d(new GUIView()), e(new GUIView());
    a->AddViewFirst(d.get());
    // An index past the end appends. With d put in front of c, inserting e at 10 gives d, c, e.
    a->InsertView(10, e.get());
    EXPECT_EQ(a->GetChildren(), (std::vector<GUIView*>{d.get(), c.get(), e.get()}));
    EXPECT_EQ(a->IndexOfView(e.get()), 2);
    EXPECT_EQ(a->IndexOfView(b.get()), -1);
    c->SetName("c");
    EXPECT_EQ(a->FindView("c"), c.get());
    // Names are compared with regard to case.
    EXPECT_EQ(a->FindView("C"), nullptr);

    // Makes the layout valid, so that the checks below can tell removals that do nothing from one
    // that changes the children.
    a->GetLayout()->Update(*a);
    // Neither an index past the end nor a view that is no child of a removes anything, so the
    // layout must stay valid.
    a->RemoveViewAt(7);
    a->RemoveView(b.get());
    EXPECT_TRUE(a->GetLayout()->IsValid());
    // A real removal undoes all that linking did: it invalidates the layout, clears the parent,
    // calls OnRemoved and drops the parent's reference, leaving the one held by c.
    a->RemoveView(c.get());
    EXPECT_FALSE(a->GetLayout()->IsValid());
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"added", "removed"}));
    a->RemoveAllViews();
    EXPECT_EQ(a->GetChildCount(), 0u);
    EXPECT_EQ(d->GetRefCount(), 1);
    EXPECT_EQ(d->GetParent(), nullptr);
}

TEST(GUIView, ChildDestroyedWithItsParentOrReleasedLeavesNoEntry) {
    v::RefPtr<GUIView> parent(new GUIView());
    Probe* child = new Probe();
    parent->AddView(child);
    child->Release(); // the parent's reference is the last
    EXPECT_EQ(parent->GetChildCount(), 1u);
    parent->RemoveViewAt(0); // destroys the child
    EXPECT_EQ(parent->GetChildCount(), 0u);

    // The opposite case: this child outlives its parent. The dying parent must clear the child's
    // parent pointer, which would otherwise dangle, and give up its reference.
    v::RefPtr<Probe> kept(new Probe());
    {
        v::RefPtr<GUIView> dying(new GUIView());
        dying->AddView(kept.get());
    }
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST(GUIView, AChildMadeByAddIsOwnedByItsParentAlone) {
    // A counter of deaths shows the parent's reference is the only one: removing the child, or
    // destroying the parent, destroys it.
    struct Counted : Probe {
        // The counter lives in the test and is reached by pointer, so it can still be read after
        // the object that raised it is gone.
        Counted(const Rect& frame, int* deaths) : Probe(frame), mDeaths(deaths) {}
        ~Counted() override { ++*mDeaths; }
        int* mDeaths;
    };
    int deaths = 0;
    v::RefPtr<GUIView> parent(new GUIView());
    // Add creates the child and leaves no reference with the caller, so unlike AddView with a new
    // view, no Release follows. The returned reference is valid only until the parent lets go of
    // the child.
    Counted& middle = parent->Add<Counted>(Rect(1, 2, 3, 4), &deaths);
    Counted& first = parent->AddFirst<Counted>(Rect(5, 6, 7, 8), &deaths);
    Counted& inserted = parent->Insert<Counted>(1, Rect(0, 0, 1, 1), &deaths);
    Counted& last = parent->Insert<Counted>(99, Rect(0, 0, 2, 2), &deaths);
    // The steps give: middle; first, middle; first, inserted, middle; and finally last at the end,
    // as index 99 is past it.
    EXPECT_EQ(parent->GetChildren(), (std::vector<GUIView*>{&first, &inserted, &middle, &last}));
    EXPECT_EQ(middle.GetFrame(), Rect(1, 2, 3, 4)) << "the arguments reach the child's constructor";
    for (GUIView* child : parent->GetChildren()) {
        EXPECT_EQ(child->GetRefCount(), 1);
        EXPECT_EQ(child->GetParent(), parent.get());
    }
    EXPECT_EQ(middle.calls, (std::vector<std::string>{"added"}));
    // Destroys the child, so middle must not be used from here on.
    parent->RemoveView(&middle);
    EXPECT_EQ(deaths, 1);
    // Drops the last reference to the parent, which takes the three remaining children with it: 1
    // + 3 = 4 deaths.
    parent = nullptr;
    EXPECT_EQ(deaths, 4);
}

TEST(GUIView, AChildBuiltBeforeLinkingIsScaledLikeOneMadeElsewhere) {
    // Sizes set before linking are unscaled and scaled on linking; set after Add, they are taken
    // as they stand.
    v::RefPtr<GUIView> parent(new GUIView());
    parent->SetScale(2.0f);
    v::RefPtr<Probe> elsewhere(new Probe());
    // Set while the view still has scale 1. Linking to a parent with scale 2 then turns 20 into
    // 40.
    elsewhere->SetHeight(20.0f);
    elsewhere->SetMargins(1.0f, 2.0f, 3.0f, 4.0f);
    parent->AddView(elsewhere.get());
    // AddBuilt runs the function on the new child before linking it, so sizes given in there are
    // scaled just like those of the view made by hand above.
    Probe& built = parent->AddBuilt<Probe>([](Probe& child) {
        EXPECT_EQ(child.GetParent(), nullptr) << "built before it is linked";
        child.SetHeight(20.0f);
        child.SetMargins(1.0f, 2.0f, 3.0f, 4.0f);
    });
    // Add links first, so this child already has scale 2 when its height is set and the 20 is kept
    // as it is.
    Probe& added = parent->Add<Probe>();
    added.SetHeight(20.0f);
    EXPECT_EQ(built.GetFrame().h, 40.0f);
    EXPECT_EQ(built.GetFrame(), elsewhere->GetFrame());
    EXPECT_EQ(built.GetMargins().left, elsewhere->GetMargins().left);
    EXPECT_EQ(added.GetFrame().h, 20.0f);
    EXPECT_EQ(built.GetRefCount(), 1);
    EXPECT_EQ(parent->GetChildren().back(), &added);
}

// Which setters fire FrameChanged and which layouts they invalidate.
TEST(GUIView, SettersCompareBeforeTheyInvalidate) {
    // One setter call and what it must cause. The flags own and parent say whether the child's
    // layout and its parent's layout are invalid afterwards; a setter given the value already held
    // must cause nothing.
    struct Row {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(GUIView&);
        int frameChanges;
        bool own;
        bool parent;
    };
    const Row rows[] = {
        {"SetX", [](GUIView& v) { v.SetX(5); }, 0, true, true},
        {"SetX same", [](GUIView& v) { v.SetX(0); }, 0, false, false},
        {"SetY", [](GUIView& v) { v.SetY(5); }, 0, true, true},
        {"SetPosition",
         [](GUIView& v) {
             // Moving a view invalidates both layouts but does not fire FrameChanged; in this
             // table the event follows changes of size.
             v.SetPosition({1, 2});
         },
         0, true, true},
        {"SetWidth", [](GUIView& v) { v.SetWidth(50); }, 1, true, true},
        {"SetWidth same", [](GUIView& v) { v.SetWidth(100); }, 0, false, false},
        {"SetHeight", [](GUIView& v) { v.SetHeight(50); }, 1, true, true},
        {"SetSize", [](GUIView& v) { v.SetSize(1, 2); }, 1, true, true},
        {"SetFrame",
         [](GUIView& v) {
             // Position and size both change here, yet the event fires once for the whole call.
             v.SetFrame({1, 2, 3, 4});
         },
         1, true, true},
        {"SetFrame same",
         [](GUIView& v) {
             // This is the frame a default view starts with, so nothing changes.
             v.SetFrame({0, 0, 100, 10});
         },
         0, false, false},
        {"SetMargins", [](GUIView& v) { v.SetMargins(1, 0, 0, 0); }, 0, true, true},
        {"SetMargins same", [](GUIView& v) { v.SetMargins(0, 0, 0, 0); }, 0, false, false},
        {"SetSizing", [](GUIView& v) { v.SetSizing(2, 0, 1, 1); }, 0, true, true},
        {"SetSizing same", [](GUIView& v) { v.SetSizing(0, 0, 1, 1); }, 0, false, false},
        {"SetAlignment", [](GUIView& v) { v.SetAlignment(2, 0); }, 0, false, true},
        {"SetAlignment same", [](GUIView& v) { v.SetAlignment(0, 0); }, 0, false, false},
        {"SetVisible", [](GUIView& v) { v.SetVisible(false); }, 0, false, true},
        {"SetVisible same", [](GUIView& v) { v.SetVisible(true); }, 0, false, false},
        {"SetLayout", [](GUIView& v) { v.SetLayout(new v::GUILayoutVertical()); }, 0, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new pair of views, so one setter's effect cannot hide that of another.
        v::RefPtr<GUIView> parent(new GUIView());
        Probe* child = new Probe();
        parent->AddView(child);
        child->Release();
        child->Watch();
        // Both layouts are made valid first, so an invalid one after the call can be put down to
        // the setter.
        parent->GetLayout()->Update(*parent);
        child->GetLayout()->Update(*child);
        row.change(*child);
        EXPECT_EQ(child->frameChanges, row.frameChanges);
        EXPECT_EQ(!child->GetLayout()->IsValid(), row.own);
        EXPECT_EQ(!parent->GetLayout()->IsValid(), row.parent);
    }
}

TEST(GUIView, SetLayoutAdoptsTheReferenceAndScalesTheLayout) {
    v::RefPtr<GUIView> view(new GUIView());
    view->SetScale(2.0f);
    auto* layout = new v::GUILayoutVertical();
    // The padding is set at scale 1 and scaled when the view takes the layout: 1.25 x 2 = 2.5,
    // which comes out as 3.
    layout->SetPadding({1.25f, 0, 0, 0});
    view->SetLayout(layout);
    // SetLayout takes over the caller's reference instead of adding one, so the count stays at 1
    // and the test must not release the layout.
    EXPECT_EQ(layout->GetRefCount(), 1);
    EXPECT_EQ(layout->GetScale(), 2.0f);
    EXPECT_EQ(layout->GetPadding().top, 3.0f);
    view->SetLayout(layout); // the same layout: nothing released
    EXPECT_EQ(view->GetLayout(), layout);
    EXPECT_EQ(layout->GetRefCount(), 1);
}

TEST(GUIView, HitTesting) {
    // In GUI space the parent covers (10, 10) to (110, 110), the child (30, 30) to (60, 60), and
    // the third view (210, 10) to (220, 20), outside its parent. The root is not given the pointer
    // flag.
    v::RefPtr<GUIView> root(new GUIView({0, 0, 400, 400}, v::ColorRGBA(0.0f, 0.0f)));
    auto* parent = new GUIView({10, 10, 100, 100}, v::ColorRGBA(0.0f, 0.0f));
    auto* child = new GUIView({20, 20, 30, 30}, v::ColorRGBA(0.0f, 0.0f));
    auto* outside = new GUIView({200, 0, 10, 10}, v::ColorRGBA(0.0f, 0.0f));
    root->AddView(parent);
    parent->AddView(child);
    parent->AddView(outside);
    for (GUIView* view : {parent, child, outside}) {
        // The tree keeps the views alive after this, so the raw pointers can still serve as
        // expected results.
        view->Release();
        view->SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    }
    // Clipping cuts what is drawn but not what is hit: the case at (215, 15) must still find the
    // child outside its parent.
    parent->SetFlag(GUIViewFlag::CLIP, true);
    struct Case {
        glm::vec2 point;
        int flag;
        GUIView* expected;
    };
    // The far edges count as inside. Where a view lacks the wanted flag, the search falls back to
    // its parent, and gives null when no view at that point has it.
    const Case cases[] = {
        {{30, 30}, GUIViewFlag::TAKES_POINTERS, child},     // child origin in GUI space
        {{60, 60}, GUIViewFlag::TAKES_POINTERS, child},     // exactly x + w, y + h of the child
        {{61, 60}, GUIViewFlag::TAKES_POINTERS, parent},    // just past it
        {{215, 15}, GUIViewFlag::TAKES_POINTERS, outside},  // outside the clipping parent
        {{110, 110}, GUIViewFlag::TAKES_POINTERS, parent},  // parent's far corner
        {{111, 110}, GUIViewFlag::TAKES_POINTERS, nullptr}, // root lacks bit 9
        {{111, 110}, GUIViewFlag::COUNT, root.get()},       // any view
        {{30, 30}, GUIViewFlag::TAKES_SCROLL, nullptr},     // nobody takes scroll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " flag " << c.flag);
        EXPECT_EQ(root->HitTest(c.point, c.flag), c.expected);
    }
    parent->SetEnabled(false);
    // Disabling the parent also disabled the child. Enabling the child again by hand shows that a
    // disabled ancestor alone is enough to keep its subtree from being hit.
    child->SetEnabled(true);
    EXPECT_EQ(root->HitTest({30, 30}, GUIViewFlag::TAKES_POINTERS), nullptr);
    EXPECT_EQ(root->HitTest({215, 15}, GUIViewFlag::TAKES_POINTERS), nullptr);
    parent->SetEnabled(true);
    // A hidden view is passed over, so the same point now finds the parent behind it.
    child->SetVisible(false);
    EXPECT_EQ(root->HitTest({30, 30}, GUIViewFlag::TAKES_POINTERS), parent);
}

TEST(GUIView, SetEnabledReachesTheWholeSubtree) {
    v::RefPtr<GUIView> root(new GUIView());
    auto* child = new GUIView();
    auto* grandchild = new GUIView();
    root->AddView(child);
    child->AddView(grandchild);
    child->Release();
    grandchild->Release();
    // The state is handed down through all levels, so the grandchild changes too although just the
    // root is told.
    root->SetEnabled(false);
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_FALSE(grandchild->IsEnabled());
    root->SetEnabled(true);
    EXPECT_TRUE(grandchild->IsEnabled());
}

TEST(GUIView, OnPointersSplitsByPhase) {
    v::RefPtr<Probe> view(new Probe());
    std::vector<v::Pointer> pointers(6);
    // The phases map to calls in this order: 1 down, 2 move, 0 stationary, 3 up, 4 cancel. The
    // unknown phase 9 calls nothing, so six pointers make five calls.
    const int phases[] = {1, 2, 0, 3, 4, 9};
    for (std::size_t k = 0; k < pointers.size(); ++k)
        pointers[k].phase = phases[k];
    view->OnPointers(pointers);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"down", "move", "stationary", "up", "cancel"}));
}

TEST(GUIView, SetScale) {
    v::RefPtr<Probe> parent(new Probe({10, 10, 100, 20}));
    parent->SetMargins(1, 1, 1, 1);
    auto* child = new Probe({2, 4, 6, 8});
    parent->AddView(child);
    child->Release();
    // Watching starts after linking, so the single change expected below is the one made by
    // SetScale.
    parent->Watch();
    parent->SetScale(2.0f);
    // All four numbers are multiplied by 2, and so are the margins and the child's frame, but
    // FrameChanged fires just once.
    EXPECT_EQ(parent->GetFrame(), Rect(20, 20, 200, 40));
    EXPECT_EQ(parent->GetMargins(), (v::GUIInsets{2, 2, 2, 2}));
    EXPECT_EQ(parent->frameChanges, 1);
    EXPECT_EQ(child->GetFrame(), Rect(4, 8, 12, 16));
    EXPECT_EQ(parent->GetLayout()->GetScale(), 2.0f);

    // Again with 2: nothing changes here, but children and layout still hear of it.
    child->SetScale(1.0f);
    parent->GetLayout()->SetScale(1.0f);
    parent->SetScale(2.0f);
    EXPECT_EQ(parent->GetFrame(), Rect(20, 20, 200, 40));
    EXPECT_EQ(parent->frameChanges, 1);
    EXPECT_EQ(child->GetScale(), 2.0f);
    EXPECT_EQ(parent->GetLayout()->GetScale(), 2.0f);

    // Scales that would divide by zero or spread NaN are ignored with a log line.
    testsupport::LogCapture log("v");
    // Each rejected value leaves scale and frame as they were and writes one log line, four in
    // all.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        parent->SetScale(bad);
        EXPECT_EQ(parent->GetScale(), 2.0f);
        EXPECT_EQ(parent->GetFrame(), Rect(20, 20, 200, 40));
    }
    EXPECT_EQ(log.Lines().size(), 4u);
    // The scale is absolute, not a factor on top of the current one. Going from 2 to 1 halves the
    // frame, which brings back the original numbers.
    parent->SetScale(1.0f);
    EXPECT_EQ(parent->GetFrame(), Rect(10, 10, 100, 20));
}

TEST(GUIView, AddingAChildGivesItTheParentsScale) {
    v::RefPtr<GUIView> parent(new GUIView());
    parent->SetScale(2.0f);
    // The frame is given at scale 1; linking doubles it along with the scale.
    v::RefPtr<GUIView> child(new GUIView({1, 2, 3, 4}, v::ColorRGBA(0.0f, 0.0f)));
    parent->AddView(child.get());
    EXPECT_EQ(child->GetScale(), 2.0f);
    EXPECT_EQ(child->GetFrame(), Rect(2, 4, 6, 8));
}

TEST(GUIView, TreeQueries) {
    v::RefPtr<GUIView> root(new GUIView({5, 6, 100, 100}, v::ColorRGBA(0.0f, 0.0f)));
    auto* a = new GUIView({10, 20, 50, 50}, v::ColorRGBA(0.0f, 0.0f));
    auto* b = new GUIView({1, 2, 10, 10}, v::ColorRGBA(0.0f, 0.0f));
    auto* c = new GUIView();
    root->AddView(a);
    a->AddView(b);
    root->AddView(c);
    for (GUIView* view : {a, b, c})
        view->Release();
    root->Properties["key"] = 1;
    b->Properties["key"] = 2;
    a->Properties["key"] = 3;
    c->Properties["other"] = 4;
    std::vector<GUIView*> found;
    // The search covers the views below the one it is called on, parents before their children.
    // The root has the key too but is left out, and c has a different key.
    root->CollectViewsWithProperty(found, "key");
    EXPECT_EQ(found, (std::vector<GUIView*>{a, b}));
    found.clear();
    // A view without children finds nothing, even though it has the key itself.
    b->CollectViewsWithProperty(found, "key");
    EXPECT_TRUE(found.empty());

    // A tree whose root is not a GUI (a modal view's tree, a detached one) has no GUI.
    EXPECT_EQ(b->GetGUI(), nullptr);
    EXPECT_EQ(root->GetGUI(), nullptr);

    // The point is taken in the space of b's frame, so b's own origin is not added: (1, 2) + (10,
    // 20) of a + (5, 6) of the root = (16, 28).
    EXPECT_EQ(b->ConvertToGUI({1, 2}), glm::vec2(16, 28));
    EXPECT_EQ(b->ConvertFromGUI({16, 28}), glm::vec2(1, 2));
    // Here b's own origin (1, 2) is what gets subtracted, so that point becomes (0, 0).
    EXPECT_EQ(b->ConvertToLocal({1, 2}), glm::vec2(0, 0));
    EXPECT_EQ(b->ConvertFromLocal({0, 0}), glm::vec2(1, 2));
    EXPECT_TRUE(b->IsVisibleInTree());
    // Hiding an ancestor is enough; b's own visible flag is not touched.
    a->SetVisible(false);
    EXPECT_FALSE(b->IsVisibleInTree());
}

TEST(GUIView, LayoutIfNeededLaysOutVisibleViewsChildrenFirst) {
    std::vector<std::string> order;
    // Writes its name to a list shared by the whole tree, so the order of layouts across views can
    // be checked.
    struct Named : GUIView {
        Named(std::string n, std::vector<std::string>& o) : name(std::move(n)), order(o) {}
        void OnLayout() override { order.push_back(name); }
        std::string name;
        std::vector<std::string>& order;
    };
    v::RefPtr<Named> root(new Named("root", order));
    auto* a = new Named("a", order);
    auto* b = new Named("b", order);
    root->AddView(a);
    a->AddView(b);
    a->Release();
    b->Release();
    root->LayoutIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "root"}));
    order.clear();
    // The first pass left the layouts valid, so a second one has nothing to do.
    root->LayoutIfNeeded();
    EXPECT_TRUE(order.empty());
    // The change reaches b and its parent but not the root, whose layout stays valid.
    b->SetWidth(3); // b's and a's layouts
    root->LayoutIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    order.clear();
    // Hiding a invalidates the root's layout. The width of b invalidates those of b and a, but the
    // pass does not enter a hidden view, so the root alone is laid out.
    a->SetVisible(false);
    b->SetWidth(4);
    root->LayoutIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string>{"root"}));
}

// A view whose layout was valid asks for the next frame when its frame changes, so that what it
// lays out moves on screen; only a view that a GUI shows does. One that no GUI shows (a view a
// renderer keeps to draw texts with, moved to each text in turn) is laid out where it is drawn.
TEST(GUIView, AChangedLayoutAsksForAFrameOnlyWhereAGUIShowsTheView) {
    guitest::WindowlessDisplay<200, 200> display;
    // The schedule is shared by the whole process, so requests from earlier cases have to be
    // cleared before each check.
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    struct Case {
        const char* name;
        v::GUIView* parent;
        bool asks;
    };
    v::RefPtr<GUIView> detachedRoot(new GUIView({0, 0, 100, 100}, v::ColorRGBA(0.0f, 0.0f)));
    const Case cases[] = {
        {"in a GUI's tree", display.GetGUI(), true},
        {"in a tree no GUI shows", detachedRoot.get(), false},
        {"alone", nullptr, false},
    };
    // The clock moves far ahead for each case, so that frames asked for earlier are due by then
    // and the loop below can take them.
    double now = 0.0;
    for (const Case& c : cases) {
        v::RefPtr<GUIView> view(new GUIView({0, 0, 50, 20}, v::ColorRGBA(0.0f, 0.0f)));
        if (c.parent != nullptr)
            c.parent->AddView(view.get());
        // The layout has to be valid before the change, because it is the step from valid to
        // invalid that asks for a frame.
        view->LayoutIfNeeded();
        now += 10000.0;
        while (schedule.TakeFrame(now)) {
        }
        // Without this, a request left over from adding the view could pass for the one under
        // test.
        ASSERT_FALSE(schedule.IsDue(now)) << c.name;
        view->SetFrame({10, 10, 50, 20});
        EXPECT_EQ(schedule.IsDue(now), c.asks) << c.name;
        // The GUI would otherwise hold on to the view after its case has ended.
        if (c.parent != nullptr)
            c.parent->RemoveView(view.get());
    }
}

TEST(GUIView, HoveredViewIsClearedWhenItDies) {
    GUIView* view = new GUIView();
    // Hovering takes a reference of its own, so the view survives the Release below and the
    // hovered pointer does not dangle.
    v::GUI::SetHoveredView(view);
    EXPECT_EQ(view->GetRefCount(), 2);
    view->Release();
    EXPECT_EQ(v::GUI::GetHoveredView(), view);
    // This destroys the view, so the pointer must not be followed afterwards.
    v::GUI::SetHoveredView(nullptr); // releases the last reference
    EXPECT_EQ(v::GUI::GetHoveredView(), nullptr);
}

TEST(GUIFactories, RegistriesHoldTheToolkitsNames) {
    using ViewRegistry = v::FactoryRegistry<GUIView>;
    using LayoutRegistry = v::FactoryRegistry<v::GUILayout>;
    // Create hands over a reference that RefPtr takes as it is, which is why the count is 1 and
    // not 2.
    v::RefPtr<GUIView> view(ViewRegistry::Create("view"));
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->GetFrame(), Rect(0, 0, 100, 10));
    EXPECT_EQ(view->GetRefCount(), 1);
    EXPECT_EQ(ViewRegistry::GetName(typeid(GUIView)), "view");
    // Lookup regards case, and an unknown name gives null rather than an exception.
    EXPECT_EQ(ViewRegistry::Create("View"), nullptr);

    struct Expected {
        const char* name;
        const std::type_info& type;
    };
    const Expected layouts[] = {
        {"layout", typeid(v::GUILayout)},           {"stack", typeid(v::GUILayoutStack)},
        {"vertical", typeid(v::GUILayoutVertical)}, {"horizontal", typeid(v::GUILayoutHorizontal)},
        {"grid", typeid(v::GUILayoutGrid)},         {"rows", typeid(v::GUILayoutRows)}};
    // Comparing the sizes also catches a registered name that is absent from the table.
    EXPECT_EQ(LayoutRegistry::GetFactoriesByName().size(), std::size(layouts));
    for (const Expected& e : layouts) {
        SCOPED_TRACE(e.name);
        v::RefPtr<v::GUILayout> layout(LayoutRegistry::Create(e.name));
        ASSERT_FALSE(layout.isNull());
        // Applied to a reference to a polymorphic object, typeid gives the dynamic type, so a
        // factory that made the base class for a derived name would be noticed.
        const v::GUILayout& made = *layout;
        EXPECT_EQ(typeid(made), e.type);
        EXPECT_EQ(layout->GetRefCount(), 1);
        // A new layout starts out invalid, so that the first layout pass does its work.
        EXPECT_FALSE(layout->IsValid());
        EXPECT_EQ(LayoutRegistry::GetName(e.type), e.name);
    }
}

TEST(GUIStyle, Table) {
    v::GUIStyle& style = v::GUIStyle::Get();
    EXPECT_EQ(&style, &v::GUIStyle::Get());
    const std::size_t before = style.GetSize();
    // A lower bound only, since lookups of unknown keys made earlier in the process add entries to
    // the table.
    EXPECT_GE(before, 57u);
    struct Entry {
        const char* key;
        v::ColorRGBA colour;
    };
    const Entry entries[] = {
        {"default.background", {0, 0, 0, 0}},
        {"default.highlight", {0.22f, 0.22f, 0.66f, 0.66f}},
        {"menu.background", {0.1f, 0.1f, 0.1f, 0.97f}},
        {"textField.selection", {1, 1, 1, 0.3f}},
        {"panelList.header.background", {0.33f, 0.33f, 0.33f, 0.85f}},
        {"menu.item.separator", {0.75f, 0.75f, 0.75f, 0.15f}},
        {"rotary.foreground", {1, 1, 1, 1}},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(style.GetColor(e.key), e.colour);
    }
    EXPECT_EQ(style.GetSize(), before);
    // Looking up an unknown key is not a pure read: it adds an entry of transparent black and
    // returns a reference to it. The second lookup finds that entry, so the address is the same
    // and the size grows by one in total.
    v::ColorRGBA& unknown = style.GetColor("gui1.test.unknown");
    EXPECT_EQ(unknown, v::ColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(style.GetSize(), before + 1);
    EXPECT_EQ(&style.GetColor("gui1.test.unknown"), &unknown);
    EXPECT_EQ(style.GetSize(), before + 1);
}

TEST(GUIStyle, FreshTableHasTheDefaultsOnly) {
    // Only this test's lookups have run in this process (one test per process).
    EXPECT_EQ(v::GUIStyle::Get().GetSize(), 57u);
    // This key is not among the defaults, so the lookup itself adds the 58th entry.
    v::GUIStyle::Get().GetColor("button.text.on");
    EXPECT_EQ(v::GUIStyle::Get().GetSize(), 58u);
}

// --- Drawing, recorded without a driver

class GUIViewDraw : public g2dtest::RecordingTest {
protected:
    // The colour bytes of every vertex drawn, in order.
    std::vector<v::Graphics2D::Color8> DrawnColours() {
        std::vector<v::Graphics2D::Color8> colours;
        // The order is kept because tests read the first colour as the part drawn first and derive
        // the order of parts from the sequence.
        for (const auto& d : mContext->draws) {
            for (const auto& vertex : d.DrawnVertices())
                colours.push_back({vertex.r, vertex.g, vertex.b, vertex.a});
        }
        return colours;
    }
    // Earlier draws are dropped so that the checks see this drawing alone. The Flush passes on
    // what the Graphics2D has gathered; without it, the context might not have received the
    // vertices yet.
    void Draw(GUIView& view) {
        mContext->draws.clear();
        g.Begin();
        view.Draw(g);
        g.Flush();
    }
    v::Graphics2D g{200, 200, 16384, 65536};
};

TEST_F(GUIViewDraw, BackgroundByStateAndHover) {
    struct Row {
        const char* name;
        float alpha;
        bool enabled;
        bool hovered;
        int expectedAlpha; // -1: nothing drawn
    };
    // Alpha 0.8 x 255 = 204, and half of that is 102 for a disabled view. The hovered row is
    // disabled and has a transparent background, yet expects 255: the hover colour replaces the
    // background and is not halved.
    const Row rows[] = {
        {"enabled", 0.8f, true, false, 204},
        {"disabled halves alpha", 0.8f, false, false, 102},
        {"transparent draws nothing", 0.0f, true, false, -1},
        {"hovered takes the hover colour", 0.0f, false, true, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUIView> view(new GUIView({10, 10, 20, 20}, v::ColorRGBA(1.0f, 0.0f, 0.0f, row.alpha)));
        view->SetEnabled(row.enabled);
        if (row.hovered)
            v::GUI::SetHoveredView(view.get());
        Draw(*view);
        // Cleared before the checks, so that a failing assertion cannot leave this view hovered
        // for later tests.
        v::GUI::SetHoveredView(nullptr);
        const auto colours = DrawnColours();
        if (row.expectedAlpha < 0) {
            EXPECT_TRUE(colours.empty());
            continue;
        }
        ASSERT_FALSE(colours.empty());
        for (const auto& c : colours)
            EXPECT_EQ(c.a, row.expectedAlpha);
        if (row.hovered) {
            EXPECT_EQ(colours.front(), v::Graphics2D::ToBytes(view->GetHoverColor()));
        }
    }
}

// What a transparent view draws for each decoration flag, in drawing order: the first colour of
// each part identifies it.
TEST_F(GUIViewDraw, TransparentViewStillDrawsItsDecorations) {
    // A row names the flags to set and the parts expected from them, back to front.
    struct Row {
        const char* name;
        std::vector<int> flags;
        std::vector<const char*> parts;
    };
    const Row rows[] = {
        {"shading", {GUIViewFlag::SHADING}, {"shade"}},
        {"reversed shading", {GUIViewFlag::SHADING, GUIViewFlag::SHADING_REVERSED}, {"shade"}},
        {"outline", {GUIViewFlag::OUTLINE}, {"outline"}},
        {"highlight", {GUIViewFlag::HIGHLIGHT}, {"highlight"}},
        {"highlight outline", {GUIViewFlag::HIGHLIGHT_OUTLINE}, {"highlightOutline"}},
        {"all, over each other",
         {GUIViewFlag::SHADING, GUIViewFlag::OUTLINE, GUIViewFlag::HIGHLIGHT, GUIViewFlag::HIGHLIGHT_OUTLINE},
         {"shade", "outline", "highlight", "highlightOutline"}},
        {"all, rounded",
         {GUIViewFlag::ROUNDED, GUIViewFlag::OUTLINE, GUIViewFlag::HIGHLIGHT, GUIViewFlag::HIGHLIGHT_OUTLINE},
         {"outline", "highlight", "highlightOutline"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUIView> view(new GUIView({0, 0, 20, 20}, v::ColorRGBA(0.0f, 0.0f)));
        // Pure red, green and blue, so that each part can be told from the others by its vertex
        // colour.
        view->SetOutlineColor({1, 0, 0, 1});
        view->SetHighlightColor({0, 1, 0, 1});
        view->SetHighlightOutlineColor({0, 0, 1, 1});
        for (int flag : row.flags)
            view->SetFlag(flag, true);
        Draw(*view);
        const std::map<std::string, v::Graphics2D::Color8> names = {{"shade", {255, 255, 255, 13}},
                                                                    {"outline", {255, 0, 0, 255}},
                                                                    {"highlight", {0, 255, 0, 255}},
                                                                    {"highlightOutline", {0, 0, 255, 255}}};
        // Collapse runs of equal colours; transparent vertices (fringes, the clear end of the
        // shading) name no part.
        std::vector<std::string> parts;
        const auto colours = DrawnColours();
        ASSERT_FALSE(colours.empty());
        // The shading's first vertex is its top left corner: light unless reversed.
        const bool reversed = view->GetFlag(GUIViewFlag::SHADING_REVERSED);
        if (view->GetFlag(GUIViewFlag::SHADING)) {
            EXPECT_EQ(colours.front().a, reversed ? 0 : 13);
        }
        // A name is added when it differs from the last one found. If parts were drawn
        // interleaved, a name would turn up twice and the comparison would fail.
        for (const auto& c : colours) {
            for (const auto& [name, colour] : names) {
                if (c == colour && (parts.empty() || parts.back() != name))
                    parts.push_back(name);
            }
        }
        EXPECT_EQ(parts, std::vector<std::string>(row.parts.begin(), row.parts.end()));
    }
}

TEST_F(GUIViewDraw, ChildrenDrawInTheirParentsSpaceAndClip) {
    v::RefPtr<GUIView> parent(new GUIView({10, 20, 50, 50}, v::ColorRGBA(0.0f, 0.0f)));
    auto* child = new GUIView({5, 5, 10, 10}, v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    parent->AddView(child);
    child->Release();
    Draw(*parent);
    // The parent is transparent and draws nothing itself, so this one draw is the child's.
    ASSERT_EQ(mContext->draws.size(), 1u);
    float minX = 1e9f, minY = 1e9f;
    for (const auto& vertex : mContext->draws[0].DrawnVertices()) {
        minX = std::min(minX, vertex.x);
        minY = std::min(minY, vertex.y);
    }
    // The child's corner is its own (5, 5) plus the parent's origin (10, 20), which makes (15,
    // 25).
    EXPECT_EQ(minX, 15.0f);
    EXPECT_EQ(minY, 25.0f);
    // Reads the first draw at the time of the call, so it can be used again after the second
    // drawing.
    const auto scissorRect = [this] {
        const v::ScissorState& s = mContext->draws[0].scissor;
        return std::vector<int>{s.enabled ? 1 : 0, s.x, s.y, s.width, s.height};
    };
    EXPECT_NE(scissorRect(), (std::vector<int>{1, 10, 20, 50, 50}));

    parent->SetFlag(GUIViewFlag::CLIP, true);
    Draw(*parent);
    ASSERT_EQ(mContext->draws.size(), 1u);
    EXPECT_EQ(scissorRect(), (std::vector<int>{1, 10, 20, 50, 50}));
    // Drawing the tree moves the origin and sets a clip for the children; both must be undone when
    // Draw returns.
    EXPECT_EQ(g.GetOrigin(), glm::vec2(0, 0));
    EXPECT_FALSE(g.IsClipEnabled());
}

// While only a part of the picture is drawn (bounds culling on), a view wholly outside the clip
// draws nothing, but its children may reach into it unless it clips them.
TEST_F(GUIViewDraw, UnderBoundsCullingOnlyViewsMeetingTheClipDraw) {
    struct Counting : GUIView {
        Counting(const v::Rectangle<float>& frame) : GUIView(frame, v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)) {}
        // DrawContent runs only when the view itself is drawn, so the counter separates a culled
        // view from one whose children alone were drawn.
        void DrawContent(v::Graphics2D&) override { ++draws; }
        int draws = 0;
    };
    struct Case {
        const char* name;
        bool culling;
        bool clips;
        // In absolute pixels, as it is pushed before the parent moves the origin. In the fringe
        // row the clip starts at 61, one pixel past the parent's edge at 60, and the parent still
        // counts as met.
        v::Rectangle<int> clip;
        int parentDraws;
        int childDraws;
    };
    // The parent covers (10, 10) - (60, 60); its child reaches out to (70, 10) - (90, 30).
    const Case cases[] = {
        {"culling off draws all", false, false, {75, 5, 20, 20}, 1, 1},
        {"the child alone meets the clip", true, false, {75, 5, 20, 20}, 0, 1},
        {"a clipping parent outside hides its child", true, true, {75, 5, 20, 20}, 0, 0},
        {"both meet the clip", true, false, {50, 15, 30, 5}, 1, 1},
        {"neither meets the clip", true, false, {100, 100, 20, 20}, 0, 0},
        {"the fringe of the frame counts as inside", true, false, {61, 61, 5, 5}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v::RefPtr<Counting> parent(new Counting({10, 10, 50, 50}));
        parent->SetFlag(GUIViewFlag::CLIP, c.clips);
        auto* child = new Counting({60, 0, 20, 20});
        parent->AddView(child);
        child->Release();
        mContext->draws.clear();
        g.Begin();
        // Has to come after Begin, which turns culling off.
        g.SetBoundsCulling(c.culling);
        g.PushClipRectAbsolute(c.clip);
        parent->Draw(g);
        g.PopClipRect();
        g.Flush();
        EXPECT_EQ(parent->draws, c.parentDraws);
        EXPECT_EQ(child->draws, c.childDraws);
    }
    // Begin turns culling off.
    g.SetBoundsCulling(true);
    g.Begin();
    EXPECT_FALSE(g.IsBoundsCulling());
}

TEST_F(GUIViewDraw, HiddenViewDrawsNothingAndDrawLaysOut) {
    struct Counting : GUIView {
        void OnLayout() override { ++layouts; }
        int layouts = 0;
    };
    v::RefPtr<Counting> view(new Counting());
    view->SetBackgroundColor({1, 1, 1, 1});
    // Draw lays the view out by itself when its layout is invalid, so no separate call to
    // LayoutIfNeeded is needed.
    Draw(*view);
    EXPECT_EQ(view->layouts, 1);
    EXPECT_FALSE(DrawnColours().empty());
    view->SetVisible(false);
    // Invalidates the layout again, so the unchanged count below shows that drawing a hidden view
    // skips the layout as well as the picture.
    view->SetWidth(20);
    Draw(*view);
    EXPECT_TRUE(DrawnColours().empty());
    EXPECT_EQ(view->layouts, 1);
}

} // namespace
