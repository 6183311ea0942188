// Alt-U: the box cell for cell, the screen under it afterwards, and the key
// chosen in it going on through the rest of the key table.
#include "manager/files/utilities_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/files/stand_in_programs.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Key;
namespace keys = platform::keys;

// Screen rows and columns count from 1, so the box of 8 rows by 19 cells covers rows 15 to 22 and
// columns 43 to 61.
constexpr int kTop = 15;
constexpr int kLeft = 43;

// The box as the user sees it, row by row: characters, and where the title
// in white on red lies (the rest is white on blue).
const std::vector<std::string> kBoxRows{
    "\xC9\xCD\xCD< Utilities >\xCD\xCD\xBB",
    "\xBA Ctrl-           \xBA",
    "\xBA A = Skerrow     \xBA",
    "\xBA D = Delete Card \xBA",
    "\xBA E = Export Card \xBA",
    "\xBA I = Import Card \xBA",
    "\xBA O = Oper. Parms \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

// Cells 1 to 3 of the top row are frame; the 13 characters of "< Utilities >" fill cells 4 to 16.
bool isTitleCell(int row, int cell) {
    return row == 1 && cell >= 4 && cell <= 16;
}

// Assorted colours under the box, so that a restore that lost them shows.
void paintUnderTheBox(ManagerHarness& m) {
    for (int row = kTop; row < kTop + 8; ++row) {
        // Every third column from 43 to 61 is painted, so both edges of the box are covered. The
        // attributes run from 148 (15 * 7 + 43) to 215 (22 * 7 + 61) and fit a byte.
        for (int column = kLeft; column < kLeft + 19; column += 3) {
            m.screen.poke(2, row, column,
                          {static_cast<std::uint8_t>('a' + row - kTop),
                           static_cast<std::uint8_t>(row * 7 + column)});
        }
    }
}

class UtilitiesMenu : public ::testing::Test {
protected:
    void SetUp() override { m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"}); }
    ManagerHarness m;
};

TEST_F(UtilitiesMenu, ShowsTheFramedBoxCellForCell) {
    // The script holds no key after Alt-U, so the run ends while the menu waits for one, with the
    // box still on the screen.
    m.press({Key::alt('U')});
    m.start();
    ASSERT_EQ(kBoxRows.size(), 8u);
    for (int row = 1; row <= 8; ++row) {
        ASSERT_EQ(kBoxRows[row - 1].size(), 19u);
        for (int cell = 1; cell <= 19; ++cell) {
            SCOPED_TRACE("box row " + std::to_string(row) + ", cell " + std::to_string(cell));
            auto shown = m.cell(kTop + row - 1, kLeft + cell - 1);
            // The frame characters lie above 0x7F and are negative where char is signed, so they
            // are cast before the comparison.
            EXPECT_EQ(shown.ch, static_cast<std::uint8_t>(kBoxRows[row - 1][cell - 1]));
            EXPECT_EQ(shown.attr, isTitleCell(row, cell) ? attributeOf(15, 4) : attributeOf(15, 1));
        }
    }
    // The card on show lies left of the box and must not be overwritten by it.
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
}

TEST_F(UtilitiesMenu, TheScreenUnderTheBoxIsTheSameAfterwardsColoursIncluded) {
    // None of these keys runs a command once chosen in the menu: Down does not move to the next
    // card, and Alt-U does not open the box again.
    for (Key key : {keys::kEsc, Key::character('q'), keys::kDown, Key::alt('U')}) {
        ManagerHarness run;
        run.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
        // With no keys queued this returns as soon as one is wanted, leaving a drawn page to paint
        // on. The later resume enters the loop without a second start-up.
        run.start();
        paintUnderTheBox(run);
        std::string before = run.page(2);
        run.press({Key::alt('U'), key});
        run.resume();
        EXPECT_EQ(run.page(2), before) << int(key.code) << "," << int(key.scan);
        EXPECT_FALSE(run.screen.cursorVisible());
        EXPECT_EQ(run.state().currentCard, 1);
    }
}

TEST_F(UtilitiesMenu, AKeyOfAnEarlierEntryIsDropped) {
    // Alt-L stands before the menu in the key table and is not compared again, so the file list
    // stays hidden. Alt-H stands after it, so help comes up.
    m.press({Key::alt('U'), Key::alt('L'), Key::alt('U'), Key::alt('H')});
    m.start();
    EXPECT_FALSE(m.state().fileListVisible);
    EXPECT_TRUE(m.state().helpVisible);
}

TEST_F(UtilitiesMenu, TheKeyChosenRunsItsCommandInTheSamePass) {
    StandInPrograms programs;
    programs.addLetterProgram();
    // The printer is a plain file, appended to.
    writeFile(programs.folder() / "printer.out", "");
    ScopedEnvironment printer("QUENDLE_LPT1", (programs.folder() / "printer.out").string());
    struct Case {
        const char* what;
        Key key;
        std::function<bool(ManagerHarness&)> ran;
    };
    // A command that asks for something finds the script at its end, so its prompt is still on the
    // screen when `ran` looks.
    const Case cases[] = {
        {"Ctrl-A, the letter program", Key::ctrl('A'),
         [&](ManagerHarness&) { return programs.record("skerrow.cwd").has_value(); }},
        {"Ctrl-D, delete", Key::ctrl('D'),
         [](ManagerHarness& run) { return run.text(23, 52, 20) == "Delete record <Y/N>?"; }},
        {"Ctrl-O, the parameters form", Key::ctrl('O'),
         [](ManagerHarness& run) { return run.text(25, 2, 14) == "COM PORT <1-2>"; }},
        {"Alt-P, print the card, not listed in the menu", Key::alt('P'),
         [&](ManagerHarness&) {
             // The file exists from the start, so only its contents can show that the card was
             // printed.
             auto printed = programs.record("printer.out");
             return printed && printed->find("ADAMS") != std::string::npos;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerHarness run;
        run.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
        run.press({Key::alt('U'), c.key});
        run.start();
        EXPECT_TRUE(c.ran(run));
        // The box is gone.
        EXPECT_NE(run.text(kTop, kLeft, 19), kBoxRows[0]);
    }
}

}  // namespace
}  // namespace quendle::test
