#include "cardfile/open_for_change.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "cardfile/card_record.h"
#include "cardfile/stale_temporaries.h"
#include "platform/os/dos_names.h"
#include "platform/os/replacement_file.h"
#include "platform/os/trusted_links.h"

namespace quendle::cardfile {

namespace fs = std::filesystem;
using platform::Error;

namespace {

constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Tries at a name that someone keeps turning into a link.
constexpr int kMostTries = 3;

bool isProtection(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

bool hasWriteBit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

[[noreturn]] void refuse(OpenStep step, const Error& cause) {
    throw OpenFailure(step, cause);
}

// The file the name leads to: its folder made absolute, links in the folder's
// path followed as the system follows them, a link at the last part only as
// trusted_links.h allows.
fs::path resolve(const fs::path& named) {
    const fs::path real = platform::followTrustedLinks(named);
    std::error_code ec;
    const fs::path folder = fs::canonical(platform::directoryOf(real), ec);
    // A directory that is not there is a path not found, not a missing file.
    if (ec || !fs::is_directory(folder, ec))
        throw platform::errorFromErrno(ENOTDIR, named.string());
    return folder / real.filename();
}

// The file at `path`, never through a link; -1 with errno set (ENOENT when
// there is none, EISDIR or ENOTSUP when it is no regular file).
int openRegular(const fs::path& path, int flags = 0, mode_t mode = 0) {
    int fd = ::open(path.c_str(), kReadFlags | flags, mode);
    if (fd < 0) return -1;
    struct stat st {};
    const bool seen = ::fstat(fd, &st) == 0;
    if (!seen || !S_ISREG(st.st_mode)) {
        int err = !seen ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// An empty card file of no name, read where the file is not there yet.
int emptyStandIn() {
    int fd = ::memfd_create("empty card file", MFD_CLOEXEC);
    if (fd < 0) platform::throwErrno("empty card file");
    return fd;
}

// Whether the file may be written: not immutable, not on a read-only mount.
bool openableForWriting(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

fs::path cardFileNamed(std::string_view name) {
    name = trimBlanks(name);
    return name.empty() ? fs::path() : platform::resolveDosName(name);
}

OpenCardFile openForChange(std::string_view name, const ChangeRequest& request) {
    return openNamedForChange(cardFileNamed(name), request);
}

OpenCardFile openNamedForChange(const fs::path& named, const ChangeRequest& request) {
    using WhenMissing = ChangeRequest::WhenMissing;
    if (named.empty())
        refuse(OpenStep::Open, Error(platform::code::kBadFileName, "empty card file name", ENOENT));
    OpenCardFile file;
    for (int tries = 0;; ++tries) {
        try {
            file.path = resolve(named);
        } catch (const Error& e) {
            refuse(OpenStep::Open, e);
        }
        file.fd = platform::OwnedFd(openRegular(file.path));
        if (file.fd.get() >= 0 || errno != ELOOP || tries + 1 >= kMostTries) break;
    }
    const bool missing = file.fd.get() < 0 && errno == ENOENT;
    if (file.fd.get() < 0 && !missing)
        refuse(OpenStep::Open, platform::errorFromErrno(errno, named.string()));
    if (missing && request.whenMissing == WhenMissing::Refuse) {
        refuse(OpenStep::Open, platform::errorFromErrno(ENOENT, named.string()));
    }
    const bool browse = request.whenNotWritable == ChangeRequest::WhenNotWritable::Browse;
    try {
        file.lock.emplace(CardFileLock::acquire(file.path, request.patience));
    } catch (const CardFileInUse& e) {
        if (!browse) throw;
        file.access = CardFileAccess::InUse;
        file.holder = e.holder();
    } catch (const Error& e) {
        if (!browse || !isProtection(e.sysErrno())) refuse(OpenStep::Lock, e);
        file.access = CardFileAccess::Protected;
    }
    // Another program may have made or replaced the file before the lock
    // was ours; only the lock's holder makes a missing one.
    int err = missing ? ENOENT : 0;
    if (file.lock && (missing || !bearsName(file.fd.get(), file.path))) {
        const bool create = request.whenMissing == WhenMissing::Create;
        int fd = openRegular(file.path, create ? O_CREAT : 0, 0666);
        err = errno;
        file.fd = platform::OwnedFd(fd);
    }
    file.existed = file.fd.get() >= 0;
    if (!file.existed) {
        // Not there, and not to be made: refused, or read as empty.
        if (err != ENOENT || !file.lock || request.whenMissing != WhenMissing::ReadAsEmpty) {
            refuse(OpenStep::Open, platform::errorFromErrno(err, named.string()));
        }
        file.fd = platform::OwnedFd(emptyStandIn());
    }
    if (::fstat(file.fd.get(), &file.seen) != 0) {
        refuse(OpenStep::Open, platform::errorFromErrno(errno, named.string()));
    }
    // DOS takes a file without any write bit as read-only, whoever runs.
    if (file.access != CardFileAccess::Protected && file.existed &&
        (!hasWriteBit(file.seen) || (browse && !openableForWriting(file.path)))) {
        if (!browse) {
            refuse(OpenStep::ReadOnly, Error(platform::code::kPermissionDenied,
                                             named.string() + ": read-only", EACCES));
        }
        file.access = CardFileAccess::Protected;
        file.lock.reset();
    }
    if (file.lock) removeStaleTemporaries(platform::directoryOf(file.path));
    return file;
}

int openAgainForReading(const fs::path& path) {
    int fd = openRegular(resolve(path));
    if (fd < 0) platform::throwErrno(path.string());
    return fd;
}

}  // namespace quendle::cardfile
