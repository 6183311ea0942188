/*
 * Sets a phone whole or leaves its field empty with a count and a remark. Text other than
 * printable ASCII is first converted to CP437, and both ways end in setPhoneBytes.
 */
#include "interchange/text/phone_field.h"

#include "cardfile/phone_number.h"
#include "interchange/text/card_text.h"
#include "interchange/text/text_scan.h"

namespace quendle::interchange {

void setPhoneBytes(ImportedCard& card, cardfile::Field f, std::string_view cp437) {
    const auto fitted = cardfile::phoneThatFits(cp437);
    if (fitted) {
        card.record.setField(f, *fitted);
        return;
    }
    // Emptied explicitly, so that no number set earlier stays beside the remark.
    card.record.setField(f, "");
    ++card.counts.phonesTooLong;
    card.remarks.push_back(std::string(f == cardfile::Field::Phone1 ? "phone 1" : "phone 2") +
                           " too long");
}

void setPhoneText(ImportedCard& card, cardfile::Field f, std::string_view utf8) {
    if (allPrintableAscii(utf8)) {
        setPhoneBytes(card, f, utf8);
    } else {
        setPhoneBytes(card, f, toCp437(utf8, card.counts));
    }
}

}  // namespace quendle::interchange
