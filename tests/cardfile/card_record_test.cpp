/*
 * Checks a card's fixed layout of 151 bytes, how its first byte gives its kind, how a file's
 * length becomes a number of cards, and that trimming takes off spaces alone.
 */
#include "cardfile/card_record.h"

#include <gtest/gtest.h>

namespace quendle::cardfile {
namespace {

TEST(CardRecord, FieldsLieAtTheirOffsetsPaddedWithSpaces) {
    CardRecord r;
    r.setField(Field::Name, "SMITH JOHN");
    r.setField(Field::Address, "1 MAIN ST");
    r.setField(Field::City, "SPRINGFIELD");
    r.setField(Field::State, "IL");
    r.setField(Field::Phone1, "217-555-1212");
    r.setField(Field::Phone2, "");
    r.setField(Field::Note, "FRIEND");
    // The widths are 30, 30, 15, 8, 14, 14 and 40, which add up to 151.
    std::string expected = std::string("SMITH JOHN") + std::string(20, ' ') + "1 MAIN ST" +
                           std::string(21, ' ') + "SPRINGFIELD    " + "IL      " +
                           "217-555-1212  " + std::string(14, ' ') + "FRIEND" +
                           std::string(34, ' ');
    ASSERT_EQ(expected.size(), kRecordSize);
    EXPECT_EQ(r.bytes(), expected);
    EXPECT_EQ(r.field(Field::City), "SPRINGFIELD    ");
}

TEST(CardRecord, LongTextIsCutToTheFieldWidth) {
    CardRecord r;
    r.setField(Field::Name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345");  // 31 characters
    EXPECT_EQ(r.field(Field::Name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_EQ(r.field(Field::Address), std::string(30, ' '));
}

TEST(CardRecord, KindComesFromTheFirstByte) {
    CardRecord r;
    EXPECT_EQ(r.kind(), RecordKind::Empty);
    // A "~" in second place does not delete a card.
    r.setField(Field::Name, "A~");
    EXPECT_EQ(r.kind(), RecordKind::Live);
    r.setField(Field::Address, "KEEP");
    r.markDeleted();
    EXPECT_EQ(r.kind(), RecordKind::Deleted);
    // Marking blanks the rest of the name but leaves the other fields.
    EXPECT_EQ(r.field(Field::Name), "~" + std::string(29, ' '));
    EXPECT_EQ(r.field(Field::Address).substr(0, 4), "KEEP");
}

TEST(CardCount, RoundsToTheNearestWholeCard) {
    // Half a card is 75.5 bytes: 377 is two cards and 75 bytes, so it counts 2, while 378 counts
    // 3.
    struct Case {
        std::uint64_t length;
        std::int64_t cards;
    } cases[] = {{0, 0},   {75, 0},  {76, 1},  {151, 1},
                 {302, 2}, {377, 2}, {378, 3}, {151ull * 100000, 100000}};
    for (auto c : cases) EXPECT_EQ(cardCountForLength(c.length), c.cards) << c.length;
}

TEST(TrimTrailingSpaces, RemovesOnlyTrailingSpaces) {
    EXPECT_EQ(trimTrailingSpaces("  LEE   "), "  LEE");
    EXPECT_EQ(trimTrailingSpaces("    "), "");
    // Tabs stay, even at the end.
    EXPECT_EQ(trimTrailingSpaces("A\tB\t"), "A\tB\t");
}

}  // namespace
}  // namespace quendle::cardfile
