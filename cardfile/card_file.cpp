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
#include "cardfile/stale_temporaries.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::cardfile {

using platform::Error;
namespace code = platform::code;
namespace fs = std::filesystem;

namespace {

bool isProtection(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

bool hasWriteBit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Whether the file may be written: not immutable, not on a read-only mount.
bool openableForWriting(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

std::string_view trimBlanks(std::string_view name) {
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return trimTrailingSpaces(name.substr(first));
}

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
        seen_ = other.seen_;
        inOrder_ = other.inOrder_;
        other.fd_ = -1;
    }
    return *this;
}

void CardFile::open(std::string_view name) {
    if (fd_ >= 0) throw Error(code::kFileAlreadyOpen, "card file already open");
    name = trimBlanks(name);
    if (name.empty()) throw Error(code::kBadFileName, "empty card file name");
    fs::path path = platform::resolveDosName(name);
    // A symbolic link stays: the file it leads to is locked and replaced.
    std::error_code ec;
    if (fs::path real = fs::canonical(path, ec); !ec) path = real;
    // A directory that is not there is a path not found, not a missing file.
    if (!fs::is_directory(platform::directoryOf(path))) {
        throw platform::errorFromErrno(ENOTDIR, path.string());
    }
    Access access = Access::Writable;
    std::optional<CardFileLock> lock;
    try {
        lock.emplace(CardFileLock::acquire(path, std::chrono::milliseconds(0)));
    } catch (const CardFileInUse&) {
        // Another program is changing the file: it stays writable, and this
        // object waits its turn when it changes the file.
    } catch (const Error& e) {
        if (!isProtection(e.sysErrno())) throw;
        access = Access::Protected;
    }
    // Only the lock's holder creates a missing file.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (lock ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) platform::throwErrno(path.string());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        throw platform::errorFromErrno(err, path.string());
    }
    // DOS takes a file without any write bit as read-only, whoever runs.
    if (access == Access::Writable && (!hasWriteBit(st) || !openableForWriting(path))) {
        access = Access::Protected;
    }
    if (lock && access == Access::Writable) removeStaleTemporaries(platform::directoryOf(path));
    fd_ = fd;
    path_ = std::move(path);
    access_ = access;
    seen_ = st;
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
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) platform::throwErrno(path_.string());
    readThrough(fd);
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
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            platform::throwErrno(path_.string());
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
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
    if (::stat(path_.c_str(), &now) != 0) return true;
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
