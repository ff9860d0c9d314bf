/*
 * Forks a child that installs the crash reporter and raises a fatal signal, then reads the report
 * it left in a temporary folder that parent and child share. The parent checks both halves: the
 * process must still die of that same signal, and the report must name the database, application,
 * version and signal and hold a backtrace.
 */
#include "v_system/native/v_CrashReport_LINUX.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

std::string ReadReport(const std::string& folder) {
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
        if (it.name().rfind("crash-", 0) == 0) {
            std::ifstream in(it.path().toString());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    // No report gives an empty string, so the searches in the test fail instead of throwing.
    return std::string();
}

TEST(CrashReport, FatalSignalWritesAReportAndStillEndsTheProcess) {
    // Fork only: the child must see the folder made here.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int sig : {SIGSEGV, SIGABRT}) {
        Poco::TemporaryFile folder;
        folder.createDirectories();
        EXPECT_EXIT(
            {
                v::PdrCrashReport::Init("quimbo", "Sondrell", "1.2.3.4", folder.path());
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
        const std::string report = ReadReport(folder.path());
        EXPECT_NE(report.find("database: quimbo"), std::string::npos) << report;
        EXPECT_NE(report.find("application: Sondrell"), std::string::npos);
        EXPECT_NE(report.find("version: 1.2.3.4"), std::string::npos);
        EXPECT_NE(report.find("signal: " + std::to_string(sig) + " ("), std::string::npos);
        // The header is 11 characters long, so the size check below asks for at least two more
        // after it.
        EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
        // backtrace_symbols_fd wrote at least one frame after the header.
        EXPECT_GT(report.size(), report.find("backtrace:\n") + 12);
        folder.remove(true);
    }
}

} // namespace
