// The one write path: each edit must give, byte for byte, what changing the
// file in place and then sorting it stably by name (and packing it) gave,
// without ever holding the file twice; on failure the old file stays.
#include "cardfile/card_file_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/card_bytes.h"
#include "tests/support/temp_dir.h"

namespace quendle::cardfile {
namespace {

using test::bytesOf;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Fields left unset stay spaces, so card("") is of kind Empty, and card("~") looks like a card
// that was marked deleted. The tests on packing rely on both.
CardRecord card(std::string_view name, std::string_view note = "") {
    CardRecord r;
    r.setField(Field::Name, name);
    r.setField(Field::Note, note);
    return r;
}

// What the card manager did before: the change written in place (a new card
// appended), the whole file sorted stably by name, and on a delete packed.
std::string changedInPlaceAndSorted(std::vector<CardRecord> records, std::int64_t at,
                                    const std::optional<CardRecord>& put, bool pack) {
    // Cards are numbered from 1, so card `at` lies at index at - 1 and 0 is free to mean an
    // append. With 0, `put` must hold a card.
    if (at == 0) {
        records.push_back(*put);
    } else if (put) {
        records[static_cast<std::size_t>(at - 1)] = *put;
    } else {
        records[static_cast<std::size_t>(at - 1)].markDeleted();
    }
    // The 30 bytes compared are the name field, and memcmp compares them as unsigned. Stability
    // matters: an appended card ends up after the cards of its name, while one changed in place
    // keeps its rank among them.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.data(), b.data(), 30) < 0;
    });
    // Packing takes out every record that is not live, so empty cards and ones deleted earlier go
    // along with the card just marked.
    if (pack) {
        std::erase_if(records, [](const auto& r) { return r.kind() != RecordKind::Live; });
    }
    return bytesOf(records);
}

// One case feeds both the model above and the real rewrite. The label becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct EditCase {
    const char* label;
    std::vector<CardRecord> file;
    // 0: add `put`; else card `at` replaced by `put`, or deleted when none.
    std::int64_t at;
    std::optional<CardRecord> put;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.label;
}

// The parameterized tests run under the suite name Cases/Rewrite, which keeps them apart from the
// plain tests of suite Rewrite further down.
class Rewrite : public testing::TestWithParam<EditCase> {};

// Runs the case through the real rewrite and returns the file's bytes. A deletion also asks for
// packing, to match the model, which is told to pack exactly when there is no `put`.
std::string rewritten(const TempDir& dir, const EditCase& c, SourceOrder order) {
    writeFile(dir / "C.DAT", bytesOf(c.file));
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    CardFileEdit edit;
    if (c.at == 0) {
        edit.add(*c.put);
    } else if (c.put) {
        // The edit gets the old card itself beside its number, because a number alone may point at
        // another card by the time the file is rewritten.
        edit.replace(c.file[static_cast<std::size_t>(c.at - 1)], c.at, *c.put);
    } else {
        edit.remove(c.file[static_cast<std::size_t>(c.at - 1)], c.at);
        edit.dropEmptyAndDeleted();
    }
    int result = rewriteInNameOrder(fd, dir / "C.DAT", edit, order);
    ::close(fd);
    // The descriptor returned reads the new file.
    struct stat a {};
    struct stat b {};
    ::fstat(result, &a);
    ::stat((dir / "C.DAT").c_str(), &b);
    // The same inode shows that the descriptor is open on the file now under the name, and not on
    // the one it replaced.
    EXPECT_EQ(a.st_ino, b.st_ino);
    ::close(result);
    return readFile(dir / "C.DAT");
}

// The order is passed as Unknown in every case, so the rewrite has to find out for itself whether
// the file is sorted. The directory listing at the end shows that neither a temporary copy nor a
// lock file stays behind.
TEST_P(Rewrite, GivesWhatChangingInPlaceAndSortingGave) {
    const EditCase& c = GetParam();
    TempDir dir;
    std::string expected = changedInPlaceAndSorted(c.file, c.at, c.put, !c.put);
    EXPECT_EQ(rewritten(dir, c, SourceOrder::Unknown), expected);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"C.DAT"});
}

// The three BAKER cards differ only in their notes, so a wrong order among equal names shows up in
// the bytes. They are cards 2 to 4, with one smaller name before them and one greater after.
const std::vector<CardRecord> kTwins{card("ADAMS"), card("BAKER", "1"), card("BAKER", "2"),
                                     card("BAKER", "3"), card("CLARK")};

// Equal names keep the order of the places they came from: card 1 of kTwins renamed to BAKER goes
// before the three BAKER cards, card 5 renamed so goes after them. In
// OutOfOrderFileDeleteSortsAndPacks, ZED is deleted, the empty and the "~" card are packed away,
// and ADAMS and BAKER remain. The literal "\x9A" "BER" is split because B and E are hex digits,
// which the escape would otherwise take in.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rewrite,
    testing::Values(
        EditCase{"AddFirst", {card("BAKER"), card("CLARK")}, 0, card("ADAMS")},
        EditCase{"AddLast", {card("BAKER"), card("CLARK")}, 0, card("ZED")},
        EditCase{"AddToEmptyFile", {}, 0, card("ADAMS")},
        EditCase{"AddAfterEqualNames", kTwins, 0, card("BAKER", "new")},
        EditCase{"AddEmptyCardGoesFirst", kTwins, 0, card("")},
        EditCase{"AddCapitalsBeforeSmall", {card("adams"), card("zed")}, 0, card("ZED")},
        EditCase{"ModifyMovesForward", kTwins, 5, card("AARON")},
        EditCase{"ModifyMovesBack", kTwins, 1, card("BURNS")},
        EditCase{"ModifyIntoEqualNamesFromBefore", kTwins, 1, card("BAKER", "was adams")},
        EditCase{"ModifyIntoEqualNamesFromAfter", kTwins, 5, card("BAKER", "was clark")},
        EditCase{"ModifyKeepsItsPlaceAmongEqualNames", kTwins, 3, card("BAKER", "2b")},
        EditCase{"ModifyUnchanged", kTwins, 2, card("BAKER", "1")},
        EditCase{"DeleteMiddle", kTwins, 3, std::nullopt},
        EditCase{"DeleteOnlyCard", {card("ADAMS")}, 1, std::nullopt},
        EditCase{"DeletePacksEmptyAndDeleted",
                 {card(""), card(" LEADING"), card("ADAMS"), card("BAKER"), card("~"), card("~OLD"),
                  card("\x9A"
                       "BER")},
                 3,
                 std::nullopt},
        EditCase{"OutOfOrderFileIsSortedWhole",
                 {card("ZED"), card("ADAMS"), card("MILLER"), card("BAKER")},
                 0,
                 card("CLARK")},
        EditCase{"OutOfOrderFileDeleteSortsAndPacks",
                 {card("ZED"), card(""), card("ADAMS"), card("~"), card("BAKER")},
                 1,
                 std::nullopt},
        // Found out of order only once part of the file is copied.
        EditCase{"OutOfOrderOnlyAtTheEnd",
                 {card("ADAMS"), card("BAKER"), card("CLARK"), card("ABEL")},
                 0,
                 card("BROWN")},
        EditCase{"OutOfOrderOnlyAtTheCardDeleted",
                 {card("ADAMS"), card("ZED"), card("BAKER"), card("CLARK")},
                 2,
                 std::nullopt},
        EditCase{"OutOfOrderOnlyAtTheCardModified",
                 {card("ADAMS"), card("BAKER"), card("ZED"), card("CLARK")},
                 3,
                 card("BROWN")}),
    [](const testing::TestParamInfo<EditCase>& p) { return std::string(p.param.label); });

TEST(Rewrite, AFragmentCountedAsACardIsCompletedWithSpacesAndAShortOneDropped) {
    TempDir dir;
    const std::string whole = bytesOf({card("ADAMS"), card("CLARK")});
    // A card has 151 bytes, so 75 is just under half and 76 just over. After the 302 bytes of two
    // cards, a tail of 75 is dropped, while one of 76 counts as a third card and gets 75 spaces.
    // The Z bytes sort it behind CLARK.
    for (std::size_t fragment : {75u, 76u, 150u}) {
        std::string tail(fragment, 'Z');
        writeFile(dir / "C.DAT", whole + tail);
        int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
        CardFileEdit edit;
        edit.add(card("BAKER"));
        ::close(rewriteInNameOrder(fd, dir / "C.DAT", edit, SourceOrder::ByName));
        ::close(fd);
        std::string expected = bytesOf({card("ADAMS"), card("BAKER"), card("CLARK")});
        if (fragment >= 76) expected += tail + std::string(kRecordSize - fragment, ' ');
        EXPECT_EQ(readFile(dir / "C.DAT"), expected) << fragment;
        // The padding has to be spaces, as in any field; a file merely extended in length would
        // show zero bytes here.
        EXPECT_EQ(readFile(dir / "C.DAT").find('\0'), std::string::npos);
    }
}

TEST(Rewrite, ABatchIsMergedInNameOrderAfterEqualNamesInBatchOrder) {
    TempDir dir;
    writeFile(dir / "C.DAT", bytesOf({card("BAKER", "old"), card("MILLER")}));
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    CardFileEdit edit;
    // The batch is out of name order on purpose. Both added BAKER cards must follow the "old" one
    // already in the file, b1 before b2 as they were added.
    for (const auto& r : {card("ZED"), card("BAKER", "b1"), card("ADAMS"), card("BAKER", "b2")}) {
        edit.add(r);
    }
    ::close(rewriteInNameOrder(fd, dir / "C.DAT", edit, SourceOrder::Unknown));
    ::close(fd);
    EXPECT_EQ(readFile(dir / "C.DAT"),
              bytesOf({card("ADAMS"), card("BAKER", "old"), card("BAKER", "b1"),
                       card("BAKER", "b2"), card("MILLER"), card("ZED")}));
}

// Thousands of cards, so that the sort is past its small-range shortcuts;
// names that differ only in their last bytes or in bytes above 127.
TEST(Rewrite, ALargeBatchGoesInByteOrderOfNamesAndInBatchOrderAmongEqualNames) {
    // The two long names differ only in byte 30, the last of the name field. Compared as unsigned
    // bytes, the M names run MZ, Ma, M\x81LLER, M\xFF; a signed comparison would put the last two
    // first.
    const std::vector<std::string> names = {
        "BAKER", std::string(29, 'A') + "B", std::string(29, 'A') + "A", "M\x81LLER", "MZ", "M\xFF",
        "Ma"};
    std::vector<CardRecord> before;
    for (const auto& name : names) before.push_back(card(name, "there before"));
    std::stable_sort(before.begin(), before.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.data(), b.data(), 30) < 0;
    });
    TempDir dir;
    writeFile(dir / "C.DAT", bytesOf(before));
    std::vector<CardRecord> expected = before;
    CardFileEdit edit;
    for (std::size_t i = 0; i < 3000; ++i) {
        // As 5 and 7 have no common factor, the index runs through all seven names before it
        // repeats: 0, 5, 3, 1, 6, 4, 2. Each name thus comes up over 400 times, and the note
        // holding i tells equal names apart.
        const CardRecord added = card(names[i * 5 % names.size()], std::to_string(i));
        edit.add(added);
        expected.push_back(added);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.data(), b.data(), 30) < 0;
    });
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    ::close(rewriteInNameOrder(fd, dir / "C.DAT", edit, SourceOrder::Unknown));
    ::close(fd);
    EXPECT_EQ(readFile(dir / "C.DAT"), bytesOf(expected));
}

TEST(Rewrite, ACardGoneMeanwhileIsNotRemovedTwiceAndAChangeOfItIsKept) {
    TempDir dir;
    writeFile(dir / "C.DAT", bytesOf({card("ADAMS"), card("CLARK")}));
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    CardFileEdit edit;
    // Card 2 is CLARK and not BAKER, so nothing is removed. Card 1 is ADAMS and not BROWN, so no
    // card is overwritten and BROWNE goes in as a new one, at its place by name.
    edit.remove(card("BAKER"), 2);
    edit.replace(card("BROWN"), 1, card("BROWNE"));
    ::close(rewriteInNameOrder(fd, dir / "C.DAT", edit, SourceOrder::ByName));
    ::close(fd);
    EXPECT_EQ(readFile(dir / "C.DAT"), bytesOf({card("ADAMS"), card("BROWNE"), card("CLARK")}));
}

TEST(Rewrite, AnEditThatChangesNothingLeavesTheFileAsItIs) {
    TempDir dir;
    writeFile(dir / "C.DAT", bytesOf({card("ADAMS"), card("CLARK")}));
    struct stat before {};
    ::stat((dir / "C.DAT").c_str(), &before);
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    CardFileEdit edit;
    edit.replace(card("CLARK"), 2, card("CLARK"));
    edit.dropEmptyAndDeleted();
    ::close(rewriteInNameOrder(fd, dir / "C.DAT", edit, SourceOrder::Unknown));
    ::close(fd);
    struct stat after {};
    ::stat((dir / "C.DAT").c_str(), &after);
    // A replacement would have put another inode under the name, so an equal one shows that the
    // file was not written anew.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// ZED stays ahead of ADAMS, as packing does not sort. "A~B" stays because only a leading "~" marks
// a deleted card. The tail of 100 bytes goes, though it is long enough to count as a card and a
// rewrite in name order would complete it.
TEST(Pack, DropsEmptyAndDeletedRecordsAndKeepsTheFileOrder) {
    TempDir dir;
    const std::string tail(100, 'T');
    writeFile(dir / "C.DAT",
              bytesOf({card("ZED"), card(""), card("~"), card("ADAMS"), card("A~B")}) + tail);
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    packInFileOrder(fd, dir / "C.DAT");
    ::close(fd);
    EXPECT_EQ(readFile(dir / "C.DAT"), bytesOf({card("ZED"), card("ADAMS"), card("A~B")}));
}

TEST(Rewrite, AFailureLeavesTheOldBytesAndNoCopy) {
    TempDir dir;
    const std::string before = bytesOf({card("ADAMS"), card("CLARK")});
    writeFile(dir / "C.DAT", before);
    int fd = ::open((dir / "C.DAT").c_str(), O_RDONLY);
    CardFileEdit edit;
    edit.add(card("BAKER"));
    // The card file's name is a directory now: the rename must fail.
    std::filesystem::path target = dir / "SUB";
    // The source is read through the descriptor and only the target is a directory, so the copy
    // can be written in full and the failure comes at the last step, the rename.
    std::filesystem::create_directory(target / "");
    std::filesystem::create_directory(target / "X");
    try {
        rewriteInNameOrder(fd, target, edit, SourceOrder::ByName);
        FAIL() << "replaced a directory";
    } catch (const RewriteFailure& e) {
        EXPECT_EQ(e.step(), RewriteStep::Replace);
    }
    ::close(fd);
    EXPECT_EQ(readFile(dir / "C.DAT"), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"C.DAT", "SUB"}));
}

}  // namespace
}  // namespace quendle::cardfile
