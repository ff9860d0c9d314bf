#include "v_events/v_Link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Target : v::LinkTarget<Target> {
    int value = 0;
};

// Reads the list of a target as the sequence of link objects from head to tail, checking that the
// back pointers agree with the forward ones.
std::vector<const v::ListElementBase*> Walk(const Target& target) {
    std::vector<const v::ListElementBase*> out;
    const v::ListElementBase* prev = nullptr;
    for (size_t i = 0; const v::ListElementBase* e = target.GetLink(i); ++i) {
        EXPECT_EQ(e->GetPrevElement(), prev);
        EXPECT_EQ(e->GetOwner(), &target);
        out.push_back(e);
        prev = e;
    }
    EXPECT_EQ(out.size(), target.CountLinks());
    return out;
}

// One change of a list and the list it must leave, head to tail.
struct Step {
    const char* what;
    std::function<void()> run;
    std::vector<const v::ListElementBase*> expected;
};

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
    EXPECT_THROW(static_cast<void>(a->value), Poco::NullPointerException);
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
    assigned = empty;
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(target.CountLinks(), 1u);
}

TEST(LinkTest, RetargetingMovesBetweenLists) {
    Target one, two;
    v::Link<Target> link(&one);
    v::Link<Target> other(&one);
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

// Insertion at both ends of the list, into an empty list, with the element as its own anchor and
// with an anchor from another list (which counts as none).
TEST(LinkTest, InsertionAtTheEndsAndWithForeignAnchors) {
    Target target;
    Target other;
    v::Link<Target> a, b, c, d, foreign;
    other.AddLink(&foreign);
    const std::vector<Step> steps = {
        {"front into empty", [&] { target.InsertLinkFront(&c); }, {&c}},
        {"after the tail", [&] { target.InsertLinkAfter(&a, &c); }, {&c, &a}},
        {"append after the new tail", [&] { target.AddLink(&b); }, {&c, &a, &b}},
        {"before the head", [&] { target.InsertLinkBefore(&d, &c); }, {&d, &c, &a, &b}},
        {"after itself", [&] { target.InsertLinkAfter(&b, &b); }, {&d, &c, &a, &b}},
        {"before itself", [&] { target.InsertLinkBefore(&d, &d); }, {&d, &c, &a, &b}},
        {"tail before foreign goes to front",
         [&] { target.InsertLinkBefore(&b, &foreign); },
         {&b, &d, &c, &a}},
        {"head after foreign goes to back", [&] { target.InsertLinkAfter(&b, &foreign); }, {&d, &c, &a, &b}},
        {"middle to front", [&] { target.InsertLinkFront(&a); }, {&a, &d, &c, &b}},
        {"head after tail", [&] { target.InsertLinkAfter(&a, &b); }, {&d, &c, &b, &a}},
        {"tail before head", [&] { target.InsertLinkBefore(&a, &d); }, {&a, &d, &c, &b}},
        {"append the tail again", [&] { target.AddLink(&b); }, {&a, &d, &c, &b}},
    };
    for (const auto& step : steps) {
        step.run();
        const std::vector<const v::ListElementBase*> walked = Walk(target);
        EXPECT_EQ(walked, step.expected) << step.what;
        // The tail is where appending continues: the last element has no next.
        if (!walked.empty()) {
            EXPECT_EQ(walked.back()->GetNextElement(), nullptr) << step.what;
        }
    }
    EXPECT_EQ(Walk(other), (std::vector<const v::ListElementBase*>{&foreign}));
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
    Target copy(target);
    EXPECT_EQ(copy.CountLinks(), 0u);
    EXPECT_EQ(target.CountLinks(), 1u);
    copy = target;
    EXPECT_EQ(copy.CountLinks(), 0u);
}

// Moves on one thread, then the old target dies: a moved-to link names what it was moved from, a
// moved-from link is empty and in no list, and the death empties only links still naming it.
TEST(LinkTest, MovedLinksFollowTheirTargetsDeath) {
    struct Case {
        const char* what;
        // Makes the link under test from one pointing at the dying target, with `stable` at hand.
        std::function<v::Link<Target>(v::Link<Target>&, Target& stable)> move;
        bool namesStable;
    };
    const std::vector<Case> cases = {
        {"move-constructed", [](v::Link<Target>& from, Target&) { return v::Link<Target>(std::move(from)); },
         false},
        {"move-assigned over a link to another target",
         [](v::Link<Target>& from, Target& stable) {
             v::Link<Target> to(&stable);
             to = std::move(from);
             return to;
         },
         false},
        {"moved then re-pointed",
         [](v::Link<Target>& from, Target& stable) {
             v::Link<Target> to(std::move(from));
             to = &stable;
             return to;
         },
         true},
        {"moved from a link to another target",
         [](v::Link<Target>&, Target& stable) {
             v::Link<Target> other(&stable);
             return v::Link<Target>(std::move(other));
         },
         true},
    };
    for (const Case& c : cases) {
        Target stable;
        auto dying = std::make_unique<Target>();
        v::Link<Target> from(dying.get());
        v::Link<Target> moved = c.move(from, stable);
        EXPECT_TRUE(from.IsEmpty() || from.Get() == dying.get()) << c.what;
        if (from.IsEmpty()) {
            EXPECT_EQ(from.GetOwner(), nullptr) << c.what;
        }
        EXPECT_EQ(moved.Get(), c.namesStable ? &stable : dying.get()) << c.what;
        dying.reset();
        EXPECT_TRUE(from.IsEmpty()) << c.what;
        EXPECT_EQ(from.GetOwner(), nullptr) << c.what;
        EXPECT_EQ(moved.Get(), c.namesStable ? &stable : nullptr) << c.what;
        EXPECT_EQ(moved.GetOwner(), c.namesStable ? &stable : nullptr) << c.what;
        EXPECT_EQ(stable.CountLinks(), c.namesStable ? 1u : 0u) << c.what;
    }
}

// One thread destroys a target while another moves its links: some into a growing vector (whose
// relocation copies and destroys them), the rest re-pointed at a target that lives on. Every link
// re-pointed must keep its new target, every other one must end empty, and no freed memory may be
// touched (AddressSanitizer checks that).
TEST(LinkTest, MovingLinksWhileTheirTargetDiesOnAnotherThread) {
    constexpr int kRounds = 300;
    constexpr int kLinks = 64;
    Target stable;
    int misplaced = 0;
    for (int round = 0; round < kRounds && misplaced == 0; ++round) {
        auto dying = std::make_unique<Target>();
        std::vector<v::Link<Target>> repointed(kLinks);
        std::vector<v::Link<Target>> source(kLinks);
        for (int i = 0; i < kLinks; ++i) {
            repointed[i] = dying.get();
            source[i] = dying.get();
        }
        std::atomic<int> ready{0};
        std::thread killer([&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            dying.reset();
        });
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        std::vector<v::Link<Target>> moved;
        for (int i = 0; i < kLinks; ++i) {
            repointed[i] = &stable;
            moved.push_back(std::move(source[i]));
        }
        killer.join();
        for (int i = 0; i < kLinks; ++i) {
            if (repointed[i].Get() != &stable || repointed[i].GetOwner() != &stable)
                ++misplaced;
            if (!moved[i].IsEmpty() || moved[i].GetOwner() != nullptr || !source[i].IsEmpty())
                ++misplaced;
        }
        EXPECT_EQ(stable.CountLinks(), static_cast<size_t>(kLinks)) << "round " << round;
        EXPECT_EQ(misplaced, 0) << "round " << round;
    }
}

} // namespace
