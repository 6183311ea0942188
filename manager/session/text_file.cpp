/*
 * Reads a file into one string with POSIX calls. Both public functions open the path through one
 * helper and hand the descriptor to readOpenFile, which closes it on every way out. They differ
 * only over a missing file: one throws, the other returns none.
 */
#include "manager/session/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::manager {

namespace {

// Closes the descriptor on every way out, an exception included.
struct OpenFile {
    int fd;
    ~OpenFile() { ::close(fd); }
};

// Reads the descriptor to its end and closes it.
std::string readOpenFile(int fd, const std::filesystem::path& path) {
    OpenFile file{fd};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = platform::readSome(file.fd, buffer, sizeof buffer);
        if (got < 0) platform::throwErrno(path.string());
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

int openForReading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    int fd = openForReading(path);
    if (fd < 0) platform::throwErrno(path.string());
    return readOpenFile(fd, path);
}

std::optional<std::string> readWholeFileIfAny(const std::filesystem::path& path) {
    int fd = openForReading(path);
    // errno is tested straight after the open, before another call can change it. Only ENOENT
    // gives none; a file that exists but may not be read still throws.
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    if (fd < 0) platform::throwErrno(path.string());
    return readOpenFile(fd, path);
}

}  // namespace quendle::manager
