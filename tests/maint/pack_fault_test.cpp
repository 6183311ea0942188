// trunsel under faults: a full disk, a card file or directory that cannot be
// replaced, and a failure or an interruption at each system call of a run.
// Afterwards each card file holds its old bytes or exactly the packed ones,
// and no temporary file is left.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/maint/maint_fixtures.h"
#include "tests/support/fault_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kOutput = "Trunsel V1.01\nProcessing CARDS.DAT\n";

// `count` cards, every tenth deleted, and what packing leaves of them.
struct Fixture {
    std::string before;
    std::string packed;
};

Fixture cardsWithDeletions(int count) {
    Fixture f;
    for (int i = 0; i < count; ++i) {
        std::string record = i % 10 == 9 ? kDeletedCard : card("NAME " + std::to_string(1000 + i));
        f.before += record;
        if (i % 10 != 9) f.packed += record;
    }
    return f;
}

TEST(TrunselFaults, AFullDiskLeavesTheCardFileAsItWas) {
    TempDir dir;
    for (const char* sub : {"seed", "disk", "result"}) fs::create_directory(dir / sub);
    // 200 cards take 8 of the 12 pages; the copy needs 8 more.
    const Fixture f = cardsWithDeletions(200);
    writeFile(dir / "seed" / "CARDS.DAT", f.before);
    auto r = runOnSmallDisk("trunsel", {"CARDS.DAT"},
                            {dir / "disk", "48k", dir / "seed", dir / "result"});
    if (!r) GTEST_SKIP() << "no mount namespace with a tmpfs here";
    EXPECT_EQ(r->status, 1);
    EXPECT_EQ(r->out, kOutput);
    EXPECT_EQ(r->err, "  Temp file write - abort: No space left on device\n");
    EXPECT_EQ(readFile(dir / "result" / "CARDS.DAT"), f.before);
    EXPECT_EQ(namesIn(dir / "result"), Strings{"CARDS.DAT"});
}

// Nothing can be written, not even the report: the exit status still tells.
TEST(TrunselFaults, AFullDiskThatTakesNotEvenTheReportEndsWithFailure) {
    TempDir dir;
    for (const char* sub : {"seed", "disk", "result"}) fs::create_directory(dir / sub);
    const Fixture f = cardsWithDeletions(20);
    writeFile(dir / "seed" / "CARDS.DAT", f.before);
    auto r = runOnSmallDisk("trunsel", {"CARDS.DAT"},
                            {dir / "disk", "48k", dir / "seed", dir / "result", true});
    if (!r) GTEST_SKIP() << "no mount namespace with a tmpfs here";
    EXPECT_EQ(r->status, 1);
    EXPECT_EQ(readFile(dir / "result" / "CARDS.DAT"), f.before);
    EXPECT_EQ(namesIn(dir / "result"), Strings{"CARDS.DAT"});
}

TEST(TrunselFaults, PacksACardFileOnAnotherFileSystemThanTheCurrentDirectory) {
    TempDir dir;
    for (const char* sub : {"seed", "disk", "result"}) fs::create_directory(dir / sub);
    const Fixture f = cardsWithDeletions(20);
    writeFile(dir / "CARDS.DAT", f.before);
    auto r = runOnSmallDisk("trunsel", {(dir / "CARDS.DAT").string()},
                            {dir / "disk", "48k", dir / "seed", dir / "result"});
    if (!r) GTEST_SKIP() << "no mount namespace with a tmpfs here";
    EXPECT_EQ(r->err, "");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), f.packed);
    EXPECT_EQ(temporaryFiles(dir.path()), Strings{});
    EXPECT_EQ(namesIn(dir / "result"), Strings{});
}

// Sets the immutable attribute on a path for the life of the object.
class Immutable {
public:
    explicit Immutable(fs::path path) : path_(std::move(path)) {
        set_ = runCommand({"chattr", "+i", path_.string()}).status == 0;
    }
    ~Immutable() {
        if (set_) runCommand({"chattr", "-i", path_.string()});
    }
    bool set() const { return set_; }

private:
    fs::path path_;
    bool set_ = false;
};

TEST(TrunselFaults, ACardFileThatCannotBeReplacedStaysAsItWas) {
    TempDir dir;
    const Fixture f = cardsWithDeletions(20);
    writeFile(dir / "CARDS.DAT", f.before);
    Immutable locked(dir / "CARDS.DAT");
    if (!locked.set()) GTEST_SKIP() << "chattr +i does not work here";
    ProgramResult r = runProgram("trunsel", runIn(dir.path(), {"CARDS.DAT"}));
    EXPECT_EQ(r.out, kOutput);
    EXPECT_EQ(r.err, "  Input file delete - abort: Operation not permitted\n");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), f.before);
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

TEST(TrunselFaults, ADirectoryThatTakesNoNewFileLeavesTheCardFileAsItWas) {
    TempDir dir;
    const Fixture f = cardsWithDeletions(20);
    writeFile(dir / "CARDS.DAT", f.before);
    Immutable locked(dir.path());
    if (!locked.set()) GTEST_SKIP() << "chattr +i does not work here";
    ProgramResult r = runProgram("trunsel", runIn(dir.path(), {"CARDS.DAT"}));
    EXPECT_EQ(r.out, kOutput);
    EXPECT_EQ(r.err, "  Temp file open: Operation not permitted\n");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), f.before);
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

// Runs trunsel on a fresh copy of `f` in `dir` under strace, the trace in `log`.
ProgramResult packUnderStrace(const TempDir& dir, const fs::path& log, const Fixture& f,
                              const Injection& injection, const std::string& when) {
    writeFile(dir / "CARDS.DAT", f.before);
    const fs::path card = dir / "CARDS.DAT";
    ProgramRun run = runIn(dir.path(), {card.string()});
    // The leak check at the end makes system calls of its own.
    run.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    run.wrapper = straceWrapper(log, injection, when, card);
    return runProgram("trunsel", run);
}

class TrunselUnderInjection : public testing::TestWithParam<Injection> {};

TEST_P(TrunselUnderInjection, NeverLosesACardNorLeavesACopy) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const Injection& injection = GetParam();
    TempDir dir;
    TempDir logs;
    // More than one block to read and to write.
    const Fixture f = cardsWithDeletions(500);
    bool someReported = false;
    int swept = sweepCalls(
        injection, logs / "trace",
        [&](const std::string& when) {
            return packUnderStrace(dir, logs / "trace", f, injection, when);
        },
        [&](const ProgramResult& r) {
            const std::string after = readFile(dir / "CARDS.DAT");
            EXPECT_TRUE(after == f.before || after == f.packed);
            EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
            if (injection.interrupts()) {
                EXPECT_EQ(r.status, 128 + SIGTERM);
                return;
            }
            // A failure is reported, on one line, exactly when the card
            // file kept its old bytes, and the run then ends with 1.
            const bool reported = !r.err.empty();
            EXPECT_EQ(reported, after == f.before) << r.err;
            EXPECT_EQ(r.status, reported ? 1 : 0);
            if (reported) {
                EXPECT_TRUE(r.err.starts_with("  ") && r.err.find('\n') == r.err.size() - 1)
                    << r.err;
            }
            someReported = someReported || reported;
        });
    EXPECT_GT(swept, 0);
    if (!injection.interrupts()) {
        EXPECT_TRUE(someReported) << "no injected failure reached the pack";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TrunselUnderInjection,
    testing::Values(Injection{"write", "error=ENOSPC"}, Injection{"write", "signal=TERM"},
                    Injection{"pread64", "error=EIO", true}, Injection{"openat", "error=EMFILE"},
                    Injection{"fchmod", "error=EPERM"}, Injection{"fsync", "error=EIO"},
                    Injection{"close", "error=EIO"}, Injection{"rename", "error=EXDEV"}),
    [](const auto& p) { return testNameOf(p.param); });

// The failure of one call of the program, counted among its own calls of
// that kind.
struct ExactReport {
    Injection injection;
    int programCall;
    std::string report;
};

void PrintTo(const ExactReport& c, std::ostream* os) {
    PrintTo(c.injection, os);
}

class TrunselReportsTheFailedStep : public testing::TestWithParam<ExactReport> {};

TEST_P(TrunselReportsTheFailedStep, WithTheSystemsText) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    TempDir logs;
    const Fixture f = cardsWithDeletions(20);
    const ExactReport& c = GetParam();
    packUnderStrace(dir, logs / "trace", f, c.injection, "");
    const std::vector<int> calls = callsToSweep(logs / "trace", c.injection);
    ASSERT_GE(calls.size(), static_cast<std::size_t>(c.programCall));
    const std::string when = "when=" + std::to_string(calls[c.programCall - 1]);
    ProgramResult r = packUnderStrace(dir, logs / "trace", f, c.injection, when);
    EXPECT_EQ(r.out, "Trunsel V1.01\nProcessing " + (dir / "CARDS.DAT").string() + "\n");
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), f.before);
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TrunselReportsTheFailedStep,
    testing::Values(
        ExactReport{{"openat", "error=EACCES", true}, 1, "  Input file open: Permission denied\n"},
        ExactReport{
            {"pread64", "error=EIO", true}, 1, "  Input file read - abort: Input/output error\n"},
        // The banner and the "Processing" line are the first two writes.
        ExactReport{
            {"write", "error=ENOSPC"}, 3, "  Temp file write - abort: No space left on device\n"},
        ExactReport{{"fsync", "error=EIO"}, 1, "  Temp file write - abort: Input/output error\n"},
        ExactReport{{"rename", "error=EXDEV"},
                    1,
                    "  Input file delete - abort: Invalid cross-device link\n"}),
    [](const auto& p) { return testNameOf(p.param.injection); });

}  // namespace
}  // namespace quendle::test
