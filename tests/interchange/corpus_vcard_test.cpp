// The vCards other programs really write (tests/corpus, as they are), brought
// in by the real cardport: what arrives on each card, what the report says was
// not kept, and that what goes out again is read back whole and by others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/interchange/import_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::Field;
using Strings = std::vector<std::string>;
using interchange::digitsOf;

// QUENDLE_CORPUS is a macro that the build has to supply. The paths in kArrivals are relative to
// this directory, and the tests only read or copy what lies beneath it: whatever they write goes
// to a TempDir.
const fs::path kCorpus = QUENDLE_CORPUS;

// A card as it arrives: its name, the digits of its two numbers, its street,
// city and state (CP437 bytes, trailing blanks trimmed).
struct Arrived {
    // The table fills these by position and all six are strings, so a member moved or added in the
    // middle would shift each row without a compile error. The phones hold digits alone, so a
    // number that differs just in its punctuation still compares equal. The card's note has no
    // member here; it shows only through the report's "shortened note".
    std::string name, phone1, phone2, street, city, state;
    // Needed by EXPECT_EQ on whole vectors of cards, which compares element by element and so also
    // fails on a missing or extra card.
    bool operator==(const Arrived&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Arrived.
// Without it a failed comparison would print the raw bytes of the object. Going through a vector
// of strings gives quoted text in which CP437 bytes that cannot be printed appear as escapes.
void PrintTo(const Arrived& a, std::ostream* os) {
    *os << testing::PrintToString(Strings{a.name, a.phone1, a.phone2, a.street, a.city, a.state});
}

struct Expected {
    // The path is written as fs::relative gives it, subdirectory included, since the coverage test
    // compares it as a string. Its last component is also the name that the report lines begin
    // with.
    const char* file;
    // These are card file bytes, whereas the report is UTF-8, so one name can be spelled in two
    // ways within a row: the \xa5 of a card is the pair \xc3\x91 in its report line.
    std::vector<Arrived> cards;  // in the card file's order, by name
    // An entry starts at the line number, as in "1: second contact: not kept BDAY, EMAIL". An
    // empty list is a claim too: khard/minimal.vcf must cause no line at all. The closing summary
    // does not belong here, because cardLines drops it.
    Strings report;              // --verbose's lines, without the file's name
};

// Regenerated from a run when a mapping rule changes on purpose, and read
// over: no number with digits missing, no value arriving as a wrong one.
const Expected kArrivals[] = {
    {"ez-vcard/John_Doe_ANDROID.vcf",
     {{"jane.doe@company.com", "", "", "", "", ""},
      {"john.doe@company.com", "", "", "", "", ""},
      {"\xa5"
       " \xa5"
       " , \xa5"
       " \xa5"
       " \xa5"
       "",
       "123456", "123456", "", "", ""},
      {"\xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       "",
       "123456789", "", "", "", ""},
      {"\xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       " \xa5"
       "",
       "123456", "234567", "", "", ""},
      {"\xa5"
       "\xa5"
       "\xa5"
       "\xa5"
       "",
       "55556666", "", "", "", ""}},
     {"1: john.doe@company.com: named from its e-mail address; not kept CATEGORIES",
      "6: jane.doe@company.com: named from its e-mail address; not kept CATEGORIES",
      "11: \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      ": not kept CATEGORIES",
      "18: \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      ": not kept CATEGORIES, TEL, TEL, NOTE",
      "36: \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " , \xc3"
      "\x91"
      " \xc3"
      "\x91"
      " \xc3"
      "\x91"
      ": not kept EMAIL, EMAIL, ORG, ORG, URL, URL, PHOTO, TEL",
      "71: \xc3"
      "\x91"
      "\xc3"
      "\x91"
      "\xc3"
      "\x91"
      "\xc3"
      "\x91"
      ": not kept EMAIL, ORG, ORG, ORG, CATEGORIES"}},
    {"ez-vcard/John_Doe_BLACK_BERRY.vcf",
     {{"Doe, john", "96123456789", "", "", "", ""}},
     {"1: Doe, john: not kept ORG, PHOTO"}},
    {"ez-vcard/John_Doe_EVOLUTION.vcf",
     {{"Doe, John Richter, James", "9056661234", "9055551234", "15 Crescent moon drive",
       "Albaney 12345", "New York"}},
     {"1: Doe, John Richter, James: shortened note; not kept X-COUCHDB-APPLICATION-ANNOTATIONS, "
      "X-AIM, URL, X-EVOLUTION-FILE-AS, NICKNAME, X-EVOLUTION-SPOUSE, ORG, TITLE, "
      "X-EVOLUTION-MANAGER, X-EVOLUTION-ASSISTANT, CATEGORIES, EMAIL, BDAY, "
      "X-EVOLUTION-ANNIVERSARY, N, ADR"}},
    {"ez-vcard/John_Doe_GMAIL.vcf",
     {{"Doe, John Richter, James", "9055551234", "9056661234", "Crescent moon drive, 555-asd,", "",
       ""}},
     {"1: Doe, John Richter, James: shortened address, note; not kept X-PHONETIC-FIRST-NAME, "
      "X-PHONETIC-LAST-NAME, EMAIL, ORG, TITLE, BDAY, URL, X-ABDATE, X-ABLABEL, X-ABRELATEDNAMES, "
      "X-ABLABEL, N"}},
    {"ez-vcard/John_Doe_IPHONE.vcf",
     {{"Doe, John Richter James", "9055551234", "9056661234", "Silicon Alley 5,", "New York 12345",
       "New York"}},
     {"1: Doe, John Richter James: not kept NICKNAME, ORG, TITLE, EMAIL, X-ABLABEL, X-ABADR, "
      "X-ABADR, URL, X-ABLABEL, BDAY, PHOTO, N, ADR, ADR, TEL, TEL, TEL, TEL, TEL"}},
    {"ez-vcard/John_Doe_LOTUS_NOTES.vcf",
     {{"Doe, John Johny", "121220434456", "0012125557777", "25334, South cresent drive, Bu",
       "New York NYC887", "New York"}},
     {"1: Doe, John Johny: shortened address, note; not kept NICKNAME, ORG, TITLE, EMAIL, EMAIL, "
      "URL, X-ABLABEL, BDAY, PHOTO, X-ABUID, GEO, CLASS, PROFILE, TZ, LABEL, SORT-STRING, ROLE, "
      "X-GENERATOR, SOURCE, MAILER, NAME, X-LONG-STRING, N, ADR"}},
    {"ez-vcard/John_Doe_MAC_ADDRESS_BOOK.vcf",
     {{"Doe, John Richter,James", "9057771234", "9056661234", "Silicon Alley 5,", "New York 12345",
       "New York"}},
     {"1: Doe, John Richter,James: shortened note; not kept NICKNAME, X-PHONETIC-FIRST-NAME, "
      "X-PHONETIC-LAST-NAME, ORG, TITLE, EMAIL, X-ABLABEL, X-ABADR, X-ABADR, URL, X-ABLABEL, BDAY, "
      "PHOTO, X-ABRELATEDNAMES, X-ABLABEL, X-ABUID, N, ADR, ADR, TEL, TEL, TEL, TEL, TEL"}},
    {"ez-vcard/John_Doe_MS_OUTLOOK.vcf",
     {{"Doe, John Richter,James", "9055551234", "9056661234", "Cresent moon drive", "Albaney 12345",
       "New York"}},
     {"1: Doe, John Richter,James: shortened note; not kept NICKNAME, ORG, TITLE, LABEL, LABEL, "
      "X-MS-OL-DEFAULT-POSTAL-ADDRESS, URL, ROLE, BDAY, X-MS-ANNIVERSARY, EMAIL, X-MS-IMADDRESS, "
      "PHOTO, X-MS-OL-DESIGN, X-MS-MANAGER, X-MS-ASSISTANT, N, ADR, ADR"}},
    {"ez-vcard/fullcontact.vcf",
     {{"LastName, FirstName MiddleName", "5555551111", "5555551112", "HomeStreet, HomeExtended",
       "HomeCity", "HomeStat"}},
     {"1: LastName, FirstName MiddleName: shortened state; not kept EMAIL, EMAIL, EMAIL, EMAIL, "
      "EMAIL, PHOTO, PHOTO, PHOTO, ORG, ORG, TITLE, TITLE, BDAY, BDAY, GENDER, X-GENDER, X-ID, "
      "X-ETAG, X-FC-TAGS, X-FC-LIST-ID, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A4D6F74686572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A466174686572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A506172656E74, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A42726F74686572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A536973746572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A4368696C64, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A467269656E64, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A53706F757365, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A4669616E63C3A9, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A506172746E6572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A417373697374616E74, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A4D616E61676572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A4F74686572, "
      "X-FCENCODED-582D46432D52656C617465644E616D65733A437573746F6D54595045, "
      "X-FCENCODED-582D46432D4F7468657244617465733A416E6E6976657273617279, "
      "X-FCENCODED-582D46432D4F7468657244617465733A4F74686572, "
      "X-FCENCODED-582D46432D4F7468657244617465733A437573746F6D54595045, URL, URL, URL, URL, "
      "NICKNAME, IMPP, IMPP, IMPP, IMPP, IMPP, IMPP, IMPP, CATEGORIES, N, ADR, ADR, ADR, ADR, TEL, "
      "TEL, TEL, TEL, TEL, TEL, TEL"}},
    {"ez-vcard/gmail-list.vcf",
     {{"Beatle, Chris", "", "", "", "", ""},
      {"Smith, Arnold", "", "", "", "", ""},
      {"White, Doug", "", "", "", "", ""}},
     {"1: Smith, Arnold: not kept EMAIL", "7: Beatle, Chris: not kept EMAIL",
      "13: White, Doug: not kept EMAIL"}},
    {"ez-vcard/gmail-single.vcf",
     {{"Dartmouth, Greg", "5555551111", "5555552222", "123 Home St, Home City, HM 123", "", ""}},
     {"1: Dartmouth, Greg: shortened address, note; not kept NICKNAME, X-PHONETIC-FIRST-NAME, "
      "X-PHONETIC-LAST-NAME, EMAIL, X-ICQ, X-ABLABEL, X-ABLABEL, ORG, TITLE, BDAY, URL, X-ABLABEL, "
      "X-ABDATE, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, ADR"}},
    {"ez-vcard/gmail-single2.vcf",
     {{"Test, VCard", "5555551111", "5555551112", "111 Main St", "NY 10011", "New York"}},
     {"1: Test, VCard: shortened note; not kept NICKNAME, X-PHONETIC-FIRST-NAME, "
      "X-PHONETIC-LAST-NAME, EMAIL, EMAIL, EMAIL, EMAIL, EMAIL, X-ABLABEL, X-GTALK, X-AIM, "
      "X-YAHOO, X-SKYPE, X-QQ, X-MSN, X-ICQ, X-JABBER, X-ABLABEL, X-ABLABEL, X-ABLABEL, ORG, "
      "TITLE, BDAY, URL, URL, X-ABLABEL, URL, X-ABLABEL, URL, X-ABLABEL, URL, URL, X-ABLABEL, "
      "X-ABDATE, X-ABLABEL, X-ABDATE, X-ABDATE, X-ABLABEL, X-ABRELATEDNAMES, X-ABRELATEDNAMES, "
      "X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, "
      "X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, "
      "X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, "
      "X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, "
      "X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, X-ABRELATEDNAMES, X-ABLABEL, ADR, ADR, ADR, ADR, "
      "TEL, TEL, TEL, TEL, TEL, TEL, TEL, TEL, TEL"}},
    {"ez-vcard/issue114.vcf",
     {{"Dummy, Dummy", "49123456789", "49987654321", "Dummy-Dummy-Strasse 1, BHG01:", "Bad Homburg",
       "61352"}},
     {"1: Dummy, Dummy: not kept ORG, EMAIL, ADR"}},
    {"ez-vcard/outlook-2003.vcf",
     {{"Doe, John", "", "", "123 Main St, TheOffice", "Austin", "TX 12345"}},
     {"1: Doe, John: shortened note; not kept NICKNAME, ORG, TITLE, LABEL, URL, ROLE, BDAY, KEY, "
      "EMAIL, FBURL, N, ADR, TEL, TEL"}},
    {"ez-vcard/outlook-2007.vcf",
     {{"Angstadt, Michael", "1115551111", "1115552222", "222 Broadway, TheOffice", "New York",
       "NY 99999"}},
     {"1: Angstadt, Michael: shortened note; not kept NICKNAME, ORG, TITLE, X-MS-TEL, LABEL, "
      "X-MS-OL-DEFAULT-POSTAL-ADDRESS, URL, URL, ROLE, BDAY, X-MS-ANNIVERSARY, KEY, EMAIL, "
      "X-MS-IMADDRESS, PHOTO, X-MS-OL-DESIGN, X-MS-MANAGER, X-MS-ASSISTANT, X-MS-SPOUSE, FBURL, N, "
      "ADR, TEL, TEL; 1 character replaced"}},
    {"ez-vcard/rfc2426-example.vcf",
     {{"Frank Dawson", "19196769515", "19196769564", "6544 Battleford Drive", "Raleigh", "NC"},
      {"Tim Howes", "14159373419", "14155284164", "501 E. Middlefield Rd.", "Mountain View",
       "CA 94043"}},
     {"1: Frank Dawson: not kept ORG, EMAIL, EMAIL, URL, ADR",
      "13: Tim Howes: not kept ORG, EMAIL, ADR"}},
    {"ez-vcard/rfc6350-example.vcf",
     {{"Perreault, Simon", "14186569254", "14182626501", "2875 Laurier, Suite D2-630",
       "Quebec G1V 2M2", "QC"}},
     {"1: Perreault, Simon: not kept BDAY, ANNIVERSARY, GENDER, LANG, LANG, ORG, TEL, EMAIL, GEO, "
      "KEY, TZ, URL, N, ADR"}},
    {"ez-vcard/thunderbird-MoreFunctionsForAddressBook-extension.vcf",
     {{"Doe, John", "5555551111", "5555552222", "Suite 100, 222 Broadway", "New York", "NY 98765"}},
     {"1: Doe, John: shortened note; not kept ORG, NICKNAME, EMAIL, EMAIL, EMAIL, EMAIL, EMAIL, "
      "URL, TITLE, URL, CATEGORIES, X-SPOUSE, BDAY, X-ANNIVERSARY, PHOTO, ADR, ADR, TEL, TEL, "
      "TEL"}},
    {"khard/altid.vcf",
     {{"representation, one", "", "", "", "", ""}},
     {"1: representation, one: shortened note; not kept N"}},
    {"khard/category.vcf",
     {{"contact with category", "", "", "", "", ""}},
     {"1: contact with category: not kept EMAIL, CATEGORIES"}},
    {"khard/contact1.vcf",
     {{"second contact", "0123456789", "", "", "", ""}},
     {"1: second contact: not kept BDAY, EMAIL"}},
    {"khard/contact2.vcf", {{"third contact", "", "", "", "", ""}}, {}},
    {"khard/individual.vcf",
     {{"Coyote, Wile E.", "", "", "", "", ""}},
     {"1: Coyote, Wile E.: not kept ORG"}},
    {"khard/issue249.vcf", {{"Foo Bar", "", "", "", "", ""}}, {}},
    {"khard/joe.vcf",
     {{"Citizen, Joe", "", "", "", "", ""}},
     {"1: Citizen, Joe: not kept NICKNAME, EMAIL"}},
    {"khard/korean-c.vcf",
     {{"choeyulim", "", "", "", "", ""}},
     {"1: choeyulim: 3 characters replaced"}},
    {"khard/korean-j.vcf",
     {{"jeondohun", "", "", "", "", ""}},
     {"1: jeondohun: 3 characters replaced"}},
    {"khard/labels.vcf",
     {{"labeled guy", "", "", "", "", ""}},
     {"1: labeled guy: not kept ORG, X-ABLABEL"}},
    {"khard/minimal.vcf", {{"minimal contact", "", "", "", "", ""}}, {}},
    {"khard/nickname.vcf",
     {{"Smith, Michael", "", "", "", "", ""}},
     {"1: Smith, Michael: not kept NICKNAME, EMAIL"}},
    {"khard/no-nickname.vcf",
     {{"Jones, Mike", "", "", "", "", ""}},
     {"1: Jones, Mike: not kept EMAIL"}},
    {"khard/org.vcf", {{"ACME Inc.", "", "", "", "", ""}}, {"1: ACME Inc.: not kept KIND"}},
    {"khard/photov3.vcf",
     {{"with photo v3", "", "", "", "", ""}},
     {"1: with photo v3: shortened note; not kept PHOTO"}},
    {"khard/photov4.vcf",
     {{"with photo v4", "", "", "", "", ""}},
     {"1: with photo v4: shortened note; not kept PHOTO"}},
    {"khard/post.vcf",
     {{"With post address", "", "", "Main Street 1, Ext", "The City 00000", "SomeStat"}},
     {"1: With post address: shortened state; not kept ADR"}},
    {"khard/tel-value-uri.vcf", {{"bug 195", "67545678", "", "", "", ""}}, {}},
    {"khard/text-bday.vcf",
     {{"text birthday", "", "", "", "", ""}},
     {"1: text birthday: not kept BDAY"}},
    {"thunderbird/dos_vcard_addressbook.vcf",
     {{"Surname, Name", "", "", "", "", ""}},
     {"1: Surname, Name: not kept EMAIL"}},
    {"vobject/simple_3_0_test.vcf",
     {{"Knudson, Daffy Duck (with Bugs", "01027654321", "01055555555",
       "Haight Street 512;, Escape, Te", "Novosibirsk", "80214"}},
     {"1: Knudson, Daffy Duck (with Bugs: shortened name, address; not kept NICKNAME, BDAY, "
      "ACCOUNT, ORG, ADR, TEL"}},
    {"vobject/vcard_with_groups.vcf",
     {{"Berger, Meister", "493581123456", "", "", "", ""}},
     {"1: Berger, Meister: shortened note; not kept SOURCE, NAME, BDAY, O, TITLE, TITLE, EMAIL, "
      "LABEL"}}};

// The card file is read as records of equal size placed end to end, with no header or separator
// between them. Empty input gives no cards, and a remainder shorter than one record is not looked
// at.
std::vector<Arrived> cardsOf(const std::string& bytes) {
    std::vector<Arrived> cards;
    // Written as a sum because the sizes are unsigned: bytes.size() - kRecordSize would wrap to a
    // huge value for input shorter than a record, and the loop would run.
    for (std::size_t at = 0; at + cardfile::kRecordSize <= bytes.size();
         at += cardfile::kRecordSize) {
        // The view points into bytes without copying, which holds because bytes outlives the
        // record made in each round.
        const cardfile::CardRecord r(std::string_view(bytes).substr(at, cardfile::kRecordSize));
        // Fields are padded with blanks to their full width, so they are trimmed before comparing
        // with the table. The explicit std::string makes a copy that can outlive the record.
        auto text = [&](Field f) { return std::string(cardfile::trimTrailingSpaces(r.field(f))); };
        // The order here is that of Arrived's members, with the phones ahead of the address, and
        // has to change together with them.
        cards.push_back({text(Field::Name), digitsOf(text(Field::Phone1)),
                         digitsOf(text(Field::Phone2)), text(Field::Address), text(Field::City),
                         text(Field::State)});
    }
    return cards;
}

// The lines of a report that name a card, each without its file's name.
Strings cardLines(const std::string& err, const std::string& file) {
    // Report order is kept, since the caller compares the list with Expected::report entry by
    // entry.
    Strings lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        // The colon is part of the match, so a file whose name merely begins with this one is not
        // taken. Lines that start with "cardport:", such as the summary, fall out as well. For
        // contact1.vcf, "contact1.vcf:1: second contact: ..." becomes "1: second contact: ...",
        // the extra 1 in substr being the colon.
        if (line.starts_with(file + ":")) lines.push_back(line.substr(file.size() + 1));
    }
    return lines;
}

// Each file gets a directory and a card file of its own, so its cards cannot mix with those of
// another row. The checks on the results are EXPECT and carry e.file, so one run shows each row
// that differs, which is what regenerating the table needs.
TEST(CorpusVcards, EachArrivesAsTheTableSays) {
    for (const Expected& e : kArrivals) {
        TempDir dir;
        // The file is copied in and named without its directory, so report lines start with the
        // bare name. The same string goes to cardLines, which finds nothing if the two differ.
        const std::string name = fs::path(e.file).filename().string();
        fs::copy_file(kCorpus / e.file, dir / name);
        const auto r = cardport(dir, {"import", "--verbose", name, "CARDS.DAT"});
        EXPECT_EQ(r.status, 0) << e.file << ": " << r.err;
        // Compares both content and order, so this also checks that the card file is sorted by
        // name whatever the order of the source.
        EXPECT_EQ(cardsOf(readFile(dir / "CARDS.DAT")), e.cards) << e.file;
        // The match is exact: a property is listed once for each time it was dropped, so "TEL,
        // TEL" and "TEL" are different results.
        EXPECT_EQ(cardLines(r.err, name), e.report) << e.file;
    }
}

// The test above walks the table alone and would not notice a vCard added to the corpus without a
// row. This one walks the directory instead, then takes the excepted file through both ways of
// handling a bad card.
TEST(CorpusVcards, OnlyTheFileMarkedBrokenFails) {
    // Every vCard file of the corpus is in the table, but the one its source
    // keeps to fail.
    std::vector<std::string> listed;
    // Only one direction is checked here. A row whose file is gone fails in
    // EachArrivesAsTheTableSays, where copy_file throws.
    for (const Expected& e : kArrivals) listed.emplace_back(e.file);
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        // The same root also holds the CSV files that csv_corpus_test.cpp uses.
        if (entry.path().extension() != ".vcf") continue;
        const std::string file = fs::relative(entry.path(), kCorpus).string();
        // A further exception made here would leave that file with no test at all, unless it is
        // imported by name as this one is below.
        if (file == "khard/unparsable.vcf") continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end()) << file;
    }
    TempDir dir;
    fs::copy_file(kCorpus / "khard/unparsable.vcf", dir / "unparsable.vcf");
    // Without --skip-bad one bad card fails the whole import. The text compared next is all of
    // stderr, so no summary may follow "nothing written".
    auto r = cardport(dir, {"import", "unparsable.vcf", "CARDS.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "cardport: unparsable.vcf:1: vCard without END:VCARD\ncardport: nothing written\n");
    // Not even an empty card file may be left. The second import uses the same directory and name,
    // and its "1 card added, 0 already present" counts on starting from nothing.
    EXPECT_FALSE(fs::exists(dir / "CARDS.DAT"));
    // Asked to, the others come in and the bad card is told by its line.
    fs::copy_file(kCorpus / "khard/minimal.vcf", dir / "minimal.vcf");
    // The bad file is named first, so the good card arrives only if the import goes on after the
    // failure.
    r = cardport(dir, {"import", "--skip-bad", "unparsable.vcf", "minimal.vcf", "CARDS.DAT"});
    EXPECT_EQ(r.status, 0);
    // The status is now 0, so these messages are the only sign that a card was lost: one line says
    // where it stood, and the summary gains a count of bad cards.
    EXPECT_EQ(r.err,
              "cardport: unparsable.vcf:1: vCard without END:VCARD; the card is left out\n"
              "cardport: 1 card added, 0 already present, 0 fields shortened, 0 properties not "
              "kept, 0 characters replaced, 1 bad card left out\n");
    // The exact list shows that no part of the bad card was stored beside the good one.
    EXPECT_EQ(cardsOf(readFile(dir / "CARDS.DAT")),
              (std::vector<Arrived>{{"minimal contact", "", "", "", "", ""}}));
}

// Every card of the corpus in one card file.
void importAll(const TempDir& dir, const fs::path& cardFile) {
    // Builds one command line: the sources in table order, then the card file, which import takes
    // as its last argument. All go in a single run, so the resulting file holds the cards of many
    // programs together.
    Strings args{"import"};
    for (const Expected& e : kArrivals) args.push_back((kCorpus / e.file).string());
    args.push_back(cardFile.string());
    const auto r = cardport(dir, args);
    // ASSERT returns from the function it stands in and so needs one that returns void. That is
    // why the callers read the result from the card file and get no value back.
    ASSERT_EQ(r.status, 0) << r.err;
}

// Compares whole card files, byte for byte. That is stricter than cardsOf, which looks at digits
// only in the phones and leaves the note out.
TEST(CorpusVcards, ExportThenImportGivesBackTheSameCards) {
    TempDir dir;
    importAll(dir, "ALL.DAT");
    // Read once, before the loop, so that all three formats are measured against the same bytes
    // and not against one another's output.
    const std::string all = readFile(dir / "ALL.DAT");
    // The extension is all that tells export which format to write, since no option names it.
    for (const char* format : {"vcf", "csv", "json"}) {
        const std::string out = std::string("out.") + format;
        // ASSERT, because without an exported file the import below has nothing to read.
        ASSERT_EQ(cardport(dir, {"export", "ALL.DAT", out}).status, 0);
        // Each format must start from no card file. With the cards of the round before still
        // there, an import that brought in nothing would leave them as they were and the
        // comparison would pass. In the first round there is nothing to remove, which fs::remove
        // does not treat as an error.
        fs::remove(dir / "BACK.DAT");
        const auto r = cardport(dir, {"import", out, "BACK.DAT"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(dir / "BACK.DAT"), all) << format;
    }
}

// GTEST_SKIP returns from the test, so without khard the vobject half is not run either.
TEST(CorpusVcards, AnExportIsReadByOtherAddressBooks) {
    if (!fs::exists("/usr/bin/khard")) GTEST_SKIP() << "khard is not installed";
    TempDir dir;
    importAll(dir, "ALL.DAT");
    ASSERT_EQ(cardport(dir, {"export", "ALL.DAT", "out.vcf"}).status, 0);
    // Kept for cutting into single cards further down; the Python script opens the file itself.
    const std::string vcards = readFile(dir / "out.vcf");

    // python3-vobject, validating every card; FN reads as a person's name.
    writeFile(dir / "read.py",
              "import sys, vobject\n"
              "for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read(),\n"
              "                                   validate=True):\n"
              "    card.validate(raiseException=True)\n"
              "    print(card.fn.value)\n");
    ProgramRun python;
    // The first argument is the program to run. The other two are bare names, found because cwd is
    // the temporary directory.
    python.args = {"/usr/bin/python3", "read.py", "out.vcf"};
    python.cwd = dir.path();
    const auto read = runTool(python);
    // A card that does not validate raises an exception, which ends Python with a non-zero status
    // and a traceback on stderr. The check for an empty stderr also catches warnings that leave
    // the status at 0.
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
    // The cards hold "Perreault, Simon" and "Doe, John Richter James", yet FN must read given name
    // first: "Simon Perreault", "John Richter James Doe". "ACME Inc." has no comma and stays as it
    // is. The newline in each string makes sure that nothing follows the name.
    for (const char* shown :
         {"Simon Perreault\n", "Wile E. Coyote\n", "ACME Inc.\n", "John Richter James Doe\n"}) {
        EXPECT_NE(read.out.find(shown), std::string::npos) << shown << read.out;
    }

    // khard, from a vdir of those cards, one to a file.
    fs::create_directory(dir / "vdir");
    // Serves as the number in each file's name and, once the loop ends, as the count of cards that
    // khard has to list.
    std::size_t count = 0;
    for (std::size_t at = vcards.find("BEGIN:VCARD"); at != std::string::npos; ++count) {
        // Starting at at + 1 passes over the BEGIN already found; from at itself the search would
        // return the same place for ever.
        const std::size_t next = vcards.find("BEGIN:VCARD", at + 1);
        // With cards beginning at 0, 200 and 450, the pieces are 200 bytes, 250 bytes and the
        // rest. For the last card next is npos, which substr takes as "to the end".
        writeFile(dir / "vdir" / (std::to_string(count) + ".vcf"),
                  vcards.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    // The path is written out in full from the temporary directory. Both editor settings are
    // commands, here the one called true, which does nothing, so no real editor is needed.
    writeFile(dir / "khard.conf", "[addressbooks]\n[[cards]]\npath = " + (dir / "vdir").string() +
                                      "\n[general]\neditor = true\nmerge_editor = true\n");
    ProgramRun khard;
    khard.args = {"khard", "-c", "khard.conf", "list", "--parsable"};
    khard.cwd = dir.path();
    // Points the home directory at the temporary one, so that khard does not pick up files of the
    // user who runs the tests.
    khard.env = {{"HOME", dir.path().string()}};
    const auto listed = runTool(khard);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    // The parsable list has one line per contact, so a card that khard passed over would make the
    // count fall short. The cast is there because std::count returns a signed type and count is
    // unsigned.
    EXPECT_EQ(static_cast<std::size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')),
              count);
}

}  // namespace
}  // namespace quendle::test
