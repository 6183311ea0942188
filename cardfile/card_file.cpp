#include "cardfile/card_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cardfile/card_file_lock.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::cardfile {

using platform::Error;
namespace code = platform::code;
CardFile::~CardFile() {
    if (fd_ >= 0) ::close(fd_);
}

CardFile::CardFile(CardFile&& other) noexcept {
    *this = std::move(other);
}

CardFile& CardFile::operator=(CardFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) closer_.close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        access_ = other.access_;
        seen_ = other.seen_;
        inOrder_ = other.inOrder_;
        other.fd_ = -1;
    }
    return *this;
}

void CardFile::open(std::string_view name) {
    if (fd_ >= 0) throw Error(code::kFileAlreadyOpen, "card file already open");
    // The lock is let go when the file is open: this object takes it again
    // for each change. A file another program is changing stays writable,
    // and this object waits its turn when it changes the file.
    OpenCardFile file = openForChange(name, kBrowseOrChange);
    fd_ = file.fd.release();
    path_ = std::move(file.path);
    access_ = file.access == CardFileAccess::Protected ? Access::Protected : Access::Writable;
    seen_ = file.seen;
    inOrder_ = false;
}

void CardFile::close() {
    if (fd_ < 0) return;
    closer_.wait();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) platform::throwErrno(path_.string());
}

bool CardFile::refresh() {
    requireOpen();
    if (!changedOnDisk()) return false;
    try {
        readNamedFile();
    } catch (const Error&) {
        return false;
    }
    return true;
}

void CardFile::readNamedFile() {
    readThrough(openAgainForReading(path_));
    remember();
    inOrder_ = false;
}

void CardFile::settle() {
    closer_.wait();
}

void CardFile::requireOpen() const {
    if (fd_ < 0) throw Error(code::kBadFileNumber, "no card file open");
}

void CardFile::requireWritable() const {
    requireOpen();
    if (access_ != Access::Writable) {
        // A file in use by another program is read-only to this one.
        throw platform::errorFromErrno(EACCES, path_.string());
    }
}

std::uint64_t CardFile::offsetOf(std::int64_t n) {
    if (n < 1) throw Error(code::kBadRecordNumber, "bad record number");
    return static_cast<std::uint64_t>(n - 1) * kRecordSize;
}

std::uint64_t CardFile::length() const {
    requireOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) platform::throwErrno(path_.string());
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t CardFile::readAt(char* into, std::size_t size, std::uint64_t offset) const {
    ssize_t got = platform::readAt(fd_, into, size, static_cast<off_t>(offset));
    if (got < 0) platform::throwErrno(path_.string());
    return static_cast<std::size_t>(got);
}

CardRecord CardFile::read(std::int64_t n) const {
    requireOpen();
    CardRecord record;
    readAt(record.data(), kRecordSize, offsetOf(n));
    return record;
}

std::int64_t CardFile::placeOf(const CardRecord& card) const {
    const std::int64_t count = cardCount();
    if (count == 0) return 0;
    const std::string_view name = card.field(Field::Name);
    const auto nameOf = [&](const CardRecord& record) { return record.field(Field::Name); };
    std::int64_t low = 1;
    std::int64_t high = count + 1;
    while (low < high) {
        std::int64_t middle = low + (high - low) / 2;
        if (nameOf(read(middle)) < name) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::int64_t first = low;
    for (std::int64_t n = first; n <= count; ++n) {
        CardRecord record = read(n);
        if (record == card) return n;
        if (nameOf(record) != name) break;
    }
    return first > count ? 1 : first;
}

bool CardFile::changedOnDisk() const {
    struct stat now {};
    // A link put in the file's place is not the file.
    if (::lstat(path_.c_str(), &now) != 0) return true;
    return now.st_dev != seen_.st_dev || now.st_ino != seen_.st_ino ||
           now.st_size != seen_.st_size || now.st_mtim.tv_sec != seen_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != seen_.st_mtim.tv_nsec;
}

void CardFile::remember() {
    if (::fstat(fd_, &seen_) != 0) platform::throwErrno(path_.string());
}

void CardFile::readThrough(int fd) {
    closer_.close(fd_);
    fd_ = fd;
}

void CardFile::apply(const CardFileEdit& edit) {
    requireWritable();
    closer_.wait();
    // From before the file is looked at until the new one is in place.
    const CardFileLock lock = CardFileLock::acquire(path_, kUtilityLockPatience);
    if (changedOnDisk()) readNamedFile();
    readThrough(rewriteInNameOrder(fd_, path_, edit,
                                   inOrder_ ? SourceOrder::ByName : SourceOrder::Unknown));
    // A descriptor on the new file sees its own change time: this is the file
    // as this object wrote it. Not known, the next change looks afresh.
    inOrder_ = false;
    try {
        remember();
    } catch (const platform::Error& e) {
        throw StoredButNotReadBack(e);
    }
    inOrder_ = true;
}

}  // namespace quendle::cardfile
