#include "cardfile/stale_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace quendle::cardfile {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kReplacementMode = 0;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeIfLeftOver(const fs::path& path, bool named) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        entry.st_uid != ::geteuid() || (!named && (entry.st_mode & 07777) != kReplacementMode)) {
        return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat opened {};
    // Removed while locked, so its writer cannot have come back to it.
    if (::fstat(fd, &opened) == 0 && sameFile(entry, opened) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

}  // namespace

void removeLeftOverCopy(const fs::path& path) {
    removeIfLeftOver(path, true);
}

bool hasTemporaryName(const std::string& name) {
    return name.size() == 8 && name.starts_with("QU") &&
           std::all_of(name.begin() + 2, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void removeStaleTemporaries(const fs::path& directory) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (hasTemporaryName(it->path().filename().string())) removeIfLeftOver(it->path(), false);
    }
}

}  // namespace quendle::cardfile
