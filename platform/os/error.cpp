/*
 * Turns errno values into the program's error codes and builds the Error that carries both.
 * throwErrno hands errno to errorFromErrno, which asks codeForErrno for the code, so a failure
 * gets the same code whichever of the two a caller uses.
 */
#include "platform/os/error.h"

#include <cerrno>
#include <cstring>

namespace quendle::platform {

int codeForErrno(int err) {
    switch (err) {
        case ENOENT:
            return code::kFileNotFound;
        case ENOSPC:
        // A quota used up or a file grown past its size limit counts as a full disk too.
        case EDQUOT:
        case EFBIG:
            return code::kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return code::kPermissionDenied;
        case EMFILE:
        case ENFILE:
            return code::kTooManyFiles;
        case EIO:
            return code::kDeviceIoError;
        case ENOTDIR:
        case ELOOP:
            return code::kPathNotFound;
        case ENAMETOOLONG:
        case EINVAL:
            return code::kBadFileName;
        case EEXIST:
            return code::kFileAlreadyExists;
        case EBADF:
            return code::kBadFileNumber;
        case ENOMEM:
            return code::kOutOfMemory;
        case ENXIO:
        case ENODEV:
            return code::kDeviceUnavailable;
        case ETIMEDOUT:
            return code::kDeviceTimeout;
        case ENOMEDIUM:
            return code::kDiskNotReady;
        // Every errno not listed above ends here, so a caller always gets some code.
        default:
            return code::kPathFileAccessError;
    }
}

Error errorFromErrno(int err, std::string_view context) {
    std::string what(context);
    // ENOENT with context "cards.dat" reads "cards.dat: No such file or directory".
    what += ": ";
    what += std::strerror(err);
    return Error(codeForErrno(err), what, err);
}

void throwErrno(std::string_view context) {
    // errno is copied as the argument, before building the text could change it.
    throw errorFromErrno(errno, context);
}

}  // namespace quendle::platform
