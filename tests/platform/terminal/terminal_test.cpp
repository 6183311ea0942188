// The terminal front end in a real pseudo-terminal: terminal_demo runs under
// tmux, keys go in with send-keys, and the screen comes back from capture-pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/screen_grid.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

using namespace std::chrono_literals;

// A tmux server of its own running one shell command in an 80 x 25 window
// (or as given), with TERM set to `term` inside.
class Tmux {
public:
    Tmux(const std::string& command, int width, int height,
         const std::string& term = "tmux-256color") {
        static std::atomic<int> counter{0};
        socket_ =
            "quendle-terminal-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        writeFile(dir_ / "tmux.conf", "set -g default-terminal " + term + "\n");
        // A UTF-8 locale whatever the machine's; a command may set another.
        tmux({"new-session", "-d", "-e", "LC_ALL=C.UTF-8", "-x", std::to_string(width), "-y",
              std::to_string(height), command});
    }

    ~Tmux() { runCommand({"tmux", "-L", socket_, "kill-server"}); }

    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    CommandResult tmux(std::vector<std::string> args) const {
        args.insert(args.begin(),
                    {"tmux", "-u", "-L", socket_, "-f", (dir_ / "tmux.conf").string()});
        return runCommand(args);
    }

    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> args = {"send-keys", "-t", "0"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }

    std::string text() const { return tmux({"capture-pane", "-p", "-t", "0"}).out; }
    // With wrapped lines joined.
    std::string joinedText() const { return tmux({"capture-pane", "-p", "-J", "-t", "0"}).out; }
    Grid grid() const { return Grid(tmux({"capture-pane", "-p", "-e", "-t", "0"}).out); }

    // Polls the screen until `text` appears on it; false after 5 seconds.
    bool waitFor(const std::string& wanted) const {
        return waitUntil(
            [&](const std::string& screen) { return screen.find(wanted) != std::string::npos; });
    }
    bool waitUntil(const std::function<bool(const std::string&)>& ready) const {
        auto until = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < until) {
            if (ready(text())) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Column and row from 0, and whether the cursor shows.
    std::string cursor() const {
        return tmux({"display-message", "-p", "-t", "0", "#{cursor_x},#{cursor_y},#{cursor_flag}"})
            .out;
    }

    void resize(int width, int height) const {
        tmux({"resize-window", "-t", "0", "-x", std::to_string(width), "-y",
              std::to_string(height)});
    }

private:
    TempDir dir_;
    std::string socket_;
};

// The demo run by a shell that shows a line of its own first, and afterwards
// tells whether the terminal's modes are as before and the demo's exit status.
std::string demoInShell() {
    return "sh -c 'echo SHELL SCREEN; modes=$(stty -g); \"$0\"; status=$?; "
           "[ \"$(stty -g)\" = \"$modes\" ] && echo modes-restored; "
           "echo demo-status=$status; exec sleep 60' '" +
           programPath("terminal_demo").string() + "'";
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (runCommand({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
    }
};

const char* const kFrame[] = {
    "┌──────────┐", "│LIGHT RED │", "└┴├────────┘", "╔══╗", "║▒▒║", "╚══╝", "↑↓☺ | |",
};

// Terminal colours: the PC's blue (1) is the terminal's 4, its red (4) the terminal's 1.
constexpr int kBlue = 4, kRed = 1, kGrey = 7, kBlack = 0;

TEST_F(TerminalTest, DrawsThePageInUnicodeAndThePcColours) {
    Tmux tmux(demoInShell(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    std::string screen = tmux.text();
    for (const char* line : kFrame)
        EXPECT_NE(screen.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(screen.find("SHELL SCREEN"), std::string::npos)
        << "page 2 is on the alternate screen";

    Grid grid = tmux.grid();
    EXPECT_EQ(grid.at(1, 1), (Shown{"┌", 10, kBlue}));
    EXPECT_EQ(grid.at(2, 2), (Shown{"L", 9, kBlue}));
    EXPECT_EQ(grid.at(4, 2), (Shown{"═", 11, kBlue}));
    EXPECT_EQ(grid.at(7, 1), (Shown{"↑", 14, kBlue}));
    EXPECT_EQ(grid.at(7, 4), (Shown{" ", 14, kBlue})) << "255 is a blank";
    EXPECT_EQ(grid.at(7, 6), (Shown{" ", 14, kBlue})) << "0 is a blank";
    EXPECT_EQ(grid.at(8, 1), (Shown{"G", kGrey, kBlack}));
    EXPECT_EQ(grid.at(8, 15), (Shown{"B", kBlue, kGrey}));
    EXPECT_EQ(grid.at(8, 28), (Shown{"B", 11, kBlue})) << "the blink bit is dropped";
    EXPECT_EQ(grid.at(9, 1), (Shown{"ü", 15, kRed}));
    EXPECT_EQ(grid.at(9, 2), (Shown{"é", 15, kRed}));
    EXPECT_EQ(grid.at(25, 80), (Shown{"Z", 13, kBlue})) << "the last cell is drawn too";
    // The demo's cursor: visible at row 10, column 5.
    EXPECT_EQ(tmux.cursor(), "4,9,1\n");
}

// The block cursor comes back after being hidden, also where the terminal's
// "very visible" sequence alone does not unhide it (tmux, screen).
TEST_F(TerminalTest, AHiddenCursorShowsAgain) {
    for (const char* term : {"tmux-256color", "screen", "xterm-256color"}) {
        Tmux tmux(demoInShell(), 80, 25, term);
        ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
        tmux.keys({"C-v"});
        ASSERT_TRUE(tmux.waitFor("KEY 1: 22/0")) << tmux.text();
        EXPECT_TRUE(tmux.cursor().ends_with(",0\n")) << term << " " << tmux.cursor();
        tmux.keys({"C-v"});
        ASSERT_TRUE(tmux.waitFor("KEY 2: 22/0")) << tmux.text();
        EXPECT_EQ(tmux.cursor(), "30,12,1\n") << term;
    }
}

TEST_F(TerminalTest, BrightColoursAreBoldOnAnEightColourTerminal) {
    Tmux tmux(demoInShell(), 80, 25, "screen");
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    Grid grid = tmux.grid();
    EXPECT_EQ(grid.at(2, 2), (Shown{"L", kRed, kBlue, true}));
    EXPECT_EQ(grid.at(8, 1), (Shown{"G", kGrey, kBlack, false}));
}

// Text in its own background colour is hidden on every terminal. Without
// colours (fewer than 8, or NO_COLOR set) bright text is bold and text on a
// background lighter than blue, the highlights, is in reverse video.
TEST_F(TerminalTest, HiddenTextStaysHiddenAndHighlightsShowWithoutColours) {
    struct Case {
        const char* what;
        std::string command;
        const char* term;
        std::vector<std::pair<int, Shown>> cells;  // at row 11, by column
    };
    const Shown plain{"G"};
    const Case cases[] = {
        {"colours",
         demoInShell(),
         "tmux-256color",
         {{1, Shown{" ", kBlue, kBlue}}, {10, Shown{"H", 12, 2}}, {22, Shown{"B", kBlack, 2}}}},
        {"vt100",
         demoInShell(),
         "vt100",
         {{1, Shown{" "}},
          {10, Shown{"H", -1, -1, true, true}},
          {22, Shown{"B", -1, -1, false, true}}}},
        {"NO_COLOR",
         "NO_COLOR= " + demoInShell(),
         "tmux-256color",
         {{1, Shown{" "}},
          {10, Shown{"H", -1, -1, true, true}},
          {22, Shown{"B", -1, -1, false, true}}}},
    };
    for (const auto& c : cases) {
        Tmux tmux(c.command, 80, 25, c.term);
        ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << c.what << "\n" << tmux.text();
        EXPECT_EQ(tmux.text().find("HIDDEN"), std::string::npos) << c.what;
        Grid grid = tmux.grid();
        for (const auto& [column, shown] : c.cells) {
            EXPECT_EQ(grid.at(11, column), shown) << c.what << " column " << column;
        }
        if (c.cells[0].second.bg == -1) {
            EXPECT_EQ(grid.at(8, 1), plain) << c.what;
            EXPECT_EQ(grid.at(2, 2), (Shown{"L", -1, -1, true})) << c.what;
            EXPECT_EQ(grid.at(8, 15), (Shown{"B", -1, -1, false, true})) << c.what;
        }
    }
}

TEST_F(TerminalTest, KeysArriveAsPcKeys) {
    Tmux tmux(demoInShell(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    // Esc alone, then after it has been taken as Esc, a batch of keys.
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("KEY 1: 27/0")) << tmux.text();
    tmux.keys(
        {"M-a", "M-X", "Up", "C-Right", "C-Left", "C-End", "DC", "ü", "C-c", "C-s", "C-z", "C-\\"});
    ASSERT_TRUE(tmux.waitFor("KEY 13:")) << tmux.text();
    std::string screen = tmux.text();
    const char* const expected[] = {
        "KEY 2: 0/30",  "KEY 3: 0/45",  "KEY 4: 0/72",  "KEY 5: 0/116",
        "KEY 6: 0/115", "KEY 7: 0/117", "KEY 8: 0/83",  "KEY 9: 129/0",
        "KEY 10: 3/0",  "KEY 11: 19/0", "KEY 12: 26/0", "KEY 13: 28/0",
    };
    for (const char* line : expected) EXPECT_NE(screen.find(line), std::string::npos) << line;
}

TEST_F(TerminalTest, PageZeroIsTheShellsScreen) {
    Tmux tmux(demoInShell(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    tmux.keys({"C-q"});
    ASSERT_TRUE(tmux.waitFor("demo-status=0")) << tmux.text();
    std::string screen = tmux.text();
    EXPECT_EQ(screen.rfind("SHELL SCREEN\nmodes-restored\ndemo-status=0\n", 0), 0u) << screen;
    EXPECT_EQ(screen.find("LIGHT RED"), std::string::npos);
}

TEST_F(TerminalTest, OutsideProgramsGetPageZeroClearedInTheColoursInEffect) {
    Tmux tmux(demoInShell(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    tmux.keys({"C-p"});
    ASSERT_TRUE(tmux.waitFor("OUTSIDE PROGRAM")) << tmux.text();
    EXPECT_EQ(tmux.text().find("SHELL SCREEN"), std::string::npos) << "page 0 was cleared";
    EXPECT_EQ(tmux.grid().at(1, 1), (Shown{"O", 14, kBlue}));
    // A key read on page 0 comes raw, without Enter; page 2 is then drawn again in full.
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitFor("KEY 1: 120/0")) << tmux.text();
    EXPECT_NE(tmux.text().find("┌──────────┐"), std::string::npos);
    tmux.keys({"C-q"});
    ASSERT_TRUE(tmux.waitFor("demo-status=0")) << tmux.text();
    Grid grid = tmux.grid();
    EXPECT_EQ(grid.at(1, 1), (Shown{"O", 14, kBlue}));
    EXPECT_EQ(grid.at(2, 1), (Shown{"m", -1, -1})) << "colours are reset on the way out";
}

TEST_F(TerminalTest, EveryWayOutRestoresTheTerminalFirst) {
    struct Case {
        const char* key;
        const char* message;  // printed by the demo once the terminal is back
        const char* status;
    } cases[] = {
        {"C-e", "SHELL SCREEN\nterminal_demo: failure with page 2 on view\n", "1"},
        {"C-t", "SHELL SCREEN\n", "143"},
        {"C-a", "SHELL SCREEN\n", "134"},
    };
    for (const auto& c : cases) {
        Tmux tmux(demoInShell(), 80, 25);
        ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
        tmux.keys({c.key});
        ASSERT_TRUE(tmux.waitFor("demo-status=")) << c.key << "\n" << tmux.text();
        std::string screen = tmux.text();
        EXPECT_EQ(screen.rfind(c.message, 0), 0u) << c.key << "\n" << screen;
        EXPECT_NE(screen.find("modes-restored\ndemo-status=" + std::string(c.status) + "\n"),
                  std::string::npos)
            << c.key << "\n"
            << screen;
        EXPECT_EQ(screen.find("LIGHT RED"), std::string::npos) << c.key;
    }
}

TEST_F(TerminalTest, ATooSmallWindowShowsANoticeUntilItGrows) {
    Tmux tmux(demoInShell(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.waitFor("needs a terminal of 80 x 24")) << tmux.text();
    EXPECT_EQ(tmux.text().find("LIGHT RED"), std::string::npos);
    tmux.resize(90, 30);
    ASSERT_TRUE(tmux.waitFor("LIGHT RED")) << tmux.text();
    EXPECT_EQ(tmux.text().find("needs a terminal"), std::string::npos);
    Grid grid = tmux.grid();
    EXPECT_EQ(grid.at(25, 80), (Shown{"Z", 13, kBlue}));
    EXPECT_EQ(grid.at(25, 81), (Shown{" "})) << "cells outside 80 x 25 stay blank";
    EXPECT_EQ(grid.at(26, 1), (Shown{" "}));
}

TEST_F(TerminalTest, ATerminalSmallerThan80By24IsRefused) {
    Tmux tmux(demoInShell(), 60, 20);
    ASSERT_TRUE(tmux.waitFor("demo-status=")) << tmux.text();
    std::string screen = tmux.joinedText();
    EXPECT_NE(screen.find("The terminal is 60 x 20; Quendle needs at least 80 columns"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("demo-status=1"), std::string::npos) << screen;
}

TEST(Terminal, NoTerminalIsRefused) {
    ProgramResult result = runProgram("terminal_demo", {});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("needs a terminal"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace quendle::test
