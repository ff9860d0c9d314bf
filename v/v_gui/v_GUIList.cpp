/*
 * Shows a long table of text rows through a small pool of reusable row views, under column titles
 * that can be dragged wider and pressed to sort. The rows live in mData, and a row's position
 * there is the index used by the selection, by each row view's mIndex and by the sorter.
 * UpdateRows sizes the rows container from the row count, works out which indexes lie near the
 * viewport and lets Bind fill a view for each. Code that reorders or empties mData must unbind the
 * views, or they keep standing for the wrong rows. Header cells hold the column widths that the
 * labels copy. Input and sorting change the selection through Select, which notifies, while
 * SetSelectedIndex stays silent.
 */
#include "v_gui/v_GUIList.h"

#include "v_base/v_Color.h"
#include "v_base/v_Factory.h"
#include "v_base/v_VarMap.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"
#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr int kResizeCursor = 7;
constexpr float kHeaderHeight = 25.0f;
constexpr float kMinColumnWidth = 50.0f;
constexpr float kResizeGrip = 6.0f;
// The gaps between rows and between a row's cells, as between the column titles.
constexpr float kRowSpacing = 1.0f;
constexpr float kColumnSpacing = 1.0f;

Poco::Logger& ListLogger() {
    // A function-local static is set up on the first call, so the logger is not looked up during
    // static initialisation.
    static Poco::Logger& logger = GetLogger("v.GUIList");
    return logger;
}

// Whether a column sorts on a click; a "sort" value that is no boolean counts as not sortable.
bool IsSortable(const GUIView* cell) {
    try {
        return VarMap::GetBool(cell->Properties, "sort", false);
    } catch (const Poco::Exception& e) {
        poco_warning(ListLogger(),
                     "v::GUIList: A column's \"sort\" property is not a boolean: " + e.displayText());
        return false;
    }
}

// The rows container: the row views stand where their rows are, and only those that overlap the
// scroll panel's visible area are drawn; the ones bound just beyond it wait for the next scroll.
class GUIListRowsView final : public GUIView {
public:
    void DrawChildren(Graphics2D& g) override {
        const GUIView* viewport = GetParent();
        if (viewport == nullptr || !IsVisible()) {
            GUIView::DrawChildren(g);
            return;
        }
        const Rectangle<float>& frame = GetFrame();
        // The container's y turns negative as the rows scroll up, so its negation is the first
        // visible y in the rows' own coordinates. With frame.y at -100 and a viewport 200 high,
        // rows touching 100 to 300 are drawn.
        const float top = -frame.y;
        const float bottom = top + viewport->GetFrame().h;
        // Row frames are relative to this container, so its offset is applied once for the whole
        // loop; the matching pop restores the caller's translation.
        g.PushTranslation();
        g.Translate({frame.x, frame.y});
        for (GUIView* row : GetChildren()) {
            const Rectangle<float>& r = row->GetFrame();
            if (row->IsVisible() && r.y + r.h >= top && r.y <= bottom)
                row->Draw(g);
        }
        g.PopTranslation();
    }
};

// The largest size_t, which no row index reaches. Casting a selection of -1 to size_t gives this
// same value, so comparisons with the selection have to rule it out first.
constexpr std::size_t kUnbound = static_cast<std::size_t>(-1);

} // namespace

// A row view: a row of labels, one per column, bound to one row of the list's data at a time.
class GUIList::RowView final : public GUIView {
public:
    RowView() {
        SetOutlineColor(ColorRGBA(1.0f, 1.0f, 0.0f, 0.66f));
        SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
        auto* layout = new GUILayoutHorizontal();
        // Must equal the header layout's spacing and kColumnSpacing; otherwise the labels drift
        // away from their titles, further with each column.
        layout->SetSpacing(1.0f, 0.0f);
        layout->SetDefaultSizing({GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f});
        SetLayout(layout);
    }
    // The row of the data the view shows, or kUnbound.
    std::size_t mIndex = kUnbound;
};

// --- Header

void GUIListViewHeaderView::OnHoverBegin() {
    if (Display* display = Display::GetCurrent())
        display->PushCursor(kResizeCursor);
}

// Pops what OnHoverBegin pushed, so the two must stay paired for the cursor stack to stay
// balanced.
void GUIListViewHeaderView::OnHoverEnd() {
    if (Display* display = Display::GetCurrent())
        display->PopCursor();
}

// --- Construction

GUIList::GUIList() : mRowHeight(static_cast<float>(GUIDefaultFontSize + 10)) {
    SetForegroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::FOCUSABLE, true);
    // The header is as wide as its columns and scrolls with the rows: past the list's edge it is cut,
    // as the rows are by the scroll panel.
    SetFlag(GUIViewFlag::CLIP, true);
    auto* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f});
    layout->SetSpacing(0.0f, 1.0f);
    SetLayout(layout);

    mHeader = &Add<GUIListViewHeaderView>();
    mHeader->SetName("header");
    mHeader->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    mHeader->SetFlag(GUIViewFlag::SHADING, true);
    // With the hover colour equal to the background, tracking the hover for the cursor does not
    // tint the header.
    mHeader->SetHoverColor(mHeader->GetBackgroundColor());
    auto* headerLayout = new GUILayoutHorizontal();
    headerLayout->SetDefaultSizing({GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f});
    headerLayout->SetSpacing(1.0f, 0.0f);
    mHeader->SetLayout(headerLayout);
    mHeader->SetSizing(GUISizing::WRAP, GUISizing::FIXED, 1.0f, 1.0f);
    mHeader->SetHeight(kHeaderHeight);

    mScrollPanel = &Add<GUIScrollPanel>();
    mScrollPanel->SetName("scrollPanel");
    // Overrides the layout's fixed default height, so the panel takes what the header leaves.
    mScrollPanel->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);

    // As wide as the columns and as tall as all rows: the list sizes it and places the row views.
    // The scroll panel is handed it and keeps it.
    RefPtr<GUIListRowsView> rows(new GUIListRowsView());
    rows->SetName("rows");
    rows->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    rows->SetSize(0.0f, 0.0f);
    mScrollPanel->SetContentView(rows.get());
    mRows = rows.get();
}

GUIList::~GUIList() = default;

// --- Columns and rows

void GUIList::AddColumn(const std::string& title, bool sortable) {
    // Built before it is linked: its measures are unscaled ones.
    mHeader->AddBuilt<GUIView>([&](GUIView& cell) {
        cell.SetBackgroundColor(GUIStyle::Get().GetColor("button.background.off"));
        auto* layout = new GUILayoutHorizontal();
        layout->SetPadding({0.0f, 0.0f, 3.0f, 3.0f});
        cell.SetLayout(layout);
        cell.SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
        cell.SetWidth(100.0f);

        auto& button = cell.Add<GUIButton>();
        // RefreshOrder finds the sort indicator by the names "button" and "icon", and
        // OnColumnPressed expects the button to be the cell's first child. Change these together.
        button.SetName("button");
        button.SetBackgroundOff(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        button.UpdateColors();
        button.SetFlag(GUIViewFlag::SHADING, false);
        button.GetLabel()->SetText(title);
        button.SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
        auto& icon = button.Add<GUIStandardIcon>(GUIStandardIcon::TRIANGLE_DOWN);
        icon.SetName("icon");
        icon.SetForegroundColor(GUILightGray);
        icon.SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
        icon.SetAlignment(GUIAlign::END, GUIAlign::CENTER);
        icon.SetSize(3.0f, 2.0f);
        icon.SetMargins(0.0f, 0.0f, 5.0f, 5.0f);
        icon.SetVisible(false);
        mSubscriptions += button.Pressed.Connect(this, &GUIList::OnColumnPressed);
        // IsSortable reads this property at each press, so changing it on the cell later changes
        // whether the column sorts.
        cell.Properties["sort"] = sortable;
    });
    // Rows already shown get their label for the new column here, by way of UpdateRows and Bind.
    Refresh();
}

void GUIList::SetColumnWidth(std::size_t index, float width) {
    GUIView* cell = GetColumn(index);
    if (cell == nullptr)
        return;
    // The width is stored as passed; the minimum of 50 applies to dragging only.
    cell->SetWidth(width);
    UpdateRows();
}

std::size_t GUIList::GetColumnCount() const {
    return mHeader->GetChildCount();
}

GUIView* GUIList::GetColumn(std::size_t index) const {
    return mHeader->GetChild(index);
}

// With sorting on and a sorter set, each call sorts all rows again, and if that moves the selected
// row SelectionChanged fires before this returns. To fill a long list, add the rows first and
// enable sorting afterwards, which sorts once.
void GUIList::AddRow(std::vector<std::string> texts, PropertyMap properties) {
    mData.push_back({std::move(texts), std::move(properties)});
    // The row views follow at the next layout: filling a long list stays linear.
    if (mSorting && mSorter != nullptr)
        SortRows();
    InvalidateLayouts();
}

// The reference points into mData, so it holds only until rows are added, sorted or cleared. An
// index out of range yields a shared empty vector.
const std::vector<std::string>& GUIList::GetRowTexts(std::size_t index) const {
    static const std::vector<std::string> none;
    return index < mData.size() ? mData[index].texts : none;
}

const GUIView::PropertyMap& GUIList::GetRowProperties(std::size_t index) const {
    static const PropertyMap none;
    return index < mData.size() ? mData[index].properties : none;
}

GUIView* GUIList::GetRow(std::size_t index) const {
    if (index >= mData.size())
        return nullptr;
    // Searches the pool rather than mData, so the cost follows the number of row views, not of
    // rows.
    for (const GUIPart<RowView>& row : mRowViews) {
        if (row->mIndex == index)
            return row;
    }
    return nullptr;
}

GUIView* GUIList::ScrollToRow(std::size_t index) {
    if (index >= mData.size())
        return nullptr;
    // Rows added since the last layout have not yet enlarged the container, so it is sized before
    // scrolling to a position inside it.
    UpdateRows();
    const float pitch = GetRowPitch();
    const float y = static_cast<float>(index) * pitch;
    // The row's top is requested first, then its bottom: row 10 with a pitch of 25 and a height of
    // 24 asks for y 250, then 274. The second UpdateRows binds views at the new position, so that
    // GetRow can find one.
    mScrollPanel->ScrollToVisible({0.0f, y});
    mScrollPanel->ScrollToVisible({0.0f, y + mRowHeight * GetScale()});
    UpdateRows();
    return GetRow(index);
}

void GUIList::Clear() {
    // Holds a reference for the whole call, since a SelectionChanged handler may release the list.
    // The handler runs while mData still has its rows, but already reads a selection of -1.
    const Ptr self(this, true);
    if (mSelected >= 0) {
        mSelected = -1;
        VoidEventArg arg;
        SelectionChanged.Notify(this, arg);
    }
    mData.clear();
    for (const GUIPart<RowView>& row : mRowViews) {
        row->mIndex = kUnbound;
        row->SetVisible(false);
    }
    UpdateRows();
    for (GUIScrollbar* bar : {mScrollPanel->GetVerticalScrollbar(), mScrollPanel->GetHorizontalScrollbar()}) {
        if (bar != nullptr) {
            bar->SetPosition(0.0f);
            mScrollPanel->UpdateScrollbars();
        }
    }
}

// --- Selection and sorting

void GUIList::SetSelectedIndex(int32_t index) {
    if (index == mSelected)
        return;
    mSelected = index;
    // Only bound views need their outline changed; Bind sets it for rows that come into view
    // later. The kUnbound test matters when index is -1, which would otherwise match every spare
    // view.
    for (const GUIPart<RowView>& row : mRowViews)
        row->SetFlag(GUIViewFlag::OUTLINE,
                     row->mIndex != kUnbound && row->mIndex == static_cast<std::size_t>(index));
}

void GUIList::Select(int32_t index) {
    SetSelectedIndex(index);
    VoidEventArg arg;
    SelectionChanged.Notify(this, arg);
}

void GUIList::SetSorter(GUIListModelSorter* sorter) {
    mSorter.assign(sorter);
    Refresh();
}

void GUIList::SetSortingEnabled(bool enabled) {
    mSorting = enabled;
    Refresh();
}

void GUIList::Refresh() {
    // The order comes first: sorting unbinds the views, and UpdateRows then binds them to the
    // reordered data.
    RefreshOrder();
    UpdateRows();
}

void GUIList::RefreshOrder() {
    for (std::size_t j = 0; j < GetColumnCount(); ++j) {
        GUIView* button = GetColumn(j)->FindView("button");
        auto* icon = button != nullptr ? dynamic_cast<GUIStandardIcon*>(button->FindView("icon")) : nullptr;
        if (icon == nullptr)
            continue;
        icon->SetVisible(mSorting && j == mSortColumn);
        icon->SetType(mAscending ? GUIStandardIcon::TRIANGLE_UP : GUIStandardIcon::TRIANGLE_DOWN);
    }
    if (mSorting && mSorter != nullptr)
        SortRows();
}

// Lets the sorter permute a list of indexes, checks the result, then moves the rows into that
// order. After the sort, order[i] is the old index of the row that goes to position i.
void GUIList::SortRows() {
    std::vector<std::size_t> order(mData.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    mSorter->Sort(order, mData, mSortColumn, mAscending);
    // Each row exactly once: anything else leaves the rows as they are.
    std::vector<bool> seen(mData.size(), false);
    bool valid = order.size() == mData.size();
    for (std::size_t i = 0; valid && i < order.size(); ++i) {
        // A repeated index would move the same row twice and lose another, and one past the end
        // would read outside mData. The range test must come before the lookup in seen.
        valid = order[i] < seen.size() && !seen[order[i]];
        if (valid)
            seen[order[i]] = true;
    }
    if (!valid) {
        poco_warning(ListLogger(), "v::GUIList: The sorter changed the rows instead of reordering them.");
        return;
    }
    std::vector<GUIListRow> sorted;
    sorted.reserve(mData.size());
    int32_t selected = -1;
    // The selection follows its row: with order {2, 0, 1} and row 0 selected, old row 0 lands at
    // position 1, so selected becomes 1.
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(mData[order[i]]));
        if (mSelected >= 0 && order[i] == static_cast<std::size_t>(mSelected))
            selected = static_cast<int32_t>(i);
    }
    mData = std::move(sorted);
    // The row views show other rows now.
    for (const GUIPart<RowView>& row : mRowViews)
        row->mIndex = kUnbound;
    InvalidateLayouts();
    // Comes after mData is replaced, so handlers that look up the new index see the new order.
    // Nothing fires when the selected row keeps its place.
    if (mSelected >= 0 && selected >= 0 && selected != mSelected)
        Select(selected);
}

// Acts when the button reports false and ignores true. The pressed column is found by comparing
// the sender with each cell's first child.
bool GUIList::OnColumnPressed(void* sender, bool& pressed) {
    if (pressed || !mSorting)
        return false;
    for (std::size_t j = 0; j < GetColumnCount(); ++j) {
        GUIView* cell = GetColumn(j);
        if (cell->GetChild(0) != sender)
            continue;
        if (!IsSortable(cell))
            return false;
        // Changing to another column keeps the direction: from column 0 ascending, pressing column
        // 2 sorts it ascending, and pressing it again sorts it descending.
        if (j == mSortColumn)
            mAscending = !mAscending;
        else
            mSortColumn = j;
        Refresh();
        return false;
    }
    return false;
}

// --- Layout

float GUIList::GetRowPitch() const {
    // The distance from one row's top to the next, in scaled units. Only the gap is rounded: a
    // height of 24 at scale 1.5 gives 36 + 2 = 38. Placement, scrolling and hit testing all use
    // this value and must agree on it.
    return mRowHeight * GetScale() + std::round(kRowSpacing * GetScale());
}

void GUIList::UpdateRows() {
    const float pitch = GetRowPitch();
    const std::size_t count = mData.size();
    float width = 0.0f;
    // Three columns of 100 at scale 1 give 302, since the first has no gap before it. Without rows
    // the container shrinks to 0 by 0. The height likewise leaves out the gap after the last row:
    // 10 rows at pitch 25 and height 24 take 249.
    if (count > 0) {
        for (std::size_t j = 0; j < GetColumnCount(); ++j)
            width += GetColumn(j)->GetFrame().w + (j > 0 ? std::round(kColumnSpacing * GetScale()) : 0.0f);
    }
    // A new height moves the rows back when they were scrolled past the new end.
    mRows->SetSize(width,
                   count > 0 ? static_cast<float>(count) * pitch - (pitch - mRowHeight * GetScale()) : 0.0f);
    // Read after SetSize, because resizing may move the container.
    const float top = std::max(0.0f, -mRows->GetFrame().y);
    const float height = mScrollPanel->GetContainer()->GetFrame().h;
    const auto firstVisible = static_cast<std::size_t>(std::floor(top / pitch));
    const auto endVisible = static_cast<std::size_t>(std::ceil((top + height) / pitch));
    // Tested before subtracting because the type is unsigned and would wrap near the top. With top
    // 250, height 200 and pitch 25, rows 10 to 17 are visible, so first is 6 and end is 22, or the
    // row count if that is smaller.
    const std::size_t first = firstVisible > kMarginRows ? firstVisible - kMarginRows : 0;
    const std::size_t end = std::min(count, endVisible + kMarginRows);

    // Views that still show a row in the range keep it; the others are free for the rest.
    std::vector<RowView*> spare;
    std::vector<RowView*> rowOf(end > first ? end - first : 0, nullptr);
    for (const GUIPart<RowView>& part : mRowViews) {
        RowView* row = part;
        // A view keeps its row only if it lies in [first, end) and no other view has claimed it.
        // The rest are hidden and unbound before reuse.
        if (row->mIndex != kUnbound && row->mIndex >= first && row->mIndex < end &&
            rowOf[row->mIndex - first] == nullptr) {
            rowOf[row->mIndex - first] = row;
        } else {
            row->mIndex = kUnbound;
            row->SetVisible(false);
            spare.push_back(row);
        }
    }
    for (std::size_t i = first; i < end; ++i) {
        RowView* row = rowOf[i - first];
        if (row == nullptr && !spare.empty()) {
            row = spare.back();
            spare.pop_back();
        }
        if (row == nullptr) {
            // Reached only when no spare view is left, so the pool grows to the largest range
            // needed so far and is then reused. The scale is set while building because Bind
            // passes sizes that are already scaled.
            row = &mRows->AddBuilt<RowView>([this](RowView& made) {
                if (made.GetScale() != GetScale())
                    made.SetScale(GetScale());
            });
            mRowViews.emplace_back(row);
        }
        Bind(*row, i);
    }
}

// Needs an index below mData.size() and a container that already has its new width, which the row
// takes over. UpdateRows calls it even for views that keep their row, so changed column widths and
// selection reach them too.
void GUIList::Bind(RowView& row, std::size_t index) const {
    row.mIndex = index;
    row.SetFrame(
        {0.0f, static_cast<float>(index) * GetRowPitch(), mRows->GetFrame().w, mRowHeight * GetScale()});
    row.SetVisible(true);
    row.SetFlag(GUIViewFlag::OUTLINE, mSelected >= 0 && index == static_cast<std::size_t>(mSelected));
    SizeRowCells(row);
    const GUIListRow& data = mData[index];
    for (std::size_t j = 0; j < GetColumnCount(); ++j) {
        if (auto* label = dynamic_cast<GUILabel*>(row.GetChild(j)))
            label->SetText(data.GetText(j));
    }
    // Places the labels at once, so a view bound during a scroll is not shown with its old cell
    // positions.
    row.LayoutIfNeeded();
}

void GUIList::SizeRowCells(GUIView& row) const {
    const std::size_t columns = GetColumnCount();
    for (std::size_t j = 0; j < columns; ++j) {
        // One Add per step is enough: the columns are visited in order, so child j is the next one
        // missing. Header widths are already scaled and are copied as they are.
        if (row.GetChildCount() <= j)
            row.Add<GUILabel>();
        row.GetChild(j)->SetWidth(GetColumn(j)->GetFrame().w);
    }
}

void GUIList::OnLayout() {
    // The list's layout positions the header itself, so the horizontal scroll offset is put back
    // after each pass to keep titles above their cells.
    mHeader->SetX(mRows->GetFrame().x);
    UpdateRows();
}

// --- Input

bool GUIList::OnKey(const Display::KeyEventData& key) {
    const Ptr self(this, true);
    if (key.key == Key::DOWN || key.key == Key::UP) {
        // Other actions of these two keys are consumed without effect and do not reach KeyPressed.
        if (key.action != Display::kKeyDown)
            return true;
        // With nothing selected (-1), Down gives 0 and selects the first row, while Up gives -2
        // and is refused. The 64-bit type keeps the step from overflowing, as SetSelectedIndex
        // stores any value.
        const int64_t next = static_cast<int64_t>(mSelected) + (key.key == Key::DOWN ? 1 : -1);
        if (next >= 0 && next < static_cast<int64_t>(GetRowCount()))
            Select(static_cast<int32_t>(next));
        return true;
    }
    Display::KeyEventData copy = key;
    KeyPressed.Notify(this, copy);
    return true;
}

void GUIList::OnPointers(const std::vector<Pointer>& pointers) {
    if (pointers.empty())
        return;
    const Pointer& pointer = pointers.front();
    const Rectangle<float>& frame = GetFrame();
    const glm::vec2 p = ConvertFromGUI({pointer.x - frame.x, pointer.y - frame.y});
    const float s = GetScale();
    const float headerHeight = mHeader->GetFrame().h;
    switch (pointer.phase) {
    case Pointer::DOWN:
        if (p.y > headerHeight) {
            // Removes the scroll offset, then the header, then divides by the pitch. With the
            // container at -100, a header of 25 and a pitch of 25, a press at 60 gives (160 - 25)
            // / 25 = 5.4, so row 5. The gap below a row counts as that row.
            const float y = p.y - mRows->GetFrame().y;
            const float pitch = GetRowPitch();
            const float position = std::floor((y - headerHeight) / pitch);
            int32_t index = -1;
            // Compared as a float before the cast, so a press far below the rows cannot overflow
            // the integer. Such a press leaves -1, which clears the selection.
            if (position >= 0.0f && position < static_cast<float>(GetRowCount()))
                index = static_cast<int32_t>(position);
            const Ptr self(this, true);
            if (index != mSelected) {
                Select(index);
            } else if (index == mSelected && pointer.clickCount == 2) {
                VoidEventArg arg;
                RowActivated.Notify(this, arg);
            }
        } else {
            const float x = p.x - mRows->GetFrame().x;
            mResizeColumn = -1;
            for (std::size_t j = 0; j < GetColumnCount(); ++j) {
                const Rectangle<float>& cell = GetColumn(j)->GetFrame();
                // The grip reaches 6 scaled units to both sides of the cell's right edge, and the
                // first match from the left wins.
                if (std::fabs(x - (cell.x + cell.w)) <= kResizeGrip * s) {
                    mResizeColumn = static_cast<int32_t>(j);
                    mResizeStartX = pointer.x - frame.x;
                    mResizeStartWidth = cell.w;
                    break;
                }
            }
        }
        break;
    case Pointer::MOVE:
        if (mResizeColumn >= 0) {
            if (GUIView* cell = GetColumn(static_cast<std::size_t>(mResizeColumn))) {
                // Measured from the width and position at the press, not from the last move, so
                // hitting the minimum adds no drift. From width 100 pressed at 98, moving to 130
                // gives 132; moving to 20 gives 22, raised to 50.
                const float width = std::floor(mResizeStartWidth + (pointer.x - frame.x) - mResizeStartX);
                cell->SetWidth(std::max(kMinColumnWidth, width));
                UpdateRows();
            }
        }
        break;
    case Pointer::UP:
    case Pointer::CANCEL:
        // Ends the drag on a cancel as well, or later moves would go on resizing the column.
        mResizeColumn = -1;
        break;
    default:
        break;
    }
}

class listViewFactory final : public RegisteredFactory<GUIView, GUIList> {
public:
    listViewFactory() : RegisteredFactory("list") {}
};
// Nothing else here refers to this object; constructing it at static initialisation is what ties
// the name "list" to GUIList.
static listViewFactory sListFactory;

} // namespace v
