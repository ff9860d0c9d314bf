/*
 * Arranges the visible children of a view by setting their positions and, in fill mode, their
 * sizes. An update runs the layout's own arrangement, marks it valid and then tells the view;
 * setters that change a value clear that mark. A child's own sizing mode and alignment win over
 * the layout's defaults. Column and row share one routine that is handed its axes, and the stack
 * uses the same placement code on both axes. Where a view wraps its content, its size is set
 * before anything that depends on its inner space is computed, except in the rows layout, whose
 * height follows from the placed rows.
 */
#include "v_gui/v_GUILayout.h"

#include "v_base/v_Factory.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace v {

namespace {

// One axis of a frame, its margins and its sizing, so that the column and the row share one
// arrangement.
struct Axis {
    bool horizontal;

    float Pos(const Rectangle<float>& r) const { return horizontal ? r.x : r.y; }
    float Size(const Rectangle<float>& r) const { return horizontal ? r.w : r.h; }
    float Start(const GUIInsets& i) const { return horizontal ? i.left : i.top; }
    float End(const GUIInsets& i) const { return horizontal ? i.right : i.bottom; }
    int32_t Mode(const GUISizing& s) const { return horizontal ? s.widthMode : s.heightMode; }
    float Weight(const GUISizing& s) const { return horizontal ? s.widthWeight : s.heightWeight; }
    int32_t Align(const GUIAlign& a) const { return horizontal ? a.horizontal : a.vertical; }
    float Spacing(const GUILayout& l) const { return horizontal ? l.GetSpacingX() : l.GetSpacingY(); }
    // The space a child takes up along the axis, margins included: margins of 5 and 5 around a
    // width of 100 give 110.
    float Extent(const GUIView& v) const {
        return Start(v.GetMargins()) + Size(v.GetFrame()) + End(v.GetMargins());
    }
    float Inner(const GUIView& v, const GUIInsets& padding) const {
        return Size(v.GetFrame()) - Start(padding) - End(padding);
    }
    void SetPos(GUIView& v, float p) const { horizontal ? v.SetX(p) : v.SetY(p); }
    void SetSize(GUIView& v, float s) const { horizontal ? v.SetWidth(s) : v.SetHeight(s); }
};

constexpr Axis kHorizontal{true};
constexpr Axis kVertical{false};

// Finite scale factors only: a view never hands on any other.
// A column (main axis vertical) or a row (main axis horizontal).
void LayoutLinear(GUILayout& layout, GUIView& view, const Axis& main, const Axis& cross,
                  int32_t (GUILayout::*mode)(const GUIView&) const, int32_t defaultAlign,
                  void (GUILayout::*place)(GUIView&, float, float) const) {
    // Works in two passes: the first adds up what the children need and how much is left over, the
    // second places them one after another from a running cursor.
    const GUIInsets& padding = layout.GetPadding();
    // A wrapping main axis takes its length from the children, so there is nothing to share out:
    // children in fill mode then count, and stay, at their present size.
    const bool fitMain = main.Mode(view.GetSizing()) == GUISizing::WRAP;
    const bool fitCross = cross.Mode(view.GetSizing()) == GUISizing::WRAP;
    float remaining = main.Inner(view, padding);
    int visible = 0;
    int fills = 0;
    float totalWeight = 0.0f;
    float sum = 0.0f;
    float widest = 0.0f;
    for (GUIView* child : view.GetChildren()) {
        if (!child->IsVisible())
            continue;
        ++visible;
        if (fitCross)
            widest = std::max(widest, cross.Extent(*child));
        if (fitMain) {
            sum += main.Extent(*child);
        } else if ((layout.*mode)(*child) == GUISizing::FILL) {
            ++fills;
            totalWeight += main.Weight(child->GetSizing());
            // Only the margins are taken off for a filling child. Its size is about to be replaced
            // by its share, so the present one must not reduce the space.
            remaining -= main.Start(child->GetMargins()) + main.End(child->GetMargins());
        } else {
            remaining -= main.Extent(*child);
        }
    }
    const float spacing = main.Spacing(layout);
    // Gaps lie between visible children only: three children with a spacing of 4 need 8, and none
    // or one need 0.
    const float gaps = static_cast<float>(std::max(visible - 1, 0)) * spacing;
    remaining -= gaps;
    if (fitCross)
        cross.SetSize(view, cross.Start(padding) + widest + cross.End(padding));
    // Has to be read after the cross size was set above, so that children filling across get the
    // wrapped size and not the former one.
    const float innerCross = cross.Inner(view, padding);
    float cursor = main.Start(padding);
    if (fitMain) {
        main.SetSize(view, main.Start(padding) + sum + main.End(padding) + gaps);
    } else if (fills == 0) {
        // The layout's default alignment moves the group as a whole, and only when no child fills.
        // With 200 inside and 120 used, 80 remain: CENTER starts 40 further on, END 80.
        if (defaultAlign == GUIAlign::CENTER)
            cursor += remaining * 0.5f;
        else if (defaultAlign == GUIAlign::END)
            cursor += remaining;
    }
    for (GUIView* child : view.GetChildren()) {
        if (!child->IsVisible())
            continue;
        (layout.*place)(*child, innerCross, cross.Start(padding));
        if (!fitMain && (layout.*mode)(*child) == GUISizing::FILL) {
            // All weights 0 share nothing rather than dividing by zero.
            const float share =
                totalWeight > 0.0f ? main.Weight(child->GetSizing()) / totalWeight * remaining : 0.0f;
            // A remainder of 300 with weights 1 and 2 gives 100 and 200. Each share is rounded by
            // itself, so the sum can differ slightly from the remainder: 100 among three equal
            // weights gives 33 each, 99 in all.
            main.SetSize(*child, std::round(share));
        }
        cursor += main.Start(child->GetMargins());
        main.SetPos(*child, cursor);
        // Reads the size again after the fill above may have changed it; the next child would
        // otherwise start at the wrong place.
        cursor += main.End(child->GetMargins()) + main.Size(child->GetFrame()) + spacing;
    }
}

// Places a child across one axis by its effective mode and alignment.
void PlaceAcross(GUIView& child, const Axis& axis, int32_t mode, int32_t align, float inner, float start) {
    const float m1 = axis.Start(child.GetMargins());
    const float m2 = axis.End(child.GetMargins());
    // A filling child takes the whole inner space less its margins, so alignment has no meaning
    // for it.
    if (mode == GUISizing::FILL) {
        axis.SetPos(child, m1 + start);
        axis.SetSize(child, inner - m1 - m2);
        return;
    }
    const float size = axis.Size(child.GetFrame());
    switch (align) {
    case GUIAlign::START:
        axis.SetPos(child, m1 + start);
        break;
    case GUIAlign::CENTER:
        // Centres the child together with its margins. With inner 200, start 5, margins 10 and 10
        // and size 100, the free space is 80 and the position 10 + 5 + 40 = 55.
        axis.SetPos(child, m1 + start + (inner - (m1 + size + m2)) * 0.5f);
        break;
    case GUIAlign::END:
        // The same numbers give 200 + 5 - 100 - 10 = 95: the child ends at 195 and its end margin
        // reaches 205, the end of the inner space.
        axis.SetPos(child, inner + start - size - m2);
        break;
    // An alignment that is none of the three leaves the child where it is on this axis.
    default:
        break;
    }
}

// The offset of a child inside a grid cell on one axis; fill resizes the child to the cell.
float CellOffset(GUIView& child, const Axis& axis, int32_t mode, int32_t align, float cell) {
    const float m1 = axis.Start(child.GetMargins());
    const float m2 = axis.End(child.GetMargins());
    // The result leaves out the start margin, which the grid adds itself. In a cell of 100, a
    // child of 40 with margins 5 and 5 gets 25 for CENTER, 50 for END and 0 otherwise.
    if (mode == GUISizing::FILL) {
        axis.SetSize(child, cell - m1 - m2);
        return 0.0f;
    }
    const float size = axis.Size(child.GetFrame());
    if (align == GUIAlign::CENTER)
        return (cell - size - m1 - m2) * 0.5f;
    if (align == GUIAlign::END)
        return cell - size - m1 - m2;
    return 0.0f;
}

} // namespace

// --- Base

void GUILayout::Update(GUIView& view) {
    // Holds the layout for the length of the call, because the view's handler below may drop the
    // last other reference to it.
    const Ptr keep(this, true);
    Layout(view);
    // Set before the handler runs, so that a change the handler makes to this layout still marks
    // it invalid for another pass.
    mValid = true;
    view.OnLayout();
}

void GUILayout::SetScale(float scale) {
    if (scale == mScale || !IsUsableScale(scale))
        return;
    // The values held are already scaled, so they are multiplied by the step from the old scale to
    // the new one; the old scale may be overwritten only after that.
    const float r = scale / mScale;
    mPadding = ScaleRoundedInsets(mPadding, r);
    mSpacingX = ScaleRoundedLength(mSpacingX, r);
    mSpacingY = ScaleRoundedLength(mSpacingY, r);
    mScale = scale;
    mValid = false;
}

void GUILayout::SetPadding(const GUIInsets& padding) {
    // Setting an equal value keeps the layout valid and so asks for no new pass; the other setters
    // follow the same rule.
    if (padding == mPadding)
        return;
    mPadding = padding;
    mValid = false;
}

void GUILayout::SetSpacing(float x, float y) {
    if (x == mSpacingX && y == mSpacingY)
        return;
    mSpacingX = x;
    mSpacingY = y;
    mValid = false;
}

void GUILayout::SetDefaultSizing(const GUISizing& sizing) {
    if (sizing == mDefaultSizing)
        return;
    mDefaultSizing = sizing;
    mValid = false;
}

void GUILayout::SetDefaultAlignment(const GUIAlign& alignment) {
    if (alignment == mDefaultAlignment)
        return;
    mDefaultAlignment = alignment;
    mValid = false;
}

int32_t GUILayout::WidthMode(const GUIView& child) const {
    const int32_t own = child.GetSizing().widthMode;
    // When the layout's default is DEFAULT too, the result is not FILL and the child keeps its
    // width.
    return own != GUISizing::DEFAULT ? own : mDefaultSizing.widthMode;
}

int32_t GUILayout::HeightMode(const GUIView& child) const {
    const int32_t own = child.GetSizing().heightMode;
    return own != GUISizing::DEFAULT ? own : mDefaultSizing.heightMode;
}

int32_t GUILayout::AlignH(const GUIView& child) const {
    const int32_t own = child.GetAlignment().horizontal;
    return own != GUIAlign::DEFAULT ? own : mDefaultAlignment.horizontal;
}

int32_t GUILayout::AlignV(const GUIView& child) const {
    const int32_t own = child.GetAlignment().vertical;
    return own != GUIAlign::DEFAULT ? own : mDefaultAlignment.vertical;
}

// Column and row receive these two as member pointers for their cross axis: a column places each
// child horizontally, a row vertically.
void GUILayout::PlaceHorizontally(GUIView& child, float inner, float start) const {
    PlaceAcross(child, kHorizontal, WidthMode(child), AlignH(child), inner, start);
}

void GUILayout::PlaceVertically(GUIView& child, float inner, float start) const {
    PlaceAcross(child, kVertical, HeightMode(child), AlignV(child), inner, start);
}

// --- Stack

void GUILayoutStack::Layout(GUIView& view) {
    const GUIInsets& padding = GetPadding();
    const GUISizing& own = view.GetSizing();
    // Both maxima are gathered in one pass even if only one side wraps. A child in fill mode
    // counts at its present size, as it is stretched only afterwards.
    if (own.widthMode == GUISizing::WRAP || own.heightMode == GUISizing::WRAP) {
        float widest = 0.0f;
        float tallest = 0.0f;
        for (GUIView* child : view.GetChildren()) {
            if (!child->IsVisible())
                continue;
            widest = std::max(widest, kHorizontal.Extent(*child));
            tallest = std::max(tallest, kVertical.Extent(*child));
        }
        if (own.widthMode == GUISizing::WRAP)
            view.SetWidth(padding.left + widest + padding.right);
        if (own.heightMode == GUISizing::WRAP)
            view.SetHeight(tallest + padding.top + padding.bottom);
    }
    // Read after the view may have been resized above. Every visible child then gets this same
    // area, so children lie over one another.
    const float innerW = kHorizontal.Inner(view, padding);
    const float innerH = kVertical.Inner(view, padding);
    for (GUIView* child : view.GetChildren()) {
        if (!child->IsVisible())
            continue;
        PlaceHorizontally(*child, innerW, padding.left);
        PlaceVertically(*child, innerH, padding.top);
    }
}

// --- Column and row

void GUILayoutVertical::Layout(GUIView& view) {
    // Heights run along the main axis here, so the vertical mode and default alignment go in
    // together with the horizontal placement; the row passes the exact mirror image.
    LayoutLinear(*this, view, kVertical, kHorizontal, &GUILayout::HeightMode, GetDefaultAlignment().vertical,
                 &GUILayout::PlaceHorizontally);
}

void GUILayoutHorizontal::Layout(GUIView& view) {
    LayoutLinear(*this, view, kHorizontal, kVertical, &GUILayout::WidthMode, GetDefaultAlignment().horizontal,
                 &GUILayout::PlaceVertically);
}

// --- Grid

GUILayoutGrid::GUILayoutGrid() {
    SetSpacing(1.0f, 1.0f);
    SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
}

void GUILayoutGrid::SetColumns(uint64_t columns) {
    // At least one column is kept because the arrangement divides by this number and subtracts 1
    // from it as an unsigned value.
    columns = std::max<uint64_t>(columns, 1);
    if (columns == mColumns)
        return;
    mColumns = columns;
    Invalidate();
}

void GUILayoutGrid::SetRowHeight(float height) {
    if (height == mRowHeight)
        return;
    mRowHeight = height;
    Invalidate();
}

void GUILayoutGrid::SetScale(float scale) {
    // Runs before the base call, which replaces the scale the ratio is taken from. The test
    // matches the base's own, so row height and spacing change together or not at all.
    if (scale != GetScale() && IsUsableScale(scale))
        mRowHeight = ScaleLength(mRowHeight, scale / GetScale());
    GUILayout::SetScale(scale);
}

void GUILayoutGrid::Layout(GUIView& view) {
    const GUIInsets& padding = GetPadding();
    const auto& children = view.GetChildren();
    uint64_t visible = 0;
    for (GUIView* child : children)
        visible += child->IsVisible() ? 1 : 0;
    const uint64_t columns = mColumns;
    // Rounds up so that a partly filled last row counts: 7 visible children in 3 columns need 3
    // rows.
    const auto rows =
        visible == 0
            ? uint64_t{0}
            : static_cast<uint64_t>(std::ceil(static_cast<float>(visible) / static_cast<float>(columns)));
    const float inner = kHorizontal.Inner(view, padding);
    // The gaps come off before the division: 310 inside, 4 columns and a spacing of 10 give (310 -
    // 30) / 4 = 70 for each cell.
    const float cellWidth =
        (inner - static_cast<float>(columns - 1) * GetSpacingX()) / static_cast<float>(columns);
    if (view.GetSizing().heightMode == GUISizing::WRAP) {
        // The row count is unsigned, so subtracting 1 from 0 would wrap round to a huge number;
        // the empty grid is therefore handled apart.
        const float gaps = rows == 0 ? 0.0f : static_cast<float>(rows - 1) * GetSpacingY();
        view.SetHeight(gaps + static_cast<float>(rows) * mRowHeight + padding.top + padding.bottom);
    }
    for (uint64_t i = 0; i < rows; ++i) {
        for (uint64_t j = 0; j < columns; ++j) {
            const uint64_t index = i * columns + j;
            // The last row may have fewer children than columns, and nothing can follow it, so
            // this ends the whole arrangement.
            if (index >= children.size())
                return;
            GUIView& child = *children[static_cast<std::size_t>(index)];
            if (!child.IsVisible())
                continue;
            const float a = CellOffset(child, kHorizontal, WidthMode(child), AlignH(child), cellWidth);
            const float b = CellOffset(child, kVertical, HeightMode(child), AlignV(child), mRowHeight);
            const GUIInsets& m = child.GetMargins();
            // A cell starts after the cells and gaps before it: with width 70 and spacing 10,
            // column 2 begins at 160, to which padding, margin and offset are added.
            child.SetPosition(
                {(cellWidth + GetSpacingX()) * static_cast<float>(j) + padding.left + m.left + a,
                 (mRowHeight + GetSpacingY()) * static_cast<float>(i) + padding.top + m.top + b});
        }
    }
}

// --- Rows

void GUILayoutRows::Layout(GUIView& view) {
    // Children keep their sizes here: modes, weights and alignments are not consulted, and only
    // the view's height can wrap.
    const GUIInsets& padding = GetPadding();
    const float inner = kHorizontal.Inner(view, padding);
    std::vector<std::vector<GUIView*>> rows;
    std::vector<GUIView*> row;
    float left = inner;
    for (GUIView* child : view.GetChildren()) {
        if (!child->IsVisible())
            continue;
        const float extent = kHorizontal.Extent(*child);
        // A child wider than the whole row still gets one to itself; without the test for an empty
        // row it would first push a row with nothing in it.
        if (extent > left && !row.empty()) {
            rows.push_back(std::move(row));
            // A moved-from vector is valid but its contents are unspecified, so it is emptied
            // before it is filled again.
            row.clear();
            left = inner;
        }
        row.push_back(child);
        // With 100 inside and a spacing of 10, extents 40, 50 and 20 go as follows: 40 leaves 50,
        // 50 just fits and leaves -10, so 20 starts a new row. The gap after the last child of a
        // row never pushes that child out.
        left -= extent + GetSpacingX();
    }
    // The loop stores a row only when the next one begins, so the last one is added here.
    if (!row.empty())
        rows.push_back(std::move(row));
    float y = padding.top;
    for (const auto& current : rows) {
        float x = padding.left;
        float tallest = 0.0f;
        for (GUIView* child : current) {
            const GUIInsets& m = child->GetMargins();
            const Rectangle<float>& frame = child->GetFrame();
            child->SetY(y + m.top);
            x += m.left;
            child->SetX(x);
            x += m.right + frame.w + GetSpacingX();
            tallest = std::max(tallest, frame.h + m.top + m.bottom);
        }
        y += tallest + GetSpacingY();
    }
    // Each row advanced y by a gap, including the last, so one gap is taken off again; with no
    // rows there was none to take off.
    if (view.GetSizing().heightMode == GUISizing::WRAP)
        view.SetHeight(rows.empty() ? padding.top + padding.bottom : y - GetSpacingY() + padding.bottom);
}

// --- Factories

class GUILayoutLayoutFactory final : public RegisteredFactory<GUILayout, GUILayout> {
public:
    GUILayoutLayoutFactory() : RegisteredFactory("layout") {}
};
class GUILayoutStackLayoutFactory final : public RegisteredFactory<GUILayout, GUILayoutStack> {
public:
    GUILayoutStackLayoutFactory() : RegisteredFactory("stack") {}
};
class GUILayoutVerticalLayoutFactory final : public RegisteredFactory<GUILayout, GUILayoutVertical> {
public:
    GUILayoutVerticalLayoutFactory() : RegisteredFactory("vertical") {}
};
class GUILayoutHorizontalLayoutFactory final : public RegisteredFactory<GUILayout, GUILayoutHorizontal> {
public:
    GUILayoutHorizontalLayoutFactory() : RegisteredFactory("horizontal") {}
};
class GUILayoutGridLayoutFactory final : public RegisteredFactory<GUILayout, GUILayoutGrid> {
public:
    GUILayoutGridLayoutFactory() : RegisteredFactory("grid") {}
};
class GUILayoutRowsLayoutFactory final : public RegisteredFactory<GUILayout, GUILayoutRows> {
public:
    GUILayoutRowsLayoutFactory() : RegisteredFactory("rows") {}
};

// These objects register the layouts under their names while statics are initialised, so the names
// become available without any call from elsewhere.
static GUILayoutLayoutFactory sLayoutFactory;
static GUILayoutStackLayoutFactory sStackFactory;
static GUILayoutVerticalLayoutFactory sVerticalFactory;
static GUILayoutHorizontalLayoutFactory sHorizontalFactory;
static GUILayoutGridLayoutFactory sGridFactory;
static GUILayoutRowsLayoutFactory sRowsFactory;

} // namespace v
