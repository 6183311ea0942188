// The run-time error numbers for system errors, the report's form, and the
// PC colours as terminal sequences.
#include <gtest/gtest.h>

#include <cerrno>

#include "export/console.h"
#include "export/run_error.h"

namespace quendle::exporter {
namespace {

// For ENOENT the flag chooses between 2 and 3, the numbers the programs report for a file and for
// a folder that does not exist. ENOTDIR gives 3 even without the flag.
TEST(RunErrorNumberTest, SystemErrorsMapToTheDosNumbers) {
    EXPECT_EQ(openErrorNumber(ENOENT, false), 2);
    EXPECT_EQ(openErrorNumber(ENOENT, true), 3);
    EXPECT_EQ(openErrorNumber(ENOTDIR, false), 3);
    EXPECT_EQ(openErrorNumber(EMFILE, false), 4);
    EXPECT_EQ(openErrorNumber(ENFILE, false), 4);
    for (int err : {EACCES, EPERM, EROFS}) {
        EXPECT_EQ(openErrorNumber(err, false), 5);
        EXPECT_EQ(createErrorNumber(err), 5);
    }
    // A file that does not exist yet is no obstacle to creating it, so here ENOENT points to the
    // folder.
    EXPECT_EQ(createErrorNumber(ENOENT), 3);
    EXPECT_EQ(createErrorNumber(ENOSPC), 101);
    EXPECT_EQ(readErrorNumber(EIO), 100);
    EXPECT_EQ(writeErrorNumber(ENOSPC), 101);
    EXPECT_EQ(writeErrorNumber(EIO), 101);
}

// The error number is decimal, padded to three digits. Step and record are hexadecimal with at
// least four: 42 becomes 002A, and 100000 becomes 186A0, five digits and not cut.
TEST(RunErrorReportTest, ThreeDigitNumberAndStepAndRecordInHexadecimal) {
    EXPECT_EQ(runtimeErrorReport(2, {Step::SourceOpen, 0}), "Runtime error 002 at 0002:0000.");
    EXPECT_EQ(runtimeErrorReport(160, {Step::RecordWrite, 42}), "Runtime error 160 at 0006:002A.");
    EXPECT_EQ(runtimeErrorReport(101, {Step::Close, 100000}), "Runtime error 101 at 0008:186A0.");
}

TEST(AnsiColourTest, PcColoursBecomeTheirTerminalColours) {
    struct Case {
        int pc;
        const char* foreground;
    };
    // The PC palette has blue at 1 and red at 4, the reverse of ANSI, so bits 0 and 2 change
    // places, and adding 8 selects the bright 90 range: 3 gives 36, and 12, which is 8 plus 4,
    // gives 91. Backgrounds swap the same way, counting from 40.
    for (Case c :
         {Case{0, "\x1b[30m"}, Case{1, "\x1b[34m"}, Case{2, "\x1b[32m"}, Case{3, "\x1b[36m"},
          Case{4, "\x1b[31m"}, Case{6, "\x1b[33m"}, Case{7, "\x1b[37m"}, Case{9, "\x1b[94m"},
          Case{10, "\x1b[92m"}, Case{11, "\x1b[96m"}, Case{12, "\x1b[91m"}, Case{14, "\x1b[93m"},
          Case{15, "\x1b[97m"}}) {
        EXPECT_EQ(ansiForeground(c.pc), c.foreground) << c.pc;
    }
    EXPECT_EQ(ansiBackground(0), "\x1b[40m");
    EXPECT_EQ(ansiBackground(1), "\x1b[44m");
    EXPECT_EQ(ansiBackground(4), "\x1b[41m");
}

}  // namespace
}  // namespace quendle::exporter
