// The printer device LPT1: where QUENDLE_LPT1 sends it, and how its failures
// are reported.
#include "platform/devices/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "export/run_error.h"
#include "platform/os/error.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::caseName;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Clears the variable before and after each test, so a target from the user's shell or an earlier
// test cannot choose the printer of the next one.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override { ::unsetenv("QUENDLE_LPT1"); }
    void TearDown() override { ::unsetenv("QUENDLE_LPT1"); }

    TempDir dir_;
};

TEST_F(PrinterTest, TargetComesFromTheEnvironmentWithTheParallelPortAsDefault) {
    EXPECT_EQ(printerTarget(), "/dev/lp0");
    ::setenv("QUENDLE_LPT1", "", 1);
    EXPECT_EQ(printerTarget(), "/dev/lp0");
    ::setenv("QUENDLE_LPT1", "|lp -o raw", 1);
    EXPECT_EQ(printerTarget(), "|lp -o raw");
}

TEST_F(PrinterTest, FileIsAppendedToAndEachWriteArrivesAtOnce) {
    writeFile(dir_ / "lpt", "before\r\n");
    ::setenv("QUENDLE_LPT1", (dir_ / "lpt").c_str(), 1);
    Printer printer;
    printer.write("line 1\r\n");
    // Read while the printer is still open: text held back in a buffer would be absent here.
    EXPECT_EQ(readFile(dir_ / "lpt"), "before\r\nline 1\r\n");
    // The literal is split because a hex escape takes in as many hex digits as follow it: written
    // together, "\x0Fc" would become one byte and swallow the c of "condensed".
    printer.write(
        "\x0F"
        "condensed\r\n");
    printer.close();
    EXPECT_EQ(readFile(dir_ / "lpt"),
              "before\r\nline 1\r\n\x0F"
              "condensed\r\n");
}

TEST_F(PrinterTest, PipeFeedsTheCommand) {
    Printer printer("|cat > '" + (dir_ / "spooled").string() + "'");
    printer.write("one\r\n");
    printer.write("two\r\n");
    printer.close();
    EXPECT_EQ(readFile(dir_ / "spooled"), "one\r\ntwo\r\n");
}

TEST_F(PrinterTest, PipeCommandGetsSigpipeBackEvenWhenTheProgramIgnoresIt) {
    ::signal(SIGPIPE, SIG_IGN);
    // An ignored signal stays ignored across exec, so the command would inherit SIG_IGN unless the
    // printer restores the default. grep copies the command's own mask to the file. Nothing is
    // written to the printer, so the input that grep leaves alone is no fault.
    Printer printer("|grep SigIgn /proc/self/status > '" + (dir_ / "signals").string() + "'");
    printer.close();
    std::string line = readFile(dir_ / "signals");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    // The hexadecimal mask follows the seven characters of "SigIgn:", and bit n-1 stands for
    // signal n. SIGPIPE is 13 on Linux, so a mask of 1000 would mean it is still ignored.
    unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

// The failure, the card manager's code and errno, and the utilities' number.
struct FailureCase {
    const char* what;
    std::string target;
    bool atOpen;  // else at the first write or at close
    int code;
    int sysErrno;
    int runtimeError;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class PrinterFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PrinterFailureTest, ThrowsThePrinterCode) {
    const FailureCase& c = GetParam();
    try {
        Printer printer(c.target);
        // Reached when the constructor returned, which ends a case that had to fail at opening.
        // The macro returns from the test and does not throw, so the catch block is not entered.
        ASSERT_FALSE(c.atOpen) << "opened";
        printer.write("card\r\n");
        printer.close();
        FAIL() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), c.code) << e.what();
        EXPECT_EQ(e.sysErrno(), c.sysErrno) << e.what();
        EXPECT_EQ(exporter::deviceErrorNumber(e.code()), c.runtimeError);
    }
}

// The commands that exit with an error first drain their input with cat, so the status is the
// fault and not an unread job. Of the six bytes of "card\r\n", sleep leaves six and head leaves
// four, which is a fault although both exit with 0. /dev/full opens normally and refuses the write
// with ENOSPC.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailureTest,
    ::testing::Values(
        FailureCase{"missing device", "/nonexistent/lp0", true, code::kDeviceTimeout, ENOENT, 152},
        FailureCase{"a directory", "/", true, code::kDeviceTimeout, EISDIR, 152},
        FailureCase{"out of paper", "/dev/full", false, code::kOutOfPaper, ENOSPC, 159},
        FailureCase{"command fails", "|cat >/dev/null; false", false, code::kDeviceFault, EIO, 160},
        FailureCase{"command exits 3", "|cat >/dev/null; exit 3", false, code::kDeviceFault, EIO,
                    160},
        FailureCase{"command not found", "|cat >/dev/null; no-such-printer-command 2>/dev/null",
                    false, code::kDeviceFault, EIO, 160},
        FailureCase{"command reads nothing", "|sleep 0.1", false, code::kDeviceFault, EIO, 160},
        FailureCase{"command reads part", "|head -c 2 >/dev/null", false, code::kDeviceFault, EIO,
                    160}),
    [](const auto& c) { return caseName(c.param.what); });

TEST_F(PrinterTest, AFailureNamesThePrinterAndTheCause) {
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/lp0", "printer /nonexistent/lp0: No such file or directory"},
        {"|sleep 0.1", "printer |sleep 0.1: command ended without reading 6 bytes of the job"},
        {"|cat >/dev/null; exit 3",
         "printer |cat >/dev/null; exit 3: command exited with status 3"},
    };
    for (const auto& [target, text] : cases) {
        try {
            Printer printer(target);
            printer.write("card\r\n");
            printer.close();
            ADD_FAILURE() << target << ": no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

TEST_F(PrinterTest, AFifoNobodyReadsIsNotReadyAtOnce) {
    fs::path fifo = dir_ / "lp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        // A plain open of a FIFO for writing waits until a reader comes. A non-blocking one fails
        // at once with ENXIO, the errno expected below.
        Printer printer(fifo.string());
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceTimeout);
        EXPECT_EQ(e.sysErrno(), ENXIO);
    }
}

// A printer that takes no byte, or a command that does not end, for the
// stall limit is not ready; a stalled command is stopped.
struct StallCase {
    const char* what;
    std::string command;  // writes its process id to the file "pid"
    std::string text;
};

TEST_F(PrinterTest, APrinterThatStallsIsNotReadyWithinTheLimit) {
    const std::chrono::milliseconds limit{300};
    // exec lets sleep take over the shell's process id, so the file "pid" names sleep in the first
    // case and the shell in the second.
    const StallCase cases[] = {
        {"reads nothing", "exec sleep 30", "took nothing for 300 ms"},
        {"reads everything but does not end", "cat >/dev/null; sleep 30",
         "did not end within 300 ms of its input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path pidFile = dir_ / "pid";
        auto start = std::chrono::steady_clock::now();
        try {
            Printer printer("|echo $$ > '" + pidFile.string() + "'; " + c.command,
                            CommandOutput::Shared, limit);
            printer.write("card\r\n");
            printer.close();
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::kDeviceTimeout);
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        pid_t pid = std::stoi(readFile(pidFile));
        // Signal 0 sends nothing and just tests whether the process exists. An ended child that
        // nobody has waited for still exists, so the printer must both stop the command and reap
        // it.
        EXPECT_NE(::kill(pid, 0), 0) << "the command still runs";
    }
}

TEST_F(PrinterTest, AFifoWhoseReaderStopsReadingTimesOut) {
    fs::path fifo = dir_ / "lp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The open read end lets the printer's own open succeed, and O_NONBLOCK keeps this call from
    // waiting for a writer.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, never read
    ASSERT_GE(reader, 0);
    Printer printer(fifo.string(), CommandOutput::Shared, std::chrono::milliseconds{200});
    try {
        // 1 MiB is more than the 64 KiB a pipe holds by default on Linux, so the write has to wait
        // for the reader.
        printer.write(std::string(1 << 20, 'x'));
        ADD_FAILURE() << "the writes succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceTimeout);
        EXPECT_EQ(exporter::deviceErrorNumber(e.code()), 152);
    }
    ::close(reader);
}

TEST_F(PrinterTest, ACommandThatReadsWithPausesShorterThanTheLimitPrintsEverything) {
    // Each pause is under the limit, all of them together over it.
    fs::path out = dir_ / "spooled";
    // Three pauses of 0.4 s make 1.2 s against a limit of 1 s, so the limit has to start afresh
    // when bytes are taken.
    Printer printer("|{ sleep 0.4; head -c 65536; sleep 0.4; head -c 65536; sleep 0.4; cat; } > '" +
                        out.string() + "'",
                    CommandOutput::Shared, std::chrono::milliseconds{1000});
    // 200 KiB is 204800 bytes: each head takes 65536 and cat the last 73728. That is more than the
    // pipe holds by default, so the writer has to wait during the pauses.
    const std::string job(200 * 1024, 'x');
    printer.write(job);
    printer.close();
    EXPECT_EQ(readFile(out), job);
}

TEST(PrinterRuntimeErrorTest, OtherDeviceCodesMapToTheirRuntimeErrors) {
    EXPECT_EQ(exporter::deviceErrorNumber(code::kDeviceUnavailable), 152);
    EXPECT_EQ(exporter::deviceErrorNumber(code::kDeviceIoError), 160);
}

TEST_F(PrinterTest, CommandThatStopsReadingIsAWriteFault) {
    Printer printer("|exec 0<&-");
    try {
        const std::string block(64 * 1024, 'x');
        // The shell closes its input and ends, but the first blocks may already be in the pipe by
        // then. 64 blocks of 64 KiB make 4 MiB, beyond the pipe's default capacity, so a later
        // write meets the closed end. EPIPE can be reported only if SIGPIPE does not end the
        // program first.
        for (int i = 0; i < 64; ++i) printer.write(block);
        FAIL() << "the writes succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceFault);
        EXPECT_EQ(e.sysErrno(), EPIPE);
    }
}

}  // namespace
}  // namespace quendle::platform
