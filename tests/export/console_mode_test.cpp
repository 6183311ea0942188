// Console mode on a real terminal: the converters run in a pseudo-terminal,
// the test types the keys and reads what the terminal receives.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_run.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

// ESC[2J erases the screen and ESC[H homes the cursor, so together they mark the start of a fresh
// screen.
constexpr std::string_view kClear = "\x1b[2J\x1b[H";
constexpr std::string_view kPause = "Enter Q to quit.\r\n";

class ConsoleModeTest : public ::testing::Test {
protected:
    // With three records a test can leave at the second pause and prove by the absence of C that
    // the rest was not shown.
    void SetUp() override {
        writeFile(dir_ / "CARDS.DAT", card({"A"}) + card({"B"}) + card({"C"}));
    }
    TempDir dir_;
};

TEST_F(ConsoleModeTest, PausesInYellowClearsOnAKeyAndEndsAtQ) {
    TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"});
    ASSERT_TRUE(run.waitFor(kPause)) << run.output();
    std::string first = run.output();
    EXPECT_EQ(first.substr(0, kClear.size()), kClear);
    EXPECT_NE(first.find("\x1b[96m" + std::string(35, ' ') + "Sandrick\r\n"), std::string::npos);
    // ESC[93m is bright yellow. No colour change stands between the record and the prompt, so one
    // match shows both in yellow.
    EXPECT_NE(first.find("\x1b[93m\"A\",\"\",\"\",\"\",\"\",\"\",\"\"\r\nEnter Q to quit.\r\n"),
              std::string::npos)
        << first;
    run.type("x");
    ASSERT_TRUE(run.waitFor(kPause)) << run.output();
    // The search starts past the first screen, so the clear at the start of the run cannot satisfy
    // it.
    EXPECT_NE(run.output().find(std::string(kClear) + "\"B\"", first.size()), std::string::npos);
    run.type("Q");
    EXPECT_EQ(run.exitStatus(), 0);
    // Absence proves something only once the process has ended, so these checks follow the exit
    // status.
    EXPECT_EQ(run.output().find("\"C\""), std::string::npos);
    EXPECT_EQ(run.output().find("Complete."), std::string::npos);
}

TEST_F(ConsoleModeTest, ClosingMessageInGreenThenTerminalColoursRestored) {
    writeFile(dir_ / "ONE.DAT", card({"A"}));
    TerminalRun run(dir_.path(), "sandrick", {"ONE.DAT", "Con"});
    ASSERT_TRUE(run.waitFor(kPause));
    // The pause comes after the last record too. A space is not Q, so the run goes on to its
    // closing message.
    run.type(" ");
    EXPECT_EQ(run.exitStatus(), 0);
    // Clear, blank line, bright green (92), then white on black (37, 40) and a full reset (0),
    // which must come last.
    const std::string ending =
        std::string(kClear) + "\r\n\x1b[92mConversion Process Complete.\r\n\x1b[37m\x1b[40m\x1b[0m";
    // A shorter output would make the unsigned subtraction below wrap and substr throw, so the
    // test stops here first.
    ASSERT_GE(run.output().size(), ending.size());
    EXPECT_EQ(run.output().substr(run.output().size() - ending.size()), ending);
}

TEST_F(ConsoleModeTest, NoColorGivesPlainLinesAndCardControlBytesShowAsQuestionMarks) {
    // The literal is split after \x07 because a hex escape takes every hex digit that follows:
    // \x07B would be the one byte 0x7B. ESC ] 0; up to BEL is the sequence that sets a terminal's
    // window title.
    writeFile(dir_ / "ONE.DAT", card({"A\x1b]0;title\x07"
                                      "B\tC\nD"}));
    TerminalRun run(dir_.path(), "lorvent", {"ONE.DAT"}, {.noColour = true});
    ASSERT_TRUE(run.waitFor(kPause));
    run.type("q");
    EXPECT_EQ(run.exitStatus(), 0);
    const std::string rule(40, '-');
    // Comparing the whole output lets no escape sequence slip by. ESC, BEL, tab and line feed
    // become one question mark each, and the empty city and state leave a bare ", ".
    EXPECT_EQ(run.output(), titleScreen("lorvent") +
                                crlf({"", "-- Record #1 --", rule, "A?]0;title?B?C?D", "", ", ",
                                      "N1: ", "N2: ", "", rule, "", "", "Enter Q to quit."}));
}

// A terminal named as the destination file is a terminal all the same.
TEST_F(ConsoleModeTest, ATerminalNamedAsTheDestinationShowsCardControlBytesAsQuestionMarks) {
    writeFile(dir_ / "ONE.DAT", card({"A\x1b]0;title\x07"
                                      "B"}));
    TerminalRun run(dir_.path(), "lorvent", {"ONE.DAT", "/dev/tty"}, {.noColour = true});
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_NE(run.output().find("\r\nA?]0;title?B\r\n"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("\x1b]"), std::string::npos) << run.output();
}

TEST_F(ConsoleModeTest, AnArrowKeyIsOneKey) {
    TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"});
    ASSERT_TRUE(run.waitFor(kPause));
    // The up arrow arrives as three bytes, ESC [ A. Taken as three keys they would pass the pauses
    // of A, B and C; taken as one they pass only the first, and q then leaves at B.
    run.type("\x1b[A");
    ASSERT_TRUE(run.waitFor(kPause));
    run.type("q");
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_NE(run.output().find("\"B\""), std::string::npos);
    EXPECT_EQ(run.output().find("\"C\""), std::string::npos);
}

TEST_F(ConsoleModeTest, CtrlCTypedAtThePauseEndsWith255) {
    TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"});
    ASSERT_TRUE(run.waitFor(kPause));
    run.type("\x03");
    EXPECT_EQ(run.exitStatus(), 255);
    EXPECT_NE(run.output().find("Enter Q to quit.\r\n^C\r\n"), std::string::npos);
}

TEST_F(ConsoleModeTest, InterruptEndsWith255AndGivesTheTerminalBack) {
    TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"});
    ASSERT_TRUE(run.waitFor(kPause));
    run.interrupt();
    EXPECT_EQ(run.exitStatus(), 255);
    EXPECT_NE(run.output().find("Enter Q to quit.\r\n^C\r\n"), std::string::npos);
    // Read after the run has ended. With ICANON left off the next program would get its input key
    // by key instead of by line, and with ISIG left off Ctrl-C would raise no signal.
    termios after = run.terminalSettings();
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ISIG, 0u);
}

// Without a terminal on both sides nobody could answer a pause: the run
// goes straight through without prompts and ends without a key, even with a
// Q in the input that a pause would take.
TEST_F(ConsoleModeTest, ARedirectedRunEndsWithoutAKey) {
    writeFile(dir_ / "KEYS", "q");
    const std::string lines =
        crlf({R"("A","","","","","","")", R"("B","","","","","","")", R"("C","","","","","","")"});
    {
        TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"}, {.output = "OUT.TXT"});
        EXPECT_EQ(run.exitStatus(), 0) << "screen to a file";
        EXPECT_EQ(readFile(dir_ / "OUT.TXT"),
                  titleScreen("sandrick") + lines + kConversionComplete);
    }
    {
        TerminalRun run(dir_.path(), "sandrick", {"CARDS.DAT"}, {.input = "KEYS"});
        EXPECT_EQ(run.exitStatus(), 0) << "keys from a file";
        // C on the screen shows that the q waiting in KEYS did not end the run.
        EXPECT_NE(run.output().find("\"C\""), std::string::npos) << run.output();
        EXPECT_NE(run.output().find("Conversion Process Complete."), std::string::npos);
        EXPECT_EQ(run.output().find("Enter Q"), std::string::npos) << run.output();
    }
}

const std::string kAccentedCard = card({"M\x81ller, J\x81rgen", "\xC9\xCD\xBB \xE1"});

// Failures come back as text in place of the card's line, so the caller's comparison prints them;
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string shownCard(TerminalRun& run) {
    if (!run.waitFor(kPause)) return "no pause: " + run.output();
    run.type("q");
    if (run.exitStatus() != 0) return "no exit: " + run.output();
    // The card's line as the terminal received it.
    std::size_t from = run.output().find("\"M");
    if (from == std::string::npos) return run.output();
    // If no CR LF follows, the length is larger than the text and substr stops at the end of the
    // output.
    return run.output().substr(from, run.output().find("\r\n", from) - from);
}

// Card bytes 128 to 255 are CP437 text, shown on the terminal as the same
// characters in the locale's character set.
TEST_F(ConsoleModeTest, CardTextShowsInTheTerminalsCharacterSet) {
    writeFile(dir_ / "ONE.DAT", kAccentedCard);
    const std::string utf8 = R"("Müller, Jürgen","╔═╗ ß","","","","","")";
    struct Case {
        const char* locale;
        std::string shown;
    } cases[] = {
        {"C.UTF-8", utf8},
        // The card manager draws in UTF-8 there too.
        {"C", utf8},
    };
    for (const auto& c : cases) {
        TerminalRun run(dir_.path(), "sandrick", {"ONE.DAT"}, {.env = {{"LC_ALL", c.locale}}});
        EXPECT_EQ(shownCard(run), c.shown) << c.locale;
    }
}

// What the user reads in a terminal emulator.
TEST_F(ConsoleModeTest, AccentedNamesReadRightInATerminalEmulator) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    writeFile(dir_ / "ONE.DAT", kAccentedCard);
    TmuxSession tmux(dir_.path(), 80, 25, {"LC_ALL=C.UTF-8"}, {"lorvent", "ONE.DAT"});
    ASSERT_TRUE(tmux.waitFor("Enter Q to quit.")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("\nMüller, Jürgen\n╔═╗ ß\n"), std::string::npos) << tmux.screen();
    tmux.type("q");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(ConsoleModeTest, CardTextShowsInLatin1OnALatin1Terminal) {
    const std::string locale = "en_US.ISO-8859-1";
    CommandResult made =
        runCommand({"localedef", "-i", "en_US", "-f", "ISO-8859-1", (dir_ / locale).string()});
    // The locale's presence decides, not localedef's exit status.
    if (!std::filesystem::exists(dir_ / locale)) GTEST_SKIP() << "no locale made: " << made.out;
    writeFile(dir_ / "ONE.DAT", kAccentedCard);
    RunSetup latin1{.env = {{"LOCPATH", dir_.path().string()}, {"LC_ALL", locale}}};
    // glibc keeps the search list it builds from LOCPATH: no leak of the program's.
    latin1.env["ASAN_OPTIONS"] = "detect_leaks=0";
    TerminalRun run(dir_.path(), "sandrick", {"ONE.DAT"}, latin1);
    // The box pieces are not in Latin-1.
    EXPECT_EQ(shownCard(run), "\"M\xFCller, J\xFCrgen\",\"??? \xDF\",\"\",\"\",\"\",\"\",\"\"");
}

}  // namespace
}  // namespace quendle::test
