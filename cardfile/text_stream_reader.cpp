#include "cardfile/text_stream_reader.h"

#include <cerrno>
#include <system_error>

namespace quendle::cardfile {

int TextStreamReader::peek() {
    int c = std::getc(in_);
    if (c == EOF) {
        if (std::ferror(in_)) throw std::system_error(errno, std::generic_category(), "read");
        return EOF;
    }
    std::ungetc(c, in_);
    return c;
}

bool TextStreamReader::atEnd() {
    int c = peek();
    return c == EOF || c == kEndOfFileMark;
}

bool TextStreamReader::atCarriageReturn() { return peek() == '\r'; }

std::string TextStreamReader::readField(std::size_t width) {
    std::string field;
    while (field.size() < width) {
        int c = peek();
        if (c == EOF || c == '\r' || c == kEndOfFileMark) break;
        field += static_cast<char>(std::getc(in_));
    }
    return field;
}

WorkingRecord TextStreamReader::readRecord() {
    WorkingRecord record;
    for (std::size_t i = 0; i < kFieldCount; ++i) record[i] = readField(kFieldLayouts[i].width);
    return record;
}

}  // namespace quendle::cardfile
