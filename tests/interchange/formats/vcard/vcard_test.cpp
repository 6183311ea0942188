/*
 * Feeds literal vCard texts to the reader and checks the record each card becomes, the names of
 * the properties it could not hold, the counts and the line numbers; later tests write records out
 * and read them back. Many reader tests go through onlyCard, which gives readVcards the whole
 * text, while two use streamVcards with a ByteStream and a callback per card. Expected field
 * values are bytes in the record's own character set, not UTF-8, so ü appears as 0x81. The
 * property table, the component splitter and the uid functions are also tested directly, with no
 * card around them.
 */
#include "interchange/formats/vcard/vcard.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "interchange/formats/vcard/card_uid.h"
#include "interchange/formats/vcard/vcard_properties.h"
#include "interchange/formats/vcard/vcard_values.h"
#include "interchange/text/parse_error.h"
#include "tests/support/temp_dir.h"

namespace quendle::interchange {
namespace {

using namespace std::string_literals;
using cardfile::CardRecord;
using cardfile::Field;

// Trailing blanks are cut before comparing, so a test that uses this cannot tell whether a field
// ended in blanks. The round-trip test compares record.bytes() for that reason.
std::string field(const ImportedCard& card, Field f) {
    return std::string(cardfile::trimTrailingSpaces(card.record.field(f)));
}

// Texts are assigned in the order of kAllFields: name, address, city, state, first phone, second
// phone, note. A shorter list leaves the remaining fields as a new CardRecord has them, and texts
// beyond the last field are ignored.
CardRecord record(std::initializer_list<std::string> fields) {
    CardRecord r;
    auto it = fields.begin();
    for (Field f : cardfile::kAllFields) {
        if (it == fields.end()) break;
        r.setField(f, *it++);
    }
    return r;
}

ImportedCard onlyCard(std::string_view text) {
    auto cards = readVcards(text, "in.vcf");
    // EXPECT is used because ASSERT needs a function returning void. The test therefore goes on
    // after a wrong count, and the empty ImportedCard keeps front() from being called on an empty
    // vector.
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? ImportedCard{} : cards.front();
}

// As phones and Google write them: groups, TYPE=pref, escapes, folding.
TEST(VcardReader, Version30MapsOntoTheFields) {
    // The blank that begins a folded line is dropped in 3.0, so "Spring" and " field" join to
    // "Springfield". The escaped comma in the street is text, while the plain comma in "work,pref"
    // separates two types, quoted or not.
    const auto card = onlyCard(
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "FN:John Q. Public\r\n"
        "N:Public;John;Quinlan;Mr.;\r\n"
        "item1.TEL;TYPE=CELL:+1 555 0100\r\n"
        "TEL;TYPE=WORK,pref:+1 555 0199\r\n"
        "TEL;TYPE=HOME:+1 555 0142\r\n"
        "ADR;TYPE=HOME:;;1 Old Rd;Elsewhere;XX;00000;Nowhere\r\n"
        "ADR;TYPE=\"work,pref\":;Suite 5;12 Main St\\, Rear;Spring\r\n"
        " field;IL;62701;USA\r\n"
        "EMAIL;TYPE=INTERNET:jq@example.org\r\n"
        "NOTE:Met at the fair\\nlikes tea\\; not coffee\r\n"
        "UID:abc-123\r\n"
        "END:VCARD\r\n");
    // Family name, a comma, then the given and additional names: "Public;John;Quinlan" becomes
    // "Public, John Quinlan". The prefix "Mr." has no place in the field, which is why N is listed
    // in notKept although most of it was used.
    EXPECT_EQ(field(card, Field::Name), "Public, John Quinlan");
    EXPECT_EQ(field(card, Field::Address), "12 Main St, Rear, Suite 5");
    EXPECT_EQ(field(card, Field::City), "Springfield");
    EXPECT_EQ(field(card, Field::State), "IL 62701");  // the postal code after the region
    // The preferred phone goes first wherever it stands in the card, and the others follow in file
    // order. CELL therefore takes the second place and HOME, the third number, is left over.
    EXPECT_EQ(field(card, Field::Phone1), "+1 555 0199");
    EXPECT_EQ(field(card, Field::Phone2), "+1 555 0100");
    EXPECT_EQ(field(card, Field::Note), "Met at the fair likes tea; not coffee");
    EXPECT_EQ(card.uid, "abc-123");
    EXPECT_EQ(card.line, 1u);
    // The name's prefix, the chosen address's country, the other
    // address, the third phone and the mail address.
    EXPECT_EQ(card.notKept, (std::vector<std::string>{"EMAIL", "N", "ADR", "ADR", "TEL"}));
    EXPECT_EQ(card.counts, (MappingCounts{0, 0, 5}));
}

TEST(VcardReader, Version21QuotedPrintableCharsetAndBareParameters) {
    const auto card = onlyCard(
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "N;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen\n"
        "TEL;HOME:030 1234\n"
        "TEL;WORK;PREF:030 9876\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Stra=C3=9Fe =\n"
        "und Gr=C3=BC=\n"
        "=C3=9Fe\n"
        "ADR;QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1;Berlin;;10115;\n"
        "END:VCARD\n");
    // The name arrives as ISO-8859-1, where ü is 0xFC, and is stored as 0x81. The note arrives as
    // UTF-8, where ß is C3 9F, and is stored as 0xE1. These are the bytes DOS code pages 437 and
    // 850 use for the two letters.
    EXPECT_EQ(field(card, Field::Name), "M\x81ller, J\x81rgen");
    EXPECT_EQ(field(card, Field::Phone1), "030 9876");
    EXPECT_EQ(field(card, Field::Phone2), "030 1234");
    // An "=" at the end of a line is a soft break and vanishes with the line end, so the note's
    // three lines are one value. The expected text is split into several literals because a hex
    // escape takes every hex digit after it: "\xe1e" would be read as one number.
    EXPECT_EQ(field(card, Field::Note),
              "Stra\xe1"
              "e und Gr\x81\xe1"
              "e");
    EXPECT_EQ(field(card, Field::Address),
              "Hauptstra\xe1"
              "e 1");
    // No region: the postal code goes after the city.
    EXPECT_EQ(field(card, Field::City), "Berlin 10115");
    EXPECT_TRUE(card.notKept.empty());
}

TEST(VcardReader, Version21FoldsKeepTheirBlank) {
    const auto card =
        onlyCard("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\nNOTE:two\r\n words\r\nEND:VCARD\r\n");
    // Version 2.1 removes the line break alone when unfolding, so the blank stays and separates
    // the words. The same fold in a 3.0 card joins them, as "a" and " b" become "ab" in the test
    // of long CR runs.
    EXPECT_EQ(field(card, Field::Note), "two words");
}

TEST(VcardReader, Version40PreferenceRanksUriPhonesAndFormattedNames) {
    // The text starts with a UTF-8 byte order mark, which must not hide BEGIN:VCARD. PREF=1 ranks
    // before PREF=2, and a phone without PREF comes last even though it stands before the PREF=1
    // line. An address whose components are all empty loses nothing, so ADR is not in notKept.
    const auto card = onlyCard(
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\nVERSION:4.0\n"
        "FN:Dr. Ann Lee\n"
        "TEL;VALUE=uri;PREF=2:tel:+1-555-0102\n"
        "TEL;VALUE=uri:tel:+1-555-0103\n"
        "TEL;VALUE=uri;PREF=1:tel:+1-555-0101\n"
        "ADR:;;;;;;\n"
        "BDAY:19700101\n"
        "END:VCARD\n");
    EXPECT_EQ(field(card, Field::Name), "Dr. Ann Lee");  // no N: the formatted name
    EXPECT_EQ(field(card, Field::Phone1), "+1-555-0101");
    EXPECT_EQ(field(card, Field::Phone2), "+1-555-0102");
    EXPECT_EQ(card.notKept, (std::vector<std::string>{"BDAY", "TEL"}));
}

TEST(VcardReader, NamesTakeOnlyThePartsPresent) {
    // The comma is written only when there is a family name as well as a given one. An N with
    // nothing in it falls back to FN. A plain comma inside a component separates values and
    // becomes a blank ("Ann,Bea" gives "Ann Bea"), while an escaped one stays a comma ("Lee\,
    // Jr").
    struct Case {
        std::string n;
        std::string name;
    } cases[] = {
        {"N:Lee;Ann;;;", "Lee, Ann"},
        {"N:;Ann;Marie;;", "Ann Marie"},
        {"N:Lee;;;;", "Lee"},
        {"N:;;;;", "Formatted"},
        {"N:Lee;Ann,Bea;;;", "Lee, Ann Bea"},
        {"N:Lee\\, Jr;Ann;;;", "Lee, Jr, Ann"},
    };
    for (const auto& c : cases) {
        const auto card =
            onlyCard("BEGIN:VCARD\nVERSION:3.0\nFN:Formatted\n" + c.n + "\nEND:VCARD\n");
        EXPECT_EQ(field(card, Field::Name), c.name) << c.n;
    }
}

TEST(VcardReader, SeveralCardsInFileOrderWithTheirLines) {
    const auto cards = readVcards(
        "BEGIN:VCARD\nVERSION:3.0\nFN:One\nEND:VCARD\n\n"
        "begin:vcard\nversion:3.0\nfn:Two\nend:vcard\n"
        "BEGIN:VCARD\nVERSION:2.1\nFN:Three\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nEND:VCARD\n",
        "in.vcf");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(field(cards[0], Field::Name), "One");
    EXPECT_EQ(field(cards[1], Field::Name), "Two");
    EXPECT_EQ(field(cards[2], Field::Name), "Three");
    EXPECT_EQ(cards[1].line, 6u);
    EXPECT_EQ(cards[2].line, 10u);
    EXPECT_EQ(cards[2].counts.propertiesNotKept, 2);  // AGENT and the card inside it
}

TEST(VcardReader, PropertyNamesAreKnownInAnyCaseAndOnlyWhole) {
    // A name with a letter missing, letters added or a blank before the colon is a different
    // property. It goes to notKept and leaves the note empty, and the card is still accepted.
    struct Case {
        std::string line;
        std::string note;
        std::vector<std::string> notKept;
    } cases[] = {
        {"nOtE:kept", "kept", {}},  {"NOTES:x", "", {"NOTES"}},
        {"NOT:x", "", {"NOT"}},     {"NOTEBOOK:x", "", {"NOTEBOOK"}},
        {"NOTE :x", "", {"NOTE "}}, {"nOTe;TYPE=work:kept", "kept", {}},
    };
    for (const auto& c : cases) {
        const auto card = onlyCard("BEGIN:VCARD\nVERSION:3.0\nFN:A\n" + c.line + "\nEND:VCARD\n");
        EXPECT_EQ(field(card, Field::Note), c.note) << c.line;
        EXPECT_EQ(card.notKept, c.notKept) << c.line;
    }
}

TEST(VcardProperties, EveryRowIsFoundByItsWholeNameInAnyCase) {
    for (const auto& row : vcardProperties()) {
        std::string lower(row.name);
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        EXPECT_EQ(vcardPropertyNamed(lower), row.property) << row.name;
        // A NUL or an X after a known name must make it unknown, which catches a lookup that pads
        // names with zeros or compares only their beginning. A table row whose name is another
        // row's name plus X would break this check.
        EXPECT_EQ(vcardPropertyNamed(std::string(row.name) + '\0'), VcardProperty::Other)
            << row.name;
        EXPECT_EQ(vcardPropertyNamed(std::string(row.name) + 'X'), VcardProperty::Other)
            << row.name;
    }
    EXPECT_EQ(vcardPropertyNamed(""), VcardProperty::Other);
    // The count-and-character constructor is needed here, because a std::string built from the
    // literal "\0" would be empty and repeat the check before it.
    EXPECT_EQ(vcardPropertyNamed(std::string(1, '\0')), VcardProperty::Other);
}

TEST(VcardValues, ComponentsSplitAtSemicolonsNotEscaped) {
    // An empty value has one empty component, not none, and a lone backslash at the end stays as
    // text. In the two long values the backslash stands at offset 16 and at offset 15, so in the
    // second the escaped pair lies across a 16-byte boundary.
    struct Case {
        std::string value;
        std::vector<std::string> components;
    } cases[] = {
        {"", {""}},
        {";;", {"", "", ""}},
        {"a\\;b;c", {"a;b", "c"}},
        {"a\\\\;b", {"a\\", "b"}},
        {"a\\", {"a\\"}},
        {"0123456789abcdef\\;ghijklmnopqrstuv;w", {"0123456789abcdef;ghijklmnopqrstuv", "w"}},
        {"0123456789abcde\\;f;g\\", {"0123456789abcde;f", "g\\"}},
    };
    std::vector<std::string> into;
    for (const auto& c : cases) {
        const std::size_t count = splitComponents(c.value, std::nullopt, into);
        // The vector is shared by all the cases and may be longer than the current result, so only
        // the first count elements are compared.
        EXPECT_EQ(std::vector<std::string>(into.begin(), into.begin() + count), c.components)
            << c.value;
    }
}

TEST(CardUid, TheUsualHexFormWithItsVersionAndVariant) {
    // The third group begins with the UUID version, 8 for cardUid and 4 for randomUuid, and the
    // fourth with the variant, one of 8, 9, a or b.
    const std::regex form8("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::regex form4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(cardUid("Lee, Ann", 0), form8)) << cardUid("Lee, Ann", 0);
    // The same two arguments must give the same uid each time, and changing just the number must
    // change it.
    EXPECT_EQ(cardUid("Lee, Ann", 0), cardUid("Lee, Ann", 0));
    EXPECT_NE(cardUid("Lee, Ann", 0), cardUid("Lee, Ann", 1));
    EXPECT_TRUE(std::regex_match(randomUuid(), form4));
}

TEST(VcardReader, ACardInsideACardOnAFoldedLine) {
    // "BEG" and " IN:VCARD" unfold to BEGIN:VCARD, so a nested card has to be recognised after
    // unfolding, not from the raw line. The inner END closes the inner card alone: NOTE after it
    // still belongs to the outer one, and the inner FN does not replace "Outer".
    const auto card = onlyCard(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Outer\nBEG\n "
        "IN:VCARD\nFN:Inner\nEND:VCARD\nNOTE:n\nEND:VCARD\n");
    EXPECT_EQ(field(card, Field::Name), "Outer");
    EXPECT_EQ(field(card, Field::Note), "n");
    EXPECT_EQ(card.notKept, std::vector<std::string>{"BEGIN"});
}

TEST(VcardReader, BadInputIsReportedWithItsLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"no END", "BEGIN:VCARD\nVERSION:3.0\nFN:A\n", "in.vcf:1: vCard without END:VCARD"},
        {"text before a card", "hello\nBEGIN:VCARD\nEND:VCARD\n", "in.vcf:1: expected BEGIN:VCARD"},
        {"invalid UTF-8", "BEGIN:VCARD\nFN:A\nNOTE:caf\xe9\nEND:VCARD\n",
         "in.vcf:3: invalid UTF-8"},
        {"invalid UTF-8 in any field", "BEGIN:VCARD\nTEL:\xff 1\nEND:VCARD\n",
         "in.vcf:2: invalid UTF-8"},
        {"binary", "BEGIN:VCARD\nFN:A\nNOTE:PNG\0\0\nEND:VCARD\n"s,
         "in.vcf:3: binary data (a NUL byte), not text"},
        {"a binary file", "PK\x03\x04\x14\0\0\0\x08\0"s,
         "in.vcf:1: binary data (a NUL byte), not text"},
        {"a value held longer than 1 MiB",
         "BEGIN:VCARD\nFN:A\nNOTE:" + std::string((1 << 20) + 1, 'x') + "\nEND:VCARD\n",
         "in.vcf:3: a NOTE value longer than 1 MiB"},
        {"a line without a colon", "BEGIN:VCARD\nFN:A\nnonsense\nEND:VCARD\n",
         "in.vcf:3: a line without \":\" in a vCard"},
        {"an unknown character set", "BEGIN:VCARD\nFN;CHARSET=NO-SUCH-SET:A\nEND:VCARD\n",
         "in.vcf:2: unknown character set NO-SUCH-SET"},
        {"a card inside a card without END", "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\n",
         "in.vcf:3: vCard without END:VCARD"},
    };
    for (const auto& c : cases) {
        try {
            readVcards(c.text, "in.vcf");
            // Reached when the text was accepted, which would otherwise pass unnoticed. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ParseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST(VcardReader, EveryLineEndAndSoftLineBreaksInAnyProperty) {
    // As phones and desktop mail write them: CR CR LF, a lone CR, LF; a
    // quoted-printable label the card does not hold, broken over lines, in
    // 2.1 and in 3.0.
    for (const char* end : {"\r\n", "\r\r\n", "\n", "\r"}) {
        std::string text;
        for (const char* line :
             {"BEGIN:VCARD", "VERSION:2.1", "N:Lee;Ann",
              "LABEL;WORK;ENCODING=QUOTED-PRINTABLE:1 Main=0D=0A=", "Springfield, IL",
              "TEL;CELL:555 0101", "END:VCARD", "BEGIN:VCARD", "VERSION:3.0", "FN:Bob",
              "X-LABEL;ENCODING=QUOTED-PRINTABLE:a=", "b:c=", "", "NOTE:d", "END:VCARD"}) {
            text += line;
            text += end;
        }
        const auto cards = readVcards(text, "in.vcf");
        ASSERT_EQ(cards.size(), 2u) << "line end " << testing::PrintToString(end);
        EXPECT_EQ(field(cards[0], Field::Name), "Lee, Ann");
        EXPECT_EQ(field(cards[0], Field::Phone1), "555 0101");
        EXPECT_EQ(cards[0].notKept, std::vector<std::string>{"LABEL"});
        // Seven physical lines come before the second card, counting the continuation of LABEL. CR
        // CR LF must count as one line end for this to hold.
        EXPECT_EQ(cards[1].line, 8u);
        EXPECT_EQ(field(cards[1], Field::Name), "Bob");
        EXPECT_EQ(field(cards[1], Field::Note), "d");
    }
}

TEST(VcardReader, LongRunsOfCarriageReturnsEndLinesAsShortOnesDo) {
    // Megabytes of CRs, from a file and given whole. Before an LF they end
    // one line; without one each ends a line by itself, and a line after
    // them that begins with a blank continues the empty one before it, not
    // the name.
    const std::string crs(2 << 20, '\r');
    struct Case {
        const char* what;
        std::string text;
        std::size_t secondLine;
    };
    const Case cases[] = {
        {"before an LF",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann" + crs +
             "\nTEL:555\r\nNOTE:a\r\n b\r\nEND:VCARD\r\n" + crs +
             "\nBEGIN:VCARD\r\nFN:Bob\r\nEND:VCARD\r\n",
         9},
        {"alone",
         "BEGIN:VCARD\rVERSION:3.0\rFN:Ann" + crs + " TEL:555\rNOTE:a\r b\rEND:VCARD\r" + crs +
             "BEGIN:VCARD\rFN:Bob\rEND:VCARD\r",
         2 * crs.size() + 7},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir / "in.vcf", c.text);
        ByteStream file(dir / "in.vcf");
        std::vector<ImportedCard> fromFile;
        streamVcards(file, [&](ImportedCard&& card) { fromFile.push_back(std::move(card)); });
        // The cards from the file and those from the string must pass the same checks, so a result
        // that depends on how the input is supplied shows up here.
        for (const auto& cards : {fromFile, readVcards(c.text, "in.vcf")}) {
            ASSERT_EQ(cards.size(), 2u);
            EXPECT_EQ(field(cards[0], Field::Name), "Ann");
            EXPECT_EQ(field(cards[0], Field::Phone1), "555");
            EXPECT_EQ(field(cards[0], Field::Note), "ab");
            EXPECT_EQ(cards[0].line, 1u);
            EXPECT_EQ(field(cards[1], Field::Name), "Bob");
            EXPECT_EQ(cards[1].line, c.secondLine);
        }
    }
}

TEST(VcardReader, APropertyNotHeldIsPassedOverAtAnyLength) {
    // Three MiB of photo, folded and not, across the reader's blocks, with
    // bytes that are no text: no reason to refuse the card.
    std::string photo(3 << 20, 'A');
    // This byte can never occur in UTF-8. In a NOTE or TEL it would be an error, as would a NOTE
    // of this length, but PHOTO is only passed over.
    photo[1 << 20] = '\xff';
    std::string folded;
    // The last piece is also followed by a line end and a blank, so X-PHOTO closes with a
    // continuation line holding nothing else. TEL must still be found after it.
    for (std::size_t i = 0; i < photo.size(); i += 74) folded += photo.substr(i, 74) + "\r\n ";
    const auto cards = readVcards("BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO:" + photo +
                                      "\r\nFN:Ann\r\nX-PHOTO:" + folded +
                                      "\r\nTEL:555\r\n"
                                      "END:VCARD\r\n",
                                  "in.vcf");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(field(cards[0], Field::Name), "Ann");
    EXPECT_EQ(field(cards[0], Field::Phone1), "555");
    EXPECT_EQ(cards[0].notKept, (std::vector<std::string>{"PHOTO", "X-PHOTO"}));
}

TEST(VcardReader, OrganisationsAndCardsWithoutANameAreNamed) {
    // An organisation, marked by KIND or X-ABShowAs, takes the first component of ORG, or FN when
    // there is no ORG. A card with neither N nor FN filled tries ORG, then the first e-mail
    // address, then the preferred phone, and gets a remark saying so. The property that supplied
    // the name is not in notKept: of two EMAIL lines, just the second is listed.
    struct Case {
        std::string lines;
        std::string name;
        std::string remark;  // the one a card named from something else carries
        std::vector<std::string> notKept;
    } cases[] = {
        {"KIND:org\nFN:Acme\nORG:Smith, Jones & Co;Sales\n", "Smith, Jones & Co", "", {"KIND"}},
        {"N:;;;;\nFN:Acme Inc\nORG:Acme\\, Inc\nX-ABShowAs:COMPANY\n",
         "Acme, Inc",
         "",
         {"X-ABSHOWAS"}},
        {"KIND:org\nFN:Only Formatted\n", "Only Formatted", "", {"KIND"}},
        {"N:Lee;Ann\nORG:Acme\n", "Lee, Ann", "", {"ORG"}},
        {"ORG:1&1 Internet\\, Inc\nEMAIL:a@b.org\n",
         "1&1 Internet, Inc",
         "named from its organisation",
         {"EMAIL"}},
        {"EMAIL:a@b.org\nEMAIL:c@d.org\nTEL:555\n",
         "a@b.org",
         "named from its e-mail address",
         {"EMAIL"}},
        {"N:;;;;\nTEL:555 0101\nTEL;TYPE=pref:555 0199\n", "555 0199", "named from its number", {}},
        {"BDAY:2000-01-01\n", "", "", {"BDAY"}},
    };
    for (const auto& c : cases) {
        const auto card = onlyCard("BEGIN:VCARD\nVERSION:3.0\n" + c.lines + "END:VCARD\n");
        EXPECT_EQ(field(card, Field::Name), c.name) << c.lines;
        EXPECT_EQ(card.remarks, c.remark.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.remark})
            << c.lines;
        EXPECT_EQ(card.notKept, c.notKept) << c.lines;
    }
}

TEST(VcardReader, ABadCardIsReportedAndTheOthersReadWhenAsked) {
    const std::string text =
        "BEGIN:VCARD\nFN:One\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Two\nno colon here\nBEGIN:VCARD\nEND:VCARD\nTEL:1\nEND:VCARD\n"
        "stray text\nmore stray text\n"
        "BEGIN:VCARD\nFN:Three\nTEL:\xff\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Four\nEND:VCARD\n";
    std::vector<std::string> names;
    std::vector<std::string> errors;
    const BadCard report = [&](const ParseError& e) { errors.emplace_back(e.what()); };
    ByteStream in(text, "in.vcf");
    streamVcards(
        in, [&](ImportedCard&& card) { names.push_back(field(card, Field::Name)); }, &report);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Four"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"in.vcf:6: a line without \":\" in a vCard",
                                                "in.vcf:11: expected BEGIN:VCARD",
                                                "in.vcf:15: invalid UTF-8"}));
    // Without one to report to, the first bad card ends the reading.
    EXPECT_THROW(readVcards(text, "in.vcf"), ParseError);
}

TEST(VcardWriter, WritesVersion40WithCrLf) {
    // The name is split at its comma into N and turned round for FN. The empty second phone writes
    // no TEL line, and separators inside a value are escaped.
    EXPECT_EQ(writeVcard(record({"Lee, Ann", "1 Main St; Rear", "Springfield", "IL", "555 0101", "",
                                 "likes \\ and ,"}),
                         "uid-1"),
              "BEGIN:VCARD\r\n"
              "VERSION:4.0\r\n"
              "PRODID:-//Quendle//cardport//EN\r\n"
              "UID:uid-1\r\n"
              "FN:Ann Lee\r\n"
              "N:Lee;Ann;;;\r\n"
              "ADR:;;1 Main St\\; Rear;Springfield;IL;;\r\n"
              "TEL:555 0101\r\n"
              "NOTE:likes \\\\ and \\,\r\n"
              "END:VCARD\r\n");
    // Without a comma there is no telling the parts apart, so N stays empty and FN carries the
    // whole name. Empty address fields write no ADR line.
    EXPECT_EQ(writeVcard(record({"ACME"}), "u"),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Quendle//cardport//EN\r\nUID:u\r\n"
              "FN:ACME\r\nN:;;;;\r\nEND:VCARD\r\n");
    // A name the card manager took with blanks before it goes without them.
    EXPECT_EQ(writeVcard(record({"  Basinger, Kim"}), "u"),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Quendle//cardport//EN\r\nUID:u\r\n"
              "FN:Kim Basinger\r\nN:Basinger;Kim;;;\r\nEND:VCARD\r\n");
}

TEST(VcardWriter, EveryByteInEveryPlaceOfALongTextAsAlone) {
    // A byte alone is written one at a time; in a long text the plain runs
    // are passed many at once.
    for (int byte = 0; byte < 256; ++byte) {
        std::string alone;
        appendVcardText(alone, std::string(1, static_cast<char>(byte)));
        for (std::size_t place = 0; place < 41; ++place) {
            std::string text(41, 'a');
            text[place] = static_cast<char>(byte);
            // The text already in the string must survive, as the function appends to it.
            std::string written = "x";
            appendVcardText(written, text);
            EXPECT_EQ(written, "x" + std::string(place, 'a') + alone + std::string(40 - place, 'a'))
                << byte << " at " << place;
        }
    }
}

TEST(VcardWriter, LongLinesFoldAt75BytesBetweenCharacters) {
    // Forty box corners: three bytes each in UTF-8.
    const auto text = writeVcard(record({"Box", "", "", "", "", "", std::string(40, '\xc9')}), "u");
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        // This must stop the test: with npos, end + 2 wraps round to 1 and the loop would never
        // finish.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        start = end + 2;
    }
    EXPECT_EQ(field(onlyCard(text), Field::Note), std::string(40, '\xc9'));
}

TEST(VcardRoundTrip, WrittenCardsReadBackByteForByte) {
    // Holds the bytes 1 to 255, with byte b at index b - 1. The last two records cut it into
    // slices that follow on without a gap, so each value is tried in some field, control
    // characters included.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
    // These are names and phones that a tidy-up would alter: doubled blanks, a missing family
    // name, a second comma, a comma at the end. "tel:555" must keep its prefix here, although the
    // reader drops it from a phone given as a URI.
    const std::vector<CardRecord> records = {
        record({"Lee, Ann", "1 Main St, Apt 4", "St. Louis, MO", "MO", "555", "556", "a;b,c\\d"}),
        record({"Smith,  John", "", "", "", "", "555 0102", ""}),
        record({", John"}),
        record({"Smith, John, Jr"}),
        record({"Ends with comma,", "  leading blanks"}),
        record({"Phone text", "", "", "", "tel:555", "TEL:556"}),
        record({every.substr(0, 30), every.substr(30, 30), every.substr(60, 15),
                every.substr(75, 8), every.substr(83, 14), every.substr(97, 14),
                every.substr(111, 40)}),
        record({every.substr(151, 30), every.substr(181, 30), "", "", "", "", every.substr(211)}),
    };
    std::string text;
    for (const auto& r : records) appendVcard(text, r, "u");
    const auto cards = readVcards(text, "out.vcf");
    ASSERT_EQ(cards.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Whole records are compared, padding included. Zero counts and an empty notKept show that
        // the reader did not regard its own writer's output as changed or cut.
        EXPECT_EQ(cards[i].record.bytes(), records[i].bytes()) << "card " << i;
        EXPECT_EQ(cards[i].counts, MappingCounts{}) << "card " << i;
        EXPECT_EQ(cards[i].notKept, std::vector<std::string>{}) << "card " << i;
    }
}

}  // namespace
}  // namespace quendle::interchange
