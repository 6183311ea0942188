#include "cardfile/card_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/os/error.h"
#include "tests/support/temp_dir.h"

namespace quendle::cardfile {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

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
    EXPECT_EQ(file.path().filename(), "quil.dat");
    EXPECT_EQ(file.cardCount(), 1);
}

TEST(CardFile, BlanksAroundANameAreDroppedAndANameOfBlanksIsRefused) {
    TempDir dir;
    CardFile file;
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
        file.read(0);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kBadRecordNumber);
    }
    file.close();
    try {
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
    EXPECT_EQ(file.read(2), named("BAKER"));
    EXPECT_EQ(file.cardCount(), 3);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    // The lock file is the only other entry while the file is open.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".A.DAT.LCK", "A.DAT"}));
    file.close();
    EXPECT_FALSE(std::filesystem::exists(dir / ".A.DAT.LCK"));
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
    edit.replace(named("CLARK"), 2, named("ABEL"));
    file.apply(edit);
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ABEL", "ADAMS", "BAKER"}));
}

TEST(CardFile, AFileInUseIsOpenedForReadingAndNamesItsHolder) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS"}));
    CardFile first;
    first.open((dir / "A.DAT").string());
    CardFile second;
    second.open((dir / "a.dat").string());
    EXPECT_EQ(second.access(), CardFile::Access::InUse);
    EXPECT_EQ(second.holder(), ::getpid());
    EXPECT_EQ(second.read(1), named("ADAMS"));
    CardFileEdit edit;
    edit.add(named("BAKER"));
    try {
        second.apply(edit);
        FAIL() << "a file in use was changed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kPermissionDenied);
    }
    EXPECT_EQ(readFile(dir / "A.DAT"), cards({"ADAMS"}));
    // Let go (as around an outside program), the lock can be taken by the other.
    first.releaseLock();
    second.reopen();
    EXPECT_EQ(second.access(), CardFile::Access::Writable);
}

TEST(CardFile, AFileWithoutWriteBitsIsReadOnlyEvenToRoot) {
    TempDir dir;
    writeFile(dir / "A.DAT", cards({"ADAMS"}));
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
        file.open((dir / "NOWHERE" / "A.DAT").string());
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::code::kPathNotFound);
    }
}

}  // namespace
}  // namespace quendle::cardfile
