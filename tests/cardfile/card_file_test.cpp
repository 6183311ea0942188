#include "cardfile/card_file.h"

#include <gtest/gtest.h>

#include "platform/error.h"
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

TEST(CardFile, BlanksAtTheEndOfANameAreDroppedAndANameOfBlanksIsRefused) {
    TempDir dir;
    CardFile file;
    file.open((dir / "NEW.DAT  ").string());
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

TEST(CardFile, WritesCardNAtItsOffsetAndReadsItBack) {
    TempDir dir;
    CardFile file;
    file.open((dir / "A.DAT").string());
    file.write(1, named("FIRST"));
    file.write(2, named("SECOND"));
    file.write(1, named("ONE"));
    EXPECT_EQ(file.cardCount(), 2);
    EXPECT_EQ(file.read(2), named("SECOND"));
    EXPECT_EQ(readFile(dir / "A.DAT"), std::string(named("ONE").bytes()) +
                                            std::string(named("SECOND").bytes()));
}

TEST(CardFile, ATrailingFragmentReadsPaddedWithSpaces) {
    TempDir dir;
    writeFile(dir / "F.DAT", std::string(named("WHOLE").bytes()) + std::string(76, 'x'));
    CardFile file;
    file.open((dir / "F.DAT").string());
    ASSERT_EQ(file.cardCount(), 2);
    EXPECT_EQ(file.read(2).bytes(), std::string(76, 'x') + std::string(75, ' '));
    EXPECT_EQ(file.readAll().size(), 2u);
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

TEST(CardFile, ReplaceAllRewritesInOneStepAndStaysUsable) {
    TempDir dir;
    CardFile file;
    file.open((dir / "A.DAT").string());
    file.write(1, named("B"));
    file.write(2, named("A"));
    file.replaceAll({named("A"), named("B")});
    EXPECT_EQ(file.read(1), named("A"));
    file.write(3, named("C"));
    EXPECT_EQ(readFile(dir / "A.DAT").size(), 3 * kRecordSize);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "A.DAT");  // no replacement file left behind
    }
}

}  // namespace
}  // namespace quendle::cardfile
