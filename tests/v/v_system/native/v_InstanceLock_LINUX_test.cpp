/*
 * Checks that one holder at a time gets the lock file, first between two objects in one process
 * and then across a fork. A fixture gives each test its own temporary folder, which keeps these
 * locks apart from those of a running program. The remaining tests cover the default path and a
 * lock file that cannot be opened.
 */
#include "TestSupport.h"

#include "v_system/native/v_InstanceLock_LINUX.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override { mFolder.createDirectories(); }
    void TearDown() override { mFolder.remove(true); }
    std::string LockPath() const { return mFolder.path() + "/Sondrell.lock"; }
    Poco::TemporaryFile mFolder;
};

TEST_F(InstanceLock, OnlyOneHolderAtATime) {
    auto first = std::make_unique<v::PdrInstanceLock>(LockPath());
    ASSERT_TRUE(first->TryLock());
    EXPECT_TRUE(first->IsHeld());

    v::PdrInstanceLock second(LockPath());
    EXPECT_FALSE(second.TryLock());
    EXPECT_FALSE(second.IsHeld());

    // Released when the holder goes away.
    first.reset();
    EXPECT_TRUE(second.TryLock());
}

TEST_F(InstanceLock, AnotherProcessSeesTheLockUntilTheHolderDies) {
    v::PdrInstanceLock mine(LockPath());
    ASSERT_TRUE(mine.TryLock());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A fresh open of the file in another process must not get the lock.
        v::PdrInstanceLock other(LockPath());
        // Exit code 0 means the lock was refused. _exit skips destructors, so the child's copies
        // of the lock and of the fixture's folder are not torn down while the parent still uses
        // them.
        _exit(other.TryLock() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(InstanceLock, DefaultPathIsInTheRuntimeFolder) {
    const std::string saved = Poco::Environment::get("XDG_RUNTIME_DIR", "");
    Poco::Environment::set("XDG_RUNTIME_DIR", mFolder.path());
    EXPECT_EQ(v::PdrInstanceLock::GetDefaultPath("Sondrell"), mFolder.path() + "/Sondrell.lock");
    Poco::Environment::set("XDG_RUNTIME_DIR", saved);
}

TEST_F(InstanceLock, UnopenableLockFileDoesNotStopTheRun) {
    testsupport::LogCapture log("v");
    v::PdrInstanceLock lock(mFolder.path() + "/missing/folder/Sondrell.lock");
    // TryLock answers true although nothing could be locked: the failure to open the file is
    // logged and the program may go on.
    EXPECT_TRUE(lock.TryLock());
    // The error record says where in the source it was written.
    const std::optional<std::string> source = log.SourceOf("Cannot open lock file");
    ASSERT_TRUE(source.has_value());
    EXPECT_NE(source->find("v_InstanceLock_LINUX.cpp:"), std::string::npos) << *source;
}

} // namespace
