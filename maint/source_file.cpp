/*
 * Opens a card file for reading and keeps it only if fstat() on the open descriptor shows a
 * regular file, so the file checked is the file read.
 */
#include "maint/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/dos_names.h"
#include "platform/os/error.h"

namespace quendle::maint {

SourceFile::SourceFile(std::string_view name) : path_(platform::resolveDosName(name)) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) throw platform::errorFromErrno(errno, name);
    struct stat info {};
    int refusal = 0;
    if (::fstat(fd_, &info) != 0) {
        refusal = errno;
    } else if (S_ISDIR(info.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = ENOTSUP;
    }
    if (refusal != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close();
        throw platform::errorFromErrno(refusal, name);
    }
    mode_ = info.st_mode;
}

SourceFile::~SourceFile() {
    close();
}

bool SourceFile::readOnly() const {
    return (mode_ & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void SourceFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 here, a second close(), such as the destructor's after an early one, does nothing.
    fd_ = -1;
}

}  // namespace quendle::maint
