// The real quendle in a real xterm, on an X server of its own (Xvfb), as a
// new user starts it: a window of 80 x 24 and xterm's default settings, where
// Alt-X must quit; and an xterm allowed window operations, which grows to
// 25 rows while the card manager runs and is 24 rows again afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

bool haveXterm() {
    for (const char* tool : {"xterm", "Xvfb", "xdotool"}) {
        if (runCommand({"sh", "-c", std::string("command -v ") + tool}).status != 0) return false;
    }
    return true;
}

// A child process, killed and reaped at the end.
class Child {
public:
    explicit Child(std::vector<std::string> argv, int outFd = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (outFd >= 0) {
                ::dup2(outFd, 1);
                ::close(outFd);
            }
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself, told back through a pipe.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_ =
            std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten",
                                                             "tcp", "-screen", "0", "1024x768x24"},
                                    fds[1]);
        ::close(fds[1]);
        // The number and a line end, in as many reads as it takes.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

class XtermTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXterm()) GTEST_SKIP() << "xterm, Xvfb or xdotool is not installed";
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        // The display is told before every client may connect to it.
        ASSERT_TRUE(waitUntil([&] {
            return runCommand({"env", "DISPLAY=" + x_.display(), "xdotool", "getdisplaygeometry"})
                       .status == 0;
        })) << "Xvfb does not answer on "
            << x_.display();
        std::filesystem::create_directory(dir / "cards");
        writeFile(dir / "cards" / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    }

    // quendle in an xterm of 80 x 24, from a shell that notes the terminal's
    // name and size before and after, and quendle's exit status.
    std::unique_ptr<Child> startXterm(const std::vector<std::string>& options) {
        std::string script =
            "tty > tty; stty size > before; \"$0\" cards; echo $? > status; "
            // xterm takes the size back in its own time: up to 3 s.
            "for i in $(seq 30); do [ \"$(stty size)\" = '24 80' ] && break; sleep 0.1; done; "
            "stty size > after";
        std::vector<std::string> argv = {
            "env", "DISPLAY=" + x_.display(), "LC_ALL=C.UTF-8", "xterm", "-geometry", "80x24"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-e", "sh", "-c", "cd '" + dir.path().string() + "' && " + script,
                                 programPath("quendle").string()});
        return std::make_unique<Child>(argv);
    }

    // The xterm's terminal while quendle runs in it: `stty` there.
    std::string terminal(const std::string& setting) {
        std::string tty = readFile(dir / "tty");
        if (!tty.empty() && tty.back() == '\n') tty.pop_back();
        return runCommand({"stty", "-F", tty, setting}).out;
    }
    std::string sizeNow() { return terminal("size"); }

    // Started: the terminal is raw, as quendle sets it for the card screen.
    bool cardScreenUp() {
        return std::filesystem::exists(dir / "tty") &&
               terminal("-a").find("-icanon") != std::string::npos;
    }

    // Alt-X typed on the X server's keyboard into the xterm.
    void pressAltX() {
        std::string display = "DISPLAY=" + x_.display();
        runCommand({"env", display, "xdotool", "search", "--sync", "--class", "xterm",
                    "windowfocus", "--sync", "key", "alt+x"});
    }

    // What the shell around quendle noted, for a failure's message.
    std::string noted() {
        std::string out;
        for (const char* name : {"tty", "before", "status", "after"}) {
            out += std::string(name) + ": " +
                   (std::filesystem::exists(dir / name) ? readFile(dir / name) : "(none)\n");
        }
        return out;
    }
    bool ended() {
        return std::filesystem::exists(dir / "after") && readFile(dir / "after") == "24 80\n";
    }

    XServer x_;
    TempDir dir;
};

TEST_F(XtermTest, InXtermAsItComesTheCardScreenRunsOn24RowsAndAltXQuits) {
    auto xterm = startXterm({});
    ASSERT_TRUE(waitUntil([&] { return cardScreenUp(); })) << noted();
    EXPECT_EQ(readFile(dir / "before"), "24 80\n");
    EXPECT_EQ(sizeNow(), "24 80\n") << "xterm refuses window operations by default";
    pressAltX();
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(readFile(dir / "status"), "0\n");
}

TEST_F(XtermTest, AnXtermAllowedWindowOperationsGrowsTo25RowsAndBack) {
    auto xterm = startXterm({"-xrm", "XTerm*allowWindowOps: true"});
    ASSERT_TRUE(waitUntil([&] { return cardScreenUp(); })) << noted();
    EXPECT_EQ(readFile(dir / "before"), "24 80\n");
    ASSERT_TRUE(waitUntil([&] { return sizeNow() == "25 80\n"; })) << sizeNow();
    pressAltX();
    ASSERT_TRUE(waitUntil([&] { return ended(); })) << readFile(dir / "after");
    EXPECT_EQ(readFile(dir / "status"), "0\n");
}

}  // namespace
}  // namespace quendle::test
