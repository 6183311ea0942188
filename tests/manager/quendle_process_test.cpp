// The real quendle: without a terminal, and in a pseudo-terminal under tmux
// for a short journey (start, browse, quit, and the shell's screen is back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

TEST(QuendleProcess, WithoutATerminalSaysSoAndFails) {
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS"}));
    ProgramRun run;
    run.cwd = dir.path();
    ProgramResult result = runProgram("quendle", run);
    EXPECT_NE(result.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the program's name.
    EXPECT_EQ(result.err.rfind("quendle: ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"ADAMS"}));
}

// The program runs in a process of its own, so each key is followed by a wait for its effect on
// the screen before the next check or key.
TEST(QuendleInTerminal, BrowsesAndQuitsBackToTheShellScreen) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    TmuxSession tmux(dir.path(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("ADAMS"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.row(13).find("BAKER"), std::string::npos) << tmux.screen();
    // The listing exists while the program runs and must be gone after the quit below.
    EXPECT_TRUE(std::filesystem::exists(dir / "QUILFILE"));

    // From the first of three cards, Up goes round to the last. The wait is for the address,
    // because a name alone may belong to a card further back, as BAKER on row 13 does.
    tmux.keys("Up");
    ASSERT_TRUE(tmux.waitFor("CLARK ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("CLARK"), std::string::npos) << tmux.screen();

    // Alt-H hides the help panel (its texts in blue on blue), and shows it again.
    auto helpRow = [&] {
        // Taken with its colours: hidden text is still on the screen, so a plain capture would
        // look the same before and after Alt-H.
        std::string screen = tmux.screenWithColours();
        std::size_t at = screen.find("A= Add Card");
        // Starts 20 characters ahead of the label to take in the colour codes before it. Without
        // the label the first 40 characters are compared instead.
        return screen.substr(at == std::string::npos ? 0 : at - 20, 40);
    };
    // The reference for both waits: the first Alt-H must make the row differ from it, the second
    // must bring back exactly this text.
    std::string shown = helpRow();
    tmux.keys("M-h");
    ASSERT_TRUE(waitUntil([&] { return helpRow() != shown; })) << tmux.screenWithColours();
    tmux.keys("M-h");
    ASSERT_TRUE(waitUntil([&] { return helpRow() == shown; })) << tmux.screenWithColours();

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    std::string shell = tmux.screen();
    EXPECT_NE(shell.find("SHELL-BEFORE"), std::string::npos) << shell;
    EXPECT_EQ(shell.find("CARDS:"), std::string::npos) << shell;
    EXPECT_FALSE(std::filesystem::exists(dir / "QUILFILE"));
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
}

// Traces the calls that force data to disk through a whole run from start to quit, and expects
// none.
TEST(QuendleInTerminal, StartUpAndQuitWaitForNoDiskFlush) {
    if (!haveTmux() || !straceUsable()) GTEST_SKIP() << "needs tmux and strace";
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS"}));
    const std::string trace = (dir / "syncs").string();
    // Leak detection is turned off because LeakSanitizer does not work under ptrace, which strace
    // uses. With -qq strace leaves out its own notes on processes ending, so a run without a flush
    // gives an empty trace; -f takes in threads and child processes too.
    TmuxSession tmux(dir.path(), 80, 25, {"ASAN_OPTIONS=detect_leaks=0"}, {"quendle"},
                     {"strace", "-f", "-qq", "-o", trace, "-e",
                      "trace=fsync,fdatasync,sync,syncfs,sync_file_range,msync"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  1")) << tmux.screen();
    EXPECT_TRUE(std::filesystem::exists(dir / "QUILFILE"));
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    EXPECT_EQ(readFile(trace), "");
}

// The first screen, its status line included, goes out in a few writes (it
// once took some seventy, one after every cursor move), and the terminal's
// colour palette is not reset on the way.
TEST(QuendleInTerminal, TheFirstScreenGoesOutInAFewWrites) {
    if (!haveTmux() || !straceUsable()) GTEST_SKIP() << "needs tmux and strace";
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    const std::string trace = (dir / "writes").string();
    // By default strace cuts strings to 32 characters. The large -s keeps the written text whole,
    // which the search for the palette reset depends on.
    TmuxSession tmux(dir.path(), 80, 25, {"ASAN_OPTIONS=detect_leaks=0"}, {"quendle"},
                     {"strace", "-qq", "-s", "65536", "-o", trace, "-e", "trace=write"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    // Read before Alt-X is sent, so the writes that restore the shell's screen are not counted.
    std::string writes = readFile(trace);
    std::size_t toTerminal = 0;
    // Each match is one write to standard output. The step after a match moves past it; without
    // that the same one would be found for ever.
    for (std::size_t at = 0; (at = writes.find("write(1, ", at)) != std::string::npos; ++at) {
        ++toTerminal;
    }
    // Guards the upper limit: with no write found at all, the limit would pass without having
    // measured anything.
    EXPECT_GE(toTerminal, 1u) << writes;
    EXPECT_LE(toTerminal, 8u) << writes;  // a clock tick may add one
    // The trace shows the escape byte as a backslash and the digits 33, so the text searched for
    // holds those characters and not the byte. Escape ] 104 is the request that resets the
    // palette.
    EXPECT_EQ(writes.find("\\33]104"), std::string::npos) << "palette reset:\n" << writes;
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

// Only the width falls short here, 70 columns with the full 25 rows. The refusal must come before
// a card file is created.
TEST(QuendleInTerminal, RefusesATerminalSmallerThan80By25) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    TmuxSession tmux(dir.path(), 70, 25);
    ASSERT_TRUE(tmux.waitFor("EXIT 1")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("quendle: "), std::string::npos) << tmux.screen();
    EXPECT_FALSE(std::filesystem::exists(dir / "QUIL.DAT"));
}

// A directory that cannot be worked in is refused before the terminal is
// touched, with nothing created anywhere.
TEST(QuendleProcess, RefusesADirectoryItCannotEnter) {
    TempDir dir;
    writeFile(dir / "PLAIN.TXT", "not a directory");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string missing = (dir / "missing").string();
    const std::string plain = (dir / "PLAIN.TXT").string();
    // The third row names a good directory twice: the number of arguments alone must bring the
    // usage line. The messages are compared whole, so nothing more may appear on the error output.
    for (const Case& c : std::vector<Case>{
             {{missing}, "quendle: " + missing + ": No such file or directory\n"},
             {{plain}, "quendle: " + plain + ": Not a directory\n"},
             {{dir.path().string(), dir.path().string()}, "Usage: quendle [DIRECTORY]\n"},
         }) {
        ProgramRun run;
        run.cwd = dir.path();
        run.args = c.args;
        ProgramResult result = runProgram("quendle", run);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // The program was started in this directory, so files would turn up here if it had carried on
    // after a failed change of directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "QUIL.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "QUILFILE"));
}

// Started in one directory and given another: the cards and the listing must be those of the
// second, and the first must still be empty at the end.
TEST(QuendleInTerminal, WorksInTheDirectoryNamed) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir start;
    TempDir cards;
    writeFile(cards / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    TmuxSession tmux(start.path(), 80, 25, {}, {"quendle", cards.path().string()});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("ADAMS"), std::string::npos) << tmux.screen();
    EXPECT_TRUE(std::filesystem::exists(cards / "QUILFILE"));
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    EXPECT_TRUE(std::filesystem::is_empty(start.path()));
    EXPECT_FALSE(std::filesystem::exists(cards / "QUILFILE"));
}

}  // namespace
}  // namespace quendle::test
