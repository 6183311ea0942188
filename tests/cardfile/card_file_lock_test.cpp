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
#include <vector>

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
    writeFile(lockFile, "99999999\n0 0 QUgone00\n");
    CardFileLock lock = CardFileLock::acquire(dir / "A.DAT", 0ms);
    const std::string holder = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(test::readFile(lockFile), holder);
    notePendingCopy(dir / "A.DAT", {dir / "QUabc123", 5, 7});
    EXPECT_EQ(test::readFile(lockFile), holder + "5 7 QUabc123\n");
    notePendingCopy(dir / "A.DAT", {"/elsewhere/QUabc124", 5, 8});
    EXPECT_EQ(test::readFile(lockFile), holder + "5 8 /elsewhere/QUabc124\n");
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

// Ended by an interrupt, a hang-up or a termination, a holder takes its lock
// file with it, and still ends by that signal.
TEST(CardFileLock, AnEndingSignalRemovesTheLockFile) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        if (child == 0) {
            CardFileLock lock = CardFileLock::acquire(dir / "A.DAT", 0ms);
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_TRUE(fs::exists(dir / ".A.DAT.LCK"));
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(fs::exists(dir / ".A.DAT.LCK"));
        ::close(ready[0]);
        ::close(ready[1]);
    }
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
    fs::permissions(dir / "closed",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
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

std::string noteOf(const fs::path& copy) {
    struct stat st {};
    EXPECT_EQ(::stat(copy.c_str(), &st), 0);
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           copy.filename().string() + "\n";
}

// Only a copy that the user's own lock file notes, by name and file, whose
// holder is gone, is a leftover; a file of the copies' name and mark that no
// lock file notes is the user's (a mode-000 QUARTERS stays).
TEST(StaleTemporaries, OnlyTheCopiesAKilledWritersLockFileNotesAreRemoved) {
    TempDir dir;
    for (const char* name : {"QUARTERS", "QUa1B2c3", "QUnoted1", "QUother1", "QUheld01"}) {
        writeFile(dir / name, "bytes");
        fs::permissions(dir / name, fs::perms::none);
    }
    // A killed writer's lock file noting its copy; one noting a copy whose
    // file is another now; one noting a file by name only that has bits.
    writeFile(dir / ".A.DAT.LCK", "99999999\n" + noteOf(dir / "QUnoted1"));
    writeFile(dir / ".B.DAT.LCK", "99999999\n1 2 QUother1\n");
    writeFile(dir / "QUbits01", "mine");
    writeFile(dir / ".C.DAT.LCK", "99999999\n0 0 QUbits01\n");
    // A live writer: its lock held, its copy noted.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        CardFileLock lock = CardFileLock::acquire(dir / "D.DAT", 0ms);
        notePendingCopy(dir / "D.DAT", {dir / "QUheld01", 0, 0});
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    removeStaleTemporaries(dir.path());
    for (const char* name :
         {"QUARTERS", "QUa1B2c3", "QUother1", "QUbits01", "QUheld01", ".D.DAT.LCK"}) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    for (const char* name : {"QUnoted1", ".A.DAT.LCK", ".B.DAT.LCK", ".C.DAT.LCK"}) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    // Killed outright: the next writer removes its copy and its lock file.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    removeStaleTemporaries(dir.path());
    EXPECT_FALSE(fs::exists(dir / "QUheld01"));
    EXPECT_FALSE(fs::exists(dir / ".D.DAT.LCK"));
    EXPECT_TRUE(fs::exists(dir / "QUARTERS"));
    ::close(ready[0]);
    ::close(ready[1]);
}

// A copy has no name until it is whole where the file system allows it, and
// none but its writer sees a file with bits before that.
TEST(StaleTemporaries, ACopyIsNotedBeforeItHasAName) {
    TempDir dir;
    std::vector<platform::PendingName> notes;
    bool namedAtFirstNote = false;
    {
        platform::ReplacementFile copy(dir.path(), [&](const platform::PendingName& name) {
            if (notes.empty()) namedAtFirstNote = fs::exists(fs::symlink_status(name.path));
            notes.push_back(name);
        });
        copy.write("whole");
        if (notes.empty()) {
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
        copy.commit(dir / "T");
    }
    // Noted by name and file before the name, told when the copy is in place.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_FALSE(namedAtFirstNote);
    EXPECT_TRUE(notes.back().gone);
    const platform::PendingName& named = notes[notes.size() - 2];
    EXPECT_FALSE(named.gone);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "T").c_str(), &st), 0);
    EXPECT_EQ(named.inode, st.st_ino);
    EXPECT_EQ(named.device, st.st_dev);
    EXPECT_EQ(test::readFile(dir / "T"), "whole");
}

}  // namespace
}  // namespace quendle::cardfile
