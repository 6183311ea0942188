// The run-time errors of the export and print utilities: the error number a
// failure stops the program with, and the report it writes on the screen.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quendle::exporter {

namespace run_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyFiles = 4;
inline constexpr int kAccessDenied = 5;
// A record the reader cannot get past (a carriage return inside it).
inline constexpr int kDiskRead = 100;
inline constexpr int kDiskWrite = 101;
inline constexpr int kDeviceNotReady = 152;
inline constexpr int kWriteFault = 160;
}  // namespace run_error

class RunError : public std::runtime_error {
public:
    // `forUser`: what() names the device and the system's text, a line the
    // report's number alone cannot give; it goes to standard error too.
    RunError(int number, const std::string& what, bool forUser = false)
        : std::runtime_error(what), number_(number), forUser_(forUser) {}
    int number() const { return number_; }
    bool forUser() const { return forUser_; }

private:
    int number_;
    bool forUser_;
};

// What a failed open, read or write of a disk file stops the program with.
int openErrorNumber(int err, bool parentMissing);
int createErrorNumber(int err);
int readErrorNumber(int err);
int writeErrorNumber(int err);

// The run-time error number for a printer (or other device) error code:
// 152 not ready (time-out or device unavailable), 159 out of paper, 160
// write fault (any other fault).
int deviceErrorNumber(int errorCode);

// Where the program was when it failed: the step it was in and the number of
// the record it was working on (0 before the first).
enum class Step : std::uint16_t {
    Start = 0,
    PrinterOpen = 1,
    SourceOpen = 2,
    DestinationOpen = 3,
    Header = 4,
    RecordRead = 5,
    RecordWrite = 6,
    Pause = 7,
    Close = 8,
};

struct Progress {
    Step step = Step::Start;
    std::int64_t record = 0;
};

// "Runtime error NNN at SSSS:RRRR." where SSSS is the step and RRRR the
// record number, both in hexadecimal, at least four digits each.
std::string runtimeErrorReport(int number, const Progress& where);

}  // namespace quendle::exporter
