/*
 * Checks how forEachJsonCard turns an array of objects into cards, which texts it refuses and with
 * what message, and that cards written by appendJsonCard read back unchanged. Keys that match a
 * field fill it, and other keys with something in them are listed as not kept. Writing is a
 * sequence: appendJsonCard for each card, with the first one flagged, then appendJsonEnd to close
 * the array.
 */
#include "interchange/formats/json.h"

#include <gtest/gtest.h>

#include "tests/interchange/import_fixtures.h"

namespace quendle::interchange {
namespace {

using cardfile::Field;

const Reader kJson = forEachJsonCard;

// A bare number is taken by its digits, so phone1 becomes "5550101", and the line break in the
// note becomes a blank.
TEST(JsonReader, KeysMapOntoFieldsAndOthersAreNotKept) {
    const auto cards = readAll(kJson, R"([
        {"name": "Lee, Ann", "phone1": 5550101, "note": "two\nlines", "email": "a@b", "tags": [],
         "org": {"name": "ACME", "units": [1]}, "empty": {}, "nothing": null, "blank": ""},
        {"name": "Bob", "city": null, "state": "Rhode Island"}
    ])");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].record, record({"Lee, Ann", "", "", "", "5550101", "", "two lines"}));
    // An object counts as one key, whatever it holds. The empty array, empty object, null and
    // empty text had nothing to lose and are not listed.
    EXPECT_EQ(cards[0].notKept, (std::vector<std::string>{"email", "org"}));
    EXPECT_EQ(cards[1].record, record({"Bob", "", "", "Rhode Is"}));
    // The count of 1 is for the state, cut from 12 characters to 8; the null city counts for
    // nothing.
    EXPECT_EQ(cards[1].counts, (MappingCounts{1, 0, 0}));
}

TEST(JsonReader, ACardWithoutANameIsNamedFromItsNumberAndReported) {
    const auto cards = readAll(kJson, R"([{"phone2": "555 0100"}, {"note": "no one"}])");
    ASSERT_EQ(cards.size(), 2u);
    // The number lends its text to the name and stays in phone 2.
    EXPECT_EQ(cards[0].record, record({"555 0100", "", "", "", "", "555 0100"}));
    EXPECT_EQ(cards[0].remarks, std::vector<std::string>{"named from its number"});
    // Nothing to name it by: a card file holds no such card.
    EXPECT_EQ(cards[1].record.kind(), cardfile::RecordKind::Empty);
    EXPECT_TRUE(cards[1].remarks.empty());
}

// Faults in the text itself are reported with a line, faults in a card's content with the card's
// number, counted from 1. 1e999 is too large for a double and is refused as not JSON. A value of
// true passes under an unknown key but not under "name".
TEST(JsonReader, BadInputIsReported) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"[\n{\"name\": \"A\"},\n{\"name\": }\n]", "in:3: not JSON"},
        {"{\"name\": \"A\"}", "in:1: expected an array of cards"},
        {"[{\"name\": \"A\"}, 7]", "in: card 2 is not an object"},
        {"[{\"name\": [\"A\"]}]", "in: card 1: \"name\" is not text"},
        {"[{\"name\": \"\xc3\"}]", "in:1: invalid UTF-8"},
        {"[{\"phone1\": 1e999}]", "in:1: not JSON"},
        {"[{\"name\": \"A\", \"x\": true}, {\"name\": true}]", "in: card 2: \"name\" is not text"},
        {"[{\"note\": {\"a\": 1}}]", "in: card 1: \"note\" is not text"},
        {"7", "in:1: expected an array of cards"},
        {"[[]]", "in: card 1 is not an object"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(kJson, c.text), c.message) << c.text;
}

TEST(JsonWriter, RoundTripByteForByte) {
    // NUL is left out here as well; the rest includes the control characters, quote and backslash
    // that JSON needs escaped.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
    const std::vector<cardfile::CardRecord> records = {
        record({"Lee, \"Ann\"", "back\\slash", "", "", "", "555"}),
        record({every.substr(0, 30), every.substr(30, 30), every.substr(60, 15),
                every.substr(75, 8), every.substr(83, 14), every.substr(97, 14),
                every.substr(111, 40)}),
        record({every.substr(151, 30), "", "", "", "", "", every.substr(211)}),
    };
    std::string text;
    // The flag for the first card decides whether the array is opened or a comma separates this
    // card from the one before.
    for (std::size_t i = 0; i < records.size(); ++i) appendJsonCard(text, records[i], i == 0);
    appendJsonEnd(text, records.empty());
    // All eight keys are written, empty ones too.
    EXPECT_TRUE(text.starts_with(
        "[\n{\"name\":\"Lee, \\\"Ann\\\"\",\"address\":\"back\\\\slash\",\"city\":\"\","
        "\"state\":\"\",\"postalCode\":\"\",\"phone1\":\"\",\"phone2\":\"555\",\"note\":\"\"},\n"));
    const auto cards = readAll(kJson, text);
    ASSERT_EQ(cards.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(cards[i].record.bytes(), records[i].bytes()) << "card " << i;
    }
    // With no card written nothing has opened the array, so appendJsonEnd is told so and writes
    // both brackets.
    std::string empty;
    appendJsonEnd(empty, true);
    EXPECT_EQ(empty, "[]\n");
    EXPECT_TRUE(readAll(kJson, empty).empty());
}

}  // namespace
}  // namespace quendle::interchange
