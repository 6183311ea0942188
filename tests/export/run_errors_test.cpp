// Failures of the utilities' opens, reads and writes: the run-time error
// report on the screen, the error number as exit status, and no source
// changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

// Two records, which is where the count 0002 in the full disk's report comes from.
const std::string kCards = card({"SMITH"}) + card({"JONES"});

struct FailureCase {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    // The last line on the screen without its CR LF; the expected exit status is taken from it.
    std::string report;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class RunErrorTest : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        writeFile(dir_ / "CARDS.DAT", kCards);
        // Gives the cases a name that exists but cannot be opened as a file. CARDS.DAT serves the
        // opposite purpose in "source under a file", where it stands in the path as if it were a
        // folder.
        fs::create_directory(dir_ / "FOLDER");
    }
    TempDir dir_;
};

TEST_P(RunErrorTest, ReportsTheErrorNumberAndExitsWithIt) {
    const FailureCase& c = GetParam();
    ProgramResult result = runProgram(c.program, runIn(dir_.path(), c.args));
    std::string report = crlf({c.report});
    // Keeps the unsigned subtraction in the next check from wrapping round when the program
    // printed too little.
    ASSERT_GE(result.out.size(), report.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - report.size()), report) << result.out;
    // The number follows the 14 characters of "Runtime error ", so "002" becomes status 2 and
    // "101" becomes status 101.
    EXPECT_EQ(result.status, std::stoi(c.report.substr(14, 3)));
    EXPECT_EQ(result.out.find("Complete."), std::string::npos);
    // Checked for failures at the destination and at the close too, when the source has already
    // been opened.
    EXPECT_EQ(readFile(dir_ / "CARDS.DAT"), kCards);
}

// The step in the position tells equal numbers apart: 1 is the opening of the printer, 2 of the
// source, 3 of the destination, and 8 is the close. /dev/full accepts the open, and its error
// comes out at the close with both cards counted. The destination "folder" meets the directory
// FOLDER, so names are matched without regard to case; otherwise a new file could be created. LPT1
// as a source is refused with 5 and not with a printer error.
INSTANTIATE_TEST_SUITE_P(Cases, RunErrorTest,
                         ::testing::Values(FailureCase{"missing source",
                                                       "lorvent",
                                                       {"NONE.DAT", "OUT.TXT"},
                                                       "Runtime error 002 at 0002:0000."},
                                           FailureCase{"source in a missing folder",
                                                       "sandrick",
                                                       {"NOWHERE/CARDS.DAT", "OUT.ASC"},
                                                       "Runtime error 003 at 0002:0000."},
                                           FailureCase{"source under a file",
                                                       "sandrick",
                                                       {"CARDS.DAT/X.DAT", "OUT.ASC"},
                                                       "Runtime error 003 at 0002:0000."},
                                           FailureCase{"source is a folder",
                                                       "lorvent",
                                                       {"FOLDER", "OUT.TXT"},
                                                       "Runtime error 005 at 0002:0000."},
                                           FailureCase{"source is the printer",
                                                       "sandrick",
                                                       {"LPT1", "OUT.ASC"},
                                                       "Runtime error 005 at 0002:0000."},
                                           FailureCase{"destination in a missing folder",
                                                       "lorvent",
                                                       {"CARDS.DAT", "NOWHERE/O.TXT"},
                                                       "Runtime error 003 at 0003:0000."},
                                           FailureCase{"destination is a folder",
                                                       "sandrick",
                                                       {"CARDS.DAT", "folder"},
                                                       "Runtime error 005 at 0003:0000."},
                                           FailureCase{"destination disk full",
                                                       "sandrick",
                                                       {"CARDS.DAT", "/dev/full"},
                                                       "Runtime error 101 at 0008:0002."},
                                           FailureCase{"missing printer as destination",
                                                       "lorvent",
                                                       {"CARDS.DAT", "LPT1"},
                                                       "Runtime error 152 at 0003:0000."},
                                           FailureCase{"missing printer before the title",
                                                       "pindrel",
                                                       {"CARDS.DAT"},
                                                       "Runtime error 152 at 0001:0000."}),
                         [](const auto& c) { return caseName(c.param.what); });

TEST(RunErrorProcessTest, NoDestinationIsCreatedWhenTheSourceCannotBeOpened) {
    TempDir dir;
    ProgramResult result = runProgram("lorvent", runIn(dir.path(), {"NONE.DAT", "OUT.TXT"}));
    EXPECT_EQ(result.status, 2);
    // The source is opened at step 2 and the destination at step 3, so a run that stops at the
    // source must not leave an empty output file behind.
    EXPECT_FALSE(fs::exists(dir / "OUT.TXT"));
}

// EMFILE is injected into openat calls on OUT.ASC alone, so the program starts and opens its
// source normally and the failure falls on the destination. Really using up the descriptors could
// make an earlier open fail instead.
TEST(RunErrorProcessTest, TooManyOpenFilesIsError4) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kCards);
    ProgramResult result =
        runProgram("sandrick", underStrace(runIn(dir.path(), {"CARDS.DAT", "OUT.ASC"}),
                                           {"-P", "OUT.ASC", "-e", "inject=openat:error=EMFILE"}));
    EXPECT_EQ(result.status, 4) << result.out << result.err;
    // Step 3 with no record counted shows that the source was opened and that no card was
    // processed before the failure.
    EXPECT_NE(result.out.find("Runtime error 004 at 0003:0000."), std::string::npos);
}

}  // namespace
}  // namespace quendle::test
