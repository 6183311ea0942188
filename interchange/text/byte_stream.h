// The bytes of a file or of standard input, read a block at a time, so that a
// reader holds only what it is working on, whatever the size of the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/owned_fd.h"

namespace quendle::interchange {

// A stretch of a regular file: bytes `begin` to `end` of `fd`.
struct FilePart {
    int fd = -1;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

class ByteStream {
public:
    // The source "-" is standard input. Throws platform::Error when it cannot
    // be opened.
    explicit ByteStream(const std::filesystem::path& source);
    // Bytes given whole, as tests and the vdir's small files hand them.
    ByteStream(std::string_view bytes, std::string name);
    // The bytes of `part`, read at their places, so that several streams can
    // read parts of one file side by side; the descriptor stays the owner's.
    ByteStream(const FilePart& part, std::string name);

    // The name errors are reported under.
    const std::string& name() const { return name_; }

    // The bytes at hand, after reading until there are at least `want` of
    // them or the source ends. Throws platform::Error when a read fails.
    std::string_view fill(std::size_t want);
    std::string_view available() const { return {buffer_.get() + begin_, end_ - begin_}; }
    void consume(std::size_t count) { begin_ += count; }

    // The rest of the source as one text, the bytes at hand included; the
    // view lasts as long as the stream. Its room grows in place, so the text
    // is never held twice.
    std::string_view readRest();

    // Where the bytes not yet consumed lie, when the source is a regular
    // file; none for a pipe, a terminal or bytes given whole.
    std::optional<FilePart> unreadPart() const;

    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

private:
    // Reads go a block at a time: large enough that the calls cost little,
    // small enough that the block is nothing beside the cards read.
    static constexpr std::size_t kBlock = 128 << 10;
    // A part of a file is one of several read side by side: a smaller block
    // each keeps their sum small.
    static constexpr std::size_t kPartBlock = 64 << 10;

    void readMore(std::size_t want);

    platform::OwnedFd owned_;  // none for standard input
    int fd_ = -1;              // -1 for bytes given whole
    // For a part of a file: where the next read starts and where the part
    // ends; none for a stream that reads on to the end.
    std::optional<std::uint64_t> partEnd_;
    std::uint64_t partOffset_ = 0;
    std::size_t block_ = kBlock;
    std::string name_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    void* rest_ = nullptr;  // the mapping readRest() fills
    std::size_t restRoom_ = 0;
};

}  // namespace quendle::interchange
