// The real quendle under tmux on terminals of other kinds: one without
// colours (vt100), colours turned off by NO_COLOR, one that cannot place the
// cursor (dumb), one of 24 rows, one of the C locale, and xterm's ways of
// sending Alt. A pseudo-terminal of its own stands in for a terminal that
// takes the request for a 25th row.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/manager/manager_harness.h"
#include "tests/support/screen_grid.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_run.h"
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

// Polls until row `number` of the pane shows `text`.
bool rowShows(TmuxSession& tmux, int number, const std::string& text) {
    return waitUntil([&] { return tmux.row(number).find(text) != std::string::npos; });
}

const std::string kPlaceholders = "\u2592\u2592\u2592\u2592\u2592";

// tmux keeps its window at 24 rows: the card screen shows rows 2 to 25 on rows
// 1 to 24, and every card, prompt, error and message is there to use.
TEST_F(TerminalKinds, OnTwentyFourRowsTheTopRowIsLeftOutAndTheRestWorks) {
    TmuxSession tmux(dir.path(), 80, 24, {"QUENDLE_COM1=" + (dir / "no-such-port").string()});
    ASSERT_TRUE(tmux.waitFor("ADAMS ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(14).find("ADAMS"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.row(12).find("BAKER"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.row(23).find("Data File: QUIL.DAT"), std::string::npos) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("CARDS:"), std::string::npos) << tmux.screen();

    tmux.keys("M-a");
    ASSERT_TRUE(tmux.waitFor(kPlaceholders)) << tmux.screen();
    tmux.type("CLARK");
    for (int field = 0; field < 7; ++field) tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return readFile(dir / "QUIL.DAT").size() == 3 * 151; }))
        << tmux.screen();
    EXPECT_NE(readFile(dir / "QUIL.DAT").find("CLARK"), std::string::npos);

    tmux.keys("M-f");
    ASSERT_TRUE(rowShows(tmux, 22, "NAME?")) << tmux.screen();
    tmux.type("baker");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(14).find("BAKER"), std::string::npos) << tmux.screen();

    // The reference tables keep their top rows and give up the bottom one.
    tmux.keys("M-i");
    ASSERT_TRUE(rowShows(tmux, 24, "PRESS ANY KEY")) << tmux.screen();
    EXPECT_NE(tmux.row(1).find("Alabama"), std::string::npos) << tmux.screen();
    tmux.keys("Space");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();
    tmux.keys("M-t");
    ASSERT_TRUE(rowShows(tmux, 1, "AL ALL... 205")) << tmux.screen();
    EXPECT_NE(tmux.row(24).find("Miami  305"), std::string::npos) << tmux.screen();
    tmux.keys("Space");
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();

    // The bottom row, where errors are told.
    tmux.keys("M-d");
    tmux.keys("Enter");
    ASSERT_TRUE(rowShows(tmux, 24, "ERROR NUMBER  68")) << tmux.screen();
    tmux.keys("Space");

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(TerminalKinds, BelowEightyByTwentyFourTheTerminalIsRefused) {
    for (auto [width, height] : {std::pair{80, 23}, std::pair{79, 24}}) {
        TmuxSession tmux(dir.path(), width, height);
        ASSERT_TRUE(tmux.waitFor("EXIT 1")) << tmux.screen();
        std::string message = "The terminal is " + std::to_string(width) + " x " +
                              std::to_string(height) + "; Quendle needs at least 80 columns";
        std::string screen = tmux.screen();
        EXPECT_NE(screen.find(message), std::string::npos) << screen;
        EXPECT_NE(screen.find("24 rows"), std::string::npos) << screen;
    }
}

// xterm sends Alt-X as the 8-bit character x + 128 (as UTF-8, or as a lone
// byte), as Esc x in one burst, or a user types Esc and then x: each quits.
TEST_F(TerminalKinds, AltXQuitsInEveryFormATerminalSendsIt) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::function<void(TmuxSession&)> send;
    } cases[] = {
        {"8-bit character in UTF-8", [](TmuxSession& t) { t.type("\u00f8"); }},
        {"8-bit byte", [](TmuxSession& t) { t.bytes("f8"); }},
        {"Esc x in one burst", [](TmuxSession& t) { t.keys("M-x"); }},
        {"Esc, then x 0.3 s later",
         [](TmuxSession& t) {
             t.keys("Escape");
             std::this_thread::sleep_for(300ms);
             t.type("x");
         }},
    };
    for (const auto& c : cases) {
        TmuxSession tmux(dir.path());
        ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << c.what << "\n" << tmux.screen();
        c.send(tmux);
        ASSERT_TRUE(tmux.waitFor("EXIT 0")) << c.what << "\n" << tmux.screen();
    }
}

// What is typed into a field stays as typed: an accented letter in Alt's
// range is the letter, and Esc (which empties the line) with a letter 0.3 s
// later is Esc and the letter.
TEST_F(TerminalKinds, InAFieldEightBitLettersAndEscAreWhatWasTyped) {
    using namespace std::chrono_literals;
    TmuxSession tmux(dir.path());
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("M-a");
    ASSERT_TRUE(tmux.waitFor(kPlaceholders)) << tmux.screen();
    tmux.type("XYZ");
    tmux.keys("Escape");
    std::this_thread::sleep_for(300ms);
    tmux.type("jos\u00e9");
    for (int field = 0; field < 7; ++field) tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return readFile(dir / "QUIL.DAT").size() == 3 * 151; }))
        << tmux.screen();
    std::string cards = readFile(dir / "QUIL.DAT");
    EXPECT_EQ(cards.substr(2 * 151, 5), "jos\x82 ") << "é as CP437 130";
    EXPECT_EQ(cards.find("XYZ"), std::string::npos);
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

// A C-locale terminal gets no UTF-8: the frame in the terminal's line-drawing
// characters (shift out, the VT100 letters, shift in), a letter the locale
// lacks as "?".
TEST_F(TerminalKinds, InTheCLocaleTheFrameIsInLineDrawingCharacters) {
    writeFile(dir / "QUIL.DAT", cardFileBytes({"M\x9aLLER"}));
    TmuxSession tmux(dir.path(), 80, 25, {"LC_ALL=C"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  1")) << tmux.screen();
    std::string screen = tmux.screen();
    for (char c : screen) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "no UTF-8 in the C locale\n" << screen;
    }
    EXPECT_NE(tmux.row(15).find("M?LLER"), std::string::npos) << screen;
    std::string drawn = tmux.screenWithColours();
    // The front card's top edge: the upper left corner and the line after it.
    EXPECT_NE(drawn.find("\x0elqqqqqqqqqq"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\x0ex\x0f Name:"), std::string::npos) << drawn;
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

// A Latin-1 terminal: the letters go out and come in as Latin-1 bytes, the
// frame as the terminal's line-drawing characters, and no UTF-8 at all.
TEST_F(TerminalKinds, InALatin1LocaleLettersGoOutAndComeInAsLatin1) {
    const std::string locale = "en_US.ISO-8859-1";
    CommandResult made =
        runCommand({"localedef", "-i", "en_US", "-f", "ISO-8859-1", (dir / locale).string()});
    if (!std::filesystem::exists(dir / locale)) GTEST_SKIP() << "no locale made: " << made.out;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"M\x9aLLER"}));
    RunSetup latin1{.env = {{"TERM", "xterm-256color"},
                            {"LOCPATH", dir.path().string()},
                            {"LC_ALL", locale},
                            // glibc keeps the search list it builds from LOCPATH.
                            {"ASAN_OPTIONS", "detect_leaks=0"}}};
    TerminalRun run(dir.path(), "quendle", {}, latin1);
    ASSERT_TRUE(run.waitFor("M\xdcLLER ROAD")) << run.output();
    EXPECT_NE(run.output().find("\x1b(0"), std::string::npos) << "the line-drawing set";
    EXPECT_EQ(run.output().find("\xe2\x94"), std::string::npos) << "a UTF-8 box piece";

    run.type(
        "\x1b"
        "a");
    // Typed ahead of the field: the letter stays a letter.
    run.type("jos\xe9");
    for (int field = 0; field < 7; ++field) run.type("\r");
    ASSERT_TRUE(waitUntil([&] { return readFile(dir / "QUIL.DAT").size() == 2 * 151; }));
    EXPECT_EQ(readFile(dir / "QUIL.DAT").substr(151, 5), "jos\x82 ") << "é as CP437 130";
    run.type("\xf8");  // Alt-X with the eighth bit set
    EXPECT_EQ(run.exitStatus(), 0) << run.output();
}

// A terminal that takes window operations grows to 25 rows when asked, shows
// the top row once it has them, and gets its 24 rows back at the end; one
// that keeps its 24 rows is not asked for them back. Meta sends Escape is on
// while the card screen shows.
TEST_F(TerminalKinds, ATerminalThatTakesTheResizeGetsItsOldSizeBack) {
    const RunSetup setup{.env = {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, .rows = 24};
    const std::string grow = "\x1b[8;25;80t";
    const std::string shrink = "\x1b[8;24;80t";
    {
        TerminalRun run(dir.path(), "quendle", {}, setup);
        ASSERT_TRUE(run.waitFor(grow)) << run.output();
        ASSERT_TRUE(run.waitFor("ADAMS ROAD")) << run.output();
        EXPECT_EQ(run.output().find("CARDS:"), std::string::npos) << "24 rows yet";
        run.resize(25, 80);
        ASSERT_TRUE(run.waitFor("CARDS:  2")) << run.output();
        run.type("\x1bx");
        EXPECT_EQ(run.exitStatus(), 0) << run.output();
        const std::string& out = run.output();
        EXPECT_NE(out.find("\x1b[?1036h"), std::string::npos) << out;
        std::size_t shrunk = out.find(shrink);
        ASSERT_NE(shrunk, std::string::npos) << out;
        EXPECT_GT(shrunk, out.find("CARDS:  2"));
        EXPECT_GT(shrunk, out.rfind("\x1b[?1036l")) << "meta sends Escape is off by then";
    }
    {
        TerminalRun run(dir.path(), "quendle", {}, setup);
        ASSERT_TRUE(run.waitFor("ADAMS ROAD")) << run.output();
        run.type("\x1bx");
        EXPECT_EQ(run.exitStatus(), 0) << run.output();
        EXPECT_EQ(run.output().find(shrink), std::string::npos) << run.output();
    }
    // Ended by a signal, the terminal is given its size back all the same.
    {
        TerminalRun run(dir.path(), "quendle", {}, setup);
        ASSERT_TRUE(run.waitFor(grow)) << run.output();
        run.resize(25, 80);
        ASSERT_TRUE(run.waitFor("CARDS:  2")) << run.output();
        run.interrupt();
        EXPECT_EQ(run.exitStatus(), 128 + SIGINT) << run.output();
        EXPECT_NE(run.output().find(shrink), std::string::npos) << run.output();
        EXPECT_NE(run.output().find("\x1b[?1036l"), std::string::npos) << run.output();
    }
}

}  // namespace
}  // namespace quendle::test
