/*
 * Runs ReplacementFile in a real temporary directory: it is built in the target's directory,
 * filled by write, and moved over the target by commit. The cases compare content, owner and
 * permission bits before and after, and count directory entries to show that no working file is
 * left, whether the commit succeeds, fails or never comes.
 */
#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::size_t entriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ReplacementFile, TakesTheTargetsPlaceWithItsOwnerAndPermissions) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", "old");
    ::chmod((dir / "CARDS.DAT").c_str(), 0640);
    // Only root may give a file to another user, so the owner is set and checked only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "CARDS.DAT").c_str(), 65534, 65534), 0);
    }

    ReplacementFile replacement(dir.path());
    EXPECT_EQ(replacement.path().filename().string().substr(0, 2), "QU");
    EXPECT_EQ(replacement.path().filename().string().size(), 8u);
    replacement.write("new bytes");
    // Until commit, a reader of the target still sees the old content.
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), "old");
    replacement.commit(dir / "CARDS.DAT");

    EXPECT_EQ(readFile(dir / "CARDS.DAT"), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "CARDS.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(ReplacementFile, ANewFileGetsThePermissionsOfAnyNewFile) {
    TempDir dir;
    // 0666 less the mask 022 gives the 0644 expected below. The mask belongs to the whole process,
    // so the old one is put back.
    mode_t old = ::umask(022);
    ReplacementFile replacement(dir.path());
    replacement.write("x");
    replacement.commit(dir / "QUIL.PRM");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "QUIL.PRM").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(ReplacementFile, IsRemovedWhenNotCommittedOrWhenTheRenameFails) {
    TempDir dir;
    { ReplacementFile abandoned(dir.path()); }
    EXPECT_EQ(entriesIn(dir.path()), 0u);

    ReplacementFile replacement(dir.path());
    replacement.write("x");
    EXPECT_THROW(replacement.commit(dir / "missing" / "CARDS.DAT"), Error);
    // The object is still alive here, so the failed commit itself removed the file, not the
    // destructor.
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

}  // namespace
}  // namespace quendle::platform
