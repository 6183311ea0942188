// divarn under faults: a full disk, and a failure or an interruption at each
// system call of a run. Afterwards the source holds what it held, and the
// targets are either exactly the split or gone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/maint/maint_fixtures.h"
#include "tests/support/fault_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kBanner = "Divarn V1.00 \n";

// `count` cards named "NAME 1000" on, every tenth deleted, and the two
// targets of a split at card `at`.
struct Fixture {
    std::string source;
    std::string target1;
    std::string target2;
    std::string splitName;
};

Fixture splitFixture(int count, int at) {
    Fixture f;
    f.splitName = "NAME " + std::to_string(1000 + at);
    for (int i = 0; i < count; ++i) {
        const bool deleted = i % 10 == 9;
        std::string record = deleted ? kDeletedCard : card("NAME " + std::to_string(1000 + i));
        f.source += record;
        if (!deleted) (i < at ? f.target1 : f.target2) += record;
    }
    return f;
}

struct FullDisk {
    const char* name;
    int splitAt;
    std::string report;
};

void PrintTo(const FullDisk& c, std::ostream* os) {
    *os << c.name;
}

class DivarnOnAFullDisk : public testing::TestWithParam<FullDisk> {};

TEST_P(DivarnOnAFullDisk, ReportsTheTargetAndLeavesNoTarget) {
    TempDir dir;
    for (const char* sub : {"seed", "disk", "result"}) fs::create_directory(dir / sub);
    // 16 KiB are four pages; the larger target needs seven.
    const Fixture f = splitFixture(200, GetParam().splitAt);
    writeFile(dir / "SRC.DAT", f.source);
    auto r = runOnSmallDisk("divarn", {(dir / "SRC.DAT").string(), "T1.DAT", "T2.DAT", f.splitName},
                            {dir / "disk", "16k", dir / "seed", dir / "result"});
    if (!r) GTEST_SKIP() << "no mount namespace with a tmpfs here";
    EXPECT_EQ(r->status, 255);
    EXPECT_EQ(r->out, "");
    EXPECT_EQ(r->err, kBanner + GetParam().report);
    EXPECT_EQ(namesIn(dir / "result"), Strings{});
    EXPECT_EQ(readFile(dir / "SRC.DAT"), f.source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DivarnOnAFullDisk,
    testing::Values(FullDisk{"FirstTarget", 190, "T1.DAT: No space left on device\n"},
                    FullDisk{"SecondTarget", 10, "T2.DAT: No space left on device\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Runs divarn on `f` in `dir` under strace, the trace in `log`; no target
// is there before.
ProgramResult splitUnderStrace(const TempDir& dir, const fs::path& log, const Fixture& f,
                               const Injection& injection, const std::string& when) {
    fs::remove(dir / "T1.DAT");
    fs::remove(dir / "T2.DAT");
    const fs::path source = dir / "SRC.DAT";
    ProgramRun run = runIn(dir.path(), {source.string(), "T1.DAT", "T2.DAT", f.splitName});
    // The leak check at the end makes system calls of its own.
    run.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    run.wrapper = straceWrapper(log, injection, when, source);
    return runProgram("divarn", run);
}

// After a kill at any moment: a target that is there holds the whole of
// its part (never a first target with an empty or short second). Besides
// them, only a killed writer's leftovers: copies ("QU" and six characters)
// and the source's lock file, taken away here for the next run.
void expectEachTargetWholeOrAbsent(const fs::path& dir, const Fixture& f) {
    for (const auto& [name, part] : {std::pair{"T1.DAT", &f.target1}, {"T2.DAT", &f.target2}}) {
        if (fs::exists(dir / name)) {
            EXPECT_EQ(readFile(dir / name), *part) << name;
        }
    }
    for (const std::string& name : namesIn(dir)) {
        if (name == "SRC.DAT" || name == "T1.DAT" || name == "T2.DAT") continue;
        EXPECT_TRUE(name == ".SRC.DAT.LCK" || (name.size() == 8 && name.starts_with("QU"))) << name;
        fs::remove(dir / name);
    }
}

class DivarnUnderInjection : public testing::TestWithParam<Injection> {};

TEST_P(DivarnUnderInjection, LeavesTheSplitOrNoTarget) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const Injection& injection = GetParam();
    TempDir dir;
    TempDir logs;
    // More than one block to read and to write.
    const Fixture f = splitFixture(1000, 500);
    writeFile(dir / "SRC.DAT", f.source);
    bool someFailed = false;
    int swept = sweepCalls(
        injection, logs / "trace",
        [&](const std::string& when) {
            return splitUnderStrace(dir, logs / "trace", f, injection, when);
        },
        [&](const ProgramResult& r) {
            EXPECT_EQ(readFile(dir / "SRC.DAT"), f.source);
            const Strings left = namesIn(dir.path());
            const bool split = left == Strings{"SRC.DAT", "T1.DAT", "T2.DAT"} &&
                               readFile(dir / "T1.DAT") == f.target1 &&
                               readFile(dir / "T2.DAT") == f.target2;
            if (injection.tamper == "signal=KILL") {
                EXPECT_EQ(r.status, 128 + SIGKILL);
                expectEachTargetWholeOrAbsent(dir.path(), f);
            } else if (injection.interrupts()) {
                EXPECT_EQ(r.status, 128 + SIGTERM);
                EXPECT_TRUE(split || left == Strings{"SRC.DAT"}) << testing::PrintToString(left);
            } else if (r.status == 0) {
                EXPECT_TRUE(split);
            } else {
                EXPECT_EQ(r.status, 255);
                EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
                EXPECT_EQ(left, Strings{"SRC.DAT"});
                someFailed = true;
            }
        });
    EXPECT_GT(swept, 0);
    if (!injection.interrupts()) {
        EXPECT_TRUE(someFailed) << "no injected failure reached the split";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DivarnUnderInjection,
    testing::Values(Injection{"write", "error=ENOSPC"}, Injection{"write", "signal=TERM"},
                    Injection{"read", "error=EIO", true}, Injection{"openat", "error=EMFILE"},
                    Injection{"close", "error=EIO"}, Injection{"fsync", "error=EIO"},
                    Injection{"renameat2", "error=EACCES"}, Injection{"openat", "signal=KILL"},
                    Injection{"write", "signal=KILL"}, Injection{"fsync", "signal=KILL"},
                    Injection{"renameat2", "signal=KILL"}),
    [](const auto& p) { return testNameOf(p.param); });

TEST(DivarnFaults, AReadFailureIsNotTakenForTheEnd) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    TempDir logs;
    const Fixture f = splitFixture(1000, 500);
    writeFile(dir / "SRC.DAT", f.source);
    // The second read, past the first block of records.
    ProgramResult r =
        splitUnderStrace(dir, logs / "trace", f, {"read", "error=EIO", true}, "when=2");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + (dir / "SRC.DAT").string() + ": Input/output error\n");
    EXPECT_EQ(namesIn(dir.path()), Strings{"SRC.DAT"});
}

}  // namespace
}  // namespace quendle::test
