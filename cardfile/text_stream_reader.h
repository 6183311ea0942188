// The export and print utilities' reader: records read as a text stream,
// seven field reads of at most the field widths. A read stops before a
// carriage return or the end-of-file mark 0x1A, and at the end of the data.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

using WorkingRecord = std::array<std::string, kFieldCount>;

class TextStreamReader {
public:
    // Reads from `in`'s descriptor through a buffer of its own, so `in` must
    // not be read otherwise. Read failures throw std::system_error with the errno.
    explicit TextStreamReader(std::FILE* in);

    // The next byte is 0x1A or there is no more data.
    bool atEnd();
    // The next byte is a carriage return, which no field read can pass.
    bool atCarriageReturn();
    // One record's seven fields as read, untrimmed.
    WorkingRecord readRecord();
    // The same into `record`, whose strings' storage is used again.
    void readRecord(WorkingRecord& record);

private:
    // The next byte, or -1 at the end of the data; not consumed.
    int peek();
    void readField(std::size_t width, std::string& field);

    int fd_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

inline constexpr char kEndOfFileMark = 0x1A;

}  // namespace quendle::cardfile
