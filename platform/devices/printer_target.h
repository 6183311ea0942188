// The kinds of place a printer's bytes go to. Printer picks one from the
// target's form; each kind is a class of its own behind this interface.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices/printer.h"
#include "platform/os/error.h"

namespace quendle::platform {

struct PrinterSettings {
    std::string target;  // as printerTarget() gives it, for the error texts too
    CommandOutput output;
    std::chrono::milliseconds stallLimit;
};

class PrinterTarget {
public:
    virtual ~PrinterTarget() = default;
    virtual void write(std::string_view bytes) = 0;
    // Ends the job once: every byte delivered, the device let go.
    virtual void finish() = 0;
};

// A device, FIFO or file path.
std::unique_ptr<PrinterTarget> openDevicePrinter(const PrinterSettings& settings);
// "|command": the command after the bar, its standard input a pipe.
std::unique_ptr<PrinterTarget> openCommandPrinter(const PrinterSettings& settings);
// What follows "pdf:" in a PDF printer's target; none for another target.
std::optional<std::string_view> pdfDestination(std::string_view target);
// "pdf:FILE" or "pdf:|COMMAND", `destination` being what follows "pdf:": the
// job laid out on QUENDLE_PAPER as one PDF, written over FILE or piped into
// COMMAND when the job ends. Throws Error: device unavailable for an unknown
// paper or no font to print with, device time-out when no file can be made
// beside FILE or FILE is there and is no regular file (a device, a FIFO, a
// socket, or a link to one), which is never replaced.
std::unique_ptr<PrinterTarget> openPdfPrinter(const PrinterSettings& settings,
                                              std::string_view destination);

// "printer TARGET: TEXT", so the user can tell which printer failed and why.
Error printerError(int errorCode, const std::string& target, std::string_view text, int err);
Error printerError(int errorCode, const std::string& target, int err);

// The printer code for a failed write or close: ENOSPC out of paper, EIO and
// EPIPE device fault, ETIMEDOUT device time-out, others device I/O error.
int transferErrorCode(int err);

}  // namespace quendle::platform
