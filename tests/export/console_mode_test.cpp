// Console mode on a real terminal: the converters run in a pseudo-terminal,
// the test types the keys and reads what the terminal receives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

constexpr std::string_view kClear = "\x1b[2J\x1b[H";
constexpr std::string_view kPause = "Enter Q to quit.\r\n";

// How a run differs from a plain one on the terminal.
struct RunSetup {
    bool noColour = false;
    std::map<std::string, std::string> env{};  // added to the environment
    // Files in the run's folder read or written instead of the terminal.
    std::string input{};
    std::string output{};
};

// One program on a pseudo-terminal. Output processing and echo are off on
// the terminal, so the bytes read are the bytes the program wrote.
class TerminalRun {
public:
    TerminalRun(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, const RunSetup& setup = {}) {
        std::string path = programPath(program).string();
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            termios tio{};
            ::tcgetattr(STDIN_FILENO, &tio);
            tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &tio);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            if (setup.noColour) {
                ::setenv("NO_COLOR", "1", 1);
            } else {
                ::unsetenv("NO_COLOR");
            }
            for (const auto& [name, value] : setup.env) ::setenv(name.c_str(), value.c_str(), 1);
            if (!setup.input.empty()) redirect(setup.input, O_RDONLY, STDIN_FILENO);
            if (!setup.output.empty()) {
                redirect(setup.output, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
            }
            std::vector<char*> argv{path.data()};
            std::vector<std::string> copies = args;
            for (std::string& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    // Reads until the output holds `marker` once more than it did; false if
    // it does not come (the limit only keeps a broken program from hanging
    // the test).
    bool waitFor(std::string_view marker) {
        for (;;) {
            std::size_t at = output_.find(marker, searchFrom_);
            if (at != std::string::npos) {
                searchFrom_ = at + marker.size();
                return true;
            }
            if (!readSome()) return false;
        }
    }
    void type(std::string_view keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void interrupt() { ::kill(pid_, SIGINT); }
    // Reads to the end of the output and returns the exit status; -1 while
    // the program is still running a few seconds on (it waits for a key).
    int exitStatus() {
        while (readSome()) {
        }
        int status = 0;
        for (int tries = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
            if (tries == 500) return -1;
            ::usleep(10'000);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& output() const { return output_; }
    termios terminalSettings() const {
        termios tio{};
        ::tcgetattr(master_, &tio);
        return tio;
    }

private:
    static void redirect(const std::string& name, int flags, int fd) {
        int file = ::open(name.c_str(), flags, 0644);
        if (file < 0 || ::dup2(file, fd) < 0) ::_exit(125);
        ::close(file);
    }

    bool readSome() {
        pollfd readable{master_, POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
    std::size_t searchFrom_ = 0;
};

class ConsoleModeTest : public ::testing::Test {
protected:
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
    EXPECT_NE(first.find("\x1b[93m\"A\",\"\",\"\",\"\",\"\",\"\",\"\"\r\nEnter Q to quit.\r\n"),
              std::string::npos)
        << first;
    run.type("x");
    ASSERT_TRUE(run.waitFor(kPause)) << run.output();
    EXPECT_NE(run.output().find(std::string(kClear) + "\"B\"", first.size()), std::string::npos);
    run.type("Q");
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.output().find("\"C\""), std::string::npos);
    EXPECT_EQ(run.output().find("Complete."), std::string::npos);
}

TEST_F(ConsoleModeTest, ClosingMessageInGreenThenTerminalColoursRestored) {
    writeFile(dir_ / "ONE.DAT", card({"A"}));
    TerminalRun run(dir_.path(), "sandrick", {"ONE.DAT", "Con"});
    ASSERT_TRUE(run.waitFor(kPause));
    run.type(" ");
    EXPECT_EQ(run.exitStatus(), 0);
    const std::string ending =
        std::string(kClear) + "\r\n\x1b[92mConversion Process Complete.\r\n\x1b[37m\x1b[40m\x1b[0m";
    ASSERT_GE(run.output().size(), ending.size());
    EXPECT_EQ(run.output().substr(run.output().size() - ending.size()), ending);
}

TEST_F(ConsoleModeTest, NoColorGivesPlainLinesAndCardControlBytesShowAsQuestionMarks) {
    writeFile(dir_ / "ONE.DAT", card({"A\x1b]0;title\x07"
                                      "B\tC\nD"}));
    TerminalRun run(dir_.path(), "lorvent", {"ONE.DAT"}, {.noColour = true});
    ASSERT_TRUE(run.waitFor(kPause));
    run.type("q");
    EXPECT_EQ(run.exitStatus(), 0);
    const std::string rule(40, '-');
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
        EXPECT_NE(run.output().find("\"C\""), std::string::npos) << run.output();
        EXPECT_NE(run.output().find("Conversion Process Complete."), std::string::npos);
        EXPECT_EQ(run.output().find("Enter Q"), std::string::npos) << run.output();
    }
}

const std::string kAccentedCard = card({"M\x81ller, J\x81rgen", "\xC9\xCD\xBB \xE1"});

std::string shownCard(TerminalRun& run) {
    if (!run.waitFor(kPause)) return "no pause: " + run.output();
    run.type("q");
    if (run.exitStatus() != 0) return "no exit: " + run.output();
    // The card's line as the terminal received it.
    std::size_t from = run.output().find("\"M");
    if (from == std::string::npos) return run.output();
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
