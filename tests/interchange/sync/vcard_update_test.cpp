#include "interchange/formats/vcard/vcard_update.h"

#include <gtest/gtest.h>

#include <string>

#include "interchange/formats/vcard/vcard.h"

namespace quendle::interchange {
namespace {

using cardfile::CardRecord;
using cardfile::Field;

CardRecord card() {
    CardRecord r;
    r.setField(Field::Name, "Adams, Ann");
    r.setField(Field::Phone1, "555-0199");
    return r;
}

// As a phone or a web address book writes a contact.
constexpr std::string_view kFromAPhone =
    "\xEF\xBB\xBF"
    "BEGIN:VCARD\n"
    "VERSION:3.0\n"
    "PRODID:-//Some Phone//EN\n"
    "UID:phone-1\n"
    "REV:2026-01-01T00:00:00Z\n"
    "FN:Ann Adams\n"
    "N:Adams;Ann;;;\n"
    "item1.TEL;TYPE=CELL:555-0101\n"
    "item1.X-ABLabel:mobile\n"
    "TEL:555-0102\n"
    "TEL:555-0103\n"
    "ADR;TYPE=HOME:;;1 Elm St;Springfield;IL;;\n"
    "EMAIL;TYPE=INTERNET:ann@example.org\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\n"
    " BBBB\n"
    "note:old note\n"
    "BDAY:1970-01-01\n"
    "END:VCARD\n";

TEST(UpdatedVcard, KeepsWhatTheCardCannotHoldAndTakesTheRestFromTheCard) {
    std::string updated = updatedVcard(kFromAPhone, card(), "phone-1");
    std::string written = writeVcard(card(), "phone-1");
    std::string kept =
        "item1.X-ABLabel:mobile\r\n"
        "EMAIL;TYPE=INTERNET:ann@example.org\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"
        " BBBB\r\n"
        "BDAY:1970-01-01\r\n";
    EXPECT_EQ(updated, written.substr(0, written.size() - 11) + kept + "END:VCARD\r\n");

    std::vector<ImportedCard> back = readVcards(updated, "updated");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].record, card());
    EXPECT_EQ(back[0].uid, "phone-1");
}

TEST(UpdatedVcard, KeepsNothingOfAVersionWhoseLinesDoNotFitInTheNewOne) {
    std::string card21 =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann Adams\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n";
    for (std::string_view old :
         {std::string_view(card21), std::string_view(""), std::string_view("not a vCard")}) {
        SCOPED_TRACE(old);
        EXPECT_EQ(updatedVcard(old, card(), "u"), writeVcard(card(), "u"));
    }
}

}  // namespace
}  // namespace quendle::interchange
