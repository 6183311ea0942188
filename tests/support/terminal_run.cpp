/*
 * Starts a program on a pseudo-terminal and keeps the master end for the test. What the program
 * writes gathers in output_ through readSome, which both waitFor and exitStatus drive. A positive
 * pid_ means a child not yet reaped, which the destructor kills and collects.
 */
#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/run_program.h"

namespace quendle::test {

namespace {

// Runs in the child only, so failure ends the process with 125; a failed chdir gives 126 and a
// failed exec 127.
void redirect(const std::string& name, int flags, int fd) {
    int file = ::open(name.c_str(), flags, 0644);
    if (file < 0 || ::dup2(file, fd) < 0) ::_exit(125);
    ::close(file);
}

}  // namespace

TerminalRun::TerminalRun(const std::filesystem::path& dir, const std::string& program,
                         const std::vector<std::string>& args, const RunSetup& setup) {
    std::string path = programPath(program).string();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(setup.rows);
    size.ws_col = static_cast<unsigned short>(setup.columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        termios tio{};
        ::tcgetattr(STDIN_FILENO, &tio);
        // Without OPOST a "\n" is not turned into "\r\n". The settings are made while standard
        // input is still the terminal, before any redirection.
        tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &tio);
        // Comes before the redirections, so relative file names resolve inside dir.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (setup.noColour) {
            ::setenv("NO_COLOR", "1", 1);
        } else {
            ::unsetenv("NO_COLOR");
        }
        // Applied after NO_COLOR, so an entry here can override it.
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

TerminalRun::~TerminalRun() {
    // exitStatus sets pid_ to -1 once it has reaped the child; kill with -1 would signal every
    // process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool TerminalRun::waitFor(std::string_view marker) {
    for (;;) {
        // The search restarts at the same place after each read, so a marker split between two
        // reads is still found. With "a>b>", waiting for ">" twice moves searchFrom_ to 2, then 4.
        std::size_t at = output_.find(marker, searchFrom_);
        if (at != std::string::npos) {
            searchFrom_ = at + marker.size();
            return true;
        }
        if (!readSome()) return false;
    }
}

void TerminalRun::type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void TerminalRun::interrupt() {
    ::kill(pid_, SIGINT);
}

void TerminalRun::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Setting the size on the master makes the kernel send SIGWINCH to the foreground process
    // group.
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
}

int TerminalRun::exitStatus() {
    while (readSome()) {
    }
    int status = 0;
    for (int tries = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
        // 500 tries of 10 ms give about 5 seconds. pid_ is kept here, so the destructor still ends
        // the program.
        if (tries == 500) return -1;
        ::usleep(10'000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

termios TerminalRun::terminalSettings() const {
    termios tio{};
    ::tcgetattr(master_, &tio);
    return tio;
}

bool TerminalRun::readSome() {
    pollfd readable{master_, POLLIN, 0};
    // False means 5 seconds of silence, the end of output or an error; callers cannot tell these
    // apart.
    if (::poll(&readable, 1, 5000) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace quendle::test
