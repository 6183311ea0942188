/*
 * Merges records into card files in a fresh folder and compares the whole file byte for byte with
 * the expected records. The counts returned are the cards added, then those already present.
 * Between them the tests fix the order of the result, what counts as a duplicate, and when the
 * file must stay untouched.
 */
#include "interchange/card_merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cardfile/card_file_lock.h"
#include "tests/interchange/import_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::interchange {
namespace {

using cardfile::CardRecord;
using test::readFile;
using test::TempDir;
using test::writeFile;

// A file replaced by a new one gets another inode, which a comparison of the bytes alone would not
// show.
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

const CardRecord kAnn = record({"ANN", "OLD"});
const CardRecord kBob1 = record({"BOB", "FIRST"});
const CardRecord kBob2 = record({"BOB", "SECOND"});
const CardRecord kCy = record({"CY"});
const CardRecord kLowerAnn = record({"ann"});

TEST(CardMerge, NewCardsGoInNameOrderAfterCardsOfTheirName) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({kAnn, kBob1, kCy}));
    // Four cards come in: "ann" and the first kBob2 are added, kAnn is in the file already, and
    // the second kBob2 repeats a card just added, hence {2, 2}. Names compare by byte, so "ann"
    // lands after "CY".
    const auto counts = mergeIntoCardFile(dir / "CARDS.DAT", {kLowerAnn, kBob2, kAnn, kBob2});
    EXPECT_EQ(counts, (MergeCounts{2, 2}));
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({kAnn, kBob1, kBob2, kCy, kLowerAnn}));
}

TEST(CardMerge, AFileOutOfOrderIsPutInOrderAsTheCardManagerWould) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({kCy, kBob2, kAnn}));
    mergeIntoCardFile(dir / "CARDS.DAT", {kBob1});
    // The sort is stable: kBob2 was in the file first, so it stays ahead of the new kBob1.
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({kAnn, kBob2, kBob1, kCy}));
}

TEST(CardMerge, NothingNewLeavesTheFileAsItIs) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({kAnn, kBob1}));
    const ino_t before = inodeOf(dir / "CARDS.DAT");
    EXPECT_EQ(mergeIntoCardFile(dir / "CARDS.DAT", {kBob1, kAnn}), (MergeCounts{0, 2}));
    EXPECT_EQ(inodeOf(dir / "CARDS.DAT"), before);
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({kAnn, kBob1}));
}

TEST(CardMerge, AMissingFileIsCreatedAndFoundAsDosFindsIt) {
    TempDir dir;
    EXPECT_EQ(mergeIntoCardFile(dir / "NEW.DAT", {}), (MergeCounts{0, 0}));
    EXPECT_EQ(readFile(dir / "NEW.DAT"), "");
    writeFile(dir / "lower.dat", bytesOf({kBob1}));
    mergeIntoCardFile(dir / "LOWER.DAT", {kAnn});
    EXPECT_EQ(readFile(dir / "lower.dat"), bytesOf({kAnn, kBob1}));
    EXPECT_FALSE(std::filesystem::exists(dir / "LOWER.DAT"));
}

TEST(CardMerge, AFileInUseIsLeftAlone) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({kAnn}));
    // The lock lasts as long as this variable, so it has to stay in scope across the merge.
    auto held = cardfile::CardFileLock::acquire(dir / "CARDS.DAT", std::chrono::milliseconds(0));
    EXPECT_THROW(mergeIntoCardFile(dir / "CARDS.DAT", {kBob1}), cardfile::CardFileInUse);
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({kAnn}));
}

}  // namespace
}  // namespace quendle::interchange
