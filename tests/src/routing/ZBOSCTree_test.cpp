/*
 * Checks how OSC message descriptions are filed by address and found again by an arriving address.
 * The address is evaluated for the control at insertion and split into segments, one tree level
 * each. Wildcards belong to the arriving side only: Find matches them segment by segment, while
 * Insert refuses an address that has them. A description keeps its insert path until Remove or
 * Clear empties it, and as long as it has one a further Insert does nothing. The first two tests
 * cover the pattern functions alone, the others the tree.
 */
#include "routing/ZBOSCTree.h"

#include "model/ZBControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// A detached control of the type, named after it.
ZBControl::Ptr NewOSCControl(ZBControlType::Type type) {
    ZBControl::Ptr control(new ZBControl(type, v::Rectangle<float>(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(ZBControlType::ToString(type));
    return control;
}

using S = ZBMessagePartSource;
using T = ValueType;

// The address is a single constant part, so it comes out the same whatever control it is filed
// for.
v::RefPtr<ZBOSCMessageDesc> Constant(const std::string& address) {
    v::RefPtr<ZBOSCMessageDesc> description(new ZBOSCMessageDesc());
    description->SetPath({ZBOSCMessagePart(S::CONSTANT, address)});
    return description;
}

// Each call makes a new control, so two boxes are different owners even though they look alike.
ZBControl::Ptr Box() {
    return NewOSCControl(ZBControlType::BOX);
}

// Keeps the order of the result, for the tests about insertion order.
std::vector<const ZBOSCMessageDesc*> Descriptions(const ZBOSCTree::Result& result) {
    std::vector<const ZBOSCMessageDesc*> out;
    for (const auto& pair : result)
        out.push_back(pair.second.get());
    return out;
}

// Drops the order, for wildcard lookups that may reach several branches; a description found twice
// counts once.
std::set<const ZBOSCMessageDesc*> AsSet(const ZBOSCTree::Result& result) {
    const auto list = Descriptions(result);
    return {list.begin(), list.end()};
}

TEST(ZBOSCTree, GlobPatterns) {
    // The run of 64 letters has no b, so every way of sharing the letters among the stars fails,
    // and a matcher that tried them all would take practically forever. The shorter key ends in b
    // and does match.
    const std::string manyStars = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    // The backslashes are doubled for C++: the pattern in the "\\*" rows is a backslash and a
    // star, which matches only a star. "[]" closes at once and matches no character, so its
    // negation "[!]" matches any one character.
    struct Case {
        std::string pattern;
        std::string key;
        bool match;
    } cases[] = {
        {"*", "fader", true},
        {"*", "", true},
        {"f*r", "fader", true},
        {"f*r", "fade", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "\xC3\xA9", true},   // one UTF-8 character
        {"??", "\xC3\xA9", false}, // not two bytes
        {"[a-z]", "q", true},
        {"[a-z]", "Q", false}, // case-sensitive
        {"[!x]", "y", true},
        {"[!x]", "x", false},
        {"[xyz]1", "y1", true},
        {"[]", "a", false}, // the empty set
        {"[!]", "a", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"[\\]]", "]", true},
        {"{a,b}", "a", false}, // braces are ordinary
        {"{a,b}*", "{a,b}", true},
        {"a.c", "abc", false}, // so is the dot
        {"[abc", "a", false},  // unclosed set: matches nothing
        {"a\\", "a", false},   // trailing backslash: matches nothing
        {"a\\", "a\\", false},
        {manyStars, std::string(64, 'a'), false}, // must not backtrack exponentially
        {manyStars, std::string(40, 'a') + "b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZBOSCTree::GlobMatch(c.pattern, c.key), c.match) << c.pattern << " ~ " << c.key;
}

TEST(ZBOSCTree, WildcardTest) {
    // The presence of a star, a question mark or an opening bracket decides, not whether the
    // pattern is valid: "[x" counts as a wildcard although an unclosed set matches nothing. A
    // closing bracket alone and braces do not count.
    struct Case {
        const char* text;
        bool wildcard;
    } cases[] = {
        {"/a/*", true}, {"/a/b", false},  {"a?", true},    {"[x", true},
        {"x]", false},  {"{a,b}", false}, {"a\n*", false}, // a line feed defeats the whole-text match
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZBOSCTree::IsWildcard(c.text), c.wildcard) << c.text;
}

class OSCTreeTest : public ::testing::Test {
protected:
    // Returns the description even when the tree refuses it; a test learns of the refusal from its
    // empty insert path.
    v::RefPtr<ZBOSCMessageDesc> Insert(const std::string& address) {
        v::RefPtr<ZBOSCMessageDesc> description = Constant(address);
        tree.Insert(description.get(), box.get());
        return description;
    }

    ZBOSCTree tree;
    ZBControl::Ptr box = Box();
};

TEST_F(OSCTreeTest, LookupsWithAndWithoutWildcards) {
    auto x = Insert("/a/x");
    auto y = Insert("/a/y");
    // Lies below the node of x, which makes that node both the end of one address and a step of
    // another. A lookup of "/a/x" must not bring this one along.
    auto xy = Insert("/a/x/y");
    using Set = std::set<const ZBOSCMessageDesc*>;
    struct Case {
        const char* address;
        Set found;
    } cases[] = {
        {"/a/x", {x.get()}},
        {"a/x", {x.get()}},
        {"//a///x/", {x.get()}},
        {"/a/x/y", {xy.get()}},
        {"/a/*", {x.get(), y.get()}},
        {"/*/x", {x.get()}},
        {"/a/?", {x.get(), y.get()}},
        {"/a/[!x]", {y.get()}},
        {"/a/[xy]/?", {xy.get()}},
        {"/*/*/*", {xy.get()}},
        {"/a/*/y", {xy.get()}},
        {"/a/[x", {}}, // an invalid pattern reaches nothing
        {"/a/{x,y}", {}},
        {"/a", {}}, // no route ends at a
        {"/", {}},
        {"", {}},
        {"/a/x/y/z", {}},
        {"/b/x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsSet(tree.Find(c.address)), c.found) << c.address;
    // The found pairs carry their control.
    const auto found = tree.Find("/a/x");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first.get(), box.get());
    EXPECT_EQ(x->GetInsertPath(), "/a/x");
}

TEST_F(OSCTreeTest, InsertRefusesFiledDescriptionsAndWildcardAddresses) {
    auto first = Insert("/a//b/");
    // The insert path keeps the address as it was written, while the tree files it under a and
    // then b, so "/a/b" finds it.
    EXPECT_EQ(first->GetInsertPath(), "/a//b/");
    tree.Insert(first.get(), box.get());
    EXPECT_EQ(tree.Find("/a/b").size(), 1u);
    EXPECT_EQ(first->GetInsertPath(), "/a//b/");

    auto wild = Insert("/fader/*");
    EXPECT_TRUE(wild->GetInsertPath().empty());
    EXPECT_TRUE(tree.Find("/fader/*").empty());
    EXPECT_TRUE(tree.Find("/fader/x").empty());
    // The refusal leaves no trace, not even a node for the plain segment before the wildcard.
    EXPECT_EQ(tree.GetRoot().children.count("fader"), 0u);

    // An address without segments files nothing and stays free to be filed once it has some.
    auto bare = Insert("/");
    EXPECT_TRUE(bare->GetInsertPath().empty());
    bare->SetPath({ZBOSCMessagePart(S::CONSTANT, "/c")});
    tree.Insert(bare.get(), box.get());
    EXPECT_EQ(Descriptions(tree.Find("/c")), std::vector<const ZBOSCMessageDesc*>{bare.get()});
}

TEST_F(OSCTreeTest, SameAddressKeepsInsertionOrderAndRemovesItsOwnEntry) {
    auto first = Insert("/f/x");
    auto second = Insert("/f/x");
    auto other = Box();
    v::RefPtr<ZBOSCMessageDesc> third = Constant("/f/x");
    tree.Insert(third.get(), other.get());
    EXPECT_EQ(Descriptions(tree.Find("/f/x")),
              (std::vector<const ZBOSCMessageDesc*>{first.get(), second.get(), third.get()}));

    // Re-keying both of one control's descriptions in turn: each takes out its own entry.
    tree.Remove(first.get(), box.get());
    tree.Insert(first.get(), box.get());
    tree.Remove(second.get(), box.get());
    EXPECT_TRUE(second->GetInsertPath().empty());
    EXPECT_EQ(Descriptions(tree.Find("/f/x")),
              (std::vector<const ZBOSCMessageDesc*>{third.get(), first.get()}));
    tree.Insert(second.get(), box.get());
    EXPECT_EQ(Descriptions(tree.Find("/f/x")),
              (std::vector<const ZBOSCMessageDesc*>{third.get(), first.get(), second.get()}));
    // The count covers all descriptions filed below the node, three here, although f has the
    // single child x.
    EXPECT_EQ(tree.GetRoot().children.at("f")->count, 3);

    // Removing the later of two descriptions of one control takes that one out, not the control's
    // first entry under the address.
    auto early = Insert("/g");
    auto late = Insert("/g");
    tree.Remove(late.get(), box.get());
    EXPECT_EQ(Descriptions(tree.Find("/g")), (std::vector<const ZBOSCMessageDesc*>{early.get()}));
    EXPECT_FALSE(early->GetInsertPath().empty());
}

TEST_F(OSCTreeTest, RemovePrunesAndClearForgetsInsertPaths) {
    auto ab = Insert("/a/b");
    auto ac = Insert("/a/c");
    EXPECT_EQ(tree.GetRoot().children.at("a")->count, 2);
    tree.Remove(ab.get(), box.get());
    EXPECT_TRUE(ab->GetInsertPath().empty());
    // Only b goes; a stays because the other address still runs through it. Once that is removed
    // too, the last check finds the root empty.
    EXPECT_EQ(tree.GetRoot().children.at("a")->children.count("b"), 0u);
    tree.Remove(ab.get(), box.get()); // not filed: nothing
    tree.Remove(ac.get(), box.get());
    EXPECT_TRUE(tree.GetRoot().children.empty());

    auto d = Insert("/d");
    // Here d is an end and also a step towards e, so Clear has to reset descriptions at inner
    // nodes as well as at leaves.
    auto e = Insert("/d/e");
    tree.Clear();
    EXPECT_TRUE(d->GetInsertPath().empty());
    EXPECT_TRUE(e->GetInsertPath().empty());
    EXPECT_TRUE(tree.Find("/d").empty());
    tree.Insert(d.get(), box.get());
    EXPECT_EQ(tree.Find("/d").size(), 1u);
    EXPECT_EQ(tree.GetNodeCount(), 1u);
}

TEST_F(OSCTreeTest, AddressesEvaluatedForTheControl) {
    ZBControl::Ptr fader = NewOSCControl(ZBControlType::FADER);
    fader->SetName("f");
    fader->SetValue("x", 0.5f, -1);
    v::RefPtr<ZBOSCMessageDesc> description(new ZBOSCMessageDesc());
    // The parts are joined to "/", "f", "/" and x scaled to 0..10 as an integer: 0.5 gives 5, so
    // the address is "/f/5".
    description->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name"),
                          ZBOSCMessagePart(S::CONSTANT, "/"),
                          ZBOSCMessagePart(S::VALUE, "x", T::INTEGER, 0, 10)});
    tree.Insert(description.get(), fader.get());
    EXPECT_EQ(description->GetInsertPath(), "/f/5");
    EXPECT_EQ(tree.Find("/f/5").size(), 1u);
}

TEST_F(OSCTreeTest, DeadControlsAreSkipped) {
    ZBControl::Ptr gone = Box();
    v::RefPtr<ZBOSCMessageDesc> description = Constant("/g");
    tree.Insert(description.get(), gone.get());
    // The returned reference is dropped at once, yet the entry is found below, so the tree itself
    // keeps its descriptions alive.
    Insert("/g");
    // This lets go of the test's reference to the control. The tree must not keep the control
    // alive, and Find passes over the entry left behind.
    gone = nullptr;
    const auto found = tree.Find("/g");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first.get(), box.get());
}

TEST_F(OSCTreeTest, VeryDeepAddressesNeitherRecurseNorOverflow) {
    std::string address;
    // With 200000 levels, code that called itself once per level could exhaust the stack, so
    // filing, finding, removing and freeing the nodes all have to work in loops.
    for (int i = 0; i < 200000; ++i)
        address += "/a";
    auto deep = Insert(address);
    EXPECT_EQ(tree.Find(address).size(), 1u);
    // The wildcard asks for one segment more than is filed, so the lookup goes down to the deepest
    // node and finds no child there.
    EXPECT_EQ(tree.Find(address + "/*").size(), 0u);
    tree.Remove(deep.get(), box.get());
    EXPECT_TRUE(tree.GetRoot().children.empty());
    // Filed again because Remove has pruned the whole chain; Clear must also face it at full
    // depth.
    Insert(address);
    tree.Clear();
    EXPECT_TRUE(tree.GetRoot().children.empty());
}

} // namespace
