// The serial ports COM1 and COM2, opened for output to a modem: 1200 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, carrier ignored, DTR
// raised and RTS lowered.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quendle::platform {

// The device behind COM`number`: QUENDLE_COM1 or QUENDLE_COM2 when set,
// else /dev/ttyS0 or /dev/ttyS1.
std::filesystem::path serialPortPath(int number);

class SerialPort {
public:
    // How long a write may make no progress before it is a device time-out.
    static constexpr std::chrono::milliseconds kStallLimit{2000};

    // Opens and sets up COM`number` (1 or 2). Throws Error: device
    // unavailable when the port cannot be opened or is not a serial line.
    explicit SerialPort(int number, std::chrono::milliseconds stallLimit = kStallLimit);
    // Closes the port when close() was not called, ignoring failures.
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Sends all of `bytes`. Throws Error: device I/O error on a failed
    // write, device time-out when the port takes nothing for the stall limit.
    void write(std::string_view bytes);
    // Throws Error (device I/O error) when the close fails.
    void close();

private:
    std::string name_;  // "COM1 /dev/ttyS0", for the error texts
    std::chrono::milliseconds stallLimit_;
    int fd_ = -1;
};

}  // namespace quendle::platform
