// The printer device LPT1: where QUENDLE_LPT1 sends it, and how its failures
// are reported.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

using test::caseName;
using test::readFile;
using test::TempDir;
using test::writeFile;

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
    EXPECT_EQ(readFile(dir_ / "lpt"), "before\r\nline 1\r\n");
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
    Printer printer("|grep SigIgn /proc/self/status > '" + (dir_ / "signals").string() + "'");
    printer.close();
    std::string line = readFile(dir_ / "signals");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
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
        ASSERT_FALSE(c.atOpen) << "opened";
        printer.write("card\r\n");
        printer.close();
        FAIL() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), c.code) << e.what();
        EXPECT_EQ(e.sysErrno(), c.sysErrno) << e.what();
        EXPECT_EQ(deviceRuntimeError(e.code()), c.runtimeError);
    }
}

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
                    false, code::kDeviceFault, EIO, 160}),
    [](const auto& c) { return caseName(c.param.what); });

TEST(PrinterRuntimeErrorTest, OtherDeviceCodesMapToTheirRuntimeErrors) {
    EXPECT_EQ(deviceRuntimeError(code::kDeviceUnavailable), 152);
    EXPECT_EQ(deviceRuntimeError(code::kDeviceIoError), 160);
}

TEST_F(PrinterTest, CommandThatStopsReadingIsAWriteFault) {
    Printer printer("|exec 0<&-");
    try {
        const std::string block(64 * 1024, 'x');
        for (int i = 0; i < 64; ++i) printer.write(block);
        FAIL() << "the writes succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceFault);
        EXPECT_EQ(e.sysErrno(), EPIPE);
    }
}

}  // namespace
}  // namespace quendle::platform
