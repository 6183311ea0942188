// The real quendle under tmux on terminals of other kinds: one without
// colours (vt100), colours turned off by NO_COLOR, and one that cannot place
// the cursor (dumb).
#include <gtest/gtest.h>

#include <string>

#include "tests/manager/manager_harness.h"
#include "tests/support/screen_grid.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

class TerminalKinds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    }

    TempDir dir;
};

bool reversed(const Shown& cell) {
    return cell.reverse && cell.fg == -1 && cell.bg == -1;
}

// On vt100 everything hidden in the background colour stays hidden, and
// every highlight stands out in reverse video.
TEST_F(TerminalKinds, WithoutColoursHiddenTextStaysHiddenAndHighlightsAreReversed) {
    TmuxSession tmux(dir.path(), 80, 25,
                     {"TERM=vt100", "QUENDLE_COM1=" + (dir / "no-such-port").string()});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("A= Add Card")) << tmux.screen();

    tmux.keys("M-h");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find("A= Add Card") == std::string::npos; }))
        << "the hidden help panel shows\n"
        << tmux.screen();

    tmux.keys("M-l");
    ASSERT_TRUE(tmux.waitFor("QUIL     DAT")) << tmux.screen();
    EXPECT_FALSE(Grid(tmux.screenWithColours()).at(3, 65).reverse);
    tmux.keys("M-l");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find("QUIL     DAT") == std::string::npos; }))
        << "the hidden file list shows\n"
        << tmux.screen();

    // Choosing a file: the highlighted entry.
    tmux.keys("M-s");
    ASSERT_TRUE(waitUntil([&] { return reversed(Grid(tmux.screenWithColours()).at(3, 65)); }))
        << tmux.screenWithColours();
    EXPECT_EQ(Grid(tmux.screenWithColours()).at(3, 65).ch, "Q");
    tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return !Grid(tmux.screenWithColours()).at(3, 65).reverse; }));

    // The dialer: the number offered is reversed, the other one is not; Down
    // moves the highlight.
    tmux.keys("M-d");
    ASSERT_TRUE(waitUntil([&] { return reversed(Grid(tmux.screenWithColours()).at(20, 18)); }))
        << tmux.screenWithColours();
    EXPECT_FALSE(Grid(tmux.screenWithColours()).at(21, 18).reverse);
    tmux.keys("Down");
    ASSERT_TRUE(waitUntil([&] { return reversed(Grid(tmux.screenWithColours()).at(21, 18)); }))
        << tmux.screenWithColours();
    EXPECT_FALSE(Grid(tmux.screenWithColours()).at(20, 18).reverse);
    // Dialing a port that is not there: the error line, in bold as the
    // status line is.
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("ERROR NUMBER  68")) << tmux.screen();
    EXPECT_EQ(Grid(tmux.screenWithColours()).at(25, 20), (Shown{"E", -1, -1, true}));
    tmux.keys("Space");

    // Modify: the end marks show while the fields are typed, then go.
    tmux.keys("M-m");
    ASSERT_TRUE(tmux.waitFor("|")) << tmux.screen();
    for (int field = 0; field < 7; ++field) tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find('|') == std::string::npos; }))
        << "the removed end marks show\n"
        << tmux.screen();

    // The parameter form: its bar and the field being edited are reversed.
    tmux.keys("C-o");
    ASSERT_TRUE(tmux.waitFor("COM PORT <1-2> 1")) << tmux.screen();
    Grid form(tmux.screenWithColours());
    EXPECT_TRUE(reversed(form.at(25, 2))) << form.at(25, 2);
    EXPECT_EQ(form.at(25, 17), (Shown{"1", -1, -1, true, true}));
    for (int field = 0; field < 4; ++field) tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find("COM PORT") == std::string::npos; }));

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(TerminalKinds, NoColorDrawsWithoutColoursOnAColourTerminal) {
    TmuxSession tmux(dir.path(), 80, 25, {"NO_COLOR="});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("M-d");
    ASSERT_TRUE(waitUntil([&] { return reversed(Grid(tmux.screenWithColours()).at(20, 18)); }))
        << tmux.screenWithColours();
    Grid grid(tmux.screenWithColours());
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            Shown cell = grid.at(row, column);
            ASSERT_TRUE(cell.fg == -1 && cell.bg == -1) << row << "," << column << " " << cell;
        }
    }
    tmux.keys("Escape");
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(TerminalKinds, ATerminalThatCannotPlaceTheCursorIsRefused) {
    TmuxSession tmux(dir.path(), 80, 25, {"TERM=dumb"});
    ASSERT_TRUE(tmux.waitFor("EXIT 1")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("quendle: Quendle needs a terminal that can place the cursor; "
                                 "\"dumb\" cannot"),
              std::string::npos)
        << tmux.screen();
    EXPECT_EQ(tmux.screen().find("CARDS:"), std::string::npos) << tmux.screen();
}

}  // namespace
}  // namespace quendle::test
