#pragma once

// Row ordering for the list view: the natural text comparison, the sorter interface the list
// calls, and the text sorter that orders rows by the label text of one column. Pure functions and
// small objects; main thread only like the list that owns them; nothing here can fail.

#include "v/v_RefCounted.h"
#include "v_gui/v_GUIView.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace v {

/// Compares two texts byte by byte, except that runs of decimal digits compare by their value
/// (leading zeros ignored, any length), and a digit sorts before any other byte. Letters compare
/// case-sensitively by byte value (taken as signed 8-bit, so bytes of 0x80 and above sort before
/// ASCII). Answers -1, 0 or 1 as a sorts before, equal to, or after b; a text that is a prefix of
/// the other sorts first.
int CompareNatural(const char* a, const char* b);
int CompareNatural(const std::string& a, const std::string& b);
int CompareNatural(const std::string& a, const char* b);
int CompareNatural(const char* a, const std::string& b);

/// Reorders a list's rows in place. A sorter must neither add nor remove entries.
class GUIListModelSorter : public RefCounted {
public:
    using Ptr = RefPtr<GUIListModelSorter>;

    ~GUIListModelSorter() override = default;
    /// Orders the row views by the cells of the column, ascending or descending.
    virtual void Sort(std::vector<GUIView*>& rows, std::size_t column, bool ascending) = 0;
};

/// Orders rows ascending by CompareNatural of the GetText() of their cells (views of type Cell) in
/// the sort column, and reverses the whole sorted sequence for descending order. A row without
/// that cell, or whose cell is of another type, sorts as an empty text.
template <typename Cell>
class GUIListModelSorterText : public GUIListModelSorter {
public:
    void Sort(std::vector<GUIView*>& rows, std::size_t column, bool ascending) override {
        // The texts are read once, not at every comparison.
        std::vector<std::pair<std::string, GUIView*>> keyed;
        keyed.reserve(rows.size());
        for (GUIView* row : rows) {
            const auto* cell = dynamic_cast<const Cell*>(row->GetChild(column));
            keyed.emplace_back(cell != nullptr ? std::string(cell->GetText()) : std::string(), row);
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& x, const auto& y) { return CompareNatural(x.first, y.first) < 0; });
        if (!ascending)
            std::reverse(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
    }
};

} // namespace v
