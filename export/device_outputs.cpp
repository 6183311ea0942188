/*
 * Connects the converters' output interface to the console, the printer and the serial ports.
 * Printer and serial calls, opening included, run inside onDevice(), so callers see a
 * platform::Error only as a RunError; console output needs no such step, since Console throws
 * RunError itself.
 */
#include "export/console.h"
#include "export/output.h"
#include "export/run_error.h"
#include "platform/os/error.h"

namespace quendle::exporter {

namespace {

RunError deviceError(const platform::Error& e) {
    return RunError(deviceErrorNumber(e.code()), e.what(), true);
}

// Runs a device operation, turning its failure into the run-time error.
template <typename Operation>
auto onDevice(Operation operation) {
    try {
        // Returning the call works for void operations too, so one template serves both opening
        // and writing.
        return operation();
    } catch (const platform::Error& e) {
        throw deviceError(e);
    }
}

}  // namespace

void ConsoleOutput::write(std::string_view bytes) {
    console_.data(bytes);
}

PrinterOutput::PrinterOutput()
    : printer_(onDevice([] { return std::make_unique<platform::Printer>(); })) {}

void PrinterOutput::write(std::string_view bytes) {
    onDevice([&] { printer_->write(bytes); });
}

void PrinterOutput::close() {
    onDevice([&] { printer_->close(); });
}

SerialOutput::SerialOutput(int port)
    : port_(onDevice([port] { return std::make_unique<platform::SerialPort>(port); })) {}

void SerialOutput::write(std::string_view bytes) {
    onDevice([&] { port_->write(bytes); });
}

void SerialOutput::close() {
    onDevice([&] { port_->close(); });
}

}  // namespace quendle::exporter
