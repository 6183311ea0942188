// A card's change carried into a vCard that came from elsewhere, property by
// property: each field that changed replaces only its own value, in the
// property it was read from, and every other byte of the file stays, so
// that a change made in the card file costs the other side nothing else.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"

namespace quendle::interchange {

// `old` with the fields in which `record` differs from `previous` (the card
// as `old` gave it) carried in, and REV set to `revision`:
// - the name: FN (in display order, "Ann Adams") and the family and given
//   names of N; N's prefix and suffix stay;
// - the address, city and state: the street, locality and region of the ADR
//   the card was read from; its other components stay;
// - a phone: the value of the TEL it was read from, its group and
//   parameters kept; the note: the first NOTE.
// A property the card needs and `old` lacks is added before END; one left
// with nothing is dropped when the card reads back the same without it. A
// replaced line is folded as vCard folds (not in 2.1, which keeps a fold's
// blank) and ends as the line it replaces. `old` that is not one vCard gives
// newVcard(record, uid, revision).
std::string updatedVcard(std::string_view old, const cardfile::CardRecord& previous,
                         const cardfile::CardRecord& record, std::string_view uid,
                         std::time_t revision);

// The vCard 4.0 that writeVcard gives, with FN in display order ("Ann Adams"
// for "Adams, Ann") and REV `revision`.
std::string newVcard(const cardfile::CardRecord& record, std::string_view uid,
                     std::time_t revision);

}  // namespace quendle::interchange
