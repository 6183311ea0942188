/*
 * Checks the conversion between UTF-8 text and the CP437 bytes of a card's fields. setFieldText
 * converts, fits the text to the field's width, adds what was lost to MappingCounts and returns
 * whether the text was cut. The table of cases covers that direction, the loop over byte values
 * shows that CP437 survives a trip through UTF-8, and the last test covers reading a field with
 * fieldText.
 */
#include "interchange/text/card_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/screen/cp437.h"

namespace quendle::interchange {
namespace {

using cardfile::CardRecord;
using cardfile::Field;

struct TextCase {
    const char* what;
    Field field;
    std::string utf8;
    std::string stored;  // the field's bytes, trailing blanks trimmed
    MappingCounts counts;
};

// GoogleTest finds this by the argument's namespace and prints the case's description instead of
// its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

class FieldText : public testing::TestWithParam<TextCase> {};

TEST_P(FieldText, IsStoredAsCp437WithWhatWasLostCounted) {
    const auto& c = GetParam();
    CardRecord record;
    MappingCounts counts;
    const bool cut = setFieldText(record, c.field, c.utf8, counts);
    EXPECT_EQ(cardfile::trimTrailingSpaces(record.field(c.field)), c.stored);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(cut, c.counts.shortenedFields == 1);
}

// In the counts the first number is for cut fields and the second for characters replaced, counted
// before widening. Three euro signs become the nine letters EUREUREUR, and State holds eight, so
// "EUREUREU" is stored with {1, 3, 0}. Blanks past the width are no loss. Literals are broken
// after \x82 because a following "e" or "a" would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldText,
    testing::Values(
        TextCase{"ASCII", Field::City, "Springfield", "Springfield", {}},
        TextCase{"letters CP437 has",
                 Field::Name,
                 "M\u00fcller, Ren\u00e9e",
                 "M\x81ller, Ren\x82"
                 "e",
                 {}},
        TextCase{"a decomposed accent",
                 Field::City,
                 "Orle\u0301ans",
                 "Orl\x82"
                 "ans",
                 {}},
        TextCase{"an accent CP437 lacks", Field::City, "Do\u011fan", "Dogan", {0, 1, 0}},
        TextCase{"the euro sign", Field::Note, "\u20ac5", "EUR5", {0, 1, 0}},
        TextCase{"Cyrillic", Field::Name, "\u0418\u0432\u0430\u043d", "Ivan", {0, 4, 0}},
        TextCase{"no ASCII form", Field::Note, "a\U0001F600b", "a?b", {0, 1, 0}},
        TextCase{"line breaks", Field::Note, "one\r\ntwo\nthree\rfour", "one two three four", {}},
        TextCase{"an address's lines",
                 Field::Address,
                 "1 Main\r\nApt 4\nRear",
                 "1 Main, Apt 4, Rear",
                 {}},
        TextCase{"a tab", Field::Note, "a\tb", "a b", {0, 1, 0}},
        TextCase{"a no-break space",
                 Field::Note,
                 "a\u00a0b",
                 "a\xff"
                 "b",
                 {}},
        TextCase{"a name's leading blanks", Field::Name, "   Bob", "Bob", {}},
        TextCase{"a name that would read as deleted", Field::Name, "~Bob", "-Bob", {0, 1, 0}},
        TextCase{"too long", Field::State, "Rhode Island", "Rhode Is", {1, 0, 0}},
        TextCase{
            "widened past the width", Field::State, "\u20ac\u20ac\u20ac", "EUREUREU", {1, 3, 0}},
        TextCase{"only blanks past the width", Field::State, "Ohio         ", "Ohio", {}}),
    [](const testing::TestParamInfo<TextCase>& p) {
        std::string name = p.param.what;
        for (char& ch : name) {
            // Test names may hold only letters, digits and underscores, and must differ within the
            // suite after this replacement too.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(CardText, EveryByteButNulComesBackFromItsUtf8) {
    // Control codes are included, so they too need a UTF-8 form that maps back without being
    // counted as a loss.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        MappingCounts counts;
        EXPECT_EQ(toCp437(platform::cp437TextToUtf8(bytes), counts), bytes) << "byte " << byte;
        EXPECT_EQ(counts, MappingCounts{}) << "byte " << byte;
    }
}

TEST(CardText, FieldTextIsUtf8WithoutTrailingBlanks) {
    CardRecord record;
    record.setField(Field::Note, "caf\x82 \xc9 ");
    EXPECT_EQ(fieldText(record, Field::Note), "caf\u00e9 \u2554");
    EXPECT_EQ(fieldText(record, Field::City), "");
}

}  // namespace
}  // namespace quendle::interchange
