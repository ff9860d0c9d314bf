#include "v_gui/v_GUIList.h"

#include "v/v_Color.h"
#include "v/v_Factory.h"
#include "v/v_Log.h"
#include "v/v_VarMap.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyPressed = 2;
constexpr int kResizeCursor = 7;
constexpr float kHeaderHeight = 25.0f;
constexpr float kMinColumnWidth = 50.0f;
constexpr float kResizeGrip = 6.0f;

Poco::Logger& ListLogger() {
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

// The rows container: rows stand top to bottom in child order, so only the run of rows that
// overlaps the scroll panel's visible area is drawn, whatever the number of rows.
class GUIListRowsView final : public GUIView {
public:
    void DrawChildren(Graphics2D& g) override {
        const GUIView* viewport = GetParent();
        if (viewport == nullptr || !IsVisible()) {
            GUIView::DrawChildren(g);
            return;
        }
        const Rectangle<float>& frame = GetFrame();
        const float top = -frame.y;
        const float bottom = top + viewport->GetFrame().h;
        const std::vector<GUIView*>& rows = GetChildren();
        auto first = std::partition_point(rows.begin(), rows.end(), [top](const GUIView* row) {
            return row->GetFrame().y + row->GetFrame().h < top;
        });
        g.PushTranslation();
        g.Translate({frame.x, frame.y});
        for (auto it = first; it != rows.end() && (*it)->GetFrame().y <= bottom; ++it)
            (*it)->Draw(g);
        g.PopTranslation();
    }
};

} // namespace

// --- Header

void GUIListViewHeaderView::OnHoverBegin() {
    if (Display* display = Display::GetCurrent())
        display->PushCursor(kResizeCursor);
}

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

    mHeader = new GUIListViewHeaderView();
    mHeader->SetName("header");
    mHeader->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    mHeader->SetFlag(GUIViewFlag::SHADING, true);
    mHeader->SetHoverColor(mHeader->GetBackgroundColor());
    auto* headerLayout = new GUILayoutHorizontal();
    headerLayout->SetDefaultSizing({GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f});
    headerLayout->SetSpacing(1.0f, 0.0f);
    mHeader->SetLayout(headerLayout);
    mHeader->SetSizing(GUISizing::WRAP, GUISizing::FIXED, 1.0f, 1.0f);
    mHeader->SetHeight(kHeaderHeight);
    AddView(mHeader);
    mHeader->Release();

    mScrollPanel = new GUIScrollPanel();
    mScrollPanel->SetName("scrollPanel");
    mScrollPanel->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    AddView(mScrollPanel);
    mScrollPanel->Release();

    mRows = new GUIListRowsView();
    mRows->SetName("rows");
    mRows->SetSizing(GUISizing::WRAP, GUISizing::WRAP, 1.0f, 1.0f);
    auto* rowsLayout = new GUILayoutVertical();
    rowsLayout->SetSpacing(0.0f, 1.0f);
    rowsLayout->SetDefaultSizing({GUISizing::FIXED, GUISizing::DEFAULT, 1.0f, 1.0f});
    mRows->SetLayout(rowsLayout);
    mScrollPanel->SetContentView(mRows);
    mRows->Release();
}

GUIList::~GUIList() {
    if (mSorter != nullptr)
        mSorter->Release();
}

// --- Columns and rows

void GUIList::AddColumn(const std::string& title, bool sortable) {
    auto* cell = new GUIView();
    cell->SetBackgroundColor(GUIStyle::Get().GetColor("button.background.off"));
    auto* layout = new GUILayoutHorizontal();
    layout->SetPadding({0.0f, 0.0f, 3.0f, 3.0f});
    cell->SetLayout(layout);
    cell->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    cell->SetWidth(100.0f);

    auto* button = new GUIButton();
    button->SetName("button");
    button->SetBackgroundOff(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    button->UpdateColors();
    button->SetFlag(GUIViewFlag::SHADING, false);
    button->GetLabel()->SetText(title);
    button->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    auto* icon = new GUIStandardIcon(GUIStandardIcon::TRIANGLE_DOWN);
    icon->SetName("icon");
    icon->SetForegroundColor(GUILightGray);
    icon->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    icon->SetAlignment(GUIAlign::END, GUIAlign::CENTER);
    icon->SetSize(3.0f, 2.0f);
    icon->SetMargins(0.0f, 0.0f, 5.0f, 5.0f);
    icon->SetVisible(false);
    button->AddView(icon);
    icon->Release();
    cell->AddView(button);
    button->Release();
    button->Pressed.AddHandler(EventHandler<GUIList, bool>(this, &GUIList::OnColumnPressed));
    cell->Properties["sort"] = sortable;
    mHeader->AddView(cell);
    cell->Release();
    Refresh();
}

void GUIList::SetColumnWidth(std::size_t index, float width) {
    GUIView* cell = GetColumn(index);
    if (cell == nullptr)
        return;
    cell->SetWidth(width);
    UpdateRowCells();
}

std::size_t GUIList::GetColumnCount() const {
    return mHeader->GetChildCount();
}

GUIView* GUIList::GetColumn(std::size_t index) const {
    return mHeader->GetChild(index);
}

void GUIList::AddRow(const std::vector<std::string>& texts, const PropertyMap& properties) {
    std::vector<GUIView*> cells;
    cells.reserve(texts.size());
    for (const std::string& text : texts) {
        auto* label = new GUILabel();
        label->SetText(text);
        cells.push_back(label);
    }
    AddRowViews(cells, properties);
    for (GUIView* cell : cells)
        cell->Release();
}

void GUIList::AddRowViews(const std::vector<GUIView*>& cells, const PropertyMap& properties) {
    auto* row = new GUIView();
    row->Properties = properties;
    row->SetOutlineColor(ColorRGBA(1.0f, 1.0f, 0.0f, 0.66f));
    row->SetSizing(GUISizing::WRAP, GUISizing::FIXED, 1.0f, 1.0f);
    auto* layout = new GUILayoutHorizontal();
    layout->SetSpacing(1.0f, 0.0f);
    layout->SetDefaultSizing({GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f});
    row->SetLayout(layout);
    mRows->AddView(row);
    row->Release();
    for (GUIView* cell : cells)
        row->AddView(cell);
    // The rows already there keep their sizes: sizing only the new one keeps filling a long list
    // linear.
    SizeRowCells(*row);
    RefreshOrder();
}

GUIView* GUIList::GetRow(std::size_t index) const {
    return mRows->GetChild(index);
}

std::size_t GUIList::GetRowCount() const {
    return mRows->GetChildCount();
}

void GUIList::Clear() {
    const Ptr self(this, true);
    if (mSelected >= 0) {
        mSelected = -1;
        VoidEventArg arg;
        SelectionChanged.Notify(this, arg);
    }
    mRows->RemoveAllViews();
    for (GUIScrollbar* bar : {mScrollPanel->GetVerticalScrollbar(), mScrollPanel->GetHorizontalScrollbar()}) {
        if (bar != nullptr) {
            bar->SetPosition(0.0f);
            mScrollPanel->UpdateScrollbars();
        }
    }
    UpdateRowCells();
}

// --- Selection and sorting

void GUIList::SetSelectedIndex(int32_t index) {
    if (index == mSelected)
        return;
    if (mSelected >= 0) {
        if (GUIView* row = GetRow(static_cast<std::size_t>(mSelected)))
            row->SetFlag(GUIViewFlag::OUTLINE, false);
    }
    mSelected = index;
    if (index >= 0) {
        if (GUIView* row = GetRow(static_cast<std::size_t>(index)))
            row->SetFlag(GUIViewFlag::OUTLINE, true);
    }
}

void GUIList::Select(int32_t index) {
    SetSelectedIndex(index);
    VoidEventArg arg;
    SelectionChanged.Notify(this, arg);
}

void GUIList::SetSorter(GUIListModelSorter* sorter) {
    if (mSorter != nullptr)
        mSorter->Release();
    mSorter = sorter;
    Refresh();
}

void GUIList::SetSortingEnabled(bool enabled) {
    mSorting = enabled;
    Refresh();
}

void GUIList::Refresh() {
    RefreshOrder();
    UpdateRowCells();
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
    if (mSorting && mSorter != nullptr) {
        GUIView* selectedRow = mSelected >= 0 ? GetRow(static_cast<std::size_t>(mSelected)) : nullptr;
        if (selectedRow != nullptr)
            selectedRow->Properties["selected"] = true;
        std::vector<GUIView*> order = mRows->GetChildren();
        mSorter->Sort(order, mSortColumn, mAscending);
        if (!mRows->ReorderViews(order)) {
            poco_warning(ListLogger(), "v::GUIList: The sorter changed the rows instead of reordering them.");
        }
        mRows->InvalidateLayouts();
        if (selectedRow != nullptr) {
            std::vector<GUIView*> tagged;
            mRows->CollectViewsWithProperty(tagged, "selected");
            if (!tagged.empty()) {
                tagged.front()->Properties.erase("selected");
                const int index = mRows->IndexOfView(tagged.front());
                if (index != mSelected)
                    Select(index);
            }
        }
    }
}

bool GUIList::OnColumnPressed(void* sender, bool& pressed) {
    if (pressed || !mSorting)
        return false;
    for (std::size_t j = 0; j < GetColumnCount(); ++j) {
        GUIView* cell = GetColumn(j);
        if (cell->GetChild(0) != sender)
            continue;
        if (!IsSortable(cell))
            return false;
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

void GUIList::UpdateRowCells() {
    for (GUIView* row : mRows->GetChildren())
        SizeRowCells(*row);
}

void GUIList::SizeRowCells(GUIView& row) const {
    row.SetHeight(mRowHeight * GetScale());
    const std::size_t columns = GetColumnCount();
    for (std::size_t j = 0; j < columns; ++j) {
        if (row.GetChildCount() <= j) {
            auto* label = new GUILabel();
            row.AddView(label);
            label->Release();
        }
        row.GetChild(j)->SetWidth(GetColumn(j)->GetFrame().w);
    }
}

void GUIList::OnLayout() {
    mHeader->SetX(mRows->GetFrame().x);
    UpdateRowCells();
}

// --- Input

bool GUIList::OnKey(const Display::KeyEventData& key) {
    const Ptr self(this, true);
    if (key.key == kKeyDown || key.key == kKeyUp) {
        if (key.action != kKeyPressed)
            return true;
        const int64_t next = static_cast<int64_t>(mSelected) + (key.key == kKeyDown ? 1 : -1);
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
            const float y = p.y - mRows->GetFrame().y;
            const float pitch = mRowHeight * s + static_cast<GUILayout*>(mRows->GetLayout())->GetSpacingY();
            const float position = std::floor((y - headerHeight) / pitch);
            int32_t index = -1;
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
                const float width = std::floor(mResizeStartWidth + (pointer.x - frame.x) - mResizeStartX);
                cell->SetWidth(std::max(kMinColumnWidth, width));
                UpdateRowCells();
            }
        }
        break;
    case Pointer::UP:
    case Pointer::CANCEL:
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
static listViewFactory sListFactory;

} // namespace v
