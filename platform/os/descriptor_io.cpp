/*
 * Loops around write, read and pread that go on after a signal, writeAll and readAt also after a
 * short count; closing is tried once only.
 */
#include "platform/os/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace quendle::platform {

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

ssize_t readSome(int fd, void* into, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t readAt(int fd, void* into, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        // Each try starts behind the bytes already had: with 100 wanted and 60 read, the next asks
        // for 40 at offset + 60. The descriptor's own position never moves.
        ssize_t n = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int closeDescriptor(int fd) {
    // No retry here: the number may already belong to a file another thread has just opened.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace quendle::platform
