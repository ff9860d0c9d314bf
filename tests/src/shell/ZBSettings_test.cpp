/*
 * Pins down the contract of the application's settings: the default of each key, the settings file
 * with its renamed keys, the command line, and the text and number conversions. A literal table is
 * compared entry by entry with the program's defaults, then with a store filled from them.
 * Command-line arguments are first turned into override text, which a store then loads just as it
 * loads file text. Defaults have to be in a store before anything is loaded into it, because they
 * supply the known keys and the type each value is read as.
 */
#include "shell/ZBSettings.h"

#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace {

// One expected default. The type is one of the five words in kTypeNames, and the value is text
// that the test converts by that word, so "0.65" with "double" is compared as a number and
// "FFFFFF33" with "string" as it stands.
struct Row {
    const char* key;
    const char* type;
    const char* value;
};

// Every settings key with its type and default, in the order the defaults are set.
const Row kTable[] = {
    {"general.debug", "bool", "false"},
    {"general.lang", "int", "0"},
    {"general.update", "bool", "true"},
    {"general.update.beta", "bool", "false"},
    {"general.update.interval", "uint", "86400"},
    {"general.update.last", "uint", "0"},
    {"general.usage", "bool", "true"},
    {"general.limiter", "bool", "false"},
    {"general.renderer", "string", ""},
    {"general.audio.enable", "bool", "true"},
    {"general.midi.enable", "bool", "true"},
    {"general.gamepad.enable", "bool", "true"},
    {"general.wacom.enable", "bool", "true"},
    {"general.comments.show", "bool", "true"},
    {"general.document.size.warn", "bool", "true"},
    {"general.network.info.ipv6", "bool", "false"},
    {"general.fontviewer.fallback", "bool", "true"},
    {"general.ui.scale", "double", "1.0"},
    {"general.ui.window.position.x", "int", "100"},
    {"general.ui.window.position.y", "int", "50"},
    {"general.ui.window.size.width", "int", "1024"},
    {"general.ui.window.size.height", "int", "768"},
    {"general.ui.window.split.1", "double", "0.65"},
    {"general.ui.window.split.2", "double", "0.8"},
    {"general.ui.editor", "bool", "true"},
    {"general.ui.fullscreen", "bool", "false"},
    {"general.ui.nohover", "bool", "false"},
    {"general.recent.0", "string", ""},
    {"general.recent.1", "string", ""},
    {"general.recent.2", "string", ""},
    {"general.recent.3", "string", ""},
    {"general.recent.4", "string", ""},
    {"general.recent.5", "string", ""},
    {"general.recent.6", "string", ""},
    {"general.recent.7", "string", ""},
    {"general.recent.8", "string", ""},
    {"general.recent.9", "string", ""},
    {"editor.grid", "bool", "true"},
    {"editor.grid.style", "int", "0"},
    {"editor.grid.step", "int", "20"},
    {"editor.grid.snap", "bool", "true"},
    {"editor.grid.color", "string", "FFFFFF33"},
    {"editor.rulers", "bool", "true"},
    {"editor.nav.group.alt", "bool", "false"},
    {"editor.auto.create.osc", "bool", "true"},
    {"editor.auto.create.midi", "bool", "true"},
    {"editor.auto.copy.name", "bool", "true"},
    {"editor.document.new.width", "int", "640"},
    {"editor.document.new.height", "int", "860"},
    {"editor.panel.tree", "bool", "true"},
    {"editor.network.state", "string", ""},
    {"editor.panel.expand.navigator", "bool", "true"},
    {"editor.panel.expand.document", "bool", "true"},
    {"editor.panel.expand.document.tree", "bool", "true"},
    {"editor.panel.expand.properties", "bool", "true"},
    {"editor.panel.expand.properties.control", "bool", "true"},
    {"editor.panel.expand.pages", "bool", "true"},
    {"editor.panel.expand.values", "bool", "true"},
    {"editor.panel.expand.messages", "bool", "true"},
    {"editor.panel.expand.script", "bool", "false"},
    {"editor.script.font.size", "int", "12"},
    {"editor.script.wordWrap", "bool", "true"},
    {"editor.script.code.complete", "bool", "true"},
    {"editor.script.code.highlight", "bool", "true"},
    {"editor.script.shared.display.always", "bool", "false"},
    {"editor.warn.feedback", "bool", "true"},
    {"script.runtime.timeout", "string", "SHORT"},
    {"script.access.invalid", "string", "WARN"},
    {"log.font.size", "int", "12"},
    {"log.lines", "int", "100"},
    {"log.timestamps", "bool", "false"},
    {"log.control.path", "bool", "false"},
    {"log.message.connections", "bool", "false"},
    {"log.autoclear", "bool", "false"},
    {"log.window", "bool", "false"},
    {"log.window.position.x", "int", "100"},
    {"log.window.position.y", "int", "200"},
    {"log.window.size.width", "int", "700"},
    {"log.window.size.height", "int", "400"},
    {"import.style.classic", "bool", "false"},
    {"import.osc.ping", "bool", "false"},
    {"import.osc.accelerometer", "bool", "false"},
    {"import.osc.vibrate", "bool", "true"},
    {"import.osc.touch", "bool", "false"},
    {"import.osc.visibility", "bool", "true"},
    {"import.osc.position", "bool", "true"},
    {"import.osc.size", "bool", "true"},
    {"import.osc.color", "bool", "true"},
    {"import.key.osc", "bool", "false"},
    {"controlsurface.padding.top", "int", "0"},
    {"controlsurface.padding.bottom", "int", "0"},
    {"controlsurface.padding.left", "int", "0"},
    {"controlsurface.padding.right", "int", "0"},
    {"controlsurface.button.position.h", "string", "RIGHT"},
    {"controlsurface.button.position.v", "string", "TOP"},
    {"controlsurface.button.tap", "int", "1"},
    {"controlsurface.orientation", "string", "NORTH"},
    {"controlsurface.orientation.auto", "bool", "false"},
    {"controlsurface.filter", "int", "0"},
    {"controlsurface.sleep", "bool", "false"},
    {"midi.input.create", "bool", "false"},
    {"midi.output.create", "bool", "false"},
    {"midi.note.off.velocity", "bool", "false"},
    {"mcp.enabled", "bool", "false"},
    {"mcp.port", "int", "13579"},
    {"help.options.import.general", "bool", "true"},
    {"help.options.log.general", "bool", "true"},
    {"help.options.mcp.general", "bool", "true"},
    {"help.connections.bridge.general", "bool", "true"},
    {"help.editor.network.server.general", "bool", "true"},
    {"help.editor.network.client.general", "bool", "true"},
    {"run.count.1.5.5", "uint", "0"},
};

// Compares by position first, so moving a default fails here even when its value is unchanged. The
// second half fills a real store and reads each key back through the getter of its type.
TEST(Settings, DefaultsTableHoldsEveryKeyWithItsTypeAndValue) {
    const auto& defaults = ZBGetConfigDefaults();
    // Has to stop the test on a mismatch, since the loop below uses the same index for both tables
    // and would run past the end of the shorter one.
    ASSERT_EQ(defaults.size(), std::size(kTable));
    // Indexed with the type enumerator of an entry, so the words must stand in the order of the
    // enumerators.
    static const char* kTypeNames[] = {"bool", "int", "uint", "double", "string"};
    std::map<std::string, int> perType;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(std::string(defaults[i].key), kTable[i].key) << i;
        EXPECT_EQ(std::string(kTypeNames[defaults[i].type]), kTable[i].type) << kTable[i].key;
        ++perType[kTable[i].type];
    }
    // The counts add up to 112 rows. A new key needs a row in the table and one more in the count
    // of its type here.
    EXPECT_EQ(perType, (std::map<std::string, int>{
                           {"bool", 65}, {"int", 23}, {"uint", 3}, {"double", 3}, {"string", 18}}));

    // The queue is attached before the defaults are set, so a notification sent while setting them
    // would be waiting in it.
    v::Config config;
    v::NotificationQueue queue;
    config.AddNotificationQueue(&queue);
    ZBSetConfigDefaults(config);
    // Defaults are set silently, and notifications are on again afterwards.
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(config.GetNotificationsEnabled());
    // Each getter is given a fallback that differs from the expected value, so a key that cannot
    // be read under its type fails instead of matching by chance. For a "true" row the fallback is
    // false, and for a "false" row it is true.
    for (const Row& row : kTable) {
        const std::string type = row.type;
        ASSERT_TRUE(config.HasKey(row.key)) << row.key;
        if (type == "bool") {
            EXPECT_EQ(config.GetBool(row.key, std::string(row.value) != "true"),
                      std::string(row.value) == "true")
                << row.key;
        } else if (type == "int") {
            EXPECT_EQ(config.GetInt(row.key, -12345), std::stoi(row.value)) << row.key;
        } else if (type == "uint") {
            EXPECT_EQ(config.GetUInt(row.key, 12345), std::stoul(row.value)) << row.key;
        } else if (type == "double") {
            EXPECT_EQ(config.GetDouble(row.key, -1.0), std::stod(row.value)) << row.key;
        } else {
            // The fallback is not empty because many string defaults are, such as the ten
            // "general.recent" entries.
            EXPECT_EQ(config.GetString(row.key, "?"), row.value) << row.key;
        }
    }
    // A key outside the table never enters the store.
    EXPECT_FALSE(config.HasKey("general.ui.window.log.size.width"));
    // The queue was declared after the store and is destroyed before it, so it is taken off first
    // and the store is not left with a pointer to a dead queue.
    config.RemoveNotificationQueue(&queue);
}

// Gives a test its own temporary folder, the path of a settings file that does not exist yet, and
// a store already holding the defaults.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary file object only reserves a unique name, so the folder has to be made
        // before anything can be written into it.
        mFolder.createDirectories();
        mPath = mFolder.path() + "/app.cfg";
        // Loading is expected to drop keys the store does not know, so the defaults must be in
        // place before a test calls Load.
        ZBSetConfigDefaults(mConfig);
    }
    // Removes recursively, because the folder holds the settings file by then.
    void TearDown() override { mFolder.remove(true); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the next line loads the file.
    void Write(const std::string& text) { std::ofstream(mPath, std::ios::binary) << text; }
    // Gives the whole file as it is on disk, and an empty string when the file is missing or
    // empty.
    std::string Read() const {
        std::ifstream in(mPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Poco::TemporaryFile mFolder;
    std::string mPath;
    v::Config mConfig;
};

// The input holds a key under its old name alone, one under both names and one unknown key. These
// are the three ways a line can meet the table of renamed keys.
TEST_F(SettingsFile, LegacyKeysAreReadUnderTheirOldNamesAndWrittenUnderTheNewOnes) {
    Write("general.ui.window.log.size.width=900\n"
          "general.ui.window.log=true\n"
          "general.ui.window.log.position.x=5\n"
          "log.window.position.x=7\n"
          "unknown.key=1\n");
    // The table of renamed keys is passed in by the caller. Here it turns
    // "general.ui.window.log.size.width=900" into a value for "log.window.size.width".
    mConfig.Load(mPath, ZBGetConfigLegacyKeys());
    EXPECT_EQ(mConfig.GetInt("log.window.size.width", 0), 900);
    EXPECT_TRUE(mConfig.GetBool("log.window", false));
    // The current name wins over the old one.
    EXPECT_EQ(mConfig.GetInt("log.window.position.x", 0), 7);
    EXPECT_FALSE(mConfig.HasKey("unknown.key"));

    // Saves over the file that was just read, so the searches below see what the program wrote and
    // not the input lines.
    mConfig.Save(mPath);
    const std::string saved = Read();
    // Lines are accepted with "=" but written with a colon and a space.
    EXPECT_NE(saved.find("log.window.size.width: 900"), std::string::npos);
    EXPECT_EQ(saved.find("general.ui.window.log"), std::string::npos);
    EXPECT_EQ(saved.find("unknown.key"), std::string::npos);

    // The renames apply to the settings file only.
    v::Config other;
    ZBSetConfigDefaults(other);
    // The old name gives no override text on the command line and the load gets an empty table of
    // renames, so 901 is lost and the default of 700 stays.
    other.LoadFromString(ZBParseCommandLine({"--general.ui.window.log.size.width=901"}).overrides, {});
    EXPECT_EQ(other.GetInt("log.window.size.width", 0), 700);
}

TEST(Settings, CommandLineOverridesDocumentsAndIgnoredArguments) {
    // What one command line is split into. The overrides are text in the form of the settings
    // file, and plain holds the arguments that were not taken as options or option values, whether
    // or not they count as documents.
    struct Case {
        std::vector<std::string> arguments;
        std::string overrides;
        std::vector<std::string> documents;
        std::size_t ignored;
        std::vector<std::string> plain;
    };
    // A value may follow "=", a colon or a space, and in the last form the next argument is used
    // up: "--mcp.port 9000 a.sndr" leaves one document. The first of two equal keys wins and the
    // second is ignored. "C.SNDR" is plain but no document, as the extension is matched by letter
    // case here. Backslashes and line breaks are escaped, so one override stays one line of text.
    const Case cases[] = {
        {{"--mcp.port=9000"}, "mcp.port: 9000\n", {}, 0, {}},
        {{"--mcp.port:9000"}, "mcp.port: 9000\n", {}, 0, {}},
        {{"--mcp.port", "9000", "a.sndr"}, "mcp.port: 9000\n", {"a.sndr"}, 0, {"a.sndr"}},
        {{"--editor.grid.step"}, "", {}, 0, {}}, // last argument without its value adds nothing
        {{"--no.such.key=1", "x.sndr"}, "", {"x.sndr"}, 1, {"x.sndr"}},
        {{"--general.debug=true", "--general.debug=false"}, "general.debug: true\n", {}, 1, {}},
        {{"a.sndr", "b.sondrell", "C.SNDR", "notes.txt"},
         "",
         {"a.sndr", "b.sondrell"},
         2,
         {"a.sndr", "b.sondrell", "C.SNDR", "notes.txt"}},
        {{"-x"}, "", {}, 1, {}},
        {{"--", "--a.sndr"}, "", {"--a.sndr"}, 0, {"--a.sndr"}}, // no options after "--"
        {{"--general.recent.0=C:\\docs\\new.sndr"}, "general.recent.0: C:\\\\docs\\\\new.sndr\n", {}, 0, {}},
        {{"--general.renderer=GL3\nmcp.enabled: true"},
         "general.renderer: GL3\\nmcp.enabled: true\n",
         {},
         0,
         {}},
    };
    // The first argument labels a failure, so a case needs at least one argument.
    for (const Case& c : cases) {
        const ZBCommandLine result = ZBParseCommandLine(c.arguments);
        EXPECT_EQ(result.overrides, c.overrides) << c.arguments[0];
        EXPECT_EQ(result.documents, c.documents) << c.arguments[0];
        EXPECT_EQ(result.ignored.size(), c.ignored) << c.arguments[0];
        EXPECT_EQ(result.plain, c.plain) << c.arguments[0];
    }
    EXPECT_EQ(ZBParseCommandLine({"notes.txt"}).ignored.at(0), "Ignoring argument: 'notes.txt'");
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix. The rest of the text for an unknown option is left open.
    EXPECT_EQ(ZBParseCommandLine({"--nope=1"}).ignored.at(0).rfind("Ignoring argument: ", 0), 0u);
}

// Follows values from the arguments through the override text into the store, where the type of
// the key's default decides how the text is read.
TEST(Settings, CommandLineValuesAreMergedWithTheKeysType) {
    v::Config config;
    ZBSetConfigDefaults(config);
    const ZBCommandLine line =
        ZBParseCommandLine({"--mcp.port=abc", "--general.ui.scale=2.5", "--script.access.invalid=error",
                            "--general.recent.0=C:\\docs\\new.sndr",
                            "--general.renderer=GL3\nmcp.enabled: true", "--general.limiter=true"});
    // Undoes the escapes that the command-line parser put in, which is why the path below has
    // single backslashes again.
    config.LoadFromString(line.overrides, {});
    EXPECT_EQ(config.GetInt("mcp.port", 0), 13579); // not a number: logged, unchanged
    EXPECT_EQ(config.GetDouble("general.ui.scale", 0.0), 2.5);
    EXPECT_EQ(config.GetString("script.access.invalid", ""), "error");
    // The store keeps "error" as typed. Only the conversion ignores letter case and gives 0, the
    // number that is written back as "ERROR".
    EXPECT_EQ(ScriptAccessInvalidFromString(config.GetString("script.access.invalid", "")), 0);
    EXPECT_EQ(config.GetString("general.recent.0", ""), "C:\\docs\\new.sndr");
    // A line break inside a value stays in that value and sets no other key.
    EXPECT_EQ(config.GetString("general.renderer", ""), "GL3\nmcp.enabled: true");
    // The fallback is true, so false can come only from the stored default and not from the second
    // line inside the renderer value.
    EXPECT_FALSE(config.GetBool("mcp.enabled", true));
    // This option follows the value with the line break, so it also shows that the text after that
    // value is still read properly.
    EXPECT_TRUE(config.GetBool("general.limiter", false));
}

// Each text goes through all three conversions, so a word that belongs to one of them also shows
// what the others do with an unknown word. "client" gives 1 for the network, while access falls
// back to 1 and the timeout to 200.
TEST(Settings, EnumeratedTextForms) {
    const struct {
        const char* text;
        int network, access, timeout;
    } cases[] = {
        {"OFF", 0, 1, 200},    {"client", 1, 1, 200}, {"Server", 2, 1, 200}, {"error", 0, 0, 200},
        {"Ignore", 0, 2, 200}, {"WARN", 0, 1, 200},   {"long", 0, 1, 2000},  {"SHORT", 0, 1, 200},
        {"", 0, 1, 200},       {"bogus", 0, 1, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorNetworkStateFromString(c.text), c.network) << c.text;
        EXPECT_EQ(ScriptAccessInvalidFromString(c.text), c.access) << c.text;
        EXPECT_EQ(ScriptRuntimeTimeoutFromString(c.text), c.timeout) << c.text;
    }
    EXPECT_EQ(ScriptAccessInvalidToString(0), "ERROR");
    EXPECT_EQ(ScriptAccessInvalidToString(1), "WARN");
    EXPECT_EQ(ScriptAccessInvalidToString(2), "IGNORE");
    // A number without a name is written as the fallback word, here for 7 and for the timeout 3
    // below. The fallback words match the fallback numbers of the parsing direction, 1 and 200.
    EXPECT_EQ(ScriptAccessInvalidToString(7), "WARN");
    EXPECT_EQ(ScriptRuntimeTimeoutToString(200), "SHORT");
    EXPECT_EQ(ScriptRuntimeTimeoutToString(2000), "LONG");
    EXPECT_EQ(ScriptRuntimeTimeoutToString(4000), "EDITOR");
    EXPECT_EQ(ScriptRuntimeTimeoutToString(3), "SHORT");
}

// The interface scale read from app.cfg reaches the GUI only inside the range the General options
// page accepts; a value that is not a number is the smallest scale.
TEST(Settings, InterfaceScaleIsClampedToTheOptionsPageRange) {
    // The accepted range is 1.0 to 5.0 with both ends included, so 7.0 becomes 5.0 and 0.5 becomes
    // 1.0. Comparisons of order with NaN are false, so a plain minimum and maximum may let it
    // through, and it therefore has a row of its own.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double read;
        double used;
    } cases[] = {
        {7.0, 5.0}, {0.5, 1.0},  {2.5, 2.5},   {-3.0, 1.0},
        {0.0, 1.0}, {kInf, 5.0}, {-kInf, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZBClampUIScale(c.read), c.used) << c.read;
}

} // namespace
