// The card file's lock, and the removal of leftovers of killed writers.
#include "cardfile/card_file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "cardfile/stale_temporaries.h"
#include "platform/os/replacement_file.h"
#include "tests/support/temp_dir.h"

namespace quendle::cardfile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;
using test::writeFile;

TEST(CardFileLock, IsOneHolderAtATimeAndSurvivesTheCardFileBeingReplaced) {
    TempDir dir;
    writeFile(dir / "A.DAT", "");
    CardFileLock lock = CardFileLock::acquire(dir / "A.DAT", 0ms);
    // The card file replaced by a rename: the lock is not on it.
    writeFile(dir / "NEW", "x");
    fs::rename(dir / "NEW", dir / "A.DAT");
    try {
        CardFileLock::acquire(dir / "a.dat", 50ms);
        FAIL() << "taken twice";
    } catch (const CardFileInUse& e) {
        EXPECT_EQ(e.holder(), ::getpid());
        EXPECT_EQ(std::string(e.what()), "a.dat: in use by process " + std::to_string(::getpid()));
    }
    lock.release();
    EXPECT_NO_THROW(CardFileLock::acquire(dir / "A.DAT", 0ms));
}

// Each text is written over the one before, none left behind it: a longer
// one of a killed holder, then the copy being written, then none.
TEST(CardFileLock, TheLockFileNamesTheHolderAndTheCopyItIsWriting) {
    TempDir dir;
    const fs::path lockFile = dir / ".A.DAT.LCK";
    writeFile(lockFile, "99999999\nQUgone00\n");
    CardFileLock lock = CardFileLock::acquire(dir / "A.DAT", 0ms);
    const std::string holder = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(test::readFile(lockFile), holder);
    notePendingCopy(dir / "A.DAT", dir / "QUabc123");
    EXPECT_EQ(test::readFile(lockFile), holder + "QUabc123\n");
    notePendingCopy(dir / "A.DAT", {});
    EXPECT_EQ(test::readFile(lockFile), holder);
}

TEST(CardFileLock, AWaiterGetsTheLockWhenTheHolderLetsGoInTime) {
    TempDir dir;
    std::optional<CardFileLock> held = CardFileLock::acquire(dir / "A.DAT", 0ms);
    std::thread letGo([&] {
        std::this_thread::sleep_for(100ms);
        held.reset();
    });
    EXPECT_NO_THROW(CardFileLock::acquire(dir / "A.DAT", 5000ms));
    letGo.join();
}

TEST(CardFileLock, AHolderKilledOutrightLeavesNoLockInForce) {
    TempDir dir;
    pid_t child = ::fork();
    if (child == 0) {
        CardFileLock lock = CardFileLock::acquire(dir / "A.DAT", 0ms);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(dir / ".A.DAT.LCK"));
    EXPECT_NO_THROW(CardFileLock::acquire(dir / "A.DAT", 0ms));
}

// Two users sharing a directory: a lock file the other user left (a holder
// killed, say) is locked all the same; one in a directory closed to the user
// is no lock to be had, and the card file is read-only there.
TEST(CardFileLock, ALockFileOfAnotherUserStillLocks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    writeFile(dir / ".A.DAT.LCK", "1\n");
    fs::permissions(dir / ".A.DAT.LCK", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir / "closed");
    fs::permissions(dir / "closed", fs::perms::owner_all | fs::perms::others_read |
                                        fs::perms::others_exec);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        try {
            CardFileLock::acquire(dir / "A.DAT", 0ms);
        } catch (...) {
            ::_exit(1);
        }
        try {
            CardFileLock::acquire(dir / "closed" / "B.DAT", 0ms);
        } catch (const CardFileInUse&) {
            ::_exit(2);
        } catch (const platform::Error& e) {
            ::_exit(e.sysErrno() == EACCES ? 0 : 4);
        }
        ::_exit(5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StaleTemporaries, OnlyUnheldReplacementsOfAKilledWriterAreRemoved) {
    TempDir dir;
    // A killed writer's replacement: the name form, no permission bits, no lock.
    writeFile(dir / "QUa1B2c3", "half");
    fs::permissions(dir / "QUa1B2c3", fs::perms::none);
    // Files of other forms, or with permissions, are the user's.
    for (const char* name : {"QUILFILE", "QUA1B2C3.DAT", "QUA1B2", "XXa1B2c3"}) {
        writeFile(dir / name, "mine");
        if (std::string(name) != "QUILFILE") fs::permissions(dir / name, fs::perms::none);
    }
    platform::ReplacementFile live(dir.path());
    writeFile(dir / "QUZZZZZZ", "a user's");
    removeStaleTemporaries(dir.path());
    EXPECT_FALSE(fs::exists(dir / "QUa1B2c3"));
    for (const char* name : {"QUILFILE", "QUA1B2C3.DAT", "QUA1B2", "XXa1B2c3", "QUZZZZZZ"}) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(live.path()));
}

}  // namespace
}  // namespace quendle::cardfile
