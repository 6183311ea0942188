#include "platform/os/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/descriptor_io.h"

namespace quendle::platform {

namespace {

// Written and closed, renamed in or out, made, removed: how programs change
// a file, whether in place or by a new one renamed over it.
constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

int watchOn(const std::filesystem::path& directory) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -1;
    if (::inotify_add_watch(fd, directory.c_str(), kChanges) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

DirectoryWatch::DirectoryWatch(const std::filesystem::path& directory)
    : directory_(directory), fd_(watchOn(directory)) {}

void DirectoryWatch::drain() {
    if (fd_.get() < 0) return;
    alignas(inotify_event) char events[4096];
    while (readSome(fd_.get(), events, sizeof events) > 0) {
    }
}

}  // namespace quendle::platform
