// Keeps the open card file in name order. The whole file is read, sorted by
// the 30-byte name and, when anything moved, replaced in one step.
#pragma once

#include <vector>

#include "cardfile/card_record.h"
#include "manager/session.h"

namespace quendle::manager {

// Whether `a`'s name sorts before `b`'s: the 30 bytes of the name field,
// trailing spaces included, compared as unsigned values.
bool nameBefore(const cardfile::CardRecord& a, const cardfile::CardRecord& b);

// Puts `records` in name order; cards of the same name keep their order.
// One pass for records already in order (then false, nothing moved),
// n log n otherwise.
bool sortByName(std::vector<cardfile::CardRecord>& records);

// Sorts the open card file, with "SORTING RECORDS" on row 25 while it runs;
// cardCount is taken from the file first, and a file of one card is left
// alone. The sorted file is written beside the card file and renamed over
// it, so a failure leaves the old file whole. Afterwards the record buffer
// holds the file's last card.
void sortCardFile(Session& session);

}  // namespace quendle::manager
