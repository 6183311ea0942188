/*
 * Checks that an edited card is written back into the vCard it came from with as little changed as
 * possible. Each update test reads the old text into `previous`, edits a copy of that record, and
 * passes both to updatedVcard, which rewrites the properties whose fields differ and sets the
 * revision. The result is compared byte for byte with the expected text and then read again, which
 * must give the edited record. Text that holds no complete vCard is replaced by what newVcard
 * writes.
 */
#include "interchange/formats/vcard/vcard_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interchange/formats/vcard/vcard.h"

namespace quendle::interchange {
namespace {

using cardfile::CardRecord;
using cardfile::Field;

constexpr std::time_t kSyncTime = 1798200000;  // 2026-12-25 12:00:00 UTC

// As a phone writes a contact: letters beyond code page 437, types, a
// postal code and a country, a mail address.
constexpr std::string_view kFromAPhone =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Some Phone//EN\r\n"
    "UID:phone-1\r\n"
    "REV:2026-01-01T00:00:00Z\r\n"
    "FN:\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski\r\n"
    "N:\xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski;\xC5\x81ukasz;;;\r\n"
    "item1.TEL;TYPE=CELL:+48 600 100 200\r\n"
    "item1.X-ABLabel:mobile\r\n"
    "TEL;TYPE=HOME:+48 71 300 400\r\n"
    "ADR;TYPE=HOME:;;ul. \xC5\x9Al\xC4\x99\xC5\xBCna 5;Wroc\xC5\x82\x61w;;50-001;Poland\r\n"
    "EMAIL;TYPE=INTERNET:lukasz@example.pl\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"
    " BBBB\r\n"
    "END:VCARD\r\n";

// An ASSERT cannot be used in a function that returns a value, so a wrong count is only recorded,
// and an empty record stands in when no card was read.
CardRecord readBack(std::string_view text) {
    std::vector<ImportedCard> cards = readVcards(text, "test");
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? CardRecord() : cards[0].record;
}

// `text` with each (from, to) replaced once.
std::string replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& changes) {
    // The pairs apply in order to the same text, each at its first match from the start, so a
    // `from` must be long enough to hit the right place. One that is not found fails the test
    // instead of quietly expecting no change.
    for (const auto& [from, to] : changes) {
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

TEST(UpdatedVcard, ChangesOnlyTheValueOfTheFieldThatChangedAndTheRevision) {
    const std::string rev = "REV:2026-01-01T00:00:00Z";
    const std::string newRev = "REV:2026-12-25T12:00:00Z";
    struct Case {
        const char* what;
        std::function<void(CardRecord&)> change;
        std::vector<std::pair<std::string, std::string>> changes;
    };
    // The City field shows locality and postal code together. Going from "Wroclaw 50-001" to
    // "Wroclaw 50-002" must change the postal component alone: the locality keeps its Polish
    // letter, which the card could only show as a plain l. An emptied first phone leaves an empty
    // TEL behind, because without it the HOME number would be read back as the first phone. An
    // emptied second phone has none after it to move up, so its line can go.
    const Case cases[] = {
        {"the first phone: its TEL keeps its group and type",
         [](CardRecord& r) { r.setField(Field::Phone1, "555-0100"); },
         {{"TEL;TYPE=CELL:+48 600 100 200", "TEL;TYPE=CELL:555-0100"}}},
        {"the city: the locality of that ADR alone, postal code and country kept",
         [](CardRecord& r) { r.setField(Field::City, "Krak\xA2w 50-001"); },  // CP437 o acute
         {{";Wroc\xC5\x82\x61w;", ";Krak\xC3\xB3w;"}}},
        {"the postal code, kept after the city: that component alone",
         [](CardRecord& r) { r.setField(Field::City, "Wroclaw 50-002"); },
         {{";50-001;", ";50-002;"}}},
        {"the state, empty before",
         [](CardRecord& r) { r.setField(Field::State, "DS"); },
         {{"Wroc\xC5\x82\x61w;;50-001", "Wroc\xC5\x82\x61w;DS;50-001"}}},
        {"the second phone emptied: its TEL goes",
         [](CardRecord& r) { r.setField(Field::Phone2, ""); },
         {{"TEL;TYPE=HOME:+48 71 300 400\r\n", ""}}},
        {"the first phone emptied before a second: its TEL stays, empty",
         [](CardRecord& r) { r.setField(Field::Phone1, ""); },
         {{"TEL;TYPE=CELL:+48 600 100 200", "TEL;TYPE=CELL:"}}},
        {"a note, new: added before the end",
         [](CardRecord& r) { r.setField(Field::Note, "Met in Wroclaw; twice"); },
         {{"END:VCARD", "NOTE:Met in Wroclaw\\; twice\r\nEND:VCARD"}}},
        {"the name: FN in display order and N",
         [](CardRecord& r) { r.setField(Field::Name, "Nowak, Anna"); },
         {{"FN:\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski", "FN:Anna Nowak"},
          {"N:\xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski;\xC5\x81ukasz;;;", "N:Nowak;Anna;;;"}}},
    };
    // This must be the record as read from the old text. Characters already lost in that reading
    // are then the same on both sides and do not count as edits.
    const CardRecord previous = readBack(kFromAPhone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardRecord record = previous;
        c.change(record);
        std::vector<std::pair<std::string, std::string>> changes = c.changes;
        // The phone's card has a REV line, so the new revision takes its place. Cards without one
        // get it just before END:VCARD, as the next test expects.
        changes.emplace_back(rev, newRev);
        std::string updated = updatedVcard(kFromAPhone, previous, record, "phone-1", kSyncTime);
        EXPECT_EQ(updated, replaced(std::string(kFromAPhone), changes));
        // The byte comparison shows what was kept; this shows that the new text still means the
        // edited card.
        EXPECT_EQ(readBack(updated), record);
    }
}

TEST(UpdatedVcard, KeepsTheFormOfTheLinesItWritesOver) {
    struct Case {
        const char* what;
        std::string old;
        std::function<void(CardRecord&)> change;
        std::string expected;
    };
    // With "NOTE:" in front this makes a line of 45 characters, which the expected text holds on a
    // single line.
    const std::string longNote(40, 'n');
    // Some values are spread over several parts. "2 Oak St, Apt 4" ends in the extended address
    // already in the ADR, so only the street component becomes "2 Oak St". In "Lee-Smith, Ann
    // Marie" both given names go into the second component of N and the third is emptied, or Marie
    // would appear twice; the prefix and suffix stay in N though the new FN lacks them. The
    // quoted-printable NOTE loses ENCODING and CHARSET, which no longer describe the plain "tea",
    // but keeps X-A=1.
    const Case cases[] = {
        {"line feeds alone; a long value folded, with line feeds",
         "BEGIN:VCARD\nVERSION:4.0\nFN:Ann\nNOTE:short\nEND:VCARD\n",
         [&](CardRecord& r) { r.setField(Field::Note, longNote); },
         "BEGIN:VCARD\nVERSION:4.0\nFN:Ann\nNOTE:" + longNote +
             "\nREV:20261225T120000Z\nEND:VCARD\n"},
        {"a folded line replaced is folded afresh",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nNOTE:a very long note that a writer fo\r\n "
         "lded\r\nEND:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Note, "short"); },
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nNOTE:short\r\nREV:20261225T120000Z\r\n"
         "END:VCARD\r\n"},
        {"a phone given as a URI stays one",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0101\r\n"
         "END:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Phone1, "+1-555-0199"); },
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0199\r\n"
         "REV:20261225T120000Z\r\nEND:VCARD\r\n"},
        {"the preferred phone is the first, wherever it stands",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:555-0102\r\nTEL;TYPE=pref:555-0101\r\n"
         "END:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Phone1, "555-0199"); },
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:555-0102\r\nTEL;TYPE=pref:555-0199\r\n"
         "REV:2026-12-25T12:00:00Z\r\nEND:VCARD\r\n"},
        {"a second phone, new: after the first",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:555-0101\r\nEMAIL:a@b.c\r\nEND:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Phone2, "555-0102"); },
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:555-0101\r\nTEL:555-0102\r\nEMAIL:a@b.c\r\n"
         "REV:2026-12-25T12:00:00Z\r\nEND:VCARD\r\n"},
        {"the street beside an extended address the card shows after it",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nADR:;Apt 4;1 Elm St;Springfield;;;\r\n"
         "END:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Address, "2 Oak St, Apt 4"); },
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nADR:;Apt 4;2 Oak St;Springfield;;;\r\n"
         "REV:2026-12-25T12:00:00Z\r\nEND:VCARD\r\n"},
        {"2.1 quoted-printable: the value written plain, the encoding dropped",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Adams;Ann\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8;X-A=1:caf=C3=A9=\r\n au lait\r\n"
         "EMAIL;PREF;INTERNET:ann@example.org\r\nEND:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Note, "tea"); },
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Adams;Ann\r\nNOTE;X-A=1:tea\r\n"
         "EMAIL;PREF;INTERNET:ann@example.org\r\nREV:2026-12-25T12:00:00Z\r\nEND:VCARD\r\n"},
        {"a name of a prefix and suffix keeps them",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dr. Ann Lee\r\nN:Lee;Ann;Marie;Dr.;PhD\r\n"
         "END:VCARD\r\n",
         [](CardRecord& r) { r.setField(Field::Name, "Lee-Smith, Ann Marie"); },
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Marie Lee-Smith\r\n"
         "N:Lee-Smith;Ann Marie;;Dr.;PhD\r\nREV:20261225T120000Z\r\nEND:VCARD\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardRecord previous = readBack(c.old);
        CardRecord record = previous;
        c.change(record);
        // None of these cards has a UID, and the expected texts have none either: the uid passed
        // here is not added to an existing card.
        std::string updated = updatedVcard(c.old, previous, record, "u", kSyncTime);
        EXPECT_EQ(updated, c.expected);
        EXPECT_EQ(readBack(updated), record);
    }
}

TEST(UpdatedVcard, KeepsEveryOtherPropertyWhateverEndsItsLines) {
    // A phone changed in cards whose lines end as phones and desktop mail
    // end them, with a quoted-printable value followed by a folded line: the
    // lines are split as the reader splits them, and all but TEL stay byte
    // for byte, the mail address among them.
    struct Case {
        const char* what;
        const char* version;
        std::vector<std::string> others;  // after TEL
    };
    // Continuation lines are separate strings here, so that each gets the line end under test. In
    // the second case the "=" at the end of NOTE joins the next line to it, and the blank that
    // starts " and more" folds a third one on; taking either for a property of its own would
    // misplace what follows.
    const Case cases[] = {
        {"plain", "3.0", {"EMAIL;TYPE=INTERNET:ann@example.org", "X-LABEL:a long", " label"}},
        {"quoted-printable, then a fold",
         "2.1",
         {"NOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9=", "=20au lait", " and more",
          "EMAIL;INTERNET:ann@example.org"}},
    };
    for (const Case& c : cases) {
        // The loop variable is a std::string, not a pointer to characters, so that the lines below
        // can be joined with +.
        for (const std::string end : {"\n", "\r\n", "\r\r\n", "\r"}) {
            SCOPED_TRACE(c.what + (" ended by " + testing::PrintToString(end)));
            const std::string before = "BEGIN:VCARD" + end + "VERSION:" + c.version + end +
                                       "FN:Ann Lee" + end + "N:Lee;Ann;;;" + end;
            std::string others;
            for (const std::string& line : c.others) others += line + end;
            const std::string old =
                before + "TEL;TYPE=CELL:555-0101" + end + others + "END:VCARD" + end;
            const CardRecord previous = readBack(old);
            // If the phone was not read, the comparisons below would say nothing about the update,
            // so the test stops here. The field is padded with blanks, hence the trimming.
            ASSERT_EQ(cardfile::trimTrailingSpaces(previous.field(Field::Phone1)), "555-0101");
            CardRecord record = previous;
            record.setField(Field::Phone1, "555-0199");
            const std::string updated = updatedVcard(old, previous, record, "u", kSyncTime);
            // The added REV line takes the card's own line end as well, even "\r\r\n" or a lone
            // "\r".
            EXPECT_EQ(updated, before + "TEL;TYPE=CELL:555-0199" + end + others +
                                   "REV:2026-12-25T12:00:00Z" + end + "END:VCARD" + end);
            EXPECT_EQ(readBack(updated), record);
        }
    }
}

TEST(UpdatedVcard, TextThatIsNoVcardGivesANewOne) {
    CardRecord card;
    card.setField(Field::Name, "Adams, Ann");
    // The last of these begins as a vCard but has no END:VCARD, and is treated like text that is
    // none.
    for (std::string_view old : {std::string_view(""), std::string_view("not a vCard"),
                                 std::string_view("BEGIN:VCARD\r\nFN:Ann\r\n")}) {
        SCOPED_TRACE(old);
        EXPECT_EQ(updatedVcard(old, CardRecord(), card, "u", kSyncTime),
                  newVcard(card, "u", kSyncTime));
    }
    std::string written = newVcard(card, "u", kSyncTime);
    EXPECT_NE(written.find("\r\nFN:Ann Adams\r\nN:Adams;Ann;;;\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nREV:20261225T120000Z\r\nEND:VCARD\r\n"), std::string::npos)
        << written;
    EXPECT_EQ(readBack(written), card);
}

}  // namespace
}  // namespace quendle::interchange
