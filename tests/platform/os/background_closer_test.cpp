/*
 * Checks that a descriptor handed to a BackgroundCloser is closed once wait returns, or once the
 * closer itself is gone.
 */
#include "platform/os/background_closer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

bool isOpen(int fd) {
    // Only EBADF says that the number is no open descriptor; another error would still mean an
    // open one.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// The file loses its name while open, so its 64 KiB stay on disk until the descriptor is closed.
int openRemoved(const test::TempDir& dir, const char* name) {
    test::writeFile(dir / name, std::string(1 << 16, 'x'));
    int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
    ::unlink((dir / name).c_str());
    return fd;
}

TEST(BackgroundCloser, EveryDescriptorHandedOverIsClosedByTheWait) {
    test::TempDir dir;
    int first = openRemoved(dir, "A");
    int second = openRemoved(dir, "B");
    ASSERT_TRUE(isOpen(first) && isOpen(second));
    BackgroundCloser closer;
    closer.close(first);
    closer.close(second);
    closer.wait();
    EXPECT_FALSE(isOpen(first));
    EXPECT_FALSE(isOpen(second));
}

TEST(BackgroundCloser, ItsEndWaitsForTheClose) {
    test::TempDir dir;
    int fd = openRemoved(dir, "A");
    {
        BackgroundCloser closer;
        closer.close(fd);
    }
    EXPECT_FALSE(isOpen(fd));
}

}  // namespace
}  // namespace quendle::platform
