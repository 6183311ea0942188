// Start-up: the pages, the card file, and files of odd lengths.
#include "manager/start_up.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
namespace keys = platform::keys;

// Needs character and attribute to match in each cell of the page, so text hidden in black on
// black is found as well.
bool pageIsAll(const ManagerHarness& m, int page, platform::Cell cell) {
    for (int row = 1; row <= platform::kRows; ++row) {
        for (int column = 1; column <= platform::kColumns; ++column) {
            if (m.cell(row, column, page) != cell) return false;
        }
    }
    return true;
}

TEST(StartUp, ClearsPagesOneAndThreeBlackAndLeavesPageZeroAlone) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    // Stands for what the shell left on page 0; start-up must not change a byte of it.
    for (int column = 1; column <= 80; ++column) m.screen.poke(0, 12, column, {'$', 0x47});
    std::string shell = m.page(0);
    m.start();
    EXPECT_EQ(m.page(0), shell);
    EXPECT_TRUE(pageIsAll(m, 1, {' ', attributeOf(0, 0)}));
    EXPECT_TRUE(pageIsAll(m, 3, {' ', attributeOf(0, 0)}));
    EXPECT_EQ(m.screen.drawingPage(), 2);
    EXPECT_EQ(m.screen.viewPage(), 2);
    // Page 2, the default of cell(), is the card screen and has its own colours, unlike the black
    // pages beside it.
    EXPECT_EQ(m.cell(19, 30), (platform::Cell{' ', attributeOf(10, 1)}));
}

TEST(StartUp, WithoutFilesCreatesAnEmptyQuilDatWithTheBuiltInParameters) {
    ManagerHarness m;
    m.start();
    EXPECT_TRUE(m.exists("QUIL.DAT"));
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), "");
    EXPECT_FALSE(m.exists("QUIL.PRM"));
    const auto& state = m.state();
    EXPECT_EQ(state.comPort, "1");
    EXPECT_EQ(state.dialMode, "P");
    EXPECT_EQ(state.dataFile, "QUIL.DAT");
    EXPECT_EQ(state.defaultFile, "QUIL.DAT");
    EXPECT_EQ(state.modemString, "ATV1");
    // With no card in the file the current card is still 1: cards count from 1, so it is one past
    // the count.
    EXPECT_EQ(state.cardCount, 0);
    EXPECT_EQ(state.currentCard, 1);
    // Straight into Add card: the name's placeholders, with the card screen on view.
    EXPECT_EQ(m.screen.viewPage(), 2);
    // The name field is 30 wide. Reading 31 cells shows that the placeholders fill it and stop
    // there.
    EXPECT_EQ(m.text(15, 12, 31), std::string(30, '\xB1') + " ");
}

TEST(StartUp, OpensTheCardFileTheParametersNameCreatingItWhenMissing) {
    ManagerHarness m;
    m.writeText("QUIL.PRM", "\"1\",\"P\",\"NEW.DAT\",\"ATV1\"\r\n");
    m.keys.type(std::string(7, '\r'));  // the first card, all fields empty
    m.start();
    // One Return for each of the seven fields saves a card with nothing typed, which makes one
    // whole record of 151 blanks.
    EXPECT_EQ(m.fileBytes("NEW.DAT"), std::string(151, ' '));
    EXPECT_FALSE(m.exists("QUIL.DAT"));
    EXPECT_EQ(m.state().defaultFile, "NEW.DAT");
    EXPECT_EQ(m.text(24, 63, 7), "NEW.DAT");
}

TEST(StartUp, FindsTheCardFileWhateverTheCaseOfItsName) {
    ManagerHarness m;
    m.writeCards("quil.dat", {"ADAMS", "BAKER", "CLARK"});
    m.start();
    // On a file system that ignores case both names exist but are one file; what must not happen
    // is a second, empty card file beside the first.
    EXPECT_FALSE(m.exists("QUIL.DAT") &&
                 !std::filesystem::equivalent(m.dir / "QUIL.DAT", m.dir / "quil.dat"));
    EXPECT_EQ(m.state().cardCount, 3);
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
}

TEST(StartUp, ATrailingFragmentOfHalfARecordOrMoreIsBrowsedAsACard) {
    ManagerHarness m;
    // The fragment is 8 + 72 = 80 bytes, more than half of a 151-byte record, so it counts as the
    // third card.
    std::string bytes = cardFileBytes({"ADAMS", "BAKER"}) + "FRAGMENT" + std::string(72, '.');
    m.writeText("QUIL.DAT", bytes);
    m.press({keys::kEnd});
    m.start();
    EXPECT_EQ(m.state().cardCount, 3);
    // The 80 bytes run through the fields in order: 30 in the first, 30 in the second, 15 in the
    // third and the last 5 in the fourth, where blanks fill the rest.
    EXPECT_EQ(m.text(15, 12, 30), "FRAGMENT" + std::string(22, '.'));
    EXPECT_EQ(m.text(16, 12, 30), std::string(30, '.'));
    EXPECT_EQ(m.text(17, 12, 15), std::string(15, '.'));
    EXPECT_EQ(m.text(18, 12, 8), ".....   ");
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), bytes);
}

// At 14 bytes the fragment is under half a record, so the count stays 0. The keys try each way of
// moving with no card to move to, and neither the current card nor the file may change.
TEST(StartUp, AShortFragmentAloneCountsNoCardButShowsAndBrowsesSafely) {
    ManagerHarness m;
    m.writeText("QUIL.DAT", "SHORT FRAGMENT");
    m.press({keys::kUp, keys::kEnd, keys::kPgUp, keys::kDown});
    m.start();
    EXPECT_EQ(m.state().cardCount, 0);
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 14), "SHORT FRAGMENT");
    EXPECT_EQ(m.text(25, 20, 12), std::string(12, ' ')) << "no error was reported";
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), "SHORT FRAGMENT");
}

TEST(StartUp, AFailedDirectoryRefreshIsReportedAndTheFirstCardStillShown) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    // A directory that is not empty holds the listing's name, so the listing cannot be written
    // there.
    std::filesystem::create_directories(m.dir / "QUILFILE" / "inside");
    EXPECT_FALSE(m.start());
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.text(25, 20, 12), "ERROR NUMBER");

    // The first harness stops at the report for want of a key. This second one, in a directory of
    // its own, has a key to answer it and so shows what comes after.
    ManagerHarness again;
    again.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    std::filesystem::create_directories(again.dir / "QUILFILE" / "inside");
    again.press({platform::Key::character(' ')});
    again.start();
    EXPECT_EQ(again.text(15, 12, 5), "ADAMS");
    EXPECT_EQ(again.text(13, 15, 5), "BAKER");
    EXPECT_EQ(again.state().cardCount, 2);
    // No files are counted after the failed refresh, while the card count is right: the cards do
    // not depend on the listing.
    EXPECT_EQ(again.state().fileCount, 0);
}

TEST(StartUp, ResumeShowsCardCurrentCardWithTheCountFromTheFile) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    // The file grows behind the manager's back. The state still holds a count of 1, so the 3
    // expected below can only come from looking at the file again.
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.state().currentCard = 2;
    m.state().shownCard = 2;
    // Set beforehand so that the check after the call shows that resumeBrowsing turns it off.
    m.state().dirRefreshReturns = true;
    manager::resumeBrowsing(m.session);
    EXPECT_EQ(m.state().cardCount, 3);
    EXPECT_FALSE(m.state().dirRefreshReturns);
    // Card 2 is in front on row 15, and the card after it shows behind on row 13.
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_EQ(m.text(13, 15, 5), "CLARK");
}

}  // namespace
}  // namespace quendle::test
