// Changes among the entries of one directory, seen by inotify: a descriptor
// that becomes readable when a file there is written and closed, renamed
// into place, made or removed. A program that waits for something else can
// wait on it too, and look at its files only when they may have changed.
#pragma once

#include <filesystem>

#include "platform/os/owned_fd.h"

namespace quendle::platform {

class DirectoryWatch {
public:
    // Watches `directory`. Where inotify cannot serve (not there, out of
    // watches, a file system that reports nothing) the watch is none: fd()
    // is -1 and the caller looks on its own schedule.
    explicit DirectoryWatch(const std::filesystem::path& directory);

    const std::filesystem::path& directory() const { return directory_; }
    int fd() const { return fd_.get(); }
    // Reads the events that are waiting, so that the descriptor waits again.
    void drain();

private:
    std::filesystem::path directory_;
    OwnedFd fd_;
};

}  // namespace quendle::platform
