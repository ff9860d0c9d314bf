/*
 * Lists the messages of a document's controls in four tables, one per kind of message, and leads
 * from a row back to its control. Refresh has CollectRows walk the control tree into plain rows,
 * then hands them to the lists, each row carrying its control's ID as a property. OnRowActivated
 * reads that ID to select the control in the editor, and ToCSV reads the texts back out of the
 * list of the current tab. The kind is the shared index of names, columns, tables and tabs. The
 * lists are filled when the dialog is shown and emptied when it is removed.
 */
#include "views/dialogs/ZBDialogMappingOverview.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBNotifications.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "model/ZBUIText.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Role.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIList.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDIMessageType.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Format.h>

#include <algorithm>
#include <utility>

namespace {

// What the export button asks the application for: the CSV export of the visible table.
constexpr int32_t kExportMappingKind = 2;

// Indexed by kind, like kColumns and mTables, and added as tabs in the same order, so a new kind
// has to take the same place in each.
constexpr const char* kKindNames[] = {"MIDI", "OSC", "LOCAL", "GAMEPAD"};

struct Column {
    const char* title;
    float width;
};
// The columns of each table, in order. The LOCAL titles are a circled dot and an arrow: the
// source's key leaves the control, the target's key receives.
const std::vector<Column> kColumns[ZBDialogMappingOverview::KIND_COUNT] = {
    {{"Control", 150}, {"Trg.", 50}, {"Type", 143}, {"CH", 50}, {"D1", 50}, {"D2", 50}, {"Con.", 100}},
    {{"Control", 150}, {"Trg.", 50}, {"Address", 185}, {"Arguments", 110}, {"Con.", 100}},
    {{"Control", 150},
     {"Trg.", 50},
     {"\xE2\x8A\x99\xE2\x86\x92", 97},
     {"Target", 150},
     {"\xE2\x86\x92\xE2\x8A\x99", 98}},
    {{"Control", 150}, {"Input", 170}, {"Target", 170}, {"Con.", 57}},
};

// The status byte 0xF0, which starts a system exclusive message; such a message has no channel and
// no fixed data bytes.
constexpr int32_t kSysex = 240;
constexpr const char* kRise = "\xEF\xBF\xAA"; // U+FFEA
constexpr const char* kFall = "\xEF\xBF\xAC"; // U+FFEC

// A MIDI slot's cell: a constant's number, "index", or the key of a value or property.
std::string SlotText(const ZBMIDIMessageValue& slot, int32_t constant) {
    switch (slot.type) {
    case ZBMessagePartSource::CONSTANT:
        return std::to_string(constant);
    case ZBMessagePartSource::INDEX:
        return "index";
    default:
        return slot.key;
    }
}

// The cells have to follow the order of kColumns for MIDI, as those of the three functions below
// follow their own tables; nothing checks this.
std::vector<std::string> MIDICells(const std::string& path, const ZBMIDIMessageDesc& desc) {
    const v::MIDIMessage& message = desc.GetMessage();
    const int32_t status = message.GetType();
    const int size = message.GetSize();
    const auto& slots = desc.GetValues();
    const bool sysex = status == kSysex;
    // The channel is stored from 0 and shown from 1, so a constant 0 reads "1". The size decides
    // on the data cells: a program change has two bytes and leaves D2 empty, and a system
    // exclusive message leaves CH, D1 and D2 empty.
    return {path,
            ZBDialogMappingOverview::TriggersToString(desc.GetTriggers()),
            v::MIDIMessageType::ToString(status),
            sysex ? std::string() : SlotText(slots[0], message.GetChannel() + 1),
            !sysex && size >= 2 ? SlotText(slots[1], message.GetData1()) : std::string(),
            !sysex && size >= 3 ? SlotText(slots[2], message.GetData2()) : std::string(),
            desc.GetConnections().ToString(false)};
}

std::vector<std::string> OSCCells(const std::string& path, const ZBOSCMessageDesc& desc) {
    return {path, ZBDialogMappingOverview::TriggersToString(desc.GetTriggers()), desc.GetAddress(),
            desc.GetArgumentText(), desc.GetConnections().ToString(false)};
}

std::vector<std::string> LocalCells(const std::string& path, const ZBLocalMessageDesc& desc) {
    // Without a target control the last two cells both stay empty, even if the message still names
    // a variable.
    const ZBControl* target = desc.GetTarget();
    return {path, ZBDialogMappingOverview::TriggersToString(desc.GetTriggers()), desc.GetValue(),
            target != nullptr ? target->GetNamePath("/") : std::string(),
            target != nullptr ? desc.GetDstVar() : std::string()};
}

// The second cell is the input, not a list of triggers as in the other three tables.
std::vector<std::string> GamePadCells(const std::string& path, const ZBGamePadMessageDesc& desc) {
    return {path, v::GamePadInput::ToString(desc.GetType()), desc.GetTargetVar(),
            desc.GetConnections().ToString(false)};
}

// Adds one row per message, then goes down into the children, so a control comes before what it
// contains. The path grows with the depth: prefix "/" and name "pager1" give "/pager1", and its
// children get the prefix "/pager1/". A control without messages adds no row itself, but its
// children are still visited.
void AddControlRows(const ZBControl& control, const std::string& prefix,
                    ZBDialogMappingOverview::Tables& tables) {
    const std::string path = prefix + control.GetName();
    // All rows of one control carry the same ID, so each of them leads back to it.
    const std::string& id = control.GetID();
    for (const auto& message : control.GetMIDIMessages())
        tables[ZBDialogMappingOverview::MIDI].push_back({MIDICells(path, *message), id});
    for (const auto& message : control.GetOSCMessages())
        tables[ZBDialogMappingOverview::OSC].push_back({OSCCells(path, *message), id});
    for (const auto& message : control.GetLocalMessages())
        tables[ZBDialogMappingOverview::LOCAL].push_back({LocalCells(path, *message), id});
    for (const auto& message : control.GetGamePadMessages())
        tables[ZBDialogMappingOverview::GAMEPAD].push_back({GamePadCells(path, *message), id});
    // A grid's cells are made from its template: its own messages stand for them.
    if (control.IsGroupOrPager()) {
        for (const auto& child : control.GetChildren())
            AddControlRows(*child, path + "/", tables);
    }
}

} // namespace

// --- Sorting

void ZBListModelSorterMIDI::Sort(std::vector<std::size_t>& order, const std::vector<v::GUIListRow>& rows,
                                 std::size_t column, bool ascending) {
    // The keys are made once, not at every comparison.
    constexpr std::size_t kTieColumns[] = {2, 3, 4};
    // Entry n belongs to the n-th place in the order, not to row n; the sort below therefore works
    // on places.
    std::vector<std::string> keys;
    keys.reserve(order.size());
    for (const std::size_t i : order) {
        const v::GUIListRow& row = rows[i];
        // The key is the sorted column followed by type, channel and first data byte, leaving out
        // the one already in front. Sorting by column 0 joins columns 0, 2, 3 and 4; sorting by
        // column 3 joins 3, 2 and 4.
        std::string key = row.GetText(column);
        for (std::size_t tie : kTieColumns) {
            if (tie == column)
                continue;
            key += ' ';
            key += row.GetText(tie);
        }
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> positions(order.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    // A stable sort, so rows with equal keys keep the order they had before.
    std::stable_sort(positions.begin(), positions.end(), [&keys](std::size_t a, std::size_t b) {
        return v::CompareNatural(keys[a], keys[b]) < 0;
    });
    // Descending is the ascending result turned round as a whole, which also turns round rows with
    // equal keys.
    if (!ascending)
        std::reverse(positions.begin(), positions.end());
    // The copy is needed because the order is overwritten while it is still being read. With an
    // order of 7, 3, 9 and sorted places 2, 0, 1 the result is 9, 7, 3.
    const std::vector<std::size_t> before = order;
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = before[positions[i]];
}

// --- The dialog

ZBDialogMappingOverview::ZBDialogMappingOverview(ZBDocumentViewSource source) : mSource(std::move(source)) {
    SetTitle(ZBUIText::Get(ZBUITextRow::MESSAGE_MAPPING));
    // The dialog has nothing to apply, so OK only closes it, and the spare second button becomes
    // the export.
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::CLOSE_BUTTON));
    GetOtherButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::EXPORT));
    GetOtherButton()->SetVisible(true);
    v::GUITabPanel* panel = GetTabPanel();
    panel->SetTabBarPosition(0);
    panel->GetTabBar()->SetFlag(v::GUIViewFlag::CLIP, true);

    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        v::RefPtr<v::GUIList> list(new v::GUIList());
        list->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
        // Stays off until Refresh has filled the table.
        list->SetSortingEnabled(false);
        if (kind == MIDI)
            list->SetSorter(new ZBListModelSorterMIDI());
        else
            list->SetSorter(new v::GUIListModelSorterText());
        for (std::size_t column = 0; column < kColumns[kind].size(); ++column) {
            list->AddColumn(kColumns[kind][column].title, true);
            list->SetColumnWidth(column, kColumns[kind][column].width);
        }
        // All four lists share one handler, which finds the table from the sender.
        mSubscriptions += list->RowActivated.Connect(this, &ZBDialogMappingOverview::OnRowActivated);
        AddPage(kKindNames[kind], list.get());
        // The local reference ends with this pass, so the raw pointer relies on the panel holding
        // the list.
        mTables[kind] = list.get();
    }
    panel->SelectTab(0);
}

ZBDialogMappingOverview::~ZBDialogMappingOverview() = default;

// The rows are read anew at each showing, because OnRemoved has emptied the tables.
void ZBDialogMappingOverview::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    Refresh();
}

void ZBDialogMappingOverview::OnRemoved() {
    for (v::GUIList* list : mTables)
        list->Clear();
    v::GUIDialogPreferences::OnRemoved();
}

bool ZBDialogMappingOverview::OnButton(void* sender, bool& pressed) {
    // Every button but the export behaves as in the base dialog.
    if (sender != GetOtherButton())
        return v::GUIDialogPreferences::OnButton(sender, pressed);
    // The export keeps the dialog open.
    if (!pressed) {
        const ZBControlEnvironment* environment = v::FindRole<const ZBControlEnvironment>(this);
        if (v::NotificationQueue* queue =
                environment != nullptr ? environment->GetNotificationQueue() : nullptr)
            queue->Post(new ZBExportNotification(kExportMappingKind));
    }
    return true;
}

void ZBDialogMappingOverview::Refresh() {
    for (v::GUIList* list : mTables) {
        list->Clear();
        // Sorting goes off before the rows are added, since otherwise the table could be sorted
        // again for each of them.
        list->SetSortingEnabled(false);
        list->Refresh();
    }
    Tables tables;
    // The active document of the window that shows the dialog; none outside a window.
    const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(this);
    // Without an active document the tables stay empty, and the loop below still runs, so the tabs
    // show a count of 0.
    if (const ZBDocument* document = environment != nullptr ? environment->GetActiveDocument() : nullptr)
        tables = CollectRows(*document->GetRoot());
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        v::GUIList* list = mTables[kind];
        // The cells are moved out of the local tables, which are not read again afterwards.
        for (Row& row : tables[kind])
            list->AddRow(std::move(row.cells), {{"ID", row.id}});
        // One sort of the whole table: turning sorting on refreshes the list.
        list->SetSortingEnabled(true);
        // Poco's format takes a std::string for %s, hence the conversion, and a size_t for %z,
        // which has to match the type of the row count.
        GetTabPanel()->SetTabTitle(kind, Poco::format("%s \033cffffff66\033(%z)\033c\033",
                                                      std::string(kKindNames[kind]), list->GetRowCount()));
    }
}

// The root itself is left out: its own messages get no rows, and its name is not part of any path,
// so its children start at "/".
ZBDialogMappingOverview::Tables ZBDialogMappingOverview::CollectRows(const ZBControl& root) {
    Tables tables;
    for (const auto& child : root.GetChildren())
        AddControlRows(*child, "/", tables);
    return tables;
}

// Gives each trigger's name, with an arrow appended for a rise or a fall and nothing for another
// condition, joined by single spaces. No triggers give an empty text.
std::string ZBDialogMappingOverview::TriggersToString(const ZBTriggerMap& triggers) {
    std::vector<std::string> texts;
    texts.reserve(triggers.size());
    for (const auto& [name, condition] : triggers) {
        std::string text = name;
        if (condition == ZBTriggerCondition::RISE)
            text += kRise;
        else if (condition == ZBTriggerCondition::FALL)
            text += kFall;
        texts.push_back(std::move(text));
    }
    // Sorting makes the text independent of the map's own order, so equal sets of triggers read
    // the same and stand together when the column is sorted.
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += texts[i];
    }
    return joined;
}

// Quotes a cell only if it holds the separator, a quote or a line break, and doubles the quotes
// inside: a;"b" becomes "a;""b""". Other cells are returned unchanged.
std::string ZBDialogMappingOverview::QuoteCell(const std::string& cell) {
    if (cell.find_first_of(";\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

int ZBDialogMappingOverview::GetCurrentTab() const {
    return GetTabPanel()->GetSelectedIndex();
}

void ZBDialogMappingOverview::SetCurrentTab(int index) {
    // An index outside the four tabs is ignored and the current tab stays.
    if (index >= 0 && index < static_cast<int>(KIND_COUNT))
        GetTabPanel()->SelectTab(index);
}

v::GUIList* ZBDialogMappingOverview::GetTable(std::size_t kind) const {
    return kind < KIND_COUNT ? mTables[kind] : nullptr;
}

// Writes the titles and then one line per row, separated by semicolons. The line break comes
// before each row, so the text does not end with one, and an empty table gives just the titles.
std::string ZBDialogMappingOverview::ToCSV() const {
    const int tab = GetCurrentTab();
    // No selected tab, or one out of range, falls back to the MIDI table.
    const std::size_t kind =
        tab >= 1 && tab < static_cast<int>(KIND_COUNT) ? static_cast<std::size_t>(tab) : MIDI;
    const std::vector<Column>& columns = kColumns[kind];
    std::string text;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (column > 0)
            text += ';';
        // The titles go out unquoted, which holds as long as none in kColumns contains a
        // semicolon, a quote or a line break.
        text += columns[column].title;
    }
    const v::GUIList* list = mTables[kind];
    for (std::size_t i = 0; i < list->GetRowCount(); ++i) {
        const std::vector<std::string>& cells = list->GetRowTexts(i);
        text += '\n';
        for (std::size_t column = 0; column < columns.size(); ++column) {
            if (column > 0)
                text += ';';
            // A row with fewer cells than columns still gets all its separators, so every line has
            // the same number of fields.
            if (column < cells.size())
                text += QuoteCell(cells[column]);
        }
    }
    return text;
}

bool ZBDialogMappingOverview::OnRowActivated(void* sender, v::VoidEventArg& /*arg*/) {
    // The sender is only compared with the known tables; it is not used as a list until one
    // matches.
    const auto table = std::find(mTables.begin(), mTables.end(), static_cast<v::GUIList*>(sender));
    if (table == mTables.end())
        return true;
    const v::GUIList* list = *table;
    const int32_t selected = list->GetSelectedIndex();
    // The negative case has to be tested before the cast, which would turn -1 into a huge index.
    if (selected < 0 || static_cast<std::size_t>(selected) >= list->GetRowCount())
        return true;
    const v::GUIView::PropertyMap& properties = list->GetRowProperties(static_cast<std::size_t>(selected));
    const auto found = properties.find("ID");
    // A row without the property gives an empty ID, which the test below turns away.
    const std::string id = found != properties.end() ? found->second.convert<std::string>() : std::string();
    // The view is asked for at the moment of activation, as the rows may be older than the
    // document now shown.
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    ZBDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    // A row of a control that is gone (or of no document) leads nowhere.
    if (document == nullptr || id.empty() || !document->FindControlByID(id))
        return true;
    // The control is selected in the editor first, then the dialog closes to uncover it.
    view->SelectControlByID(id);
    Close();
    return true;
}
