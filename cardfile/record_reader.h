// The one reader of a card file's records: sequential reading of whole
// 151-byte records (an incomplete record at the end counts as the end, or,
// by the card manager's rule, is a card when it is long enough), and the
// reading of one card where it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

class RecordReader {
public:
    enum class Status { Record, End, Failed };

    enum class LastFragment {
        // Not a card: the split and pack utilities.
        Dropped,
        // A card when cardCountForLength() counts it, completed with spaces.
        Counted,
    };

    explicit RecordReader(int fd, LastFragment last = LastFragment::Dropped);
    Status next(CardRecord& record);
    // The errno of the failure after Status::Failed.
    int error() const { return error_; }

private:
    int fd_;
    LastFragment last_;
    int error_ = 0;
    // The file is read ahead in large blocks; bytes begin_ to end_ of the
    // buffer are not handed out yet. The buffer is not filled before it is
    // read into: a small or empty file touches only the pages it takes.
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Card `index` (from 0) of the card file open on `fd`, read where it lies;
// bytes past the end of the file read as spaces. Throws platform::Error.
CardRecord readCardAt(int fd, std::int64_t index);

}  // namespace quendle::cardfile
