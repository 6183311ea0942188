/*
 * Sends bytes to a printer that is either a path opened for writing or, when the target starts
 * with '|', a shell command fed through a pipe. The Printer owns fd_ and, for a command, child_;
 * both are -1 once let go. close() ends the job and reports late failures and the command's exit
 * status, while the destructor lets go of the same things silently. Failed system calls become
 * Errors whose printer code is chosen from the error number.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/error.h"

extern char** environ;

namespace quendle::platform {

namespace {

constexpr std::string_view kDefaultTarget = "/dev/lp0";

Error printerError(int errorCode, const std::string& target, int err) {
    return Error(errorCode, "LPT1 " + target + ": " + std::strerror(err), err);
}

// The Linux lp driver reports a printer out of paper as ENOSPC and a printer
// off line or in error as EIO; a pipe whose command has gone gives EPIPE.
int transferErrorCode(int err) {
    switch (err) {
        case ENOSPC:
            return code::kOutOfPaper;
        case EIO:
        case EPIPE:
            return code::kDeviceFault;
        default:
            return code::kDeviceIoError;
    }
}

int openErrorCode(int err) {
    return err == ENOSPC ? code::kOutOfPaper : code::kDeviceTimeout;
}

bool isPipe(std::string_view target) {
    return !target.empty() && target.front() == '|';
}

// Starts /bin/sh -c `command` reading from `input`; the command gets SIGPIPE
// back, whatever this process ignores. Returns 0 or the error number.
int spawnShell(std::string command, int input, CommandOutput output, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across exec, while both original pipe ends are
    // close-on-exec. If the command kept the write end, it would never see the end of its own
    // input.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output == CommandOutput::Discarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {shell, dashC, command.data(), nullptr};
    // posix_spawn returns the error number itself. A command the shell cannot find is no failure
    // here; it shows in close() as exit status 127.
    int err = ::posix_spawn(&child, shell, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

}  // namespace

std::string printerTarget() {
    const char* value = std::getenv("QUENDLE_LPT1");
    return std::string(value != nullptr && *value != '\0' ? value : kDefaultTarget);
}

Printer::Printer(CommandOutput output) : Printer(printerTarget(), output) {}

Printer::Printer(std::string target, CommandOutput output) : target_(std::move(target)) {
    if (isPipe(target_)) {
        openPipe(output);
        return;
    }
    fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw printerError(openErrorCode(errno), target_, errno);
}

void Printer::openPipe(CommandOutput output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw printerError(code::kDeviceTimeout, target_, errno);
    // The mark is cut off, so "|cat -n" runs "cat -n". This process's read end is closed next in
    // either case: kept open, it would hide the command's exit, and writes would not fail with
    // EPIPE.
    int err = spawnShell(target_.substr(1), ends[0], output, child_);
    ::close(ends[0]);
    if (err != 0) {
        ::close(ends[1]);
        child_ = -1;
        throw printerError(code::kDeviceTimeout, target_, err);
    }
    // SIGPIPE is then ignored in the whole process, so a command that ends early makes write()
    // throw a device fault instead of killing the program.
    fd_ = ends[1];
    ::signal(SIGPIPE, SIG_IGN);
}

Printer::~Printer() {
    release();
}

void Printer::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw printerError(transferErrorCode(errno), target_, errno);
        if (n == 0) throw printerError(code::kDeviceFault, target_, EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Printer::close() {
    // Both members are cleared before anything can throw, so the destructor neither closes nor
    // waits a second time. The pipe has to be closed before the wait, as the command may read
    // until its input ends.
    int fd = fd_;
    pid_t child = child_;
    fd_ = -1;
    child_ = -1;
    // Linux frees the descriptor even when close() gives EINTR, so that case is neither retried
    // nor reported.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        int err = errno;
        if (child > 0) ::waitpid(child, nullptr, 0);
        throw printerError(transferErrorCode(err), target_, err);
    }
    if (child <= 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw printerError(code::kDeviceFault, target_, errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::string how = WIFEXITED(status)
                          ? "command exited with status " + std::to_string(WEXITSTATUS(status))
                          : "command ended by signal " + std::to_string(WTERMSIG(status));
    throw Error(code::kDeviceFault, "LPT1 " + target_ + ": " + how, EIO);
}

void Printer::release() {
    if (fd_ >= 0) ::close(fd_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    fd_ = -1;
    child_ = -1;
}

int deviceRuntimeError(int errorCode) {
    switch (errorCode) {
        case code::kDeviceTimeout:
        case code::kDeviceUnavailable:
            return 152;
        case code::kOutOfPaper:
            return 159;
        default:
            return 160;
    }
}

}  // namespace quendle::platform
