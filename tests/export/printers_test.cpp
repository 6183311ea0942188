// pindrel and obbelin as processes, printing to LPT1 as QUENDLE_LPT1 names
// it: a file, a failing device, or a command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

const std::string kSmith =
    card({"SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD", "IL", "217-555-0100", "", "NOTE"});
// A card with "~" as its name and its other fields empty. The programs print it like any other
// record, and the empty city and state leave just ", " on their line.
const std::string kDeleted = card({"~"});

std::string printing(std::string_view source) {
    return crlf({"    Printing Quendle file " + std::string(source) + ".  ", ""});
}

// Thirteen lines, as many as a record takes, so the records after it begin at the same place on
// their cards.
const std::string kCardHeader =
    crlf({"", "These cards were printed using ", "          Pindrel", "", "", "",
          "** The source file was CARDS.DAT **", "", "", "", "", "", ""});
const std::string kSmithCard =
    crlf({"", "SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD, IL", "217-555-0100", "", "",
          "\x0F"
          "NOTE",
          "\x12", "", "", "", ""});
// Six lines, the height of one label record, for the same reason as the thirteen of kCardHeader.
const std::string kLabelHeader =
    crlf({"", "These labels were printed using ", "          Obbelin", "",
          "\x0F"
          "Source File: CARDS.DAT",
          "\x12"});

class PrinterProgramTest : public ::testing::Test {
protected:
    // The earlier job is 13 bytes, 11 characters and CR LF, and printed() skips exactly that many,
    // so change the two together. A printer file shorter than 13 bytes makes substr throw
    // std::out_of_range.
    void SetUp() override { writeFile(printer_, "EARLIER JOB\r\n"); }

    ProgramResult print(const std::string& program, std::vector<std::string> args) {
        return runProgram(program, printTo(dir_.path(), printer_.string(), std::move(args)));
    }
    // What this run printed, after what the printer file held before.
    std::string printed() const { return readFile(printer_).substr(13); }

    TempDir dir_;
    fs::path printer_ = dir_ / "lpt1.out";
};

TEST_F(PrinterProgramTest, PindrelPrintsAHeaderCardAndThirteenLinesPerRecord) {
    writeFile(dir_ / "CARDS.DAT", kSmith + kDeleted);
    ProgramResult result = print("pindrel", {"CARDS.DAT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, titleScreen("pindrel") + printing("CARDS.DAT") + kPrintComplete);
    EXPECT_EQ(printed(), kCardHeader + kSmithCard +
                             crlf({"", "~", "", ", ", "", "", "", "\x0F", "\x12", "", "", "", ""}));
}

TEST_F(PrinterProgramTest, ObbelinPrintsAHeaderLabelAndSixLinesPerRecord) {
    writeFile(dir_ / "CARDS.DAT", kSmith + kDeleted);
    ProgramResult result = print("obbelin", {"CARDS.DAT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, titleScreen("obbelin") + printing("CARDS.DAT") + kPrintComplete);
    EXPECT_EQ(printed(), kLabelHeader +
                             crlf({"", "SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD, IL", "", ""}) +
                             crlf({"", "~", "", ", ", "", ""}));
}

TEST_F(PrinterProgramTest, AnEmptySourcePrintsOnlyTheHeader) {
    writeFile(dir_ / "CARDS.DAT", "");
    EXPECT_EQ(print("pindrel", {"CARDS.DAT"}).status, 0);
    EXPECT_EQ(printed(), kCardHeader);
    // Printing appends, so the file is reset here; otherwise printed() would return Pindrel's
    // header ahead of Obbelin's.
    writeFile(printer_, "EARLIER JOB\r\n");
    EXPECT_EQ(print("obbelin", {"CARDS.DAT"}).status, 0);
    EXPECT_EQ(printed(), kLabelHeader);
}

TEST_F(PrinterProgramTest, NotExactlyOneArgumentIsAParameterErrorAndPrintsNothing) {
    const std::string error = crlf({"Command Line Parameter Error. ",
                                    "You must specify one source file. ", "Print Job Aborted. "});
    for (const std::string program : {"pindrel", "obbelin"}) {
        for (const auto& args :
             {std::vector<std::string>{}, std::vector<std::string>{"A.DAT", "B.DAT"}}) {
            ProgramResult result = print(program, args);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, titleScreen(program) + error);
            // Holds after each of the four runs, so the printer file needs no reset inside the
            // loop.
            EXPECT_EQ(printed(), "");
        }
    }
}

TEST_F(PrinterProgramTest, AParameterErrorEndsWithZeroWhateverAPrintCommandMakesOfNoJob) {
    // A spooler refuses an empty job, as lp does; nothing was to be printed.
    ProgramResult result =
        runProgram("pindrel", printTo(dir_.path(), "|cat > spooled.out; exit 1", {}));
    // With a job to print, a command that exits with 1 gives error 160, as PrinterFailureTest
    // expects. Here its status must not replace the 0 of the parameter error.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, titleScreen("pindrel") +
                              crlf({"Command Line Parameter Error. ",
                                    "You must specify one source file. ", "Print Job Aborted. "}));
    EXPECT_EQ(readFile(dir_ / "spooled.out"), "");
}

TEST_F(PrinterProgramTest, PipePrinterRunsTheCommand) {
    writeFile(dir_ / "CARDS.DAT", kDeleted);
    ProgramResult result =
        runProgram("obbelin", printTo(dir_.path(), "|cat > spooled.out", {"CARDS.DAT"}));
    EXPECT_EQ(result.status, 0) << result.out;
    // The command's relative file name ends up in dir_, because the program and the command it
    // starts run there.
    EXPECT_EQ(readFile(dir_ / "spooled.out"), kLabelHeader + crlf({"", "~", "", ", ", "", ""}));
}

// A printer that fails: a run-time error of the 150 range, no completion,
// and a line on standard error naming the printer and the cause.
struct PrinterFailure {
    const char* what;
    // The target given to the program, which comes back word for word in the line on standard
    // error.
    std::string printer;
    // The last line on the screen without its CR LF; the expected exit status is read out of it.
    std::string report;
    std::string note;
};
void PrintTo(const PrinterFailure& c, std::ostream* os) {
    *os << c.what;
}

class PrinterFailureTest : public ::testing::TestWithParam<PrinterFailure> {};

void expectDeviceError(const ProgramResult& result, const PrinterFailure& c) {
    std::string report = crlf({c.report});
    // "Runtime error " is 14 characters long, so the three characters from index 14 are the
    // number: 152 in "Runtime error 152 at 0001:0000.".
    EXPECT_EQ(result.status, std::stoi(c.report.substr(14, 3)));
    // With output shorter than the report, the unsigned subtraction below would wrap round.
    // ASSERT_GE leaves just this helper, so the calling test goes on.
    ASSERT_GE(result.out.size(), report.size());
    EXPECT_EQ(result.out.substr(result.out.size() - report.size()), report) << result.out;
    EXPECT_EQ(result.out.find("Complete."), std::string::npos);
    EXPECT_EQ(result.err, "printer " + c.printer + ": " + c.note + "\n");
}

TEST_P(PrinterFailureTest, StopsWithTheDeviceError) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kSmith);
    for (const std::string program : {"pindrel", "obbelin"}) {
        SCOPED_TRACE(program);
        expectDeviceError(
            runProgram(program, printTo(dir.path(), GetParam().printer, {"CARDS.DAT"})),
            GetParam());
    }
}

// The position tells how far the run came. An unreachable printer fails at step 1. /dev/full opens
// and refuses the first write, the header, at step 4 with no record counted. A command that has
// read its whole input shows its failure at step 8, the close, with one record printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailureTest,
    ::testing::Values(
        PrinterFailure{"unreachable", "/nonexistent/lp0", "Runtime error 152 at 0001:0000.",
                       "No such file or directory"},
        PrinterFailure{"out of paper", "/dev/full", "Runtime error 159 at 0004:0000.",
                       "No space left on device"},
        PrinterFailure{"command fails", "|cat > /dev/null; false",
                       "Runtime error 160 at 0008:0001.", "command exited with status 1"},
        PrinterFailure{"command exits 3", "|cat > /dev/null; exit 3",
                       "Runtime error 160 at 0008:0001.", "command exited with status 3"}),
    [](const auto& c) { return caseName(c.param.what); });

TEST(PrinterHangTest, AFifoNobodyReadsIsNotReadyBeforeTheTitle) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kSmith);
    const std::string fifo = (dir / "lp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string program : {"pindrel", "obbelin"}) {
        SCOPED_TRACE(program);
        ProgramResult result = runProgram(program, printTo(dir.path(), fifo, {"CARDS.DAT"}));
        expectDeviceError(
            result, {"", fifo, "Runtime error 152 at 0001:0000.", "No such device or address"});
        // The report is the whole output: the printer is opened before the title goes to the
        // screen. An open that waited for a reader would hang the run.
        EXPECT_EQ(result.out, crlf({"Runtime error 152 at 0001:0000."}));
    }
}

TEST(PrinterHangTest, ACommandThatNeverReadsIsNotReadyAfterTheStallLimit) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kSmith);
    auto start = std::chrono::steady_clock::now();
    // The header and one card fit in the pipe, so the writes succeed and the stall shows at the
    // close, hence step 8 and record 1. The first member stays empty because expectDeviceError
    // does not read it.
    expectDeviceError(runProgram("pindrel", printTo(dir.path(), "|sleep 30", {"CARDS.DAT"})),
                      {"", "|sleep 30", "Runtime error 152 at 0008:0001.", "took nothing for 5 s"});
    // 15 s lies between the 5 s limit and the 30 s the command would take by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// The -P option confines strace to calls on the printer's path, so writes to the screen are
// neither counted nor failed, and when=3 lets the header and the first card through. The count
// relies on one write for the header and one for each card.
TEST(PrinterFaultTest, WriteFaultMidRunKeepsWhatWasPrinted) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kSmith + kDeleted);
    writeFile(dir / "lpt1.out", "");
    const std::string printer = (dir / "lpt1.out").string();
    // The third write to the printer (the second card) fails as a jammed
    // printer's does.
    ProgramResult result =
        runProgram("pindrel", underStrace(printTo(dir.path(), printer, {"CARDS.DAT"}),
                                          {"-P", printer, "-e", "inject=write:error=EIO:when=3"}));
    EXPECT_EQ(result.status, 160) << result.out << result.err;
    // Step 6 is the writing of a record, and 2 is the record that was being printed.
    EXPECT_NE(result.out.find("Runtime error 160 at 0006:0002."), std::string::npos);
    EXPECT_EQ(readFile(dir / "lpt1.out"), kCardHeader + kSmithCard);
}

}  // namespace
}  // namespace quendle::test
