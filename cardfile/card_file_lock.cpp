#include "cardfile/card_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <string>
#include <thread>

#include "cardfile/stale_temporaries.h"

namespace quendle::cardfile {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kRetryPause{20};

std::string inUseText(const fs::path& cardFile, pid_t holder) {
    std::string text = cardFile.filename().string() + ": in use";
    if (holder > 0) text += " by process " + std::to_string(holder);
    return text;
}

// The lock file's text: the holder's process number, and the name of the
// copy it is writing, each on a line.
std::string contentsOf(int fd) {
    char text[512];
    ssize_t got = ::pread(fd, text, sizeof text, 0);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

pid_t holderOf(int fd) {
    std::string text = contentsOf(fd);
    pid_t pid = 0;
    std::from_chars(text.data(), text.data() + text.size(), pid);
    return pid;
}

// The copy a killed holder was writing, from its lock file.
void removeCopyLeftBy(int fd, const fs::path& cardFile) {
    std::string text = contentsOf(fd);
    std::size_t line = text.find('\n');
    if (line == std::string::npos) return;
    std::string copy = text.substr(line + 1);
    if (!copy.empty() && copy.back() == '\n') copy.pop_back();
    if (hasTemporaryName(copy)) removeLeftOverCopy(cardFile.parent_path() / copy);
}

// Written over the old text, then cut to length: emptied first, the file
// would give back its block only to take one again, and freeing a block can
// mean waiting for the disk to trim it.
bool writeContents(int fd, const std::string& text) {
    return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

}  // namespace

bool bearsName(int fd, const fs::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

CardFileInUse::CardFileInUse(const fs::path& cardFile, pid_t holder)
    : platform::Error(platform::code::kPermissionDenied, inUseText(cardFile, holder), EWOULDBLOCK),
      holder_(holder) {}

fs::path lockPathOf(const fs::path& cardFile) {
    std::string name = cardFile.filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return cardFile.parent_path() / ("." + name + ".LCK");
}

CardFileLock CardFileLock::acquire(const fs::path& cardFile, std::chrono::milliseconds patience) {
    const fs::path path = lockPathOf(cardFile);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            int err = errno;
            // A lock file another user left can still be locked, if not written.
            if (err == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) throw platform::errorFromErrno(err, path.string());
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A holder that let go removed its lock file, and a lock on a
            // removed file protects nothing.
            if (!bearsName(fd, path)) {
                ::close(fd);
                continue;
            }
            removeCopyLeftBy(fd, cardFile);
            // On a full disk the number may not fit; the lock holds without it.
            writeContents(fd, std::to_string(::getpid()) + "\n");
            return CardFileLock(fd, path);
        }
        int err = errno;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            throw platform::errorFromErrno(err, path.string());
        }
        pid_t holder = holderOf(fd);
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) throw CardFileInUse(cardFile, holder);
        std::this_thread::sleep_for(kRetryPause);
    }
}

void notePendingCopy(const fs::path& cardFile, const fs::path& copy) {
    int fd = ::open(lockPathOf(cardFile).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    writeContents(fd, std::to_string(::getpid()) + "\n" +
                          (copy.empty() ? "" : copy.filename().string() + "\n"));
    ::close(fd);
}

CardFileLock::CardFileLock(CardFileLock&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

CardFileLock& CardFileLock::operator=(CardFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

CardFileLock::~CardFileLock() {
    release();
}

void CardFileLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, so no one can take a lock on a file that is
    // about to lose its name.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace quendle::cardfile
