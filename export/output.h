// Where a utility's output goes: a disk file (buffered), or a device (the
// console, the printer, a serial port, NUL), to which every write is handed
// on at once. Failures throw RunError with the run-time error number.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/console.h"
#include "platform/devices/printer.h"
#include "platform/devices/serial_port.h"

namespace quendle::exporter {

class Output {
public:
    virtual ~Output() = default;
    virtual void write(std::string_view bytes) = 0;
    // Writes out what is buffered and closes.
    virtual void close() = 0;
    // Before a run-time error report: writes out what is buffered when the
    // output itself has not failed, ignoring any new failure.
    virtual void salvage() noexcept {}
};

class DiskFileOutput : public Output {
public:
    // Creates `path`, emptying a file of that name. A name that opens a
    // terminal (/dev/tty) is written as the console is, card text shown
    // without control characters.
    explicit DiskFileOutput(const std::filesystem::path& path);
    ~DiskFileOutput() override;
    void write(std::string_view bytes) override;
    void close() override;
    void salvage() noexcept override;

private:
    void flush();

    std::string name_;
    int fd_ = -1;
    std::optional<Console> terminal_;
    std::string buffer_;
    bool failed_ = false;
};

class ConsoleOutput : public Output {
public:
    explicit ConsoleOutput(Console& console) : console_(console) {}
    void write(std::string_view bytes) override;
    void close() override {}

private:
    Console& console_;
};

class PrinterOutput : public Output {
public:
    // Opens LPT1; an unreachable printer is device not ready.
    PrinterOutput();
    void write(std::string_view bytes) override;
    void close() override;

private:
    std::unique_ptr<platform::Printer> printer_;
};

class SerialOutput : public Output {
public:
    explicit SerialOutput(int port);
    void write(std::string_view bytes) override;
    void close() override;

private:
    std::unique_ptr<platform::SerialPort> port_;
};

class NullOutput : public Output {
public:
    void write(std::string_view) override {}
    void close() override {}
};

}  // namespace quendle::exporter
