/*
 * Cuts a byte stream into fields of limited width, using one buffer that is refilled whenever it
 * has been used up. Every look at the stream goes through peek(), which consumes nothing; only
 * readField() moves the position on. A stop byte is therefore left in place, where atEnd() or
 * atCarriageReturn() can find it after the record.
 */
#include "cardfile/text_stream_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/os/descriptor_io.h"

namespace quendle::cardfile {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// Where `stop` first stands in the `length` bytes from `start`, else `length`.
std::size_t stopAt(const char* start, std::size_t length, char stop) {
    const void* found = std::memchr(start, stop, length);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : length;
}

}  // namespace

TextStreamReader::TextStreamReader(std::FILE* in) : fd_(::fileno(in)), buffer_(kBufferSize) {}

int TextStreamReader::peek() {
    if (position_ == filled_) {
        ssize_t got = platform::readSome(fd_, buffer_.data(), buffer_.size());
        if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
        position_ = 0;
        filled_ = static_cast<std::size_t>(got);
        if (got == 0) return -1;
    }
    // Without the cast a byte 0xFF could come out as -1 and pass for the end of the data.
    return static_cast<unsigned char>(buffer_[position_]);
}

bool TextStreamReader::atEnd() {
    int c = peek();
    return c < 0 || c == kEndOfFileMark;
}

bool TextStreamReader::atCarriageReturn() {
    return peek() == '\r';
}

void TextStreamReader::readField(std::size_t width, std::string& field) {
    field.clear();
    // Whole runs of the buffer at a time, up to a carriage return or the mark.
    while (field.size() < width && peek() >= 0) {
        const char* start = buffer_.data() + position_;
        std::size_t room = std::min(width - field.size(), filled_ - position_);
        std::size_t take = std::min(stopAt(start, room, '\r'), stopAt(start, room, kEndOfFileMark));
        field.append(start, take);
        position_ += take;
        // Less taken than there was room for means a stop byte. Otherwise the width is reached or
        // the buffer ran out: with width 10 and 4 bytes buffered, the second round refills and
        // asks for 6.
        if (take < room) break;
    }
}

WorkingRecord TextStreamReader::readRecord() {
    WorkingRecord record;
    readRecord(record);
    return record;
}

void TextStreamReader::readRecord(WorkingRecord& record) {
    for (std::size_t i = 0; i < kFieldCount; ++i) readField(kFieldLayouts[i].width, record[i]);
}

}  // namespace quendle::cardfile
