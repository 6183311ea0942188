// The phone rule in every reader: a number that fits stays as written, one
// that fits without its separators is written so, and one too long even then
// leaves the field empty and is reported, never cut into another number.
#include <gtest/gtest.h>

#include "cardfile/phone_number.h"
#include "interchange/formats/csv.h"
#include "interchange/formats/json.h"
#include "interchange/formats/vcard/vcard.h"
#include "tests/interchange/import_fixtures.h"

namespace quendle::interchange {
namespace {

using cardfile::Field;

// One number and what must be stored for it, used both on phoneThatFits alone and through the
// readers.
struct PhoneCase {
    const char* what;
    std::string given;
    std::string stored;  // empty: too long, reported
};

// The limit is 14 characters, not digits. "+1-418-656-9254" has 15 and loses its three dashes to
// give 12, while "(030) 123-4567" has exactly 14 and keeps its form. "+44 20 7946 0958 12" still
// has 15 without blanks, as the plus sign counts; so do the letters of "ext", which leave the last
// case at 15.
const PhoneCase kPhoneCases[] = {
    {"fits as written", "+1 555 0100", "+1 555 0100"},
    {"fits at exactly 14", "(030) 123-4567", "(030) 123-4567"},
    {"dashes dropped", "+1-418-656-9254", "+14186569254"},
    {"blanks dropped", "+1 555 3227 8544", "+155532278544"},
    {"dots, slashes and brackets dropped", "[089] 12.34/56.78", "08912345678"},
    {"14 digits with separators", "+49 (0)30 1234 5678", "+4903012345678"},
    {"15 characters without separators: too long", "+44 20 7946 0958 12", ""},
    {"a long extension: too long", "555-0100 ext. 12345", ""},
};

TEST(PhoneRule, FitsElseWithoutSeparatorsElseNone) {
    for (const auto& c : kPhoneCases) {
        SCOPED_TRACE(c.what);
        const auto fitted = cardfile::phoneThatFits(c.given);
        if (c.stored.empty()) {
            EXPECT_FALSE(fitted.has_value());
        } else {
            // Asserted, not just expected: the next lines read the value.
            ASSERT_TRUE(fitted.has_value());
            EXPECT_EQ(*fitted, c.stored);
            // Never a digit lost.
            EXPECT_EQ(digitsOf(*fitted), digitsOf(c.given));
        }
    }
    // Blanks at the end are dropped before the length is judged. Otherwise these 16 characters
    // would be over the limit and the blank inside the number would go too.
    EXPECT_EQ(cardfile::phoneThatFits("555 0100        "), "555 0100");  // trailing blanks
}

// A reader with a function that writes its format. The functions are plain pointers, so the
// lambdas below cannot capture anything.
struct ReaderOf {
    const char* name;
    Reader reader;
    // A source of one card named "Ann" whose first phone is `number`.
    std::string (*source)(const std::string& number);
};

// The number is pasted in unescaped. A new case in kPhoneCases with a comma would split the CSV
// row, and one with a quote would end the JSON text early.
const ReaderOf kReaders[] = {
    {"vCard", forEachVcard,
     [](const std::string& n) {
         return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:" + n + "\r\nTEL:555\r\nEND:VCARD\r\n";
     }},
    {"CSV", forEachCsvCard,
     [](const std::string& n) { return "Name,Phone 1,Phone 2\r\nAnn," + n + ",555\r\n"; }},
    {"JSON", forEachJsonCard,
     [](const std::string& n) {
         return "[{\"name\":\"Ann\",\"phone1\":\"" + n + "\",\"phone2\":\"555\"}]";
     }},
};

TEST(PhoneRule, EveryReaderKeepsTheNumberWholeOrLeavesTheFieldEmptyAndSaysSo) {
    // Each reader gets all the cases, so a format that bypasses the shared rule fails under its
    // own name in the trace.
    for (const auto& r : kReaders) {
        for (const auto& c : kPhoneCases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.what);
            const auto cards = readAll(r.reader, r.source(c.given));
            ASSERT_EQ(cards.size(), 1u);
            const ImportedCard& card = cards[0];
            EXPECT_EQ(field(card, Field::Phone1), c.stored);
            // Even when phone 1 is left empty, the second number must not move up, or it would
            // pass for the first.
            EXPECT_EQ(field(card, Field::Phone2), "555");  // the second stays second
            // A number too long is left out, not cut, so it must not be listed among the shortened
            // fields either.
            EXPECT_TRUE(card.shortened.empty());
            if (c.stored.empty()) {
                EXPECT_EQ(card.remarks, std::vector<std::string>{"phone 1 too long"});
                EXPECT_EQ(card.counts.phonesTooLong, 1);
            } else {
                EXPECT_TRUE(card.remarks.empty());
                EXPECT_EQ(card.counts.phonesTooLong, 0);
            }
        }
    }
}

// What follows the semicolon after a tel: number belongs to the URI. If "ext=102" were joined to
// the number, the text would be too long and the whole phone would be lost.
TEST(PhoneRule, ATelUrisParametersAreNoPartOfTheNumber) {
    const auto cards = readAll(forEachVcard,
                               "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Simon\r\n"
                               "TEL;VALUE=uri;PREF=1:tel:+1-418-656-9254;ext=102\r\n"
                               "TEL;VALUE=uri:tel:+1-418-262-6501\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(field(cards[0], Field::Phone1), "+14186569254");
    EXPECT_EQ(field(cards[0], Field::Phone2), "+14182626501");
    // Listed once: the second TEL has no extension and loses nothing.
    EXPECT_EQ(cards[0].notKept, std::vector<std::string>{"TEL"});  // the extension
    EXPECT_TRUE(cards[0].remarks.empty());
}

}  // namespace
}  // namespace quendle::interchange
