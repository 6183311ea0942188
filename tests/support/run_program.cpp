/*
 * Starts a program as a child process, feeds its input and collects its output, error text and
 * status. runProgram puts the program's full path before its arguments and leaves the rest to
 * runTool, which forks, prepares the child's descriptors, directory and environment, and executes
 * it. The parent serves the pipes from one poll loop and reaps the child only after both outputs
 * have ended.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace quendle::test {

std::filesystem::path programPath(const std::string& name) {
    const char* bin = std::getenv("QUENDLE_BIN");
    if (bin == nullptr) throw std::runtime_error("QUENDLE_BIN is not set");
    return std::filesystem::path(bin) / name;
}

namespace {

void closePipe(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

std::vector<std::string> installedPrograms() {
    std::istringstream list(QUENDLE_PROGRAMS);
    std::vector<std::string> names;
    for (std::string name; list >> name;) names.push_back(name);
    return names;
}

// The path goes in front of the arguments, not of the wrapper: wrapper {"strace"} with args
// {"--help"} runs strace, then the program's path, then --help.
ProgramResult runProgram(const std::string& name, const ProgramRun& run) {
    ProgramRun built = run;
    built.args.insert(built.args.begin(), programPath(name).string());
    return runTool(built);
}

ProgramResult runTool(const ProgramRun& run) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv = run.wrapper;
    argv.insert(argv.end(), run.args.begin(), run.args.end());

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Descriptors 0 to 2 are copies by now. If the child kept the write end of its own input
        // pipe, it would never see end of file there.
        closePipe(in);
        closePipe(out);
        closePipe(err);
        if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) ::_exit(126);
        for (const auto& [key, value] : run.env) {
            // An empty value removes the variable, so a run cannot pass one that is set but empty.
            if (value.empty()) {
                ::unsetenv(key.c_str());
            } else {
                ::setenv(key.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execvp(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);

    ProgramResult result;
    std::size_t written = 0;
    int inFd = in[1];
    if (run.input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[4096];
    // Both outputs are read as they come, so a child that fills one pipe is not left blocked while
    // the parent waits on the other.
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // poll passes over a negative descriptor and reports no events for it; a finished input is
        // skipped the same way.
        if (!outOpen) fds[0].fd = -1;
        if (!errOpen) fds[1].fd = -1;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up too: what is left in the pipe is drained first,
            // and the read of 0 bytes then marks the end.
            if (fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            ssize_t n = ::write(inFd, run.input.data() + written, run.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // With SIGPIPE ignored, a child that has closed its input shows up here as a failed
            // write, and the rest of the input is dropped.
            if (n < 0 || written == run.input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal is given as a shell gives it: SIGTERM, 15, becomes 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Tracing a real command shows that strace may trace here, not only that it is installed.
bool straceUsable() {
    return std::system("strace -o /dev/null true 2>/dev/null") == 0;
}

}  // namespace quendle::test
