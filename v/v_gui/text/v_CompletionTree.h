#pragma once

// The vocabulary of word completion: a tree of words, one node per byte. Its owner inserts a fixed
// list of words once; a text area it is attached to looks up every word that begins with the text
// typed before the cursor and shows them in its completion menu. Words compare byte by byte and
// case-sensitively, so UTF-8 words work as their bytes. The tree keeps the last lookup (its
// prefix and its words, in lookup order) for the menu that shows it. Main thread only; the owner
// keeps the tree alive as long as any area it is attached to.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class CompletionTree {
public:
    struct Node {
        /// The byte leading from the parent here (0 at the root).
        char character = 0;
        /// A word ends here.
        bool terminal = false;
        std::unordered_map<char, std::unique_ptr<Node>> children;
    };

    explicit CompletionTree(std::string name);
    ~CompletionTree();
    CompletionTree(const CompletionTree&) = delete;
    CompletionTree& operator=(const CompletionTree&) = delete;

    /// The name given by the owner ("Lua"); the tree does not use it.
    const std::string& GetName() const { return mName; }

    /// Adds a word; a word already present changes nothing, the empty word marks the root.
    void Insert(const std::string& word);

    /// Appends every word beginning with prefix: the prefix itself first when it is a word, and
    /// each word before the longer words extending it; siblings in the order of their node's map.
    void Collect(const std::string& prefix, std::vector<std::string>& results) const;

    /// Collects the words of prefix into the tree's own list, replacing the last lookup.
    const std::vector<std::string>& Lookup(const std::string& prefix);
    const std::string& GetPrefix() const { return mPrefix; }
    const std::vector<std::string>& GetResults() const { return mResults; }

private:
    std::string mName;
    std::unique_ptr<Node> mRoot;
    std::string mPrefix;
    std::vector<std::string> mResults;
};

} // namespace v
