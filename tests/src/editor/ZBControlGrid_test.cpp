/*
 * Checks how a GRID control lays out, keeps and replaces its cells, and how a pager sizes its
 * pages through the same UpdateGrid call. Setting a layout property marks the grid as changed;
 * UpdateGrid then brings the cells in line and clears the mark. The first cell is the template the
 * others copy, while script and messages come from the grid itself. Later tests follow the handler
 * the grid keeps on its cells' value events, and the router, whose addresses have to keep up when
 * cells are replaced or names change.
 */
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using S = ZBMessagePartSource;

// Makes a grid without the factory and leaves the layout to the caller, who can set more
// properties before calling UpdateGrid. The grey colour is looked for again in the template cell.
ZBControl::Ptr MakeGrid(int32_t type, int32_t columns, int32_t rows, const v::Rectangle<float>& frame) {
    ZBControl::Ptr grid(new ZBControl(ZBControlType::GRID, frame, v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)));
    grid->SetProperty("gridType", type);
    grid->SetProperty("gridX", columns);
    grid->SetProperty("gridY", rows);
    return grid;
}

// Names in child order, which is the order of generation and not necessarily left to right on
// screen.
std::vector<std::string> Names(const ZBControl& grid) {
    std::vector<std::string> names;
    for (const auto& cell : grid.GetChildren())
        names.push_back(cell->GetName());
    return names;
}

// A snapshot of the cells' identities. A cell that survives a layout keeps its ID, a replaced one
// gets another, so comparing two snapshots shows which cells were kept.
std::vector<std::string> IDs(const ZBControl& grid) {
    std::vector<std::string> ids;
    for (const auto& cell : grid.GetChildren())
        ids.push_back(cell->GetID());
    return ids;
}

// Uses at(), so a missing cell throws and fails the test instead of reading past the end.
v::Rectangle<float> FrameOf(const ZBControl& grid, size_t index) {
    return grid.GetChildren().at(index)->GetFrame();
}

// --- Cell generation

TEST(ZBControlGrid, LatticeNamesAndOrders) {
    // As the rows show, start picks the corner of the first cell: 0 top left, 1 top right, 2
    // bottom left, 3 bottom right. Order 0 fills row by row, 1 column by column. Naming 0 numbers
    // the cells from 1, 1 gives column/row and 2 gives row/column.
    struct Case {
        const char* what;
        int32_t type, columns, rows, start, order, naming;
        v::Rectangle<float> frame;
        std::vector<std::string> names;
        std::vector<v::Rectangle<float>> frames; // of the first cells, in child order
    } cases[] = {
        {"3 x 2 by rows",
         ZBControlType::FADER,
         3,
         2,
         0,
         0,
         0,
         {0, 0, 300, 200},
         {"1", "2", "3", "4", "5", "6"},
         {{3, 3, 96, 96}, {102, 3, 96, 96}, {201, 3, 96, 96}, {3, 102, 96, 96}}},
        {"column/row names",
         ZBControlType::FADER,
         3,
         2,
         0,
         0,
         1,
         {0, 0, 300, 200},
         {"1/1", "2/1", "3/1", "1/2", "2/2", "3/2"},
         {}},
        {"row/column names",
         ZBControlType::BUTTON,
         2,
         2,
         0,
         0,
         2,
         {0, 0, 200, 200},
         {"1/1", "1/2", "2/1", "2/2"},
         {}},
        {"bottom right start",
         ZBControlType::BUTTON,
         2,
         2,
         3,
         0,
         0,
         {0, 0, 200, 200},
         {"1", "2", "3", "4"},
         {{102, 102, 96, 96}, {3, 102, 96, 96}, {102, 3, 96, 96}, {3, 3, 96, 96}}},
        {"top right start",
         ZBControlType::BUTTON,
         2,
         1,
         1,
         0,
         0,
         {0, 0, 200, 100},
         {"1", "2"},
         {{102, 3, 96, 94}, {3, 3, 96, 94}}},
        {"bottom left start",
         ZBControlType::BUTTON,
         1,
         2,
         2,
         0,
         0,
         {0, 0, 100, 200},
         {"1", "2"},
         {{3, 102, 94, 96}, {3, 3, 94, 96}}},
        {"by columns",
         ZBControlType::BUTTON,
         2,
         3,
         0,
         1,
         0,
         {0, 0, 200, 300},
         {"1", "2", "3", "4", "5", "6"},
         {{3, 3, 96, 96}, {3, 102, 96, 96}, {3, 201, 96, 96}, {102, 3, 96, 96}}},
        {"square cells",
         ZBControlType::RADIAL,
         3,
         1,
         0,
         0,
         0,
         {0, 0, 300, 100},
         {"1", "2", "3"},
         {{3, 3, 94, 94}, {100, 3, 94, 94}, {197, 3, 94, 94}}},
        {"one cell", ZBControlType::LABEL, 1, 1, 0, 0, 0, {0, 0, 50, 30}, {"1"}, {{3, 3, 44, 24}}},
    };
    // Cells have a gap of 3 around and between them. Three columns in a width of 300 leave 300 - 4
    // * 3 = 288, so 96 each, at x = 3, 102 and 201. Two in 200 would be 95.5 and are expected as
    // 96. RADIAL cells stay square: a height of 100 allows 94, so the width is 94 too and the
    // columns move up to 3, 100 and 197.
    for (const Case& c : cases) {
        ZBControl::Ptr grid = MakeGrid(c.type, c.columns, c.rows, c.frame);
        grid->SetProperty("gridStart", c.start);
        grid->SetProperty("gridOrder", c.order);
        grid->SetProperty("gridNaming", c.naming);
        grid->UpdateGrid();
        ASSERT_EQ(grid->GetChildren().size(), static_cast<size_t>(c.columns * c.rows)) << c.what;
        for (const auto& cell : grid->GetChildren()) {
            EXPECT_EQ(cell->GetType(), static_cast<uint32_t>(c.type)) << c.what;
            EXPECT_EQ(cell->GetParent(), grid.get()) << c.what;
            EXPECT_EQ(cell->GetMinWidth(), 1.0f) << c.what;
        }
        EXPECT_EQ(Names(*grid), c.names) << c.what;
        // A row may list fewer frames than the grid has cells, or none; only those listed are
        // compared.
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(FrameOf(*grid, i), c.frames[i]) << c.what << " cell " << i;
        // The SetProperty calls left the grid marked as changed; the layout has to clear that, or
        // it would count as due again.
        EXPECT_FALSE(grid->IsChanged()) << c.what;
    }
}

TEST(ZBControlGrid, CellCountsStayWithinOneToTwenty) {
    // Each count is brought into 1..20 by itself: -5 columns become 1, so -5 x 3 gives 3 cells,
    // and 25 x 25 gives 20 * 20 = 400.
    struct Case {
        int32_t columns, rows;
        size_t cells;
    } cases[] = {{0, 0, 1}, {-5, 3, 3}, {1000, 1, 20}, {20, 20, 400}, {25, 25, 400}};
    for (const Case& c : cases) {
        ZBControl::Ptr grid = MakeGrid(ZBControlType::BOX, 1, 1, v::Rectangle<float>(0, 0, 2000, 2000));
        // Raw cells without the bounds the constructor gives these properties.
        grid->GetProperties()["gridX"] = ZBTypedVar(c.columns);
        grid->GetProperties()["gridY"] = ZBTypedVar(c.rows);
        grid->UpdateGrid();
        EXPECT_EQ(grid->GetChildren().size(), c.cells) << c.columns << " x " << c.rows;
    }
    // Without the size properties at all.
    ZBControl::Ptr bare = MakeGrid(ZBControlType::BOX, 1, 1, v::Rectangle<float>(0, 0, 10, 10));
    // Missing counts are taken as 1, so one cell remains, 10 - 2 * 3 = 4 units wide and high.
    bare->GetProperties().erase("gridX");
    bare->GetProperties().erase("gridY");
    bare->UpdateGrid();
    ASSERT_EQ(bare->GetChildren().size(), 1u);
    EXPECT_EQ(FrameOf(*bare, 0), v::Rectangle<float>(3, 3, 4, 4));
}

TEST(ZBControlGrid, RegenerationKeepsOrReplacesCells) {
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    ASSERT_EQ(grid->GetChildren().size(), 4u);
    EXPECT_EQ(grid->GetChildren()[0]->GetType(), ZBControlType::FADER);
    EXPECT_EQ(Names(*grid), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(FrameOf(*grid, 0).x, 3.0f);
    EXPECT_EQ(FrameOf(*grid, 0).y, 3.0f);

    // Unchanged properties: the same cells with their values.
    Child(grid, 2)->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    const std::vector<std::string> before = IDs(*grid);
    // Nothing about the layout has changed, so this must not touch the cells; a rebuild would lose
    // the 0.5 set by touch.
    grid->UpdateGrid();
    EXPECT_EQ(IDs(*grid), before);
    EXPECT_EQ(grid->GetChildren()[2]->GetValueFloat("x"), 0.5f);
    EXPECT_EQ(grid->GetChildren()[2]->GetName(), "3");

    // Another count keeps the template only.
    grid->SetProperty("gridX", 3);
    EXPECT_TRUE(grid->IsChanged());
    grid->UpdateGrid();
    const std::vector<std::string> after = IDs(*grid);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[0], before[0]);
    // Starts at 1 because cell 0 is the template. Even positions that existed before get new
    // cells, so values held in the old cells 1 to 3 are gone.
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(std::count(before.begin(), before.end(), after[i]), 0) << i;

    // Another type replaces every cell.
    grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::BUTTON));
    grid->UpdateGrid();
    ASSERT_EQ(grid->GetChildren().size(), 6u);
    for (const auto& cell : grid->GetChildren()) {
        EXPECT_EQ(cell->GetType(), ZBControlType::BUTTON);
        EXPECT_EQ(std::count(after.begin(), after.end(), cell->GetID()), 0);
    }

    // A template of the right type followed by a stranger: everything after the template goes.
    grid->RemoveChild(grid->GetChildren()[1].get());
    grid->InsertChild(ZBControl::Ptr(new ZBControl(ZBControlType::LABEL, {}, {})), 1);
    const std::string first = grid->GetChildren()[0]->GetID();
    grid->UpdateGrid();
    EXPECT_EQ(grid->GetChildren()[0]->GetID(), first);
    for (const auto& cell : grid->GetChildren())
        EXPECT_EQ(cell->GetType(), ZBControlType::BUTTON);
}

TEST(ZBControlGrid, CellsCopyTheTemplateAndTheGrid) {
    ZBControl::Ptr grid = MakeGrid(ZBControlType::FADER, 2, 1, v::Rectangle<float>(0, 0, 200, 100));
    grid->SetProperty("orientation", 2);
    grid->SetProperty("cornerRadius", 4.0f);
    grid->SetProperty("background", false);
    grid->SetProperty("script", std::string("-- cell"));
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/cell")});
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    grid->GetOSCMessages().push_back(osc);
    grid->GetMIDIMessages().push_back(midi);
    grid->GetGamePadMessages().push_back(pad);
    // Local messages are the exception: the grid keeps this one to itself, and the cells' lists
    // are expected to stay empty.
    grid->GetLocalMessages().emplace_back(new ZBLocalMessageDesc());
    grid->UpdateGrid();

    // The template takes settings of the grid, locks and pulls a value...
    ZBControl::Ptr cellTemplate = grid->GetChildren()[0];
    // The grid was given this colour through its constructor. Outline and grabFocus are expected
    // to be off although this test never sets them on the grid.
    EXPECT_EQ(cellTemplate->GetPropertyColor("color", {}), v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(cellTemplate->GetPropertyBool("outline", true));
    EXPECT_FALSE(cellTemplate->GetPropertyBool("background", true));
    EXPECT_FALSE(cellTemplate->GetPropertyBool("grabFocus", true));
    EXPECT_EQ(cellTemplate->GetOrientation(), 2);
    EXPECT_EQ(cellTemplate->GetPropertyFloat("cornerRadius", 0), 4.0f);
    cellTemplate->SetProperty("gridSteps", 7);
    ZBControlValue& x = cellTemplate->GetValueMap().at("x");
    // Ties the current value to the default. Setting only the default to 0.3 therefore moves the
    // current value too, and the copy is checked for both.
    x.SetLockedDefaultCurrent(true);
    x.Set(0.3f, ValueField::DEFAULT);
    x.SetDefaultPull(40);
    x.SetLocked(true);
    grid->UpdateGrid();

    // ... which every other cell copies, and each cell gets fresh copies of the grid's messages.
    ZBControl::Ptr other = grid->GetChildren()[1];
    EXPECT_EQ(other->GetPropertyInt("gridSteps", 0), 7);
    EXPECT_EQ(other->GetOrientation(), 2);
    // Name and frame are not copied from the template: each cell keeps its own number and its own
    // place in the lattice.
    EXPECT_EQ(other->GetName(), "2");
    EXPECT_EQ(other->GetFrame(), v::Rectangle<float>(102, 3, 96, 94));
    const ZBControlValue& copied = other->GetValueMap().at("x");
    EXPECT_TRUE(copied.IsLocked());
    EXPECT_TRUE(copied.IsLockedDefaultCurrent());
    EXPECT_EQ(copied.GetDefaultPull(), 40);
    EXPECT_EQ(copied.GetFloat(ValueField::DEFAULT), 0.3f);
    EXPECT_EQ(copied.GetFloat(), 0.3f);
    for (const auto& cell : grid->GetChildren()) {
        EXPECT_EQ(cell->GetScript(), "-- cell");
        ASSERT_EQ(cell->GetOSCMessages().size(), 1u);
        // Equal content in a different object: changing one cell's message leaves the grid's
        // message alone.
        EXPECT_NE(cell->GetOSCMessages()[0].get(), osc.get());
        EXPECT_EQ(*cell->GetOSCMessages()[0], *osc);
        ASSERT_EQ(cell->GetMIDIMessages().size(), 1u);
        EXPECT_EQ(*cell->GetMIDIMessages()[0], *midi);
        EXPECT_EQ(cell->GetGamePadMessages().size(), 1u);
        EXPECT_TRUE(cell->GetLocalMessages().empty());
    }
    // A second run replaces the copies instead of adding to them.
    grid->UpdateGrid();
    // The same cell object is still in use here, because neither count nor type changed; its
    // message list must not grow with each layout.
    EXPECT_EQ(other->GetOSCMessages().size(), 1u);
}

// --- The cell handler

struct Recorder {
    // Keeps the sender as a bare address, for comparison only, and a copy of the event data, since
    // the reference handed to On belongs to the caller.
    std::vector<std::pair<const void*, ZBValueEventData>> seen;
    bool On(void* sender, ZBValueEventData& data) {
        seen.emplace_back(sender, data);
        // Reports the event as not handled, so recording does not stop it.
        return false;
    }
};

TEST(ZBControlGrid, ExclusiveCellsResetEachOther) {
    ZBControl::Ptr grid = MakeGrid(ZBControlType::BUTTON, 4, 1, v::Rectangle<float>(0, 0, 400, 100));
    grid->UpdateGrid();
    // A copy of the child list, so the cells can be reached by index without asking the grid
    // again.
    ZBControl::ChildList cells = grid->GetChildren();
    Recorder after; // stands for the router: registered after the grid
    for (auto& cell : cells)
        cell->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&after, &Recorder::On));

    cells[0]->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    cells[3]->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    EXPECT_EQ(after.seen.size(), 2u); // not exclusive: nothing else happens
    after.seen.clear();

    // Needs no UpdateGrid: the grid's handler is already on the cells and looks at this property
    // when a value changes.
    grid->SetProperty("exclusive", true);
    // Uses another source than the touches above, so the check further down can tell that the
    // resets took it over.
    cells[1]->SetValue("x", 1.0f, ZBValueSource::MIDI);
    EXPECT_EQ(cells[0]->GetValueFloat("x"), 0.0f);
    EXPECT_EQ(cells[3]->GetValueFloat("x"), 0.0f);
    EXPECT_EQ(cells[1]->GetValueFloat("x"), 1.0f);
    // The reset cells' events reach the later handlers, with the triggering source; cell 2 was at
    // its default and raises nothing.
    ASSERT_EQ(after.seen.size(), 3u);
    // The grid's handler runs before the recorder and resets the other cells from inside the
    // event. Their events are therefore recorded first, and that of cell 1, which caused them,
    // comes last.
    EXPECT_EQ(after.seen[0].first, cells[0].get());
    EXPECT_EQ(after.seen[1].first, cells[3].get());
    EXPECT_EQ(after.seen[2].first, cells[1].get());
    for (const auto& seen : after.seen)
        EXPECT_EQ(seen.second.source, ZBValueSource::MIDI);
    EXPECT_EQ(cells[0]->GetValueMap().at("x").GetChange(), 2); // a fall

    // "touch" never goes past the grid's handler.
    after.seen.clear();
    cells[2]->SetValue("touch", true, ZBValueSource::TOUCH);
    EXPECT_TRUE(after.seen.empty());
    // Holding the event back does not undo the change: the value is stored all the same.
    EXPECT_TRUE(cells[2]->GetValueBool("touch"));
}

TEST(ZBControlGrid, TheCellHandlerFollowsMembership) {
    ZBControl::Ptr grid = MakeGrid(ZBControlType::BUTTON, 2, 1, v::Rectangle<float>(0, 0, 200, 100));
    grid->SetProperty("exclusive", true);
    grid->UpdateGrid();
    ZBControl::Ptr cell = grid->GetChildren()[1];
    // The single handler is the grid's own, so this count shows whether the cell is tied to the
    // grid.
    EXPECT_EQ(cell->GetValueEvent().CountHandlers(), 1u);
    grid->RemoveChild(cell.get());
    EXPECT_EQ(cell->GetValueEvent().CountHandlers(), 0u);
    cell->SetValue("x", 1.0f, ZBValueSource::TOUCH); // no longer resets the other cell
    // The other direction: setting a cell that is still in the grid must not reset the one that
    // was taken out.
    Child(grid, 0)->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    EXPECT_EQ(cell->GetValueFloat("x"), 1.0f);
    grid->AddChild(cell);
    // Adding the cell again ties it to the grid once, not twice.
    EXPECT_EQ(cell->GetValueEvent().CountHandlers(), 1u);

    // A cell that outlives its grid no longer calls it.
    ZBControl::Ptr kept = grid->GetChildren()[0];
    // Drops the last reference to the grid while the cell lives on. The grid has to take its
    // handler off the cell as it goes, or the next SetValue would call a destroyed object.
    grid = nullptr;
    kept->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    EXPECT_EQ(kept->GetValueEvent().CountHandlers(), 0u);
}

TEST(ZBControlGrid, ValuesForUpdateLayOutTheGridFirst) {
    ZBControl::Ptr grid = MakeGrid(ZBControlType::RADIO, 2, 2, v::Rectangle<float>(0, 0, 200, 200));
    // No UpdateGrid was called before this: asking for the values is enough to create the four
    // cells.
    ZBControl::ValueMap& values = grid->GetValuesForUpdate();
    ASSERT_EQ(grid->GetChildren().size(), 4u);
    // Compares addresses: the result is the first cell's own map, not a copy and not the grid's.
    // It lives only as long as that cell.
    EXPECT_EQ(&values, &grid->GetChildren()[0]->GetValueMap());
    EXPECT_EQ(grid->GetPrimaryValueName(), "x");
}

// --- Routing follows regeneration outside the editor

TEST(ZBControlGrid, RegeneratedCellsAreRoutedAndReKeyed) {
    // Declared first so that it is destroyed last, after the document and the grid.
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID, document.get());
    EXPECT_EQ(grid->GetName(), "grid1");
    ZBControlFactory::AddOSCMessage(grid);
    document->GetRoot()->AddChild(grid);
    // The factory laid out the cells before the message was added. The mark makes the layout due
    // again, so that the cells carry the message once the routes are built.
    grid->SetChanged(true);
    document->RebuildRoutes();
    ZBOSCTree& tree = document->GetRouter().GetOSCTree();
    // One node per cell; the grid, which holds the message they were copied from, adds none.
    EXPECT_EQ(tree.GetNodeCount(), 4u);
    EXPECT_EQ(tree.Find("/grid1/3").size(), 1u);

    grid->SetProperty("gridX", 3); // six cells, laid out on next use
    // No RebuildRoutes follows: the layout itself has to take the old cells out of the tree and
    // enter the new ones.
    grid->UpdateGrid();
    EXPECT_EQ(tree.GetNodeCount(), 6u);
    EXPECT_EQ(tree.Find("/grid1/6").size(), 1u);

    // Renaming the grid moves all six addresses at once: the count stays the same and the old
    // address finds nothing.
    grid->SetName("pads");
    EXPECT_EQ(tree.GetNodeCount(), 6u);
    EXPECT_EQ(tree.Find("/pads/6").size(), 1u);
    EXPECT_TRUE(tree.Find("/grid1/6").empty());
}

TEST(ZBControlGrid, RegenerationForgetsTheOldCellsRoutePairs) {
    // Cells addressed through their page's name, as legacy multi-faders build them: every cell
    // files a pair into the page's "name" map.
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr page = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    page->SetName("p");
    document->GetRoot()->AddChild(page);
    ZBControl::Ptr grid = MakeGrid(ZBControlType::FADER, 2, 2, {0, 0, 200, 200});
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    // Read from the cell that carries the copy: its parent is the grid and parent.parent the page,
    // so cell 1 gets "/p/1". The grid's own name does not appear.
    osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "parent.parent.name"),
                  ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name")});
    grid->GetOSCMessages().push_back(osc);
    page->AddChild(grid);
    grid->UpdateGrid();
    document->RebuildRoutes();
    ZBOSCTree& tree = document->GetRouter().GetOSCTree();
    ASSERT_EQ(tree.Find("/p/1").size(), 1u);
    // One pair for each of the 2 x 2 cells.
    ASSERT_EQ(page->GetPropertyOSCRoutes()["name"].size(), 4u);

    for (int i = 0; i < 3; ++i) {
        // Forces a layout although nothing differs. Each run gives the cells new message copies;
        // if the old pairs stayed, the page would hold 4 + 3 * 4 = 16 of them after three runs.
        grid->SetChanged(true);
        grid->UpdateGrid();
    }
    EXPECT_EQ(page->GetPropertyOSCRoutes()["name"].size(), 4u);
    EXPECT_EQ(tree.Find("/p/1").size(), 1u);

    // The rename has to reach the cells through the pairs held by the page, so this shows that the
    // remaining four are the current ones.
    page->SetName("q");
    EXPECT_EQ(tree.Find("/q/1").size(), 1u);
    EXPECT_EQ(tree.Find("/q/4").size(), 1u);
    EXPECT_TRUE(tree.Find("/p/1").empty());
    // The address must lead to the message the cell holds now, not to a copy that an earlier
    // layout replaced.
    EXPECT_EQ(tree.Find("/q/1")[0].second.get(), grid->GetChildren()[0]->GetOSCMessages()[0].get());
}

// --- Pager pages

TEST(ZBControlGrid, PagerPagesLeaveRoomForTheTabBar) {
    // Orientation gives the side of the tab bar: 0 top, 1 right, 2 bottom, 3 left. A bar of 40 in
    // a pager of 400 x 300 leaves pages of 400 x 260 or 360 x 300, and only top and left move the
    // page's origin. Without the bar, a page fills the pager and orientation has no effect.
    struct Case {
        bool tabbar;
        int32_t orientation;
        v::Rectangle<float> page;
    } cases[] = {
        {true, 0, {0, 40, 400, 260}}, {true, 1, {0, 0, 360, 300}},  {true, 2, {0, 0, 400, 260}},
        {true, 3, {40, 0, 360, 300}}, {false, 3, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
        // The pager is placed away from the origin to show that page frames are relative to it: 20
        // and 30 appear in none of the expected frames.
        pager->SetFrame(v::Rectangle<float>(20, 30, 400, 300));
        pager->SetProperty("tabbar", c.tabbar);
        pager->SetProperty("tabbarSize", 40);
        pager->SetProperty("orientation", c.orientation);
        pager->SetProperty("cornerRadius", 6.0f);
        // For a pager this sizes the existing pages and passes the corner radius on; it adds and
        // removes none.
        pager->UpdateGrid();
        EXPECT_FALSE(pager->IsChanged());
        ASSERT_EQ(pager->GetChildren().size(), 3u);
        for (const auto& page : pager->GetChildren()) {
            EXPECT_EQ(page->GetFrame(), c.page) << c.orientation;
            EXPECT_EQ(page->GetPropertyFloat("cornerRadius", 0), 6.0f);
        }
    }
    ZBControl::Ptr box(new ZBControl(ZBControlType::BOX, {0, 0, 50, 50}, {}));
    // A control without cells or pages accepts the call too and ends up unmarked.
    box->UpdateGrid();
    EXPECT_FALSE(box->IsChanged());
}

} // namespace
