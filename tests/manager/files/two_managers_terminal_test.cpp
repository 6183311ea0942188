// A card file shared while card managers keep it open, each in its own
// terminal: the utilities and cardport change it meanwhile, and two managers
// change it in turn. Each manager shows the others' changes with no key
// pressed, and no card is lost or doubled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/manager/files/manager_keys.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One idle tick of a second, with room for a busy machine.
constexpr std::chrono::milliseconds kShownWithin{3000};

// Modify on the card on show: its name becomes `name`, the rest stays.
void renameCardOnShow(TmuxSession& tmux, const std::string& name) {
    tmux.keys("M-m");
    tmux.type(name);
    for (std::size_t i = 0; i < cardfile::kFieldCount; ++i) tmux.keys("Enter");
}

// namedCard(name) with the name `renamed`, as Modify leaves it.
std::string renamedCard(const std::string& name, const std::string& renamed) {
    cardfile::CardRecord card = namedCard(name);
    card.setField(cardfile::Field::Name, renamed);
    return std::string(card.bytes());
}

// Whether the screen shows `text` within kShownWithin of now.
bool showsSoon(TmuxSession& tmux, const std::string& text) {
    const auto start = Clock::now();
    return tmux.waitFor(text) && Clock::now() - start <= kShownWithin;
}

ProgramResult runIn(const TempDir& dir, const std::string& program, std::vector<std::string> args) {
    ProgramRun run;
    run.args = std::move(args);
    run.cwd = dir.path();
    return runProgram(program, run);
}

TEST(SharedCardFile, UtilitiesChangeAnOpenFileAndTheManagerShowsItWithNoKey) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    // The deleted card "~" goes with the pack.
    writeFile(dir / "QUIL.DAT", cardFileBytes({"BAKER", "CLARK", "DAVIS", "~"}));
    TmuxSession manager(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(manager.waitFor("CARDS:  4")) << manager.screen();
    // Open and idle, the manager holds no lock.
    EXPECT_FALSE(fs::exists(dir / ".QUIL.DAT.LCK"));
    // The deleted card is the third behind BAKER, on row 9.
    ASSERT_NE(manager.row(9).find('~'), std::string::npos) << manager.screen();

    ProgramResult pack = runIn(dir, "trunsel", {"QUIL.DAT"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_TRUE(showsSoon(manager, "CARDS:  3")) << manager.screen();
    // Its name goes with it: two cards are behind BAKER now.
    EXPECT_EQ(manager.row(9).find('~'), std::string::npos) << manager.screen();

    writeFile(dir / "new.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ADAMS\r\nN:ADAMS;;;;\r\n"
              "TEL:555-0100\r\nEND:VCARD\r\n");
    ProgramResult import = runIn(dir, "cardport", {"import", "new.vcf", "QUIL.DAT"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_TRUE(showsSoon(manager, "CARDS:  4")) << manager.screen();
    // BAKER was on show and stays on show, now as card 2, ADAMS behind.
    const std::string front = manager.row(15);
    const std::size_t baker = front.find("BAKER");
    ASSERT_NE(baker, std::string::npos) << manager.screen();
    EXPECT_EQ(cardfile::trimTrailingSpaces(front.substr(baker + 30, 4)), "   2") << front;
    EXPECT_NE(manager.screen().find("ADAMS"), std::string::npos) << manager.screen();

    // The manager's own change goes to the file as the others left it.
    addCard(manager, "EVANS");
    EXPECT_TRUE(manager.waitFor("CARDS:  5")) << manager.screen();
    const std::string cards = readFile(dir / "QUIL.DAT");
    ASSERT_EQ(cards.size(), 5 * cardfile::kRecordSize);
    EXPECT_EQ(cards.substr(cardfile::kRecordSize),
              cardFileBytes({"BAKER", "CLARK", "DAVIS", "EVANS"}));
    manager.keys("M-x");
    EXPECT_TRUE(manager.waitFor("EXIT 0")) << manager.screen();
    EXPECT_FALSE(fs::exists(dir / ".QUIL.DAT.LCK"));
}

TEST(SharedCardFile, TwoManagersChangeOneFileInTurnAndNoCardIsLostOrDoubled) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    const fs::path file = dir / "QUIL.DAT";
    writeFile(file, cardFileBytes({"MIDDLE"}));
    TmuxSession first(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(first.waitFor("CARDS:  1")) << first.screen();
    TmuxSession second(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(second.waitFor("CARDS:  1")) << second.screen();

    addCard(first, "FIRST ONE");
    ASSERT_TRUE(waitForFile(file, cardFileBytes({"FIRST ONE", "MIDDLE"}))) << first.screen();
    EXPECT_TRUE(showsSoon(second, "CARDS:  2")) << second.screen();
    addCard(second, "SECOND ONE");
    ASSERT_TRUE(waitForFile(file, cardFileBytes({"FIRST ONE", "MIDDLE", "SECOND ONE"})))
        << second.screen();
    ASSERT_TRUE(showsSoon(first, "CARDS:  3")) << first.screen();

    // Each modifies the card it added, still on show though the file changed.
    renameCardOnShow(first, "ALPHA");
    const std::string alpha = renamedCard("FIRST ONE", "ALPHA");
    ASSERT_TRUE(waitForFile(file, alpha + cardFileBytes({"MIDDLE", "SECOND ONE"})))
        << first.screen();
    // The second begins its Modify, and the first adds a card before it ends:
    // the card on show when it began is the one changed.
    ASSERT_TRUE(showsSoon(second, "ALPHA")) << second.screen();
    second.keys("M-m");
    second.type("OMEGA");
    addCard(first, "FIRST TWO");
    ASSERT_TRUE(waitForFile(file, alpha + cardFileBytes({"FIRST TWO", "MIDDLE", "SECOND ONE"})))
        << first.screen();
    for (std::size_t i = 0; i < cardfile::kFieldCount; ++i) second.keys("Enter");
    const std::string omega = renamedCard("SECOND ONE", "OMEGA");
    ASSERT_TRUE(waitForFile(file, alpha + cardFileBytes({"FIRST TWO", "MIDDLE"}) + omega))
        << second.screen();
    addCard(second, "SECOND TWO");
    const std::string expected =
        alpha + cardFileBytes({"FIRST TWO", "MIDDLE"}) + omega + cardFileBytes({"SECOND TWO"});
    ASSERT_TRUE(waitForFile(file, expected)) << second.screen();
    EXPECT_TRUE(showsSoon(first, "CARDS:  5")) << first.screen();

    // The second modifies SECOND TWO, which the first deletes meanwhile: the
    // modified card is added, so that what was typed is not lost.
    second.keys("M-m");
    second.type("SECOND LAST");
    for (int k = 0; k < 3; ++k) first.keys("Down");
    ASSERT_TRUE(waitUntil([&] { return first.row(15).find("SECOND TWO") != std::string::npos; }))
        << first.screen();
    first.keys("C-d");
    first.type("y");
    first.keys("Enter");
    ASSERT_TRUE(waitForFile(file, alpha + cardFileBytes({"FIRST TWO", "MIDDLE"}) + omega))
        << first.screen();
    for (std::size_t i = 0; i < cardfile::kFieldCount; ++i) second.keys("Enter");
    const std::string last = alpha + cardFileBytes({"FIRST TWO", "MIDDLE"}) + omega +
                             renamedCard("SECOND TWO", "SECOND LAST");
    ASSERT_TRUE(waitForFile(file, last)) << second.screen();
    EXPECT_TRUE(showsSoon(first, "SECOND LAST")) << first.screen();

    // They share the listing of the directory: whichever quits second finds
    // it gone, and that is no error.
    second.keys("M-x");
    ASSERT_TRUE(second.waitFor("EXIT 0")) << second.screen();
    EXPECT_FALSE(fs::exists(dir / "QUILFILE"));
    first.keys("M-x");
    ASSERT_TRUE(first.waitFor("EXIT 0")) << first.screen();
    EXPECT_EQ(first.screen().find("ERROR"), std::string::npos) << first.screen();
    EXPECT_EQ(readFile(file), last);
    EXPECT_FALSE(fs::exists(dir / ".QUIL.DAT.LCK"));
}

}  // namespace
}  // namespace quendle::test
