#include "cardfile/stale_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "platform/os/descriptor_io.h"
#include "platform/os/owned_fd.h"

namespace quendle::cardfile {

namespace fs = std::filesystem;

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isLockFileName(const std::string& name) {
    return name.size() > 5 && name.front() == '.' && name.ends_with(".LCK");
}

// A regular file of the user's own with one link: a lock file to trust.
bool ownLockFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

template <typename Number>
bool readNumber(std::string_view& text, Number& number) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

// The file `named` (as lstat saw it at `path`) opened and locked, when the
// name still leads to it and no one else holds it; -1 otherwise.
platform::OwnedFd lockIfUnheld(const fs::path& path, const struct stat& named) {
    platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !sameFile(named, opened) ||
        ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return platform::OwnedFd();
    }
    return fd;
}

// Removes `path` when it still names the file `named`.
void removeIfNamed(const fs::path& path, const struct stat& named) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && sameFile(now, named)) ::unlink(path.c_str());
}

void removeIfLeftOver(const fs::path& path, dev_t device, ino_t inode) {
    const std::string name = path.filename().string();
    if (name.empty() || name.front() == '.' || !hasTemporaryName(name)) return;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        entry.st_uid != ::geteuid()) {
        return;
    }
    const bool noted =
        inode != 0 ? entry.st_dev == device && entry.st_ino == inode : (entry.st_mode & 07777) == 0;
    if (!noted) return;
    // Removed while locked, so its writer cannot have come back to it.
    if (platform::OwnedFd fd = lockIfUnheld(path, entry); fd.get() >= 0) removeIfNamed(path, entry);
}

// A lock file of the user's own that no one holds: its copy, then itself.
void removeIfStale(const fs::path& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !ownLockFile(named)) return;
    platform::OwnedFd fd = lockIfUnheld(path, named);
    if (fd.get() < 0) return;
    removeCopyNotedIn(lockFileText(fd.get()), path.parent_path());
    // Removed while held, as its holder would have.
    removeIfNamed(path, named);
}

}  // namespace

bool hasTemporaryName(const std::string& name) {
    if (name.size() == 13 && name.front() == '.' && name.ends_with(".LCK")) {
        return hasTemporaryName(name.substr(1, 8));
    }
    return name.size() == 8 && name.starts_with("QU") &&
           std::all_of(name.begin() + 2, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string lockFileText(int fd) {
    char text[4608];
    ssize_t got = platform::readAt(fd, text, sizeof text, 0);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

std::string copyNote(const platform::PendingName& copy, const fs::path& lockFolder) {
    fs::path folder = platform::directoryOf(copy.path);
    std::string name = folder == platform::directoryOf(lockFolder / "x")
                           ? copy.path.filename().string()
                           : fs::absolute(copy.path).string();
    return std::to_string(copy.device) + " " + std::to_string(copy.inode) + " " + name + "\n";
}

void removeCopyNotedIn(std::string_view text, const fs::path& lockFolder) {
    std::size_t line = text.find('\n');
    if (line == std::string_view::npos) return;
    text.remove_prefix(line + 1);
    if (std::size_t end = text.find('\n'); end != std::string_view::npos) {
        text = text.substr(0, end);
    } else {
        // Cut short: a note is whole or not there.
        return;
    }
    dev_t device = 0;
    ino_t inode = 0;
    if (!readNumber(text, device) || !readNumber(text, inode) || text.empty()) return;
    fs::path copy(text);
    removeIfLeftOver(copy.is_absolute() ? copy : platform::directoryOf(lockFolder / "x") / copy,
                     device, inode);
}

void removeStaleTemporaries(const fs::path& directory) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (isLockFileName(it->path().filename().string())) removeIfStale(it->path());
    }
}

}  // namespace quendle::cardfile
