// --help and --version, given alone to each installed program: the answer on
// standard output, exit 0, and nothing opened. Any other argument list keeps
// the program's own meaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

// A printer that leaves a mark when it is opened, so a program that reaches
// for the printer is seen doing so.
ProgramRun runIn(const TempDir& dir, std::vector<std::string> args) {
    ProgramRun run;
    run.cwd = dir.path();
    run.args = std::move(args);
    run.env = {{"QUENDLE_LPT1", "|touch PRINTER-OPENED"}};
    return run;
}

TEST(InfoRequest, EveryProgramAnswersAloneAndOpensNothing) {
    for (const std::string& program : installedPrograms()) {
        SCOPED_TRACE(program);
        TempDir dir;
        ProgramResult help = runProgram(program, runIn(dir, {"--help"}));
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: " + program + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(program + "(1)"), std::string::npos) << help.out;

        ProgramResult version = runProgram(program, runIn(dir, {"--version"}));
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.err, "");
        std::string package = program == "quendle" ? "" : " (quendle)";
        EXPECT_EQ(version.out, program + package + " " + QUENDLE_VERSION + "\n");

        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(InfoRequest, AnAnswerThatCannotBeWrittenFails) {
    ProgramRun run;
    run.args = {"--help"};
    run.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    EXPECT_EQ(runProgram("trunsel", run).status, 1);
}

// Only the exact option, alone, is a request: with another argument, or in
// the upper case the card manager hands its file names on in, it is a name.
TEST(InfoRequest, OtherwiseTheOptionIsAFileName) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{
             // No such card file: not packed.
             {"trunsel", {"--HELP"}, 1, "Processing --HELP\n"},
             {"trunsel", {"--help", "--version"}, 1, "Processing --help\n"},
             {"lorvent", {"--version", "OUT.TXT"}, 2, "Runtime error 002"},
             {"pindrel", {"--help", "--help"}, 0, "Command Line Parameter Error."},
         }) {
        SCOPED_TRACE(c.program + " " + c.args[0]);
        TempDir dir;
        ProgramResult result = runProgram(c.program, runIn(dir, c.args));
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "OUT.TXT"));
    }
}

}  // namespace
}  // namespace quendle::test
