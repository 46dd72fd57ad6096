/*
 * Checks NamedMutex, a named lock backed by a file NAME.lock in the folder named by
 * XDG_RUNTIME_DIR, which the fixture points at a fresh temporary folder. A second holder of a name
 * gets kErrorAlreadyExists until the first is destroyed, and different names do not clash.
 * Programs run by the owner through exec must not see the lock file's descriptor. A forked child
 * that outlives its owner must not keep the lock: once the owner is killed the next NamedMutex
 * gets it. The fork test passes the owner's result and the child's pid back through a pipe.
 */
#include "platform/mutex.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class NamedMutexTest : public ::testing::Test {
protected:
    // The variable is overwritten for the test and removed again after it, so each test's lock
    // files land in its own folder.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    TempFolder folder;
};

TEST_F(NamedMutexTest, SecondOwnerGetsAlreadyExistsUntilTheFirstIsGone)
{
    auto first = std::make_unique<NamedMutex>("LUMENHALL_OTHER_MUTEX");
    EXPECT_EQ(first->lastError(), 0);
    EXPECT_EQ(first->path(), folder.file("LUMENHALL_OTHER_MUTEX.lock"));
    {
        NamedMutex second("LUMENHALL_OTHER_MUTEX");
        EXPECT_EQ(second.lastError(), kErrorAlreadyExists);
        NamedMutex other("LUMENHALL_PREVIEW_MUTEX");
        EXPECT_EQ(other.lastError(), 0) << "each name is a mutex of its own";
    }
    // Destroying the first holder releases the name for the next constructor.
    first.reset();
    NamedMutex third("LUMENHALL_OTHER_MUTEX");
    EXPECT_EQ(third.lastError(), 0);
}

TEST_F(NamedMutexTest, ProgramsStartedByTheOwnerDoNotInheritIt)
{
    NamedMutex owner("LUMENHALL_OTHER_MUTEX");
    ASSERT_EQ(owner.lastError(), 0);
    // A child that execs keeps no copy of the lock file's descriptor (O_CLOEXEC).
    const std::string command = "ls -l /proc/self/fd | grep -c LUMENHALL_OTHER_MUTEX.lock";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[16] = {};
    fgets(buf, sizeof buf, p);
    pclose(p);
    EXPECT_EQ(std::string(buf), "0\n");
}

TEST_F(NamedMutexTest, AChildForkedByTheOwnerDoesNotKeepItAfterTheOwnerIsKilled)
{
    // The owner forks a child that lives on (as an error box shown in a forked child does) and
    // is then killed outright; the next owner must get the mutex while that child still runs.
    int ready[2];
    // The pipe carries the owner's lastError and the pid of its long-lived child back to the test.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        NamedMutex mutex("LUMENHALL_OTHER_MUTEX");
        const pid_t box = fork();
        if (box == 0) {
            // This child stands for the forked error box: it waits until it is killed.
            pause();
            _exit(0);
        }
        const int reply[2] = {mutex.lastError(), box};
        // A short write makes the child exit at once, so the parent's read fails instead of
        // blocking.
        if (write(ready[1], reply, sizeof reply) != sizeof reply) _exit(1);
        pause();
        _exit(0);
    }
    // The write end is closed here so that the read sees end of file if the owner dies before
    // replying.
    close(ready[1]);
    int reply[2] = {-1, 0};
    ASSERT_EQ(read(ready[0], reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    close(ready[0]);
    EXPECT_EQ(reply[0], 0) << "the owner did not get the mutex";
    const pid_t box = reply[1];
    {
        NamedMutex meanwhile("LUMENHALL_OTHER_MUTEX");
        EXPECT_EQ(meanwhile.lastError(), kErrorAlreadyExists) << "taken while the owner runs";
    }
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    // kill with signal 0 only checks that the pid still exists; this is done before the new mutex
    // is taken.
    const bool boxRuns = kill(box, 0) == 0;
    NamedMutex next("LUMENHALL_OTHER_MUTEX");
    // The child is killed right after the attempt so it does not outlive the test.
    kill(box, SIGKILL);
    EXPECT_TRUE(boxRuns) << "the owner's child should still be running";
    EXPECT_EQ(next.lastError(), 0) << "the killed owner's child still holds the mutex";
}

}  // namespace
