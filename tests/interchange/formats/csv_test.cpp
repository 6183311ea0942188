/*
 * Feeds CSV texts to forEachCsvCard and checks the cards that come out, then writes records with
 * appendCsvHeader and appendCsvRow and reads them back. A text goes through readAll, which gives
 * the imported cards with their record, starting line, remarks, counts and the names of columns
 * that found no place; failureOf gives the message of a text that is refused. The reading tests
 * cover several header layouts and also lines of seven quoted fields without a header, which are
 * read by position. In the writing test the header has to be appended before the rows, since the
 * reader finds the columns by it.
 */
#include "interchange/formats/csv.h"

#include <gtest/gtest.h>

#include "tests/interchange/import_fixtures.h"

namespace quendle::interchange {
namespace {

using cardfile::Field;
using Strings = std::vector<std::string>;

const Reader kCsv = forEachCsvCard;

// The text opens with a UTF-8 byte order mark, which must not become part of the first column's
// name. Name says "Ann Lee", but the given, additional and family parts win over it and give "Lee,
// Ann Marie".
TEST(CsvReader, GoogleContactsColumns) {
    const auto cards =
        readAll(kCsv,
                "\xEF\xBB\xBF"
                "Name,Given Name,Additional Name,Family Name,Notes,Group Membership,"
                "Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,"
                "Address 1 - Street,Address 1 - City,Address 1 - Region\r\n"
                "Ann Lee,Ann,Marie,Lee,\"two\r\nlines, \"\"quoted\"\"\",* myContacts,"
                "Mobile,555 0101,Home,555 0102,\"1 Main St, Apt 4\",Springfield,IL\r\n"
                "Solo,,,,,,,,,,,,\r\n");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(field(cards[0], Field::Name), "Lee, Ann Marie");
    // The CR LF inside the quotes becomes one blank and the doubled quotes single ones.
    EXPECT_EQ(field(cards[0], Field::Note), "two lines, \"quoted\"");
    EXPECT_EQ(field(cards[0], Field::Phone1), "555 0101");
    EXPECT_EQ(field(cards[0], Field::Phone2), "555 0102");
    EXPECT_EQ(field(cards[0], Field::Address), "1 Main St, Apt 4");
    EXPECT_EQ(field(cards[0], Field::City), "Springfield");
    EXPECT_EQ(field(cards[0], Field::State), "IL");
    // Columns are listed by their header names, in header order. The second row's empty cells lose
    // nothing, so what counts is the value and not the column.
    EXPECT_EQ(cards[0].notKept, (Strings{"Group Membership", "Phone 1 - Type", "Phone 2 - Type"}));
    EXPECT_EQ(cards[0].line, 2u);
    EXPECT_EQ(field(cards[1], Field::Name), "Solo");  // the Name column when no parts
    EXPECT_EQ(cards[1].line, 4u);                     // after a field of two lines
}

// The separator is taken from the text: here it is a semicolon, with bare LF line ends.
TEST(CsvReader, OutlookColumnsSemicolonsAndPhonePreference) {
    const auto cards = readAll(
        kCsv,
        "First Name;Last Name;Home Street;Business Street;Home City;Business Phone;"
        "Mobile Phone;Home Phone;E-mail Address\n"
        "J\xc3\xbcrgen;M\xc3\xbcller;;Werkstr. 1;Berlin;030 2;0170 3;030 1;j@example.org\n");
    ASSERT_EQ(cards.size(), 1u);
    // A record holds code page 437, one byte a character: the two UTF-8 bytes C3 BC come out as
    // 81.
    EXPECT_EQ(field(cards[0], Field::Name), "M\x81ller, J\x81rgen");
    // The Home address is taken whole: a Business street beside a Home city
    // would be an address that does not exist.
    EXPECT_EQ(field(cards[0], Field::Address), "");
    EXPECT_EQ(field(cards[0], Field::City), "Berlin");
    // Home Phone before Business Phone before Mobile Phone.
    EXPECT_EQ(field(cards[0], Field::Phone1), "030 1");
    EXPECT_EQ(field(cards[0], Field::Phone2), "030 2");
    // Business Phone is missing from this list because it became phone 2; Mobile Phone came third
    // and there is no third field.
    EXPECT_EQ(cards[0].notKept, (Strings{"Business Street", "Mobile Phone", "E-mail Address"}));
}

// The two street columns are joined with a comma and the code follows the state after a blank,
// "CA" and "94110" giving "CA 94110". Home Phone becomes phone 1 although the Work Phone column
// stands before it.
TEST(CsvReader, TheMailProgramsColumnsTakeHomeElseWorkWhole) {
    const std::string header =
        "First Name,Last Name,Display Name,Primary Email,Work Phone,Home Phone,Mobile Number,"
        "Home Address,Home Address 2,Home City,Home State,Home ZipCode,Home Country,"
        "Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country\r\n";
    const auto cards = readAll(
        kCsv,
        header +
            "Ann,Lee,Ann Lee,ann@example.org,555 0200,555 0100,555 0300,"
            "1 Main St,Apt 4,San Francisco,CA,94110,USA,9 Work Rd,,Oakland,CA,94607,USA\r\n"
            "Bob,Roe,Bob Roe,,,,0170 1234567,,,,,,,Werkstr. 1,Halle B,Ulm,,89073,Germany\r\n");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].record, record({"Lee, Ann", "1 Main St, Apt 4", "San Francisco", "CA 94110",
                                       "555 0100", "555 0200"}));
    // Once the Home address is taken, the Work columns are left over whole. Work Address 2 is
    // empty in this row and so is not listed, nor is Display Name, whose place the name parts
    // took.
    EXPECT_EQ(cards[0].notKept,
              (Strings{"Primary Email", "Mobile Number", "Home Country", "Work Address",
                       "Work City", "Work State", "Work ZipCode", "Work Country"}));
    // Home empty: the Work address, its code after the city as it has no region.
    EXPECT_EQ(cards[1].record,
              record({"Roe, Bob", "Werkstr. 1, Halle B", "Ulm 89073", "", "0170 1234567"}));
    EXPECT_EQ(cards[1].notKept, Strings{"Work Country"});
}

// The empty Home Phone takes no slot, so Business Phone moves up to phone 1 and Mobile Phone
// follows. "OR 97205" fills the 8 characters of State exactly.
TEST(CsvReader, TheDesktopMailLayoutKeepsItsPostalCode) {
    const auto cards =
        readAll(kCsv,
                "First Name,Last Name,Mobile Phone,Home Phone,Business Phone,"
                "Home Street,Home City,Home State,Home Postal Code\r\n"
                "Kim,Park,010-1234-5678,,02 555 0100,5 Oak Ave,Portland,OR,97205\r\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].record, record({"Park, Kim", "5 Oak Ave", "Portland", "OR 97205",
                                       "02 555 0100", "010-1234-5678"}));
    EXPECT_TRUE(cards[0].notKept.empty());
}

// One cell may hold several numbers parted by " ::: ". The first cell's 0101 and 0102 fill both
// phone fields before the second cell is looked at, so 0103 and 0104 are left over.
TEST(CsvReader, SeveralNumbersInOneCellGoToPhoneOneThenTwoAndTheRestIsNotKept) {
    const auto cards =
        readAll(kCsv,
                "Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
                "Ann,Mobile,555 0101 ::: 555 0102 ::: 555 0103,Work,555 0104\r\n"
                "Bob,,,Work,555 0201 :::\r\n");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(field(cards[0], Field::Phone1), "555 0101");
    EXPECT_EQ(field(cards[0], Field::Phone2), "555 0102");
    // Phone 1 - Value is listed though two of its three numbers were kept: a column that loses any
    // part of its value is reported.
    EXPECT_EQ(cards[0].notKept,
              (Strings{"Phone 1 - Type", "Phone 1 - Value", "Phone 2 - Type", "Phone 2 - Value"}));
    EXPECT_EQ(cards[0].counts.propertiesNotKept, 4);
    EXPECT_EQ(field(cards[1], Field::Phone1), "555 0201");  // no empty number after ":::"
    EXPECT_EQ(field(cards[1], Field::Phone2), "");
}

// The substitutes are tried in order: organisation, then e-mail address, then number.
TEST(CsvReader, AContactWithoutANameIsNamedFromWhatItHasAndReported) {
    const auto cards = readAll(kCsv,
                               "Name,Given Name,Family Name,Organization 1 - Name,E-mail 1 - Value,"
                               "Phone 1 - Value\r\n"
                               ",,,\"1&1 Internet, Inc\",info@example.org,555 0100\r\n"
                               ",,,,bo@example.org,555 0101\r\n"
                               ",,,,,555 0102\r\n"
                               "Ann,,,Acme,,\r\n");
    ASSERT_EQ(cards.size(), 4u);
    // The organisation's name as it stands.
    EXPECT_EQ(field(cards[0], Field::Name), "1&1 Internet, Inc");
    EXPECT_EQ(cards[0].remarks, Strings{"named from its organisation"});
    EXPECT_EQ(cards[0].notKept, Strings{"E-mail 1 - Value"});
    EXPECT_EQ(field(cards[1], Field::Name), "bo@example.org");
    EXPECT_EQ(cards[1].remarks, Strings{"named from its e-mail address"});
    // The address is now the card's name, so it counts as kept, unlike in the row above where the
    // organisation came first.
    EXPECT_TRUE(cards[1].notKept.empty());
    EXPECT_EQ(field(cards[2], Field::Name), "555 0102");
    // Lending the name does not move the number: it stays in its phone field too.
    EXPECT_EQ(field(cards[2], Field::Phone1), "555 0102");
    EXPECT_EQ(cards[2].remarks, Strings{"named from its number"});
    EXPECT_EQ(cards[2].counts.namesGiven, 1);
    // A name of its own: the organisation is not kept.
    EXPECT_EQ(field(cards[3], Field::Name), "Ann");
    EXPECT_TRUE(cards[3].remarks.empty());
    EXPECT_EQ(cards[3].notKept, Strings{"Organization 1 - Name"});
}

TEST(CsvReader, HeaderNamesInAnyCaseAndShortRows) {
    const auto cards = readAll(kCsv, "NAME,city,Phone 2\nAnn,Oslo\n\n,,\nBob,,555\n");
    ASSERT_EQ(cards.size(), 2u);  // the blank rows are no cards
    EXPECT_EQ(field(cards[0], Field::City), "Oslo");
    // With no Phone 1 column the number moves up to phone 1. Under the header that appendCsvHeader
    // writes, an empty phone 1 stays empty and phone 2 stays second, which the round trip below
    // relies on.
    EXPECT_EQ(field(cards[1], Field::Phone1), "555");
}

// With no header, seven quoted fields are taken in order as name, address, city, state, phone 1,
// phone 2 and note. The byte 82 would be invalid UTF-8 in the other layouts; here it goes into the
// record unchanged.
TEST(CsvReader, SandricksLinesAreReadAsCp437) {
    const auto cards =
        readAll(kCsv,
                "\"SMITH, JOHN\",\"1 MAIN\",\"CITY\",\"IL\",\"555\",\"\",\"caf\x82\"\r\n"
                "\"~\",\"OLD\",\"\",\"\",\"\",\"\",\"\"\r\n");
    // The deleted card is still handed over, so a caller has to look at kind() before storing what
    // it gets.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].record,
              record({"SMITH, JOHN", "1 MAIN", "CITY", "IL", "555", "", "caf\x82"}));
    // A deleted card comes without its name, so it is no card to keep.
    EXPECT_EQ(cards[1].record.kind(), cardfile::RecordKind::Empty);
}

// This first line has the shape of a seven-field card too, so its words must decide: taken as a
// card it would give two cards here, the first named "Name".
TEST(CsvReader, SevenQuotedColumnNamesAreAHeader) {
    const auto cards =
        readAll(kCsv,
                "\"Name\",\"Address\",\"City\",\"State\",\"Phone 1\",\"Phone 2\",\"Note\"\r\n"
                "\"Ann\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(field(cards[0], Field::Name), "Ann");
}

TEST(CsvReader, BadInputIsReportedWithItsLine) {
    struct Case {
        const char* what;
        // A std::string, since two cases hold a NUL byte. One gives its length, 9, because a plain
        // literal would end at the NUL.
        std::string text;
        std::string message;
    } cases[] = {
        {"an open quote", "Name,Note\nAnn,\"never\nclosed\n",
         "in:2: a quote out of place, or a quoted field not closed"},
        {"a quote inside a field", "Name\nA\"nn\"x\n",
         "in:2: a quote out of place, or a quoted field not closed"},
        {"invalid UTF-8",
         "Name\nAnn\nB\xe9"
         "a\n",
         "in:3: invalid UTF-8"},
        {"binary", std::string("Name\nA\0B\n", 9), "in:2: binary data (a NUL byte), not text"},
        {"binary in delimited lines",
         std::string("\"A") + '\0' + "\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n",
         "in:1: binary data (a NUL byte), not text"},
        {"a short delimited line", "\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"\r\n\"A\",\"B\"\r\n",
         "in:2: expected seven quoted fields"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(kCsv, c.text), c.message) << c.what;
}

TEST(CsvWriter, RoundTripByteForByte) {
    // Byte values 1 to 255. NUL is left out because the reader refuses it as binary data.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
    // The slices follow the field widths 30, 30, 15, 8, 14, 14 and 40, so bytes 1 to 151 fill one
    // card with no room to spare. The card named "Name" must not pass for a header, and the two
    // blanks before "leading" must survive.
    const std::vector<cardfile::CardRecord> records = {
        record({"Lee, Ann", "1 \"Main\" St", "a;b", "", "", "555 0102", "x,y"}),
        record({"Name", "  leading"}),
        record({every.substr(0, 30), every.substr(30, 30), every.substr(60, 15),
                every.substr(75, 8), every.substr(83, 14), every.substr(97, 14),
                every.substr(111, 40)}),
        record({every.substr(151, 30), "", "", "", "", "", every.substr(211)}),
    };
    std::string text;
    appendCsvHeader(text);
    for (const auto& r : records) appendCsvRow(text, r);
    // Quotes go around values with a comma, semicolon or quote in them; "555 0102" stays bare. The
    // row has eight columns for seven fields, as the postal code gets one of its own.
    EXPECT_TRUE(
        text.starts_with("Name,Address,City,State,Postal Code,Phone 1,Phone 2,Note\r\n"
                         "\"Lee, Ann\",\"1 \"\"Main\"\" St\",\"a;b\",,,,555 0102,\"x,y\"\r\n"));
    const auto cards = readAll(kCsv, text);
    ASSERT_EQ(cards.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The raw bytes are compared, so a change in padding or character mapping shows as well.
        EXPECT_EQ(cards[i].record.bytes(), records[i].bytes()) << "card " << i;
        // All counts zero: nothing was shortened, replaced or left out on the way back.
        EXPECT_EQ(cards[i].counts, MappingCounts{}) << "card " << i;
    }
}

}  // namespace
}  // namespace quendle::interchange
