// A card written over a vCard that came from elsewhere: the file keeps what a
// card cannot hold (mail addresses, birthdays, photos, ...), so that a change
// made in the card file costs the other side nothing else.
#pragma once

#include <string>
#include <string_view>

#include "cardfile/card_record.h"

namespace quendle::interchange {

// The vCard 4.0 of `record` with UID `uid` (as writeVcard gives it), and, when
// `old` is one vCard 3.0 or 4.0, every property of `old` but those the card
// gives (names, addresses, phones, note) and the card's frame (version,
// product, UID, revision), with their groups and folds, before its end.
std::string updatedVcard(std::string_view old, const cardfile::CardRecord& record,
                         std::string_view uid);

}  // namespace quendle::interchange
