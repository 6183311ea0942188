/*
 * Exercises CardFile on real files in a temporary directory: opening, reading by card number,
 * applying edits and finding a card's place. Tests of changes write a file's bytes, open it, hand
 * a CardFileEdit to apply and compare the whole file afterwards, so that a wrong order or a stray
 * byte shows. A second CardFile, a rename or a held CardFileLock plays the other program working
 * on the same file. An edit names the old card by its bytes as well as its number, since the
 * number may have shifted by the time it is applied.
 */
#include "cardfile/card_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "cardfile/card_file_lock.h"
#include "platform/os/error.h"
#include "tests/support/temp_dir.h"

namespace quendle::cardfile {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The other fields stay spaces, so two cards made from the same name are equal byte for byte and
// can be compared directly.
CardRecord named(std::string_view name) {
    CardRecord r;
    r.setField(Field::Name, name);
    return r;
}

TEST(CardFile, OpeningAMissingFileCreatesItEmpty) {
    TempDir dir;
    CardFile file;
    file.open((dir / "NEW.DAT").string());
    EXPECT_EQ(file.cardCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "NEW.DAT"));
}

TEST(CardFile, FindsAFileWhoseNameDiffersInCase) {
    TempDir dir;
    writeFile(dir / "quil.dat", named("A").bytes());
    CardFile file;
    file.open((dir / "QUIL.DAT").string());
    // The name on disk wins over the one asked for; a new, empty QUIL.DAT would give a count of 0.
    EXPECT_EQ(file.path().filename(), "quil.dat");
    EXPECT_EQ(file.cardCount(), 1);
}

TEST(CardFile, BlanksAroundANameAreDroppedAndANameOfBlanksIsRefused) {
    TempDir dir;
    CardFile file;
    // The name has to be relative here: behind a directory prefix, its leading blanks would lie in
    // the middle of the path.
    test::ChangeDir inDir(dir.path());
    file.open("  NEW.DAT  ");
    EXPECT_EQ(file.path().filename(), "NEW.DAT");
    file.close();
    for (std::string_view name : {"", "   "}) {
        try {
            file.open(name);
            FAIL() << "opened '" << name << "'";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.code(), platform::code::kBadFileName);
        }
    }
}

TEST(CardFile, ATrailingFragmentReadsPaddedWithSpaces) {
    TempDir dir;
    // 76 is the shortest fragment that counts as a card, being more than half of 151; the read
    // fills it up with 75 spaces.
    writeFile(dir / "F.DAT", std::string(named("WHOLE").bytes()) + std::string(76, 'x'));
    CardFile file;
    file.open((dir / "F.DAT").string());
    ASSERT_EQ(file.cardCount(), 2);
    EXPECT_EQ(file.read(2).bytes(), std::string(76, 'x') + std::string(75, ' '));
}

TEST(CardFile, BadRecordNumbersAndClosedFilesAreErrors) {
    TempDir dir;
    CardFile file;
    file.open((dir / "A.DAT").string());
    try {
        // Card numbers start at 1, so 0 is out of range in any file.
        file.read(0);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kBadRecordNumber);
    }
    file.close();
    try {
        // The file has no cards, so number 1 would be out of range as well; that it is closed is
        // what gets reported.
        file.read(1);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kBadFileNumber);
    }
}

// Whole files of the named cards.
std::string cards(std::initializer_list<std::string_view> names) {
    std::string bytes;
    for (auto name : names) bytes += named(name).bytes();
    return bytes;
}

TEST(CardFile, ChangesGoThroughOneReplacementAndTheFileStaysReadable) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS", "CLARK"}));
    CardFile file;
    file.open((dir / "A.DAT").string());
    ASSERT_EQ(file.access(), CardFile::Access::Writable);
    CardFileEdit edit;
    edit.add(named("BAKER"));
    file.apply(edit);
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ADAMS", "BAKER", "CLARK"}));
    // BAKER is now card 2 of a new file under the old name, so this read shows that the CardFile
    // has moved on to that file without being reopened.
    EXPECT_EQ(file.read(2), named("BAKER"));
    EXPECT_EQ(file.cardCount(), 3);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    // Nothing else lies beside it, the lock included: it is held only while the file changes.
    EXPECT_EQ(left, (std::vector<std::string>{"A.DAT"}));
}

TEST(CardFile, AFileReplacedByAnotherProgramIsReadAgainBeforeTheNextChange) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS", "CLARK"}));
    CardFile file;
    file.open((dir / "A.DAT").string());
    // Another program, heedless of the lock, writes a new file in its place.
    writeFile(dir / "NEW", cards({"ADAMS", "BAKER", "CLARK"}));
    std::filesystem::rename(dir / "NEW", dir / "A.DAT");
    CardFileEdit edit;
    // The edit still uses the number from the first reading. In the new file card 2 is BAKER and
    // CLARK is card 3; matching by bytes removes CLARK and spares BAKER. ABEL then sorts ahead of
    // ADAMS.
    edit.replace(named("CLARK"), 2, named("ABEL"));
    file.apply(edit);
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ABEL", "ADAMS", "BAKER"}));
}

TEST(CardFile, TwoOpenersBothChangeTheFileAndEachReadsTheOthersChange) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS"}));
    CardFile first;
    first.open((dir / "A.DAT").string());
    CardFile second;
    second.open((dir / "a.dat").string());
    ASSERT_EQ(second.access(), CardFile::Access::Writable);
    EXPECT_FALSE(first.refresh());

    CardFileEdit addBaker;
    addBaker.add(named("BAKER"));
    second.apply(addBaker);
    // An opener's own change is no news to it; only the other one has something to read again.
    EXPECT_FALSE(second.refresh());
    ASSERT_TRUE(first.refresh());
    EXPECT_EQ(first.cardCount(), 2);
    EXPECT_EQ(first.read(2), named("BAKER"));

    // A change made without refreshing first still goes to the file as it is now.
    CardFileEdit addClark;
    addClark.add(named("CLARK"));
    second.apply(addClark);
    CardFileEdit renameAdams;
    // The first opener last saw ADAMS and BAKER and knows nothing of CLARK. Were the edit applied
    // to that view, CLARK would be lost.
    renameAdams.replace(named("ADAMS"), 1, named("DAVIS"));
    first.apply(renameAdams);
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"BAKER", "CLARK", "DAVIS"}));
    EXPECT_FALSE(std::filesystem::exists(dir / ".A.DAT.LCK"));
}

TEST(CardFile, AChangeWaitsForAnotherWritersLockAndGivesUpOnAStuckOne) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS"}));
    CardFile file;
    file.open((dir / "A.DAT").string());
    CardFileEdit edit;
    edit.add(named("BAKER"));
    {
        // Held beyond the patience of a writer.
        CardFileLock held = CardFileLock::acquire(dir / "A.DAT", std::chrono::milliseconds(0));
        // Giving up leaves the file alone and the edit usable: the same edit is applied again
        // below, and BAKER is added once.
        EXPECT_THROW(file.apply(edit), CardFileInUse);
        EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ADAMS"}));
    }
    // The optional lets the other thread release the lock with reset while this one waits inside
    // apply. The block above must have ended first, since an acquire with 0 ms does not wait for a
    // holder.
    std::optional<CardFileLock> held(
        CardFileLock::acquire(dir / "A.DAT", std::chrono::milliseconds(0)));
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    file.apply(edit);
    letGo.join();
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ADAMS", "BAKER"}));
}

TEST(CardFile, ACardIsPlacedByItsBytesElseBeforeTheNextName) {
    TempDir dir;
    CardRecord secondBaker = named("BAKER");
    secondBaker.setField(Field::City, "TROY");
    writeFile(dir / "A.DAT",
              cards({"ADAMS", "BAKER"}) + std::string(secondBaker.bytes()) + cards({"DAVIS"}));
    CardFile file;
    file.open((dir / "A.DAT").string());
    CardRecord otherBaker = named("BAKER");
    otherBaker.setField(Field::City, "ROME");
    // The second BAKER is found at 3 by its bytes, although card 2 has the same name. The BAKER of
    // ROME is not in the file, so it gets 2, the first of that name; CLARK gets 4, the place of
    // DAVIS, the next name.
    const struct {
        CardRecord card;
        std::int64_t place;
    } cases[] = {
        {named("ADAMS"), 1},
        {secondBaker, 3},
        {named("DAVIS"), 4},
        // Gone: the first card of its name, else of the next name.
        {otherBaker, 2},
        {named("CLARK"), 4},
        {named("AARON"), 1},
        // Past the last card: the first.
        {named("ZORN"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file.placeOf(c.card), c.place) << c.card.field(Field::Name);
    }
    file.close();
    file.open((dir / "EMPTY.DAT").string());
    // With no cards there is no place to give, and 0 is never a card's number.
    EXPECT_EQ(file.placeOf(named("ADAMS")), 0);
}

TEST(CardFile, AFileWithoutWriteBitsIsReadOnlyEvenToRoot) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS"}));
    // Root may write to a file whatever its permission bits say, so the access has to follow from
    // the bits themselves for this to hold under root.
    std::filesystem::permissions(dir / "A.DAT", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    CardFile file;
    file.open((dir / "A.DAT").string());
    EXPECT_EQ(file.access(), CardFile::Access::Protected);
    CardFileEdit edit;
    edit.add(named("BAKER"));
    EXPECT_THROW(file.apply(edit), platform::Error);
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ADAMS"}));
}

TEST(CardFile, AChangeThroughASymbolicLinkReplacesTheFileItLeadsTo) {
    TempDir dir;
    std::filesystem::create_directory(dir / "shared");
    writeFile(dir / "shared" / "CARDS.DAT", cards({"ADAMS"}));
    // The link's relative target is resolved from the link's own directory. A rename onto A.DAT
    // itself would turn the link into a plain file and leave the shared one unchanged.
    std::filesystem::create_symlink("shared/CARDS.DAT", dir / "A.DAT");
    CardFile file;
    file.open((dir / "A.DAT").string());
    CardFileEdit edit;
    edit.add(named("BAKER"));
    file.apply(edit);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "A.DAT"));
    EXPECT_EQ(readFile(dir / "shared" / "CARDS.DAT"), cards({"ADAMS", "BAKER"}));
}

TEST(CardFile, ANameInAMissingDirectoryIsAPathNotFound) {
    TempDir dir;
    CardFile file;
    try {
        // Opening creates a missing file but not a missing directory.
        file.open((dir / "NOWHERE" / "A.DAT").string());
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kPathNotFound);
    }
}

}  // namespace
}  // namespace quendle::cardfile
