#include "cardfile/record_reader.h"
#include "platform/os/descriptor_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quendle::cardfile {

namespace {
constexpr std::size_t kBlockSize = 434 * kRecordSize;  // about 64 KiB
}  // namespace

RecordReader::RecordReader(int fd) : fd_(fd), buffer_(kBlockSize) {}

RecordReader::Status RecordReader::next(CardRecord& record) {
    while (end_ - begin_ < kRecordSize) {
        // The start of a record goes to the front, the next block behind it.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        ssize_t got = platform::readSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            error_ = errno;
            return Status::Failed;
        }
        if (got == 0) return Status::End;
        end_ += static_cast<std::size_t>(got);
    }
    std::memcpy(record.data(), buffer_.data() + begin_, kRecordSize);
    begin_ += kRecordSize;
    return Status::Record;
}

}  // namespace quendle::cardfile
