// The CSV files of the corpus, written by other programs, imported by the
// real cardport: what arrives on each card and what the report says was not
// kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interchange/text/card_text.h"
#include "tests/interchange/import_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

using cardfile::Field;
using interchange::digitsOf;
using Strings = std::vector<std::string>;

// The paths in kFiles are relative to this directory, which the build supplies through the macro.
const std::filesystem::path kCorpus = QUENDLE_CORPUS;

// The two differ where the number was rewritten to go on the card: "+1 604 866 0791" is stored as
// "+16048660791", while "628-271-3943" stays as given. Left as {}, both are empty and the card
// must have no such number.
struct Number {
    std::string given;   // in the source
    std::string stored;  // on the card
};

// One contact: where it begins in its file, what arrives (UTF-8), and the
// columns the report names as not kept.
struct Arrival {
    // Counts lines of the file from 1, the header being the first, and not contacts: those of
    // contacts.csv begin at 2, 5, 8 and so on.
    std::size_t line;
    std::string name;
    Number phone1, phone2;
    std::string street, city, state;
    // In the order the report gives them. It must not be empty, because the test writes a "not
    // kept" line for each card.
    Strings notKept;
};

struct CorpusFile {
    std::string path;
    // File order is what the report check needs; the comparison with the card file sorts a copy.
    std::vector<Arrival> cards;  // in file order
    // The last line of stderr without its newline. Its counts must agree with the rows: in
    // contacts.csv twelve cards lose 6 columns each and four of them one more, 72 + 4 = 76.
    std::string summary;
};

// Columns that each contact of contacts.csv loses. They are kept apart from kWebMailAddress
// because "Phone 2 - Type" belongs between the two groups when a contact has it.
const Strings kWebMail = {"Group Membership", "E-mail 1 - Type", "E-mail 1 - Value",
                          "Phone 1 - Type"};
const Strings kWebMailAddress = {"Address 1 - Type", "Address 1 - Country"};

// Puts a contact's own columns in their place in the report's order: middle after the phone type,
// end after the address. webMail({"Phone 2 - Type"}) gives seven names with that one fifth;
// webMail({}, {"Organization 1 - Name"}) has its extra one last.
Strings webMail(Strings middle = {}, Strings end = {}) {
    Strings all = kWebMail;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), kWebMailAddress.begin(), kWebMailAddress.end());
    all.insert(all.end(), end.begin(), end.end());
    return all;
}

// Filled at start-up by calls to webMail, so it must stay below the two lists that webMail reads:
// within one source file such objects are initialized in the order they are defined.
const CorpusFile kFiles[] = {
    {"web-mail/contacts.csv",
     {
         {2,
          "Moreau, Farid",
          {"+1 604 866 0791", "+16048660791"},
          {},
          "10 Elm St",
          "Springfield",
          "IL 62704",
          webMail()},
         // Two numbers in one cell: the first is phone 1, the next phone 2.
         {5,
          "Petrov, Ines",
          {"628-271-3943", "628-271-3943"},
          {"(292) 764-6955", "(292) 764-6955"},
          "11 Elm St",
          "Portland",
          "OR 97205",
          webMail()},
         // No region: the postal code after the city.
         {8,
          "Weber, Anna",
          {"+1 326 428 9551", "+13264289551"},
          {},
          "12 Elm St",
          "Lyon 69002",
          "",
          webMail()},
         {11,
          "Garc\u00eda, Anna",
          {"347-753-1929", "347-753-1929"},
          {"(784) 515-9179", "(784) 515-9179"},
          "13 Elm St",
          "Austin",
          "TX 78701",
          webMail({"Phone 2 - Type"})},
         {14,
          "Northwind Traders",
          {"795-784-3078", "795-784-3078"},
          {},
          "14 Elm St",
          "Springfield",
          "IL 62704",
          webMail({}, {"Organization 1 - Name"})},
         {17,
          "Weber, Ben",
          {"+1 261 833 3374", "+12618333374"},
          {},
          "15 Elm St",
          "Portland",
          "OR 97205",
          webMail()},
         {20,
          "Weber, Hiro",
          {"454-384-3999", "454-384-3999"},
          {"(283) 788-4919", "(283) 788-4919"},
          "16 Elm St",
          "Lyon 69002",
          "",
          webMail()},
         {23,
          "Tanaka, Ines",
          {"+1 551 946 7353", "+15519467353"},
          {},
          "17 Elm St",
          "Austin",
          "TX 78701",
          webMail()},
         {26,
          "Haddad, Chlo\u00e9",
          {"240-884-1271", "240-884-1271"},
          {"(982) 771-9388", "(982) 771-9388"},
          "18 Elm St",
          "Springfield",
          "IL 62704",
          webMail({"Phone 2 - Type"})},
         {29,
          "Blue Harbor Clinic",
          {"808-708-9501", "808-708-9501"},
          {},
          "19 Elm St",
          "Portland",
          "OR 97205",
          webMail({}, {"Organization 1 - Name"})},
         {32,
          "Tanaka, Eva",
          {"+1 913 880 1064", "+19138801064"},
          {},
          "20 Elm St",
          "Lyon 69002",
          "",
          webMail()},
         {35,
          "Nowak, Eva",
          {"672-563-2753", "672-563-2753"},
          {"(825) 319-8088", "(825) 319-8088"},
          "21 Elm St",
          "Austin",
          "TX 78701",
          webMail()},
     },
     "cardport: 12 cards added, 0 already present, 0 fields shortened, 76 properties not kept, "
     "0 characters replaced"},
    {"thunderbird/basic_csv_addressbook.csv",
     {
         {2, "Doe, John", {}, {}, "", "", "", {"Primary Email"}},
         {3, "Doe, Jane", {}, {}, "", "", "", {"Primary Email"}},
     },
     "cardport: 2 cards added, 0 already present, 0 fields shortened, 2 properties not kept, "
     "0 characters replaced"},
    {"thunderbird/csv_semicolon.csv",
     {
         {2, "Doe, John", {}, {}, "", "", "", {"Primary Email"}},
         {3, "Doe, Jane", {}, {}, "", "", "", {"Primary Email"}},
     },
     "cardport: 2 cards added, 0 already present, 0 fields shortened, 2 properties not kept, "
     "0 characters replaced"},
};

// The separator goes before each name but the first, so {"a", "b"} gives "a, b" and an empty list
// gives an empty string.
std::string joined(const Strings& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Checks each file twice over: the complete report, rebuilt from the rows in file order, and then
// each field of each card, in the order of the card file.
TEST(CsvCorpus, EveryFileImportsAndEachContactArrivesAsTheTableSays) {
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.path);
        TempDir dir;
        const auto source = std::filesystem::path(file.path).filename();
        std::filesystem::copy_file(kCorpus / file.path, dir.path() / source);
        ProgramRun run;
        run.args = {"import", "--verbose", source.string(), "CARDS.DAT"};
        run.cwd = dir.path();
        run.env = {{"LC_ALL", "C.UTF-8"}};
        const auto result = runProgram("cardport", run);
        // What follows reads the card file, so a failed import ends the test here and the files
        // after it are not tried.
        ASSERT_EQ(result.status, 0) << result.err;

        std::string report;
        for (const auto& card : file.cards) {
            report += source.string() + ":" + std::to_string(card.line) + ": " + card.name +
                      ": not kept " + joined(card.notKept) + "\n";
        }
        // Takes in all of stderr, so an unexpected message fails the test just as a missing one
        // does.
        EXPECT_EQ(result.err, report + file.summary + "\n");

        const std::string bytes = readFile(dir / "CARDS.DAT");
        // Checked before the loop, which relies on the size being a whole number of records.
        ASSERT_EQ(bytes.size(), file.cards.size() * cardfile::kRecordSize);
        std::vector<std::vector<std::string>> arrived, expected;
        for (std::size_t at = 0; at < bytes.size(); at += cardfile::kRecordSize) {
            const cardfile::CardRecord record(
                std::string_view(bytes).substr(at, cardfile::kRecordSize));
            // Unlike the vCard test, this takes all the fields as text, with the phones'
            // punctuation as stored.
            std::vector<std::string> fields;
            for (Field f : cardfile::kAllFields)
                fields.push_back(interchange::fieldText(record, f));
            arrived.push_back(fields);
        }
        for (const auto& card : file.cards) {
            // Must follow the order of kAllFields: address parts before phones. The empty seventh
            // value requires that nothing arrives in the last field.
            expected.push_back({card.name, card.street, card.city, card.state, card.phone1.stored,
                                card.phone2.stored, ""});
            // No digit lost on the way.
            EXPECT_EQ(digitsOf(card.phone1.stored), digitsOf(card.phone1.given)) << card.name;
            // Both sides come from the table, so this guards the rows themselves against a wrongly
            // typed number. That the card really holds the stored form is shown by comparing
            // arrived with expected.
            EXPECT_EQ(digitsOf(card.phone2.stored), digitsOf(card.phone2.given)) << card.name;
        }
        // The sort is not stable, so two contacts of one file with the same name could come out in
        // either order. The names within each file here all differ.
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            // The card file's order: the names' CP437 bytes.
            interchange::MappingCounts counts;
            // The counts object is only there because toCp437 asks for one; its contents are not
            // used.
            return interchange::toCp437(a[0], counts) < interchange::toCp437(b[0], counts);
        });
        EXPECT_EQ(arrived, expected);
    }
}

TEST(CsvCorpus, ATooLongNumberIsNamedWithItsCardEvenWithoutVerbose) {
    TempDir dir;
    // The first contact has two numbers in one cell, separated by ":::". The second name has three
    // letters that are stored as plain ones, which makes up the "3 characters replaced" below.
    writeFile(dir / "in.csv",
              "Name,Phone 1 - Value\r\nAnn,+44 (0) 20 7946 09581 ::: 555 0100\r\n"
              "\u0106evap\u010di\u0107i,+1 555 3227 8544\r\n");
    ProgramRun run;
    // Without --verbose the characters replaced appear in the summary alone, but the number left
    // out must still be told with its line and name.
    run.args = {"import", "in.csv", "CARDS.DAT"};
    run.cwd = dir.path();
    run.env = {{"LC_ALL", "C.UTF-8"}};
    const auto result = runProgram("cardport", run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "in.csv:2: Ann: phone 1 too long\n"
              "cardport: 2 cards added, 0 already present, 0 fields shortened, 0 properties not "
              "kept, 3 characters replaced, 1 phone too long, left empty\n");
    // The number that is too long leaves phone 1 empty, and the one after it stays in phone 2
    // instead of moving up. "+1 555 3227 8544" is kept, as "+155532278544" without its blanks.
    EXPECT_EQ(
        readFile(dir / "CARDS.DAT"),
        interchange::bytesOf({interchange::record({"Ann", "", "", "", "", "555 0100"}),
                              interchange::record({"Cevapcici", "", "", "", "+155532278544"})}));
}

}  // namespace
}  // namespace quendle::test
