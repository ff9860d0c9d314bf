#pragma once

// The mapping overview: every message of every control of the active document, in four tables
// on tabs in the order MIDI, OSC, LOCAL, GAMEPAD, one row a message with the control's path and the
// message's essentials as text. The tables are filled each time the dialog is shown and emptied when
// it closes; a click on a column title sorts by it, a second reverses. A double click on a row
// selects its control in the editor's active document view (showing the page that holds it) and
// closes the dialog; a row whose control is gone does nothing. "Export" asks the application for a
// file of the visible table, ";"-separated (ToCSV), by posting an export notification of kind 2 on
// the queue of the environment of the window that shows it, and keeps the dialog open. Without an
// active document (or outside a window) the tables stay empty. Main thread only; nothing is
// reported here.

#include "model/ZBControl.h"
#include "model/ZBTriggerCondition.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialog.h"
#include "v_gui/v_GUIListModelSorter.h"
#include "views/ZBDocumentViewSource.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace v {
class GUIList;
class GUITabPanel;
} // namespace v

/// Orders the MIDI table: the sort column's text, then type, channel and data 1 (those of the
/// three that are not the sort column), compared naturally, so channel 2 comes before channel 10.
class ZBListModelSorterMIDI : public v::GUIListModelSorter {
public:
    void Sort(std::vector<std::size_t>& order, const std::vector<v::GUIListRow>& rows, std::size_t column,
              bool ascending) override;
};

class ZBDialogMappingOverview : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBDialogMappingOverview>;

    /// The message kinds, which are the tabs.
    enum Kind : std::size_t { MIDI = 0, OSC = 1, LOCAL = 2, GAMEPAD = 3, KIND_COUNT = 4 };

    /// One row: its cells in column order and the id of the control whose message it shows.
    struct Row {
        std::vector<std::string> cells;
        std::string id;
    };
    using Tables = std::array<std::vector<Row>, KIND_COUNT>;

    /// Titled "Message Mapping" with the buttons "Export" and "Close", the MIDI tab selected.
    explicit ZBDialogMappingOverview(ZBDocumentViewSource source = {});
    ~ZBDialogMappingOverview() override;

    /// Fills the tables from the active document.
    void OnAdded() override;
    /// Empties the tables; their sort state stays.
    void OnRemoved() override;
    /// "Export"'s click asks for the export; the rest as every dialog.
    bool OnButton(void* sender, bool& pressed) override;

    /// Empties the tables and fills them again from the active document of the window that shows
    /// the dialog (none outside a window), each sorted once.
    void Refresh();

    /// The index of the visible tab: 0 MIDI, 1 OSC, 2 LOCAL, 3 GAMEPAD.
    int GetCurrentTab() const;
    void SetCurrentTab(int index);
    /// The table of a kind; null out of range.
    v::GUIList* GetTable(std::size_t kind) const;
    /// The visible table as the export writes it: the column titles, then the rows as shown, cells
    /// joined by ";", lines by LF, no line end after the last. A cell holding ";", '"', CR or LF is
    /// written in double quotes with its quotes doubled; every other cell as it is.
    std::string ToCSV() const;

    /// The rows of every message below the root (not the root's own), controls in child order,
    /// descending into groups and pagers but not into the cells of grids.
    static Tables CollectRows(const ZBControl& root);
    /// The trigger cell: each value name, with U+FFEA for RISE or U+FFEC for FALL, sorted byte-wise
    /// and joined by single spaces.
    static std::string TriggersToString(const ZBTriggerMap& triggers);
    /// One cell as the export writes it.
    static std::string QuoteCell(const std::string& cell);

private:
    bool OnRowActivated(void* sender, v::VoidEventArg& arg);

    ZBDocumentViewSource mSource;
    std::array<v::GUIList*, KIND_COUNT> mTables{};
    v::Subscriptions mSubscriptions;
};
