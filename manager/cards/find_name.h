// Find name (Alt-F), and the lookup behind it that every change of cards ends
// with: the card whose record begins with searchKey, the case of A to Z aside.
#pragma once

#include <string_view>

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// Compares two texts with A to Z read as a to z and nothing else changed,
// byte by byte as unsigned values; a text that is a prefix of the other is
// the smaller. Negative, zero or positive.
int compareFolded(std::string_view a, std::string_view b);

// Alt-F: "NAME? " at row 23, column 52, then the lookup of the typed line.
Flow findName(Session& session);

// Halves its way through the card numbers (the file is in name order) to a
// card whose record begins with searchKey, reading only the cards it probes.
// Where the file's byte order and the folded comparison disagree the halving
// can step past a match; the file is then looked through once in card order
// for the first match. A card found becomes the card on show; otherwise
// "Name not on list" is shown for 3 seconds or until a key (left waiting for
// the main loop), and the record buffer holds card currentCard again.
void findCardByKey(Session& session);

}  // namespace quendle::manager
