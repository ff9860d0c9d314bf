/*
 * Holds the table of settings with their types and default values, and turns outside text and
 * numbers into usable settings. The one table feeds two paths: ZBSetConfigDefaults writes its rows
 * into a config, and ZBParseCommandLine accepts each row's key as an option name, so a new row
 * takes effect in both. Command-line values are not applied here; they come back as properties
 * text, beside the documents and the ignored arguments. The table and the map of legacy keys are
 * built on first use and stay constant afterwards.
 */
#include "shell/ZBSettings.h"

#include "v_settings/v_Config.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/String.h>
#include <Poco/Util/Option.h>
#include <Poco/Util/OptionException.h>
#include <Poco/Util/OptionProcessor.h>
#include <Poco/Util/OptionSet.h>

#include <algorithm>
#include <cmath>

namespace {

using T = ZBSettingType;

// These one-letter builders keep a row's type tag and the type of its stored value in step.
// ZBSetConfigDefaults extracts by the tag, and extract does not convert, so a row tagged INT that
// held a double would throw there.
ZBSettingDefault B(const char* key, bool value) {
    return {key, T::BOOL, value};
}
ZBSettingDefault I(const char* key, int value) {
    return {key, T::INT, Poco::Int32(value)};
}
// The parameter turns a plain literal such as 86400 into an unsigned value before it is stored, to
// match the UInt32 extracted later.
ZBSettingDefault U(const char* key, unsigned int value) {
    return {key, T::UINT, Poco::UInt32(value)};
}
ZBSettingDefault D(const char* key, double value) {
    return {key, T::DOUBLE, value};
}
ZBSettingDefault S(const char* key, const char* value) {
    return {key, T::STRING, std::string(value)};
}

// The builder chosen for a row decides which setter of the config receives it. Keys must be
// unique, as each one also becomes a command-line option. The general.recent rows run from 0 to 9,
// as many as ZBMenubar::kRecentCount.
std::vector<ZBSettingDefault> MakeDefaults() {
    return {
        B("general.debug", false),
        I("general.lang", 0),
        B("general.update", true),
        B("general.update.beta", false),
        U("general.update.interval", 86400),
        U("general.update.last", 0),
        B("general.usage", true),
        B("general.limiter", false),
        S("general.renderer", ""),
        B("general.audio.enable", true),
        B("general.midi.enable", true),
        B("general.gamepad.enable", true),
        B("general.wacom.enable", true),
        B("general.comments.show", true),
        B("general.document.size.warn", true),
        B("general.network.info.ipv6", false),
        B("general.fontviewer.fallback", true),
        D("general.ui.scale", 1.0),
        I("general.ui.window.position.x", 100),
        I("general.ui.window.position.y", 50),
        I("general.ui.window.size.width", 1024),
        I("general.ui.window.size.height", 768),
        D("general.ui.window.split.1", 0.65),
        D("general.ui.window.split.2", 0.8),
        B("general.ui.editor", true),
        B("general.ui.fullscreen", false),
        B("general.ui.nohover", false),
        S("general.recent.0", ""),
        S("general.recent.1", ""),
        S("general.recent.2", ""),
        S("general.recent.3", ""),
        S("general.recent.4", ""),
        S("general.recent.5", ""),
        S("general.recent.6", ""),
        S("general.recent.7", ""),
        S("general.recent.8", ""),
        S("general.recent.9", ""),
        B("editor.grid", true),
        I("editor.grid.style", 0),
        I("editor.grid.step", 20),
        B("editor.grid.snap", true),
        S("editor.grid.color", "FFFFFF33"),
        B("editor.rulers", true),
        B("editor.nav.group.alt", false),
        B("editor.auto.create.osc", true),
        B("editor.auto.create.midi", true),
        B("editor.auto.copy.name", true),
        I("editor.document.new.width", 640),
        I("editor.document.new.height", 860),
        B("editor.panel.tree", true),
        S("editor.network.state", ""),
        B("editor.panel.expand.navigator", true),
        B("editor.panel.expand.document", true),
        B("editor.panel.expand.document.tree", true),
        B("editor.panel.expand.properties", true),
        B("editor.panel.expand.properties.control", true),
        B("editor.panel.expand.pages", true),
        B("editor.panel.expand.values", true),
        B("editor.panel.expand.messages", true),
        B("editor.panel.expand.script", false),
        I("editor.script.font.size", 12),
        B("editor.script.wordWrap", true),
        B("editor.script.code.complete", true),
        B("editor.script.code.highlight", true),
        B("editor.script.shared.display.always", false),
        B("editor.warn.feedback", true),
        S("script.runtime.timeout", "SHORT"),
        S("script.access.invalid", "WARN"),
        I("log.font.size", 12),
        I("log.lines", 100),
        B("log.timestamps", false),
        B("log.control.path", false),
        B("log.message.connections", false),
        B("log.autoclear", false),
        B("log.window", false),
        I("log.window.position.x", 100),
        I("log.window.position.y", 200),
        I("log.window.size.width", 700),
        I("log.window.size.height", 400),
        B("import.style.classic", false),
        B("import.osc.ping", false),
        B("import.osc.accelerometer", false),
        B("import.osc.vibrate", true),
        B("import.osc.touch", false),
        B("import.osc.visibility", true),
        B("import.osc.position", true),
        B("import.osc.size", true),
        B("import.osc.color", true),
        B("import.key.osc", false),
        I("controlsurface.padding.top", 0),
        I("controlsurface.padding.bottom", 0),
        I("controlsurface.padding.left", 0),
        I("controlsurface.padding.right", 0),
        S("controlsurface.button.position.h", "RIGHT"),
        S("controlsurface.button.position.v", "TOP"),
        I("controlsurface.button.tap", 1),
        S("controlsurface.orientation", "NORTH"),
        B("controlsurface.orientation.auto", false),
        I("controlsurface.filter", 0),
        B("controlsurface.sleep", false),
        B("midi.input.create", false),
        B("midi.output.create", false),
        B("midi.note.off.velocity", false),
        B("mcp.enabled", false),
        I("mcp.port", 13579),
        B("help.options.import.general", true),
        B("help.options.log.general", true),
        B("help.options.mcp.general", true),
        B("help.connections.bridge.general", true),
        B("help.editor.network.server.general", true),
        B("help.editor.network.client.general", true),
        U("run.count.1.5.5", 0),
    };
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: with a text shorter than the suffix the unsigned subtraction
    // would wrap to a huge position and compare would throw. For "a.sndr" and ".sndr" it compares
    // 5 characters from position 1. Case matters, so "a.SNDR" does not match.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Writes a value so that the properties reader gives back exactly these bytes.
std::string EscapePropertyValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        // The reader takes a backslash as the start of an escape: left single, the one in "C:\tmp"
        // would come back as a tab followed by "mp".
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        // A raw line break would end the entry, and the rest of the value would be read as an
        // entry of its own.
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\f':
            out += "\\f";
            break;
        // Bytes of multi-byte UTF-8 characters are all above the ASCII range, so they never match
        // a case above and pass through whole.
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

const std::vector<ZBSettingDefault>& ZBGetConfigDefaults() {
    static const std::vector<ZBSettingDefault> defaults = MakeDefaults();
    return defaults;
}

// Writes each row without looking whether the key already has a value. Notifications are off
// meanwhile, so listeners are not called for a half-filled config; they are switched on at the end
// whatever their state was before the call.
void ZBSetConfigDefaults(v::Config& config) {
    config.SetNotificationsEnabled(false);
    for (const ZBSettingDefault& row : ZBGetConfigDefaults()) {
        switch (row.type) {
        case T::BOOL:
            config.SetBool(row.key, row.value.extract<bool>());
            break;
        case T::INT:
            config.SetInt(row.key, row.value.extract<Poco::Int32>());
            break;
        case T::UINT:
            config.SetUInt(row.key, row.value.extract<Poco::UInt32>());
            break;
        case T::DOUBLE:
            config.SetDouble(row.key, row.value.extract<double>());
            break;
        case T::STRING:
            config.SetString(row.key, row.value.extract<std::string>());
            break;
        }
    }
    config.SetNotificationsEnabled(true);
}

// Maps a current key, as it stands in the defaults table, to the legacy name of the same setting.
// The legacy names have no row in that table, so they are not command-line options either.
const std::unordered_map<std::string, std::string>& ZBGetConfigLegacyKeys() {
    static const std::unordered_map<std::string, std::string> legacy = {
        {"log.window", "general.ui.window.log"},
        {"log.window.position.x", "general.ui.window.log.position.x"},
        {"log.window.position.y", "general.ui.window.log.position.y"},
        {"log.window.size.height", "general.ui.window.log.size.height"},
        {"log.window.size.width", "general.ui.window.log.size.width"},
    };
    return legacy;
}

// Sorts each argument into one of three outcomes: an option adds a line to overrides, a document
// path goes to documents and plain, and other text goes to ignored and plain. An argument the
// processor rejects is reported in ignored alone.
ZBCommandLine ZBParseCommandLine(const std::vector<std::string>& arguments) {
    ZBCommandLine result;
    Poco::Util::OptionSet options;
    for (const ZBSettingDefault& row : ZBGetConfigDefaults()) {
        // An option may be left out, but one that is given needs a value and may be given once; a
        // second use throws and is reported below, while the first value stays.
        options.addOption(
            Poco::Util::Option(row.key, "", "", false).repeatable(false).argument("value", true));
    }
    // The processor keeps a reference to the option set, so the set has to be filled first and
    // outlive it.
    Poco::Util::OptionProcessor processor(options);
    processor.setUnixStyle(true);
    for (const std::string& argument : arguments) {
        // The try sits inside the loop so that one unknown or repeated option does not stop the
        // arguments after it from being read.
        try {
            std::string name;
            std::string value;
            if (processor.process(argument, name, value)) {
                // A name is only given once the value is known (it may be the next argument).
                if (!name.empty()) {
                    // One properties line for each option: "--log.lines=250" adds "log.lines: 250"
                    // and a line break. Escaping keeps a value within its own line.
                    result.overrides += name + ": " + EscapePropertyValue(value) + "\n";
                }
            } else if (EndsWith(argument, ".sndr") || EndsWith(argument, ".sondrell")) {
                result.documents.push_back(argument);
                result.plain.push_back(argument);
            } else {
                result.ignored.push_back(Poco::format("Ignoring argument: '%s'", argument));
                result.plain.push_back(argument);
            }
        } catch (const Poco::Exception& e) {
            result.ignored.push_back(Poco::format("Ignoring argument: %s: '%s'", e.displayText(), argument));
        }
    }
    return result;
}

double ZBClampUIScale(double scale) {
    // NaN needs its own test, because every comparison with it is false and std::clamp would hand
    // it back unchanged.
    if (std::isnan(scale))
        return kZBUIScaleMin;
    return std::clamp(scale, kZBUIScaleMin, kZBUIScaleMax);
}

int EditorNetworkStateFromString(const std::string& text) {
    // Upper-casing first makes the match ignore case: "client" gives 1 and "Server" gives 2. Text
    // that is neither word, even with a stray space, gives 0.
    const std::string upper = Poco::toUpper(text);
    if (upper == "CLIENT") {
        return 1;
    }
    if (upper == "SERVER") {
        return 2;
    }
    return 0;
}
