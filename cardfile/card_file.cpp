#include "cardfile/card_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/dos_names.h"
#include "platform/error.h"
#include "platform/replacement_file.h"

namespace quendle::cardfile {

using platform::Error;
namespace code = platform::code;

CardFile::~CardFile() {
    if (fd_ >= 0) ::close(fd_);
}

CardFile::CardFile(CardFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

CardFile& CardFile::operator=(CardFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void CardFile::open(std::string_view name) {
    if (fd_ >= 0) throw Error(code::kFileAlreadyOpen, "card file already open");
    // DOS drops blanks at the end of a file name; a name of blanks is no name.
    name = trimTrailingSpaces(name);
    if (name.empty()) throw Error(code::kBadFileName, "empty card file name");
    std::filesystem::path path = platform::resolveDosName(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) platform::throwErrno(path.string());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        throw platform::errorFromErrno(err, path.string());
    }
    fd_ = fd;
    path_ = std::move(path);
}

void CardFile::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) platform::throwErrno(path_.string());
}

void CardFile::requireOpen() const {
    if (fd_ < 0) throw Error(code::kBadFileNumber, "no card file open");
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
    auto offset = offsetOf(n);
    CardRecord record;
    std::size_t done = 0;
    while (done < kRecordSize) {
        ssize_t got = ::pread(fd_, record.data() + done, kRecordSize - done,
                              static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            platform::throwErrno(path_.string());
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return record;
}

void CardFile::write(std::int64_t n, const CardRecord& record) {
    requireOpen();
    auto offset = offsetOf(n);
    std::size_t done = 0;
    while (done < kRecordSize) {
        ssize_t put = ::pwrite(fd_, record.data() + done, kRecordSize - done,
                               static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            platform::throwErrno(path_.string());
        }
        done += static_cast<std::size_t>(put);
    }
}

std::vector<CardRecord> CardFile::readAll() const {
    requireOpen();
    std::int64_t count = cardCount();
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(count) * kRecordSize, ' ');
    } catch (const std::bad_alloc&) {
        throw Error(code::kOutOfStringSpace, "out of string space");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            platform::throwErrno(path_.string());
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    std::vector<CardRecord> records;
    try {
        records.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        throw Error(code::kOutOfStringSpace, "out of string space");
    }
    for (std::int64_t i = 0; i < count; ++i) {
        records.emplace_back(std::string_view(bytes).substr(static_cast<std::size_t>(i) * kRecordSize,
                                                            kRecordSize));
    }
    return records;
}

void CardFile::replaceAll(const std::vector<CardRecord>& records) {
    requireOpen();
    platform::ReplacementFile replacement(platform::directoryOf(path_));
    std::string bytes;
    bytes.reserve(records.size() * kRecordSize);
    for (const auto& record : records) bytes += record.bytes();
    replacement.write(bytes);
    // Opened before the rename, so that once the new file has taken the card
    // file's place nothing can leave this object on the old, unlinked one.
    int fd = replacement.duplicate();
    try {
        replacement.commit(path_);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd_);
    fd_ = fd;
}

}  // namespace quendle::cardfile
