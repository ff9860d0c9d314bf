#pragma once

// The editor's menu bar: File, Edit, Select, View and Help with their shortcuts, the recent files
// and the update indicator. Main thread only.

#include "v_gui/v_GUIMenubar.h"

#include <string>

class ZBMenubar : public v::GUIMenubar {
public:
    ZBMenubar();
    ~ZBMenubar() override;

    /// Reads the recent files from the settings.
    void LoadRecentFiles();
    /// Writes the recent files to the settings.
    void SaveRecentFiles();
    /// Puts the path first in the recent files.
    void AddRecentFile(const std::string& path);
};
