// The first parallel printer, LPT1: a device or a file to append to, a
// command to pipe into, or a PDF. Every write to a device or command is
// handed on at once, unbuffered. A printer never holds the program up for
// long: opening does not wait, and a printer that takes no byte for the
// stall limit is a printer not ready.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace quendle::platform {

// What LPT1 stands for: QUENDLE_LPT1 when set and not empty, else /dev/lp0.
// A path names a device, a FIFO or an existing file (appended to; a missing
// file is an unreachable printer, never created); "|command" pipes into the
// command, run by /bin/sh -c; "pdf:FILE" and "pdf:|command" lay each job out
// as pages on QUENDLE_PAPER and deliver it as one PDF when the job ends.
std::string printerTarget();

// Where a printer command's own standard output and error go: to this
// program's, or nowhere (for a full-screen program whose terminal they would
// write over).
enum class CommandOutput { Shared, Discarded };

class PrinterTarget;

class Printer {
public:
    // How long the printer may take no byte (or a print command may take to
    // end once its input is complete) before it is a device time-out.
    static constexpr std::chrono::milliseconds kStallLimit{5000};

    // Opens printerTarget(), or `target` in the same form. Throws Error:
    // device time-out when the printer cannot be reached (a FIFO nobody
    // reads included), out of paper when the device says so. A pipe printer
    // sets SIGPIPE to be ignored, so a command that ends early is a write
    // fault rather than a killed program.
    explicit Printer(CommandOutput output = CommandOutput::Shared);
    explicit Printer(std::string target, CommandOutput output = CommandOutput::Shared,
                     std::chrono::milliseconds stallLimit = kStallLimit);
    // Lets the printer go when close() was not called, ignoring failures; a
    // print command gets the stall limit to end and is then stopped.
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Sends all of `bytes`. Throws Error: out of paper on ENOSPC, device
    // fault on EIO or EPIPE, device time-out when nothing is taken for the
    // stall limit, device I/O error on anything else.
    void write(std::string_view bytes);
    // Ends the job. For a command: waits until it has read every byte and
    // ended; a command that ends without reading everything, or fails, is a
    // device fault, one that stalls a device time-out (it is then stopped).
    // Throws Error as write() does.
    void close();

private:
    std::unique_ptr<PrinterTarget> target_;
};

}  // namespace quendle::platform
