#include "cardfile/card_file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cardfile/stale_temporaries.h"
#include "platform/os/owned_fd.h"
#include "platform/os/trusted_links.h"

namespace quendle::cardfile {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kRetryPause{20};
// Looks again at a lock file that others keep replacing, before giving up.
constexpr int kMostReopens = 100;

std::string inUseText(const fs::path& cardFile, pid_t holder) {
    std::string text = cardFile.filename().string() + ": in use";
    if (holder > 0) text += " by process " + std::to_string(holder);
    return text;
}

bool isProtection(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is the file named `name` in the folder `dir`, the name no link.
bool isNamed(int fd, int dir, const char* name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

// Whether the name `name` in `dir` is seen to be another file than `fd`'s:
// where it cannot be looked at, the lock file is taken to be still there.
bool namesAnotherFile(int fd, int dir, const char* name) {
    struct stat opened {};
    struct stat named {};
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return ::fstat(fd, &opened) == 0 && !sameFile(opened, named);
}

pid_t holderOf(int fd) {
    std::string text = lockFileText(fd);
    pid_t pid = 0;
    std::from_chars(text.data(), text.data() + text.size(), pid);
    return pid;
}

// Written over the old text, then cut to length: emptied first, the file
// would give back its block only to take one again, and freeing a block can
// mean waiting for the disk to trim it.
bool writeContents(int fd, const std::string& text) {
    return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// The locks this process holds, for the notes of copies and for removal at
// an ending signal. The handler reads the slots as they stand: each is
// filled before it is marked used, and unmarked before it is emptied.
struct HeldLock {
    int fd = -1;
    int dir = -1;
    bool own = false;
    std::array<char, NAME_MAX + 1> name{};
};
constexpr std::size_t kMostHeld = 16;
HeldLock held[kMostHeld];
volatile sig_atomic_t slotUsed[kMostHeld];
// The lock file's path as the card file gives it, to find a slot by, and
// the folder it really lies in (a link followed), which its notes name
// copies from.
std::string heldFor[kMostHeld];
fs::path heldIn[kMostHeld];
std::mutex heldMutex;
struct sigaction previousAction[NSIG];

void removeHeldLockFiles(int sig) {
    int saved = errno;
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        if (slotUsed[i] && held[i].own && isNamed(held[i].fd, held[i].dir, held[i].name.data())) {
            ::unlinkat(held[i].dir, held[i].name.data(), 0);
        }
    }
    ::sigaction(sig, &previousAction[sig], nullptr);
    errno = saved;
    ::raise(sig);
}

void writeNote(const HeldLock& lock, const platform::PendingName& copy, const fs::path& folder) {
    std::string text = std::to_string(::getpid()) + "\n";
    if (!copy.path.empty() && !copy.gone) text += copyNote(copy, folder);
    writeContents(lock.fd, text);
}

// A copy made without a note of its own, in a folder where this process
// holds a lock of its own, is noted there; false when there is none.
bool noteInFolderLock(const platform::PendingName& copy) {
    struct stat folder {};
    if (::stat(platform::directoryOf(copy.path).c_str(), &folder) != 0) return false;
    std::lock_guard guard(heldMutex);
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        struct stat dir {};
        if (slotUsed[i] && held[i].own && ::fstat(held[i].dir, &dir) == 0 &&
            sameFile(dir, folder)) {
            writeNote(held[i], copy, heldIn[i]);
            return true;
        }
    }
    return false;
}

// Elsewhere a copy takes a lock file of its own, ".QUXXXXXX.LCK", held from
// before it has a name until it is in place, so that a kill leaves both for
// the next writer to remove.
std::mutex copyLocksMutex;
std::vector<std::pair<fs::path, CardFileLock>> copyLocks;

void noteCopy(const platform::PendingName& copy) {
    std::unique_lock guard(copyLocksMutex);
    auto own = std::find_if(copyLocks.begin(), copyLocks.end(),
                            [&](const auto& entry) { return entry.first == copy.path; });
    if (copy.gone) {
        if (own != copyLocks.end()) copyLocks.erase(own);
        return;
    }
    if (own == copyLocks.end()) {
        guard.unlock();
        if (noteInFolderLock(copy)) return;
        try {
            CardFileLock lock = CardFileLock::acquire(copy.path, std::chrono::milliseconds(0));
            guard.lock();
            copyLocks.emplace_back(copy.path, std::move(lock));
        } catch (const platform::Error&) {
            // No lock file to be had: the copy goes unnoted, as before.
            return;
        }
        guard.unlock();
    } else {
        guard.unlock();
    }
    notePendingCopy(copy.path, copy);
}

// Once per process: the lock files removed at the signals that end it by
// default or through a handler of its own (which then runs after).
void removeLockFilesAtEndingSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
            struct sigaction current {};
            ::sigaction(sig, nullptr, &current);
            if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
            struct sigaction removal {};
            removal.sa_handler = removeHeldLockFiles;
            sigemptyset(&removal.sa_mask);
            removal.sa_flags = SA_RESTART;
            ::sigaction(sig, &removal, &previousAction[sig]);
        }
    });
}

void noteHeld(int fd, int dir, const std::string& name, bool own, const std::string& key,
              const fs::path& folder) {
    std::lock_guard guard(heldMutex);
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        if (slotUsed[i]) continue;
        held[i].fd = fd;
        held[i].dir = dir;
        held[i].own = own;
        std::strncpy(held[i].name.data(), name.c_str(), NAME_MAX);
        heldFor[i] = key;
        heldIn[i] = folder;
        slotUsed[i] = 1;
        return;
    }
}

void forgetHeld(int fd) {
    std::lock_guard guard(heldMutex);
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        if (slotUsed[i] && held[i].fd == fd) {
            slotUsed[i] = 0;
            heldFor[i].clear();
            heldIn[i].clear();
        }
    }
}

// A lock file opened: its descriptor, and whether it is the user's own.
struct OpenedLockFile {
    platform::OwnedFd fd;
    bool own = false;
};

// Opens the lock file `name` in `dir` without following a link, made now
// when it is missing; nothing (to look again) when it changed under us.
std::optional<OpenedLockFile> openLockFile(int dir, const std::string& name,
                                           const fs::path& shownAs) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    OpenedLockFile opened{
        platform::OwnedFd(::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644)),
        true};
    if (opened.fd.get() >= 0) return opened;
    const int err = errno;
    if (err != EEXIST && !isProtection(err)) throw platform::errorFromErrno(err, shownAs.string());
    struct stat named {};
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        // A folder closed to the user: no lock file to be had there.
        if (errno == ENOENT && err == EEXIST) return std::nullopt;
        throw platform::errorFromErrno(errno == ENOENT ? err : errno, shownAs.string());
    }
    // A link made since the links were looked at: looked at again.
    if (S_ISLNK(named.st_mode)) return std::nullopt;
    // A device or pipe under the lock file's name locks nothing.
    if (!S_ISREG(named.st_mode)) {
        throw platform::Error(platform::code::kPermissionDenied,
                              shownAs.string() + ": not a lock file", EACCES);
    }
    opened.own = named.st_uid == ::geteuid() && named.st_nlink == 1;
    if (opened.own) opened.fd = platform::OwnedFd(::openat(dir, name.c_str(), O_RDWR | kFlags));
    if (opened.fd.get() < 0) {
        opened.own = false;
        opened.fd = platform::OwnedFd(::openat(dir, name.c_str(), O_RDONLY | kFlags));
    }
    if (opened.fd.get() < 0) {
        if (errno == ENOENT || errno == ELOOP) return std::nullopt;
        throw platform::errorFromErrno(errno, shownAs.string());
    }
    struct stat st {};
    if (::fstat(opened.fd.get(), &st) != 0 || !sameFile(st, named)) return std::nullopt;
    return opened;
}

}  // namespace

bool bearsName(int fd, const fs::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           sameFile(opened, named);
}

CardFileInUse::CardFileInUse(const fs::path& cardFile, pid_t holder)
    : platform::Error(platform::code::kPermissionDenied, inUseText(cardFile, holder), EWOULDBLOCK),
      holder_(holder) {}

fs::path lockPathOf(const fs::path& cardFile) {
    std::string name = cardFile.filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return cardFile.parent_path() / ("." + name + ".LCK");
}

void noteEveryCopy() {
    static std::once_flag installed;
    std::call_once(installed, [] { platform::setFallbackNamingNote(noteCopy); });
}

CardFileLock CardFileLock::acquire(const fs::path& cardFile, std::chrono::milliseconds patience) {
    removeLockFilesAtEndingSignals();
    noteEveryCopy();
    const fs::path named = lockPathOf(cardFile);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (int reopens = 0;; ++reopens) {
        if (reopens > kMostReopens) throw platform::errorFromErrno(EAGAIN, named.string());
        const fs::path path = platform::followTrustedLinks(named);
        platform::OwnedFd dir(
            ::open(platform::directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) throw platform::errorFromErrno(errno, named.string());
        const std::string name = path.filename().string();
        std::optional<OpenedLockFile> opened = openLockFile(dir.get(), name, named);
        if (!opened) continue;
        const int fd = opened->fd.get();
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A holder that let go removed its lock file, and a lock on a
            // removed file protects nothing.
            if (!isNamed(fd, dir.get(), name.c_str())) continue;
            if (opened->own) {
                removeCopyNotedIn(lockFileText(fd), platform::directoryOf(path));
                // On a full disk the number may not fit; the lock holds without it.
                writeContents(fd, std::to_string(::getpid()) + "\n");
            }
            CardFileLock lock(opened->fd.release(), dir.release(), name, opened->own);
            noteHeld(lock.fd_, lock.dir_, lock.name_, lock.own_, named.string(),
                     platform::directoryOf(path));
            return lock;
        }
        int err = errno;
        if (err != EWOULDBLOCK) throw platform::errorFromErrno(err, named.string());
        pid_t holder = holderOf(fd);
        opened.reset();
        if (std::chrono::steady_clock::now() >= deadline) throw CardFileInUse(cardFile, holder);
        std::this_thread::sleep_for(kRetryPause);
    }
}

void notePendingCopy(const fs::path& cardFile, const platform::PendingName& copy) {
    const std::string key = lockPathOf(cardFile).string();
    std::lock_guard guard(heldMutex);
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        if (!slotUsed[i] || heldFor[i] != key || !held[i].own) continue;
        writeNote(held[i], copy, heldIn[i]);
        return;
    }
}

CardFileLock::CardFileLock(int fd, int dir, std::string name, bool own)
    : fd_(fd), dir_(dir), name_(std::move(name)), own_(own) {}

CardFileLock::CardFileLock(CardFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dir_(std::exchange(other.dir_, -1)),
      name_(std::move(other.name_)),
      own_(other.own_) {}

CardFileLock& CardFileLock::operator=(CardFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        dir_ = std::exchange(other.dir_, -1);
        name_ = std::move(other.name_);
        own_ = other.own_;
    }
    return *this;
}

CardFileLock::~CardFileLock() {
    release();
}

void CardFileLock::release() {
    if (fd_ < 0) return;
    forgetHeld(fd_);
    // Removed while still held, so no one can take a lock on a file that is
    // about to lose its name; another user's lock file stays as it was.
    if (own_ && !namesAnotherFile(fd_, dir_, name_.c_str())) ::unlinkat(dir_, name_.c_str(), 0);
    ::close(fd_);
    ::close(dir_);
    fd_ = -1;
    dir_ = -1;
}

}  // namespace quendle::cardfile
