#pragma once

// Row ordering for the list view: the natural text comparison, the rows as the list keeps them,
// the sorter interface the list calls, and the text sorter that orders rows by the text of one
// column. Pure functions and
// small objects; main thread only like the list that owns them; nothing here can fail.

#include "v_base/v_RefCounted.h"
#include "v_gui/v_GUIView.h"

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

/// One row of a list as the list keeps it: the texts of its cells, left to right, and its
/// properties. The list makes views only for the rows in view and shows these texts in them.
struct GUIListRow {
    std::vector<std::string> texts;
    GUIView::PropertyMap properties;

    /// The text of the cell, or the empty text for a column past the row's cells.
    const std::string& GetText(std::size_t column) const;
};

/// Orders a list's rows. A sorter must neither add nor remove entries.
class GUIListModelSorter : public RefCounted {
public:
    using Ptr = RefPtr<GUIListModelSorter>;

    ~GUIListModelSorter() override = default;
    /// Reorders `order`, on entry the numbers of the rows as they stand (0 to rows.size() - 1), so
    /// that it lists them by the cells of the column, ascending or descending.
    virtual void Sort(std::vector<std::size_t>& order, const std::vector<GUIListRow>& rows,
                      std::size_t column, bool ascending) = 0;
};

/// Orders rows ascending by CompareNatural of the texts of their cells in the sort column, rows of
/// equal texts keeping their order, and reverses the whole sorted sequence for descending order. A
/// row without that cell sorts as an empty text. The texts are compared where the rows keep them.
class GUIListModelSorterText : public GUIListModelSorter {
public:
    void Sort(std::vector<std::size_t>& order, const std::vector<GUIListRow>& rows, std::size_t column,
              bool ascending) override;
};

} // namespace v
