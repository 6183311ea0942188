#include "platform/devices/printer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/devices/printer_target.h"

namespace quendle::platform {

namespace {

constexpr std::string_view kDefaultTarget = "/dev/lp0";
constexpr std::string_view kCommandMark = "|";

// The one place that tells the kinds of target apart.
std::unique_ptr<PrinterTarget> openTarget(const PrinterSettings& settings) {
    if (settings.target.starts_with(kCommandMark)) return openCommandPrinter(settings);
    if (std::optional<std::string_view> destination = pdfDestination(settings.target)) {
        return openPdfPrinter(settings, *destination);
    }
    return openDevicePrinter(settings);
}

}  // namespace

std::string printerTarget() {
    const char* value = std::getenv("QUENDLE_LPT1");
    return std::string(value != nullptr && *value != '\0' ? value : kDefaultTarget);
}

Error printerError(int errorCode, const std::string& target, std::string_view text, int err) {
    std::string what = "printer " + target + ": ";
    what += text;
    return Error(errorCode, what, err);
}

Error printerError(int errorCode, const std::string& target, int err) {
    return printerError(errorCode, target, std::strerror(err), err);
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
        case ETIMEDOUT:
            return code::kDeviceTimeout;
        default:
            return code::kDeviceIoError;
    }
}

Printer::Printer(CommandOutput output) : Printer(printerTarget(), output) {}

Printer::Printer(std::string target, CommandOutput output, std::chrono::milliseconds stallLimit)
    : target_(openTarget({std::move(target), output, stallLimit})) {}

Printer::~Printer() = default;

void Printer::write(std::string_view bytes) {
    if (!target_) throw Error(code::kBadFileNumber, "printer: already closed");
    target_->write(bytes);
}

void Printer::close() {
    if (!target_) return;
    std::unique_ptr<PrinterTarget> target = std::move(target_);
    target->finish();
}

}  // namespace quendle::platform
