// A file descriptor owned: closed when the owner goes.
#pragma once

#include <unistd.h>

namespace quendle::platform {

class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    // -1 when the descriptor could not be had.
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace quendle::platform
