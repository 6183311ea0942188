// Alt-X: the card file closed, "QUILFILE" deleted, pages cleared, page 0 on view.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::Key;

// Compares the colour as well as the character, since a blank in the wrong colour would still
// show. Rows and columns count from 1.
bool pageIsBlank(const ManagerHarness& m, int page, std::uint8_t attr) {
    for (int row = 1; row <= platform::kRows; ++row) {
        for (int column = 1; column <= platform::kColumns; ++column) {
            if (m.cell(row, column, page) != platform::Cell{' ', attr}) return false;
        }
    }
    return true;
}

TEST(Quit, ClosesDeletesTheListingClearsTheCardPagesAndShowsPageZero) {
    ManagerHarness m;
    std::string cards = cardFileBytes({"ADAMS", "BAKER"});
    m.writeText("QUIL.DAT", cards);
    // Marks page 0 as the shell's screen, so that the comparison after the quit can tell an
    // untouched page from one that was cleared.
    for (int column = 1; column <= 80; ++column) m.screen.poke(0, 1, column, {'$', 0x07});
    std::string shell = m.page(0);
    m.press({platform::keys::kDown, Key::alt('X')});
    EXPECT_TRUE(m.start());
    EXPECT_FALSE(m.session.cardFile.isOpen());
    EXPECT_FALSE(m.exists("QUILFILE"));
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), cards);
    EXPECT_EQ(m.screen.viewPage(), 0);
    EXPECT_EQ(m.page(0), shell);
    EXPECT_TRUE(pageIsBlank(m, 2, m.screen.attribute()));
    EXPECT_TRUE(pageIsBlank(m, 3, m.screen.attribute()));
}

// A listing that cannot be removed: a folder has taken its name.
void blockListing(const ManagerHarness& m) {
    // The listing file has to go first, as a directory cannot be created under the name of an
    // existing file.
    std::filesystem::remove(m.dir / "QUILFILE");
    std::filesystem::create_directory(m.dir / "QUILFILE");
}

TEST(Quit, AListingThatCannotBeRemovedIsReportedOnTheCardScreen) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    // Start-up has to succeed and write the listing before it is blocked; the key script is empty,
    // so the loop ends without quitting.
    m.start();
    blockListing(m);
    m.press({Key::alt('X')});
    // False because the script ends while the report waits for a key. The card file is closed by
    // then, though the quit is not complete.
    EXPECT_FALSE(m.resume());
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  75  - PRESS ANY KEY");
    EXPECT_FALSE(m.session.cardFile.isOpen());
}

// Another card manager in the directory quit first and took the listing with it.
TEST(Quit, AListingAlreadyRemovedIsNoError) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    std::filesystem::remove(m.dir / "QUILFILE");
    m.press({Key::alt('X')});
    EXPECT_TRUE(m.resume());
    EXPECT_EQ(m.screen.viewPage(), 0);
}

TEST(Quit, AfterTheReportTheProgramEndsAnyway) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    blockListing(m);
    // The blank answers the report; the quit then finishes with the pages cleared and page 0 on
    // view, although the listing is still blocked.
    m.press({Key::alt('X'), Key::character(' ')});
    EXPECT_TRUE(m.resume());
    EXPECT_EQ(m.screen.viewPage(), 0);
    EXPECT_TRUE(pageIsBlank(m, 2, m.screen.attribute()));
}

}  // namespace
}  // namespace quendle::test
