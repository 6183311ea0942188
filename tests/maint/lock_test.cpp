// The utilities meet a card file's lock: they wait a little for its holder,
// then report it and leave the file alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cardfile/card_file_lock.h"
#include "tests/maint/maint_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cardfile::CardFileLock;
using Strings = std::vector<std::string>;

// The deleted card comes first, so a pack that ran in spite of the lock would change the bytes and
// be noticed.
const std::string kBefore = kDeletedCard + cards({"ADAMS BOB", "SMITH JO"});

TEST(UtilityMeetsTheLock, TrunselReportsTheHolderAndLeavesTheFile) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kBefore);
    // The lock is held until `held` goes out of scope, which covers the whole run and the look at
    // the file after it.
    CardFileLock held = CardFileLock::acquire(dir / "CARDS.DAT", 0ms);
    ProgramResult r = runProgram("trunsel", runIn(dir.path(), {"CARDS.DAT"}));
    EXPECT_EQ(r.status, 1);
    // The test itself holds the lock, so the process reported is this one.
    EXPECT_EQ(r.err, "  Input file lock: in use by process " + std::to_string(::getpid()) + "\n");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), kBefore);
}

TEST(UtilityMeetsTheLock, DivarnReportsTheHolderAndMakesNoTarget) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kBefore);
    CardFileLock held = CardFileLock::acquire(dir / "CARDS.DAT", 0ms);
    ProgramResult r =
        runProgram("divarn", runIn(dir.path(), {"CARDS.DAT", "ONE.DAT", "TWO.DAT", "M"}));
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("CARDS.DAT: in use by process " + std::to_string(::getpid()) + "\n"),
              std::string::npos)
        << r.err;
    // Not even empty targets may exist: the lock has to be met before any output is created.
    EXPECT_FALSE(fs::exists(dir / "ONE.DAT"));
    EXPECT_FALSE(fs::exists(dir / "TWO.DAT"));
}

TEST(UtilityMeetsTheLock, TrunselPacksOnceAHolderLetsGoInTime) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kBefore);
    // An optional lets the other thread release the lock early, through reset().
    std::optional<CardFileLock> held = CardFileLock::acquire(dir / "CARDS.DAT", 0ms);
    // runProgram returns only when trunsel has ended, so the release has to come from a second
    // thread. The 300 ms must stay shorter than the time trunsel is ready to wait.
    std::thread letGo([&] {
        std::this_thread::sleep_for(300ms);
        held.reset();
    });
    ProgramResult r = runProgram("trunsel", runIn(dir.path(), {"CARDS.DAT"}));
    // Joined before `held` is destroyed, since the thread refers to it.
    letGo.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), cards({"ADAMS BOB", "SMITH JO"}));
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

}  // namespace
}  // namespace quendle::test
