/*
 * Hands out the bytes of a file, of standard input, of a part of a file or of memory through one
 * buffer, in which begin_ to end_ marks what is at hand. fill reads until that stretch is long
 * enough, and consume moves begin_ past what the caller has used. A fill that reads shifts or
 * replaces the buffer, so views taken before it no longer hold. readRest drains the source into a
 * mapping of its own instead.
 */
#include "interchange/text/byte_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::interchange {

ByteStream::ByteStream(const std::filesystem::path& source)
    : owned_(source == "-" ? -1 : ::open(source.c_str(), O_RDONLY | O_CLOEXEC)),
      name_(source == "-" ? "standard input" : source.string()) {
    fd_ = source == "-" ? STDIN_FILENO : owned_.get();
    if (fd_ < 0) platform::throwErrno(name_);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

// With ended_ set from the start fill does not read, so fd_ can stay -1.
ByteStream::ByteStream(std::string_view bytes, std::string name)
    : owned_(-1),
      name_(std::move(name)),
      buffer_(new char[bytes.size() + 1]),
      capacity_(bytes.size() + 1),
      end_(bytes.size()),
      ended_(true) {
    if (!bytes.empty()) std::memcpy(buffer_.get(), bytes.data(), bytes.size());
}

// part.begin must not lie past part.end, as the lengths are unsigned. The extra byte in the block
// lets a reader ask for one byte past a small part, and so find its end, without a larger buffer:
// 1000 bytes get a block of 1001.
ByteStream::ByteStream(const FilePart& part, std::string name)
    : owned_(-1),
      fd_(part.fd),
      partEnd_(part.end),
      partOffset_(part.begin),
      block_(
          static_cast<std::size_t>(std::min<std::uint64_t>(kPartBlock, part.end - part.begin + 1))),
      name_(std::move(name)) {}

std::optional<FilePart> ByteStream::unreadPart() const {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::uint64_t next = partOffset_;
    if (!partEnd_) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at < 0) return std::nullopt;
        next = static_cast<std::uint64_t>(at);
    }
    const std::uint64_t end = partEnd_.value_or(static_cast<std::uint64_t>(status.st_size));
    // The read position is already past the bytes at hand, so they are taken off: at 131072 with
    // 1000 bytes unconsumed, the part begins at 130072. Taking the larger end keeps the part from
    // running backwards when the file has shrunk.
    return FilePart{fd_, next - (end_ - begin_), std::max(end, next)};
}

std::string_view ByteStream::fill(std::size_t want) {
    if (end_ - begin_ < want && !ended_) readMore(want);
    return available();
}

void ByteStream::readMore(std::size_t want) {
    // What is at hand moves to the front; the buffer grows only for a want
    // larger than a block, and then at least twofold, so that a reader that
    // asks for a few bytes more each time does not copy all it holds each time.
    if (capacity_ < std::max(want, block_)) {
        const std::size_t needed = std::max({want, block_, 2 * capacity_});
        std::unique_ptr<char[]> larger(new char[needed]);
        if (end_ > begin_) std::memcpy(larger.get(), buffer_.get() + begin_, end_ - begin_);
        buffer_ = std::move(larger);
        capacity_ = needed;
    } else if (end_ > begin_) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    }
    end_ -= begin_;
    begin_ = 0;
    // A pipe may give less than was asked for, hence the loop. The capacity is at least `want`
    // here, so there is room for each read and a result of 0 can only mean the end.
    while (end_ < want && !ended_) {
        const std::size_t room = capacity_ - end_;
        ssize_t n = 0;
        if (partEnd_) {
            const auto left =
                static_cast<std::size_t>(std::min<std::uint64_t>(room, *partEnd_ - partOffset_));
            // At the part's end nothing is read, though the file itself may go on; the 0 ends the
            // stream.
            n = left == 0 ? 0
                          : platform::readAt(fd_, buffer_.get() + end_, left,
                                             static_cast<off_t>(partOffset_));
            if (n > 0) partOffset_ += static_cast<std::uint64_t>(n);
        } else {
            n = platform::readSome(fd_, buffer_.get() + end_, room);
        }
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
            // A failed mremap leaves the old mapping in place; rest_ still points to it and the
            // destructor frees it.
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
    // An empty source gets no mapping, so its view is null with size 0.
    return {static_cast<const char*>(rest_), size};
}

ByteStream::~ByteStream() {
    if (rest_ != nullptr) ::munmap(rest_, restRoom_);
}

}  // namespace quendle::interchange
