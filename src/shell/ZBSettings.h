#pragma once

// The application's settings: the table of every settings key with its type and
// default, the legacy key names read from older settings files, the command-line
// overrides and the text forms of the enumerated settings.

#include "model/ZBScriptSettingsText.h"

#include <Poco/Dynamic/Var.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class Config;
}

/// The type a settings key keeps for its whole life.
struct ZBSettingType {
    enum Type { BOOL = 0, INT = 1, UINT = 2, DOUBLE = 3, STRING = 4 };
};

/// One row of the settings table.
struct ZBSettingDefault {
    const char* key;
    ZBSettingType::Type type;
    Poco::Dynamic::Var value;
};

/// Every settings key, in the order in which the defaults are set.
const std::vector<ZBSettingDefault>& ZBGetConfigDefaults();

/// Sets every key of the table with its typed default while change notifications
/// are off, so no ConfigNotification results.
void ZBSetConfigDefaults(v::Config& config);

/// Current key to the name older settings files stored it under (applies to
/// "app.cfg" only, never to the command line).
const std::unordered_map<std::string, std::string>& ZBGetConfigLegacyKeys();

/// What the command line asks of the settings and the documents.
struct ZBCommandLine {
    /// "key: value" lines, one per accepted option, for v::Config::LoadFromString.
    std::string overrides;
    /// Arguments ending in ".sndr" or ".sondrell" (case-sensitive), in order.
    std::vector<std::string> documents;
    /// One text per argument that was ignored, already formatted for the log.
    std::vector<std::string> ignored;
    /// The arguments that are neither options nor their values (documents among them), in order:
    /// the first is what a later instance hands to the running one.
    std::vector<std::string> plain;
};

/// Reads the program's arguments (without the program path) as Unix-style options
/// "--key=value", "--key:value" or "--key value", one option per settings key.
/// Unknown keys, a key given twice and arguments that are neither options nor
/// documents end up in `ignored`.
ZBCommandLine ZBParseCommandLine(const std::vector<std::string>& arguments);

/// The range of the interface scale ("general.ui.scale") that the General options page accepts.
inline constexpr double kZBUIScaleMin = 1.0;
inline constexpr double kZBUIScaleMax = 5.0;
/// The interface scale clamped into that range; a value that is not a number gives the minimum.
double ZBClampUIScale(double scale);

/// Editor network state: "OFF" 0, "CLIENT" 1, "SERVER" 2; any other text 0.
int EditorNetworkStateFromString(const std::string& text);
