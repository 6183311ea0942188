/*
 * Starts a program with posix_spawn and watches it through a process descriptor, so that waiting
 * for its end is a poll() with a time limit. A successful start() sets the process number and the
 * descriptor; reaping stores the wait status and clears the number, which turns later waits and
 * stops into no-ops.
 */
#include "platform/os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quendle::platform {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long a child asked to end may take before it is killed.
constexpr milliseconds kTermGrace{1000};

// A descriptor that becomes readable when `child` ends. Called directly:
// the C library's wrapper lacks C linkage in some versions.
int openExitWatch(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

// Rounds up, so 0.4 ms left polls for 1 ms instead of giving up early; never negative, which
// poll() would take as no limit.
int waitingMs(SteadyClock::time_point until) {
    auto left = std::chrono::ceil<milliseconds>(until - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int spawn(const std::vector<std::string>& argv, const ChildStreams& streams, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 loses close-on-exec, so a pipe end opened with O_CLOEXEC still reaches
    // the child as its input.
    posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
    if (streams.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        if (streams.output >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
        }
        if (streams.error >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams.error, STDERR_FILENO);
        }
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, and the command printer ignores SIGPIPE in this
    // process.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // posix_spawn wants writable strings; `args` points into these copies, so `words` must not
    // change until the call returns.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    int err = ::posix_spawn(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        reap();
    }
    if (exitFd_ >= 0) ::close(exitFd_);
}

int ChildProcess::start(const std::vector<std::string>& argv, const ChildStreams& streams) {
    pid_t child = -1;
    if (int err = spawn(argv, streams, child); err != 0) return err;
    pid_ = child;
    if ((exitFd_ = openExitWatch(child)) < 0) {
        // Saved first, since the cleanup calls may overwrite errno.
        int err = errno;
        ::kill(-pid_, SIGKILL);
        reap();
        return err;
    }
    return 0;
}

// The deadline is fixed once, so interrupted polls do not extend it.
bool ChildProcess::endWithin(milliseconds limit) {
    if (pid_ <= 0) return true;
    auto until = SteadyClock::now() + limit;
    for (;;) {
        pollfd ended{exitFd_, POLLIN, 0};
        int ready = ::poll(&ended, 1, waitingMs(until));
        if (ready > 0) break;
        if (ready == 0) return false;
        if (errno != EINTR) break;  // left to the wait below
    }
    reap();
    return true;
}

// Blocks until the child ends. The number is cleared because the system may give it to another
// process.
void ChildProcess::reap() {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (endWithin(kTermGrace)) return;
    ::kill(-pid_, SIGKILL);
    reap();
}

// Wait status 768 gives "exited with status 3", 9 gives "ended by signal 9".
std::string endText(int status) {
    return WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                             : "ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace quendle::platform
