#pragma once

// The mapping overview: one tab per message kind, in the order MIDI, OSC, LOCAL, GAMEPAD, each
// holding a table of the active document's messages of that kind. Its extra button ("Export...")
// asks the application for a CSV export of the visible table by posting an export notification of
// kind 2 on the application's queue (nothing without an application). Main thread only.

#include "v_gui/v_GUIDialog.h"

#include <string>
#include <vector>

namespace v {
class GUITabPanel;
}

class ZBDialogMappingOverview : public v::GUIDialog {
public:
    using Ptr = v::RefPtr<ZBDialogMappingOverview>;
    /// One table: rows of cells.
    using Table = std::vector<std::vector<std::string>>;

    /// Titled "Mapping Overview" with the four tabs, the MIDI tab selected.
    ZBDialogMappingOverview();
    ~ZBDialogMappingOverview() override;

    /// The index of the visible tab: 0 MIDI, 1 OSC, 2 LOCAL, 3 GAMEPAD.
    int GetCurrentTab() const;
    void SetCurrentTab(int index);
    /// Replaces the rows of a tab's table; an index outside 0..3 changes nothing.
    void SetTable(int tab, const Table& rows);
    /// The visible table: cells joined by ';', one row a line.
    std::string ToCSV() const;

    v::GUITabPanel* GetTabPanel() const { return mTabPanel; }

private:
    bool OnDialogButton(void* sender, v::GUIDialogButton::Type& button);

    v::GUITabPanel* mTabPanel = nullptr;
    Table mTables[4];
};
