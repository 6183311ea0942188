/*
 * Bytes collect in a temporary file in the directory the caller names, and commit() renames it
 * over the target. That directory must be on the target's file system, since rename() cannot cross
 * to another. All writing comes before commit(), which closes the descriptor.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"

namespace quendle::platform {

namespace fs = std::filesystem;

namespace {

// mkstemp() creates files with mode 0600, so replace() works out a new file's mode from the mask:
// 022 turns 0666 into 0644. The mask can only be read by setting it, hence the second call.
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

ReplacementFile::ReplacementFile(const fs::path& directory) {
    std::string name = (directory / "QUXXXXXX").string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throwErrno(name);
    path_ = name;
}

ReplacementFile::~ReplacementFile() {
    if (!committed_) discard();
}

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

void ReplacementFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(path_.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReplacementFile::flush() {
    if (::fsync(fd_) != 0) throwErrno(path_.string());
}

void ReplacementFile::commit(const fs::path& target, Durability durability) {
    try {
        replace(target, durability);
    } catch (...) {
        discard();
        throw;
    }
    // The rename has used up the name in path_, so the destructor must not unlink it.
    committed_ = true;
    if (durability == Durability::Unsynced) return;
    // The rename itself reaches the disk with the directory.
    int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    // Failing to open or sync the directory is not reported, as the target has already been
    // replaced.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplacementFile::replace(const fs::path& target, Durability durability) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // Keep the owner where we may (root packing a user's file); an
        // ordinary user cannot give a file away, and need not.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            throwErrno(path_.string());
        }
        // The mode is set after the owner, because changing the owner can clear the set-user-ID
        // and set-group-ID bits.
        if (::fchmod(fd_, old.st_mode & 07777) != 0) throwErrno(path_.string());
    } else if (::fchmod(fd_, 0666 & ~currentUmask()) != 0) {
        // A new file gets the permissions any new file of the user's gets.
        throwErrno(path_.string());
    }
    if (durability == Durability::Synced) flush();
    int fd = fd_;
    // Cleared before closing, so that discard() does not close the same number again when the
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0) throwErrno(path_.string());
    if (::rename(path_.c_str(), target.c_str()) != 0) throwErrno(target.string());
}

}  // namespace quendle::platform
