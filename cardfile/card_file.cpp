#include "cardfile/card_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "cardfile/record_reader.h"
#include "platform/os/error.h"

namespace quendle::cardfile {

using platform::Error;
namespace code = platform::code;
CardFile::~CardFile() {
    if (fd_ >= 0) ::close(fd_);
}

CardFile::CardFile(CardFile&& other) noexcept { *this = std::move(other); }

CardFile& CardFile::operator=(CardFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) closer_.close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        access_ = other.access_;
        holder_ = other.holder_;
        lock_ = std::move(other.lock_);
        seen_ = other.seen_;
        inOrder_ = other.inOrder_;
        other.fd_ = -1;
        other.lock_.reset();
    }
    return *this;
}

void CardFile::open(std::string_view name) {
    if (fd_ >= 0) throw Error(code::kFileAlreadyOpen, "card file already open");
    OpenCardFile file = openForChange(name, kBrowseOrChange);
    fd_ = file.fd.release();
    path_ = std::move(file.path);
    access_ = file.access;
    holder_ = file.holder;
    lock_ = std::move(file.lock);
    seen_ = file.seen;
    inOrder_ = false;
}

void CardFile::close() {
    if (fd_ < 0) return;
    closer_.wait();
    int fd = fd_;
    fd_ = -1;
    lock_.reset();
    if (::close(fd) != 0) platform::throwErrno(path_.string());
}

void CardFile::releaseLock() {
    closer_.wait();
    lock_.reset();
    if (access_ == Access::Writable) access_ = Access::Protected;
}

void CardFile::reopen() {
    requireOpen();
    std::string name = path_.string();
    // This object's lock goes first, or the new one would find it held; if
    // the file cannot be opened again, the old one stays open for reading.
    releaseLock();
    CardFile reopened;
    reopened.open(name);
    *this = std::move(reopened);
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

CardRecord CardFile::read(std::int64_t n) const {
    requireOpen();
    offsetOf(n);
    try {
        return readCardAt(fd_, n - 1);
    } catch (const Error& e) {
        throw platform::errorFromErrno(e.sysErrno(), path_.string());
    }
}

std::int64_t CardFile::firstCardWhere(const std::function<bool(const CardRecord&)>& matches) const {
    requireOpen();
    constexpr std::size_t kBlock = 1736 * kRecordSize;  // about 256 KiB
    std::vector<char> block(kBlock);
    const std::int64_t count = cardCount();
    CardRecord record;
    for (std::int64_t first = 1; first <= count;) {
        ssize_t got = ::pread(fd_, block.data(), kBlock, static_cast<off_t>(offsetOf(first)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) platform::throwErrno(path_.string());
        if (got == 0) break;
        auto bytes = static_cast<std::size_t>(got);
        for (std::size_t at = 0; at < bytes && first <= count; at += kRecordSize, ++first) {
            // A last fragment counted as a card reads padded with spaces.
            record.setBytes(std::string_view(block.data() + at, std::min(kRecordSize, bytes - at)));
            if (matches(record)) return first;
        }
    }
    return 0;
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
    if (changedOnDisk()) {
        readThrough(openAgainForReading(path_));
        remember();
        inOrder_ = false;
    }
    readThrough(rewriteInNameOrder(fd_, path_, edit,
                                   inOrder_ ? SourceOrder::ByName : SourceOrder::Unknown));
    // A descriptor on the new file sees its own change time: this is the file
    // as this object wrote it.
    remember();
    inOrder_ = true;
}

}  // namespace quendle::cardfile
