// A printer that is a command reading the job on its standard input (a
// spooler, for example). The job has been printed when the command has read
// every byte and ended with status 0; a command that takes nothing, or does
// not end, for the stall limit is stopped and the printer is not ready.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/bounded_write.h"
#include "platform/printer_target.h"

extern char** environ;

namespace quendle::platform {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How often the unread part of the job is looked at while the command reads it.
constexpr milliseconds kDrainCheck{10};
// How long a command asked to end may take before it is killed.
constexpr milliseconds kTermGrace{1000};

// Starts /bin/sh -c `command` reading from `input`, in a process group of its
// own so that it can be stopped with whatever it started; the command gets
// SIGPIPE back, whatever this process ignores. Returns 0 or the error number.
int spawnShell(std::string command, int input, CommandOutput output, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {shell, dashC, command.data(), nullptr};
    int err = ::posix_spawn(&child, shell, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// A descriptor that becomes readable when `child` ends. Called directly:
// the C library's wrapper lacks C linkage in some versions.
int openExitWatch(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

int waitingMs(SteadyClock::time_point until) {
    auto left = std::chrono::ceil<milliseconds>(until - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

class CommandPrinter : public PrinterTarget {
public:
    explicit CommandPrinter(const PrinterSettings& settings)
        : target_(settings.target), stallLimit_(settings.stallLimit) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw printerError(code::kDeviceTimeout, target_, errno);
        int err = spawnShell(target_.substr(1), ends[0], settings.output, child_);
        ::close(ends[0]);
        if (err == 0 && (exitFd_ = openExitWatch(child_)) < 0) {
            err = errno;
            ::kill(-child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (err != 0) {
            ::close(ends[1]);
            child_ = -1;
            throw printerError(code::kDeviceTimeout, target_, err);
        }
        fd_ = ends[1];
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);
    }

    // The job is abandoned: the command sees its input end, and is stopped
    // when it does not end within the stall limit.
    ~CommandPrinter() override {
        closeInput();
        if (child_ > 0 && !endWithin(stallLimit_)) stop();
        if (exitFd_ >= 0) ::close(exitFd_);
    }

    void write(std::string_view bytes) override {
        int err = writeWhileTaken(fd_, bytes, stallLimit_);
        if (err == ETIMEDOUT) throw stalled("took nothing for " + durationText(stallLimit_));
        if (err != 0) throw printerError(transferErrorCode(err), target_, err);
    }

    void finish() override {
        waitUntilRead();
        if (int err = closeInput(); err != 0) {
            throw printerError(transferErrorCode(err), target_, err);
        }
        if (!endWithin(stallLimit_)) {
            throw stalled("did not end within " + durationText(stallLimit_) + " of its input");
        }
        int status = status_;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        throw printerError(code::kDeviceFault, target_,
                           WIFEXITED(status)
                               ? "command exited with status " + std::to_string(WEXITSTATUS(status))
                               : "command ended by signal " + std::to_string(WTERMSIG(status)),
                           EIO);
    }

private:
    // Bytes written that the command has not read yet.
    int unread() const {
        int count = 0;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
    }

    // Waits while the command reads what is left in the pipe.
    void waitUntilRead() {
        auto deadline = SteadyClock::now() + stallLimit_;
        int left = unread();
        while (left > 0) {
            bool ended = endWithin(kDrainCheck);
            int now = unread();
            if (ended && now > 0) {
                throw printerError(
                    code::kDeviceFault, target_,
                    "command ended without reading " + std::to_string(now) + " bytes of the job",
                    EIO);
            }
            if (now < left) {
                left = now;
                deadline = SteadyClock::now() + stallLimit_;
            } else if (SteadyClock::now() >= deadline) {
                throw stalled("took nothing for " + durationText(stallLimit_));
            }
        }
    }

    // Whether the command ended within `limit`; reaps it when it did.
    bool endWithin(milliseconds limit) {
        if (child_ <= 0) return true;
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

    void reap() {
        while (::waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }

    // Ends the command and what it started: asked first, then killed.
    void stop() {
        if (child_ <= 0) return;
        ::kill(-child_, SIGTERM);
        if (endWithin(kTermGrace)) return;
        ::kill(-child_, SIGKILL);
        reap();
    }

    Error stalled(const std::string& text) {
        stop();
        return printerError(code::kDeviceTimeout, target_, text, ETIMEDOUT);
    }

    // Returns 0 or the errno of a failed close.
    int closeInput() {
        int fd = fd_;
        fd_ = -1;
        if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
        return errno;
    }

    std::string target_;
    milliseconds stallLimit_;
    int fd_ = -1;
    pid_t child_ = -1;
    int exitFd_ = -1;
    int status_ = 0;
};

}  // namespace

std::unique_ptr<PrinterTarget> openCommandPrinter(const PrinterSettings& settings) {
    return std::make_unique<CommandPrinter>(settings);
}

}  // namespace quendle::platform
