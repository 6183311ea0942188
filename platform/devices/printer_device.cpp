// A printer that is a device, a FIFO or a file: opened without waiting and
// written without blocking, so a printer that takes nothing cannot hold the
// program up past the stall limit.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/devices/printer_target.h"
#include "platform/os/bounded_write.h"
#include "platform/os/descriptor_io.h"

namespace quendle::platform {

namespace {

// A FIFO that no process reads refuses a non-blocking open with ENXIO: like
// a missing device, a printer that is not there.
int openErrorCode(int err) {
    return err == ENOSPC ? code::kOutOfPaper : code::kDeviceTimeout;
}

class DevicePrinter : public PrinterTarget {
public:
    explicit DevicePrinter(const PrinterSettings& settings)
        : target_(settings.target), stallLimit_(settings.stallLimit) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw printerError(openErrorCode(errno), target_, errno);
    }

    ~DevicePrinter() override {
        if (fd_ >= 0) ::close(fd_);
    }

    void write(std::string_view bytes) override {
        int err = writeWhileTaken(fd_, bytes, stallLimit_);
        if (err == ETIMEDOUT) {
            throw printerError(code::kDeviceTimeout, target_,
                               "took nothing for " + durationText(stallLimit_), err);
        }
        if (err != 0) throw printerError(transferErrorCode(err), target_, err);
    }

    void finish() override {
        int fd = fd_;
        fd_ = -1;
        if (int err = closeDescriptor(fd)) throw printerError(transferErrorCode(err), target_, err);
    }

private:
    std::string target_;
    std::chrono::milliseconds stallLimit_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterTarget> openDevicePrinter(const PrinterSettings& settings) {
    return std::make_unique<DevicePrinter>(settings);
}

}  // namespace quendle::platform
