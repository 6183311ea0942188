// A phone of an incoming card by the phone rule (cardfile/phone_number.h):
// every reader sets its phones here, so that no number arrives cut.
#pragma once

#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// Sets phone field `f` of `card` from UTF-8 text: as it stands when it fits,
// else without its separators; a number that is longer even so leaves the
// field empty, is counted and noted on the card ("phone 1 too long").
void setPhoneText(ImportedCard& card, cardfile::Field f, std::string_view utf8);

// The same for text that is CP437 bytes already.
void setPhoneBytes(ImportedCard& card, cardfile::Field f, std::string_view cp437);

}  // namespace quendle::interchange
