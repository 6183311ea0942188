#include "cardfile/text_stream_reader.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quendle::cardfile {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

TextStreamReader::TextStreamReader(std::FILE* in) : fd_(::fileno(in)), buffer_(kBufferSize) {}

int TextStreamReader::peek() {
    if (position_ == filled_) {
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
        position_ = 0;
        filled_ = static_cast<std::size_t>(got);
        if (got == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[position_]);
}

bool TextStreamReader::atEnd() {
    int c = peek();
    return c < 0 || c == kEndOfFileMark;
}

bool TextStreamReader::atCarriageReturn() { return peek() == '\r'; }

std::string TextStreamReader::readField(std::size_t width) {
    std::string field;
    while (field.size() < width) {
        int c = peek();
        if (c < 0 || c == '\r' || c == kEndOfFileMark) break;
        field += static_cast<char>(c);
        ++position_;
    }
    return field;
}

WorkingRecord TextStreamReader::readRecord() {
    WorkingRecord record;
    for (std::size_t i = 0; i < kFieldCount; ++i) record[i] = readField(kFieldLayouts[i].width);
    return record;
}

}  // namespace quendle::cardfile
