#include "cardfile/record_reader.h"

#include <unistd.h>

#include <cerrno>

namespace quendle::cardfile {

RecordReader::Status RecordReader::next(CardRecord& record) {
    std::size_t done = 0;
    while (done < kRecordSize) {
        ssize_t got = ::read(fd_, record.data() + done, kRecordSize - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return Status::Failed;
        }
        if (got == 0) return Status::End;
        done += static_cast<std::size_t>(got);
    }
    return Status::Record;
}

}  // namespace quendle::cardfile
