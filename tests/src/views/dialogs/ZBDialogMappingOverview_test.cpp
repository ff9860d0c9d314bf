// The mapping overview on a document in the editor: the rows and cells of every message kind, the
// tab titles with their counts, sorting by a column title, a double click that shows a control,
// the export text of the visible table and the export button. Clicks go through the GUI.

#include "views/dialogs/ZBDialogMappingOverview.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "editor/ZBNotifications.h"
#include "views/ZBDialog_testutil.h"

#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIList.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDIMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;
using editortest::Add;
using editortest::Rect;

// The message's type goes to the constructor and the whole message to SetMessage, so a caller
// changes only what its case needs: value sources, triggers or connections.
v::RefPtr<ZBMIDIMessageDesc> MIDI(const v::MIDIMessage& message) {
    v::RefPtr<ZBMIDIMessageDesc> desc(new ZBMIDIMessageDesc(message.GetType()));
    desc->SetMessage(message);
    return desc;
}

// The cells of every row of a table, in the order shown.
std::vector<Cells> Rows(const v::GUIList& list) {
    // Reads the list's model through GetRowTexts and not the row views, so rows scrolled out of
    // sight, which have no view, are returned too.
    std::vector<Cells> rows;
    for (std::size_t i = 0; i < list.GetRowCount(); ++i)
        rows.push_back(list.GetRowTexts(i));
    return rows;
}

// Builds the expected tab title, with the count inside colour markup: Title("MIDI", 4) ends in (4)
// between two escape sequences. The escape character is written in octal, which stops after three
// digits; a hex escape would swallow the c and the digits that follow it.
std::string Title(const char* kind, int count) {
    return std::string(kind) + " \033cffffff66\033(" + std::to_string(count) + ")\033c\033";
}

// Holds one document, one view on it and the dialog. The dialog reaches them by two separate ways:
// the rows come from context.document, while a double click goes through the view that the
// callback returns. A test can therefore take away either one and leave the other in place.
class MappingOverviewTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        // The dialog's window has the document active.
        context.document = document.get();
        view = new ZBEditorDocumentView(document, host);
        // The callback reads activeView at each call and not once at construction, so it can be
        // set after the dialog is made and a test can set it to null while the dialog is shown.
        dialog = new ZBDialogMappingOverview([this]() { return activeView; });
        activeView = view.get();
    }
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        // The dialog is released before the view, because its callback hands out activeView, a
        // plain pointer that does not keep the view alive.
        dialog.reset();
        view.reset();
        document->Clear();
    }
    ZBControl::Ptr Root() const { return document->GetRoot(); }
    // A top-level "fader1" whose control change on channel 1, controller 7, sends its value x,
    // triggered by x, on connection 1 only.
    ZBControl::Ptr AddFaderWithControlChange() {
        ZBControl::Ptr fader = Add(Root(), ZBControlType::FADER, "fader1", Rect(0, 0, 50, 200));
        // Channels count from 0 in the message and from 1 in the table, so the 0 here is shown as
        // 1 in the CH column.
        v::RefPtr<ZBMIDIMessageDesc> cc = MIDI(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 7, 0));
        // With a value as its source, the second data byte is shown by the name of that value: the
        // D2 cell reads x and not the 0 given to the message.
        cc->GetValues()[ZBMIDIMessageDesc::DATA2] = {ZBMessagePartSource::VALUE, "x", 0, 127};
        cc->SetTriggers({{"x", ZBTriggerCondition::ANY}});
        // Connection 1 is the rightmost digit in this text, but the leftmost in the table:
        // 0000000001 here is shown as 1000000000 in the Con. column.
        cc->SetConnections(ZBConnectionBits<10>::FromString("0000000001"));
        fader->GetMIDIMessages().push_back(cc);
        return fader;
    }
    // The kind is also the index of the tab, so the same constants serve for Table, SetCurrentTab
    // and GetTabTitle.
    v::GUIList& Table(std::size_t kind) const { return *dialog->GetTable(kind); }
    // Scrolls the row into view first, as a user would.
    void DoubleClickRow(v::GUIList& list, std::size_t index) {
        v::GUIView* row = list.ScrollToRow(index);
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // callers check the outcome of the double click themselves.
        ASSERT_NE(row, nullptr);
        Render();
        // Rendering may lay the rows out anew. The view must still stand for this index, or the
        // clicks below would land on another row.
        ASSERT_EQ(list.GetRow(index), row);
        const glm::vec2 at = Centre(row);
        // A double click is a full click followed by a press that carries a click count of 2. That
        // second press is built by hand, since the Pointer helper is given just a phase and a
        // position.
        Pointer(v::Pointer::DOWN, at);
        Pointer(v::Pointer::UP, at);
        v::Pointer second;
        second.phase = v::Pointer::DOWN;
        second.x = at.x;
        second.y = at.y;
        second.clickCount = 2;
        gui->DeliverPointer(second);
        Pointer(v::Pointer::UP, at);
    }

    // The view gets this context as its host, apart from the window's context that the dialog
    // works in.
    editortest::TestContext host;
    // Made in the window's context, in the editor.
    ZBDocument::Ptr document{context.MakeDocument()};
    // Another name for the window's context, used where a test adds a handler to its queue and
    // dispatches it.
    editortest::TestContext* settings = &context;
    ZBEditorDocumentView::Ptr view;
    // What the dialog's callback returns; null stands for a window without a document view.
    ZBEditorDocumentView* activeView = nullptr;
    ZBDialogMappingOverview::Ptr dialog;
};

TEST_F(MappingOverviewTest, AnEmptyDocumentShowsFourEmptyTablesAndExportsTheHeaderAlone) {
    Show(dialog.get());
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Message Mapping");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Close");
    EXPECT_EQ(dialog->GetOtherButton()->GetLabel()->GetText(), "Export");
    EXPECT_TRUE(dialog->GetOtherButton()->IsVisible());
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBarPosition(), 0);
    const char* kinds[] = {"MIDI", "OSC", "LOCAL", "GAMEPAD"};
    const char* headers[] = {"Control;Trg.;Type;CH;D1;D2;Con.", "Control;Trg.;Address;Arguments;Con.",
                             "Control;Trg.;\xE2\x8A\x99\xE2\x86\x92;Target;\xE2\x86\x92\xE2\x8A\x99",
                             "Control;Input;Target;Con."};
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(kinds[tab]);
        EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(tab), Title(kinds[tab], 0));
        dialog->SetCurrentTab(tab);
        EXPECT_EQ(dialog->GetCurrentTab(), tab);
        // ToCSV exports the selected tab. Without rows it is the header with no line feed after
        // it, since the line feed comes before each row.
        EXPECT_EQ(dialog->ToCSV(), headers[tab]);
    }
    // Tabs outside the four change nothing.
    dialog->SetCurrentTab(4);
    dialog->SetCurrentTab(-1);
    // Tab 3 is the one the loop above selected last.
    EXPECT_EQ(dialog->GetCurrentTab(), 3);
}

// Builds a message for each kind of cell text and compares whole tables, so a row too many, a
// missing row or a wrong order fails as well as a wrong cell.
TEST_F(MappingOverviewTest, EveryMessageIsARowWithItsCells) {
    ZBControl::Ptr fader = AddFaderWithControlChange();
    v::RefPtr<ZBMIDIMessageDesc> program = MIDI(v::MIDIMessage(2, v::MIDIMessage::PROGRAMCHANGE, 5, 0));
    // A channel taken from the index has no fixed number to show: the cell reads index, not the 3
    // that channel 2 would give.
    program->GetValues()[ZBMIDIMessageDesc::CHANNEL].type = ZBMessagePartSource::INDEX;
    // The triggers are given with y first, but the cell lists x first, and y is followed by the
    // mark for a rising value.
    program->SetTriggers({{"y", ZBTriggerCondition::RISE}, {"x", ZBTriggerCondition::ANY}});
    fader->GetMIDIMessages().push_back(program);
    // A system exclusive message starts with F0 and ends with F7. It has no channel and no
    // numbered data bytes, so its CH, D1 and D2 cells stay empty.
    const uint8_t sysexBytes[] = {0xF0, 0x01, 0x02, 0xF7};
    v::RefPtr<ZBMIDIMessageDesc> sysex = MIDI(v::MIDIMessage(sysexBytes, sizeof(sysexBytes)));
    sysex->SetTriggers({{"x", ZBTriggerCondition::FALL}});
    fader->GetMIDIMessages().push_back(sysex);

    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    // The path parts are joined without a separator, a property by its name and the index as i:
    // /a/, name and i give /a/namei. The arguments below are joined with a space and give "x 1".
    osc->GetPath() = {{ZBMessagePartSource::CONSTANT, "/a/"},
                      {ZBMessagePartSource::PROPERTY, "name"},
                      {ZBMessagePartSource::INDEX, ""}};
    osc->GetArguments() = {{ZBMessagePartSource::VALUE, "x"}, {ZBMessagePartSource::CONSTANT, "1"}};
    fader->GetOSCMessages().push_back(osc);

    // Deep inside a pager page; a local message aimed at the top fader and one aimed at nothing.
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    pager->SetName("pager1");
    Root()->AddChild(pager);
    ZBControl::Ptr page = pager->GetChildren().front();
    page->SetName("page1");
    ZBControl::Ptr group = Add(page, ZBControlType::GROUP, "group1", Rect(0, 0, 100, 100));
    // It has the same name as the top-level fader, so only the full path in the Control column
    // tells the two apart.
    ZBControl::Ptr deep = Add(group, ZBControlType::FADER, "fader1", Rect(0, 0, 20, 20));
    v::RefPtr<ZBLocalMessageDesc> aimed(new ZBLocalMessageDesc());
    aimed->SetValue("x");
    aimed->SetTarget(fader.get());
    aimed->SetDstVar("touch");
    deep->GetLocalMessages().push_back(aimed);
    // Without a target, the target variable is not shown either: the last cell stays empty
    // although touch is set below.
    v::RefPtr<ZBLocalMessageDesc> loose(new ZBLocalMessageDesc());
    loose->SetValue("x");
    loose->SetDstVar("touch");
    deep->GetLocalMessages().push_back(loose);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetType(v::GamePadInput::STICK_LEFT_X);
    pad->SetTargetVar("x");
    // Shown from the other end, as for MIDI connections: 0010 is listed as 0100.
    pad->SetConnections(ZBConnectionBits<4>::FromString("0010"));
    deep->GetGamePadMessages().push_back(pad);

    // A grid is listed once for its own message, not for its cells.
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    grid->SetName("grid1");
    Root()->AddChild(grid);
    grid->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(9, v::MIDIMessage::NOTE_ON, 60, 0)));
    grid->UpdateGrid();
    // Without cells in the grid, the single /grid1 row expected below would prove nothing about
    // cells being left out.
    ASSERT_FALSE(grid->GetChildren().empty());
    // The root's own messages are not listed.
    Root()->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 1, 0)));

    Show(dialog.get());
    // The messages whose connections were not set are expected to use all of them. The text is
    // taken from the type itself, in the form the table shows.
    const std::string all = ZBConnectionBits<10>::All().ToString(false);
    // The program change has one data byte, so its D2 cell is empty, while the note of the grid
    // shows the 0 of its second byte. Channel 9 of that note is listed as 10.
    EXPECT_EQ(Rows(Table(ZBDialogMappingOverview::MIDI)),
              (std::vector<Cells>{{"/fader1", "x", "CONTROLCHANGE", "1", "7", "x", "1000000000"},
                                  {"/fader1", "x y\xEF\xBF\xAA", "PROGRAMCHANGE", "index", "5", "", all},
                                  {"/fader1", "x\xEF\xBF\xAC", "SYSTEMEXCLUSIVE", "", "", "", all},
                                  {"/grid1", "", "NOTE_ON", "10", "60", "0", all}}));
    EXPECT_EQ(Rows(Table(ZBDialogMappingOverview::OSC)),
              (std::vector<Cells>{{"/fader1", "", "/a/namei", "x 1", all}}));
    EXPECT_EQ(Rows(Table(ZBDialogMappingOverview::LOCAL)),
              (std::vector<Cells>{{"/pager1/page1/group1/fader1", "", "x", "/fader1", "touch"},
                                  {"/pager1/page1/group1/fader1", "", "x", "", ""}}));
    EXPECT_EQ(Rows(Table(ZBDialogMappingOverview::GAMEPAD)),
              (std::vector<Cells>{{"/pager1/page1/group1/fader1", "STICK_LEFT_X", "x", "0100"}}));
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(0), Title("MIDI", 4));
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(2), Title("LOCAL", 2));
    // Each row names its control.
    EXPECT_EQ(Table(ZBDialogMappingOverview::GAMEPAD).GetRowProperties(0).at("ID").convert<std::string>(),
              deep->GetID());

    // Closed, the tables are empty; shown again, filled again.
    Key(v::Key::ESCAPE);
    EXPECT_EQ(Table(ZBDialogMappingOverview::MIDI).GetRowCount(), 0u);
    Show(dialog.get());
    EXPECT_EQ(Table(ZBDialogMappingOverview::MIDI).GetRowCount(), 4u);
}

// The names and numbers are chosen so that plain text order would fail: a2 must come before a10,
// and channel 2 before channel 10.
TEST_F(MappingOverviewTest, ATitleClickSortsASecondReversesAndMIDITiesGoByTypeChannelAndData) {
    ZBControl::Ptr b = Add(Root(), ZBControlType::BUTTON, "b", Rect(0, 0, 20, 20));
    ZBControl::Ptr a = Add(Root(), ZBControlType::BUTTON, "a10", Rect(0, 0, 20, 20));
    ZBControl::Ptr a2 = Add(Root(), ZBControlType::BUTTON, "a2", Rect(0, 0, 20, 20));
    // The four messages belong to one control, so they tie in the Control column and only the tie
    // rule orders them. They are added in nearly the reverse of the expected order, so keeping the
    // order of insertion would fail.
    b->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(9, v::MIDIMessage::NOTE_ON, 1, 0)));
    b->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(1, v::MIDIMessage::NOTE_ON, 5, 0)));
    b->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(1, v::MIDIMessage::NOTE_ON, 3, 0)));
    b->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 1, 0)));
    a->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    a2->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    b->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));

    Show(dialog.get());
    const auto column = [](const v::GUIList& list, std::size_t c) {
        std::vector<std::string> texts;
        for (const Cells& row : Rows(list))
            texts.push_back(row.at(c));
        return texts;
    };
    v::GUIList& midi = Table(ZBDialogMappingOverview::MIDI);
    std::vector<std::string> order;
    for (const Cells& row : Rows(midi))
        order.push_back(row[2] + " " + row[3] + " " + row[4]);
    // The type decides first, then the channel, then the first data byte: 2 3 comes before 2 5,
    // and channel 10 is last although its data byte is the lowest.
    EXPECT_EQ(order,
              (std::vector<std::string>{"CONTROLCHANGE 1 1", "NOTE_ON 2 3", "NOTE_ON 2 5", "NOTE_ON 10 1"}));

    v::GUIList& osc = Table(ZBDialogMappingOverview::OSC);
    dialog->SetCurrentTab(ZBDialogMappingOverview::OSC);
    // The tab must be laid out before its column titles can be clicked at their place on the
    // screen.
    Render();
    EXPECT_EQ(column(osc, 0), (std::vector<std::string>{"/a2", "/a10", "/b"}));
    // The table is already sorted upwards by this column when shown, so the first click turns the
    // order round and the next one turns it back.
    Click(osc.GetColumn(0));
    EXPECT_EQ(column(osc, 0), (std::vector<std::string>{"/b", "/a10", "/a2"}));
    Click(osc.GetColumn(0));
    EXPECT_EQ(column(osc, 0), (std::vector<std::string>{"/a2", "/a10", "/b"}));
    // The text after the first line feed is the first row, so the export follows the order on the
    // screen: its first four characters are "/a2;".
    EXPECT_EQ(dialog->ToCSV().substr(dialog->ToCSV().find('\n') + 1, 4), "/a2;");

    // The tables keep their sort state when the dialog is shown again.
    Click(osc.GetColumn(0));
    Key(v::Key::ESCAPE);
    Show(dialog.get());
    EXPECT_EQ(column(osc, 0), (std::vector<std::string>{"/b", "/a10", "/a2"}));
}

// Counts a list's sorts and leaves the order to the list's own sorter.
class CountingSorter : public v::GUIListModelSorter {
public:
    // Keeps the list's own sorter in mOwn, since this object takes its place in the list and still
    // needs it for the real sorting.
    explicit CountingSorter(v::GUIListModelSorter* own) : mOwn(own, true) {}
    void Sort(std::vector<std::size_t>& order, const std::vector<v::GUIListRow>& rows, std::size_t column,
              bool ascending) override {
        ++sorts;
        mOwn->Sort(order, rows, column, ascending);
    }
    int sorts = 0;

private:
    v::GUIListModelSorter::Ptr mOwn;
};

// Checks that a refresh fills a table first and sorts it once, and does not sort for each of the
// 300 rows. It runs on a flat and on a nested document.
TEST_F(MappingOverviewTest, ARefreshSortsEachTableOnceAndShowsEveryRowOfALargeDocument) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in groups" : "flat");
        // Shown: the dialog reads the active document of its window.
        if (gui->GetModalView() != dialog.get())
            Show(dialog.get());
        // Faders named in an order that sorts as the document does: fader0, fader1, ...
        FillLargeDocument(*document, 300, nested);
        // Collected straight from the tree, in document order. The names sort in that same order,
        // so these rows can be compared with the sorted tables directly.
        const ZBDialogMappingOverview::Tables collected = ZBDialogMappingOverview::CollectRows(*Root());
        std::vector<CountingSorter*> counters;
        for (std::size_t kind = 0; kind < ZBDialogMappingOverview::KIND_COUNT; ++kind) {
            // In the second round this wraps the counter of the first round. Each round reads only
            // its own new counters, so the nesting does not change the result.
            counters.push_back(new CountingSorter(Table(kind).GetSorter()));
            Table(kind).SetSorter(counters.back());
            // Set back after SetSorter, so that a sort caused by installing the sorter is not
            // counted as one of the refresh.
            counters.back()->sorts = 0;
        }
        dialog->Refresh();
        for (std::size_t kind = 0; kind < ZBDialogMappingOverview::KIND_COUNT; ++kind) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(counters[kind]->sorts, 1);
            std::vector<Cells> expected;
            std::vector<std::string> ids;
            for (const ZBDialogMappingOverview::Row& row : collected[kind]) {
                expected.push_back(row.cells);
                ids.push_back(row.id);
            }
            EXPECT_EQ(Rows(Table(kind)), expected);
            std::vector<std::string> shownIDs;
            for (std::size_t i = 0; i < Table(kind).GetRowCount(); ++i)
                shownIDs.push_back(Table(kind).GetRowProperties(i).at("ID").convert<std::string>());
            // The IDs are compared as well as the cells, since a double click finds its control by
            // the ID and a sort must move the two together.
            EXPECT_EQ(shownIDs, ids);
        }
        // The comparison above would also hold for two empty lists; the fixed count rules that
        // out.
        EXPECT_EQ(Table(ZBDialogMappingOverview::MIDI).GetRowCount(), 300u);
        EXPECT_EQ(Table(ZBDialogMappingOverview::OSC).GetRowCount(), 300u);
        // The dialog stays open between the rounds, so only the document is emptied before it is
        // filled again.
        document->Clear();
    }
}

TEST_F(MappingOverviewTest, ADoubleClickShowsTheControlOnItsPageAndClosesTheDialog) {
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    pager->SetName("pager1");
    Root()->AddChild(pager);
    ASSERT_GE(pager->GetChildren().size(), 2u);
    // The second page is used because the pager starts on page 0: the target is hidden at first,
    // and showing it has to turn the page.
    ZBControl::Ptr page = pager->GetChildren()[1];
    ZBControl::Ptr target = Add(page, ZBControlType::FADER, "far", Rect(0, 0, 20, 20));
    target->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    pager->UpdateGrid();
    document->Init();
    EXPECT_EQ(pager->GetValueInt("page"), 0);

    Show(dialog.get());
    dialog->SetCurrentTab(ZBDialogMappingOverview::OSC);
    Render();
    v::GUIList& osc = Table(ZBDialogMappingOverview::OSC);
    ASSERT_EQ(osc.GetRowCount(), 1u);
    DoubleClickRow(osc, 0);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(pager->GetValueInt("page"), 1);
    // The page becomes the current container, and the selection is the target alone.
    EXPECT_EQ(document->GetCurrentContainer(), page);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{target}));
}

TEST_F(MappingOverviewTest, ADoubleClickOnARowScrolledIntoViewShowsThatRowsControl) {
    FillLargeDocument(*document, 300, false);
    Show(dialog.get());
    v::GUIList& midi = Table(ZBDialogMappingOverview::MIDI);
    ASSERT_EQ(midi.GetRowCount(), 300u);
    // The table shows its first rows only: the row far down has no view until it is scrolled to.
    EXPECT_EQ(midi.GetRow(250), nullptr);
    // The ID belongs to the row's data and can be read while the row has no view.
    const std::string id = midi.GetRowProperties(250).at("ID").convert<std::string>();
    const ZBControl::Ptr control = document->FindControlByID(id);
    ASSERT_TRUE(control);
    // In a flat document the path is a slash and the name, which proves that the ID and the text
    // of this row belong to the same control.
    EXPECT_EQ("/" + control->GetName(), midi.GetRowTexts(250).at(0));
    DoubleClickRow(midi, 250);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{control}));
}

TEST_F(MappingOverviewTest, ARowWhoseControlIsGoneOrWithoutADocumentViewDoesNothing) {
    ZBControl::Ptr gone = Add(Root(), ZBControlType::FADER, "gone", Rect(0, 0, 20, 20));
    gone->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    Show(dialog.get());
    dialog->SetCurrentTab(ZBDialogMappingOverview::OSC);
    Render();
    v::GUIList& osc = Table(ZBDialogMappingOverview::OSC);
    ASSERT_EQ(osc.GetRowCount(), 1u);
    // Removed after the table was filled: the row stays, with an ID that the document no longer
    // finds.
    Root()->RemoveChild(gone);
    DoubleClickRow(osc, 0);
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    EXPECT_TRUE(document->GetSelection().IsEmpty());

    // The control is put back, so the missing view is the only reason left for the second double
    // click to do nothing.
    Root()->AddChild(gone);
    activeView = nullptr;
    DoubleClickRow(osc, 0);
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

TEST_F(MappingOverviewTest, WithoutAnActiveDocumentTheTablesStayEmpty) {
    Add(Root(), ZBControlType::FADER, "fader1", Rect(0, 0, 50, 200))
        ->GetOSCMessages()
        .push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    // Only the context's document is taken away; activeView still points to a view on a document
    // with a message. Empty tables show that the rows come from the context.
    context.document = nullptr;
    Show(dialog.get());
    for (std::size_t kind = 0; kind < ZBDialogMappingOverview::KIND_COUNT; ++kind)
        EXPECT_EQ(Table(kind).GetRowCount(), 0u);
    EXPECT_EQ(dialog->GetTabPanel()->GetTabBar()->GetTabTitle(1), Title("OSC", 0));
    dialog->SetCurrentTab(ZBDialogMappingOverview::OSC);
    EXPECT_EQ(dialog->ToCSV(), "Control;Trg.;Address;Arguments;Con.");
}

TEST_F(MappingOverviewTest, TheExportIsTheHeaderAndTheRowsWithCellsThatBreakTheFormatQuoted) {
    ZBControl::Ptr fader = AddFaderWithControlChange();
    Show(dialog.get());
    // The export has no line feed after the last row, and its cells are those of the table, with
    // the connections in the table's order.
    EXPECT_EQ(dialog->ToCSV(), "Control;Trg.;Type;CH;D1;D2;Con.\n/fader1;x;CONTROLCHANGE;1;7;x;1000000000");

    // A name with the separator, a quote or a line break stays one field.
    fader->SetName("a;b");
    ZBControl::Ptr quoted = Add(Root(), ZBControlType::FADER, "say \"hi\"\nnow", Rect(0, 0, 50, 200));
    quoted->GetMIDIMessages().push_back(MIDI(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 1, 0)));
    // The tables are filled when the dialog is shown, so it is closed and shown again to pick up
    // the new name and the new control.
    Key(v::Key::ESCAPE);
    Show(dialog.get());
    const std::string csv = dialog->ToCSV();
    // The text searched for starts with a line feed, so it must match from the start of a row,
    // whichever of the two rows comes first. The whole path is quoted, with its slash.
    EXPECT_NE(csv.find("\n\"/a;b\";x;CONTROLCHANGE;1;7;x;1000000000"), std::string::npos) << csv;
    // Inside the quotes each quote is doubled and the line break is kept as it is. The two
    // semicolons after the name enclose the empty trigger cell.
    EXPECT_NE(csv.find("\n\"/say \"\"hi\"\"\nnow\";;CONTROLCHANGE;1;1;0;"), std::string::npos) << csv;
}

TEST(ZBDialogMappingOverview, QuotingTouchesOnlyCellsThatNeedIt) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The separator is the semicolon, so a comma or a space needs no quotes. A lone quote becomes
    // four: one doubled inside and one at each end.
    for (const Case& c : {Case{"", ""}, Case{"/fader1", "/fader1"}, Case{"a b,c", "a b,c"},
                          Case{"a;b", "\"a;b\""}, Case{"\"", "\"\"\"\""}, Case{"a\rb", "\"a\rb\""},
                          Case{"a\nb", "\"a\nb\""}, Case{"x\xEF\xBF\xAA", "x\xEF\xBF\xAA"}})
        EXPECT_EQ(ZBDialogMappingOverview::QuoteCell(c.in), c.out) << c.in;
}

TEST(ZBDialogMappingOverview, TriggerTextsAreSortedBytewiseWithTheirArrows) {
    EXPECT_EQ(ZBDialogMappingOverview::TriggersToString({}), "");
    EXPECT_EQ(ZBDialogMappingOverview::TriggersToString(
                  {{"y", ZBTriggerCondition::RISE}, {"x", ZBTriggerCondition::ANY}}),
              "x y\xEF\xBF\xAA");
    // In byte order the capital B (0x42) comes before b (0x62). The input has b first, so an order
    // that ignores case would not reliably give this text.
    EXPECT_EQ(ZBDialogMappingOverview::TriggersToString(
                  {{"b", ZBTriggerCondition::FALL}, {"B", ZBTriggerCondition::ANY}}),
              "B b\xEF\xBF\xAC");
}

// Keeps the export requests of the application's queue.
struct Exports {
    std::vector<int> kinds;
    // Only the kind is copied, so nothing refers to the notification after the call.
    void On(ZBExportNotification* notification) { kinds.push_back(notification->GetKind()); }
};

TEST_F(MappingOverviewTest, ExportsClickAsksForTheExportAndKeepsTheDialogOpen) {
    Exports exports;
    settings->Queue().AddHandler(
        v::NotificationHandler<Exports, ZBExportNotification>(&exports, &Exports::On));
    Show(dialog.get());
    // A press that is released outside the button must not count as a click.
    PressAndSlideOff(dialog->GetOtherButton());
    // Requests wait in the queue until it is dispatched; without this call the list would be empty
    // whatever the button did.
    settings->Dispatch();
    EXPECT_TRUE(exports.kinds.empty());
    Click(dialog->GetOtherButton());
    settings->Dispatch();
    // The whole list is compared, so a click that asked twice would fail too.
    EXPECT_EQ(exports.kinds, std::vector<int>{2});
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    Click(dialog->GetOKButton());
    settings->Dispatch();
    // Still the one request from before: Close adds none, and only now is the dialog gone.
    EXPECT_EQ(exports.kinds, std::vector<int>{2});
    EXPECT_EQ(gui->GetModalView(), nullptr);
}

} // namespace
