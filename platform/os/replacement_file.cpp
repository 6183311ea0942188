#include "platform/os/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::platform {

namespace fs = std::filesystem;

namespace {

// Tries at a free name before giving up, as mkstemp does.
constexpr int kNameTries = 100;

std::string freshName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
        // Not to be had: the clock and the process tell names apart enough.
        auto seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                    static_cast<unsigned long>(::time(nullptr));
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(seed >>= 5);
    }
    std::string name = "QU";
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

NamingNote& fallbackNote() {
    static NamingNote note;
    return note;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

fs::path directoryOf(const fs::path& name) {
    fs::path dir = name.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

void setFallbackNamingNote(NamingNote note) {
    fallbackNote() = std::move(note);
}

ReplacementFile::ReplacementFile(const fs::path& directory, NamingNote note)
    : note_(note ? std::move(note) : fallbackNote()) {
    create(directory);
    // Locked until it is closed: a file that no one holds locked is no live
    // writer's.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

void ReplacementFile::create(const fs::path& directory) {
    // No permission bits from the first moment, whatever the umask.
    fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0);
    if (fd_ >= 0) {
        path_ = directory / freshName();
        return;
    }
    // A file system or kernel without unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        createNamed(directory);
        return;
    }
    throwErrno((directory / "QUXXXXXX").string());
}

void ReplacementFile::createNamed(const fs::path& directory) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        fs::path name = directory / freshName();
        if (note_) note_({name});
        noted_ = static_cast<bool>(note_);
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) throwErrno(name.string());
        path_ = std::move(name);
        named_ = true;
        struct stat st {};
        if (note_ && ::fstat(fd_, &st) == 0) note_({path_, st.st_dev, st.st_ino});
        return;
    }
    throw errorFromErrno(EEXIST, (directory / "QUXXXXXX").string());
}

void ReplacementFile::giveName() {
    if (named_) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throwErrno(path_.string());
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0; tries < kNameTries; ++tries) {
        if (tries > 0) path_ = directoryOf(path_) / freshName();
        if (note_) note_({path_, st.st_dev, st.st_ino});
        noted_ = static_cast<bool>(note_);
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc, only a privileged process links a descriptor.
        if (linked != 0 && errno == ENOENT) {
            linked = ::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            named_ = true;
            return;
        }
        if (errno != EEXIST) throwErrno(path_.string());
    }
    throw errorFromErrno(EEXIST, path_.string());
}

int ReplacementFile::duplicate() const {
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throwErrno(path_.string());
    return fd;
}

ReplacementFile::~ReplacementFile() {
    if (!committed_) discard();
}

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (named_) ::unlink(path_.c_str());
    named_ = false;
    endNote();
    path_.clear();
}

void ReplacementFile::endNote() noexcept {
    if (!noted_) return;
    noted_ = false;
    try {
        note_({path_, 0, 0, true});
    } catch (...) {
        // The note stays; the next writer finds its copy gone.
    }
}

void ReplacementFile::write(std::string_view bytes) {
    flushed_ = false;
    if (int err = writeAll(fd_, bytes)) throw errorFromErrno(err, path_.string());
    size_ += bytes.size();
}

void ReplacementFile::copyFrom(int fd, std::uint64_t offset, std::uint64_t length) {
    flushed_ = false;
    // A run whose bytes lie at other places within a page in the copy than
    // in the source is copied by the kernel a piece of a page at a time:
    // slower than through a buffer (by a third at 150 MB, and slower to
    // flush). A short run still goes in one call.
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (offset % page != size_ % page && length > kBufferSize) {
        copyThroughBuffer(fd, offset, length);
        return;
    }
    auto from = static_cast<off_t>(offset);
    while (length > 0) {
        ssize_t n = ::copy_file_range(fd, &from, fd_, nullptr, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            copyThroughBuffer(fd, static_cast<std::uint64_t>(from), length);
            return;
        }
        if (n < 0) throwErrno(path_.string());
        if (n == 0) throw errorFromErrno(EIO, path_.string());
        length -= static_cast<std::uint64_t>(n);
        size_ += static_cast<std::uint64_t>(n);
    }
}

void ReplacementFile::copyThroughBuffer(int fd, std::uint64_t offset, std::uint64_t length) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min(length, kBufferSize)));
    while (length > 0) {
        ssize_t got =
            readAt(fd, buffer.data(), static_cast<std::size_t>(std::min(length, kBufferSize)),
                   static_cast<off_t>(offset));
        if (got < 0) throwErrno(path_.string());
        if (got == 0) throw errorFromErrno(EIO, path_.string());
        auto n = static_cast<std::size_t>(got);
        write({buffer.data(), n});
        offset += n;
        length -= n;
    }
}

void ReplacementFile::flush() {
    if (::fsync(fd_) != 0) throwErrno(path_.string());
    flushed_ = true;
}

void ReplacementFile::commit(const fs::path& target, Durability durability) {
    finishCommit(target, durability, Existing::Replaced);
}

void ReplacementFile::commitAsNew(const fs::path& target) {
    finishCommit(target, Durability::Synced, Existing::Kept);
}

void ReplacementFile::finishCommit(const fs::path& target, Durability durability,
                                   Existing existing) {
    try {
        replace(target, durability, existing);
    } catch (...) {
        discard();
        throw;
    }
    committed_ = true;
    endNote();
    if (durability == Durability::Unsynced) return;
    // The rename itself reaches the disk with the directory. The new file is
    // in place by now, so a failure here is no failure of the replacement.
    int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplacementFile::takePermissionsOf(const fs::path& target) {
    struct stat old {};
    // Only a file that the rename replaces lends its owner and permissions:
    // a link keeps them from the file it leads to, which stays as it is.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep the owner where we may (root packing a user's file); an
        // ordinary user cannot give a file away, and need not.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            throwErrno(path_.string());
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0) throwErrno(path_.string());
    } else if (::fchmod(fd_, 0666 & ~currentUmask()) != 0) {
        // A new file gets the permissions any new file of the user's gets.
        throwErrno(path_.string());
    }
    // The change of permissions is flushed with the bytes.
    flushed_ = false;
    permissionsTaken_ = true;
}

void ReplacementFile::replace(const fs::path& target, Durability durability, Existing existing) {
    if (!permissionsTaken_) takePermissionsOf(target);
    if (durability == Durability::Synced && !flushed_) flush();
    giveName();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwErrno(path_.string());
    if (existing == Existing::Replaced) {
        if (::rename(path_.c_str(), target.c_str()) != 0) throwErrno(target.string());
        return;
    }
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // A file system without the no-replace rename: a second name, which
    // cannot be one already there, then the first one gone.
    if (errno != EINVAL && errno != ENOSYS) throwErrno(target.string());
    if (::link(path_.c_str(), target.c_str()) != 0) throwErrno(target.string());
    ::unlink(path_.c_str());
}

}  // namespace quendle::platform
