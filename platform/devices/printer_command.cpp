// A printer that is a command reading the job on its standard input (a
// spooler, for example). The job has been printed when the command has read
// every byte and ended with status 0; a command that takes nothing, or does
// not end, for the stall limit is stopped and the printer is not ready.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/devices/printer_target.h"
#include "platform/os/bounded_write.h"
#include "platform/os/child_process.h"
#include "platform/os/descriptor_io.h"

namespace quendle::platform {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How often the unread part of the job is looked at while the command reads it.
constexpr milliseconds kDrainCheck{10};

class CommandPrinter : public PrinterTarget {
public:
    explicit CommandPrinter(const PrinterSettings& settings)
        : target_(settings.target), stallLimit_(settings.stallLimit) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw printerError(code::kDeviceTimeout, target_, errno);
        // /bin/sh -c COMMAND, the command reading from the pipe.
        int err = child_.start(
            {"/bin/sh", "-c", target_.substr(1)},
            {.input = ends[0], .discardOutput = settings.output == CommandOutput::Discarded});
        ::close(ends[0]);
        if (err != 0) {
            ::close(ends[1]);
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
        if (!child_.endWithin(stallLimit_)) child_.stop();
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
        if (!child_.endWithin(stallLimit_)) {
            throw stalled("did not end within " + durationText(stallLimit_) + " of its input");
        }
        int status = child_.status();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        throw printerError(code::kDeviceFault, target_, "command " + endText(status), EIO);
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
            bool ended = child_.endWithin(kDrainCheck);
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

    Error stalled(const std::string& text) {
        child_.stop();
        return printerError(code::kDeviceTimeout, target_, text, ETIMEDOUT);
    }

    // Returns 0 or the errno of a failed close.
    int closeInput() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 ? 0 : closeDescriptor(fd);
    }

    std::string target_;
    milliseconds stallLimit_;
    int fd_ = -1;
    ChildProcess child_;
};

}  // namespace

std::unique_ptr<PrinterTarget> openCommandPrinter(const PrinterSettings& settings) {
    return std::make_unique<CommandPrinter>(settings);
}

}  // namespace quendle::platform
