// The postal code on a card: where it is kept, how it is given back its own
// component on the way out, and that the two undo each other.
#include "interchange/text/postal_code.h"

#include <gtest/gtest.h>

#include "interchange/formats/csv.h"
#include "interchange/formats/json.h"
#include "interchange/formats/vcard/vcard.h"
#include "tests/interchange/import_fixtures.h"

namespace quendle::interchange {
namespace {

using cardfile::Field;

// The accepted codes run from 3 to 10 characters and have at least two digits. K1A and SW1A have
// one digit, "12" is too short, the eleven digits are too long, and a small letter or a blank
// rules a word out.
TEST(PostalCode, TheFormOfACode) {
    for (const char* code : {"94110", "50-001", "89073", "0B1", "EC1A-1BB", "1234567890"}) {
        EXPECT_TRUE(looksLikePostalCode(code)) << code;
    }
    for (const char* word : {"IL", "12", "ABC", "K1A", "SW1A", "94110a", "12345678901", "9 41"}) {
        EXPECT_FALSE(looksLikePostalCode(word)) << word;
    }
}

// An address as it comes in, the City and State it must leave on the card, and what keepPostalCode
// returns.
struct Placement {
    const char* what;
    std::string city, state, code;
    std::string keptCity, keptState;
    bool kept;
};

// City holds 15 characters and State 8, the joining blank included. With a region, State is tried
// first: "Rhone 69002" needs 11, so the code goes to City as "Lyon 69002". Without a region City
// comes first, and State takes the code alone if City is empty or too full. In the last case City
// would need 20 and State 14, so neither has room.
const Placement kPlacements[] = {
    {"after the region", "San Francisco", "CA", "94110", "San Francisco", "CA 94110", true},
    {"exactly 8 in State", "Kiel", "SH", "24103", "Kiel", "SH 24103", true},
    {"after the city when State is full", "Lyon", "Rhone", "69002", "Lyon 69002", "Rhone", true},
    {"after the city without a region", "Lyon", "", "69002", "Lyon 69002", "", true},
    {"exactly 15 in City", "Gdansk Wrzeszcz", "", "", "Gdansk Wrzeszcz", "", true},
    {"alone in State when City is full", "Gdansk-Wrzeszcz", "", "80-001", "Gdansk-Wrzeszcz",
     "80-001", true},
    {"a code alone", "", "", "89073", "", "89073", true},
    {"nowhere", "Castrop-Rauxel", "Nordrhei", "44575", "Castrop-Rauxel", "Nordrhei", false},
};

TEST(PostalCode, KeptInStateElseInCityElseCountedNotKept) {
    for (const auto& p : kPlacements) {
        SCOPED_TRACE(p.what);
        ImportedCard card;
        card.record.setField(Field::City, p.city);
        card.record.setField(Field::State, p.state);
        // The blanks around the code must not count towards the room it needs. A case with no code
        // passes just two blanks here, and that returns true, since nothing is lost.
        EXPECT_EQ(keepPostalCode(card, " " + p.code + " "), p.kept);
        EXPECT_EQ(field(card, Field::City), p.keptCity);
        EXPECT_EQ(field(card, Field::State), p.keptState);
        // A code that was not kept left City and State as they were, so there is nothing to take
        // apart.
        if (!p.kept) continue;
        // Given back, it is the same address, and kept again the same card.
        const auto parts = postalCodeApart(p.keptCity, p.keptState);
        ImportedCard again;
        again.record.setField(Field::City, parts.city);
        again.record.setField(Field::State, parts.state);
        EXPECT_TRUE(keepPostalCode(again, parts.code));
        // The records are compared, not the parts: a code alone in State comes back as the state
        // with an empty code, and still gives the same card.
        EXPECT_EQ(again.record, card.record);
    }
}

// City and State as they stand on a card, and the three components an export must make of them.
struct GiveBack {
    const char* what;
    std::string city, state;
    std::string outCity, outState, outCode;
};

// A code is the last word, after exactly one blank and with something before it. State is looked
// at first. A code in City counts if keepPostalCode would have had to put it there: "Baden-W
// 89073" needs 13 characters, more than State's 8, so Ulm gives its code back. "CA 101" would have
// fitted, so "Route 101" is left whole.
const GiveBack kGiveBacks[] = {
    {"from State", "San Francisco", "CA 94110", "San Francisco", "CA", "94110"},
    {"from City", "Poznan 61-001", "", "Poznan", "", "61-001"},
    {"from City, State too full for it", "Ulm 89073", "Baden-W", "Ulm", "Baden-W", "89073"},
    {"State before City", "Ulm 89073", "BW 89070", "Ulm 89073", "BW", "89070"},
    // A code in City that State had room for was typed there: it stays.
    {"City's word where State had room", "Route 101", "CA", "Route 101", "CA", ""},
    {"no code", "Springfield", "IL", "Springfield", "IL", ""},
    {"a lone word is no code after a blank", "", "94110", "", "94110", ""},
    {"two blanks before it", "", "CA  94110", "", "CA  94110", ""},
    {"a word in small letters", "", "ab 12cd", "", "ab 12cd", ""},
};

TEST(PostalCode, GivenBackItsOwnComponentWhereTheLastWordIsOne) {
    for (const auto& g : kGiveBacks) {
        SCOPED_TRACE(g.what);
        const auto parts = postalCodeApart(g.city, g.state);
        EXPECT_EQ(parts.city, g.outCity);
        EXPECT_EQ(parts.state, g.outState);
        EXPECT_EQ(parts.code, g.outCode);
    }
}

// One card has its code in State and the other in City, so both ways of keeping it go through the
// writers and back.
TEST(PostalCode, EveryExportWritesItApartAndEveryReaderPutsItBack) {
    const cardfile::CardRecord card =
        record({"Lee, Ann", "1 Main St", "San Francisco", "CA 94110", "555 0100", "", ""});
    const cardfile::CardRecord lyon = record({"Weber, Anna", "12 Elm St", "Lyon 69002"});

    std::string vcard = writeVcard(card, "u1") + writeVcard(lyon, "u2");
    // The line ends are part of the text searched for, so the whole ADR line must match: two empty
    // components, street, city, region, code and an empty country.
    EXPECT_NE(vcard.find("\r\nADR:;;1 Main St;San Francisco;CA;94110;\r\n"), std::string::npos)
        << vcard;
    // The region stays as an empty component; without it the code would be read as the region.
    EXPECT_NE(vcard.find("\r\nADR:;;12 Elm St;Lyon;;69002;\r\n"), std::string::npos) << vcard;

    std::string csv;
    appendCsvHeader(csv);
    appendCsvRow(csv, card);
    appendCsvRow(csv, lyon);
    // Compared whole, so the empty State and phone columns must be there to keep the later values
    // under their headers.
    EXPECT_EQ(csv,
              "Name,Address,City,State,Postal Code,Phone 1,Phone 2,Note\r\n"
              "\"Lee, Ann\",1 Main St,San Francisco,CA,94110,555 0100,,\r\n"
              "\"Weber, Anna\",12 Elm St,Lyon,,69002,,,\r\n");

    std::string json;
    appendJsonCard(json, card, true);
    appendJsonCard(json, lyon, false);
    appendJsonEnd(json, false);
    EXPECT_NE(json.find("\"city\":\"San Francisco\",\"state\":\"CA\",\"postalCode\":\"94110\""),
              std::string::npos)
        << json;

    // A braced list needs one element type, which the conversions to Reader give.
    for (const auto& [what, reader, text] : {std::tuple{"vCard", Reader(forEachVcard), vcard},
                                             std::tuple{"CSV", Reader(forEachCsvCard), csv},
                                             std::tuple{"JSON", Reader(forEachJsonCard), json}}) {
        SCOPED_TRACE(what);
        const auto cards = readAll(reader, text);
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_EQ(cards[0].record, card);
        EXPECT_EQ(cards[1].record, lyon);
        // Equal records are not enough: a code that was put back must not be reported as lost as
        // well.
        EXPECT_TRUE(cards[0].notKept.empty());
        EXPECT_TRUE(cards[1].notKept.empty());
    }
}

// Nordrhein is a character too long for State, and its first 8 fill the field, so the code has no
// room there; after Castrop-Rauxel it would need 20 characters of City's 15.
TEST(PostalCode, ACodeThatFitsNowhereIsCountedNotKept) {
    const auto vcard =
        readAll(forEachVcard,
                "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\n"
                "ADR:;;1 Main St;Castrop-Rauxel;Nordrhein;44575;Germany\r\nEND:VCARD\r\n");
    ASSERT_EQ(vcard.size(), 1u);
    EXPECT_EQ(field(vcard[0], Field::City), "Castrop-Rauxel");
    // A vCard address is a single property, so ADR is named as a whole; JSON has a key for the
    // code and names that.
    EXPECT_EQ(vcard[0].notKept, std::vector<std::string>{"ADR"});
    const auto json =
        readAll(forEachJsonCard,
                "[{\"name\":\"Ann\",\"postalCode\":\"94110\",\"city\":\"Castrop-Rauxel\","
                "\"state\":\"Nordrhei\"}]");
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].notKept, std::vector<std::string>{"postalCode"});
    // Named before the city and state it goes with: placed all the same.
    const auto early =
        readAll(forEachJsonCard, "[{\"name\":\"Ann\",\"postalCode\":\"94110\",\"state\":\"CA\"}]");
    // The code has to wait until the card's other keys are read. Placed when met, it would find
    // State empty and not yet know of "CA".
    EXPECT_EQ(field(early[0], Field::State), "CA 94110");
}

}  // namespace
}  // namespace quendle::interchange
