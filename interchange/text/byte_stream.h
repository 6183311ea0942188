// The bytes of a file or of standard input, read a block at a time, so that a
// reader holds only what it is working on, whatever the size of the source.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/owned_fd.h"

namespace quendle::interchange {

class ByteStream {
public:
    // The source "-" is standard input. Throws platform::Error when it cannot
    // be opened.
    explicit ByteStream(const std::filesystem::path& source);
    // Bytes given whole, as tests and the vdir's small files hand them.
    ByteStream(std::string_view bytes, std::string name);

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

    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

private:
    void readMore(std::size_t want);

    platform::OwnedFd owned_;  // none for standard input
    int fd_ = -1;              // -1 for bytes given whole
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
