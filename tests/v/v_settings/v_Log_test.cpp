// GCC 12 reports a false "may be used uninitialized" inside libstdc++'s std::function when it
// optimises std::regex's compiler; the warning is about the library's code, not this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "TestSupport.h"

#include <v_settings/v_Log.h>

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using testsupport::ReadText;

// Returns what the body writes to stderr. The test library allows one capture of stderr at a time,
// so a body must not call this function again.
std::string CaptureLog(const std::function<void()>& body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(Log, LineFormatOnDebugOutput) {
    Poco::Logger& logger = v::GetLogger("v.LogTestFormat");
    const std::string out = CaptureLog([&] {
        poco_notice(logger, "Init...");
        poco_warning(logger, "second");
        poco_error(logger, "third");
    });
    // Group 1 is the hour, 00 to 23, group 2 the priority letter and group 3 the text. A dot does
    // not match a line end, so one match cannot run on into the next record.
    const std::regex line(
        R"(\[([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\.[0-9]{3}\]\[([NWE])\]\[v\.LogTestFormat\] (.*)\n)");
    std::vector<std::string> letters, texts;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        letters.push_back((*it)[2]);
        texts.push_back((*it)[3]);
    }
    EXPECT_EQ(letters, (std::vector<std::string>{"N", "W", "E"})) << out;
    EXPECT_EQ(texts, (std::vector<std::string>{"Init...", "second", "third"})) << out;
    // Nothing else is written: each record is exactly one matching line.
    EXPECT_EQ(std::regex_replace(out, line, ""), "");
}

TEST(Log, PriorityLettersAndLevels) {
    Poco::Logger& logger = v::GetLogger("v.LogTestLetters");
    // Without this the debug and trace records would be filtered out and the last two letters
    // missing.
    logger.setLevel(Poco::Message::PRIO_TRACE);
    const std::string out = CaptureLog([&] {
        // Walks the priorities from the most to the least severe, one record each, so the letters
        // come out in the order fatal, critical, error, warning, notice, information, debug,
        // trace.
        for (int prio = Poco::Message::PRIO_FATAL; prio <= Poco::Message::PRIO_TRACE; ++prio) {
            logger.log(Poco::Message(logger.name(), "p", static_cast<Poco::Message::Priority>(prio)));
        }
    });
    std::string letters;
    const std::regex line(R"(\]\[([A-Z])\]\[v\.LogTestLetters\] p\n)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        letters += (*it)[1];
    }
    EXPECT_EQ(letters, "FCEWNIDT");
}

TEST(Log, DebugRecordPassesOnlyAfterRaisingTheLevel) {
    // The local v does not hide the namespace, because a name before :: is looked up among
    // namespaces and types only.
    Poco::Logger& v = v::GetLogger("v");
    const int saved = v.getLevel();
    EXPECT_EQ(saved, Poco::Message::PRIO_INFORMATION);
    std::string out = CaptureLog([&] { v.debug("hidden debug record"); });
    EXPECT_EQ(out.find("hidden debug record"), std::string::npos);

    v.setLevel(Poco::Message::PRIO_DEBUG);
    // A logger created afterwards below "v" takes the new level; one created
    // before keeps its own.
    Poco::Logger& child = v::GetLogger("v.LogTestChildAfter");
    EXPECT_EQ(child.getLevel(), Poco::Message::PRIO_DEBUG);
    out = CaptureLog([&] { v.debug("shown debug record"); });
    EXPECT_NE(out.find("][D][v] shown debug record\n"), std::string::npos) << out;
    // The logger lives as long as the process, and loggers that later tests create below it would
    // start at the debug level.
    v.setLevel(saved);
}

TEST(Log, TextEndingInLineEndGetsASecondOne) {
    Poco::Logger& logger = v::GetLogger("v.LogTestLineEnd");
    // The line end is added without looking at the text, so a text that brings its own is followed
    // by an empty line.
    const std::string out = CaptureLog([&] { logger.information("ends here\n"); });
    EXPECT_TRUE(out.ends_with("][v.LogTestLineEnd] ends here\n\n")) << out;
}

TEST(Log, FileChannelGetsOnlyRecordsAfterItWasAdded) {
    Poco::TemporaryFile folder;
    folder.createDirectories();
    Poco::Logger& logger = v::GetLogger("zb.LogTestFile");
    CaptureLog([&] { logger.information("before the file"); });

    // The logger is older than the channel and must still write to it.
    v::AddLogChannel(v::CreateLogFileChannel(folder.path()));
    CaptureLog([&] { logger.information("after the file"); });

    // The channel is still open here, so the record has to be in the file without a close.
    const std::string text = ReadText(Poco::Path(folder.path(), "app.log").toString());
    EXPECT_EQ(text.find("before the file"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\]\[I\]\[zb\.LogTestFile\] after the file\n)")))
        << text;
}

TEST(Log, FileChannelOnMissingFolderThrows) {
    // No folder can be created under /proc, so the failure shows when the channel is made and not
    // at the first record.
    EXPECT_THROW(v::CreateLogFileChannel("/proc/no/such/folder/"), Poco::Exception);
}

TEST(Log, FileRotatesAt256K) {
    Poco::TemporaryFile folder;
    folder.createDirectories();
    Poco::AutoPtr<Poco::Channel> channel = v::CreateLogFileChannel(folder.path());
    const std::string text(99, 'x');
    const Poco::Path logPath(folder.path(), "app.log");
    Poco::File::FileSize largest = 0;
    // 1 MiB of records: several rotations.
    for (int i = 0; i < 10000; ++i) {
        // Each record takes 100 bytes, 99 characters and a line end, so a file is full after about
        // 2621 of them.
        channel->log(Poco::Message("v", text, Poco::Message::PRIO_INFORMATION));
        // The size is sampled every 64 records, that is every 6400 bytes, so the largest sample
        // lies at most about that far below the real peak.
        if (i % 64 == 0) {
            largest = std::max(largest, Poco::File(logPath).getSize());
        }
    }
    channel->close();
    largest = std::max(largest, Poco::File(logPath).getSize());
    // Leaves room for two records over 262144 bytes, as the one that crosses the limit may still
    // go into the old file.
    EXPECT_LE(largest, 256u * 1024u + 2 * (text.size() + 1));
    // The lower bound shows that files are filled before they rotate, and not changed much too
    // early.
    EXPECT_GT(largest, 200u * 1024u);
}
