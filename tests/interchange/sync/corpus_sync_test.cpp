// Contacts that phones and programs wrote, synced in, changed on one side and
// synced back: the other side's file changes in the changed value alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/support/card_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

// One row of the table both tests walk. Only the test that edits the card file reads `changed`;
// the one that edits the vCard uses the file name alone.
struct CorpusCard {
    const char* file;  // under tests/corpus
    Field changed;     // the field changed in the card file
};

// Every file of one card that imports today; a file the reader learns to
// read is one more row.
constexpr CorpusCard kCorpus[] = {
    {"ez-vcard/John_Doe_BLACK_BERRY.vcf", Field::Phone1},
    {"ez-vcard/John_Doe_EVOLUTION.vcf", Field::City},
    {"ez-vcard/John_Doe_GMAIL.vcf", Field::Phone2},
    {"ez-vcard/John_Doe_LOTUS_NOTES.vcf", Field::Address},
    {"ez-vcard/John_Doe_MAC_ADDRESS_BOOK.vcf", Field::Phone1},
    {"ez-vcard/fullcontact.vcf", Field::Note},
    {"ez-vcard/gmail-single.vcf", Field::State},
    {"ez-vcard/gmail-single2.vcf", Field::Phone1},
    {"ez-vcard/issue114.vcf", Field::Phone1},
    {"ez-vcard/rfc6350-example.vcf", Field::City},
    {"ez-vcard/thunderbird-MoreFunctionsForAddressBook-extension.vcf", Field::Phone1},
    {"khard/altid.vcf", Field::Phone1},
    {"khard/category.vcf", Field::Note},
    {"khard/contact1.vcf", Field::Phone1},
    {"khard/contact2.vcf", Field::Phone1},
    {"khard/individual.vcf", Field::Phone1},
    {"khard/issue249.vcf", Field::Phone1},
    {"khard/joe.vcf", Field::City},
    {"khard/korean-c.vcf", Field::Phone1},
    {"khard/korean-j.vcf", Field::Note},
    {"khard/labels.vcf", Field::Address},
    {"khard/minimal.vcf", Field::Phone1},
    {"khard/nickname.vcf", Field::Phone1},
    {"khard/no-nickname.vcf", Field::Note},
    {"khard/org.vcf", Field::Phone1},
    {"khard/photov3.vcf", Field::Phone1},
    {"khard/photov4.vcf", Field::City},
    {"khard/post.vcf", Field::Address},
    {"khard/tel-value-uri.vcf", Field::Phone1},
    {"khard/text-bday.vcf", Field::Phone1},
    {"thunderbird/dos_vcard_addressbook.vcf", Field::Phone1},
    {"vobject/simple_3_0_test.vcf", Field::State},
    {"vobject/vcard_with_groups.vcf", Field::Phone1},
};

// The new value of a field, as the card file holds it and as the vCard
// writes it.
std::string newValue(Field f) {
    // None of these values holds a comma, semicolon or backslash, which vCard text would escape,
    // so one string serves both to set the field and to search the file for. A field without a
    // case of its own gets the phone number, which suits the Phone1 and Phone2 rows.
    switch (f) {
        case Field::Address:
            return "1 New Street";
        case Field::City:
            return "Newtown";
        case Field::State:
            return "NS";
        case Field::Note:
            return "A note written here";
        default:
            return "555-0100";
    }
}

fs::path corpusFile(const char* name) {
    return fs::path(QUENDLE_SOURCE_DIR) / "tests" / "corpus" / name;
}

ProgramResult sync(const fs::path& cardFile, const fs::path& vdir) {
    ProgramRun run;
    run.args = {"sync", cardFile.string(), vdir.string()};
    return runProgram("cardport", run);
}

// The physical lines of `text`, each with its line end, REV left out.
std::vector<std::string> linesBesideRevision(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // The line end stays with its line, so a changed line end counts as a difference. A last
        // line without one takes the rest: "A\r\nB" gives "A\r\n" and "B".
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string line(text.substr(0, end));
        text.remove_prefix(end);
        // REV goes because a sync that rewrites the file sets it anew. The colon or semicolon
        // after the name keeps a longer name that merely starts with REV in the comparison.
        if (line.size() >= 4 &&
            (line.compare(0, 4, "REV:") == 0 || line.compare(0, 4, "REV;") == 0)) {
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The content line of physical lines, unfolded, line ends dropped.
std::string unfolded(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        // A folded line starts with one blank or tab that is not part of the value, so each line
        // after the first loses one character. Such a line must not be empty by then, as substr(1)
        // would throw.
        out += i == 0 ? line : line.substr(1);
    }
    return out;
}

// The property name with its parameters: "TEL;TYPE=CELL:555-0100" gives "TEL;TYPE=CELL". A line
// without a colon comes back whole.
std::string headOf(const std::string& line) {
    return line.substr(0, line.find(':'));
}

// `after` is `before` but for REV and one property: its value changed to
// hold `value` (or the property added); the lines around stay byte for byte.
void expectOneValueChanged(const std::string& before, const std::string& after,
                           const std::string& value) {
    // Equal lines are stripped from the front and then from the back, and what remains is the
    // change. Before A, B, C and after A, X, C give head 1 and tail 1, leaving B in `was` and X in
    // `is`. For an added line, as from A, C to A, X, C, `was` is empty.
    std::vector<std::string> old = linesBesideRevision(before);
    std::vector<std::string> now = linesBesideRevision(after);
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
    std::size_t tail = 0;
    // The tail may only use lines the head has not counted. From A, A to A, A, A the head is 2 and
    // the tail must stay 0; otherwise the two would overlap and the ranges below would run
    // backwards.
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
    }
    std::vector<std::string> was(old.begin() + static_cast<std::ptrdiff_t>(head),
                                 old.end() - static_cast<std::ptrdiff_t>(tail));
    std::vector<std::string> is(now.begin() + static_cast<std::ptrdiff_t>(head),
                                now.end() - static_cast<std::ptrdiff_t>(tail));
    // Empty when nothing changed or when lines were only taken out.
    ASSERT_FALSE(is.empty()) << after;
    // A long value may be folded over several physical lines, so those after the first must be
    // continuations. Each line has at least one character, which makes the index 0 valid.
    for (std::size_t i = 1; i < is.size(); ++i) {
        EXPECT_TRUE(is[i][0] == ' ' || is[i][0] == '\t') << "more than one line changed:\n"
                                                         << after;
    }
    std::string line = unfolded(is);
    EXPECT_NE(line.find(":"), std::string::npos);
    // Searched from the first colon on, so that a match in the parameters does not count, and in
    // the unfolded line, so that a fold inside the value does not hide it.
    EXPECT_NE(line.substr(line.find(':')).find(value), std::string::npos) << line;
    // With an added property there is no earlier head to compare. Otherwise name and parameters
    // must both have stayed.
    if (!was.empty()) {
        EXPECT_EQ(headOf(unfolded(was)), headOf(line)) << "the property changed";
    }
    // The comparison above skips REV, so a file that had lost it would pass without this check.
    EXPECT_NE(after.find("\nREV"), std::string::npos) << "no REV";
}

// The paths build on one another, so the members must stay in this order. A test has one fixture
// for all its rows, and syncIn clears it between them.
struct CorpusSync : ::testing::Test {
    TempDir dir;
    fs::path cardFile = dir / "QUIL.DAT";
    fs::path vdir = dir / "contacts" / "phone";  // its parent made as well
    fs::path vcf = vdir / "contact.vcf";

    // The file synced in; returns its bytes.
    std::string syncIn(const char* name) {
        // The sync state lives in the vdir and must go together with the card file: state left
        // from the last row would make the next sync fail over a card file that is gone.
        fs::remove_all(dir / "contacts");
        fs::remove(cardFile);
        std::string original = readFile(corpusFile(name));
        // Run with neither card file nor vdir there, this makes the directory that the contact is
        // then written into.
        ProgramResult first = sync(cardFile, vdir);
        EXPECT_EQ(first.status, 0) << first.err;
        writeFile(vcf, original);
        ProgramResult in = sync(cardFile, vdir);
        EXPECT_EQ(in.status, 0) << in.err;
        // Exactly one record, since the callers read the whole file as one card. The checks here
        // are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(readFile(cardFile).size(), cardfile::kRecordSize);
        return original;
    }
};

TEST_F(CorpusSync, ACardChangedInTheCardFileChangesOnlyThatValueInItsFile) {
    for (const CorpusCard& c : kCorpus) {
        SCOPED_TRACE(c.file);
        std::string original = syncIn(c.file);
        CardRecord card(readFile(cardFile));
        card.setField(c.changed, newValue(c.changed));
        writeFile(cardFile, std::string(card.bytes()));
        ProgramResult out = sync(cardFile, vdir);
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.err.find("0 cards added, 1 changed, 0 removed"), std::string::npos)
            << out.err;
        expectOneValueChanged(original, readFile(vcf), newValue(c.changed));
        // Nothing comes back, and nothing is left to do.
        EXPECT_EQ(readFile(cardFile), card.bytes());
        // Whole bytes are compared this time, REV included, so a needless rewrite with a new
        // revision would show as well.
        std::string written = readFile(vcf);
        ASSERT_EQ(sync(cardFile, vdir).status, 0);
        EXPECT_EQ(readFile(vcf), written);
        EXPECT_EQ(readFile(cardFile), card.bytes());
    }
}

TEST_F(CorpusSync, AChangeToAPropertyNoFieldHoldsLeavesTheCardFileAsItWas) {
    for (const CorpusCard& c : kCorpus) {
        SCOPED_TRACE(c.file);
        std::string original = syncIn(c.file);
        // Taken after the sync in, so it holds the card as imported, before the vCard is touched.
        std::string cards = readFile(cardFile);
        // The first EMAIL given another address, or one added.
        std::string changed = original;
        // The line break before the name ties the match to the start of a line. An address behind
        // a group prefix is not found, and the file then gets an EMAIL of its own.
        std::size_t email = changed.find("\nEMAIL");
        if (email == std::string::npos) email = changed.find("\nemail");
        if (email != std::string::npos) {
            std::size_t colon = changed.find(':', email);
            std::size_t end = changed.find_first_of("\r\n", colon);
            changed.replace(colon + 1, end - colon - 1, "moved@example.org");
        } else {
            std::size_t end = changed.rfind("END:VCARD");
            ASSERT_NE(end, std::string::npos);
            changed.insert(end, "EMAIL:moved@example.org\r\n");
        }
        writeFile(vcf, changed);
        ProgramResult out = sync(cardFile, vdir);
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(readFile(cardFile), cards);
        // The file name in the search ties the counts to the card file's side of the report.
        EXPECT_NE(out.err.find("QUIL.DAT: 0 cards added, 0 changed, 0 removed"), std::string::npos)
            << out.err;
        // The edited vCard must come through as it was written, with no new REV and no value put
        // back from the card.
        EXPECT_EQ(readFile(vcf), changed);
    }
}

}  // namespace
}  // namespace quendle::test
