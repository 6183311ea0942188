/*
 * Reads a file to its end into one string, in pieces of at most 4096 bytes; a failed open or read
 * throws.
 */
#include "manager/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace quendle::manager {

namespace {

// Closes the descriptor on every way out, an exception included.
struct OpenFile {
    int fd;
    ~OpenFile() { ::close(fd); }
};

}  // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) platform::throwErrno(path.string());
    OpenFile file{fd};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal that arrived before any byte was read makes read fail with EINTR; the text
            // so far stands, and the same read is tried again.
            if (errno == EINTR) continue;
            platform::throwErrno(path.string());
        }
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace quendle::manager
