#include "interchange/text/byte_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/os/descriptor_io.h"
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
    if (!bytes.empty()) std::memcpy(buffer_.get(), bytes.data(), bytes.size());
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
        if (end_ > begin_) std::memcpy(larger.get(), buffer_.get() + begin_, end_ - begin_);
        buffer_ = std::move(larger);
        capacity_ = needed;
    } else if (end_ > begin_) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    }
    end_ -= begin_;
    begin_ = 0;
    while (end_ < want && !ended_) {
        const ssize_t n = platform::readSome(fd_, buffer_.get() + end_, capacity_ - end_);
        if (n < 0) platform::throwErrno(name_);
        if (n == 0) ended_ = true;
        end_ += static_cast<std::size_t>(n);
    }
}

std::string_view ByteStream::readRest() {
    std::size_t size = 0;
    while (true) {
        const std::string_view at = available();
        if (size + at.size() > restRoom_) {
            const std::size_t room =
                std::max<std::size_t>(2 * restRoom_, size + at.size() + kBlock);
            void* grown = rest_ == nullptr ? ::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                           : ::mremap(rest_, restRoom_, room, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) throw std::bad_alloc();
            rest_ = grown;
            restRoom_ = room;
        }
        if (!at.empty()) std::memcpy(static_cast<char*>(rest_) + size, at.data(), at.size());
        size += at.size();
        begin_ = end_;
        if (ended_) break;
        fill(1);
    }
    return {static_cast<const char*>(rest_), size};
}

ByteStream::~ByteStream() {
    if (rest_ != nullptr) ::munmap(rest_, restRoom_);
}

}  // namespace quendle::interchange
