// The first parallel printer, LPT1: a device or a file to append to, or a
// command to pipe into. Every write is handed on at once, unbuffered.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quendle::platform {

// What LPT1 stands for: QUENDLE_LPT1 when set and not empty, else /dev/lp0.
// A path names a device or an existing file (appended to; a missing file is
// an unreachable printer, never created); "|command" pipes into the command,
// run by /bin/sh -c.
std::string printerTarget();

// Where a printer command's own standard output and error go: to this
// program's, or nowhere (for a full-screen program whose terminal they would
// write over).
enum class CommandOutput { Shared, Discarded };

class Printer {
public:
    // Opens printerTarget(), or `target` in the same form. Throws Error:
    // device time-out when the printer cannot be reached, out of paper when
    // the device says so. A pipe printer sets SIGPIPE to be ignored, so a
    // command that ends early is a write fault rather than a killed program.
    explicit Printer(CommandOutput output = CommandOutput::Shared);
    explicit Printer(std::string target, CommandOutput output = CommandOutput::Shared);
    // Closes when close() was not called, ignoring failures.
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Sends all of `bytes`. Throws Error: out of paper on ENOSPC, device
    // fault on EIO or EPIPE, device I/O error on anything else.
    void write(std::string_view bytes);
    // Closes the device; for a pipe, waits for the command, whose failure or
    // non-zero exit is a device fault. Throws Error as write() does.
    void close();

private:
    void openPipe(CommandOutput output);
    void release();

    std::string target_;
    int fd_ = -1;
    pid_t child_ = -1;
};

// The export utilities' run-time error number for a printer (or other device)
// error code: 150 plus the device's code, 152 not ready (time-out or device
// unavailable), 159 out of paper, 160 write fault (any other fault).
int deviceRuntimeError(int errorCode);

}  // namespace quendle::platform
