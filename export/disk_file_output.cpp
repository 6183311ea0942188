/*
 * Collects output for a disk file in memory and writes it in large pieces, or passes it straight
 * to a Console when the path opens as a terminal. The destructor does not flush: buffered bytes
 * reach the file through close(), or through salvage() after a failure elsewhere.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export/output.h"
#include "export/run_error.h"
#include "platform/os/descriptor_io.h"

namespace quendle::exporter {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

DiskFileOutput::DiskFileOutput(const std::filesystem::path& path) : name_(path.string()) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw RunError(createErrorNumber(errno), name_ + ": " + std::strerror(errno));
    if (::isatty(fd_) == 1) {
        terminal_.emplace(fd_, false);
        return;
    }
    buffer_.reserve(kBufferSize);
}

DiskFileOutput::~DiskFileOutput() {
    terminal_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void DiskFileOutput::write(std::string_view bytes) {
    // Handed on at once, as to the console.
    if (terminal_) return terminal_->data(bytes);
    // A piece larger than the whole buffer is still appended entire; the string grows and the next
    // flush writes it.
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    buffer_ += bytes;
}

void DiskFileOutput::flush() {
    if (int err = platform::writeAll(fd_, buffer_)) {
        // The buffer keeps its bytes after a failure; this flag stops salvage() from sending them
        // again.
        failed_ = true;
        throw RunError(writeErrorNumber(err), name_ + ": " + std::strerror(err));
    }
    buffer_.clear();
}

void DiskFileOutput::close() {
    flush();
    int fd = fd_;
    // Given up before the result is known, so the destructor cannot close the number twice.
    fd_ = -1;
    if (int err = platform::closeDescriptor(fd)) {
        failed_ = true;
        throw RunError(writeErrorNumber(err), name_ + ": " + std::strerror(err));
    }
}

void DiskFileOutput::salvage() noexcept {
    if (failed_ || fd_ < 0) return;
    try {
        flush();
    } catch (const RunError&) {
        // The report that follows is about the first failure.
    }
}

}  // namespace quendle::exporter
