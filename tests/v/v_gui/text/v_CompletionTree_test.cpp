/*
 * Tests a word tree that is searched by prefix. Words go in through Insert; Collect appends the
 * matches to the caller's vector, while Lookup keeps the prefix and its results in the tree. The
 * order among unrelated words is left open, so results are sorted before comparing, and only a
 * word's place before its own extensions is checked.
 */
#include <v_gui/text/v_CompletionTree.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words Collect(const v::CompletionTree& tree, const std::string& prefix) {
    Words results;
    tree.Collect(prefix, results);
    return results;
}

TEST(CompletionTree, FindsTheWordsBeginningWithAPrefix) {
    v::CompletionTree tree("Lua");
    EXPECT_EQ(tree.GetName(), "Lua");
    tree.Insert("print");
    tree.Insert("pairs");
    struct Row {
        std::string prefix;
        Words sorted;
    };
    const Row rows[] = {
        {"p", {"pairs", "print"}},
        {"pr", {"print"}},
        {"print", {"print"}},
        {"prints", {}},
        {"P", {}},
        {"x", {}},
    };
    for (const Row& row : rows) {
        Words found = Collect(tree, row.prefix);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, row.sorted) << "prefix " << row.prefix;
    }
}

TEST(CompletionTree, AWordComesOnceAndBeforeItsExtensions) {
    v::CompletionTree tree("t");
    // Six inserts of four different words. "in" goes in after "int", so its place at the front of
    // the results cannot come from the order of insertion.
    for (const char* word : {"int", "in", "int", "inner", "integer", "in"})
        tree.Insert(word);
    const Words found = Collect(tree, "in");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.front(), "in");
    const auto at = [&](const std::string& w) {
        return std::find(found.begin(), found.end(), w) - found.begin();
    };
    EXPECT_LT(at("int"), at("integer"));
    EXPECT_EQ(Collect(tree, "int"), (Words{"int", "integer"}));
    EXPECT_EQ(Collect(tree, "inner"), Words{"inner"});
    // The empty prefix lists every word; results are appended, never replaced.
    Words all{"kept"};
    tree.Collect("", all);
    // The four words follow the one entry that was there before.
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(), "kept");
}

TEST(CompletionTree, WordsAreBytesAndTheEmptyWordMarksTheRoot) {
    v::CompletionTree tree("t");
    tree.Insert("\xC3\xA9t\xC3\xA9");
    tree.Insert("\xC3\xA9l\xC3\xA8ve");
    // The prefix is the two bytes of one UTF-8 character that both words begin with.
    Words found = Collect(tree, "\xC3\xA9");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Words{"\xC3\xA9l\xC3\xA8ve", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_TRUE(Collect(tree, "").size() == 2u);
    tree.Insert("");
    EXPECT_EQ(Collect(tree, "").front(), "");
}

TEST(CompletionTree, ALookupKeepsItsPrefixAndReplacesTheLastResults) {
    v::CompletionTree tree("t");
    tree.Insert("print");
    tree.Insert("pairs");
    EXPECT_EQ(tree.Lookup("p").size(), 2u);
    EXPECT_EQ(tree.GetPrefix(), "p");
    EXPECT_EQ(tree.Lookup("pr"), Words{"print"});
    EXPECT_EQ(tree.GetResults(), Words{"print"});
    EXPECT_EQ(tree.GetPrefix(), "pr");
    // A prefix without matches must also empty the results that "pr" left behind.
    EXPECT_TRUE(tree.Lookup("q").empty());
    EXPECT_TRUE(tree.GetResults().empty());
}

} // namespace
