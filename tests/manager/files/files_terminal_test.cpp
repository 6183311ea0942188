// The real quendle in a pseudo-terminal under tmux: a real shell from Alt-E,
// a delete that packs without trunsel, the utilities menu, and names that a
// shell would have taken for commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/session/parameter_file.h"
#include "tests/manager/files/manager_keys.h"
#include "tests/manager/files/stand_in_programs.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a person sees of a screen captured with its colour escapes: each
// character with its background, and with its foreground unless it is a
// blank (a terminal may draw blanks in any foreground). The first row, where
// the clock ticks, is left out.
std::string seenBelowTheClock(const std::string& captured) {
    // Default codes, in force until the capture sets others. A yellow A on blue, codes 33 and 44,
    // comes out as A[33/44], and a blank there as a blank followed by [/44].
    std::string seen;
    std::string foreground = "39";
    std::string background = "49";
    bool firstRow = true;
    for (std::size_t at = 0; at < captured.size();) {
        char c = captured[at];
        if (c == '\033' && at + 1 < captured.size() && captured[at + 1] == '[') {
            std::size_t end = captured.find('m', at);
            // The capture is taken to hold colour sequences ending in m; the text between the
            // bracket and that m is the list of codes.
            std::string params = captured.substr(at + 2, end - at - 2);
            // Colour codes one by one; 38;5;n and 48;5;n keep their index.
            for (std::size_t from = 0; from <= params.size();) {
                std::size_t semi = params.find(';', from);
                std::string code = params.substr(from, semi - from);
                if (code == "38" || code == "48") {
                    // For 1;38;5;12 the 1 changes nothing, then second lands on the semicolon
                    // after the 5 and third finds none, so foreground becomes 5;12. Moving semi to
                    // third keeps the 5 and the 12 from being read as codes of their own.
                    std::size_t second = params.find(';', semi + 1);
                    std::size_t third = params.find(';', second + 1);
                    (code == "38" ? foreground : background) =
                        "5;" + params.substr(second + 1, third - second - 1);
                    semi = third;
                } else if (code == "0" || code.empty()) {
                    // An empty list counts as a reset too, which is why the loop runs once even
                    // when params is empty.
                    foreground = "39";
                    background = "49";
                } else if ((code[0] == '3' || code[0] == '9') && code.size() == 2) {
                    // The length test keeps a lone 3 or 9, which are not colours, from replacing
                    // the foreground.
                    foreground = code;
                } else if (code[0] == '4' || code.rfind("10", 0) == 0) {
                    background = code;
                }
                // Must come before the step to semi + 1: npos + 1 wraps round to 0 and the list
                // would be read again without end.
                if (semi == std::string::npos) break;
                from = semi + 1;
            }
            at = end + 1;
            continue;
        }
        // One character, however many bytes its UTF-8 takes.
        std::size_t length = 1;
        while (at + length < captured.size() && (captured[at + length] & 0xC0) == 0x80) ++length;
        std::string character = captured.substr(at, length);
        at += length;
        if (character == "\n") {
            // The newline that ends the clock's row is dropped with it, so the result begins at
            // the second row.
            if (!firstRow) seen += "\n";
            firstRow = false;
            continue;
        }
        // Escapes in the first row have been applied by now, so a colour set there and still in
        // force below is not lost.
        if (firstRow) continue;
        seen += character + "[" + (character == " " ? "" : foreground) + "/" + background + "]";
    }
    return seen;
}

// Looks at the first byte of every record, where a tilde marks a deleted one; a tilde further
// inside a record does not count. Empty bytes pass, so callers check the size or the contents as
// well.
bool holdsNoDeletedRecord(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += cardfile::kRecordSize) {
        if (bytes[at] == '~') return false;
    }
    return true;
}

class FilesInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp returns at once and the test body is not run.
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    }
    TempDir dir;
};

// Each screen is waited for before the next keys go out, since quendle runs as a separate process
// and draws in its own time.
TEST_F(FilesInTerminal, ACardFileMadeInTheShellIsListedAfterwards) {
    TmuxSession tmux(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    tmux.keys("M-e");
    ASSERT_TRUE(tmux.waitFor("SHELL>")) << tmux.screen();
    // The terminal's own screen, cleared: nothing of the card screen on it.
    EXPECT_EQ(tmux.screen().find("CARDS:"), std::string::npos) << tmux.screen();
    // The exit ends the shell and hands the terminal back to quendle. The count was shown to be
    // off the screen above, so the wait below can be met by nothing but the card screen drawn
    // anew.
    tmux.type("cp QUIL.DAT NEWCARDS.DAT; exit");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("ADAMS"), std::string::npos) << tmux.screen();
    tmux.keys("M-l");
    // The list pads names to eight characters and has no dot, so this cannot match the command
    // typed earlier.
    ASSERT_TRUE(tmux.waitFor("NEWCARDS DAT")) << tmux.screen();
    EXPECT_NE(tmux.row(3).find("NEWCARDS DAT"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.row(4).find("QUIL     DAT"), std::string::npos) << tmux.screen();
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

TEST_F(FilesInTerminal, ADeletedCardIsPackedOutOfTheFileOnDisk) {
    TmuxSession tmux(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    tmux.keys("Down");
    // Waits for more than the name, because BAKER alone may already be on the screen as the
    // neighbour of the card on show.
    ASSERT_TRUE(tmux.waitFor("BAKER ROAD")) << tmux.screen();
    tmux.keys("C-d");
    ASSERT_TRUE(tmux.waitFor("Delete record <Y/N>?")) << tmux.screen();
    tmux.type("y");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("ADAMS"), std::string::npos) << tmux.screen();
    std::string bytes = readFile(dir / "QUIL.DAT");
    // A record merely marked as deleted would leave three records' worth of bytes; two means that
    // the file was really shortened.
    EXPECT_EQ(bytes.size(), 2 * cardfile::kRecordSize);
    EXPECT_TRUE(holdsNoDeletedRecord(bytes));
    EXPECT_EQ(bytes, cardFileBytes({"ADAMS", "CLARK"}));
}

TEST_F(FilesInTerminal, ANameWithASemicolonAndACommandSubstitutionIsPackedAsAName) {
    // Split by a shell, this name would run two touch commands and leave pwned and pwned2 behind.
    // It holds no slash, so it is a valid file name as it stands.
    const std::string name = "k;touch pwned;$(touch pwned2).dat";
    writeFile(dir / name, cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    manager::ManagerState parameters;
    parameters.defaultFile = name;
    // Written before the session starts, so that quendle opens the oddly named file instead of
    // QUIL.DAT.
    writeFile(dir / "QUIL.PRM", manager::formatParameterLine(parameters));
    TmuxSession tmux(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    tmux.keys("C-d");
    ASSERT_TRUE(tmux.waitFor("Delete record <Y/N>?")) << tmux.screen();
    // Enter without a y also confirms the delete, as the count of 2 shows. The first card, ADAMS,
    // is the one on show.
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    EXPECT_EQ(readFile(dir / name), cardFileBytes({"BAKER", "CLARK"}));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
    // Both files start with the same three cards, so the count on the screen cannot tell them
    // apart; this shows that the default file was not the one packed.
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
}

// The delete packs the file itself: no trunsel is needed beside it.
TEST_F(FilesInTerminal, WithoutTrunselTheDeleteStillPacks) {
    // A quendle with no trunsel beside it, and none on the search path.
    TempDir alone;
    fs::copy_file(programPath("quendle"), alone / "quendle");
    // The session has to be started while QUENDLE_BIN names the other directory but used after
    // that block, hence the optional. Being declared after alone, it is destroyed first, while the
    // copied program's directory still exists.
    std::optional<TmuxSession> session;
    {
        ScopedEnvironment bin("QUENDLE_BIN", alone.path().string());
        session.emplace(dir.path(), 80, 25, std::vector<std::string>{"PATH=/usr/bin:/bin"});
    }
    auto& tmux = *session;
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    tmux.keys("C-d");
    ASSERT_TRUE(tmux.waitFor("Delete record <Y/N>?")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"BAKER", "CLARK"}));
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Bad command or file name"), std::string::npos) << tmux.screen();
}

TEST_F(FilesInTerminal, TheUtilitiesMenuOpensTheParametersFormOrLeavesTheScreenAsItWas) {
    TmuxSession tmux(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    // Taken once the card screen is up, as the picture that closing the menu has to bring back,
    // colours included.
    std::string before = seenBelowTheClock(tmux.screenWithColours());
    tmux.keys("M-u");
    ASSERT_TRUE(tmux.waitFor("< Utilities >")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("\u2554\u2550\u2550< Utilities >\u2550\u2550\u2557"),
              std::string::npos)
        << tmux.screen();
    EXPECT_NE(tmux.row(21).find("\u2551 O = Oper. Parms \u2551"), std::string::npos)
        << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find("Utilities") == std::string::npos; }))
        << tmux.screen();
    // Polled rather than compared once: the menu's title may vanish before the rest of the screen
    // has been restored.
    EXPECT_TRUE(waitUntil([&] { return seenBelowTheClock(tmux.screenWithColours()) == before; }))
        << tmux.screenWithColours();

    tmux.keys("M-u");
    ASSERT_TRUE(tmux.waitFor("< Utilities >")) << tmux.screen();
    // Ctrl-O picks the O entry, and the form must replace the menu, not open beside it.
    tmux.keys("C-o");
    ASSERT_TRUE(tmux.waitFor("COM PORT <1-2> 1")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Utilities"), std::string::npos) << tmux.screen();
}

}  // namespace
}  // namespace quendle::test
