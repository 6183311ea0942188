#include "interchange/text/byte_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/error.h"

namespace quendle::interchange {

namespace {

// Reads go a block at a time: large enough that the calls cost little, small
// enough that the block is nothing beside the cards read.
constexpr std::size_t kBlock = 1 << 20;

}  // namespace

ByteStream::ByteStream(const std::filesystem::path& source)
    : owned_(source == "-" ? -1 : ::open(source.c_str(), O_RDONLY | O_CLOEXEC)),
      name_(source == "-" ? "standard input" : source.string()) {
    fd_ = source == "-" ? STDIN_FILENO : owned_.get();
    if (fd_ < 0) platform::throwErrno(name_);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

ByteStream::ByteStream(std::string_view bytes, std::string name)
    : owned_(-1),
      name_(std::move(name)),
      buffer_(new char[bytes.size() + 1]),
      capacity_(bytes.size() + 1),
      end_(bytes.size()),
      ended_(true) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
}

std::string_view ByteStream::fill(std::size_t want) {
    if (end_ - begin_ < want && !ended_) readMore(want);
    return available();
}

void ByteStream::readMore(std::size_t want) {
    // What is at hand moves to the front; the buffer grows only for a want
    // larger than a block.
    const std::size_t needed = std::max(want, kBlock);
    if (capacity_ < needed) {
        std::unique_ptr<char[]> larger(new char[needed]);
        std::memcpy(larger.get(), buffer_.get() + begin_, end_ - begin_);
        buffer_ = std::move(larger);
        capacity_ = needed;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    }
    end_ -= begin_;
    begin_ = 0;
    while (end_ < want && !ended_) {
        const ssize_t n = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) platform::throwErrno(name_);
        if (n == 0) ended_ = true;
        end_ += static_cast<std::size_t>(n);
    }
}

std::string ByteStream::readRest() {
    std::string text(available());
    begin_ = end_;
    while (!ended_) {
        fill(1);
        text.append(available());
        begin_ = end_;
    }
    return text;
}

}  // namespace quendle::interchange
