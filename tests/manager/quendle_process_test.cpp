// The real quendle: without a terminal, and in a pseudo-terminal under tmux
// for a short journey (start, browse, quit, and the shell's screen is back).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

using namespace std::chrono_literals;

TEST(QuendleProcess, WithoutATerminalSaysSoAndFails) {
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS"}));
    ProgramRun run;
    run.cwd = dir.path();
    ProgramResult result = runProgram("quendle", run);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.err.rfind("quendle: ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"ADAMS"}));
}

// Standard output of a command run directly, with its exit status.
struct ToolResult {
    int status = -1;
    std::string out;
};

ToolResult runTool(std::vector<std::string> argv) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ToolResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A tmux server of its own, running quendle in `dir` from a shell that marks
// its screen first and reports the exit status afterwards.
class Tmux {
public:
    Tmux(const std::filesystem::path& dir, int width, int height)
        : socket_("quendle-" + std::to_string(::getpid()) + "-" + dir.filename().string()) {
        std::string command = "TERM=xterm-256color; export TERM; cd '" + dir.string() +
                              "' && echo SHELL-BEFORE && '" + programPath("quendle").string() +
                              "'; echo \"EXIT $?\"; exec cat";
        tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height),
              command});
    }
    ~Tmux() { tmux({"kill-server"}); }

    void keys(const std::string& key) { tmux({"send-keys", "-t", "0", key}); }
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "0"}).out; }
    // Polls the screen until it shows `text`, for a few seconds at most.
    bool waitFor(const std::string& text) {
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
            if (screen().find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string row(int number) {
        std::string text = screen();
        std::size_t at = 0;
        for (int i = 1; i < number && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    }

private:
    ToolResult tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
        return runTool(args);
    }

    std::string socket_;
};

bool haveTmux() {
    return runTool({"tmux", "-V"}).status == 0;
}

TEST(QuendleInTerminal, BrowsesAndQuitsBackToTheShellScreen) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
    Tmux tmux(dir.path(), 80, 25);
    ASSERT_TRUE(tmux.waitFor("CARDS:  3")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("ADAMS"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.row(13).find("BAKER"), std::string::npos) << tmux.screen();
    EXPECT_TRUE(std::filesystem::exists(dir / "QUILFILE"));

    tmux.keys("Up");
    ASSERT_TRUE(tmux.waitFor("CLARK ROAD")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("CLARK"), std::string::npos) << tmux.screen();

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    std::string shell = tmux.screen();
    EXPECT_NE(shell.find("SHELL-BEFORE"), std::string::npos) << shell;
    EXPECT_EQ(shell.find("CARDS:"), std::string::npos) << shell;
    EXPECT_FALSE(std::filesystem::exists(dir / "QUILFILE"));
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), cardFileBytes({"ADAMS", "BAKER", "CLARK"}));
}

TEST(QuendleInTerminal, RefusesATerminalSmallerThan80By25) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    Tmux tmux(dir.path(), 70, 25);
    ASSERT_TRUE(tmux.waitFor("EXIT 1")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("quendle: "), std::string::npos) << tmux.screen();
    EXPECT_FALSE(std::filesystem::exists(dir / "QUIL.DAT"));
}

}  // namespace
}  // namespace quendle::test
