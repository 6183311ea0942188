// The real quendle in a pseudo-terminal under tmux: operating parameters that
// last across a restart, the reference screens giving the card back, and a
// printer failure told in full once the terminal is back, and a PDF printer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/manager/manager_harness.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

using namespace std::chrono_literals;

// Each test gets a directory of its own with two cards, ADAMS and BAKER. A skip in SetUp keeps the
// test body from running at all.
class DevicesInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    }

    // As a member it outlives the TmuxSession objects, which are local to the test bodies and work
    // in this directory.
    TempDir dir;
};

TEST_F(DevicesInTerminal, ParametersChangedOnTheFormAreThereAfterARestart) {
    // The four values stand in the order the form asks for them. The letters are typed small below
    // and are expected in the file as capitals.
    const std::string saved = "\"1\",\"T\",\"QUIL.DAT\",\"ATZ&F\"\r\n";
    {
        // The block ends the first session before the second one starts in the same directory, so
        // the new values can only come from what was saved there.
        TmuxSession tmux(dir.path());
        ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
        tmux.keys("C-o");
        // Each prompt is awaited before the next key, so that no key reaches a field that is not
        // yet on show.
        ASSERT_TRUE(tmux.waitFor("COM PORT <1-2> 1")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.waitFor("DIAL <P/T> P")) << tmux.screen();
        tmux.type("t");
        // The first Enter ends the dial field. The second passes over the card file name, which
        // therefore stays QUIL.DAT in the saved line.
        tmux.keys("Enter");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.waitFor("MODEM$ ATV1")) << tmux.screen();
        tmux.type("atz&f");
        tmux.keys("Enter");
        // The parameters must be on disk when the form ends, before the program is told to quit.
        ASSERT_TRUE(waitForFile(dir / "QUIL.PRM", saved)) << tmux.screen();
        tmux.keys("M-x");
        ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    }
    TmuxSession tmux(dir.path());
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("C-o");
    ASSERT_TRUE(tmux.waitFor("COM PORT <1-2> 1")) << tmux.screen();
    tmux.keys("Enter");
    // Before the change this field showed P, so T here proves that the saved file was read at the
    // start.
    EXPECT_TRUE(tmux.waitFor("DIAL <P/T> T")) << tmux.screen();
    tmux.keys("Enter");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.waitFor("MODEM$ ATZ&F")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(waitForFile(dir / "QUIL.PRM", saved)) << tmux.screen();
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(DevicesInTerminal, APrinterFailureIsNamedOnTheShellScreenAfterQuit) {
    // The printer is pointed at a path that does not exist, so opening it fails with the system's
    // "No such file or directory".
    TmuxSession tmux(dir.path(), 80, 25, {"QUENDLE_LPT1=/nonexistent/lp0"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("M-p");
    ASSERT_TRUE(tmux.waitFor("ERROR NUMBER  24  - PRESS ANY KEY")) << tmux.screen();
    // While the cards are on show only the error number may appear; the full text would spoil the
    // screen if it were written now.
    EXPECT_EQ(tmux.screen().find("printer /nonexistent/lp0"), std::string::npos)
        << "written over the card screen";
    // Answers the error report first, because M-x would otherwise be taken as its "any key" and
    // the program would not quit.
    tmux.keys("Space");
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    std::string shell = tmux.screen();
    std::size_t note = shell.find("printer /nonexistent/lp0: No such file or directory");
    EXPECT_NE(note, std::string::npos) << shell;
    // The text that stood on the shell screen before the start must still be there, above the
    // note. If it were gone, find would return npos, which is less than nothing, and the check
    // would fail.
    EXPECT_LT(shell.find("SHELL-BEFORE"), note) << shell;
}

TEST_F(DevicesInTerminal, EachPrintOnAPdfPrinterReplacesThePdf) {
    TmuxSession tmux(dir.path(), 80, 25, {"QUENDLE_LPT1=pdf:cards.pdf", "QUENDLE_PAPER=card"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("M-p");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(dir / "cards.pdf"); }));
    EXPECT_EQ(pdfPageCount(dir / "cards.pdf"), 1);
    // Two cards of 8 lines take two 13-line pages.
    tmux.keys("M-q");
    // Two pages also show that the file was replaced: adding to the first print would give 1 + 2 =
    // 3 pages.
    ASSERT_TRUE(waitUntil([&] { return pdfPageCount(dir / "cards.pdf") == 2; }));
    EXPECT_EQ(pdfLines(dir / "cards.pdf", 2).back(), "  NOTE ON BAKER");
    // Waits for the printing notice to leave the bottom row, so that the quit key comes after the
    // print is over.
    EXPECT_TRUE(waitUntil([&] { return tmux.row(25).find("PRINTING") == std::string::npos; }))
        << tmux.screen();
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(DevicesInTerminal, TheReferenceScreensShowTheirTablesAndAnyKeyBringsTheCardBack) {
    TmuxSession tmux(dir.path());
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    // Moves off the first card, so that a return to the card on show can be told from a jump back
    // to ADAMS.
    tmux.keys("Down");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();

    tmux.keys("M-i");
    ASSERT_TRUE(tmux.waitFor("PRESS ANY KEY")) << tmux.screen();
    std::string index = tmux.screen();
    // The state names are compared letter for letter with what the screen shows, so a change of
    // spelling in the table has to be made here too.
    EXPECT_NE(index.find("North Datkota"), std::string::npos) << index;
    EXPECT_NE(index.find("District of Columbia"), std::string::npos) << index;
    // The index must cover the card completely, with none of its address showing through. This
    // also makes the later wait for BAKER ROAD meaningful, since the text has to be drawn again.
    EXPECT_EQ(index.find("BAKER ROAD"), std::string::npos) << index;
    // Down closes the index and does not go on to the next card.
    tmux.keys("Down");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("BAKER"), std::string::npos) << tmux.screen();

    tmux.keys("M-t");
    ASSERT_TRUE(tmux.waitFor("INFORMATION: 1-(A.C.)-555-1212")) << tmux.screen();
    std::string table = tmux.screen();
    EXPECT_NE(table.find("NY Bufalo 716"), std::string::npos) << table;
    EXPECT_EQ(table.find("BAKER ROAD"), std::string::npos) << table;
    // An ordinary letter this time, where the index was closed with a key that is also a command.
    tmux.keys("x");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("BAKER"), std::string::npos) << tmux.screen();
    // Nothing of the table may remain around the card once it is back.
    EXPECT_EQ(tmux.screen().find("Bufalo"), std::string::npos) << tmux.screen();

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

}  // namespace
}  // namespace quendle::test
