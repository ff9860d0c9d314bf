/*
 * Checks an intrusive list in which a target keeps the link objects that point at it, while each
 * link knows its owner and both neighbours. Walk is the shared consistency check: it turns a
 * target's list into a vector of element addresses, so one comparison covers membership and order.
 * The cases let either side die first, then cover copying, retargeting, insertion by position and
 * bulk detaching. Elements are identified by address, so the link objects of a test must stay
 * where they were declared.
 */
#include "v/v_Link.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Passing itself as the parameter of LinkTarget gives the struct its list; the int is something to
// reach through a link's arrow operator.
struct Target : v::LinkTarget<Target> {
    int value = 0;
};

// Reads the list of a target as the sequence of link objects from head to tail, checking that the
// back pointers agree with the forward ones.
std::vector<const v::ListElementBase*> Walk(const Target& target) {
    std::vector<const v::ListElementBase*> out;
    const v::ListElementBase* prev = nullptr;
    // An index equal to the length yields null, which ends the loop. CountLinks is compared
    // afterwards instead of serving as the bound, so a disagreement between the two shows up.
    for (size_t i = 0; const v::ListElementBase* e = target.GetLink(i); ++i) {
        EXPECT_EQ(e->GetPrevElement(), prev);
        EXPECT_EQ(e->GetOwner(), &target);
        out.push_back(e);
        prev = e;
    }
    EXPECT_EQ(out.size(), target.CountLinks());
    return out;
}

TEST(LinkTest, TargetDeathEmptiesEveryLink) {
    auto target = std::make_unique<Target>();
    v::Link<Target> a(target.get());
    auto b = std::make_unique<v::Link<Target>>(target.get());
    v::Link<Target> c = a;
    ASSERT_EQ(target->CountLinks(), 3u);
    ASSERT_EQ(a.Get(), target.get());

    target.reset();
    for (const v::Link<Target>* link : {&a, b.get(), &c}) {
        EXPECT_EQ(link->Get(), nullptr);
        EXPECT_TRUE(link->IsEmpty());
        EXPECT_EQ(link->GetOwner(), nullptr);
        EXPECT_EQ(link->GetPrevElement(), nullptr);
        EXPECT_EQ(link->GetNextElement(), nullptr);
    }
    EXPECT_THROW(a->value, Poco::NullPointerException);
    // Destroying the links afterwards must not touch the freed target (AddressSanitizer checks this).
    b.reset();
}

TEST(LinkTest, LinkDeathLeavesTheList) {
    Target target;
    v::Link<Target> first(&target);
    {
        v::Link<Target> second(&target);
        v::Link<Target> third(&target);
        EXPECT_EQ(Walk(target), (std::vector<const v::ListElementBase*>{&first, &second, &third}));
    }
    // Locals die in reverse order, so third leaves as the tail and then second does.
    EXPECT_EQ(Walk(target), (std::vector<const v::ListElementBase*>{&first}));
}

TEST(LinkTest, CopiesAttachAndEmptyCopiesStayOutside) {
    Target target;
    v::Link<Target> original(&target);
    EXPECT_EQ(target.CountLinks(), 1u);
    {
        v::Link<Target> copy(original);
        EXPECT_EQ(copy.Get(), &target);
        EXPECT_EQ(target.CountLinks(), 2u);
    }
    EXPECT_EQ(target.CountLinks(), 1u);

    v::Link<Target> empty;
    v::Link<Target> emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.IsEmpty());
    EXPECT_EQ(emptyCopy.GetOwner(), nullptr);

    v::Link<Target> assigned;
    assigned = original;
    EXPECT_EQ(target.CountLinks(), 2u);
    // Assigning an empty link takes the destination out of its list, so the count falls from 2
    // back to 1.
    assigned = empty;
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(target.CountLinks(), 1u);
}

TEST(LinkTest, RetargetingMovesBetweenLists) {
    Target one, two;
    v::Link<Target> link(&one);
    v::Link<Target> other(&one);
    // The link is the head of its list when it moves, so other must become a head with a null back
    // pointer, which Walk verifies.
    link = &two;
    EXPECT_EQ(link.Get(), &two);
    EXPECT_EQ(Walk(one), (std::vector<const v::ListElementBase*>{&other}));
    EXPECT_EQ(Walk(two), (std::vector<const v::ListElementBase*>{&link}));

    // AddLink of an element owned by another list moves it too.
    one.AddLink(&link);
    EXPECT_EQ(two.CountLinks(), 0u);
    EXPECT_EQ(Walk(one), (std::vector<const v::ListElementBase*>{&other, &link}));
    link.Set(&one);
    link.Reset();
    EXPECT_EQ(Walk(one), (std::vector<const v::ListElementBase*>{&other}));
}

TEST(LinkTest, IndexingAndInsertionKeepTheListConsistent) {
    Target target;
    v::Link<Target> a, b, c, d;
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<const v::ListElementBase*> expected;
    };
    // The steps share four links and build on each other, so none can be moved or dropped alone.
    // For example, "c before b" takes c from the head of {c, d, a, b} and gives {d, a, c, b}.
    const std::vector<Step> steps = {
        {"append a", [&] { target.AddLink(&a); }, {&a}},
        {"append b", [&] { target.AddLink(&b); }, {&a, &b}},
        {"front c", [&] { target.InsertLinkFront(&c); }, {&c, &a, &b}},
        {"d after c", [&] { target.InsertLinkAfter(&d, &c); }, {&c, &d, &a, &b}},
        {"c before b", [&] { target.InsertLinkBefore(&c, &b); }, {&d, &a, &c, &b}},
        {"re-append d", [&] { target.AddLink(&d); }, {&a, &c, &b, &d}},
        {"remove c", [&] { target.RemoveLink(&c); }, {&a, &b, &d}},
        {"remove c again", [&] { target.RemoveLink(&c); }, {&a, &b, &d}},
        {"detach a", [&] { a.Detach(); }, {&b, &d}},
        {"remove tail", [&] { target.RemoveLink(&d); }, {&b}},
        {"remove last", [&] { target.RemoveLink(&b); }, {}},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(Walk(target), step.expected) << step.what;
        EXPECT_EQ(target.GetLink(step.expected.size()), nullptr) << step.what;
        for (size_t i = 0; i < step.expected.size(); ++i)
            EXPECT_EQ(target.IndexOfLink(step.expected[i]), static_cast<long>(i)) << step.what;
    }
    EXPECT_EQ(target.IndexOfLink(&a), -1);
}

TEST(LinkTest, DetachAllEmptiesWithoutDestroying) {
    Target target;
    v::Link<Target> a(&target), b(&target);
    target.DetachAll();
    EXPECT_EQ(target.CountLinks(), 0u);
    EXPECT_EQ(a.GetOwner(), nullptr);
    EXPECT_EQ(b.GetNextElement(), nullptr);
    // The links still name the target but are in no list; re-pointing attaches them again.
    a.Set(&target);
    EXPECT_EQ(target.CountLinks(), 1u);
}

TEST(LinkTest, CopiedTargetHasNoLinks) {
    Target target;
    v::Link<Target> link(&target);
    // A link has one owner and one pair of neighbours, so it cannot sit in two lists; neither
    // copying nor assigning a target may carry links over.
    Target copy(target);
    EXPECT_EQ(copy.CountLinks(), 0u);
    EXPECT_EQ(target.CountLinks(), 1u);
    copy = target;
    EXPECT_EQ(copy.CountLinks(), 0u);
}

} // namespace
