// Sequential reading of whole 151-byte records, for the split and pack
// utilities: an incomplete record at the end counts as the end.
#pragma once

#include <cstddef>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

class RecordReader {
public:
    enum class Status { Record, End, Failed };

    explicit RecordReader(int fd);
    Status next(CardRecord& record);
    // The errno of the failure after Status::Failed.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    // The file is read ahead in large blocks; bytes begin_ to end_ of the
    // buffer are not handed out yet.
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace quendle::cardfile
