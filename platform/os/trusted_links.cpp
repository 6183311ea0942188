#include "platform/os/trusted_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"

namespace quendle::platform {

namespace fs = std::filesystem;

namespace {

// As the kernel allows a circle of links before it says ELOOP.
constexpr int kMostLinks = 40;
// Tries at opening a name that someone keeps turning into a link.
constexpr int kMostTries = 3;

std::string linkText(int dir, const char* name, const fs::path& path) {
    std::string text(PATH_MAX, '\0');
    ssize_t got = ::readlinkat(dir, name, text.data(), text.size());
    if (got < 0) throw errorFromErrno(errno, path.string());
    text.resize(static_cast<std::size_t>(got));
    return text;
}

}  // namespace

bool linkMayBeFollowed(const struct stat& link, const struct stat& folder) {
    if (link.st_uid == ::geteuid() || link.st_uid == 0) return true;
    return link.st_uid == folder.st_uid && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UntrustedLink::UntrustedLink(const fs::path& name)
    : Error(codeForErrno(ELOOP), name.string() + ": a link owned by another user; not followed",
            ELOOP) {}

fs::path followTrustedLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const fs::path name = current.filename();
        if (name.empty() || name == "." || name == "..") return current;
        OwnedFd dir(::open(directoryOf(current).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat link {};
        struct stat folder {};
        // What cannot be looked at is no link; opening it says why.
        if (dir.get() < 0 || ::fstatat(dir.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode) || ::fstat(dir.get(), &folder) != 0) {
            return current;
        }
        if (!linkMayBeFollowed(link, folder)) throw UntrustedLink(current);
        fs::path target = linkText(dir.get(), name.c_str(), current);
        current = target.is_absolute() ? target : directoryOf(current) / target;
    }
    throw errorFromErrno(ELOOP, path.string());
}

int openThroughTrustedLinks(const fs::path& path, int flags, mode_t mode) {
    for (int tries = 0;; ++tries) {
        const fs::path real = followTrustedLinks(path);
        int fd = ::open(real.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        // A link made between the look and the open: looked at again.
        if (errno == ELOOP && tries + 1 < kMostTries) continue;
        throw errorFromErrno(errno, path.string());
    }
}

}  // namespace quendle::platform
