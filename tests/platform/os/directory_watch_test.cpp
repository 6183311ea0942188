// The directory watch on a real directory: readable after each way a file
// there is changed, quiet again once drained, and none where inotify cannot
// watch.
#include "platform/os/directory_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// A limit of 0 asks about this very moment without waiting.
bool readableWithin(const DirectoryWatch& watch, int ms) {
    pollfd fd{watch.fd(), POLLIN, 0};
    return ::poll(&fd, 1, ms) == 1;
}

TEST(DirectoryWatch, WakesForEachWayAFileIsChangedAndIsQuietOnceDrained) {
    TempDir dir;
    writeFile(dir / "QUIL.DAT", "old");
    DirectoryWatch watch(dir.path());
    ASSERT_GE(watch.fd(), 0);
    // The file written before the watch began must not count as a change.
    EXPECT_FALSE(readableWithin(watch, 0));
    const struct {
        const char* label;
        std::function<void()> change;
    } changes[] = {
        {"written in place", [&] { writeFile(dir / "QUIL.DAT", "new"); }},
        {"replaced by a rename",
         [&] {
             writeFile(dir / "QU123456", "newer");
             // Writing the new file wakes the watch by itself, so that is drained first and only
             // the rename is left to be seen.
             watch.drain();
             fs::rename(dir / "QU123456", dir / "QUIL.DAT");
         }},
        {"removed", [&] { fs::remove(dir / "QUIL.DAT"); }},
        {"its permissions changed",
         [&] {
             // The change before this one removed the file, so it is made again, and that too is
             // drained before the permissions change.
             writeFile(dir / "QUIL.DAT", "again");
             watch.drain();
             fs::permissions(dir / "QUIL.DAT", fs::perms::owner_read);
         }},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_TRUE(readableWithin(watch, 1000)) << c.label;
        watch.drain();
        // One change can queue several events, and a single drain must take them all.
        EXPECT_FALSE(readableWithin(watch, 0)) << c.label;
    }
}

TEST(DirectoryWatch, AMissingDirectoryIsWatchedByNone) {
    TempDir dir;
    DirectoryWatch watch(dir / "NOWHERE");
    EXPECT_EQ(watch.fd(), -1);
    // Without a watch there is nothing to read, and the call must still return.
    watch.drain();
}

}  // namespace
}  // namespace quendle::platform
