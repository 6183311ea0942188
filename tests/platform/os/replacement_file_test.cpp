/*
 * Checks a file that is written under a temporary name and takes its target's name only when
 * committed. Tests make a ReplacementFile in a temporary directory, write or copy bytes into it,
 * then commit it, commit it as new or let it go. A commit replaces what is there and takes over a
 * regular file's permissions, while a commit as new fails if the name is taken. The entries of the
 * directory are counted because a temporary file left behind would show there.
 */
#include "platform/os/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/error.h"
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
    // Only root may give a file to another owner, so the owner is checked only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "CARDS.DAT").c_str(), 65534, 65534), 0);
    }

    ReplacementFile replacement(dir.path());
    EXPECT_EQ(replacement.path().filename().string().substr(0, 2), "QU");
    EXPECT_EQ(replacement.path().filename().string().size(), 8u);
    replacement.write("new bytes");
    // Until the commit, readers of the target still see the old bytes.
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), "old");
    replacement.commit(dir / "CARDS.DAT");

    EXPECT_EQ(readFile(dir / "CARDS.DAT"), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "CARDS.DAT").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    // The temporary name is gone: it became the target's.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(ReplacementFile, ANewFileGetsThePermissionsOfAnyNewFile) {
    TempDir dir;
    // A new file gets 0666 less the umask, 0666 & ~022 = 0644. The umask belongs to the whole
    // process, so it is put back afterwards.
    mode_t old = ::umask(022);
    ReplacementFile replacement(dir.path());
    replacement.write("x");
    replacement.commit(dir / "QUIL.PRM");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "QUIL.PRM").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A link where the file goes lends nothing: the new file replaces the link
// with the permissions of any new file, and the file it led to stays.
TEST(ReplacementFile, TakesNothingFromTheFileALinkLeadsTo) {
    TempDir dir;
    writeFile(dir / "elsewhere", "theirs");
    ::chmod((dir / "elsewhere").c_str(), 0666);
    fs::create_symlink(dir / "elsewhere", dir / "card.vcf");
    mode_t old = ::umask(022);
    ReplacementFile replacement(dir.path());
    replacement.write("new");
    replacement.commit(dir / "card.vcf");
    ::umask(old);
    struct stat st {};
    // lstat looks at the entry itself, where stat would follow a link and hide that it was still
    // there.
    ASSERT_EQ(::lstat((dir / "card.vcf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Had the mode come through the link, it would be 0666.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(dir / "card.vcf"), "new");
    EXPECT_EQ(readFile(dir / "elsewhere"), "theirs");
}

// A file made new never takes the place of an entry made meanwhile.
TEST(ReplacementFile, ANewFileLeavesAnEntryThatTookItsNameMeanwhile) {
    TempDir dir;
    ReplacementFile replacement(dir.path());
    replacement.write("mine");
    // The name is taken after the replacement was begun, so only a check made at the commit can
    // notice it.
    writeFile(dir / "T1.DAT", "theirs");
    try {
        replacement.commitAsNew(dir / "T1.DAT");
        ADD_FAILURE() << "replaced";
    } catch (const Error& e) {
        EXPECT_EQ(e.sysErrno(), EEXIST);
    }
    EXPECT_EQ(readFile(dir / "T1.DAT"), "theirs");
    // The replacement is still alive here, so the failed commit itself removed the temporary file.
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    ReplacementFile second(dir.path());
    second.write("mine");
    second.commitAsNew(dir / "T2.DAT");
    EXPECT_EQ(readFile(dir / "T2.DAT"), "mine");
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(ReplacementFile, IsRemovedWhenNotCommittedOrWhenTheRenameFails) {
    TempDir dir;
    { ReplacementFile abandoned(dir.path()); }
    EXPECT_EQ(entriesIn(dir.path()), 0u);

    ReplacementFile replacement(dir.path());
    replacement.write("x");
    // The target's directory does not exist, so the rename must fail.
    EXPECT_THROW(replacement.commit(dir / "missing" / "CARDS.DAT"), Error);
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

// Bytes of a source file, none like their neighbours, so a shifted copy shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    // Neighbours differ by 7, or by 8 where i / 251 steps up. That term also keeps the pattern
    // from repeating every 256 bytes: byte 0 is 0, but byte 256 is (1792 + 1) % 256 = 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

// Runs copied where they lie against the pages of the copy as they do in the
// source, and shifted against them; long and short; after bytes written.
TEST(ReplacementFile, CopiesRunsOfAnotherFileWhereverTheyLie) {
    struct Step {
        std::size_t written;  // bytes written before the run
        std::uint64_t offset;
        std::uint64_t length;
    };
    // A run from 151 put at 151 lies alike in both files; from 0 put at 151, or from 151 put at 0,
    // it is shifted. In the last case the second run starts 1 byte past 1 MiB in the source but
    // 151 bytes past it in the copy, and the third goes back to offset 5.
    const std::vector<std::vector<Step>> cases{
        {{0, 0, 3u << 20}},     {{151, 0, 3u << 20}},
        {{0, 151, 3u << 20}},   {{0, 4096 + 151, 1000}},
        {{151, 151, 3u << 20}}, {{0, 0, 1u << 20}, {151, (1u << 20) + 1, 2u << 20}, {0, 5, 100}},
    };
    TempDir dir;
    // The furthest run ends at 3 MiB + 151, so the 8192 extra bytes keep each run within the
    // source.
    const std::string source = patterned((3u << 20) + 8192);
    writeFile(dir / "SOURCE", source);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        const std::vector<Step>& steps = cases[c];
        int fd = ::open((dir / "SOURCE").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string expected;
        ReplacementFile copy(dir.path());
        for (const Step& step : steps) {
            const std::string before(step.written, 'w');
            copy.write(before);
            copy.copyFrom(fd, step.offset, step.length);
            expected += before + source.substr(step.offset, step.length);
        }
        copy.commit(dir / "COPY");
        ::close(fd);
        EXPECT_EQ(readFile(dir / "COPY"), expected);
    }
}

TEST(ReplacementFile, ACopyOfMoreBytesThanTheSourceHoldsFails) {
    TempDir dir;
    writeFile(dir / "SOURCE", patterned(2u << 20));
    int fd = ::open((dir / "SOURCE").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The source holds 2 MiB and 3 MiB are asked for, once with the run aligned and once shifted
    // by 151 bytes.
    for (std::size_t written : {0, 151}) {
        ReplacementFile copy(dir.path());
        copy.write(std::string(written, 'w'));
        EXPECT_THROW(copy.copyFrom(fd, 0, 3u << 20), Error) << written << " bytes before";
    }
    ::close(fd);
    // Only SOURCE is left: the copies were removed as they went out of scope.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace quendle::platform
