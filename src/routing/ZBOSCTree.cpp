/*
 * Files OSC descriptions in a tree keyed by address segments and finds the routes that an arriving
 * address, literal or with glob patterns, reaches. Patterns belong to the arriving side: Insert
 * refuses an address that IsWildcard accepts, while Find compiles each pattern segment into a Glob
 * and matches it against one level of children. The insert path a description carries marks it as
 * filed and leads Remove back to its node; the count of a node tells when its branch can go. Node
 * destruction empties the paths, so dropped descriptions can be filed again.
 */
#include "routing/ZBOSCTree.h"

#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <sstream>

namespace {

// --- Segments

// Calls visit(segment) for every non-empty piece of the address between '/' characters.
template <typename Visit>
void ForEachSegment(std::string_view address, Visit&& visit) {
    // The address "/a//b/" gives "a" and "b": empty pieces are skipped, and start passes the size
    // after the last piece, which ends the loop.
    size_t start = 0;
    while (start <= address.size()) {
        size_t end = address.find('/', start);
        if (end == std::string_view::npos)
            end = address.size();
        if (end > start)
            visit(address.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string_view> SplitSegments(std::string_view address) {
    std::vector<std::string_view> segments;
    ForEachSegment(address, [&](std::string_view segment) { segments.push_back(segment); });
    return segments;
}

// --- Glob patterns

// UTF-8 decoding for matching: a valid sequence gives its code point, every byte of an invalid
// one stands for itself (mapped above the Unicode range so it never equals a real character).
void DecodeCharacters(std::string_view text, std::u32string& out) {
    out.clear();
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        }
        // Continuation bytes add six bits each: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
        // 0xE9. A sequence cut off by the end of the text is invalid.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Three bytes must not spell a code that fits in two, nor a surrogate; the leads C0 and
        // C1, which could only spell ASCII, were left out above.
        if (valid && length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid && length == 4 && (code < 0x10000 || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            // Only the lead byte is consumed, so the bytes after it are decoded afresh; a lone FF
            // becomes 0x1100FF.
            out.push_back(0x110000 + lead);
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
}

// A compiled glob pattern. Every element but '*' takes exactly one character, which lets the
// matcher run in time proportional to pattern times key length (no exponential backtracking,
// whatever an arriving pattern holds).
class Glob {
public:
    // mText holds the pattern just while it is compiled; the tokens keep their own characters, so
    // Match may overwrite it.
    explicit Glob(std::string_view pattern) {
        DecodeCharacters(pattern, mText);
        mValid = Compile(mText);
    }

    bool IsValid() const { return mValid; }

    // Matches the whole key, not a part of it. On a mismatch the search returns to the latest '*'
    // and lets it take one character more: for "a*c" and "abcc" the star takes nothing, then "b",
    // then "bc", and the last c completes the match. An invalid pattern matches nothing.
    bool Match(std::string_view key) const {
        if (!mValid)
            return false;
        // The key's characters go to a buffer the pattern keeps, so matching many keys does not
        // allocate for each.
        DecodeCharacters(key, mText);
        const std::u32string& text = mText;
        const size_t n = mTokens.size();
        size_t p = 0;
        size_t t = 0;
        size_t starP = std::string::npos;
        size_t starT = 0;
        while (t < text.size()) {
            if (p < n && mTokens[p].kind == Token::STAR) {
                starP = p++;
                starT = t;
            } else if (p < n && Takes(mTokens[p], text[t])) {
                ++p;
                ++t;
            } else if (starP != std::string::npos) {
                // Earlier stars need no second try, since the latest one can take up whatever they
                // would have given up.
                p = starP + 1;
                t = ++starT;
            } else {
                return false;
            }
        }
        // Stars left over match the empty rest, so "a*" matches "a".
        while (p < n && mTokens[p].kind == Token::STAR)
            ++p;
        return p == n;
    }

private:
    struct Token {
        enum Kind { LITERAL, ANY, STAR, SET } kind = LITERAL;
        char32_t character = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

    static bool Takes(const Token& token, char32_t c) {
        switch (token.kind) {
        case Token::LITERAL:
            return token.character == c;
        case Token::ANY:
            return true;
        // An empty set takes no character and an empty negated one takes any; a range whose ends
        // are reversed holds none.
        case Token::SET: {
            bool in = false;
            for (const auto& range : token.ranges) {
                if (range.first <= c && c <= range.second) {
                    in = true;
                    break;
                }
            }
            return in != token.negated;
        }
        default:
            return false;
        }
    }

    // Turns the pattern into tokens; on false the tokens made so far stay, and mValid keeps Match
    // from using them.
    bool Compile(const std::u32string& pattern) {
        size_t i = 0;
        while (i < pattern.size()) {
            Token token;
            const char32_t c = pattern[i++];
            if (c == U'*') {
                if (!mTokens.empty() && mTokens.back().kind == Token::STAR)
                    continue;
                token.kind = Token::STAR;
            } else if (c == U'?') {
                token.kind = Token::ANY;
            } else if (c == U'\\') {
                if (i == pattern.size())
                    return false; // a trailing backslash
                token.character = pattern[i++];
            } else if (c == U'[') {
                token.kind = Token::SET;
                if (i < pattern.size() && pattern[i] == U'!') {
                    token.negated = true;
                    ++i;
                }
                bool closed = false;
                while (i < pattern.size()) {
                    char32_t first = pattern[i++];
                    // A ']' closes the set even in first place; to start a range it needs a
                    // backslash.
                    if (first == U']') {
                        closed = true;
                        break;
                    }
                    if (first == U'\\') {
                        if (i == pattern.size())
                            return false;
                        first = pattern[i++];
                    }
                    char32_t last = first;
                    if (i < pattern.size() && pattern[i] == U'-') {
                        ++i;
                        if (i == pattern.size())
                            return false;
                        // The range end is taken as it stands, backslash and ']' included: "[a-z]"
                        // gives the pair a, z, while in "[a-]" the bracket ends the range and the
                        // set stays open.
                        last = pattern[i++];
                    }
                    token.ranges.emplace_back(first, last);
                }
                if (!closed)
                    return false; // an unclosed set
            } else {
                token.character = c;
            }
            mTokens.push_back(std::move(token));
        }
        return true;
    }

    std::vector<Token> mTokens;
    bool mValid = false;
    // Scratch buffer that even the const Match writes, so one Glob cannot serve two threads at
    // once.
    mutable std::u32string mText;
};

// Appends the routes of a node whose control still exists.
void CollectEntries(const ZBOSCTreeNode& node, ZBOSCTree::Result& result) {
    for (const ZBOSCTreeNode::Entry& entry : node.entries) {
        if (ZBControl* control = entry.control.Get())
            result.emplace_back(ZBControl::Ptr(control, true), entry.description);
    }
}

Poco::Logger& OSCTreeLogger() {
    return v::GetLogger("v");
}

} // namespace

// --- Nodes

ZBOSCTreeNode::~ZBOSCTreeNode() {
    for (Entry& entry : entries) {
        if (!entry.description.isNull())
            entry.description->GetInsertPath().clear();
    }
    // Release the subtree one node at a time: a node whose last reference is ours hands its
    // children over before it goes, so no destructor ever recurses.
    std::vector<Ptr> pending;
    for (auto& child : children)
        pending.push_back(std::move(child.second));
    children.clear();
    while (!pending.empty()) {
        Ptr node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the pending reference is the last, so the children can be taken; a
        // node held elsewhere keeps its subtree.
        if (!node.isNull() && node->GetRefCount() == 1) {
            for (auto& child : node->children)
                pending.push_back(std::move(child.second));
            node->children.clear();
        }
    }
}

// --- Tree

ZBOSCTree::ZBOSCTree() : mRoot(new ZBOSCTreeNode()) {}

std::string ZBOSCTree::MakeAddress(const ZBControl& control, const ZBOSCMessageDesc& description) {
    std::ostringstream address;
    for (const ZBOSCMessagePart& part : description.GetPath())
        ZBControl::WriteMessagePart(control, part, address);
    return address.str();
}

// A backslash alone does not make a pattern, and text holding a line feed counts as literal even
// with a '*' in it.
bool ZBOSCTree::IsWildcard(std::string_view text) {
    // The whole-text match of ".*[\*\?\[].*", where '.' does not take a line feed.
    return text.find('\n') == std::string_view::npos && text.find_first_of("*?[") != std::string_view::npos;
}

// Matches the text as one run: unlike in Find, a '*' here also takes '/' characters.
bool ZBOSCTree::GlobMatch(std::string_view pattern, std::string_view text) {
    return Glob(pattern).Match(text);
}

void ZBOSCTree::Insert(ZBOSCMessageDesc* description, ZBControl* control) {
    if (description == nullptr)
        throw Poco::NullPointerException("ZBOSCTree::Insert");
    if (!description->GetInsertPath().empty()) {
        poco_debug(OSCTreeLogger(), "ZBOSCTree::Insert: Trying to insert message that has insert path!");
        return;
    }
    if (control == nullptr)
        throw Poco::NullPointerException("ZBOSCTree::Insert");
    const std::string address = MakeAddress(*control, *description);
    // Tested before the tree is touched, so a refused address changes no counts and leaves the
    // description without an insert path.
    if (IsWildcard(address)) {
        poco_information(OSCTreeLogger(), "ZBOSCPathTree::Insert: ERROR: Path contains wildcard!");
        return;
    }

    ZBOSCTreeNode* node = mRoot.get();
    ForEachSegment(address, [&](std::string_view segment) {
        auto child = node->children.find(segment);
        if (child != node->children.end()) {
            // Raised for each further description that runs through or ends here; Remove lowers it
            // again along the same path.
            ++child->second->count;
            node = child->second.get();
        } else {
            ZBOSCTreeNode::Ptr created(new ZBOSCTreeNode());
            ZBOSCTreeNode* next = created.get();
            node->children.emplace(std::string(segment), std::move(created));
            node = next;
        }
    });
    // An address without segments is not filed; its description stays free to be filed again
    // once the address gives segments.
    if (node == mRoot.get())
        return;
    // Stored as it was at filing, so Remove finds the node even if the control would now give
    // another address.
    description->SetInsertPath(address);
    node->entries.push_back(
        ZBOSCTreeNode::Entry{v::Link<ZBControl>(control), v::RefPtr<ZBOSCMessageDesc>(description, true)});
}

ZBOSCTree::Result ZBOSCTree::Find(std::string_view address) const {
    Result result;
    Find(address, result);
    return result;
}

void ZBOSCTree::Find(std::string_view address, Result& result) const {
    // Without any pattern character every segment is literal: one hash lookup per segment.
    if (address.find_first_of("*?[") == std::string_view::npos) {
        const ZBOSCTreeNode* node = mRoot.get();
        ForEachSegment(address, [&](std::string_view segment) {
            // The visitor cannot stop the walk, so after a missing segment the remaining ones are
            // skipped.
            if (node == nullptr)
                return;
            auto child = node->children.find(segment);
            node = child != node->children.end() ? child->second.get() : nullptr;
        });
        // An address such as "/" has no segments and stays at the root, which gives no routes.
        if (node != nullptr && node != mRoot.get())
            CollectEntries(*node, result);
        return;
    }

    const std::vector<std::string_view> segments = SplitSegments(address);
    if (segments.empty())
        return;

    // Depth first with an explicit stack: the depth of an arriving address is outside input.
    struct Visit {
        const ZBOSCTreeNode* node;
        size_t level;
    };
    // A node has one parent and is pushed at most once, so its routes are not collected twice.
    std::vector<Visit> stack{{mRoot.get(), 0}};
    std::vector<const Glob*> globs(segments.size(), nullptr);
    std::vector<Glob> compiled;
    // globs points into compiled; without the reserve a growing vector would move its elements and
    // leave the pointers dangling.
    compiled.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        if (IsWildcard(segments[i])) {
            compiled.emplace_back(segments[i]);
            globs[i] = &compiled.back();
        }
    }

    std::vector<const ZBOSCTreeNode*> matches;
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        if (visit.level == segments.size()) {
            CollectEntries(*visit.node, result);
            continue;
        }
        const std::string_view segment = segments[visit.level];
        if (const Glob* glob = globs[visit.level]) {
            matches.clear();
            for (const auto& child : visit.node->children) {
                // An invalid pattern such as "[a" matches no child, so the whole address finds
                // nothing.
                if (glob->Match(child.first))
                    matches.push_back(child.second.get());
            }
            // Pushed in reverse so that the children are visited in the map's order.
            for (auto it = matches.rbegin(); it != matches.rend(); ++it)
                stack.push_back(Visit{*it, visit.level + 1});
        } else {
            auto child = visit.node->children.find(segment);
            if (child != visit.node->children.end())
                stack.push_back(Visit{child->second.get(), visit.level + 1});
        }
    }
}

void ZBOSCTree::Remove(ZBOSCMessageDesc* description, ZBControl* control) {
    if (description == nullptr)
        throw Poco::NullPointerException("ZBOSCTree::Remove");
    const std::string path = description->GetInsertPath();
    if (path.empty())
        return;
    description->GetInsertPath().clear();

    // Keep the description alive while its entry goes.
    v::RefPtr<ZBOSCMessageDesc> keep(description, true);
    ZBOSCTreeNode* node = mRoot.get();
    bool complete = true;
    ForEachSegment(path, [&](std::string_view segment) {
        if (!complete)
            return;
        auto child = node->children.find(segment);
        if (child == node->children.end()) {
            complete = false;
            return;
        }
        // At zero no other description uses the branch, so erasing the node takes the entry and
        // everything below it; complete then stops the remaining segments, as it does for a
        // missing child.
        if (--child->second->count <= 0) {
            node->children.erase(child);
            complete = false;
            return;
        }
        node = child->second.get();
    });
    if (!complete || node == mRoot.get())
        return;
    // The entry of exactly this (control, description): a control may file several descriptions
    // under one address, and each must take out its own.
    auto& entries = node->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ZBOSCTreeNode::Entry& entry) {
        return entry.description.get() == description && entry.control.Get() == control;
    });
    // Reached when the control's link has emptied or another control was passed; the description
    // alone then picks the entry.
    if (it == entries.end()) {
        it = std::find_if(entries.begin(), entries.end(), [&](const ZBOSCTreeNode::Entry& entry) {
            return entry.description.get() == description;
        });
    }
    if (it != entries.end())
        entries.erase(it);
}

void ZBOSCTree::Clear() {
    // Releasing the old root runs the node destructors, which empty the insert paths of the filed
    // descriptions.
    mRoot = new ZBOSCTreeNode();
}

size_t ZBOSCTree::GetNodeCount() const {
    size_t count = 0;
    std::vector<const ZBOSCTreeNode*> stack{mRoot.get()};
    while (!stack.empty()) {
        const ZBOSCTreeNode* node = stack.back();
        stack.pop_back();
        // Nodes that are merely passed through do not count; an entry whose control has died still
        // does.
        if (!node->entries.empty())
            ++count;
        for (const auto& child : node->children)
            stack.push_back(child.second.get());
    }
    return count;
}
