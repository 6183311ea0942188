// Two card managers on one card file, each in its own terminal, with trunsel
// run beside them and a program that ignores the lock: the second manager
// browses only, the utility waits and gives up, and no card is lost or
// doubled whatever comes in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> searchPath() {
    return {"PATH=" + programPath("").string() + ":/usr/bin:/bin", "SHELL=/bin/sh", "PS1=SHELL> "};
}

// Alt-A with the fields of namedCard(name).
void addCard(TmuxSession& tmux, const std::string& name) {
    tmux.keys("M-a");
    const cardfile::CardRecord card = namedCard(name);
    for (cardfile::Field field : cardfile::kAllFields) {
        std::string_view text = cardfile::trimTrailingSpaces(card.field(field));
        if (!text.empty()) tmux.type(std::string(text));
        tmux.keys("Enter");
    }
}

TEST(TwoManagers, TheSecondBrowsesOnlyAndNoCardIsLostOrDoubled) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    TmuxSession first(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(first.waitFor("CARDS:  3")) << first.screen();

    TmuxSession second(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(second.waitFor("QUIL.DAT IN USE BY PID ")) << second.screen();
    EXPECT_NE(second.row(25).find(": READ ONLY - PRESS ANY KEY"), std::string::npos)
        << second.screen();
    second.keys("Space");
    ASSERT_TRUE(second.waitFor("CARDS:  3")) << second.screen();
    second.keys("M-a");
    ASSERT_TRUE(second.waitFor("DISK WRITE PROTECTED")) << second.screen();
    second.keys("Space");

    addCard(first, "DAVIS");
    ASSERT_TRUE(waitForFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK", "DAVIS"})));

    // trunsel by hand meets the first manager's lock and leaves the file.
    ProgramRun run;
    run.args = {"QUIL.DAT"};
    run.cwd = dir.path();
    ProgramResult pack = runProgram("trunsel", run);
    EXPECT_EQ(pack.status, 1);
    EXPECT_NE(pack.err.find("  Input file lock: in use by process "), std::string::npos) << pack.err;

    // From the first manager's own shell it may pack: the lock is let go meanwhile.
    first.keys("M-e");
    ASSERT_TRUE(first.waitFor("SHELL>")) << first.screen();
    first.type("trunsel QUIL.DAT; exit");
    first.keys("Enter");
    ASSERT_TRUE(first.waitFor("CARDS:  4")) << first.screen();

    // A program that ignores the lock puts a new file in place; the next
    // change is made to that file, not over it.
    writeFile(dir / "OTHER", cardFileBytes({"ADAMS", "BAKER", "BERTA", "CLARK", "DAVIS"}));
    fs::rename(dir / "OTHER", dir / "QUIL.DAT");
    addCard(first, "EVANS");
    const std::string expected =
        cardFileBytes({"ADAMS", "BAKER", "BERTA", "CLARK", "DAVIS", "EVANS"});
    ASSERT_TRUE(waitForFile(dir / "QUIL.DAT", expected)) << first.screen();

    second.keys("M-x");
    ASSERT_TRUE(second.waitFor("EXIT 0")) << second.screen();
    first.keys("M-x");
    // The listing both managers share went with the second: its removal
    // is reported.
    ASSERT_TRUE(first.waitFor("ERROR NUMBER  53")) << first.screen();
    first.keys("Space");
    ASSERT_TRUE(first.waitFor("EXIT 0")) << first.screen();
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), expected);
    EXPECT_FALSE(fs::exists(dir / ".QUIL.DAT.LCK"));
}

}  // namespace
}  // namespace quendle::test
