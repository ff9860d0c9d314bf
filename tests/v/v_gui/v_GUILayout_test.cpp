/*
 * Lays out small trees of real views and compares the resulting frames with exact rectangles. A
 * test sets padding, spacing, sizing and alignment on a Tree, calls Run, which goes straight to
 * the layout's Update without a display, and reads the child frames back. Settings have to be in
 * place before Run, because the frames are read right after it. Padding and margins are given as
 * top, bottom, left, right, while sizing and alignment give the horizontal value before the
 * vertical one. Many cases sit in tables, where each row builds a fresh tree or layout so that no
 * state carries over.
 */
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace v {
// Readable rectangles in failure messages.
inline void PrintTo(const Rectangle<float>& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
} // namespace v

namespace {

using v::GUIView;
using Rect = v::Rectangle<float>;

// A view with a layout and children made from frames; the children are owned by the view.
struct Tree {
    // Holds the reference that keeps the whole tree alive, so the raw pointers in children are
    // good only as long as this member is.
    v::RefPtr<GUIView> view;
    std::vector<GUIView*> children;

    Tree(v::GUILayout* layout, const Rect& frame, const std::vector<Rect>& childFrames)
        : view(new GUIView(frame, v::ColorRGBA(0.0f, 0.0f))) {
        view->SetLayout(layout);
        for (const Rect& f : childFrames) {
            auto* child = new GUIView(f, v::ColorRGBA(0.0f, 0.0f));
            view->AddView(child);
            // Gives up the reference that came with new. The view keeps the child alive from here
            // on, so the pointer stored next stays usable.
            child->Release();
            children.push_back(child);
        }
    }
    v::GUILayout& Layout() { return *view->GetLayout(); }
    void Run() { view->GetLayout()->Update(*view); }
    // Copies the frames in the order the children were added. Hidden children are included, so an
    // expected list needs an entry for them too.
    std::vector<Rect> Frames() const {
        std::vector<Rect> frames;
        for (GUIView* child : children)
            frames.push_back(child->GetFrame());
        return frames;
    }
};

// No layout is set on this view, so GetLayout has to supply one by itself. That plain layout must
// leave the child's frame alone, yet call OnLayout exactly once and end up valid.
TEST(GUILayout, PlainLayoutMovesNothingAndStillCallsOnLayout) {
    struct Counting : GUIView {
        void OnLayout() override { ++layouts; }
        int layouts = 0;
    };
    v::RefPtr<Counting> view(new Counting());
    auto* child = new GUIView({3, 4, 5, 6}, v::ColorRGBA(0.0f, 0.0f));
    view->AddView(child);
    child->Release();
    view->GetLayout()->Update(*view);
    EXPECT_EQ(child->GetFrame(), Rect(3, 4, 5, 6));
    EXPECT_EQ(view->layouts, 1);
    EXPECT_TRUE(view->GetLayout()->IsValid());
}

TEST(GUILayout, SettersInvalidateOnlyOnChange) {
    struct Row {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(v::GUILayout&);
        bool invalidates;
    };
    // The "same" rows repeat the values a new column layout starts with: padding and spacing 0,
    // sizing {0, 0, 1, 1}, alignment {1, 1} and scale 1. NaN compares unequal to everything, so
    // the NaN row has to count as a change.
    const Row rows[] = {
        {"padding",
         [](v::GUILayout& l) {
             l.SetPadding({1, 2, 3, 4});
         },
         true},
        {"same padding",
         [](v::GUILayout& l) {
             l.SetPadding({0, 0, 0, 0});
         },
         false},
        {"NaN padding",
         [](v::GUILayout& l) {
             l.SetPadding({std::nanf(""), 0, 0, 0});
         },
         true},
        {"spacing", [](v::GUILayout& l) { l.SetSpacing(0, 1); }, true},
        {"same spacing", [](v::GUILayout& l) { l.SetSpacing(0, 0); }, false},
        {"sizing",
         [](v::GUILayout& l) {
             l.SetDefaultSizing({0, 0, 2, 1});
         },
         true},
        {"same sizing",
         [](v::GUILayout& l) {
             l.SetDefaultSizing({0, 0, 1, 1});
         },
         false},
        {"alignment",
         [](v::GUILayout& l) {
             l.SetDefaultAlignment({1, 2});
         },
         true},
        {"same alignment",
         [](v::GUILayout& l) {
             l.SetDefaultAlignment({1, 1});
         },
         false},
        {"scale", [](v::GUILayout& l) { l.SetScale(2); }, true},
        {"same scale", [](v::GUILayout& l) { l.SetScale(1); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t(new v::GUILayoutVertical(), {0, 0, 100, 100}, {});
        // Run comes before the setter so that the layout is known to be valid. Otherwise a layout
        // that was invalid from the start would satisfy the rows that expect invalidation.
        t.Run();
        row.change(t.Layout());
        EXPECT_EQ(!t.Layout().IsValid(), row.invalidates);
    }
    // Equal padding twice: only the first clears the flag.
    Tree t(new v::GUILayout(), {0, 0, 100, 100}, {});
    t.Layout().SetPadding({5, 5, 5, 5});
    t.Run();
    t.Layout().SetPadding({5, 5, 5, 5});
    EXPECT_TRUE(t.Layout().IsValid());
}

TEST(GUILayout, ScaleRoundsPaddingAndSpacing) {
    v::RefPtr<v::GUILayout> layout(new v::GUILayout());
    layout->SetPadding({1.25f, 0.5f, 2.0f, 0.2f});
    layout->SetSpacing(1.25f, 3.0f);
    layout->SetScale(2.0f);
    EXPECT_EQ(layout->GetPadding(), (v::GUIInsets{3.0f, 1.0f, 4.0f, 0.0f}));
    EXPECT_EQ(layout->GetSpacingX(), 3.0f);
    EXPECT_EQ(layout->GetSpacingY(), 6.0f);
    // Setting the same scale again must start from the unscaled value. Scaling the result once
    // more would turn the top padding of 3 into 6.
    layout->SetScale(2.0f);
    EXPECT_EQ(layout->GetPadding().top, 3.0f);
}

// Columns: one row per case, children given as frames with optional sizing.
struct ColumnChild {
    Rect frame;
    // Mode 0 keeps the frame's height and mode 2 takes a share of the free height by weight. Rows
    // that leave out the later fields get these defaults.
    int heightMode = 0;
    float weight = 1.0f;
    bool hidden = false;
};

// The alignment numbers are 1 for start, 2 for centre and 3 for end. An own height mode of 3 fits
// the column to its children, and height is the outer height, padding included.
struct ColumnRow {
    const char* name;
    v::GUIInsets padding;
    float spacing;
    int defaultAlign;
    int ownHeightMode;
    float height;
    std::vector<ColumnChild> children;
    std::vector<Rect> expected;
    float expectedHeight;
};

TEST(GUILayoutVertical, Table) {
    // Fill shares are rounded one by one: 100 split 1:2 gives 33 and 67, but three equal shares
    // give 33 each and leave one unit unused. In "centre" the padding of 7 leaves 100, the
    // children and the spacing take 20 + 10 + 20 = 50, and half of the remaining 50 puts the first
    // child at 7 + 25 = 32. "End" uses all 50 and starts at 57. "Fit height" adds up to 5 + 10 + 4
    // + 20 + 5 = 44.
    const ColumnRow rows[] = {
        {"weights 1 and 2 share 100",
         {},
         0,
         1,
         0,
         100,
         {{{0, 0, 10, 5}, 2, 1}, {{0, 0, 10, 5}, 2, 2}},
         {{0, 0, 10, 33}, {0, 33, 10, 67}},
         100},
        {"three weight-1 fills get 33 each",
         {},
         0,
         1,
         0,
         100,
         {{{0, 0, 10, 5}, 2, 1}, {{0, 0, 10, 5}, 2, 1}, {{0, 0, 10, 5}, 2, 1}},
         {{0, 0, 10, 33}, {0, 33, 10, 33}, {0, 66, 10, 33}},
         100},
        {"weight 0 gets 0",
         {},
         0,
         1,
         0,
         100,
         {{{0, 0, 10, 5}, 2, 0}, {{0, 0, 10, 5}, 2, 1}},
         {{0, 0, 10, 0}, {0, 0, 10, 100}},
         100},
        {"all weights 0 get 0",
         {},
         0,
         1,
         0,
         100,
         {{{0, 0, 10, 5}, 2, 0}, {{0, 0, 10, 5}, 2, 0}},
         {{0, 0, 10, 0}, {0, 0, 10, 0}},
         100},
        {"centre",
         {7, 0, 0, 0},
         10,
         2,
         0,
         107,
         {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
         {{0, 32, 10, 20}, {0, 62, 10, 20}},
         107},
        {"end",
         {7, 0, 0, 0},
         10,
         3,
         0,
         107,
         {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
         {{0, 57, 10, 20}, {0, 87, 10, 20}},
         107},
        {"start",
         {7, 0, 0, 0},
         10,
         1,
         0,
         107,
         {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
         {{0, 7, 10, 20}, {0, 37, 10, 20}},
         107},
        {"hidden child takes no spacing and keeps its frame",
         {},
         10,
         1,
         0,
         100,
         {{{0, 0, 10, 20}}, {{50, 60, 70, 80}, 0, 1, true}, {{0, 0, 10, 20}}},
         {{0, 0, 10, 20}, {50, 60, 70, 80}, {0, 30, 10, 20}},
         100},
        {"fit height",
         {5, 5, 0, 0},
         4,
         1,
         3,
         500,
         {{{0, 0, 10, 10}}, {{0, 0, 10, 20}}},
         {{0, 5, 10, 10}, {0, 19, 10, 20}},
         44},
        {"fit keeps a fill child's height",
         {5, 5, 0, 0},
         4,
         1,
         3,
         500,
         {{{0, 0, 10, 10}, 2, 1}, {{0, 0, 10, 20}}},
         {{0, 5, 10, 10}, {0, 19, 10, 20}},
         44},
    };
    for (const ColumnRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Rect> frames;
        for (const ColumnChild& c : row.children)
            frames.push_back(c.frame);
        Tree t(new v::GUILayoutVertical(), {0, 0, 10, row.height}, frames);
        t.Layout().SetPadding(row.padding);
        t.Layout().SetSpacing(0, row.spacing);
        t.Layout().SetDefaultAlignment({1, row.defaultAlign});
        t.view->SetSizing(0, row.ownHeightMode, 1, 1);
        for (std::size_t k = 0; k < row.children.size(); ++k) {
            // The last argument is the vertical weight, the only weight that matters in a column.
            t.children[k]->SetSizing(0, row.children[k].heightMode, 1, row.children[k].weight);
            t.children[k]->SetVisible(!row.children[k].hidden);
        }
        t.Run();
        EXPECT_EQ(t.Frames(), row.expected);
        // The column's own height changes only in the fit rows; in the others it has to come out
        // as it went in.
        EXPECT_EQ(t.view->GetFrame().h, row.expectedHeight);
        EXPECT_TRUE(t.Layout().IsValid());
    }
}

TEST(GUILayoutVertical, CrossAxisPlacement) {
    struct Row {
        const char* name;
        int widthMode;
        // The child's own alignment wins over the layout's default, and 0 means that the default
        // is used. With both at 0 the child keeps its x. A filling child ignores alignment, as the
        // first row shows with 3.
        int align;
        int defaultAlign;
        // The child's area starts at 10 + 2 = 12 and is 100 - 2 - 4 = 94 wide, which is what fill
        // gets. Centre is 12 + (94 - 20) / 2 = 49, and end is 12 + 94 - 20 = 86.
        Rect expected;
    };
    // Inner width 100 at padding left 10, child 20 wide with margins left 2, right 4.
    const Row rows[] = {
        {"fill", 2, 3, 1, {12, 0, 94, 10}},        {"start", 1, 1, 3, {12, 0, 20, 10}},
        {"centre", 0, 2, 1, {49, 0, 20, 10}},      {"end", 0, 3, 1, {86, 0, 20, 10}},
        {"default end", 0, 0, 3, {86, 0, 20, 10}}, {"alignment 0 never moves", 0, 0, 0, {-5, 0, 20, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The starting x of -5 is a place no alignment leads to, so a child that was not moved can
        // be told apart.
        Tree t(new v::GUILayoutVertical(), {0, 0, 120, 100}, {{-5, 0, 20, 10}});
        t.Layout().SetPadding({0, 0, 10, 10});
        t.Layout().SetDefaultAlignment({row.defaultAlign, 1});
        t.children[0]->SetMargins(0, 0, 2, 4);
        t.children[0]->SetSizing(row.widthMode, 0, 1, 1);
        t.children[0]->SetAlignment(row.align, 0);
        t.Run();
        EXPECT_EQ(t.children[0]->GetFrame(), row.expected);
    }
}

TEST(GUILayoutHorizontal, MirrorsTheColumn) {
    Tree t(new v::GUILayoutHorizontal(), {0, 0, 100, 40}, {{0, 0, 5, 10}, {0, 0, 5, 10}, {0, 0, 20, 10}});
    t.children[0]->SetSizing(2, 0, 1, 1);
    // Fills both ways: a double share of the width and the full height of 40. The child after it
    // is aligned to the end vertically and so lands at 40 - 10 = 30.
    t.children[1]->SetSizing(2, 2, 2, 1);
    t.children[2]->SetAlignment(0, 3);
    t.Layout().SetSpacing(10, 0);
    t.Run();
    // 100 - 20 - 2 x 10 = 60 shared 1:2.
    EXPECT_EQ(t.Frames(), (std::vector<Rect>{{0, 0, 20, 10}, {30, 0, 40, 40}, {80, 30, 20, 10}}));

    Tree fit(new v::GUILayoutHorizontal(), {0, 0, 500, 500}, {{0, 0, 10, 7}, {0, 0, 20, 9}});
    // Fits both directions. The width is the sum of the children, the spacing and the side
    // padding, whereas the height comes from the tallest child, 9, plus 1 above and 2 below.
    fit.view->SetSizing(3, 3, 1, 1);
    fit.Layout().SetPadding({1, 2, 3, 4});
    fit.Layout().SetSpacing(5, 0);
    fit.Run();
    EXPECT_EQ(fit.view->GetFrame(), Rect(0, 0, 3 + 30 + 4 + 5, 1 + 9 + 2));
    EXPECT_EQ(fit.Frames(), (std::vector<Rect>{{3, 1, 10, 7}, {18, 1, 20, 9}}));
}

TEST(GUILayoutStack, PlacesEveryChildInTheSameArea) {
    Tree t(new v::GUILayoutStack(), {0, 0, 100, 50}, {{0, 0, 10, 10}, {0, 0, 10, 10}, {9, 9, 9, 9}});
    t.Layout().SetPadding({1, 2, 3, 4});
    t.children[0]->SetSizing(2, 2, 1, 1);
    t.children[1]->SetAlignment(2, 3);
    t.children[2]->SetVisible(false);
    t.Run();
    // The padding leaves an area of 93 x 47 at (3, 1). Centring 10 in 93 gives 3 + 41.5 = 44.5,
    // which is not rounded, and the vertical end is 1 + 47 - 10 = 38. The hidden child keeps its
    // frame.
    EXPECT_EQ(t.Frames(), (std::vector<Rect>{{3, 1, 93, 47}, {44.5f, 38, 10, 10}, {9, 9, 9, 9}}));

    Tree fit(new v::GUILayoutStack(), {0, 0, 500, 500}, {{0, 0, 10, 30}, {0, 0, 20, 5}});
    fit.view->SetSizing(3, 3, 1, 1);
    fit.Layout().SetPadding({1, 2, 3, 4});
    // The margin makes the narrower child the one that sets the width: 10 + 15 = 25 is more than
    // 20. The height still comes from the same child, 30.
    fit.children[0]->SetMargins(0, 0, 0, 15);
    fit.Run();
    EXPECT_EQ(fit.view->GetFrame(), Rect(0, 0, 3 + 25 + 4, 30 + 1 + 2));

    Tree empty(new v::GUILayoutStack(), {0, 0, 500, 500}, {});
    empty.view->SetSizing(3, 3, 1, 1);
    empty.Layout().SetPadding({1, 2, 3, 4});
    empty.Run();
    // Without children only the padding is left: 3 + 4 wide and 1 + 2 high.
    EXPECT_EQ(empty.view->GetFrame(), Rect(0, 0, 7, 3));
}

TEST(GUILayoutGrid, Table) {
    struct Row {
        const char* name;
        uint64_t columns;
        float width;
        float left;
        int count;
        std::vector<int> hidden;
        bool fit;
        std::vector<Rect> expected;
        float expectedHeight;
    };
    // The grid is used with its own spacing of 1 and row height of 44, which no row changes. A
    // width of 302 minus two gaps gives three cells of 100, and a left padding of 5 needs 307 for
    // the same cells. Seven children make three rows, so fit gives 3 x 44 + 2 = 134. A hidden
    // child's cell stays empty and the next children do not move up into it.
    const Row rows[] = {
        {"three cells of 100",
         3,
         302,
         0,
         3,
         {},
         false,
         {{0, 0, 100, 44}, {101, 0, 100, 44}, {202, 0, 100, 44}},
         500},
        {"padding left moves the cells",
         3,
         307,
         5,
         3,
         {},
         false,
         {{5, 0, 100, 44}, {106, 0, 100, 44}, {207, 0, 100, 44}},
         500},
        {"seven children fit to 134",
         3,
         302,
         0,
         7,
         {},
         true,
         {{0, 0, 100, 44},
          {101, 0, 100, 44},
          {202, 0, 100, 44},
          {0, 45, 100, 44},
          {101, 45, 100, 44},
          {202, 45, 100, 44},
          {0, 90, 100, 44}},
         134},
        {"no children fit to the padding", 3, 302, 0, 0, {}, true, {}, 0},
        {"hidden first child leaves the last unplaced",
         3,
         302,
         0,
         4,
         {0},
         false,
         {{-1, -1, 1, 1}, {101, 0, 100, 44}, {202, 0, 100, 44}, {-1, -1, 1, 1}},
         500},
        {"zero columns act as one", 0, 100, 0, 2, {}, true, {{0, 0, 100, 44}, {0, 45, 100, 44}}, 89},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* grid = new v::GUILayoutGrid();
        // Set through the grid's own pointer, because Tree::Layout returns the base type, which
        // serves only the shared settings.
        grid->SetColumns(row.columns);
        // Every child starts at {-1, -1, 1, 1}, which is no cell's frame, so a child that was
        // never placed shows up in the result.
        Tree t(grid, {0, 0, row.width, 500},
               std::vector<Rect>(static_cast<std::size_t>(row.count), {-1, -1, 1, 1}));
        t.Layout().SetPadding({0, 0, row.left, 0});
        for (int k : row.hidden)
            t.children[static_cast<std::size_t>(k)]->SetVisible(false);
        if (row.fit)
            t.view->SetSizing(0, 3, 1, 1);
        t.Run();
        EXPECT_EQ(t.Frames(), row.expected);
        EXPECT_EQ(t.view->GetFrame().h, row.expectedHeight);
    }
}

TEST(GUILayoutGrid, AlignmentInsideACell) {
    struct Row {
        int mode;
        int align;
        Rect expected;
    };
    // With margins 2 and 4 the cell leaves 94 units from x 2: centre is 2 + 37 = 39 and end is 2 +
    // 94 - 20 = 76. Alignment 0 gives the same place as 1 here.
    const Row rows[] = {
        {1, 1, {2, 0, 20, 10}}, {1, 0, {2, 0, 20, 10}}, {1, 3, {76, 0, 20, 10}}, {1, 2, {39, 0, 20, 10}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.align);
        auto* grid = new v::GUILayoutGrid();
        grid->SetColumns(1);
        Tree t(grid, {0, 0, 100, 100}, {{0, 0, 20, 10}});
        t.children[0]->SetSizing(row.mode, 1, 1, 1);
        t.children[0]->SetMargins(0, 0, 2, 4);
        t.children[0]->SetAlignment(row.align, 1);
        t.Run();
        EXPECT_EQ(t.children[0]->GetFrame(), row.expected);
    }
}

TEST(GUILayoutGrid, ScaleMultipliesTheRowHeightUnrounded) {
    struct Row {
        float rowHeight;
        float scale;
        float expected;
    };
    // The values are exact in binary floating point, so comparing with equality is sound. 22.25 x
    // 1.5 stays 33.375, while the spacing of 1 is rounded, giving 2 for a scale of 1.5.
    for (const Row& row : {Row{44, 2, 88}, Row{44, 1.5f, 66}, Row{22.25f, 1.5f, 33.375f}}) {
        v::RefPtr<v::GUILayoutGrid> grid(new v::GUILayoutGrid());
        grid->SetRowHeight(row.rowHeight);
        grid->SetScale(row.scale);
        EXPECT_EQ(grid->GetRowHeight(), row.expected);
        EXPECT_EQ(grid->GetSpacingX(), std::round(row.scale));
        // As with padding, a repeated scale must not build on the scaled value; 33.375 has to stay
        // as it is.
        grid->SetScale(row.scale);
        EXPECT_EQ(grid->GetRowHeight(), row.expected);
    }
    v::RefPtr<v::GUILayoutGrid> grid(new v::GUILayoutGrid());
    grid->SetColumns(0);
    EXPECT_EQ(grid->GetColumns(), 1u);
}

TEST(GUILayoutRows, Table) {
    struct Row {
        const char* name;
        float width;
        v::GUIInsets padding;
        float spacing;
        std::vector<Rect> children;
        bool fit;
        std::vector<Rect> expected;
        float expectedHeight;
    };
    // A row takes children while they and their spacing fit: 40 + 10 + 40 = 90 goes into 100, a
    // third child does not. A child wider than the view keeps its width in a row of its own. In
    // the fit case 60 + 5 + 60 is too wide, so there are two rows, 4 + 20 + 5 + 30 + 4 = 63 high.
    const Row rows[] = {
        {"two 40-wide children per row",
         100,
         {},
         10,
         {{0, 0, 40, 10}, {0, 0, 40, 10}, {0, 0, 40, 10}},
         false,
         {{0, 0, 40, 10}, {50, 0, 40, 10}, {0, 20, 40, 10}},
         300},
        {"a wide child stands alone",
         100,
         {0, 0, 3, 0},
         0,
         {{0, 0, 150, 10}, {0, 0, 10, 10}},
         false,
         {{3, 0, 150, 10}, {3, 10, 10, 10}},
         300},
        {"fit height of two rows",
         100,
         {4, 4, 0, 0},
         5,
         {{0, 0, 60, 20}, {0, 0, 60, 30}},
         true,
         {{0, 4, 60, 20}, {0, 29, 60, 30}},
         63},
        {"fit without children", 100, {4, 6, 0, 0}, 5, {}, true, {}, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t(new v::GUILayoutRows(), {0, 0, row.width, 300}, row.children);
        t.Layout().SetPadding(row.padding);
        t.Layout().SetSpacing(row.spacing, row.spacing);
        if (row.fit)
            t.view->SetSizing(0, 3, 1, 1);
        t.Run();
        EXPECT_EQ(t.Frames(), row.expected);
        EXPECT_EQ(t.view->GetFrame().h, row.expectedHeight);
    }
}

} // namespace
