/*
 * Hands out fixed-size records from a descriptor through one block buffer, and separately fetches
 * a single record by its position. Sequential reading refills only when less than a whole record
 * is left, moving that remainder to the front first.
 */
#include "cardfile/record_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::cardfile {

namespace {
// 434 * 151 is 65534, the most whole records that fit in 65536 bytes.
constexpr std::size_t kBlockSize = 434 * kRecordSize;  // about 64 KiB
}  // namespace

RecordReader::RecordReader(int fd, LastFragment last)
    : fd_(fd), last_(last), buffer_(new char[kBlockSize]) {}

RecordReader::Status RecordReader::next(CardRecord& record) {
    // A loop, because one read may bring too little to complete a record.
    while (end_ - begin_ < kRecordSize) {
        // The start of a record goes to the front, the next block behind it.
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        ssize_t got = platform::readSome(fd_, buffer_.get() + end_, kBlockSize - end_);
        if (got < 0) {
            error_ = errno;
            return Status::Failed;
        }
        if (got == 0) {
            const std::size_t left = end_ - begin_;
            if (last_ == LastFragment::Dropped || cardCountForLength(left) == 0) return Status::End;
            record.setBytes(std::string_view(buffer_.get() + begin_, left));
            // Uses the fragment up, so the next call cannot hand it out again.
            begin_ = end_;
            return Status::Record;
        }
        end_ += static_cast<std::size_t>(got);
    }
    std::memcpy(record.data(), buffer_.get() + begin_, kRecordSize);
    begin_ += kRecordSize;
    return Status::Record;
}

CardRecord readCardAt(int fd, std::int64_t index) {
    CardRecord record;
    // Widened before multiplying, so large files do not overflow; card 2 starts at byte 302.
    const auto offset = static_cast<off_t>(index) * static_cast<off_t>(kRecordSize);
    if (platform::readAt(fd, record.data(), kRecordSize, offset) < 0) {
        platform::throwErrno("card file");
    }
    return record;
}

}  // namespace quendle::cardfile
