#pragma once

// The table view: a header row of column titles above a scrolling stack of rows of text cells.
// The list keeps its rows as data (the cell texts and the row's properties) and makes row views
// only for the rows in and near the visible part of the scroll area, binding them to other rows as
// it scrolls, so a list of many thousand rows costs the views of a screenful. One row is selected
// by the pointer or by Up and Down; a double click on the selected row activates it; dragging near
// a column title's right edge resizes that column (never below 50); with sorting enabled a click on
// a sortable column title sorts by it, and a second click reverses the order. The sorter orders the
// rows' data; the selected row keeps its selection across a sort. Keys other than Up and Down are
// passed on through KeyPressed. Programmatic setters fire nothing, except Clear, which reports a
// cleared selection. Indices out of range are ignored or answered with null or empty data. Main
// thread only; nothing is reported.

#include "v_display/v_Display.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIListModelSorter.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUIScrollPanel;

/// The column title row; shows the resize cursor while hovered.
class GUIListViewHeaderView : public GUIView {
public:
    void OnHoverBegin() override;
    void OnHoverEnd() override;
};

class GUIList : public GUIView {
public:
    using Ptr = RefPtr<GUIList>;

    /// No columns, no rows, no selection, rows GUIDefaultFontSize + 10 high, a 25 high header.
    GUIList();
    ~GUIList() override;

    /// The selected row changed by input, by a sort or by Clear.
    Event<VoidEventArg> SelectionChanged;
    /// A double click on the already selected row.
    Event<VoidEventArg> RowActivated;
    /// Every key the list does not use itself, on every action.
    Event<Display::KeyEventData> KeyPressed;

    void OnPointers(const std::vector<Pointer>& pointers) override;
    void OnLayout() override;
    bool OnKey(const Display::KeyEventData& key) override;

    /// Appends a column 100 wide with that title; only sortable columns sort on a click.
    void AddColumn(const std::string& title, bool sortable);
    void SetColumnWidth(std::size_t index, float width);
    std::size_t GetColumnCount() const;
    /// The column's cell in the header, or null.
    GUIView* GetColumn(std::size_t index) const;
    /// Appends a row with these cell texts (cells past them show empty) and a copy of the
    /// properties; with sorting on, the rows are sorted again.
    void AddRow(std::vector<std::string> texts, PropertyMap properties);
    std::size_t GetRowCount() const { return mData.size(); }
    /// The row's cell texts and properties in the order shown, or empty ones out of range.
    const std::vector<std::string>& GetRowTexts(std::size_t index) const;
    const PropertyMap& GetRowProperties(std::size_t index) const;
    /// The view that shows the row since the last layout (a row of labels, one per column), or
    /// null while the row lies away from the visible part.
    GUIView* GetRow(std::size_t index) const;
    /// Scrolls just far enough that the whole row shows and makes its view; that view, or null out
    /// of range.
    GUIView* ScrollToRow(std::size_t index);
    /// Removes every row and scrolls back to the top left; a cleared selection fires
    /// SelectionChanged.
    void Clear();
    /// Moves the outline; fires nothing. An index out of range is stored and selects no row.
    void SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return mSelected; }
    /// Adopts the caller's reference.
    void SetSorter(GUIListModelSorter* sorter);
    GUIListModelSorter* GetSorter() const { return const_cast<GUIListModelSorter*>(mSorter.get()); }
    void SetSortingEnabled(bool enabled);
    bool IsSortingEnabled() const { return mSorting; }
    std::size_t GetSortColumn() const { return mSortColumn; }
    bool IsAscending() const { return mAscending; }
    /// Sort indicators, a sort when enabled, and the row views' cells.
    void Refresh();

    float GetRowHeight() const { return mRowHeight; }
    GUIListViewHeaderView* GetHeader() const { return mHeader; }
    GUIView* GetRowsView() const { return mRows; }
    /// The row views made so far, bound to rows or spare.
    std::size_t GetRowViewCount() const { return mRowViews.size(); }
    GUIScrollPanel* GetScrollPanel() const { return mScrollPanel; }
    int32_t GetResizeColumn() const { return mResizeColumn; }

    /// Rows bound beyond each edge of the visible part, so that a scroll step shows made rows.
    static constexpr std::size_t kMarginRows = 4;

private:
    class RowView;

    bool OnColumnPressed(void* sender, bool& pressed);
    // The sort indicators and, when sorting is on, the rows in the sort's order.
    void RefreshOrder();
    void SortRows();
    // Sizes the rows' container to all rows and binds row views to the rows in and near view.
    void UpdateRows();
    void Bind(RowView& row, std::size_t index) const;
    // Gives the row view a label as wide as each column.
    void SizeRowCells(GUIView& row) const;
    float GetRowPitch() const;
    void Select(int32_t index);

    GUIPart<GUIListViewHeaderView> mHeader;
    GUIPart<GUIView> mRows;
    GUIPart<GUIScrollPanel> mScrollPanel;
    std::vector<GUIListRow> mData;
    std::vector<GUIPart<RowView>> mRowViews;
    float mRowHeight;
    int32_t mSelected = -1;
    bool mSorting = false;
    RefPtr<GUIListModelSorter> mSorter;
    std::size_t mSortColumn = 0;
    int32_t mResizeColumn = -1;
    float mResizeStartX = 0.0f;
    float mResizeStartWidth = 0.0f;
    bool mAscending = true;
    /// The column buttons' events.
    Subscriptions mSubscriptions;
};

} // namespace v
