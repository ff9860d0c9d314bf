/*
 * Checks v::Config, a store of typed settings, by what it answers, what it posts and what it logs.
 * The fixture puts a capturing channel on the "v.Config" logger and keeps a notification queue
 * with a key collector, so a test writes or merges and then compares posted keys and log records
 * with literal lists. A store posts to that queue only once it is registered, and the keys reach
 * the collector only when Posted() dispatches. Saving and loading use real files in a folder made
 * for each test. The full-disk case runs apart, on a small file system mounted at /mnt.
 */
#include "TestSupport.h"
#include "v/v_net/v_TestNetwork.h"

#include <v_settings/v_Config.h>
#include <v_settings/v_Log.h>
#include <v_settings/v_NotificationQueue.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadText;
using testsupport::WriteText;

// Collects the records written to one logger.
using CaptureChannel = testsupport::CaptureChannel;

// Keys of the config notifications dispatched from a queue.
struct KeyCollector {
    void OnConfig(v::ConfigNotification* notification) { keys.push_back(notification->GetKey()); }
    std::vector<std::string> keys;
};

// Stores are given the plain address of mQueue. They are locals of the test bodies, so they are
// gone before the fixture's queue is.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The AutoPtr takes over the reference the new channel starts with, so no release is
        // needed here.
        mCapture = new CaptureChannel;
        Poco::Logger& logger = v::GetLogger("v.Config");
        // Loggers are shared by the whole process, so the channel found here is kept for TearDown
        // to put back.
        mOldChannel = logger.getChannel();
        logger.setChannel(mCapture);
        // Trace is the lowest of the priorities logged, so no record is filtered out before it
        // reaches the capture.
        logger.setLevel(Poco::Message::PRIO_TRACE);
        mQueue.AddHandler(v::NotificationHandler<KeyCollector, v::ConfigNotification>(
            &mCollector, &KeyCollector::OnConfig));
        // tempName() only yields a name and creates nothing. The added slash lets tests append a
        // file name directly and matches the form Poco gives for a parent folder.
        mFolder = Poco::TemporaryFile::tempName() + "/";
        Poco::File(mFolder).createDirectories();
    }

    void TearDown() override {
        Poco::Logger::get("v.Config").setChannel(mOldChannel);
        // The argument makes the removal recursive, so files a test left behind go with the
        // folder.
        Poco::File(mFolder).remove(true);
    }

    // The keys posted since the last call.
    std::vector<std::string> Posted() {
        // Clearing before the dispatch leaves only the keys of this one, in the order they were
        // posted. A key posted earlier stays in the queue until this call, so a skipped call
        // shifts it into the next comparison.
        mCollector.keys.clear();
        mQueue.Dispatch();
        return mCollector.keys;
    }

    // A store with one key of each type, filled with notifications off as the shell does.
    void FillDefaults(v::Config& config) {
        // The setter used for a key fixes its type, and a later merge converts the text to that
        // type: "0x10" becomes 16 under editor.grid.step but would stay text under general.name.
        config.SetNotificationsEnabled(false);
        config.SetBool("general.debug", false);
        config.SetInt("editor.grid.step", 10);
        config.SetUInt("mcp.port", 13579);
        config.SetDouble("general.ui.scale", 1.0);
        config.SetString("general.name", "default");
        config.SetNotificationsEnabled(true);
    }

    Poco::AutoPtr<CaptureChannel> mCapture;
    Poco::AutoPtr<Poco::Channel> mOldChannel;
    v::NotificationQueue mQueue;
    KeyCollector mCollector;
    std::string mFolder;
};

} // namespace

// A key holds the type of its last setter, and each getter converts to its own. The default
// answers only for an absent key, not for a value that cannot be converted.
TEST_F(ConfigTest, TypedReadsConvertOrAnswerTheDefault) {
    v::Config config;
    EXPECT_EQ(config.GetInt("absent", 7), 7);
    EXPECT_EQ(config.GetString("absent", "d"), "d");
    EXPECT_FALSE(config.HasKey("absent"));

    config.SetInt("i", -3);
    config.SetString("s", "12");
    config.SetString("t", "abc");
    config.SetDouble("d", 2.5);
    config.SetBool("b", true);
    EXPECT_EQ(config.GetInt("i", 0), -3);
    EXPECT_DOUBLE_EQ(config.GetDouble("i", 0), -3.0);
    EXPECT_EQ(config.GetString("i", ""), "-3");
    EXPECT_EQ(config.GetInt("s", 0), 12);
    EXPECT_EQ(config.GetUInt("s", 0), 12u);
    EXPECT_EQ(config.GetString("d", ""), "2.5");
    EXPECT_EQ(config.GetValue<double>("d", 0.0), 2.5);
    // A true flag reads as the number 1.
    EXPECT_EQ(config.GetInt("b", 0), 1);
    // Values that do not convert raise the library's exception.
    EXPECT_THROW(config.GetInt("t", 0), Poco::Exception);
    // A negative value has no unsigned form, so -3 throws instead of wrapping round to 4294967293.
    EXPECT_THROW(config.GetUInt("i", 0), Poco::Exception);

    config.Remove("i");
    EXPECT_FALSE(config.HasKey("i"));
    // The default 99 shows that the old -3 is really gone.
    EXPECT_EQ(config.GetInt("i", 99), 99);
}

// The static form reads a plain ValueMap with no store behind it. A key that is present with an
// empty value is not treated as absent: it throws instead of giving the default.
TEST_F(ConfigTest, GetValueOnAnyMap) {
    v::Config::ValueMap map{{"n", Poco::Dynamic::Var(4)},
                            {"s", Poco::Dynamic::Var(std::string("5"))},
                            {"empty", Poco::Dynamic::Var()}};
    EXPECT_EQ(v::Config::GetValue<int>(map, "n", 0), 4);
    EXPECT_EQ(v::Config::GetValue<int>(map, "s", 0), 5);
    EXPECT_EQ(v::Config::GetValue<int>(map, "absent", -1), -1);
    // Written as try and catch so that the message can be compared too. FAIL() is reached only if
    // the call returns, and an exception of another type leaves the test and fails it.
    try {
        v::Config::GetValue<int>(map, "empty", 0);
        FAIL() << "no exception";
    } catch (const Poco::InvalidAccessException& e) {
        EXPECT_EQ(e.message(), "Can not convert empty value.");
    }
}

TEST_F(ConfigTest, WritesNotifyOnlyChanges) {
    v::Config config;
    config.AddNotificationQueue(&mQueue);

    config.SetInt("a", 1);
    config.SetInt("a", 1); // unchanged: nothing posted
    config.SetInt("a", 2);
    config.SetString("s", "x");
    config.SetString("s", "x");
    config.SetBool("b", false);
    config.SetBool("b", false);
    config.SetUInt("u", 5);
    config.SetUInt("u", 5);
    // Nine writes make five changes. Creating a key counts as one even when the value is false,
    // and "a" appears twice, for 1 and then for 2.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"a", "a", "s", "b", "u"}));

    // NaN never equals itself, so every write of it is a change.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    config.SetDouble("d", nan);
    config.SetDouble("d", nan);
    config.SetDouble("d", 0.5);
    config.SetDouble("d", 0.5);
    // The second 0.5 equals the first and drops out, which leaves two writes of NaN and one of
    // 0.5.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"d", "d", "d"}));

    // A write of another type replaces value and type.
    config.SetString("a", "2");
    // The number 2 and the text "2" would be equal after conversion, yet the key is posted, so the
    // type takes part in the comparison.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"a"}));
    // From then on a merge reads it as text.
    config.LoadFromString("a: abc\n");
    // Were "a" still an integer, "abc" would fail to convert and the old value would stay.
    EXPECT_EQ(config.GetString("a", ""), "abc");
    EXPECT_EQ(Posted(), (std::vector<std::string>{"a"}));
}

TEST_F(ConfigTest, NotificationSwitchAndQueueList) {
    v::Config config;
    config.AddNotificationQueue(&mQueue);
    config.SetNotificationsEnabled(false);
    EXPECT_FALSE(config.GetNotificationsEnabled());
    config.SetInt("a", 1);
    config.SetInt("a", 2);
    config.SetNotificationsEnabled(true);
    EXPECT_TRUE(Posted().empty()) << "missed changes are not posted later";
    EXPECT_EQ(config.GetInt("a", 0), 2);

    // A queue registered twice gets every change twice; one removal leaves one.
    config.AddNotificationQueue(&mQueue);
    config.SetInt("a", 3);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"a", "a"}));
    config.RemoveNotificationQueue(&mQueue);
    config.SetInt("a", 4);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"a"}));
    config.RemoveNotificationQueue(&mQueue);
    config.RemoveNotificationQueue(&mQueue); // absent: nothing
    config.SetInt("a", 5);
    EXPECT_TRUE(Posted().empty());

    config.AddNotificationQueue(&mQueue);
    // The key need not exist in the store: "anything" has no value, and its notification is posted
    // all the same.
    config.NotifyChange("anything");
    EXPECT_EQ(Posted(), (std::vector<std::string>{"anything"}));
}

// Each row starts from the five defaults, merges one text and states the whole result, so it also
// shows which keys must stay as they were. Posted and failed keys are listed in sorted order, not
// in the order of the text: "every type" begins with general.debug, but editor.grid.step is posted
// first.
TEST_F(ConfigTest, MergeTable) {
    struct Case {
        const char* name;
        const char* text;
        // Maps a current key to the older name that is read when the text lacks the current one.
        v::Config::LegacyMap legacy;
        bool debug;
        int step;
        unsigned port;
        double scale;
        const char* text_value;
        std::vector<std::string> posted;
        std::vector<std::string> failedKeys; // "Processing Config: FAILED" records, by name read
    };
    // A value that does not fit the type of its key leaves the default in place: "mcp.port: -1"
    // keeps 13579 because the key is unsigned, and 99999999999 keeps 10 because an int ends at
    // 2147483647. In the last row the text holds a backslash and a letter, which loading turns
    // into one control character.
    const Case cases[] = {
        {"empty text keeps defaults", "", {}, false, 10, 13579, 1.0, "default", {}, {}},
        {"every type",
         "general.debug: true\neditor.grid.step = -4\nmcp.port: 4000\ngeneral.ui.scale: 1.25\n"
         "general.name: hello world\n",
         {},
         true,
         -4,
         4000,
         1.25,
         "hello world",
         {"editor.grid.step", "general.debug", "general.name", "general.ui.scale", "mcp.port"},
         {}},
        {"library forms: yes, hex, CR LF, comments",
         "# comment\r\ngeneral.debug: yes\r\neditor.grid.step: 0x10\r\n",
         {},
         true,
         16,
         13579,
         1.0,
         "default",
         {"editor.grid.step", "general.debug"},
         {}},
        {"unknown keys are ignored",
         "unknown.key: 5\ngeneral.unknown: x\n",
         {},
         false,
         10,
         13579,
         1.0,
         "default",
         {},
         {}},
        {"unchanged values post nothing",
         "editor.grid.step: 10\ngeneral.name: default\n",
         {},
         false,
         10,
         13579,
         1.0,
         "default",
         {},
         {}},
        {"bad values fail alone",
         "editor.grid.step: abc\nmcp.port: -1\ngeneral.ui.scale: 1,5x\ngeneral.debug: maybe\n"
         "general.name: fine\n",
         {},
         false,
         10,
         13579,
         1.0,
         "fine",
         {"general.name"},
         {"editor.grid.step", "general.debug", "general.ui.scale", "mcp.port"}},
        {"int out of range",
         "editor.grid.step: 99999999999\n",
         {},
         false,
         10,
         13579,
         1.0,
         "default",
         {},
         {"editor.grid.step"}},
        {"legacy name when the current one is absent",
         "grid: 7\nold.name: legacy\n",
         {{"editor.grid.step", "grid"}, {"general.name", "old.name"}},
         false,
         7,
         13579,
         1.0,
         "legacy",
         {"editor.grid.step", "general.name"},
         {}},
        {"current name wins over legacy name",
         "grid: 7\neditor.grid.step: 8\n",
         {{"editor.grid.step", "grid"}},
         false,
         8,
         13579,
         1.0,
         "default",
         {"editor.grid.step"},
         {}},
        {"bad legacy value is reported under its old name",
         "grid: x\n",
         {{"editor.grid.step", "grid"}},
         false,
         10,
         13579,
         1.0,
         "default",
         {},
         {"grid"}},
        {"escapes in text",
         "general.name: a\\tb\\nc\\\\d\n",
         {},
         false,
         10,
         13579,
         1.0,
         "a\tb\nc\\d",
         {"general.name"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v::Config config;
        FillDefaults(config);
        config.AddNotificationQueue(&mQueue);
        // The store is new in each row, but the capture, the queue and the collector are shared,
        // so records of the row before must go first.
        mCapture->Clear();
        config.LoadFromString(c.text, c.legacy);
        // The default passed in is the opposite of the expected value, so a missing key cannot
        // pass for a right one. The 0 and the empty text below do the same, as no row expects
        // them.
        EXPECT_EQ(config.GetBool("general.debug", !c.debug), c.debug);
        EXPECT_EQ(config.GetInt("editor.grid.step", 0), c.step);
        EXPECT_EQ(config.GetUInt("mcp.port", 0), c.port);
        EXPECT_DOUBLE_EQ(config.GetDouble("general.ui.scale", 0.0), c.scale);
        EXPECT_EQ(config.GetString("general.name", ""), c.text_value);
        EXPECT_EQ(Posted(), c.posted);
        // A merge fills existing keys only and does not add the unknown one.
        EXPECT_FALSE(config.HasKey("unknown.key"));
        // The type of every key is kept.
        config.LoadFromString("mcp.port: 1\ngeneral.name: 12\n");
        // The second merge would show a changed type: "12" looks like a number but must stay text,
        // while "1" must be read as unsigned.
        EXPECT_EQ(config.GetValue<Poco::UInt32>("mcp.port", 0), 1u);
        EXPECT_EQ(config.GetString("general.name", ""), "12");
        // Takes the keys of the second merge out of the queue, or they would turn up in the next
        // row's list.
        Posted();

        std::vector<std::string> failed;
        // A record counts only if it starts with the prefix, and its key is the text up to the
        // next quote. Since find() gives a position in the whole record, the prefix length is
        // subtracted to get the length of the key. The second merge is captured too but adds no
        // failure, because both of its values convert.
        for (const std::string& record : mCapture->Lines()) {
            const std::string prefix = "Processing Config: FAILED: '";
            if (record.rfind(prefix, 0) == 0)
                failed.push_back(
                    record.substr(prefix.size(), record.find('\'', prefix.size()) - prefix.size()));
        }
        EXPECT_EQ(failed, c.failedKeys);
        // An ASSERT, because front() below needs a record to read.
        ASSERT_GE(mCapture->Lines().size(), 2u);
        EXPECT_EQ(mCapture->Lines().front(), "Loading Config from string: ...");
    }
}

// Lines come out sorted by key, whatever the order of the writes. Control characters and the
// backslash are escaped, while the two bytes of the accented letter are written as they are.
TEST_F(ConfigTest, SaveWritesSortedEscapedLinesAndLoadsBack) {
    v::Config config;
    FillDefaults(config);
    config.SetString("general.name", "tab\there\nline\r\fend\\ \xC3\xA9");
    // 0.1 has no exact binary form, so this checks both that the text is short and that it reads
    // back to the very same double, compared below without tolerance.
    config.SetDouble("general.ui.scale", 0.1);
    config.SetBool("general.debug", true);
    // The lowest int is spelled as a subtraction because 2147483648 alone is not an int literal.
    config.SetInt("editor.grid.step", -2147483647 - 1);
    config.SetUInt("mcp.port", 4294967295u);
    const std::string path = mFolder + "app.cfg";
    // An existing file with a key the store lacks shows that a save replaces the file instead of
    // adding to it.
    WriteText(path, "stale.key: 1\n");
    EXPECT_TRUE(config.Save(path));

    EXPECT_EQ(ReadText(path), "editor.grid.step: -2147483648\n"
                              "general.debug: true\n"
                              "general.name: tab\\there\\nline\\r\\fend\\\\ \xC3\xA9\n"
                              "general.ui.scale: 0.1\n"
                              "mcp.port: 4294967295\n");
    std::vector<std::string> names;
    Poco::File(mFolder).list(names);
    // The temporary file of the save must be gone, so the target is the only entry left.
    EXPECT_EQ(names, std::vector<std::string>{"app.cfg"});

    v::Config loaded;
    // Loading ignores keys the store does not have, so the second store needs the same keys and
    // types first.
    FillDefaults(loaded);
    loaded.Load(path);
    EXPECT_EQ(loaded.GetString("general.name", ""), config.GetString("general.name", ""));
    EXPECT_EQ(loaded.GetDouble("general.ui.scale", 0), 0.1);
    EXPECT_TRUE(loaded.GetBool("general.debug", false));
    EXPECT_EQ(loaded.GetInt("editor.grid.step", 0), -2147483647 - 1);
    EXPECT_EQ(loaded.GetUInt("mcp.port", 0), 4294967295u);
    EXPECT_FALSE(loaded.HasKey("stale.key"));
    EXPECT_EQ(mCapture->Lines().back(), "Loading Config: DONE!");
}

TEST_F(ConfigTest, LoadAndSaveFailures) {
    v::Config config;
    FillDefaults(config);

    mCapture->Clear();
    const std::string missing = mFolder + "missing.cfg";
    // A missing file is not logged as FAILED: the load stops after its second record and the store
    // keeps its values.
    config.Load(missing);
    EXPECT_EQ(mCapture->Lines(), (std::vector<std::string>{"Loading Config: '" + missing + "'...",
                                                           "File does not exist... bailing!"}));

    // A folder in place of the file cannot be read: FAILED with the path and the reason, and no DONE.
    mCapture->Clear();
    config.Load(mFolder);
    ASSERT_EQ(mCapture->Lines().size(), 2u);
    // Only the start of the record is compared, because the reason after it depends on the system.
    EXPECT_EQ(mCapture->Lines()[1].rfind("Loading Config: FAILED: '" + mFolder + "': ", 0), 0u);
    EXPECT_EQ(config.GetInt("editor.grid.step", 0), 10);

    mCapture->Clear();
    // Saving does not create missing folders. It fails at its first step, the temporary file,
    // which belongs in the folder of the target.
    const std::string unwritable = mFolder + "no/such/folder/app.cfg";
    EXPECT_FALSE(config.Save(unwritable));
    EXPECT_EQ(mCapture->Lines(),
              (std::vector<std::string>{"Saving Config: '" + unwritable + "'...",
                                        "Saving Config: FAILED: '" + unwritable +
                                            "': cannot create a temporary file: No such file or directory"}));
    // A failed save leaves the values in the store alone.
    EXPECT_EQ(config.GetString("general.name", ""), "default");
}

// A save that fails for want of space after its temporary file exists keeps the old settings whole
// and leaves no temporary file. On a small file system of its own (inside private namespaces).
TEST(ConfigOnAFullDisk, Run) {
    // The filter names the test below, which needs /mnt to be this file system of 64 KiB.
    VTEST_RUN_IN_PRIVATE_NETWORK("ConfigFullDisk.*", "mount -t tmpfs -o size=64k tmpfs /mnt");
}

TEST(ConfigFullDisk, SaveKeepsTheOldFile) {
    // Stands before the first write, since /mnt is the small file system only inside the private
    // namespaces.
    VTEST_REQUIRE_PRIVATE_NETWORK();
    const std::string path = "/mnt/app.cfg";
    WriteText(path, "general.name: before\n");
    v::Config config;
    // 256 * 1024 characters are four times the size of the file system, so the temporary file can
    // be created but not filled.
    config.SetString("general.name", std::string(256 * 1024, 'x'));
    testsupport::LogCapture log("v.Config");
    config.Save(path);
    EXPECT_TRUE(log.ContainsPrefix("Saving Config: FAILED: ")) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadText(path), "general.name: before\n");
    std::vector<std::string> names;
    Poco::File("/mnt").list(names);
    EXPECT_EQ(names, std::vector<std::string>{"app.cfg"});
}

// Covers a stop at the latest moment: the new content is complete, but the target has not been
// replaced yet.
TEST_F(ConfigTest, SaveStoppedAfterTheTemporaryFileKeepsTheOldFileWhole) {
    v::Config config;
    FillDefaults(config);
    const std::string path = mFolder + "app.cfg";
    // An ASSERT, because the content read next is what the rest of the test compares with.
    ASSERT_TRUE(config.Save(path));
    const std::string before = ReadText(path);

    config.SetString("general.name", "changed");
    config.SetInt("editor.grid.step", 99);
    mCapture->Clear();
    {
        testsupport::InterruptFileReplacement interrupt;
        EXPECT_FALSE(config.Save(path));
        // The new settings were complete beside the target when the write stopped.
        ASSERT_EQ(interrupt.Written().size(), 1u);
        EXPECT_NE(interrupt.Written()[0].find("general.name: changed\n"), std::string::npos);
        // The temporary file must lie in the target's own folder, since a rename replaces a file
        // in one step only within one file system.
        EXPECT_EQ(Poco::Path(interrupt.TemporaryFiles()[0]).parent().toString(), mFolder);
        // The failed save removes its temporary file itself, while the interruption is still in
        // force.
        EXPECT_FALSE(Poco::File(interrupt.TemporaryFiles()[0]).exists());
    }
    EXPECT_EQ(mCapture->Lines().back(),
              "Saving Config: FAILED: '" + path + "': " + testsupport::InterruptFileReplacement::kReason);
    EXPECT_EQ(ReadText(path), before);
    std::vector<std::string> names;
    Poco::File(mFolder).list(names);
    EXPECT_EQ(names, std::vector<std::string>{"app.cfg"});

    v::Config loaded;
    FillDefaults(loaded);
    // A value that is neither the default nor the one whose save was stopped, so the "default"
    // read below can only have come from the file.
    loaded.SetString("general.name", "unset");
    loaded.Load(path);
    EXPECT_EQ(loaded.GetString("general.name", ""), "default");
    EXPECT_EQ(loaded.GetInt("editor.grid.step", 0), 10);
}
