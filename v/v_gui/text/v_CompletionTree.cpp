/*
 * Stores words as paths of bytes from a root node, so words with a common beginning share nodes:
 * after "car", inserting "cart" adds one node. Collect walks down the prefix and hands the node it
 * reaches to CollectBelow, which gathers the words depth first.
 */
#include "v_gui/text/v_CompletionTree.h"

namespace v {

namespace {

void CollectBelow(const CompletionTree::Node& node, std::string& word, std::vector<std::string>& results) {
    if (node.terminal)
        results.push_back(word);
    for (const auto& [character, child] : node.children) {
        // One buffer serves the whole walk: the byte is taken off again after the child's subtree,
        // so each sibling starts from the same word.
        word.push_back(character);
        CollectBelow(*child, word, results);
        word.pop_back();
    }
}

} // namespace

CompletionTree::CompletionTree(std::string name) : mName(std::move(name)), mRoot(std::make_unique<Node>()) {}

CompletionTree::~CompletionTree() = default;

void CompletionTree::Insert(const std::string& word) {
    Node* node = mRoot.get();
    for (char c : word) {
        std::unique_ptr<Node>& child = node->children[c];
        // The lookup above adds an empty slot for a new byte; filling it at once keeps null
        // children out of the map.
        if (!child) {
            child = std::make_unique<Node>();
            child->character = c;
        }
        node = child.get();
    }
    node->terminal = true;
}

void CompletionTree::Collect(const std::string& prefix, std::vector<std::string>& results) const {
    const Node* node = mRoot.get();
    for (char c : prefix) {
        const auto found = node->children.find(c);
        if (found == node->children.end())
            return;
        node = found->second.get();
    }
    std::string word = prefix;
    CollectBelow(*node, word, results);
}

const std::vector<std::string>& CompletionTree::Lookup(const std::string& prefix) {
    mPrefix = prefix;
    mResults.clear();
    Collect(prefix, mResults);
    return mResults;
}

} // namespace v
