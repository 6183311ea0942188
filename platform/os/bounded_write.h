// Writing to a device that may stop taking bytes (a printer off line, a FIFO
// nobody reads, a modem that holds the line): the descriptor is non-blocking,
// and a write waits for room only as long as the device keeps taking bytes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quendle::platform {

// Writes all of `bytes` to the non-blocking `fd`. Returns 0 when all went,
// ETIMEDOUT when nothing was taken for `stallLimit`, else the errno of the
// failed write.
int writeWhileTaken(int fd, std::string_view bytes, std::chrono::milliseconds stallLimit);

// "5 s", or "200 ms" for a limit that is no whole number of seconds.
std::string durationText(std::chrono::milliseconds limit);

}  // namespace quendle::platform
