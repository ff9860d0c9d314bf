#pragma once

// The list steps of the undo actions on ordered lists of references (message descriptions,
// shared scripts): insert, remove and move at indexes, each doing nothing for an index that a
// consistent history never holds.

#include <cstddef>

namespace ZBUAList {

/// Inserts at an index up to the length (the length appends); nothing for a larger index, which
/// a consistent history never holds.
template <typename List, typename Item>
void InsertAt(List& list, const Item& item, size_t index) {
    if (index > list.size())
        return;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item);
}

/// Removes the entry at an index; nothing at or beyond the length.
template <typename List>
void RemoveAt(List& list, size_t index) {
    if (index < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

/// Takes the entry at one index out and puts it in at the other; nothing when either is out of
/// range.
template <typename List>
void Move(List& list, size_t from, size_t to) {
    if (from >= list.size() || to >= list.size())
        return;
    auto item = list[from];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), item);
}

} // namespace ZBUAList
