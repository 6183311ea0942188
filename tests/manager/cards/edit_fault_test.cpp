// The card manager as a process under faults: a failure or a kill at each
// system call of a kind, one after another, while it adds, modifies, deletes
// or imports a card. After each run the card file holds its old bytes or
// exactly the new ones, an error was shown exactly when it holds the old
// ones, and nothing is left beside it: after an interrupt or a hang-up at
// once, after a kill once the next card manager has started there.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/support/card_bytes.h"
#include "tests/support/fault_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

CardRecord card(const std::string& name, const std::string& address) {
    CardRecord r;
    r.setField(Field::Name, name);
    r.setField(Field::Address, address);
    return r;
}

std::vector<CardRecord> twentyCards() {
    std::vector<CardRecord> cards;
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "NAME %02d", i);
        cards.push_back(card(name, "ROAD " + std::to_string(i)));
    }
    return cards;
}

// The card file after each command of the driver, run on twentyCards().
std::string afterCommand(const std::string& command) {
    std::vector<CardRecord> cards = twentyCards();
    if (command == "add") {
        cards.insert(cards.begin() + 11, card("NAME 10A", ""));
    } else if (command == "modify") {
        CardRecord moved = cards.front();
        moved.setField(Field::Name, "ZZ MOVED");
        cards.erase(cards.begin());
        cards.push_back(moved);
    } else if (command == "delete") {
        cards.erase(cards.begin());
    } else if (command == "import") {
        cards.insert(cards.begin() + 1, cards.front());
    }
    return bytesOf(cards);
}

bool anErrorWasShown(const std::string& rows) {
    for (const char* report : {"DISK ", "ERROR NUMBER", "OUT OF", "PRESS ANY KEY"}) {
        if (rows.find(report) != std::string::npos) return true;
    }
    return false;
}

struct FaultCase {
    std::string command;
    Injection injection;
    // Not the first change after opening, which checks the order as it
    // copies, but a later one, which copies in the kernel.
    bool later = false;
};

std::string nameOf(const FaultCase& c) {
    return c.command + (c.later ? "_later_" : "_") + testNameOf(c.injection);
}

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << nameOf(c);
}

class EditUnderFaults : public testing::TestWithParam<FaultCase> {};

ProgramResult runDriver(const fs::path& dir, const std::string& command,
                        std::vector<std::string> wrapper = {}, bool later = false) {
    ProgramRun run;
    run.args = {command};
    if (later) run.args.push_back("later");
    run.cwd = dir;
    // The leak check at the end makes system calls of its own.
    run.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    run.wrapper = std::move(wrapper);
    return runProgram("card_edit_driver", run);
}

// Runs the case's command on twentyCards() in `dir` once untouched, then
// once for each call of its kind with that call tampered with, and hands
// each result to `check`. Returns how many calls were swept.
int sweepDriver(const FaultCase& c, const fs::path& dir,
                const std::function<void(const ProgramResult&)>& check) {
    TempDir logs;
    return sweepCalls(
        c.injection, logs / "trace",
        [&](const std::string& when) {
            writeFile(dir / "QUIL.DAT", bytesOf(twentyCards()));
            return runDriver(dir, c.command, straceWrapper(logs / "trace", c.injection, when, {}),
                             c.later);
        },
        check);
}

TEST_P(EditUnderFaults, LeaveTheOldFileOrTheNewOneAndSayWhich) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const FaultCase& c = GetParam();
    const std::string before = bytesOf(twentyCards());
    const std::string after = afterCommand(c.command);
    TempDir dir;
    bool someFailed = false;
    int swept = sweepDriver(c, dir.path(), [&](const ProgramResult& r) {
        const std::string now = readFile(dir / "QUIL.DAT");
        EXPECT_TRUE(now == before || now == after);
        someFailed = someFailed || now == before;
        if (c.injection.tamper == "signal=KILL") {
            EXPECT_EQ(r.status, 128 + SIGKILL);
            // The next card manager here removes what the killed one left.
            ProgramResult next = runDriver(dir.path(), "");
            EXPECT_EQ(next.status, 0);
            EXPECT_EQ(readFile(dir / "QUIL.DAT"), now);
        } else if (c.injection.interrupts()) {
            // Held back until the file is whole, then taken as ever: no
            // copy is left, and the lock file goes with the card manager;
            // only the listing of one that did not quit stays.
            EXPECT_TRUE(r.status == 128 + SIGTERM || r.status == 128 + SIGHUP) << r.status;
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"QUIL.DAT", "QUILFILE"}));
            EXPECT_EQ(runDriver(dir.path(), "").status, 0);
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(anErrorWasShown(r.out), now == before) << r.out;
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"QUIL.DAT"});
    });
    EXPECT_GT(swept, 0);
    // An interrupt waits for the rewrite to end; a failure or a kill stops it.
    bool deferred = c.injection.interrupts() && c.injection.tamper != "signal=KILL";
    EXPECT_EQ(someFailed, !deferred) << "whether a fault kept the old file";
}

// The card count the driver showed at its last key.
int lastCount(const std::string& out) {
    std::size_t at = out.rfind("CARDS ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 6));
}

class ReadBackUnderFaults : public testing::TestWithParam<FaultCase> {};

// A read of the card file that fails after the change reached the disk says
// the change is stored: the user does not type it again. A read that fails
// before says what failed. Either way the count shown is the file's.
TEST_P(ReadBackUnderFaults, SaysTheChangeIsStoredWhenItIs) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const FaultCase& c = GetParam();
    const std::string before = bytesOf(twentyCards());
    const std::string after = afterCommand(c.command);
    const std::string stored = "STORED; DISPLAY MAY BE STALE - PRESS ANY KEY";
    TempDir dir;
    bool someStored = false;
    int swept = sweepDriver(c, dir.path(), [&](const ProgramResult& r) {
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string now = readFile(dir / "QUIL.DAT");
        ASSERT_TRUE(now == before || now == after);
        const bool toldStored = r.out.find(stored) != std::string::npos;
        if (now == after) {
            EXPECT_EQ(r.out.find("ERROR NUMBER"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("DISK "), std::string::npos) << r.out;
            someStored = someStored || toldStored;
        } else {
            EXPECT_FALSE(toldStored) << r.out;
            EXPECT_TRUE(anErrorWasShown(r.out)) << r.out;
        }
        EXPECT_EQ(lastCount(r.out), static_cast<int>(now.size() / cardfile::kRecordSize)) << r.out;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"QUIL.DAT"});
    });
    EXPECT_GT(swept, 0);
    EXPECT_TRUE(someStored) << "no read after the change failed";
}

std::vector<FaultCase> readBackCases() {
    std::vector<FaultCase> cases;
    for (const char* command : {"add", "modify", "delete", "import"}) {
        for (const char* call : {"newfstatat", "pread64"}) {
            cases.push_back({command, {call, "error=EIO", false, "STARTED"}});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, ReadBackUnderFaults, testing::ValuesIn(readBackCases()),
                         [](const testing::TestParamInfo<FaultCase>& p) {
                             return nameOf(p.param);
                         });

std::vector<FaultCase> faultCases() {
    // The first change copies through write, a later one through
    // copy_file_range. An interrupt goes where only the change makes calls.
    const std::vector<std::pair<Injection, bool>> injections{
        {{"write", "error=ENOSPC"}, false},
        {{"copy_file_range", "error=ENOSPC"}, true},
        {{"fsync", "error=EIO"}, false},
        {{"rename", "error=EACCES"}, false},
        {{"openat", "error=EMFILE"}, false},
        {{"write", "signal=KILL"}, false},
        {{"copy_file_range", "signal=KILL"}, true},
        {{"fsync", "signal=KILL"}, false},
        {{"rename", "signal=KILL"}, false},
        {{"copy_file_range", "signal=TERM"}, true},
        {{"fsync", "signal=HUP"}, false},
        {{"linkat", "signal=KILL"}, false},
        {{"fchmod", "signal=KILL"}, false},
    };
    std::vector<FaultCase> cases;
    for (const char* command : {"add", "modify", "delete", "import"}) {
        for (auto [injection, later] : injections) {
            injection.after = "STARTED";
            cases.push_back({command, injection, later});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, EditUnderFaults, testing::ValuesIn(faultCases()),
                         [](const testing::TestParamInfo<FaultCase>& p) {
                             return nameOf(p.param);
                         });

}  // namespace
}  // namespace quendle::test
