/*
 * Lists a vdir, stamps and hashes its files, and writes them one at a time or in batches. In a
 * batch, add() writes each file whole under a pending name and returns its stamp, commit() flushes
 * the files, renames them into place and flushes the directory, and the destructor unlinks what
 * was not renamed. pending_ carries the state between them. What a killed writer leaves comes back
 * from listVdir() as pending names, which go to removePendingFiles().
 */
#include "interchange/vdir/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>
#include <system_error>

#include "cardfile/stale_temporaries.h"
#include "interchange/text/text_scan.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::interchange {

namespace fs = std::filesystem;

bool isVcardFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".vcf";
    return name.size() > kExtension.size() && name.ends_with(kExtension) &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::uint64_t fileStamp(const struct stat& status) {
    // A rename keeps inode, size and modification time, so the stamp add() takes of a pending file
    // still fits once it is in place.
    const std::uint64_t parts[] = {static_cast<std::uint64_t>(status.st_ino),
                                   static_cast<std::uint64_t>(status.st_size),
                                   static_cast<std::uint64_t>(status.st_mtim.tv_sec),
                                   static_cast<std::uint64_t>(status.st_mtim.tv_nsec)};
    std::uint64_t stamp =
        fnv1a(std::string_view(reinterpret_cast<const char*>(parts), sizeof parts));
    // 0 stands for no stamp, so a hash of 0 becomes 1.
    return stamp == 0 ? 1 : stamp;
}

VdirListing listVdir(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) platform::throwErrno(dir.string());
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // On success the stream owns fd and closes it, so only the failure path closes it by hand.
    std::unique_ptr<DIR, CloseDir> stream(::fdopendir(fd));
    if (!stream) {
        ::close(fd);
        platform::throwErrno(dir.string());
    }
    VdirListing listing;
    // readdir() returns null both at the end and on an error; errno tells them apart, so it is
    // zeroed before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        std::string_view name = entry->d_name;
        if (name.starts_with(kPendingPrefix)) {
            listing.pending.emplace_back(name);
        } else if (cardfile::hasTemporaryName(std::string(name))) {
            listing.replacements = true;
        } else if (isVcardFileName(name) &&
                   (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)) {
            // Some file systems give no type in the entry, so DT_UNKNOWN gets this far and the
            // mode decides. A link is not followed, and so is not taken for a regular file.
            struct stat status {};
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) platform::throwErrno((dir / name).string());
            } else if (S_ISREG(status.st_mode)) {
                listing.cards.push_back({std::string(name), fileStamp(status)});
            }
        }
        errno = 0;
    }
    if (errno != 0) platform::throwErrno(dir.string());
    std::sort(listing.cards.begin(), listing.cards.end(),
              [](const VcardFileName& a, const VcardFileName& b) { return a.name < b.name; });
    return listing;
}

void replaceFile(const fs::path& dir, const std::string& name, std::string_view bytes) {
    platform::ReplacementFile file(dir);
    file.write(bytes);
    file.commit(dir / name);
}

namespace {

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    if (int err = platform::writeAll(fd, bytes)) throw platform::errorFromErrno(err, path.string());
}

}  // namespace

void appendToFile(const fs::path& dir, const std::string& name, std::string_view bytes) {
    const fs::path path = dir / name;
    // Without O_CREAT a missing file is an error, not a new file holding only the appended part.
    platform::OwnedFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0) platform::throwErrno(path.string());
    writeAll(file.get(), bytes, path);
    if (::fdatasync(file.get()) != 0) platform::throwErrno(path.string());
}

namespace {

// The writer a pending name names, or 0.
pid_t writerOf(std::string_view name) {
    if (!name.starts_with(kPendingPrefix)) return 0;
    name.remove_prefix(kPendingPrefix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The digits must end at a '-'. *end may lie just past the view, so the name must come from a
    // null-terminated string.
    return ec == std::errc() && end != name.data() && *end == '-' ? pid : 0;
}

}  // namespace

void removePendingFiles(const fs::path& dir, const std::vector<std::string>& pending) {
    for (const std::string& name : pending) {
        // Signal 0 only asks whether the process exists. EPERM means it does, under another user,
        // so only ESRCH lets the file go. A pid of 0 or less would address process groups, hence
        // the test for more than 0.
        pid_t writer = writerOf(name);
        // A writer still alive is at work.
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH) ::unlink((dir / name).c_str());
    }
}

FileReplacements::FileReplacements(fs::path dir)
    : dir_(std::move(dir)), dirFd_(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (dirFd_.get() < 0) platform::throwErrno(dir_.string());
    std::uint64_t tag = 0;
    if (::getrandom(&tag, sizeof tag, 0) != sizeof tag)
        tag = static_cast<std::uint64_t>(::time(nullptr));
    // Process 4242 with tag 77 names its files .cardport-pending-4242-77-0, then -1 and so on.
    // writerOf() reads the number right after the prefix, so the pid has to come first.
    prefix_ = std::string(kPendingPrefix) + std::to_string(::getpid()) + "-" +
              std::to_string(tag % 1000000000) + "-";
}

FileReplacements::~FileReplacements() {
    // deferred_ is the first member and so is destroyed last: the signals stay deferred until
    // these files are gone.
    for (const auto& [pendingName, name] : pending_)
        ::unlinkat(dirFd_.get(), pendingName.c_str(), 0);
}

std::uint64_t FileReplacements::add(const std::string& name, std::string_view bytes, bool over) {
    std::string pendingName = prefix_ + std::to_string(pending_.size());
    const fs::path path = dir_ / pendingName;
    auto owned = std::make_unique<platform::OwnedFd>(
        ::openat(dirFd_.get(), pendingName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const platform::OwnedFd& file = *owned;
    if (file.get() < 0) platform::throwErrno(path.string());
    // Recorded only once the file is created: the destructor then leaves alone a file whose name
    // O_EXCL refused, yet removes this one if a later step throws.
    pending_.emplace_back(std::move(pendingName), name);
    // A file written over keeps its target's owner (where we may) and
    // permissions; a new one has what the umask gives.
    struct stat target {};
    if (over && ::fstatat(dirFd_.get(), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        if (::fchown(file.get(), target.st_uid, target.st_gid) != 0 && errno != EPERM) {
            platform::throwErrno(path.string());
        }
        // Comes after fchown(), which may clear the set-user-ID and set-group-ID bits.
        if (::fchmod(file.get(), target.st_mode & 07777) != 0) platform::throwErrno(path.string());
    }
    writeAll(file.get(), bytes, path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) platform::throwErrno(path.string());
    // A few files are flushed one by one; beyond that the file system at once.
    if (pending_.size() <= kFlushedOneByOne) {
        open_.push_back(std::move(owned));
    } else {
        // The 17th file closes the sixteen kept open. An empty open_ then tells commit() to flush
        // the whole file system.
        open_.clear();
    }
    return fileStamp(status);
}

void FileReplacements::commit() {
    if (pending_.empty()) return;
    // One flush of the file system takes many files' bytes to the disk at
    // once, where a flush of each would wait for the disk as many times; a
    // few are flushed on their own, not to wait for everything else written
    // to the same disk.
    if (open_.empty()) {
        syncFileSystem();
    } else {
        for (const auto& file : open_) {
            if (::fsync(file->get()) != 0) platform::throwErrno(dir_.string());
        }
        open_.clear();
    }
    std::size_t done = 0;
    for (; done < pending_.size(); ++done) {
        const auto& [pendingName, name] = pending_[done];
        if (::renameat(dirFd_.get(), pendingName.c_str(), dirFd_.get(), name.c_str()) != 0) {
            int error = errno;
            // The entries before `done` are in place and leave the list. If the third of five
            // renames fails, done is 2 and the destructor unlinks the last three.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
            throw platform::errorFromErrno(error, (dir_ / name).string());
        }
    }
    // Emptied before the directory is flushed, so a failure there leaves the destructor nothing to
    // unlink.
    pending_.clear();
    // The renames reach the disk with the directory.
    if (::fsync(dirFd_.get()) != 0) platform::throwErrno(dir_.string());
}

void FileReplacements::syncFileSystem() const {
    if (::syncfs(dirFd_.get()) != 0) platform::throwErrno(dir_.string());
}

std::uint64_t contentHash(std::string_view bytes) {
    // Enough to notice an edit.
    return fnv1a(bytes);
}

}  // namespace quendle::interchange
